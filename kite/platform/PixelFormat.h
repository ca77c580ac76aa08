#pragma once
// kite::PixelFormat: the pixel formats of images and textures, and the table
// of the GL upload formats behind them, and the mipmap levels of pixel data. Images and their decoders use it
// without the texture class; Texture2D::PixelFormat is this same type.
// The table may be read from any thread.

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

namespace kite {

// The same numbers are used by images and their decoders.
enum class PixelFormat : int32_t
{
    // No format given, where a format is optional.
    NONE = -1,
    // Take the format of the image.
    AUTOMATIC = 0,
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC1,
    DXT1,
    DXT3,
    DXT5,
    ATITC_RGB,
    ATITC_EXPLICIT_ALPHA,
    ATITC_INTERPOLATED_ALPHA,
};

struct PixelFormatInfo
{
    PixelFormatInfo(GLenum anInternalFormat, GLenum aFormat, GLenum aType, int aBpp, bool aCompressed, bool anAlpha)
        : internalFormat(anInternalFormat)
        , format(aFormat)
        , type(aType)
        , bpp(aBpp)
        , compressed(aCompressed)
        , alpha(anAlpha)
    {
    }

    GLenum internalFormat;
    GLenum format;
    GLenum type;
    int bpp;
    bool compressed;
    bool alpha;
};

typedef std::map<PixelFormat, const PixelFormatInfo> PixelFormatInfoMap;

// One mipmap level to upload: its bytes and their length.
struct _MipmapInfo
{
    unsigned char* address = nullptr;
    int32_t len = 0;
};

// The table of every format a texture can be created in. ETC1, the DXT
// formats and the ATITC formats have no row: their data is decoded in
// software into an uncompressed format before it becomes a texture.
const PixelFormatInfoMap& getPixelFormatInfoMap();

} // namespace kite
