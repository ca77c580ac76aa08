#pragma once
// What the module "gl" computes apart from the GL: the names of the driver's
// extension string, and the bytes a pixel rectangle takes in client memory.

#include <cstdint>
#include <string>
#include <vector>

namespace kite {
namespace lua {

// The extension names of text, in order: a blank or a comma ends a name, and
// the character after it starts the next one without being looked at as a
// separator; a separator at the end makes no empty last name. An empty (or
// null) text gives one empty name.
std::vector<std::string> splitGLExtensions(const char* text);

// How GL walks a pixel rectangle in client memory (the pixel store).
struct GLPixelLayout
{
    int alignment = 4;
    int rowLength = 0; // 0: the rectangle's width
    int skipRows = 0;
    int skipPixels = 0;
};

// Bytes of one pixel of format and type; 0 for a pair GL takes no client
// pixels of.
uint64_t glPixelBytes(uint32_t format, uint32_t type);

// Bytes from the start of the client block to the end of the last pixel GL
// reads or writes for a width x height rectangle: 0 when either side is 0 or
// less, UINT64_MAX when it would not fit in 64 bits.
uint64_t glImageBytes(int width, int height, uint64_t pixelBytes, const GLPixelLayout& layout);

} // namespace lua
} // namespace kite
