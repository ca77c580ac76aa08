#pragma once
// kite::Texture2D: one GL ES 2D texture. This file holds the pixel-format
// numbering shared by images, textures, render textures and atlases, and the
// process-wide table describing each format a texture can be made in.

#include "base/Ref.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

namespace kite {

// One mipmap level to upload: its bytes and their length.
struct _MipmapInfo
{
    unsigned char* address = nullptr;
    int32_t len = 0;
};

class Texture2D : public Ref
{
public:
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
        PixelFormatInfo(GLenum anInternalFormat, GLenum aFormat, GLenum aType, int aBpp, bool aCompressed,
                        bool anAlpha)
            : internalFormat(anInternalFormat), format(aFormat), type(aType), bpp(aBpp), compressed(aCompressed),
              alpha(anAlpha)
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

    // The table of every format a texture can be created in. ETC1, the DXT
    // formats and the ATITC formats have no row: their data is decoded in
    // software into an uncompressed format before it becomes a texture.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // The table's bits per pixel; 0 for AUTOMATIC, NONE and formats without
    // a row.
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    Texture2D();
    ~Texture2D() override;

protected:
    // Built by a static initialiser; read-only afterwards, so any thread may
    // read it.
    static const PixelFormatInfoMap _pixelFormatInfoTables;
};

} // namespace kite
