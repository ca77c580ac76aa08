#pragma once
// The built-in particle texture: a PNG of 32 x 32 pixels, 8-bit RGBA, a white
// disc fading to clear at its edge. tools/gen_fire_png.py writes its
// definition into the build tree.

namespace kite {

extern const unsigned char __firePngData[];

// The byte length of __firePngData.
unsigned int kt_fire_png_len();

} // namespace kite
