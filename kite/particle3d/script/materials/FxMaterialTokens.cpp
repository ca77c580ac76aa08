/*
 * Defines the keyword strings that the material translators compare script words with.
 */
#include "kite/particle3d/script/materials/FxMaterialTokens.h"

namespace kite {

// Entries must follow the order of FxMaterialToken: MAT_TOKEN_ON is 13, so "on" has to stay at
// index 13. A missing entry would leave an empty string at the end without a compile error.
const std::string matToken[MAT_TOKEN_COUNT] = {
    "technique",
    "pass",
    "lighting",
    "ambient",
    "diffuse",
    "specular",
    "emissive",
    "scene_blend",
    "depth_check",
    "depth_write",
    "texture_unit",
    "texture",
    "tex_address_mode",
    "on",
    "off",
    "add",
    "alpha_blend",
    "colour_blend",
    "modulate",
    "replace",
    "src_colour",
    "one",
    "zero",
    "dest_colour",
    "repeat",
    "clamp",
    "mirror",
};

} // namespace kite
