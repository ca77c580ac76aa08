#pragma once
// The built-in character map of the statistics display: a PNG of 999 x 54
// pixels whose first row holds cells of 12 x 32 pixels for the characters
// from "." upward ("." "/" "0" to "9" drawn, later cells empty).
// tools/gen_fps_images.py writes its definition into the build tree.

namespace kite {

extern const unsigned char kt_fps_images_png[];

// The byte length of kt_fps_images_png.
unsigned int kt_fps_images_len();

} // namespace kite
