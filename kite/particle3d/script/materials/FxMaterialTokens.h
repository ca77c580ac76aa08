#pragma once
// The material-script keyword table: section names, property keywords and
// value words, compared exactly (case-sensitive) by the material
// translators. Indexed by FxMaterialToken.

#include <string>

namespace kite {

enum FxMaterialToken
{
    MAT_TOKEN_TECHNIQUE,
    MAT_TOKEN_PASS,
    MAT_TOKEN_LIGHTING,
    MAT_TOKEN_AMBIENT,
    MAT_TOKEN_DIFFUSE,
    MAT_TOKEN_SPECULAR,
    MAT_TOKEN_EMISSIVE,
    MAT_TOKEN_SCENE_BLEND,
    MAT_TOKEN_DEPTH_CHECK,
    MAT_TOKEN_DEPTH_WRITE,
    MAT_TOKEN_TEXTURE_UNIT,
    MAT_TOKEN_TEXTURE,
    MAT_TOKEN_TEX_ADDRESS_MODE,
    MAT_TOKEN_ON,
    MAT_TOKEN_OFF,
    MAT_TOKEN_ADD,
    MAT_TOKEN_ALPHA_BLEND,
    MAT_TOKEN_COLOUR_BLEND,
    MAT_TOKEN_MODULATE,
    MAT_TOKEN_REPLACE,
    MAT_TOKEN_SRC_COLOUR,
    MAT_TOKEN_ONE,
    MAT_TOKEN_ZERO,
    MAT_TOKEN_DEST_COLOUR,
    MAT_TOKEN_REPEAT,
    MAT_TOKEN_CLAMP,
    MAT_TOKEN_MIRROR,
    MAT_TOKEN_COUNT,
};

extern const std::string matToken[MAT_TOKEN_COUNT];

} // namespace kite
