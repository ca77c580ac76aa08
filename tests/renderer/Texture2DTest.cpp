// Textures: uploads from raw data, mipmap levels, images and text, checked
// through the GL's own state and by drawing into the headless surface and
// reading the pixels back; the format converters byte by byte.

#include "kite/renderer/Texture2D.h"

#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/math/Mat4.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kite;
using PF = Texture2D::PixelFormat;
using Bytes = std::vector<uint8_t>;
using Texture2DPixel = std::array<uint8_t, 4>;

// Sizes have no operator==.
#define EXPECT_TEXTURE_SIZE(size, w, h)      \
    do {                                     \
        const Size actual_ = (size);         \
        EXPECT_EQ(float(w), actual_.width);  \
        EXPECT_EQ(float(h), actual_.height); \
    } while (0)

namespace {

// The bytes of 16-bit values in native order, as the converters write them.
Bytes u16(std::initializer_list<uint16_t> values)
{
    Bytes out;
    for (uint16_t v : values) {
        // Copying the bytes with memcpy keeps the machine's own order, so the expectation matches
        // what is written through 16-bit stores. On a little-endian machine 0xF801 becomes the
        // bytes 01, F8.
        uint8_t b[2];
        std::memcpy(b, &v, 2);
        out.push_back(b[0]);
        out.push_back(b[1]);
    }
    return out;
}

// An image whose decoded fields are set directly, so that every render
// format, mipmaps and short buffers can be handed to the texture.
class TestImage : public Image
{
public:
    // Nothing checks the size against the bytes, which is what lets a test build a 4 x 4 RGBA8888
    // image with only 60 of its 64 bytes. The caller owns the returned reference and must release
    // it.
    static TestImage* make(PF format, int width, int height, const Bytes& bytes, bool premultiplied = false)
    {
        auto* image = new TestImage();
        image->_renderFormat = format;
        image->_width = width;
        image->_height = height;
        image->_dataLen = static_cast<ssize_t>(bytes.size());
        // The buffer comes from malloc, unlike the new[] levels of makeMipmapped. An empty input
        // still gets one byte, so _data is a real pointer while _dataLen stays 0.
        image->_data = static_cast<unsigned char*>(std::malloc(bytes.size() ? bytes.size() : 1));
        if (!bytes.empty())
            std::memcpy(image->_data, bytes.data(), bytes.size());
        image->_hasPremultipliedAlpha = premultiplied;
        return image;
    }

    // Levels owned by the image (freed with delete[]), the first in _data.
    static TestImage* makeMipmapped(PF format, int width, int height, const std::vector<Bytes>& levels,
                                    bool premultiplied)
    {
        auto* image = new TestImage();
        image->_renderFormat = format;
        image->_width = width;
        image->_height = height;
        // Marks the levels as the image's own memory, so each one has to come from new[]. There
        // must be at least one level, because the first is read below without a check.
        image->_unpack = true;
        for (size_t i = 0; i < levels.size(); ++i) {
            image->_mipmaps[i].address = new unsigned char[levels[i].size()];
            std::memcpy(image->_mipmaps[i].address, levels[i].data(), levels[i].size());
            image->_mipmaps[i].len = static_cast<int32_t>(levels[i].size());
        }
        image->_numberOfMipmaps = static_cast<int>(levels.size());
        // _data points at the first level itself, not at a copy of it, so there is one block
        // behind both pointers.
        image->_data = image->_mipmaps[0].address;
        image->_dataLen = image->_mipmaps[0].len;
        image->_hasPremultipliedAlpha = premultiplied;
        return image;
    }
};

// A texture whose format can be set without an upload.
class FormatProbe : public Texture2D
{
public:
    // Writes the inherited field alone. Size and GL name stay as the constructor left them, so the
    // format getters can be asked about formats that no upload would accept.
    void setFormat(PF format) { _pixelFormat = format; }
};

// Saves the bottom-up pixels of the surface as a PNG next to the test
// binary, for a person to look at.
void saveSurface(int width, int height, const char* fileName)
{
    char path[4096];
    // readlink does not terminate its result. One byte of the buffer is held back for the
    // terminator added below, and any failure quietly skips the sample.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return;
    path[n] = '\0';
    std::string folder(path);
    folder = folder.substr(0, folder.find_last_of('/') + 1);
    // readPixels returns the bottom row first, while an image starts with its top row, so the rows
    // are copied in reverse. For a height of 140, output row 0 takes surface row 139.
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, width, height);
    std::vector<uint8_t> topDown(pixels.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&topDown[y * row], &pixels[(height - 1 - y) * row], row);
    auto* image = new Image();
    // No result is asserted here: a sample that cannot be encoded or written does not fail the
    // test that asked for it.
    if (image->initWithRawData(topDown.data(), static_cast<ssize_t>(topDown.size()), width, height, 8))
        image->saveToFile(folder + fileName, false);
    image->release();
}

// The sink is a plain function pointer and can carry no state, so the text collects in this
// global. It only grows, so a test has to clear it before installing captureLog.
std::string g_logged;
void captureLog(const char* text) { g_logged += text; }

// The counter is raised before it is compared, so g_failOnGetErrorCall counts from 1 and the value
// 0 never makes a call fail. A test sets both before it swaps the function in.
int g_getErrorCalls = 0;
int g_failOnGetErrorCall = 0;
GLenum GL_APIENTRY failingGetError()
{
    ++g_getErrorCalls;
    // The real flag is read even on the call that will lie, so a true error is consumed as usual
    // and does not turn up later in another check.
    const GLenum real = realGLCalls().getError();
    if (g_getErrorCalls == g_failOnGetErrorCall)
        return GL_OUT_OF_MEMORY;
    return real;
}

// Counts binds made through the ktGL table and still performs them, so the state of the GL stays
// true while a test watches for calls that should not happen.
int g_bindCalls = 0;
void GL_APIENTRY countingBindTexture(GLenum target, GLuint texture)
{
    ++g_bindCalls;
    realGLCalls().bindTexture(target, texture);
}

// Reads the parameter from the GL, not from the texture object. The query applies to whatever is
// bound, so the texture is bound first, through the state cache to keep the cache in step with the
// GL. It stays bound afterwards.
GLint textureParameter(const Texture2D& texture, GLenum parameter)
{
    GL::bindTexture2D(texture.getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// The alignment is state of the whole context, not of one texture. It tells something about an
// upload only when read before the next upload or glPixelStorei.
GLint unpackAlignment()
{
    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    return value;
}

// Tests share the context, the Director and the class-wide default format. SetUp therefore brings
// all of them to a known state and TearDown undoes what a test may have left, even after an ASSERT
// cut it short. A test that provokes a GL error on purpose has to drain it, or TearDown reports
// it.
class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs its GL calls
        // without a context.
        ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
        Configuration::getInstance()->gatherGPUInfo();
        GLProgramCache::getInstance();
        GL::invalidateStateCache();
        // One glGetError call clears only one flag, hence the loop. Errors left from the set-up
        // above would otherwise be blamed on the first upload of the test.
        while (glGetError() != GL_NO_ERROR) {}
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTOMATIC);

        // Pixel coordinates: one unit is one pixel of the surface.
        glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
        Director* director = Director::getInstance();
        director->resetMatrixStack();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1, 1, &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        // The source replaces the destination, so a pixel read back is the sampled texel itself,
        // alpha included. With real blending, a texel such as (10, 20, 30, 40) would come back
        // mixed with the background.
        GL::blendFunc(GL_ONE, GL_ZERO);
        clear();
    }

    void TearDown() override
    {
        ktGL = realGLCalls();
        setLogConsoleSink(nullptr);
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTOMATIC);
        Director::getInstance()->resetMatrixStack();
        GL::enableVertexAttribs(0);
        GL::invalidateStateCache();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Reports an error the test body left pending; anything raised by the resets above is
        // caught here as well.
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    static void clear()
    {
        // The half blue reads back as 128, and the tests compare with exactly (0, 0, 128, 255).
        // The colour also tells an untouched pixel from a black one, which is what an incomplete
        // texture would draw.
        glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The GL counts a name as a texture only from its first bind until its deletion, so this tells
    // a live texture from a name that was deleted.
    static bool isTexture(GLuint name) { return name != 0 && glIsTexture(name) == GL_TRUE; }
};

// ---- Format conversion ------------------------------------------------------

struct Texture2DConversionCase
{
    const char* what;
    PF from;
    Bytes input;
    PF to;
    // Equal to the target format when a conversion exists, and to the source format when the input
    // is handed back.
    PF expectedFormat;
    // Empty: the output is the input itself.
    Bytes expected;
};

TEST(Texture2DConversionTest, EveryCellOfTheTableByteByByte)
{
    // Two pixels each, plus a trailing partial pixel that must be ignored:
    // pure red and (60, 165, 90, 127) in colour formats; intensities 200
    // and 7 (alphas 0x80 and 0x7F) in the intensity formats.
    const Bytes rgba = {255, 0, 0, 255, 60, 165, 90, 127, 9, 9};
    const Bytes rgb = {255, 0, 0, 60, 165, 90, 9};
    // With one byte a pixel there can be no partial pixel, so this input has no trailing bytes.
    const Bytes i8 = {200, 7};
    const Bytes ai = {200, 0x80, 7, 0x7F, 9};

    // The packed values keep the high bits of each channel. For (60, 165, 90, 127), RGB565 takes
    // 7, 41 and 11, giving 0x3D2B; RGBA4444 takes 3, 10, 5 and 7, giving 0x3A57; RGB5A1 takes 7,
    // 20, 11 and alpha bit 0, giving 0x3D16. A source without alpha counts as 255, so the same
    // colour from RGB888 ends in 0x3D17. The intensities agree with the weights 0.299, 0.587 and
    // 0.114: red gives 76.2, stored as 76, and the second pixel 125.1, stored as 125.
    const Texture2DConversionCase cases[] = {
        {"rgba>rgb", PF::RGBA8888, rgba, PF::RGB888, PF::RGB888, {255, 0, 0, 60, 165, 90}},
        {"rgba>565", PF::RGBA8888, rgba, PF::RGB565, PF::RGB565, u16({0xF800, 0x3D2B})},
        {"rgba>a8", PF::RGBA8888, rgba, PF::A8, PF::A8, {255, 127}},
        {"rgba>i8", PF::RGBA8888, rgba, PF::I8, PF::I8, {76, 125}},
        {"rgba>ai88", PF::RGBA8888, rgba, PF::AI88, PF::AI88, {76, 255, 125, 127}},
        {"rgba>4444", PF::RGBA8888, rgba, PF::RGBA4444, PF::RGBA4444, u16({0xF00F, 0x3A57})},
        {"rgba>5a1", PF::RGBA8888, rgba, PF::RGB5A1, PF::RGB5A1, u16({0xF801, 0x3D16})},

        {"rgb>rgba", PF::RGB888, rgb, PF::RGBA8888, PF::RGBA8888, {255, 0, 0, 255, 60, 165, 90, 255}},
        {"rgb>565", PF::RGB888, rgb, PF::RGB565, PF::RGB565, u16({0xF800, 0x3D2B})},
        {"rgb>i8", PF::RGB888, rgb, PF::I8, PF::I8, {76, 125}},
        {"rgb>ai88", PF::RGB888, rgb, PF::AI88, PF::AI88, {76, 255, 125, 255}},
        {"rgb>4444", PF::RGB888, rgb, PF::RGBA4444, PF::RGBA4444, u16({0xF00F, 0x3A5F})},
        {"rgb>5a1", PF::RGB888, rgb, PF::RGB5A1, PF::RGB5A1, u16({0xF801, 0x3D17})},

        {"i8>rgba", PF::I8, i8, PF::RGBA8888, PF::RGBA8888, {200, 200, 200, 255, 7, 7, 7, 255}},
        {"i8>rgb", PF::I8, i8, PF::RGB888, PF::RGB888, {200, 200, 200, 7, 7, 7}},
        {"i8>565", PF::I8, i8, PF::RGB565, PF::RGB565, u16({0xCE59, 0x0020})},
        {"i8>ai88", PF::I8, i8, PF::AI88, PF::AI88, {200, 255, 7, 255}},
        {"i8>4444", PF::I8, i8, PF::RGBA4444, PF::RGBA4444, u16({0xCCCF, 0x000F})},
        {"i8>5a1", PF::I8, i8, PF::RGB5A1, PF::RGB5A1, u16({0xCE73, 0x0001})},

        {"ai>rgba", PF::AI88, ai, PF::RGBA8888, PF::RGBA8888, {200, 200, 200, 0x80, 7, 7, 7, 0x7F}},
        {"ai>rgb", PF::AI88, ai, PF::RGB888, PF::RGB888, {200, 200, 200, 7, 7, 7}},
        {"ai>565", PF::AI88, ai, PF::RGB565, PF::RGB565, u16({0xCE59, 0x0020})},
        {"ai>a8", PF::AI88, ai, PF::A8, PF::A8, {0x80, 0x7F}},
        {"ai>i8", PF::AI88, ai, PF::I8, PF::I8, {200, 7}},
        {"ai>4444", PF::AI88, ai, PF::RGBA4444, PF::RGBA4444, u16({0xCCC8, 0x0007})},
        {"ai>5a1", PF::AI88, ai, PF::RGB5A1, PF::RGB5A1, u16({0xCE73, 0x0000})},

        // No conversion: the input comes back in its own format.
        {"rgb>a8 does not exist", PF::RGB888, rgb, PF::A8, PF::RGB888, {}},
        {"i8>a8 does not exist", PF::I8, i8, PF::A8, PF::I8, {}},
        {"unhandled target", PF::RGBA8888, rgba, PF::BGRA8888, PF::RGBA8888, {}},
        {"compressed target", PF::RGBA8888, rgba, PF::PVRTC4, PF::RGBA8888, {}},
        {"automatic", PF::RGBA8888, rgba, PF::AUTOMATIC, PF::RGBA8888, {}},
        {"same", PF::AI88, ai, PF::AI88, PF::AI88, {}},
        {"source without converters", PF::RGB565, rgba, PF::RGBA8888, PF::RGB565, {}},
        {"a8 source", PF::A8, i8, PF::RGBA8888, PF::A8, {}},
    };
    for (const Texture2DConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char* out = nullptr;
        // Starts at a length no conversion can produce, so a call that forgets to set it is
        // noticed.
        ssize_t outLen = -1;
        const PF result = Texture2D::convertDataToFormat(c.input.data(), static_cast<ssize_t>(c.input.size()), c.from,
                                                         c.to, &out, &outLen);
        EXPECT_EQ(c.expectedFormat, result);
        // Without a conversion the output is the input's own pointer with its full length,
        // trailing bytes included. It belongs to the vector and must not be freed, so the loop
        // moves on here.
        if (c.expected.empty()) {
            EXPECT_EQ(c.input.data(), out);
            EXPECT_EQ(static_cast<ssize_t>(c.input.size()), outLen);
            continue;
        }
        ASSERT_NE(nullptr, out);
        // This has to be fatal: if the output were the input, the free below would release memory
        // owned by the vector.
        ASSERT_NE(c.input.data(), out);
        EXPECT_EQ(c.expected, Bytes(out, out + outLen));
        // A converted buffer belongs to the caller and is released with free, not delete[].
        std::free(out);
    }
}

TEST(Texture2DConversionTest, ConvertersWriteWholePixelsOnly)
{
    // Seven bytes are one RGBA pixel and a remainder: one 16-bit pixel is
    // written, the bytes after it stay untouched.
    const uint8_t input[] = {255, 0, 0, 255, 1, 2, 3};
    // There is room for three 16-bit pixels although only one is expected. A converter that
    // rounded up would overwrite the 0xAA pattern inside the array, where the check below sees it.
    uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    Texture2D::convertRGBA8888ToRGB5A1(input, sizeof(input), out);
    EXPECT_EQ(u16({0xF801}), Bytes(out, out + 2));
    EXPECT_EQ(Bytes({0xAA, 0xAA, 0xAA, 0xAA}), Bytes(out + 2, out + 6));

    // Nothing to convert: a buffer still comes back, of length 0.
    unsigned char* converted = nullptr;
    ssize_t convertedLen = -1;
    // Two bytes are less than one RGB888 pixel. The target format is still reported, so a caller
    // has to look at the length to know that there are no pixels, and still has to free the
    // buffer.
    EXPECT_EQ(PF::RGB565,
              Texture2D::convertRGB888ToFormat(input, 2, PF::RGB565, &converted, &convertedLen));
    EXPECT_NE(nullptr, converted);
    EXPECT_EQ(0, convertedLen);
    std::free(converted);
}

// ---- Uploads of raw data ----------------------------------------------------

TEST_F(Texture2DTest, ConstructionStartsEmpty)
{
    Texture2D texture;
    EXPECT_EQ(0u, texture.getName());
    EXPECT_EQ(PF::AUTOMATIC, texture.getPixelFormat());
    EXPECT_EQ(0, texture.getPixelsWide());
    EXPECT_EQ(0, texture.getPixelsHigh());
    EXPECT_EQ(nullptr, texture.getGLProgram());
    EXPECT_FALSE(texture.hasMipmaps());
    EXPECT_EQ(nullptr, texture.getStringForFormat());
    // This is the value SetUp stored for the whole class, not something the constructor sets.
    EXPECT_EQ(PF::AUTOMATIC, Texture2D::getDefaultAlphaPixelFormat());
}

TEST_F(Texture2DTest, InitWithDataUploadsAndDrawInRectShowsIt)
{
    // Rows from the top: red, green over blue, white.
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Made on the heap so that release() further down can destroy it while the test goes on to
    // look at its GL name.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(99, 99)));
    EXPECT_TRUE(isTexture(texture->getName()));
    EXPECT_EQ(PF::RGBA8888, texture->getPixelFormat());
    EXPECT_EQ(2, texture->getPixelsWide());
    EXPECT_EQ(2, texture->getPixelsHigh());
    // The content-size argument is not used.
    EXPECT_TEXTURE_SIZE(texture->getContentSizeInPixels(), 2, 2);
    EXPECT_TEXTURE_SIZE(texture->getContentSize(), 2, 2);
    EXPECT_EQ(1.0f, texture->getMaxS());
    EXPECT_EQ(1.0f, texture->getMaxT());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(32u, texture->getBitsPerPixelForFormat());
    EXPECT_STREQ("RGBA8888", texture->getStringForFormat());
    // The constructor leaves the program null; after an upload the texture holds the cache's
    // position-texture program, which the draw calls below need.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE),
              texture->getGLProgram());
    EXPECT_EQ("<Texture2D | Name = " + std::to_string(texture->getName()) + " | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>",
              texture->getDescription());
    EXPECT_EQ(GLint(GL_LINEAR), textureParameter(*texture, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GLint(GL_LINEAR), textureParameter(*texture, GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GLint(GL_CLAMP_TO_EDGE), textureParameter(*texture, GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GLint(GL_CLAMP_TO_EDGE), textureParameter(*texture, GL_TEXTURE_WRAP_T));

    // With nearest sampling each texel fills a solid block, here 32 x 16 pixels of the 64 x 32
    // rectangle. Linear sampling would blend the colours and the exact comparisons would not hold.
    texture->setAliasTexParameters();
    // Covers x from 20 to 83 and y from 40 to 71. The first row of the data lands at the top, so
    // red and green fill y 56 to 71, and blue and white fill y 40 to 55.
    texture->drawInRect(Rect(20, 40, 64, 32));
    EXPECT_EQ((Texture2DPixel {255, 0, 0, 255}), GLTestContext::readPixel(30, 66)); // top left
    EXPECT_EQ((Texture2DPixel {0, 255, 0, 255}), GLTestContext::readPixel(80, 66)); // top right
    EXPECT_EQ((Texture2DPixel {0, 0, 255, 255}), GLTestContext::readPixel(30, 45)); // bottom left
    EXPECT_EQ((Texture2DPixel {255, 255, 255, 255}), GLTestContext::readPixel(80, 45));
    // Outside the rectangle: the clear colour.
    EXPECT_EQ((Texture2DPixel {0, 0, 128, 255}), GLTestContext::readPixel(19, 50));
    // Row 72 is the first one above the rectangle, as 40 + 32 = 72, just as column 19 is the last
    // one to its left.
    EXPECT_EQ((Texture2DPixel {0, 0, 128, 255}), GLTestContext::readPixel(50, 72));

    // drawAtPoint covers the pixel size times maxS and maxT.
    clear();
    // Half the width of two pixels leaves one column: the draw below covers x 100 only, with y 100
    // and 101, and shows the left texels, red above blue.
    texture->setMaxS(0.5f);
    texture->drawAtPoint(Vec2(100, 100));
    EXPECT_EQ((Texture2DPixel {255, 0, 0, 255}), GLTestContext::readPixel(100, 101));
    EXPECT_EQ((Texture2DPixel {0, 0, 255, 255}), GLTestContext::readPixel(100, 100));
    EXPECT_EQ((Texture2DPixel {0, 0, 128, 255}), GLTestContext::readPixel(101, 100));
    EXPECT_EQ((Texture2DPixel {0, 0, 128, 255}), GLTestContext::readPixel(100, 102));

    // The name is kept because the object is gone after its last release, and the GL is then asked
    // whether the destructor deleted the texture.
    const GLuint name = texture->getName();
    texture->release();
    EXPECT_FALSE(isTexture(name));

    // No bytes: the GL leaves the pixels undefined (render targets).
    Texture2D target;
    // A null pointer with length 0 passes although 16 x 8 RGBA8888 pixels would take 512 bytes.
    // Only the size is checked, since the contents are undefined.
    ASSERT_TRUE(target.initWithData(nullptr, 0, PF::RGBA8888, 16, 8, Size(16, 8)));
    EXPECT_EQ(16, target.getPixelsWide());
}

// The two colours are what the surface shows after sampling. Formats without alpha read back 255
// there, A8 reads as black with its value in alpha, and I8 and AI88 repeat the intensity in red,
// green and blue.
struct FormatCase
{
    PF format;
    Bytes data; // two pixels, left then right
    Texture2DPixel left;
    Texture2DPixel right;
};

TEST_F(Texture2DTest, ContentSizeIsInPointsOfTheDirectorsScale)
{
    const Bytes pixels(8 * 4 * 4, 0xff);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGBA8888, 8, 4,
                                     Size(8, 4)));
    Director* director = Director::getInstance();
    // The scale belongs to the shared Director, so it is put back before the test ends. The checks
    // in between are EXPECTs, which do not return early and so cannot skip the restore.
    const float saved = director->getContentScaleFactor();
    director->setContentScaleFactor(2.0f);
    // 8 x 4 pixels at a scale of 2 are 4 x 2 points. The last check expects 8 x 4 again, so it
    // relies on the saved scale being 1.
    EXPECT_TRUE(texture.getContentSize().equals(Size(4, 2)));
    director->setContentScaleFactor(saved);
    EXPECT_TRUE(texture.getContentSize().equals(Size(8, 4)));
}

TEST_F(Texture2DTest, EveryUncompressedFormatUploadsAndDraws)
{
    // The packed samples use channels that are all zeros or all ones, which widen to exactly 0 or
    // 255. In 0x07FE, for example, the RGB5A1 fields are red 0, green 31, blue 31 and alpha 0,
    // hence (0, 255, 255, 0).
    const FormatCase cases[] = {
        {PF::RGBA8888, {255, 0, 0, 255, 10, 20, 30, 40}, {255, 0, 0, 255}, {10, 20, 30, 40}},
        {PF::RGB888, {255, 0, 0, 10, 20, 30}, {255, 0, 0, 255}, {10, 20, 30, 255}},
        {PF::RGB565, u16({0xF800, 0x07FF}), {255, 0, 0, 255}, {0, 255, 255, 255}},
        {PF::RGBA4444, u16({0xF00F, 0x0FF0}), {255, 0, 0, 255}, {0, 255, 255, 0}},
        {PF::RGB5A1, u16({0xF801, 0x07FE}), {255, 0, 0, 255}, {0, 255, 255, 0}},
        {PF::A8, {255, 70}, {0, 0, 0, 255}, {0, 0, 0, 70}},
        {PF::I8, {200, 7}, {200, 200, 200, 255}, {7, 7, 7, 255}},
        {PF::AI88, {200, 0x80, 7, 0x7F}, {200, 200, 200, 0x80}, {7, 7, 7, 0x7F}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        clear();
        Texture2D texture;
        // Set before there is a GL texture: the choice is remembered and applied by the upload
        // that follows.
        texture.setAliasTexParameters();
        ASSERT_TRUE(texture.initWithData(c.data.data(), static_cast<ssize_t>(c.data.size()), c.format, 2, 1,
                                         Size(2, 1)));
        EXPECT_EQ(c.format, texture.getPixelFormat());
        texture.drawInRect(Rect(0, 0, 64, 64));
        // Each of the two texels covers 32 columns, so 16 and 48 lie in the middle of their
        // halves, away from the border between them.
        EXPECT_EQ(c.left, GLTestContext::readPixel(16, 32));
        EXPECT_EQ(c.right, GLTestContext::readPixel(48, 32));
    }
}

// For one level, the alignment is the largest of 8, 4, 2 and 1 that divides the bytes of a row.
// Eight RGB888 pixels make 24 bytes and allow 8, two make 6 and allow 2, three make 9 and allow
// only 1.
TEST_F(Texture2DTest, UnpackAlignmentIsTheLargestTheRowLengthAllows)
{
    struct Case
    {
        PF format;
        int width;
        int height;
        int levels;
        GLint alignment;
    };
    const Case cases[] = {
        {PF::RGB888, 1, 1, 1, 1}, // 3 bytes a row
        {PF::RGBA8888, 2, 1, 1, 8}, // 8
        {PF::RGB888, 3, 1, 1, 1}, // 9
        {PF::RGBA8888, 1, 1, 1, 4}, // 4
        {PF::RGB888, 2, 2, 1, 2}, // 6
        {PF::RGB565, 3, 1, 1, 2}, // 6
        {PF::RGB888, 8, 2, 1, 8}, // 24
        {PF::A8, 5, 3, 1, 1}, // 5
        {PF::RGBA8888, 8, 4, 3, 1}, // several levels: always 1
    };
    // Big enough for the largest case, 8 x 4 pixels of 4 bytes. Every level of every case points
    // at this buffer, so most of the lengths handed over are greater than needed, which is
    // accepted.
    const Bytes zeros(8 * 4 * 4, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Starts from a value other than the expected one, so the check cannot pass on an
        // alignment left by the case before.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment == 8 ? 1 : 8);
        std::vector<_MipmapInfo> levels(c.levels);
        for (_MipmapInfo& level : levels) {
            level.address = const_cast<unsigned char*>(zeros.data());
            level.len = static_cast<int32_t>(zeros.size());
        }
        Texture2D texture;
        ASSERT_TRUE(texture.initWithMipmaps(levels.data(), c.levels, c.format, c.width, c.height));
        EXPECT_EQ(c.alignment, unpackAlignment());
    }
}

TEST_F(Texture2DTest, MipmapLevelsAreHalvedAndAllUploaded)
{
    // Builds a level of one colour, 4 bytes a pixel, so the level that was sampled can be told
    // from the pixel read back.
    auto solid = [](int pixels, Texture2DPixel colour) {
        Bytes out;
        for (int i = 0; i < pixels; ++i)
            out.insert(out.end(), colour.begin(), colour.end());
        return out;
    };
    Bytes level0 = solid(32, {255, 0, 0, 255});
    Bytes level1 = solid(8, {0, 255, 0, 255});
    Bytes level2 = solid(2, {0, 0, 255, 255});
    Bytes level3 = solid(1, {255, 255, 0, 255});

    // Three levels of 8 x 4: 8 x 4, 4 x 2 and 2 x 1 (each length checked).
    Texture2D texture;
    texture.setAliasTexParameters();
    _MipmapInfo three[3] = {{level0.data(), 128}, {level1.data(), 32}, {level2.data(), 8}};
    ASSERT_TRUE(texture.initWithMipmaps(three, 3, PF::RGBA8888, 8, 4));
    EXPECT_TRUE(texture.hasMipmaps());
    EXPECT_EQ(8, texture.getPixelsWide());
    EXPECT_EQ(4, texture.getPixelsHigh());
    // The nearest filter was chosen before the upload. Because the upload brought several levels,
    // the minifying filter has to be the variant that selects a mipmap.
    EXPECT_EQ(GLint(GL_NEAREST_MIPMAP_NEAREST), textureParameter(texture, GL_TEXTURE_MIN_FILTER));
    // One byte less than the 8 that 2 x 1 pixels need. A single short level refuses the whole
    // upload.
    three[2].len = 7;
    EXPECT_FALSE(texture.initWithMipmaps(three, 3, PF::RGBA8888, 8, 4));

    // The whole chain, each level a colour of its own. Drawn at each level's
    // size the GL samples that level; a level of the wrong size would make
    // the chain incomplete and the texture sample black.
    _MipmapInfo four[4] = {{level0.data(), 128}, {level1.data(), 32}, {level2.data(), 8}, {level3.data(), 4}};
    ASSERT_TRUE(texture.initWithMipmaps(four, 4, PF::RGBA8888, 8, 4));
    // The rectangles shrink the 8 x 4 texture by 1, 2, 4 and 8 times, which selects levels 0 to 3.
    // They are 20 pixels apart, so each colour can be read without touching its neighbour.
    texture.drawInRect(Rect(0, 0, 8, 4));
    texture.drawInRect(Rect(20, 0, 4, 2));
    texture.drawInRect(Rect(40, 0, 2, 1));
    texture.drawInRect(Rect(60, 0, 1, 1));
    EXPECT_EQ((Texture2DPixel {255, 0, 0, 255}), GLTestContext::readPixel(3, 1));
    EXPECT_EQ((Texture2DPixel {0, 255, 0, 255}), GLTestContext::readPixel(21, 1));
    EXPECT_EQ((Texture2DPixel {0, 0, 255, 255}), GLTestContext::readPixel(40, 0));
    EXPECT_EQ((Texture2DPixel {255, 255, 0, 255}), GLTestContext::readPixel(60, 0));

    // Odd sizes halve with integer division: 5 x 3, 2 x 1, 1 x 1.
    Bytes odd0 = solid(15, {255, 255, 0, 255});
    Bytes odd1 = solid(2, {255, 255, 0, 255});
    Bytes odd2 = solid(1, {255, 255, 0, 255});
    _MipmapInfo oddLevels[3] = {{odd0.data(), 60}, {odd1.data(), 8}, {odd2.data(), 4}};
    // The levels hold 15, 2 and 1 pixels, so 60, 8 and 4 bytes. Rounding up to 3 x 2 for the
    // second level would need 24 bytes, and the 8 given would be refused.
    ASSERT_TRUE(texture.initWithMipmaps(oddLevels, 3, PF::RGBA8888, 5, 3));
    clear();
    texture.drawInRect(Rect(0, 0, 1, 1));
    EXPECT_EQ((Texture2DPixel {255, 255, 0, 255}), GLTestContext::readPixel(0, 0));

    // Mipmaps from the GL: linear filters pick the mipmap variant.
    Texture2D generated;
    ASSERT_TRUE(generated.initWithData(level0.data(), 128, PF::RGBA8888, 8, 4, Size(8, 4)));
    EXPECT_FALSE(generated.hasMipmaps());
    generated.generateMipmap();
    EXPECT_TRUE(generated.hasMipmaps());
    generated.setAliasTexParameters();
    // The filters are set after the levels exist here, the reverse of the order used above, and
    // the mipmap variant must be chosen all the same.
    EXPECT_EQ(GLint(GL_NEAREST_MIPMAP_NEAREST), textureParameter(generated, GL_TEXTURE_MIN_FILTER));
    generated.setAntiAliasTexParameters();
    EXPECT_EQ(GLint(GL_LINEAR_MIPMAP_NEAREST), textureParameter(generated, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GLint(GL_LINEAR), textureParameter(generated, GL_TEXTURE_MAG_FILTER));
    clear();
    // Drawn at a quarter of its size, so the GL samples a generated level. Averaging a solid red
    // image leaves it red.
    generated.drawInRect(Rect(0, 0, 2, 1));
    EXPECT_EQ((Texture2DPixel {255, 0, 0, 255}), GLTestContext::readPixel(0, 0));

    // Without a GL texture there is nothing to generate from.
    Texture2D empty;
    empty.generateMipmap();
    EXPECT_FALSE(empty.hasMipmaps());
}

// Each of these inputs has to be turned down before the current GL texture is touched. The checks
// after every case are that the old name is still a live texture and that size and format have not
// moved.
TEST_F(Texture2DTest, RefusedUploadsLeaveTheTextureAsItWas)
{
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    Bytes pixels(64, 0x7F);

    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    const GLuint name = texture.getName();

    struct Case
    {
        const char* what;
        int levels;
        PF format;
        int width;
        int height;
        int32_t length;
    };
    // Each row breaks one rule of an otherwise plausible call. For the short data, 3 x 2 RGBA8888
    // pixels need 24 bytes and 23 are given.
    const Case cases[] = {
        {"no levels", 0, PF::RGBA8888, 2, 2, 16},
        {"automatic", 1, PF::AUTOMATIC, 2, 2, 16},
        {"no format", 1, PF::NONE, 2, 2, 16},
        {"no table row", 1, PF::ETC1, 2, 2, 16},
        {"zero width", 1, PF::RGBA8888, 0, 2, 16},
        {"negative height", 1, PF::RGBA8888, 2, -1, 16},
        {"too wide", 1, PF::A8, maxSize + 1, 1, 64},
        {"too high", 1, PF::A8, 1, maxSize + 1, 64},
        {"short data", 1, PF::RGBA8888, 3, 2, 23},
        {"negative length", 1, PF::A8, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _MipmapInfo level = {pixels.data(), c.length};
        EXPECT_FALSE(texture.initWithMipmaps(&level, c.levels, c.format, c.width, c.height));
        EXPECT_EQ(name, texture.getName());
        EXPECT_TRUE(isTexture(name));
        EXPECT_EQ(2, texture.getPixelsWide());
        EXPECT_EQ(PF::RGBA8888, texture.getPixelFormat());
    }
    // A short second level is refused too.
    _MipmapInfo twoLevels[2] = {{pixels.data(), 16}, {pixels.data(), 3}};
    EXPECT_FALSE(texture.initWithMipmaps(twoLevels, 2, PF::RGBA8888, 2, 2));
    EXPECT_FALSE(texture.initWithData(pixels.data(), -5, PF::RGBA8888, 1, 1, Size(1, 1)));
    EXPECT_EQ(name, texture.getName());

    // A compressed format: refused when the GPU takes no compressed format,
    // and rejected by the GL when it takes others but not PVRTC.
    Configuration* configuration = Configuration::getInstance();
    if (!configuration->supportsPVRTC()) {
        // 32 bytes are the right length for 8 x 8 pixels at 4 bits each, so the failure comes from
        // the format and not from the length.
        _MipmapInfo compressed = {pixels.data(), 32};
        EXPECT_FALSE(texture.initWithMipmaps(&compressed, 1, PF::PVRTC4, 8, 8));
        if (!configuration->supportsS3TC() && !configuration->supportsATITC()) {
            EXPECT_EQ(name, texture.getName());
        } else {
            // Here the data got as far as the GL, after the old texture had been given up, so the
            // failure leaves the texture empty instead of unchanged.
            EXPECT_EQ(0u, texture.getName());
        }
    }
    // An upload rejected by the GL may leave its error flag set, and TearDown would count it as a
    // failure.
    while (glGetError() != GL_NO_ERROR) {}
}

TEST_F(Texture2DTest, AGLErrorDuringUploadEmptiesTheTexture)
{
    Bytes pixels(16, 0xFF);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    const GLuint oldName = texture.getName();

    // The first read of the error flag follows the parameter set-up; the
    // second follows level 0, which is made to fail.
    g_getErrorCalls = 0;
    g_failOnGetErrorCall = 2;
    ktGL.getError = failingGetError;
    // The GL itself accepts this upload; only the reported error is false. The texture has to
    // believe the report and drop everything it holds.
    EXPECT_FALSE(texture.initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    ktGL = realGLCalls();
    // Exactly two reads show that the upload stopped at the failed level.
    EXPECT_EQ(2, g_getErrorCalls);

    EXPECT_EQ(0u, texture.getName());
    // Unlike a refused upload, this one had already replaced the old texture, so there is nothing
    // to fall back to and both are gone.
    EXPECT_FALSE(isTexture(oldName));
    EXPECT_EQ(0, texture.getPixelsWide());
    EXPECT_EQ(0, texture.getPixelsHigh());
    EXPECT_EQ(PF::AUTOMATIC, texture.getPixelFormat());
    EXPECT_TEXTURE_SIZE(texture.getContentSizeInPixels(), 0, 0);
    // Nothing is drawn from an empty texture.
    texture.drawInRect(Rect(0, 0, 16, 16));
    EXPECT_EQ((Texture2DPixel {0, 0, 128, 255}), GLTestContext::readPixel(8, 8));

    // The texture can be uploaded again.
    ASSERT_TRUE(texture.initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_TRUE(isTexture(texture.getName()));
}

// An error found after the parameter set-up may stem from earlier GL calls, so it is written to
// the log and cleared but does not fail the upload. An error found after a level does fail it, as
// the test before this one shows.
TEST_F(Texture2DTest, AGLErrorAfterTheSetUpIsLoggedAndTheUploadGoesOn)
{
    g_logged.clear();
    setLogConsoleSink(captureLog);
    glEnable(0xFFFF); // leaves GL_INVALID_ENUM pending
    const Bytes pixels(4, 0x40);
    Texture2D texture;
    EXPECT_TRUE(texture.initWithData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    setLogConsoleSink(nullptr);

    const std::string prefix = "OpenGL error 0x0500 in ";
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the prefix. 0x0500 is the code of GL_INVALID_ENUM. The check is fatal, so
    // back() below is never called on an empty string.
    ASSERT_EQ(0u, g_logged.rfind(prefix, 0)) << g_logged;
    EXPECT_NE(std::string::npos, g_logged.find("kite/renderer/Texture2D.cpp initWithMipmaps ")) << g_logged;
    EXPECT_EQ('\n', g_logged.back());

    // No error, no line.
    g_logged.clear();
    // The first upload consumed the pending error, so the same call has nothing to report now.
    setLogConsoleSink(captureLog);
    EXPECT_TRUE(texture.initWithData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    setLogConsoleSink(nullptr);
    EXPECT_EQ("", g_logged);
}

TEST_F(Texture2DTest, UpdateWithDataReplacesARectangle)
{
    // Opaque black: the loop sets every fourth byte, the alpha, to 255.
    Bytes black(4 * 4 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4)
        black[i] = 255;
    Texture2D texture;
    texture.setAliasTexParameters();
    ASSERT_TRUE(texture.initWithData(black.data(), 64, PF::RGBA8888, 4, 4, Size(4, 4)));

    const Bytes white(2 * 1 * 4, 255);
    EXPECT_TRUE(texture.updateWithData(white.data(), 1, 2, 2, 1));
    // Each texel covers 16 x 16 pixels. The patch of columns 1 and 2 in row 2 from the top
    // therefore shows at x 16 to 47 and y 16 to 31; the black samples are in column 0 and in row
    // 1.
    texture.drawInRect(Rect(0, 0, 64, 64));
    // Row 2 from the top is the second row from the bottom.
    EXPECT_EQ((Texture2DPixel {255, 255, 255, 255}), GLTestContext::readPixel(24, 24));
    EXPECT_EQ((Texture2DPixel {255, 255, 255, 255}), GLTestContext::readPixel(40, 24));
    EXPECT_EQ((Texture2DPixel {0, 0, 0, 255}), GLTestContext::readPixel(8, 24));
    EXPECT_EQ((Texture2DPixel {0, 0, 0, 255}), GLTestContext::readPixel(24, 40));

    // A8 rows of 3 bytes are read tightly packed, whatever the alignment
    // of the last upload.
    Texture2D alpha;
    const Bytes zeros(16, 0);
    ASSERT_TRUE(alpha.initWithData(zeros.data(), 16, PF::A8, 4, 4, Size(4, 4)));
    const Bytes patch = {1, 2, 3, 4, 5, 6};
    // The 4-byte rows of the upload above allow an alignment of 4. Left in place, it would make
    // the GL look for the second row of the patch at byte 4 instead of 3 and read past the six
    // bytes.
    EXPECT_TRUE(alpha.updateWithData(patch.data(), 0, 0, 3, 2));
    EXPECT_EQ(1, unpackAlignment());

    EXPECT_FALSE(texture.updateWithData(white.data(), 3, 0, 2, 1)); // past the right edge
    EXPECT_FALSE(texture.updateWithData(white.data(), 0, 4, 1, 1)); // past the top
    EXPECT_FALSE(texture.updateWithData(white.data(), -1, 0, 1, 1));
    EXPECT_FALSE(texture.updateWithData(white.data(), 0, 0, 0, 1));
    EXPECT_FALSE(texture.updateWithData(nullptr, 0, 0, 1, 1));
    Texture2D empty;
    // There is no GL texture to write into yet, so the update is refused however good its
    // arguments are.
    EXPECT_FALSE(empty.updateWithData(white.data(), 0, 0, 1, 1));
}

TEST_F(Texture2DTest, FilteringModeIsKeptAcrossUploads)
{
    const Bytes pixels(16, 0x20);
    Texture2D texture;

    // Without a GL texture: no GL call, but the next upload is nearest.
    g_bindCalls = 0;
    ktGL.bindTexture = countingBindTexture;
    // Forgets what is bound, so that a bind made by the setter could not be skipped as redundant.
    // Without this, a count of 0 would prove nothing.
    GL::invalidateStateCache();
    texture.setAliasTexParameters();
    EXPECT_EQ(0, g_bindCalls);
    ktGL = realGLCalls();

    ASSERT_TRUE(texture.initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_EQ(GLint(GL_NEAREST), textureParameter(texture, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GLint(GL_NEAREST), textureParameter(texture, GL_TEXTURE_MAG_FILTER));
    // Filters belong to the GL texture, and an upload replaces that texture, so the remembered
    // choice has to be applied again each time.
    ASSERT_TRUE(texture.initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_EQ(GLint(GL_NEAREST), textureParameter(texture, GL_TEXTURE_MIN_FILTER));

    texture.setAntiAliasTexParameters();
    EXPECT_EQ(GLint(GL_LINEAR), textureParameter(texture, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GLint(GL_LINEAR), textureParameter(texture, GL_TEXTURE_MAG_FILTER));

    // Set again without a change: no GL call.
    g_bindCalls = 0;
    ktGL.bindTexture = countingBindTexture;
    // As above, the cache is emptied so that a bind would be counted if one were made.
    GL::invalidateStateCache();
    texture.setAntiAliasTexParameters();
    EXPECT_EQ(0, g_bindCalls);
    ktGL = realGLCalls();

    const Texture2D::TexParams params = {GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_MIRRORED_REPEAT};
    // Sets the four values as given, in the order minify, magnify, wrap S, wrap T, which the
    // checks below read back one by one.
    texture.setTexParameters(params);
    EXPECT_EQ(GLint(GL_NEAREST), textureParameter(texture, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GLint(GL_LINEAR), textureParameter(texture, GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GLint(GL_REPEAT), textureParameter(texture, GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GLint(GL_MIRRORED_REPEAT), textureParameter(texture, GL_TEXTURE_WRAP_T));

    const GLuint name = texture.getName();
    // Deletes the GL texture but leaves the object alive, with the name 0.
    texture.releaseGLTexture();
    EXPECT_EQ(0u, texture.getName());
    EXPECT_FALSE(isTexture(name));
}

TEST_F(Texture2DTest, ProgramIsRetainedAndReplaced)
{
    GLProgram* colour = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(nullptr, colour);
    // The cache holds references of its own, so the test compares with this count and not with a
    // fixed number.
    const unsigned before = colour->getReferenceCount();
    {
        Texture2D texture;
        texture.setGLProgram(colour);
        EXPECT_EQ(before + 1, colour->getReferenceCount());
        // Setting the program it already has must leave the count alone: neither a second retain
        // nor a release is allowed to show.
        texture.setGLProgram(colour);
        EXPECT_EQ(before + 1, colour->getReferenceCount());
        texture.setGLProgram(nullptr);
        EXPECT_EQ(before, colour->getReferenceCount());
        // Set once more so that the destructor at the end of the block has a reference to give
        // back.
        texture.setGLProgram(colour);
    }
    EXPECT_EQ(before, colour->getReferenceCount());
}

TEST_F(Texture2DTest, FormatNames)
{
    const std::pair<PF, const char*> cases[] = {
        {PF::AUTOMATIC, nullptr},
        {PF::BGRA8888, nullptr},
        {PF::RGBA8888, "RGBA8888"},
        {PF::RGB888, "RGB888"},
        {PF::RGB565, "RGB565"},
        {PF::A8, "A8"},
        {PF::I8, "I8"},
        {PF::AI88, "AI88"},
        {PF::RGBA4444, "RGBA4444"},
        {PF::RGB5A1, "RGB5A1"},
        {PF::PVRTC4, "PVRTC4"},
        {PF::PVRTC4A, nullptr},
        {PF::PVRTC2, "PVRTC2"},
        {PF::PVRTC2A, nullptr},
        {PF::ETC1, nullptr},
        {PF::NONE, nullptr},
    };
    FormatProbe probe;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        probe.setFormat(c.first);
        if (c.second) {
            EXPECT_STREQ(c.second, probe.getStringForFormat());
        } else {
            EXPECT_EQ(nullptr, probe.getStringForFormat());
        }
    }
    probe.setFormat(PF::RGB5A1);
    // The fields of 5, 5, 5 and 1 bits add up to 16.
    EXPECT_EQ(16u, probe.getBitsPerPixelForFormat());
}

// ---- Images -----------------------------------------------------------------

TEST_F(Texture2DTest, ImagesUploadInTheRequestedOrDefaultFormat)
{
    // Left red, right half-transparent green (premultiplied).
    const Bytes rgba = {255, 0, 0, 255, 0, 128, 0, 128};
    TestImage* image = TestImage::make(PF::RGBA8888, 2, 1, rgba, true);

    struct Case
    {
        const char* what;
        // Class-wide and used by the initWithImage overload without a format. The overload with a
        // format ignores it, as the row with NONE shows: the default is RGB565 and the image still
        // keeps RGBA8888.
        PF defaultFormat;
        bool useDefault;
        PF requested;
        PF uploaded;
        Texture2DPixel right;
    };
    // The green of 128 shows the loss of each format. RGB565 keeps 32 of 63, read back as 130;
    // RGBA4444 keeps 8 of 15, read back as 136; AI88 turns the colour into the intensity 75.
    const Case cases[] = {
        {"default automatic", PF::AUTOMATIC, true, PF::AUTOMATIC, PF::RGBA8888, {0, 128, 0, 128}},
        {"requested none", PF::RGB565, false, PF::NONE, PF::RGBA8888, {0, 128, 0, 128}},
        {"requested 565", PF::AUTOMATIC, false, PF::RGB565, PF::RGB565, {0, 130, 0, 255}},
        {"requested a8", PF::AUTOMATIC, false, PF::A8, PF::A8, {0, 0, 0, 128}},
        {"default 4444", PF::RGBA4444, true, PF::AUTOMATIC, PF::RGBA4444, {0, 136, 0, 136}},
        {"default ai88", PF::AI88, true, PF::AUTOMATIC, PF::AI88, {75, 75, 75, 128}},
        {"no converter", PF::AUTOMATIC, false, PF::PVRTC4, PF::RGBA8888, {0, 128, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture2D::setDefaultAlphaPixelFormat(c.defaultFormat);
        EXPECT_EQ(c.defaultFormat, Texture2D::getDefaultAlphaPixelFormat());
        Texture2D texture;
        texture.setAliasTexParameters();
        ASSERT_TRUE(c.useDefault ? texture.initWithImage(image) : texture.initWithImage(image, c.requested));
        EXPECT_EQ(c.uploaded, texture.getPixelFormat());
        // The flag comes from the image and survives the conversion, even to RGB565, which has no
        // alpha.
        EXPECT_TRUE(texture.hasPremultipliedAlpha());
        EXPECT_TEXTURE_SIZE(texture.getContentSize(), 2, 1);
        clear();
        texture.drawInRect(Rect(0, 0, 64, 64));
        const Texture2DPixel right = GLTestContext::readPixel(48, 32);
        // Widening a few bits to 8 need not round alike on every GL, so each channel may be off by
        // 2.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.right[i], right[i], 2) << "channel " << i;
    }
    // The image's bytes are untouched by the conversions.
    EXPECT_EQ(rgba, Bytes(image->getData(), image->getData() + image->getDataLen()));
    image->release();

    // An RGB888 image asked for A8 is uploaded as it is.
    TestImage* rgb = TestImage::make(PF::RGB888, 1, 1, {10, 20, 30});
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(rgb, PF::A8));
    EXPECT_EQ(PF::RGB888, texture.getPixelFormat());
    EXPECT_FALSE(texture.hasPremultipliedAlpha());
    texture.drawInRect(Rect(0, 0, 4, 4));
    EXPECT_EQ((Texture2DPixel {10, 20, 30, 255}), GLTestContext::readPixel(2, 2));
    rgb->release();

    // I8 and AI88 images convert to colour formats.
    TestImage* grey = TestImage::make(PF::I8, 1, 1, {200});
    ASSERT_TRUE(texture.initWithImage(grey, PF::RGBA8888));
    EXPECT_EQ(PF::RGBA8888, texture.getPixelFormat());
    texture.drawInRect(Rect(0, 0, 4, 4));
    EXPECT_EQ((Texture2DPixel {200, 200, 200, 255}), GLTestContext::readPixel(2, 2));
    grey->release();
}

TEST_F(Texture2DTest, MipmappedAndCompressedImagesKeepTheirOwnFormat)
{
    TestImage* image = TestImage::makeMipmapped(
        PF::RGBA8888, 2, 2, {Bytes(16, 255), Bytes(4, 255)}, true);
    Texture2D texture;
    // The request for RGB565 is ignored: an image that brings its own levels is uploaded in the
    // format it has.
    ASSERT_TRUE(texture.initWithImage(image, PF::RGB565));
    EXPECT_EQ(PF::RGBA8888, texture.getPixelFormat());
    EXPECT_TRUE(texture.hasMipmaps());
    // Only converted uploads take the image's premultiplied flag.
    EXPECT_FALSE(texture.hasPremultipliedAlpha());
    image->release();

    // A mipmapped image whose second level is short is refused.
    TestImage* shortLevel = TestImage::makeMipmapped(PF::RGBA8888, 2, 2, {Bytes(16, 255), Bytes(2, 255)}, false);
    EXPECT_FALSE(texture.initWithImage(shortLevel));
    shortLevel->release();

    // A PVRTC image: the format is kept; without GPU support the upload
    // fails and says so.
    TestImage* pvr = TestImage::make(PF::PVRTC4, 8, 8, Bytes(32, 0));
    Texture2D compressed;
    // Whether this works depends on the GPU, so the result is compared with what Configuration
    // reports. The 32 bytes are the full length of 8 x 8 pixels at 4 bits.
    const bool uploaded = compressed.initWithImage(pvr, PF::RGBA8888);
    EXPECT_EQ(Configuration::getInstance()->supportsPVRTC(), uploaded);
    if (uploaded) {
        EXPECT_EQ(PF::PVRTC4, compressed.getPixelFormat());
    }
    pvr->release();
    while (glGetError() != GL_NO_ERROR) {}
}

TEST_F(Texture2DTest, ImagesLargerThanTheMaximumAreRefused)
{
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    Texture2D texture;
    EXPECT_FALSE(texture.initWithImage(nullptr));
    EXPECT_FALSE(texture.initWithImage(nullptr, PF::RGBA8888));

    // Refused on the size alone, before the pixels are read.
    TestImage* wide = TestImage::make(PF::A8, maxSize + 1, 1, Bytes(4, 0));
    TestImage* high = TestImage::make(PF::A8, 1, maxSize + 1, Bytes(4, 0));
    EXPECT_FALSE(texture.initWithImage(wide));
    EXPECT_FALSE(texture.initWithImage(high));
    EXPECT_EQ(0u, texture.getName());
    wide->release();
    high->release();

    // The maximum itself is accepted.
    TestImage* widest = TestImage::make(PF::A8, maxSize, 1, Bytes(static_cast<size_t>(maxSize), 9));
    // One byte for each of the maxSize pixels, so the data is exactly long enough.
    EXPECT_TRUE(texture.initWithImage(widest));
    EXPECT_EQ(maxSize, texture.getPixelsWide());
    widest->release();

    // Pixels that do not fill the image's size, and an empty image.
    TestImage* truncated = TestImage::make(PF::RGBA8888, 4, 4, Bytes(60, 0));
    // 4 x 4 RGBA8888 pixels need 64 bytes and there are 60. Converting does not help: the 15 whole
    // pixels make 30 bytes of RGB565 where 32 are needed.
    EXPECT_FALSE(texture.initWithImage(truncated));
    EXPECT_FALSE(texture.initWithImage(truncated, PF::RGB565));
    truncated->release();
    auto* empty = new Image();
    EXPECT_FALSE(texture.initWithImage(empty));
    empty->release();
    // The refusals kept the last good upload.
    EXPECT_EQ(maxSize, texture.getPixelsWide());
}

// ---- Text -------------------------------------------------------------------

// The box of pixels whose red channel passes a threshold, in surface
// coordinates (bottom-up); all -1 when none.
struct InkBox
{
    // The edges are inclusive, so a single pixel of ink has left equal to right and bottom equal
    // to top.
    int left = -1, right = -1, bottom = -1, top = -1;
};

// Reads from the surface's origin, so the text has to be drawn at (0, 0) for the box to be in the
// texture's own pixels. The channel is 0 to 3 for red to alpha, and a value has to be above the
// threshold, not equal to it.
InkBox inkBox(int width, int height, int channel = 0, int threshold = 128)
{
    InkBox box;
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[(static_cast<size_t>(y) * width + x) * 4 + channel] > threshold) {
                if (box.left < 0 || x < box.left)
                    box.left = x;
                if (x > box.right)
                    box.right = x;
                // Rows are visited upwards, so the first row with ink is the bottom and the last
                // one seen is the top. Columns restart with every row, so left and right need a
                // comparison.
                if (box.bottom < 0)
                    box.bottom = y;
                box.top = y;
            }
    return box;
}

TEST_F(Texture2DTest, TextUploadsPremultipliedAndDrawsWhereItIsAligned)
{
    Texture2D fitted;
    // Without a box the texture is sized to fit the text. The checks are lower bounds only, as the
    // exact size depends on how the font is rendered.
    ASSERT_TRUE(fitted.initWithString("Kite", "DejaVuSans", 24));
    EXPECT_EQ(PF::RGBA8888, fitted.getPixelFormat());
    EXPECT_TRUE(fitted.hasPremultipliedAlpha());
    EXPECT_GT(fitted.getPixelsWide(), 30);
    EXPECT_GT(fitted.getPixelsHigh(), 15);

    // In a 128 x 64 box: centred vertically and right-aligned, then top-left.
    glClearColor(0, 0, 0, 1);
    Texture2D rightCentre;
    ASSERT_TRUE(rightCentre.initWithString("Kite", "DejaVuSans", 20, Size(128, 64), TextHAlignment::RIGHT,
                                           TextVAlignment::CENTER));
    EXPECT_EQ(128, rightCentre.getPixelsWide());
    EXPECT_EQ(64, rightCentre.getPixelsHigh());
    glClear(GL_COLOR_BUFFER_BIT);
    rightCentre.drawAtPoint(Vec2(0, 0));
    const InkBox rc = inkBox(128, 64);
    // Fatal, since a box without ink is all -1 and the distances below would mean nothing.
    ASSERT_GE(rc.left, 0);
    EXPECT_GE(rc.right, 118);
    EXPECT_GT(rc.left, 40);
    // The middle of the 64 rows is 32. The word has no descenders, so its ink need not sit exactly
    // in the middle of its line, and 6 pixels are allowed.
    EXPECT_NEAR(32, (rc.top + rc.bottom) / 2.0, 6);

    Texture2D topLeft;
    ASSERT_TRUE(topLeft.initWithString("Kite", "DejaVuSans", 20, Size(128, 64), TextHAlignment::LEFT,
                                       TextVAlignment::TOP));
    glClear(GL_COLOR_BUFFER_BIT);
    topLeft.drawAtPoint(Vec2(0, 0));
    const InkBox tl = inkBox(128, 64);
    ASSERT_GE(tl.left, 0);
    EXPECT_LE(tl.left, 6);
    EXPECT_LT(tl.right, 80);
    // The surface counts upwards, so the top of the box is row 63 and the ink has to begin within
    // about a dozen rows of it.
    EXPECT_GE(tl.top, 52);
    // The same glyphs, moved.
    EXPECT_NEAR(rc.right - rc.left, tl.right - tl.left, 1);
    EXPECT_NEAR(rc.top - rc.bottom, tl.top - tl.bottom, 1);
}

TEST_F(Texture2DTest, StrokedTextDrawsFillAndOutline)
{
    FontDefinition definition;
    definition.fontName = "DejaVuSans";
    definition.fontSize = 40;
    definition.fontFillColor = Color3B(255, 255, 255);
    definition.strokeEnabled = true;
    definition.strokeColor = Color3B(255, 0, 0);
    definition.strokeSize = 3.0f;
    // A shadow is switched off for the device; it must not matter.
    definition.shadowEnabled = true;

    Texture2D plain;
    ASSERT_TRUE(plain.initWithString("HI", "DejaVuSans", 40));
    Texture2D stroked;
    ASSERT_TRUE(stroked.initWithString("HI", definition));
    // The outline reaches beyond the glyphs on every side, so the texture has to be larger than
    // that of the same text without one.
    EXPECT_GT(stroked.getPixelsWide(), plain.getPixelsWide());
    EXPECT_GT(stroked.getPixelsHigh(), plain.getPixelsHigh());

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    stroked.drawAtPoint(Vec2(0, 0));
    const int w = stroked.getPixelsWide();
    const int h = stroked.getPixelsHigh();
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, w, h);
    int outline = 0;
    int fill = 0;
    // Counts only clear cases: strong red with little green and blue is outline, nearly white is
    // fill. Smoothed edge pixels between the two fall in neither count.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] > 200 && pixels[i + 1] < 60 && pixels[i + 2] < 60)
            ++outline;
        if (pixels[i] > 230 && pixels[i + 1] > 230 && pixels[i + 2] > 230)
            ++fill;
    }
    EXPECT_GT(outline, 100);
    EXPECT_GT(fill, 100);

    // A sample for a look: the outlined text above right-aligned text in a
    // box, both drawn from their textures.
    Texture2D boxed;
    ASSERT_TRUE(boxed.initWithString("right, centre", "DejaVuSans", 16, Size(200, 40), TextHAlignment::RIGHT,
                                     TextVAlignment::CENTER));
    boxed.setGLProgram(stroked.getGLProgram());
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The colours are already multiplied by their alpha, so the source factor is one. Using the
    // source alpha would apply it twice and darken the edges of the glyphs.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    stroked.drawAtPoint(Vec2(10, 60));
    boxed.drawAtPoint(Vec2(10, 10));
    // Back to replacing, the mode SetUp chose for reading texels unmixed.
    GL::blendFunc(GL_ONE, GL_ZERO);
    // Covers both texts: the box ends at x 210 and the outlined text starts at y 60. Nothing is
    // asserted about the picture.
    saveSurface(220, 140, "texture_text_sample.png");
}

TEST_F(Texture2DTest, TextFollowsTheDefaultAlphaPixelFormat)
{
    Texture2D::setDefaultAlphaPixelFormat(PF::A8);
    Texture2D alpha;
    ASSERT_TRUE(alpha.initWithString("Kite", "DejaVuSans", 24));
    EXPECT_EQ(PF::A8, alpha.getPixelFormat());
    EXPECT_TRUE(alpha.hasPremultipliedAlpha());
    // The ink is looked for in the alpha channel here, so the background needs alpha 0. The clear
    // colour of SetUp has alpha 1 and would pass for ink.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    alpha.drawAtPoint(Vec2(0, 0));
    const InkBox box = inkBox(alpha.getPixelsWide(), alpha.getPixelsHigh(), 3);
    EXPECT_GE(box.left, 0);
    // With a threshold of 0, any red at all would count as ink. An A8 texture samples as black, so
    // its glyphs exist in alpha only and the box stays at -1.
    EXPECT_EQ(-1, inkBox(alpha.getPixelsWide(), alpha.getPixelsHigh(), 0, 0).left);

    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    Texture2D small;
    ASSERT_TRUE(small.initWithString("Kite", "DejaVuSans", 24));
    EXPECT_EQ(PF::RGBA4444, small.getPixelFormat());

    // A target without a converter leaves the device's RGBA8888.
    Texture2D::setDefaultAlphaPixelFormat(PF::BGRA8888);
    Texture2D unchanged;
    ASSERT_TRUE(unchanged.initWithString("Kite", "DejaVuSans", 24));
    EXPECT_EQ(PF::RGBA8888, unchanged.getPixelFormat());
}

// Text, font size and alignment are each refused in turn: a null or empty string, a size that is
// zero, negative or too large to render, and an alignment outside the enumeration.
TEST_F(Texture2DTest, TextFailures)
{
    Texture2D texture;
    EXPECT_FALSE(texture.initWithString(nullptr, "DejaVuSans", 24));
    EXPECT_FALSE(texture.initWithString("", "DejaVuSans", 24));
    EXPECT_FALSE(texture.initWithString("Kite", "DejaVuSans", 0));
    EXPECT_FALSE(texture.initWithString("Kite", "DejaVuSans", -3));
    EXPECT_FALSE(texture.initWithString("Kite", "DejaVuSans", 1e30f));
    FontDefinition definition;
    definition.fontName = "DejaVuSans";
    definition.fontSize = 24;
    definition.fontAlignmentV = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture.initWithString("Kite", definition));
    // The same object went through every failure, so the name 0 shows that none of them left a GL
    // texture behind.
    EXPECT_EQ(0u, texture.getName());
}

} // namespace
