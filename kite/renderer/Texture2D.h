#pragma once
// kite::Texture2D: one GL ES 2D texture with what the engine needs to know
// about it: pixel format, size in pixels and points, the largest texture
// coordinates holding image content, premultiplied alpha, mipmaps, filtering
// mode and a program for drawing it directly. Textures are made from decoded
// images, raw pixels, a set of mipmap levels (compressed or not) or text
// rendered by the device.
//
// This file also holds the pixel-format numbering shared by images,
// textures, render textures and atlases, the process-wide table describing
// each format a texture can be made in, and the converters between the
// uncompressed formats that let an image be uploaded in a smaller format
// than it was decoded in.
//
// Everything that touches the GL is main-thread only; the table and the
// converters may be used from any thread.

#include "kite/platform/FontDefinition.h"
#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/platform/PixelFormat.h"

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace kite {

class GLProgram;
class Image;

class Texture2D : public Ref
{
public:
    // The pixel formats and their table live in platform/PixelFormat.h, where
    // images can use them without the texture; these are the same types.
    using PixelFormat = ::kite::PixelFormat;
    using PixelFormatInfo = ::kite::PixelFormatInfo;
    using PixelFormatInfoMap = ::kite::PixelFormatInfoMap;

    // The four sampling parameters, in the order they are set.
    struct _TexParams
    {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };
    typedef _TexParams TexParams;

    // The table of every format a texture can be created in. ETC1, the DXT
    // formats and the ATITC formats have no row: their data is decoded in
    // software into an uncompressed format before it becomes a texture.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // The table's bits per pixel; 0 for AUTOMATIC, NONE and formats without
    // a row.
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    // The format images and text are uploaded in when none is given
    // (AUTOMATIC, the image's own format, at start). Process-wide.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // No GL texture, format AUTOMATIC, size 0, linear filtering.
    Texture2D();
    // Releases the program and deletes the GL texture, when there is one.
    ~Texture2D() override;

    virtual std::string getDescription() const;

    // Uploads one level. The content size becomes the pixel size (the
    // argument is kept for the callers that pass it).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);

    // Uploads `mipmapsNum` levels, the first of pixelsWide x pixelsHigh and
    // each next one halved (never below 1). False, with the texture left as
    // it was, for no levels, a format without a table row, a compressed
    // format the GPU cannot take, a size of 0 or less or above the maximum
    // texture size, or an uncompressed level shorter than its pixels. False,
    // with the texture emptied (no GL texture, size 0), when the GL refuses
    // a level.
    bool initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);

    // Replaces a rectangle of level 0 with pixels in the texture's format.
    // False without a GL texture or for a rectangle outside the texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // In the default alpha pixel format, or the given one (NONE and
    // AUTOMATIC take the image's own format). Images with mipmaps and
    // compressed images are uploaded in their own format. False for a null
    // image, one larger than the maximum texture size, and a failed upload.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);

    // Text in white, without shadow or stroke.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    // Text rendered by the device and uploaded in the default alpha pixel
    // format. False for null or empty text and failed rendering.
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Immediate drawing outside the renderer, with the texture's program and
    // the Director's current model-view matrix.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    void generateMipmap();
    void setTexParameters(const TexParams& texParams);
    // Linear (anti-aliased) or nearest (aliased) filtering; remembered for
    // the next upload when there is no GL texture yet.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // Deletes the GL texture, leaving the name 0.
    void releaseGLTexture();

    // The name of the texture's format, or null for formats without one.
    const char* getStringForFormat() const;
    // The bits per pixel of the texture's own format.
    unsigned int getBitsPerPixelForFormat() const;

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The pixel size in points (divided by the content scale factor).
    Size getContentSize() const;
    GLfloat getMaxS() const { return _maxS; }
    void setMaxS(GLfloat maxS) { _maxS = maxS; }
    GLfloat getMaxT() const { return _maxT; }
    void setMaxT(GLfloat maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    // Format conversion. The answer is the format the output really has:
    // when no converter applies, *outData is `data` itself (not to be freed)
    // and the answer is the source format; otherwise *outData is a new
    // buffer of *outDataLen bytes that the caller frees with free().
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

    // Dispatchers by source format, same contract as convertDataToFormat.
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                               unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                             unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);

    // Single converters: (source bytes, source length in bytes, output).
    // They write whole pixels only (a trailing partial pixel is ignored);
    // the output holds one pixel of the target per whole source pixel.
    // 16-bit outputs are in native byte order.
    static void convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);

protected:
    // Returns the texture to its state after construction, keeping the
    // filtering mode and the program.
    void resetToEmpty();

    PixelFormat _pixelFormat;
    int _pixelsWide;
    int _pixelsHigh;
    // GL texture name; 0 = none.
    GLuint _name;
    GLfloat _maxS;
    GLfloat _maxT;
    Size _contentSize;
    bool _hasPremultipliedAlpha;
    bool _hasMipmaps;
    GLProgram* _shaderProgram;
    bool _antialiasEnabled;

private:
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
};

} // namespace kite
