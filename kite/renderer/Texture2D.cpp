/*
 * Creates, fills, converts and draws 2D OpenGL textures. Images and rendered text pass through the
 * format converters, then through initWithData into initWithMipmaps, which makes the GL texture
 * and fills in the size, format and coordinate fields. A conversion reports the format it really
 * produced and may hand back its input buffer, so callers upload with the reported format and
 * compare pointers before freeing. A GL name of 0 stands for an empty texture, which drawing and
 * updating refuse. The default format for images and text is shared by the whole program.
 */
#include "kite/renderer/Texture2D.h"

#include "kite/base/Configuration.h"
#include "kite/base/Data.h"
#include "kite/renderer/RendererContext.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/platform/Device.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/ktGLStateCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kite {

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap()
{
    return ::kite::getPixelFormatInfoMap();
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format)
{
    // A format missing from the table gives 0 instead of an error, so a buffer size worked out
    // from it is 0 as well.
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    auto it = table.find(format);
    return it != table.end() ? static_cast<unsigned int>(it->second.bpp) : 0;
}

namespace {

// Read when an image is loaded without a format and when text is rendered. Changing it affects
// later loads only; textures already uploaded keep the format they have.
Texture2D::PixelFormat g_defaultAlphaPixelFormat = Texture2D::PixelFormat::AUTOMATIC;

// Scale from points to pixels: the Director's content scale factor.
float contentScaleFactor()
{
    return RendererContext::current()->getContentScaleFactor();
}

// The largest unpack alignment (8, 4, 2 or 1) that divides a row length.
GLint alignmentForRowLength(int64_t rowLength)
{
    // Tried from the largest down, so the first match wins: a 16-byte row gives 8, a 12-byte row
    // gives 4, a 6-byte row gives 2, and three RGB888 pixels, 9 bytes, give 1. Since the row
    // length is a multiple of the result, the GL expects no padding between rows.
    if (rowLength % 8 == 0)
        return 8;
    if (rowLength % 4 == 0)
        return 4;
    if (rowLength % 2 == 0)
        return 2;
    return 1;
}

// The weights add up to 1000 and the 500 rounds to the nearest value, so white stays exactly 255
// and the result always fits a byte for byte inputs. Pure red gives (299 * 255 + 500) / 1000 = 76.
inline uint8_t intensity(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Red takes the top five bits, green the middle six and blue the low five. The lower bits are cut
// off, not rounded: (255, 128, 0) becomes 0xF800 | 0x0400 = 0xFC00.
inline uint16_t pack565(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// Each channel keeps its upper four bits, red in the highest nibble and alpha in the lowest: (255,
// 128, 0, 255) becomes 0xF80F.
inline uint16_t pack4444(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}

// Alpha shrinks to its top bit, so 128 and above count as opaque and 127 and below as transparent:
// white with alpha 127 becomes 0xFFFE, with alpha 128 it becomes 0xFFFF.
inline uint16_t pack5551(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
}

// 16-bit outputs go through memcpy: the output buffer need not be aligned.
inline void store16(unsigned char* out, ssize_t index, uint16_t value)
{
    // The value keeps the machine's own byte order, which is how the GL reads packed 16-bit
    // pixels.
    std::memcpy(out + index * 2, &value, 2);
}

// The division drops an incomplete pixel at the end, so 10 bytes at 4 per pixel count as 2, and a
// negative length counts as none. The converters take their loop bound from here, and runConverter
// sizes its buffer with it, so the two agree.
inline ssize_t pixelCount(ssize_t dataLen, ssize_t bytesPerPixel)
{
    return dataLen > 0 ? dataLen / bytesPerPixel : 0;
}

// The conversions that have no converter of their own.
void convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    // Alpha is dropped without being multiplied in: a transparent pixel keeps its colour and
    // becomes opaque.
    for (ssize_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i) {
        out[i * 3] = data[i * 4];
        out[i * 3 + 1] = data[i * 4 + 1];
        out[i * 3 + 2] = data[i * 4 + 2];
    }
}

void convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    // Only the fourth byte of each pixel survives; the colour is lost.
    for (ssize_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i)
        out[i] = data[i * 4 + 3];
}

void convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 1); i < n; ++i) {
        // The grey value goes to all three colour channels, and alpha is set to opaque because the
        // source has none.
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i];
        out[i * 4 + 3] = 255;
    }
}

void convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 1); i < n; ++i)
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i];
}

// Green keeps one bit more than red and blue, so a grey can come out slightly tinted: grey 4 packs
// to 0x0020, where only green is not zero.
void convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 1); i < n; ++i)
        store16(out, i, pack565(data[i], data[i], data[i]));
}

void convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 1); i < n; ++i) {
        // Intensity comes first and alpha second. The converters that read AI88 rely on this
        // order.
        out[i * 2] = data[i];
        out[i * 2 + 1] = 255;
    }
}

// The fixed alpha of 255 fills the lowest nibble, so grey 128 becomes 0x888F.
void convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 1); i < n; ++i)
        store16(out, i, pack4444(data[i], data[i], data[i], 255));
}

// The fixed alpha of 255 sets the lowest bit of each pixel, so the result is opaque throughout.
void convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 1); i < n; ++i)
        store16(out, i, pack5551(data[i], data[i], data[i], 255));
}

// Lossless: the intensity is repeated for red, green and blue, and the second byte becomes the
// alpha.
void convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 2); i < n; ++i) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i * 2];
        out[i * 4 + 3] = data[i * 2 + 1];
    }
}

void convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    // Reads the first byte of each pair, the intensity; the alpha is discarded without blending.
    for (ssize_t i = 0, n = pixelCount(dataLen, 2); i < n; ++i)
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i * 2];
}

void convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    // Offset 1 picks the alpha byte of each pair; offset 0, as in the function below, would pick
    // the intensity.
    for (ssize_t i = 0, n = pixelCount(dataLen, 2); i < n; ++i)
        out[i] = data[i * 2 + 1];
}

void convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* out)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 2); i < n; ++i)
        out[i] = data[i * 2];
}

// The shape shared by the free functions above and the converter members of Texture2D. A converter
// reports no failure and does not check the output size, so the caller must provide room for each
// whole source pixel in the target format.
typedef void (*Converter)(const unsigned char* data, ssize_t dataLen, unsigned char* out);

// Runs one converter into a new buffer sized for the whole source pixels.
// A failed allocation leaves the input as the output, in the source format.
Texture2D::PixelFormat runConverter(Converter convert, const unsigned char* data, ssize_t dataLen,
                                    ssize_t sourceBytesPerPixel, Texture2D::PixelFormat sourceFormat,
                                    Texture2D::PixelFormat targetFormat, unsigned char** outData,
                                    ssize_t* outDataLen)
{
    // The target size follows from the pixel count, not from the input length: 10 bytes of
    // RGBA8888 are 2 whole pixels, which take 4 bytes as RGB565. The division by 8 relies on
    // targets that use whole bytes per pixel.
    ssize_t length = pixelCount(dataLen, sourceBytesPerPixel) * (Texture2D::getBitsPerPixelForFormat(targetFormat) / 8);
    // Never a zero-byte request, so that a buffer always comes back.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (!buffer) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return sourceFormat;
    }
    convert(data, dataLen, buffer);
    *outData = buffer;
    *outDataLen = length;
    // The new buffer now belongs to the caller, who releases it with std::free because it came
    // from std::malloc.
    return targetFormat;
}

// Hands the input back as the output. The const is cast away only to fit the out parameter, and
// the caller still owns the bytes: an output pointer equal to the input means there is nothing to
// free.
Texture2D::PixelFormat unchanged(const unsigned char* data, ssize_t dataLen, Texture2D::PixelFormat sourceFormat,
                                 unsigned char** outData, ssize_t* outDataLen)
{
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    return sourceFormat;
}

} // namespace

// ---- Default format -------------------------------------------------------

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    g_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return g_defaultAlphaPixelFormat;
}

// ---- Life cycle -----------------------------------------------------------

Texture2D::Texture2D()
    : _pixelFormat(PixelFormat::AUTOMATIC)
    , _pixelsWide(0)
    , _pixelsHigh(0)
    , _name(0)
    , _maxS(0.0f)
    , _maxT(0.0f)
    , _contentSize(0.0f, 0.0f)
    , _hasPremultipliedAlpha(false)
    , _hasMipmaps(false)
    , _shaderProgram(nullptr)
    , _antialiasEnabled(true)
{
}

Texture2D::~Texture2D()
{
    // Gives back the reference that setGLProgram took.
    KT_SAFE_RELEASE(_shaderProgram);
    if (_name)
        GL::deleteTexture(_name);
}

// Forgets the GL name without deleting the texture behind it, so the caller has to delete that
// first or it leaks. The shader program and the antialias choice are kept for the next upload.
void Texture2D::resetToEmpty()
{
    _pixelFormat = PixelFormat::AUTOMATIC;
    _pixelsWide = 0;
    _pixelsHigh = 0;
    _name = 0;
    _maxS = 0.0f;
    _maxT = 0.0f;
    _contentSize = Size(0.0f, 0.0f);
    _hasPremultipliedAlpha = false;
    _hasMipmaps = false;
}

// Clears the name only. Size, format and the mipmap flag still describe the old texture, unlike
// after resetToEmpty, but drawInRect, updateWithData and generateMipmap return early once the name
// is 0.
void Texture2D::releaseGLTexture()
{
    if (_name)
        GL::deleteTexture(_name);
    _name = 0;
}

std::string Texture2D::getDescription() const
{
    char text[160];
    // snprintf cuts the text at the buffer size and still ends it with a zero, so long numbers
    // cannot overrun the array.
    snprintf(text, sizeof(text), "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
             _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
    return text;
}

// ---- Uploads --------------------------------------------------------------

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& contentSize)
{
    // The level stores its length in 32 bits, so the range is checked before the cast; a larger
    // value would not survive it.
    if (dataLen < 0 || dataLen > INT32_MAX)
        return false;
    _MipmapInfo level;
    // The level's address is not const, hence the cast; the bytes are only read on the way to the
    // GL.
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int32_t>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Works in two halves: first everything that can be checked without the GL, leaving the present
// texture untouched on refusal, then the replacement of the texture. After the old one is deleted,
// a failed upload can only leave the object empty.
bool Texture2D::initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh)
{
    if (mipmapsNum < 1 || !mipmaps)
        return false;
    auto row = getPixelFormatInfoMap().find(pixelFormat);
    if (row == getPixelFormatInfoMap().end())
        return false;
    const PixelFormatInfo& info = row->second;

    Configuration* configuration = Configuration::getInstance();
    if (info.compressed && !configuration->supportsPVRTC() && !configuration->supportsETC() && !configuration->supportsS3TC() && !configuration->supportsATITC())
        return false;

    // Checked before the old texture goes: a refused request keeps it.
    const int maxTextureSize = configuration->getMaxTextureSize();
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    // A limit of 0 or less switches this check off.
    if (maxTextureSize > 0 && (pixelsWide > maxTextureSize || pixelsHigh > maxTextureSize))
        return false;

    // One alignment has to serve the whole chain, and rows shrink with each level: RGB565 at width
    // 4 has rows of 8, 4 and 2 bytes. So a chain uses 1, which fits any row. Compressed data is
    // not read by rows, and the setting does not matter there.
    GLint alignment = 1;
    if (mipmapsNum == 1 && !info.compressed)
        alignment = alignmentForRowLength(static_cast<int64_t>(pixelsWide) * info.bpp / 8);

    // The GL reads every pixel of an uncompressed level: a shorter buffer
    // would be read past its end. With the alignment above rows are never
    // padded. A level without bytes leaves its pixels undefined, as in GL.
    {
        // 64-bit sizes keep the byte count below from overflowing: 32768 x 32768 pixels at 4 bytes
        // are 2^32 bytes, too many for an int.
        int64_t width = pixelsWide;
        int64_t height = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            const _MipmapInfo& level = mipmaps[i];
            // A null address with a length is refused for compressed data only. For an
            // uncompressed level a null address makes the GL reserve storage without reading
            // anything, so its length does not matter unless it is negative.
            if (level.len < 0 || (!level.address && level.len != 0 && info.compressed))
                return false;
            if (!info.compressed && level.address && level.len < width * info.bpp / 8 * height)
                return false;
            // Follows the GL's rule for level sizes, halving rounded down but never below 1: 5 x 3
            // is followed by 2 x 1 and then 1 x 1. The upload loop below must step the same way,
            // or the lengths checked here would belong to other sizes.
            width = std::max<int64_t>(width / 2, 1);
            height = std::max<int64_t>(height / 2, 1);
        }
    }

    // This is GL state that outlives the call and affects later uploads too, which is why
    // updateWithData sets its own value.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (_name)
        GL::deleteTexture(_name);
    _name = 0;
    glGenTextures(1, &_name);
    // The parameter and upload calls below act on whichever texture is bound, so the new one is
    // bound first.
    GL::bindTexture2D(_name);

    // A mipmap filter on a texture with a single level would make it incomplete, and it would not
    // sample properly. The filter therefore depends on the number of levels as well as on the
    // antialias choice, which may have been made before any upload.
    if (mipmapsNum == 1)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    else
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // Clamping keeps the opposite edge from bleeding in, and OpenGL ES 2 requires it for textures
    // whose sides are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Only logged: the upload goes on.
    GLenum setUpError = ktGL.getError();
    // Reading the error also clears it, so the check after the first level is not tripped by a
    // leftover from the setup.
    if (setUpError != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %s %d\n", setUpError, __FILE__, __func__, __LINE__);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const _MipmapInfo& level = mipmaps[i];
        // The compressed call is told the byte length. The uncompressed one is not and reads as
        // much as size and format demand, so it depends on the length check made earlier.
        if (info.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, level.len, level.address);
        else
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, level.address);

        if (ktGL.getError() != GL_NO_ERROR) {
            // No half-made texture stays behind: the new GL texture goes
            // and the texture is empty.
            GL::deleteTexture(_name);
            // Comes after the delete because it sets the name to 0 and the texture could no longer
            // be reached.
            resetToEmpty();
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    // Stored in pixels; getContentSize converts to points when asked, so a later change of the
    // scale factor is taken into account.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    // The picture fills the whole texture with no padding, so the coordinates run up to 1.
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Raw bytes do not tell whether colour is multiplied by alpha, so this starts as false.
    // Callers that know better set it after the upload has succeeded; set earlier, it would be
    // overwritten here.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;
    // Each successful upload puts the standard program back, replacing one chosen earlier through
    // setGLProgram.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (!_name || !data)
        return false;
    auto row = getPixelFormatInfoMap().find(_pixelFormat);
    // glTexSubImage2D takes plain pixels, so textures in a compressed format cannot be updated
    // this way.
    if (row == getPixelFormatInfoMap().end() || row->second.compressed)
        return false;
    // The width is compared with the room left instead of adding offset and width, because that
    // sum could overflow an int. In a texture 256 wide, offset 200 with width 56 is accepted and
    // width 57 is refused.
    if (offsetX < 0 || offsetY < 0 || width <= 0 || height <= 0 || width > _pixelsWide - offsetX || height > _pixelsHigh - offsetY)
        return false;
    const PixelFormatInfo& info = row->second;

    // The rows of `data` are tightly packed: an alignment the row length
    // allows keeps the GL from reading padding that is not there.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignmentForRowLength(static_cast<int64_t>(width) * info.bpp / 8));
    GL::bindTexture2D(_name);
    // Replaces part of level 0 only; further mipmap levels keep the old picture until they are
    // generated again. No length is passed, so the caller must supply width * height pixels in the
    // texture's format.
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info.format, info.type, data);
    return ktGL.getError() == GL_NO_ERROR;
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, g_defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (!image)
        return false;
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize)
        return false;
    if (!image->getData() || imageWidth <= 0 || imageHeight <= 0)
        return false;

    // The format the image's bytes already have. NONE and AUTOMATIC both mean keeping it, which
    // makes the conversion below a plain pass-through.
    const PixelFormat renderFormat = image->getRenderFormat();
    if (format == PixelFormat::NONE || format == PixelFormat::AUTOMATIC)
        format = renderFormat;

    const Size size(static_cast<float>(imageWidth), static_cast<float>(imageHeight));

    // A mipmap chain is uploaded in its own format, whatever format was asked for; the conversion
    // further down handles a single level.
    if (image->getNumberOfMipmaps() > 1)
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth,
                               imageHeight);

    // The converters work on whole pixels of a few bytes and cannot repack compressed blocks, so
    // the data goes up as it is.
    if (image->isCompressed())
        return initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth, imageHeight, size);

    unsigned char* outData = nullptr;
    ssize_t outDataLen = 0;
    // The result can differ from the requested format, for instance when I8 is to become A8, which
    // has no converter, or when memory runs out. The upload has to use the returned format, since
    // that is what the bytes really are.
    const PixelFormat pixelFormat = convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, format, &outData, &outDataLen);
    const bool uploaded = initWithData(outData, outDataLen, pixelFormat, imageWidth, imageHeight, size);
    // Only a buffer made by the conversion is freed; otherwise the pointer is the image's own
    // data. The GL has copied the pixels by the time the upload returns.
    if (outData && outData != image->getData())
        std::free(outData);
    // Has to follow the upload, which clears the flag.
    if (uploaded)
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return uploaded;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // Collects the plain arguments into a definition of white text without effects. Scaling to
    // pixels is left to the overload below, so it is not applied twice.
    FontDefinition definition;
    definition.fontName = fontName;
    // Sizes that do not fit an int become 0, which the device refuses.
    definition.fontSize = (std::isfinite(fontSize) && std::fabs(fontSize) < 1e9f) ? static_cast<int32_t>(fontSize) : 0;
    definition.fontDimensions = dimensions;
    definition.fontAlignmentH = hAlignment;
    definition.fontAlignmentV = vAlignment;
    definition.fontFillColor = Color3B(255, 255, 255);
    definition.shadowEnabled = false;
    definition.strokeEnabled = false;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (!text || !*text)
        return false;

    // The alignment value carries the vertical choice in its upper nibble and the horizontal one
    // in its lower: top left is 0x11, centre right is 0x32. An unknown vertical value is refused,
    // while a horizontal value other than left or right counts as centred.
    unsigned vertical = 0;
    switch (textDefinition.fontAlignmentV) {
    case TextVAlignment::TOP:
        vertical = 0x10;
        break;
    case TextVAlignment::CENTER:
        vertical = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 0x20;
        break;
    default:
        return false;
    }
    unsigned horizontal = 0x3;
    if (textDefinition.fontAlignmentH == TextHAlignment::LEFT)
        horizontal = 0x1;
    else if (textDefinition.fontAlignmentH == TextHAlignment::RIGHT)
        horizontal = 0x2;
    const auto align = static_cast<Device::TextAlign>(vertical | horizontal);

    const float scale = contentScaleFactor();
    // A copy, so that scaling does not alter the caller's definition.
    FontDefinition definition = textDefinition;
    const float scaledFontSize = textDefinition.fontSize * scale;
    // The fraction is cut off: size 13 at scale 1.5 is 19.5 and becomes 19. The comparison is
    // false for NaN as well as for huge values, so neither reaches the cast, where the result
    // would be undefined.
    definition.fontSize = std::fabs(scaledFontSize) < 1e9f ? static_cast<int32_t>(scaledFontSize) : 0;
    definition.fontDimensions.width *= scale;
    definition.fontDimensions.height *= scale;
    definition.strokeSize *= scale;
    // Shadows are off here even if the definition asks for one; a stroke is kept and has been
    // scaled with the text.
    definition.shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // Besides returning the pixels, the call fills in their width, height and whether they are
    // premultiplied, all needed for the upload.
    Data pixels = Device::getTextureDataForText(text, definition, align, width, height, premultiplied);
    if (pixels.isNull())
        return false;

    // These bytes still belong to `pixels`, which must stay alive until the upload is done.
    unsigned char* outData = pixels.getBytes();
    ssize_t outDataLen = pixels.getSize();
    PixelFormat pixelFormat = PixelFormat::RGBA8888;
    // The rendered text is handled as RGBA8888, so it needs converting only when the default asks
    // for something else. A default without a converter, such as NONE, leaves it as it is.
    if (g_defaultAlphaPixelFormat != PixelFormat::AUTOMATIC && g_defaultAlphaPixelFormat != PixelFormat::RGBA8888)
        pixelFormat = convertDataToFormat(pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888,
                                          g_defaultAlphaPixelFormat, &outData, &outDataLen);

    const bool uploaded = initWithData(outData, outDataLen, pixelFormat, width, height,
                                       Size(static_cast<float>(width), static_cast<float>(height)));
    // Frees the converted copy only; `pixels` releases its own bytes.
    if (outData && outData != pixels.getBytes())
        std::free(outData);
    if (uploaded)
        _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// ---- Drawing --------------------------------------------------------------

void Texture2D::drawAtPoint(const Vec2& point)
{
    // The size is taken in pixels, not in the points getContentSize reports, so a texture 100
    // pixels wide covers 100 units.
    const GLfloat width = _pixelsWide * _maxS;
    const GLfloat height = _pixelsHigh * _maxT;
    drawInRect(Rect(point.x, point.y, width, height));
}

void Texture2D::drawInRect(const Rect& rect)
{
    // The program is set by a successful upload, so a texture never filled draws nothing, and
    // neither does one whose program was set to null.
    if (!_shaderProgram || !_name)
        return;

    const GLfloat x = rect.origin.x;
    const GLfloat y = rect.origin.y;
    const GLfloat right = x + rect.size.width;
    const GLfloat top = y + rect.size.height;
    // Corner order for a triangle strip: bottom left, bottom right, top left, top right. The
    // coordinates below pair the lower corners with _maxT and the upper ones with 0, because the
    // first row of the image data is its top row; otherwise the picture would stand on its head.
    const GLfloat vertices[] = {x, y, right, y, x, top, right, top};
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};

    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    _shaderProgram->use();
    // Follows use(), since uniforms are written to the program in use.
    _shaderProgram->setUniformsForBuiltins();
    GL::bindTexture2D(_name);

    // The arrays come from client memory, so no buffer may be bound.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    // The vertex arrays live on the stack and the GL reads them during this call, so it has to
    // happen before the function returns.
    ktGL.drawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // This draw goes straight to the GL instead of through the renderer, so its statistics are
    // added by hand: one call with four vertices.
    Renderer* renderer = RendererContext::current()->getRenderer();
    renderer->addDrawCalls(1);
    renderer->addDrawnVertexCount(4);
}

// ---- Parameters -----------------------------------------------------------

void Texture2D::generateMipmap()
{
    if (!_name)
        return;
    // The minifying filter is not changed here, so a texture uploaded with one level goes on
    // sampling level 0 until a mipmap filter is set.
    GL::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    // The GL refuses some textures (compressed ones among them); only a
    // texture that really got its levels claims them.
    if (ktGL.getError() == GL_NO_ERROR)
        _hasMipmaps = true;
}

// The values go to the GL and are not remembered. _antialiasEnabled stays as it was, so a later
// switch between the two methods below overwrites both filters but leaves the wrapping alone.
void Texture2D::setTexParameters(const TexParams& texParams)
{
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAntiAliasTexParameters()
{
    if (_antialiasEnabled)
        return;
    // Recorded before the check for a texture, so that a choice made on an empty one takes effect
    // when initWithMipmaps sets the filters.
    _antialiasEnabled = true;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    // A texture with several levels needs a mipmap filter to use them; with GL_LINEAR only level 0
    // would be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters()
{
    // An unchanged choice returns early, so filters set through setTexParameters survive a
    // repeated call.
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    // Nearest in both respects: the closest level, and the closest pixel within it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// ---- Accessors ------------------------------------------------------------

Size Texture2D::getContentSize() const
{
    // From pixels to points: a texture 200 pixels wide at scale 2 reports a width of 100.
    const float scale = contentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program)
{
    // Retained before the old one is released: if both are the same program and this is its last
    // holder, the other order would destroy it. Null is accepted and stops drawInRect from
    // drawing.
    KT_SAFE_RETAIN(program);
    KT_SAFE_RELEASE(_shaderProgram);
    _shaderProgram = program;
}

unsigned int Texture2D::getBitsPerPixelForFormat() const
{
    return getBitsPerPixelForFormat(_pixelFormat);
}

const char* Texture2D::getStringForFormat() const
{
    switch (_pixelFormat) {
    case PixelFormat::RGBA8888:
        return "RGBA8888";
    case PixelFormat::RGB888:
        return "RGB888";
    case PixelFormat::RGB565:
        return "RGB565";
    case PixelFormat::A8:
        return "A8";
    case PixelFormat::I8:
        return "I8";
    case PixelFormat::AI88:
        return "AI88";
    case PixelFormat::RGBA4444:
        return "RGBA4444";
    case PixelFormat::RGB5A1:
        return "RGB5A1";
    case PixelFormat::PVRTC4:
        return "PVRTC4";
    case PixelFormat::PVRTC2:
        return "PVRTC2";
    // Formats without a name here give null, so a caller has to check before printing the result.
    default:
        return nullptr;
    }
}

// ---- Format conversion ----------------------------------------------------

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen)
{
    // AUTOMATIC means keeping the source format. The comparison also spares a copy when nothing
    // would change.
    if (format == PixelFormat::AUTOMATIC || format == originFormat)
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    switch (originFormat) {
    case PixelFormat::RGBA8888:
        return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::RGB888:
        return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::I8:
        return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::AI88:
        return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
    // Other source formats, such as RGB565 or A8, have no converters and pass through as they are.
    default:
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    }
}

Texture2D::PixelFormat Texture2D::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                          PixelFormat format, unsigned char** outData,
                                                          ssize_t* outDataLen)
{
    Converter convert = nullptr;
    switch (format) {
    case PixelFormat::RGB888:
        convert = convertRGBA8888ToRGB888;
        break;
    case PixelFormat::RGB565:
        convert = convertRGBA8888ToRGB565;
        break;
    case PixelFormat::A8:
        convert = convertRGBA8888ToA8;
        break;
    case PixelFormat::I8:
        convert = convertRGBA8888ToI8;
        break;
    case PixelFormat::AI88:
        convert = convertRGBA8888ToAI88;
        break;
    case PixelFormat::RGBA4444:
        convert = convertRGBA8888ToRGBA4444;
        break;
    case PixelFormat::RGB5A1:
        convert = convertRGBA8888ToRGB5A1;
        break;
    // A target without a converter is no error: the data comes back untouched and is reported as
    // RGBA8888, so an upload still matches its bytes.
    default:
        return unchanged(data, dataLen, PixelFormat::RGBA8888, outData, outDataLen);
    }
    // The 4 is the size of a source pixel in bytes. It must agree with the stride inside the
    // converters, or the buffer would be sized for a different number of pixels.
    return runConverter(convert, data, dataLen, 4, PixelFormat::RGBA8888, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                        PixelFormat format, unsigned char** outData,
                                                        ssize_t* outDataLen)
{
    Converter convert = nullptr;
    switch (format) {
    case PixelFormat::RGBA8888:
        convert = convertRGB888ToRGBA8888;
        break;
    case PixelFormat::RGB565:
        convert = convertRGB888ToRGB565;
        break;
    case PixelFormat::I8:
        convert = convertRGB888ToI8;
        break;
    case PixelFormat::AI88:
        convert = convertRGB888ToAI88;
        break;
    case PixelFormat::RGBA4444:
        convert = convertRGB888ToRGBA4444;
        break;
    case PixelFormat::RGB5A1:
        convert = convertRGB888ToRGB5A1;
        break;
    // A8 ends up here too, since this source has no alpha to extract.
    default:
        return unchanged(data, dataLen, PixelFormat::RGB888, outData, outDataLen);
    }
    return runConverter(convert, data, dataLen, 3, PixelFormat::RGB888, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                    unsigned char** outData, ssize_t* outDataLen)
{
    Converter convert = nullptr;
    switch (format) {
    case PixelFormat::RGBA8888:
        convert = convertI8ToRGBA8888;
        break;
    case PixelFormat::RGB888:
        convert = convertI8ToRGB888;
        break;
    case PixelFormat::RGB565:
        convert = convertI8ToRGB565;
        break;
    case PixelFormat::AI88:
        convert = convertI8ToAI88;
        break;
    case PixelFormat::RGBA4444:
        convert = convertI8ToRGBA4444;
        break;
    case PixelFormat::RGB5A1:
        convert = convertI8ToRGB5A1;
        break;
    // A8 is not offered for I8 either, so such a request leaves the intensities as they are, still
    // labelled I8.
    default:
        return unchanged(data, dataLen, PixelFormat::I8, outData, outDataLen);
    }
    return runConverter(convert, data, dataLen, 1, PixelFormat::I8, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen)
{
    Converter convert = nullptr;
    switch (format) {
    case PixelFormat::RGBA8888:
        convert = convertAI88ToRGBA8888;
        break;
    case PixelFormat::RGB888:
        convert = convertAI88ToRGB888;
        break;
    case PixelFormat::RGB565:
        convert = convertAI88ToRGB565;
        break;
    case PixelFormat::A8:
        convert = convertAI88ToA8;
        break;
    case PixelFormat::I8:
        convert = convertAI88ToI8;
        break;
    case PixelFormat::RGBA4444:
        convert = convertAI88ToRGBA4444;
        break;
    case PixelFormat::RGB5A1:
        convert = convertAI88ToRGB5A1;
        break;
    default:
        return unchanged(data, dataLen, PixelFormat::AI88, outData, outDataLen);
    }
    // Two bytes per source pixel, intensity and alpha.
    return runConverter(convert, data, dataLen, 2, PixelFormat::AI88, format, outData, outDataLen);
}

void Texture2D::convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i)
        store16(outData, i, pack565(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]));
}

void Texture2D::convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Reduces colour to weighted grey and ignores alpha: pure green gives (587 * 255 + 500) / 1000
    // = 150.
    for (ssize_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i)
        outData[i] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
}

void Texture2D::convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i) {
        // Unlike the I8 version this keeps the alpha at full precision; only the colour is lost.
        outData[i * 2] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
        outData[i * 2 + 1] = data[i * 4 + 3];
    }
}

void Texture2D::convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // With 16 steps per channel, smooth gradients turn into visible bands.
    for (ssize_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i)
        store16(outData, i, pack4444(data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]));
}

// Soft edges become hard, since alpha is reduced to one bit with the limit at 128.
void Texture2D::convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i)
        store16(outData, i, pack5551(data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]));
}

void Texture2D::convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
        outData[i * 4] = data[i * 3];
        outData[i * 4 + 1] = data[i * 3 + 1];
        outData[i * 4 + 2] = data[i * 3 + 2];
        // The source has no alpha; 255 keeps the picture opaque.
        outData[i * 4 + 3] = 255;
    }
}

void Texture2D::convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // The source advances by 3 bytes per pixel and the output by 2, with store16 doing the
    // doubling.
    for (ssize_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i)
        store16(outData, i, pack565(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]));
}

void Texture2D::convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i)
        outData[i] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
}

void Texture2D::convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
        outData[i * 2] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
        // Keeps grey made from an opaque picture opaque.
        outData[i * 2 + 1] = 255;
    }
}

void Texture2D::convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i)
        store16(outData, i, pack4444(data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 255));
}

// The alpha of 255 always sets the lowest bit: black becomes 0x0001, not 0.
void Texture2D::convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i)
        store16(outData, i, pack5551(data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 255));
}

void Texture2D::convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // The intensity feeds all three channels and the alpha byte is ignored.
    for (ssize_t i = 0, n = pixelCount(dataLen, 2); i < n; ++i)
        store16(outData, i, pack565(data[i * 2], data[i * 2], data[i * 2]));
}

void Texture2D::convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Intensity 128 with alpha 64 becomes 0x8884.
    for (ssize_t i = 0, n = pixelCount(dataLen, 2); i < n; ++i)
        store16(outData, i, pack4444(data[i * 2], data[i * 2], data[i * 2], data[i * 2 + 1]));
}

void Texture2D::convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // The same pixel, intensity 128 with alpha 64, becomes 0x8420 here: its alpha is under 128 and
    // turns fully transparent.
    for (ssize_t i = 0, n = pixelCount(dataLen, 2); i < n; ++i)
        store16(outData, i, pack5551(data[i * 2], data[i * 2], data[i * 2], data[i * 2 + 1]));
}

} // namespace kite
