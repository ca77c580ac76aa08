/*
 * Lists, for each pixel format a texture can be uploaded in, the arguments GL needs and the
 * storage cost, and serves the list as one shared map. The rows sit in a file-local array and are
 * copied into the map on the first call. A format without a row is simply not found, so callers
 * must handle a failed lookup.
 */
#include "kite/platform/PixelFormat.h"

#include <iterator>

namespace kite {

namespace {

// Extension enums (GL_EXT_texture_format_BGRA8888, GL_IMG_texture_compression_pvrtc).
const GLenum kGLBGRA = 0x80E1;
const GLenum kGLCompressedRGBPVRTC4 = 0x8C00;
const GLenum kGLCompressedRGBPVRTC2 = 0x8C01;
const GLenum kGLCompressedRGBAPVRTC4 = 0x8C02;
const GLenum kGLCompressedRGBAPVRTC2 = 0x8C03;
// Compressed formats have no upload format or type.
const GLenum kGLNone = 0xFFFFFFFF;

typedef PixelFormat PF;
typedef PixelFormatInfo Info;

// Columns are internal format, upload format, component type, bits per pixel, compressed, alpha.
// Bits rather than bytes let the sub-byte formats fit: 512 × 512 at 2 bits is 65536 bytes. Keys
// must stay unique, as the map keeps one row per key.
const PixelFormatInfoMap::value_type kPixelFormatInfoRows[] = {
    {PF::BGRA8888, Info(kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true)},
    {PF::RGBA8888, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true)},
    {PF::RGBA4444, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true)},
    {PF::RGB5A1, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true)},
    {PF::RGB565, Info(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false)},
    {PF::RGB888, Info(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false)},
    {PF::A8, Info(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false)},
    {PF::I8, Info(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false)},
    {PF::AI88, Info(GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true)},
    {PF::PVRTC2, Info(kGLCompressedRGBPVRTC2, kGLNone, kGLNone, 2, true, false)},
    {PF::PVRTC2A, Info(kGLCompressedRGBAPVRTC2, kGLNone, kGLNone, 2, true, true)},
    {PF::PVRTC4, Info(kGLCompressedRGBPVRTC4, kGLNone, kGLNone, 4, true, false)},
    {PF::PVRTC4A, Info(kGLCompressedRGBAPVRTC4, kGLNone, kGLNone, 4, true, true)},
};

} // namespace

const PixelFormatInfoMap& getPixelFormatInfoMap()
{
    // Made on first use, so static initialisers in other files may read it.
    static const PixelFormatInfoMap s_table(std::begin(kPixelFormatInfoRows), std::end(kPixelFormatInfoRows));
    return s_table;
}

} // namespace kite
