// The custom filter (shader files through the search paths, uniforms from
// its description, a shared program by shader name, a failed compile
// logged and the sprite left unfiltered), the mask filter's composition,
// and the test and mask filters with the images they name
// (tools/make_filter_images.py).

#include "app/filters/CustomFilter.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "app/filters/MaskFilter.h"
#include "app/filters/TestFilter.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/Log.h"
#include "kite/director/Director.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/TextureCache.h"
#include "tests/app/filters/FilterSupport.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace kite::extension {
namespace {

// The sink below is a plain function with no state of its own, so the text it receives gathers
// here. SetUp empties it and swaps the sink in, TearDown puts the former sink back, and a test
// that needs to see only new messages clears it again itself.
std::string customMaskFilterLog;

void customMaskFilterSink(const char* text)
{
    customMaskFilterLog += text;
}

class CustomMaskFilterTest : public FilterTestBase
{
protected:
    // The base fixture is set up first. The search paths are saved before the scratch folder is
    // added, and the log sink before it is replaced, because TearDown restores both from those
    // copies.
    void SetUp() override
    {
        FilterTestBase::SetUp();
        std::string pattern = testing::TempDir() + "kite-filters-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's writable
        // buffer, and from here on pattern holds the name of the folder really made.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern + "/";
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(folder, true);
        // The shader multiplies the sprite's texel by u_tint and then by u_gain, so both must
        // reach the program for the expected colour to appear. It declares no other uniform of its
        // own.
        write("tint.frag", "varying vec4 v_fragmentColor;\nvarying vec2 v_texCoord;\nuniform vec4 u_tint;\n"
                           "uniform float u_gain;\nvoid main()\n{\n"
                           "    gl_FragColor = texture2D(KT_Texture0, v_texCoord) * u_tint * u_gain;\n}\n");
        // The unknown identifier makes the compile fail, and its odd name gives the tests a word
        // to look for in the logged compiler message.
        write("broken.frag", "void main() { gl_FragColor = undeclared; }\n");
        previousSink = getLogConsoleSink();
        customMaskFilterLog.clear();
        setLogConsoleSink(customMaskFilterSink);
    }
    // Search paths, sprite frames and the log sink are shared by the whole process, so everything
    // a test may have changed is put back here. Both frame names are removed after each test,
    // including those that added neither.
    void TearDown() override
    {
        setLogConsoleSink(previousSink);
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        SpriteFrameCache::getInstance()->removeSpriteFrameByName("helloworld.png");
        SpriteFrameCache::getInstance()->removeSpriteFrameByName("filter-mask");
        FilterTestBase::TearDown();
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. The folder already ends in a slash.
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder + name) << text;
    }

    std::string folder;
    std::vector<std::string> savedPaths;
    LogConsoleSink previousSink = nullptr;
};

// Besides the two uniforms of tint.frag, the description holds a string and a five-number array
// under names the shader does not declare. The draw must still come out tinted: red kept, green
// halved and blue 0.
TEST_F(CustomMaskFilterTest, CustomFilterSetsUniformsFromItsDescription)
{
    CustomFilter* filter = CustomFilter::create(
        R"({"frag": "tint.frag", "shaderName": "test_custom_tint", "u_tint": [1, 0.5, 0, 1], "u_gain": 1,)"
        R"( "u_note": "text", "u_pair": [1, 2, 3, 4, 5]})");
    ASSERT_NE(nullptr, filter->getGLProgramState());
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    sprite->setFilter(filter);
    std::vector<uint8_t> image = drawIntoTarget(sprite);
    const FilterPixel c = source(6, 2);
    expectPixel(image, kW, 6, 2, FilterPixel {c[0], c[1] * 0.5f, 0.f, 1.f});

    // The same shader name reuses the program: the second files are never read.
    CustomFilter* same = CustomFilter::create(R"({"frag": "broken.frag", "shaderName": "test_custom_tint"})");
    // broken.frag cannot compile, so a program built from it could not equal the first one; the
    // match has to come from the shared name.
    EXPECT_EQ(filter->getProgram(), same->getProgram());

    // Not JSON, or not an object: ignored.
    CustomFilter* ignored = CustomFilter::create("[1, 2]");
    // The second bad input goes to the filter that already ignored the first, so the two checks
    // below cover both: neither may leave a program state or a file name behind.
    ignored->setParameter("{not json");
    EXPECT_EQ(nullptr, ignored->getGLProgramState());
    EXPECT_EQ("", ignored->getFragFile());
}

TEST_F(CustomMaskFilterTest, ShaderFilesOnlyComeThroughTheSearchPathsAndFailuresAreLogged)
{
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    // Remembered before any filter is set, so that the later comparison shows the sprite still
    // holds its own state after the failed filter.
    GLProgramState* own = sprite->getGLProgramState();

    CustomFilter* broken = CustomFilter::create(R"({"frag": "broken.frag"})");
    sprite->setFilter(broken);
    EXPECT_EQ(nullptr, broken->getGLProgramState());
    EXPECT_EQ(own, sprite->getGLProgramState());
    EXPECT_NE(std::string::npos, customMaskFilterLog.find("undeclared")) << customMaskFilterLog;
    expectPixel(drawIntoTarget(sprite), kW, 3, 3, source(3, 3));

    // An absolute name or one that climbs out of the search paths is not read.
    for (const std::string& name : {folder + "tint.frag", std::string("../") + "tint.frag"}) {
        // Cleared for each name, or the message logged for the first would satisfy the check for
        // the second.
        customMaskFilterLog.clear();
        CustomFilter* outside = CustomFilter::create("{\"frag\": \"" + name + "\"}");
        EXPECT_EQ(nullptr, outside->getGLProgramState()) << name;
        // A null state alone could also mean a missing file. The message shows that the name
        // itself was refused, which matters for the absolute one, since that file does exist.
        EXPECT_NE(std::string::npos, customMaskFilterLog.find("not a name under the search paths")) << name;
    }
}

TEST_F(CustomMaskFilterTest, MaskFilterKeepsThePictureWhereTheMaskIsOpaque)
{
    // The mask: the left half opaque, the right half clear.
    std::vector<uint8_t> maskPixels;
    // Pixels are appended row by row as RGBA. Only alpha differs between the halves, so column 4
    // checks the kept part and column 27 the cleared one.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            maskPixels.insert(maskPixels.end(), {255, 255, 255, static_cast<uint8_t>(x < kW / 2 ? 255 : 0)});
    auto* maskTexture = new Texture2D();
    ASSERT_TRUE(maskTexture->initWithData(maskPixels.data(), static_cast<ssize_t>(maskPixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, kW, kH, Size(kW, kH)));
    auto* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFrame(SpriteFrame::createWithTexture(maskTexture, Rect(0, 0, kW, kH)), "filter-mask");
    // The sprite below is created without a picture and never given this texture. The pixels it
    // shows must therefore come from the frame registered under this name.
    cache->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, kW, kH)), "helloworld.png");
    // Gives up the reference from new; from here on the texture lives through the cached frame.
    maskTexture->release();

    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::create();
    MaskFilter* mask = MaskFilter::create();
    Texture2D* before = sprite->getTexture();
    sprite->setFilter(mask); // no mask name: unchanged
    EXPECT_EQ(before, sprite->getTexture());
    mask->setMaskName("filter-mask");
    // The filter is set a second time because the first call came before the mask had a name and
    // left the texture alone.
    sprite->setFilter(mask);
    ASSERT_NE(before, sprite->getTexture());
    sprite->setTextureRect(Rect(0, 0, kW, kH));
    const std::vector<uint8_t> image = drawIntoTarget(sprite);
    expectPixel(image, kW, 4, 2, source(4, 2));
    expectPixel(image, kW, 27, 2, FilterPixel {0, 0, 0, 0});
}

TEST_F(CustomMaskFilterTest, TestAndMaskFiltersComposeTheImagesTheyName)
{
    const std::string images = KITE_TEST_DATA_DIR "/app/filters/";
    // This must come before the sprites and filters below, which name their images without a
    // folder. TearDown drops the path again.
    FileUtils::getInstance()->addSearchPath(images);
    // Decodes the file afresh and returns one pixel as fractions of 255, independent of the
    // drawing under test. The offset assumes four bytes a pixel: in an image 32 wide, (16, 16)
    // starts at byte (16 * 32 + 16) * 4 = 2112.
    auto pixelOf = [&images](const char* name, int x, int y) {
        auto* image = new Image();
        EXPECT_TRUE(image->initWithImageFile(images + name));
        const uint8_t* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
        FilterPixel out {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
        image->release();
        return out;
    };
    constexpr int kSide = 32;
    // (16, 16) lies inside mask10.png's disc of radius 10, (1, 1) and (30, 28) outside.

    // The test filter: dirt.png where the mask is opaque, the sprite elsewhere.
    FilteredSpriteWithOne* dirty = FilteredSpriteWithOne::create("helloworld.png");
    ASSERT_NE(nullptr, dirty);
    dirty->setFilter(TestFilter::create());
    const std::vector<uint8_t> tested = drawIntoTarget(dirty, kSide, kSide);
    expectPixel(tested, kSide, 16, 16, pixelOf("dirt.png", 16, 16));
    expectPixel(tested, kSide, 1, 1, pixelOf("helloworld.png", 1, 1));
    expectPixel(tested, kSide, 30, 28, pixelOf("helloworld.png", 30, 28));

    // The mask filter: the picture frame "helloworld.png" kept inside the
    // disc of the image file mask10.png, clear outside.
    Texture2D* picture = Director::getInstance()->getTextureCache()->addImage("helloworld.png");
    ASSERT_NE(nullptr, picture);
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(picture, Rect(0, 0, kSide, kSide)), "helloworld.png");
    MaskFilter* mask = MaskFilter::create();
    // With this flag set, the mask is named by its image file. The test above leaves the flag
    // alone and names a cached frame instead.
    mask->setIsSpriteFrame(true);
    mask->setMaskName("mask10.png");
    FilteredSpriteWithOne* masked = FilteredSpriteWithOne::create();
    masked->setFilter(mask);
    masked->setTextureRect(Rect(0, 0, kSide, kSide));
    const std::vector<uint8_t> composed = drawIntoTarget(masked, kSide, kSide);
    expectPixel(composed, kSide, 16, 16, pixelOf("helloworld.png", 16, 16));
    expectPixel(composed, kSide, 20, 12, pixelOf("helloworld.png", 20, 12));
    expectPixel(composed, kSide, 1, 1, FilterPixel {0, 0, 0, 0});
    expectPixel(composed, kSide, 30, 28, FilterPixel {0, 0, 0, 0});
}

} // namespace
} // namespace kite::extension
