#pragma once
// Which letters a TrueType font renders into its atlas when the atlas is made.

#include <cstdint>

namespace kite {

enum class GlyphCollection : int32_t
{
    // None up front; letters are added as texts need them.
    DYNAMIC = 0,
    // The printable ASCII letters followed by a space.
    NEHE = 1,
    ASCII = 2,
    // The font's own custom letter text.
    CUSTOM = 3,
};

} // namespace kite
