// Character-map labels and the atlas node under them: which cell each byte
// picks, cell sizes in points and pixels, maps from property lists, growing
// and shrinking texts, premultiplied colours, what reaches the screen, and
// the built-in statistics map.

#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/label/LabelAtlas.h"
#include "tests/2d/label/LabelTestSupport.h"
#include "kite/director/ktFPSImages.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace kite;

namespace {

using LabelAtlasPixel = std::array<uint8_t, 4>;

// Tests LabelAtlas and the AtlasNode below it with a generated map whose cell colours show which
// cell was picked. The fixture builds that map, label() lays a text out on it, and drawAlone()
// renders one node. Results are read from the atlas quads, the renderer's draw counters or the
// pixels on screen. Content scale, counters and texture cache belong to the shared director, so
// SetUp and TearDown bring them back to a known state. Labels from create() are left to the
// autorelease pool, while images and textures made with new are released by hand.
constexpr int kCell = 16;
// 256 / 16 gives 16 columns and 64 / 16 gives 4 rows, so cells 0 to 63 lie on the map. A higher
// number yields texture coordinates past its bottom.
constexpr int kMapWide = 256;
constexpr int kMapHigh = 64;

// Map cells: 0 red, 1 green, 2 blue, 16 (first of the second row) yellow,
// every other cell grey; the top 4 pixel rows of every cell are white so
// that a cell drawn upside down shows.
LabelAtlasPixel cellColour(int cell)
{
    switch (cell) {
    case 0:
        return {255, 0, 0, 255};
    case 1:
        return {0, 255, 0, 255};
    case 2:
        return {0, 0, 255, 255};
    case 16:
        return {255, 255, 0, 255};
    default:
        return {100, 100, 100, 255};
    }
}

// Builds the map as RGBA rows from the top down.
std::vector<uint8_t> mapPixels()
{
    std::vector<uint8_t> data(kMapWide * kMapHigh * 4);
    for (int y = 0; y < kMapHigh; ++y) {
        for (int x = 0; x < kMapWide; ++x) {
            // Cells are numbered along the rows: pixel (20, 18) is in column 1 of row 1, so it
            // belongs to cell 1 * 16 + 1 = 17.
            const int cell = (y / kCell) * (kMapWide / kCell) + x / kCell;
            const LabelAtlasPixel p = (y % kCell) < 4 ? LabelAtlasPixel {255, 255, 255, 255} : cellColour(cell);
            std::copy(p.begin(), p.end(), data.begin() + (y * kMapWide + x) * 4);
        }
    }
    return data;
}

// The caller owns the image and has to release it.
Image* mapImage(bool premultiplied)
{
    const std::vector<uint8_t> data = mapPixels();
    Image* image = new Image();
    // The premultiplied flag changes no bytes here: all map pixels have alpha 255, for which
    // straight and premultiplied colours are equal.
    EXPECT_TRUE(image->initWithRawData(data.data(), static_cast<ssize_t>(data.size()), kMapWide, kMapHigh, 8,
                                       premultiplied));
    return image;
}

// A new texture of the map (the caller releases it).
Texture2D* mapTexture(bool premultiplied)
{
    Image* image = mapImage(premultiplied);
    Texture2D* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithImage(image));
    // The texture takes the flag over from the image, and the labels choose their blend function
    // and colour scaling by it.
    EXPECT_EQ(premultiplied, texture->hasPremultipliedAlpha());
    image->release();
    return texture;
}

// Sizes compare within FLT_EPSILON; print both on failure.
#define EXPECT_SIZE(actual, w, h)                                                   \
    do {                                                                            \
        const Size got_ = (actual);                                                 \
        EXPECT_TRUE(got_.equals(Size(w, h))) << got_.width << " x " << got_.height; \
    } while (0)

// Destroys autoreleased labels now, while the fixture's renderer and textures are still in place,
// instead of at some later drain of the pool.
void labelAtlasClearPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Gives each test a cleared set of counters, content scale 1 and a straight-alpha map, and undoes
// what the test left in the shared director.
class LabelAtlasTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before anything is drawn or uploaded.
        if (HasFatalFailure())
            return;
        director = Director::getInstance();
        // At scale 1 points and pixels coincide, so tests that don't set a scale can use kCell for
        // both.
        director->setContentScaleFactor(1.0f);
        renderer = director->getRenderer();
        test::readyToDraw(director, renderer);
        // Comes after readyToDraw, so that whatever it draws is not counted in the test's draw
        // calls.
        renderer->resetDrawCounters();
        map = mapTexture(false);
    }

    void TearDown() override
    {
        // Queued commands go first, as they may refer to nodes that clearing the pool destroys.
        // The map follows once the labels using it are gone, and the base class is torn down last,
        // in the reverse order of SetUp.
        renderer->clean();
        labelAtlasClearPool();
        KT_SAFE_RELEASE(map);
        director->setContentScaleFactor(1.0f);
        if (!dir.empty()) {
            // The texture cache outlives the test, so textures loaded from the temporary folder
            // are dropped by their full path before the files are deleted.
            for (const std::string& key : cachedKeys)
                director->getTextureCache()->removeTextureForKey(key);
            std::filesystem::remove_all(dir);
        }
        GLTestFixture::TearDown();
    }

    // The label belongs to the autorelease pool and must not be released by the test. Without a
    // texture it uses the fixture's map, and by default '0' picks cell 0.
    LabelAtlas* label(const std::string& text, Texture2D* texture = nullptr, int start = '0')
    {
        LabelAtlas* l = LabelAtlas::create();
        EXPECT_TRUE(l->initWithString(text, texture ? texture : map, kCell, kCell, start));
        return l;
    }

    // Clears, queues the node at the origin of the window and renders.
    void drawAlone(Node* node)
    {
        renderer->clear();
        // An identity parent transform makes the node's own position its place in the window,
        // counted from the lower left corner.
        node->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }

    // Creates the folder on the first call and returns the same one afterwards. A filled dir is
    // also what tells TearDown to clean up, so tests use dir directly after a call to this.
    std::string tempFolder()
    {
        if (dir.empty()) {
            std::string folder = testing::TempDir() + "kite-labelatlas-XXXXXX";
            // mkdtemp replaces the six X characters in place, which is why it is handed the
            // string's writable buffer.
            EXPECT_NE(nullptr, mkdtemp(folder.data()));
            dir = folder + "/";
        }
        return dir;
    }

    // Writes a character-map property list naming the given keys.
    std::string writePlist(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys)
    {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\"><dict>\n";
        for (const auto& [key, value] : keys) {
            // The file name is written as a string and the other values as integers. Both go in
            // unescaped, so they must not contain XML markup characters.
            const bool text = key == "textureFilename";
            body += "<key>" + key + "</key>" + (text ? "<string>" + value + "</string>" : "<integer>" + value + "</integer>") + "\n";
        }
        body += "</dict></plist>\n";
        const std::string path = tempFolder() + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }

    Director* director = nullptr;
    Renderer* renderer = nullptr;
    Texture2D* map = nullptr;
    std::string dir;
    // Full paths of images that a test lets the texture cache load; TearDown removes them from it.
    std::vector<std::string> cachedKeys;
};

// The text is a std::string so that it can hold zero bytes. cells has one entry for each byte of
// it, not for each character.
struct CellCase
{
    const char* name;
    std::string text;
    int start;
    std::vector<std::pair<int, int>> cells; // column, row per byte
};

// Texture coordinates of quad i: the cell's left, right, top, bottom.
void expectCell(const V3F_C4B_T2F_Quad& q, int column, int row, float cellW, float cellH, float texW,
                float texH)
{
    // For column 15 with 16-pixel cells on a 256-pixel map, left is 240 / 256 = 0.9375 and the
    // right edge is 1.
    const float left = column * cellW / texW;
    const float top = row * cellH / texH;
    EXPECT_FLOAT_EQ(left, q.tl.texCoords.u);
    EXPECT_FLOAT_EQ(left, q.bl.texCoords.u);
    EXPECT_FLOAT_EQ(left + cellW / texW, q.tr.texCoords.u);
    EXPECT_FLOAT_EQ(left + cellW / texW, q.br.texCoords.u);
    // v grows downwards from the first row of the image, so the top corners have the smaller
    // value. Swapping them would show the cell upside down.
    EXPECT_FLOAT_EQ(top, q.tl.texCoords.v);
    EXPECT_FLOAT_EQ(top, q.tr.texCoords.v);
    EXPECT_FLOAT_EQ(top + cellH / texH, q.bl.texCoords.v);
    EXPECT_FLOAT_EQ(top + cellH / texH, q.br.texCoords.v);
}

} // namespace

// ---- Cells, quads and sizes -------------------------------------------------------------

TEST_F(LabelAtlasTest, EveryBytePicksItsCellCountedFromTheFirstChar)
{
    // The cell number is the byte minus the first char; its column is the number modulo 16 and its
    // row the number divided by 16. '?' is 63 - 48 = 15, the end of row 0, and '@' is 16, the
    // start of row 1. The text with a zero byte is given its length, as a plain literal would end
    // at that byte.
    const std::vector<CellCase> cases = {
        {"digits", "10", '0', {{1, 0}, {0, 0}}},
        {"last cell of the first row", "?", '0', {{15, 0}}},
        {"wraps to the next row", "@A", '0', {{0, 1}, {1, 1}}},
        // '/' is one below '0': it wraps to 255, far past the map's bottom.
        {"below the first char", "/", '0', {{15, 15}}},
        // Each byte of a UTF-8 character takes its own cell: 0xC3 - 0x30 =
        // 147, 0xA9 - 0x30 = 121.
        {"multi-byte character", "\xC3\xA9", '0', {{3, 9}, {9, 7}}},
        {"first char of 0", std::string("\x00\x11", 2), 0, {{0, 0}, {1, 1}}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        LabelAtlas* l = label(c.text, map, c.start);
        const ssize_t n = static_cast<ssize_t>(c.text.size());
        ASSERT_EQ(n, l->getQuadsToDraw());
        EXPECT_EQ(n, l->getTextureAtlas()->getTotalQuads());
        // One cell of width per byte, so the two-byte UTF-8 character is 32 wide.
        EXPECT_SIZE(l->getContentSize(), n * kCell, kCell);
        const V3F_C4B_T2F_Quad* quads = l->getTextureAtlas()->getQuads();
        for (ssize_t i = 0; i < n; ++i) {
            const V3F_C4B_T2F_Quad& q = quads[i];
            expectCell(q, c.cells[i].first, c.cells[i].second, kCell, kCell, kMapWide, kMapHigh);
            // Quads stand side by side from x = 0 with their lower edge at y = 0: the third would
            // start at 32.
            const float x = static_cast<float>(i * kCell);
            EXPECT_EQ(Vec3(x, 0, 0), q.bl.vertices);
            EXPECT_EQ(Vec3(x + kCell, 0, 0), q.br.vertices);
            EXPECT_EQ(Vec3(x, kCell, 0), q.tl.vertices);
            EXPECT_EQ(Vec3(x + kCell, kCell, 0), q.tr.vertices);
            EXPECT_EQ(Color4B(255, 255, 255, 255), q.tl.colors);
            EXPECT_EQ(q.tl.colors, q.br.colors);
        }
    }
}

TEST_F(LabelAtlasTest, CellSizesArePointsUnlessTheScaleFactorIsIgnored)
{
    // "08": byte 8 past the first char. A 256-pixel map is 128 points wide
    // at scale 2, so 16-point cells (32 pixels) make rows of 8 and cell 8
    // opens the second row; in pixels the rows hold 16 cells.
    struct Case
    {
        float scale;
        bool ignore;
        float cellPixels;
        int column;
        int row;
    };
    // cellPixels is the 16 passed in times the scale, or 16 itself when the scale is ignored.
    const Case cases[] = {
        {1.0f, false, 16, 8, 0},
        {2.0f, false, 32, 0, 1},
        {2.0f, true, 16, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " ignore " << c.ignore);
        director->setContentScaleFactor(c.scale);
        LabelAtlas* l = LabelAtlas::create();
        // Has to be set before the init call, which lays out the quads with it.
        l->setIgnoreContentScaleFactor(c.ignore);
        ASSERT_TRUE(l->initWithString("08", map, kCell, kCell, '0'));
        // The size in node units is the same in all three cases; what differs is the part of the
        // texture a cell covers.
        EXPECT_SIZE(l->getContentSize(), 2 * kCell, kCell);
        const V3F_C4B_T2F_Quad* quads = l->getTextureAtlas()->getQuads();
        expectCell(quads[0], 0, 0, c.cellPixels, c.cellPixels, kMapWide, kMapHigh);
        // At scale 2 the second cell starts at v = 32 / 64 = 0.5 with u back at 0. With the scale
        // ignored it sits at u = 8 * 16 / 256 = 0.5 in the first row.
        expectCell(quads[1], c.column, c.row, c.cellPixels, c.cellPixels, kMapWide, kMapHigh);
    }
}

TEST_F(LabelAtlasTest, EmptyTextHasOnlyHeightAndDrawsNothing)
{
    LabelAtlas* l = label("");
    // An empty label still reports the height of one cell.
    EXPECT_SIZE(l->getContentSize(), 0, kCell);
    EXPECT_EQ(0, l->getQuadsToDraw());
    drawAlone(l);
    EXPECT_EQ(0, renderer->getDrawCallCount());

    // A label made empty after a text draws nothing either, but keeps its room.
    l->setString("12");
    l->setString("");
    EXPECT_EQ(0, l->getQuadsToDraw());
    // Shrinking the text lowers the number of quads drawn but not the atlas capacity, which stays
    // at the 2 quads of "12".
    EXPECT_EQ(2, l->getTextureAtlas()->getCapacity());
    // Counters add up over draws, so they are cleared to judge the second draw alone.
    renderer->resetDrawCounters();
    drawAlone(l);
    EXPECT_EQ(0, renderer->getDrawCallCount());
}

TEST_F(LabelAtlasTest, LongerTextGrowsTheQuadsAndShorterDrawsOnlyItsOwn)
{
    LabelAtlas* l = label("01");
    // The pointer is kept across the text changes below, as the label resizes this same atlas. The
    // quad array may move when it grows, so getQuads() is called afresh.
    TextureAtlas* atlas = l->getTextureAtlas();
    EXPECT_EQ(2, atlas->getCapacity());

    l->setString("0122");
    EXPECT_EQ(4, atlas->getCapacity());
    EXPECT_EQ(4, atlas->getTotalQuads());
    EXPECT_EQ(4, l->getQuadsToDraw());
    EXPECT_EQ("0122", l->getString());

    l->setString("10");
    // The capacity stays at 4 although just 2 quads are now drawn, so a later text of up to 4
    // bytes needs no growth.
    EXPECT_EQ(4, atlas->getCapacity());
    EXPECT_EQ(2, l->getQuadsToDraw());
    EXPECT_SIZE(l->getContentSize(), 2 * kCell, kCell);
    expectCell(atlas->getQuads()[0], 1, 0, kCell, kCell, kMapWide, kMapHigh);

    drawAlone(l);
    EXPECT_EQ(1, renderer->getDrawCallCount());
    // A quad is two triangles, that is 6 vertices, and the two stale quads add none.
    EXPECT_EQ(2 * 6, renderer->getDrawnVertexCount());
    // Cell i covers x from 16i to 16i + 15, so 8 + 16i is its middle. y = 6 lies under the white
    // band, which fills rows 12 to 15.
    EXPECT_EQ(LabelAtlasPixel({0, 255, 0, 255}), GLTestContext::readPixel(8, 6));
    EXPECT_EQ(LabelAtlasPixel({255, 0, 0, 255}), GLTestContext::readPixel(24, 6));
    // The third and fourth cells of the longer text are gone.
    EXPECT_EQ(LabelAtlasPixel({0, 0, 0, 255}), GLTestContext::readPixel(40, 6));
    EXPECT_EQ(LabelAtlasPixel({0, 0, 0, 255}), GLTestContext::readPixel(56, 6));
}

TEST_F(LabelAtlasTest, TextTooLongForTheAtlasLeavesTheLabelAsItWas)
{
    LabelAtlas* l = label("12");
    // One more than the largest atlas, the smallest length that must be refused.
    const std::string huge(TextureAtlas::MAX_CAPACITY + 1, '1');
    l->setString(huge);
    // The refusal has to come before anything changes: text, quad count and size must still agree
    // with one another.
    EXPECT_EQ("12", l->getString());
    EXPECT_EQ(2, l->getQuadsToDraw());
    EXPECT_SIZE(l->getContentSize(), 2 * kCell, kCell);

    LabelAtlas* fresh = LabelAtlas::create();
    // A first text that is too long makes the init itself fail, as there is no earlier state to
    // keep.
    EXPECT_FALSE(fresh->initWithString(huge, map, kCell, kCell, '0'));
}

TEST_F(LabelAtlasTest, LabelWithoutMapTakesTextButDrawsNothing)
{
    // create() without arguments makes a label that has no atlas yet.
    LabelAtlas* l = LabelAtlas::create();
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(nullptr, l->getTexture());
    l->setTexture(map);
    // Without an atlas there is nothing to hold the texture, so the call has no effect.
    EXPECT_EQ(nullptr, l->getTexture());
    l->setString("123");
    EXPECT_EQ("123", l->getString());
    // A change of opacity normally rewrites the quad colours, and here it has to cope with there
    // being none.
    l->setOpacity(10);
    drawAlone(l);
    EXPECT_EQ(0, renderer->getDrawCallCount());
}

TEST_F(LabelAtlasTest, DescriptionShowsTagAndText)
{
    LabelAtlas* l = label("42");
    l->setTag(7);
    EXPECT_EQ("<LabelAtlas | Tag = 7, Label = '42'>", l->getDescription());
}

// ---- Colours and opacity --------------------------------------------------------------------

TEST_F(LabelAtlasTest, OpacityScalesColoursOnlyOnPremultipliedMaps)
{
    // Colours expected in the quads after two steps in turn: opacity first, then colour on top of
    // it.
    struct Case
    {
        bool premultiplied;
        BlendFunc blend;
        Color4B afterOpacity; // white at opacity 128
        Color4B afterColour; // then (200, 100, 50)
    };
    // On the premultiplied map the channels are scaled by 128 / 255: 255 gives 128, 200 gives 100,
    // 100 gives 50 and 50 gives 25. On the straight map they stay as set and just alpha changes.
    const Case cases[] = {
        {true, BlendFunc::ALPHA_PREMULTIPLIED, {128, 128, 128, 128}, {100, 50, 25, 128}},
        {false, BlendFunc::ALPHA_NON_PREMULTIPLIED, {255, 255, 255, 128}, {200, 100, 50, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.premultiplied ? "premultiplied" : "straight");
        Texture2D* texture = mapTexture(c.premultiplied);
        LabelAtlas* l = label("0123", texture);
        EXPECT_EQ(c.blend, l->getBlendFunc());
        EXPECT_EQ(c.premultiplied, l->isOpacityModifyRGB());

        l->setOpacity(128);
        // The pointer stays usable through the colour change, which rewrites quads in place. The
        // longer text further down grows the atlas, so the array is fetched again there.
        const V3F_C4B_T2F_Quad* quads = l->getTextureAtlas()->getQuads();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.afterOpacity, quads[i].tl.colors);
            EXPECT_EQ(c.afterOpacity, quads[i].br.colors);
        }
        // getColor() reports the colour as set, not the scaled one in the quads.
        EXPECT_EQ(Color3B::WHITE, l->getColor());

        l->setColor(Color3B(200, 100, 50));
        EXPECT_EQ(Color3B(200, 100, 50), l->getColor());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.afterColour, quads[i].bl.colors);

        // A new text keeps the colour.
        l->setString("01234");
        // Quad 4 was added by the longer text, so its colour has to come from the label's state
        // and not from an older quad.
        EXPECT_EQ(c.afterColour, l->getTextureAtlas()->getQuads()[4].tr.colors);
        // Gives back the reference that mapTexture() handed to the caller.
        texture->release();
    }
}

TEST_F(LabelAtlasTest, SwitchingOffPremultiplicationKeepsTheColourAsSet)
{
    Texture2D* texture = mapTexture(true);
    LabelAtlas* l = label("0", texture);
    l->setOpacity(128);
    l->setColor(Color3B(200, 100, 50));
    // The quads must return to exactly 200. Working back from the scaled 100 gives 100 * 255 / 128
    // = 199, so the set colour has to be kept apart from the scaled one.
    l->setOpacityModifyRGB(false);
    EXPECT_EQ(Color3B(200, 100, 50), l->getColor());
    EXPECT_EQ(Color4B(200, 100, 50, 128), l->getTextureAtlas()->getQuads()[0].tl.colors);
    // Switching on again must scale once from the set colour, giving 100 and not 50.
    l->setOpacityModifyRGB(true);
    EXPECT_EQ(Color3B(200, 100, 50), l->getColor());
    EXPECT_EQ(Color4B(100, 50, 25, 128), l->getTextureAtlas()->getQuads()[0].tl.colors);
    texture->release();
}

// ---- What reaches the screen ------------------------------------------------------------

TEST_F(LabelAtlasTest, DrawnLabelShowsItsCellsUprightSideBySide)
{
    LabelAtlas* l = label("10@");
    // Three cells at (10, 20) cover x from 10 to 57 and y from 20 to 35; the sample points below
    // follow from this.
    l->setPosition(Vec2(10, 20));
    drawAlone(l);
    EXPECT_EQ(1, renderer->getDrawCallCount());

    // Cell middles: green, red, yellow (second row of the map).
    EXPECT_EQ(LabelAtlasPixel({0, 255, 0, 255}), GLTestContext::readPixel(18, 24));
    // Middles are at 10 + 8 + 16i, so 18, 34 and 50, and y = 24 is below the white band at 32 to
    // 35.
    EXPECT_EQ(LabelAtlasPixel({255, 0, 0, 255}), GLTestContext::readPixel(34, 24));
    EXPECT_EQ(LabelAtlasPixel({255, 255, 0, 255}), GLTestContext::readPixel(50, 24));
    // The white band of each cell is at its top.
    EXPECT_EQ(LabelAtlasPixel({255, 255, 255, 255}), GLTestContext::readPixel(18, 34));
    EXPECT_EQ(LabelAtlasPixel({255, 255, 255, 255}), GLTestContext::readPixel(50, 34));
    // Nothing outside the label.
    EXPECT_EQ(LabelAtlasPixel({0, 0, 0, 255}), GLTestContext::readPixel(8, 24));
    // 60 is just past the right end at 57, as 38 is just above the top at 35 and 8 just left of
    // the start at 10.
    EXPECT_EQ(LabelAtlasPixel({0, 0, 0, 255}), GLTestContext::readPixel(60, 24));
    EXPECT_EQ(LabelAtlasPixel({0, 0, 0, 255}), GLTestContext::readPixel(18, 38));
}

// ---- Maps from property lists ------------------------------------------------------------------

TEST_F(LabelAtlasTest, PropertyListGivesTheMapInPixels)
{
    Image* image = mapImage(false);
    ASSERT_TRUE(image->saveToFile(tempFolder() + "digits.png", false));
    image->release();
    // The cache key is the full path, although the property list names the bare file: the image is
    // looked up beside the list.
    cachedKeys.push_back(dir + "digits.png");
    const std::string plist = writePlist(
        "digits.plist",
        {{"textureFilename", "digits.png"}, {"itemWidth", "32"}, {"itemHeight", "32"}, {"firstChar", "48"}});

    // At scale 2 the 32-pixel cells are 16 points.
    director->setContentScaleFactor(2.0f);
    // Cell sizes in a property list are pixels, unlike those passed to initWithString: 32 pixels
    // at scale 2 make 16 points. firstChar 48 is '0', so '1' is cell 1.
    LabelAtlas* l = LabelAtlas::create("10", plist);
    ASSERT_NE(nullptr, l);
    EXPECT_SIZE(l->getContentSize(), 2 * 16, 16);
    const V3F_C4B_T2F_Quad* quads = l->getTextureAtlas()->getQuads();
    // '1' starts at u = 32 / 256 = 0.125. Were the 32 taken as points, the cell would be 64 pixels
    // wide.
    expectCell(quads[0], 1, 0, 32, 32, kMapWide, kMapHigh);
    expectCell(quads[1], 0, 0, 32, 32, kMapWide, kMapHigh);
    // Vertices are in points, so the second quad starts at 16 and not at 32.
    EXPECT_EQ(Vec3(16, 0, 0), quads[1].bl.vertices);

    // The same through the image-file form.
    director->setContentScaleFactor(1.0f);
    // Here the cell size is in points again, which at scale 1 equals pixels; '2' is cell 2.
    LabelAtlas* direct = LabelAtlas::create("2", dir + "digits.png", kCell, kCell, '0');
    ASSERT_NE(nullptr, direct);
    expectCell(direct->getTextureAtlas()->getQuads()[0], 2, 0, kCell, kCell, kMapWide, kMapHigh);
}

TEST_F(LabelAtlasTest, BrokenPropertyListsAndMissingImagesGiveNoLabel)
{
    Image* image = mapImage(false);
    ASSERT_TRUE(image->saveToFile(tempFolder() + "map.png", false));
    image->release();
    cachedKeys.push_back(dir + "map.png");

    const std::vector<std::pair<std::string, std::string>> full = {
        {"textureFilename", "map.png"}, {"itemWidth", "16"}, {"itemHeight", "16"}, {"firstChar", "48"}};
    // The complete list has to work first, so that the failures below come from the one thing
    // changed in each.
    ASSERT_NE(nullptr, LabelAtlas::create("0", writePlist("full.plist", full)));

    struct Case
    {
        const char* name;
        std::string path;
    };
    std::vector<Case> cases = {{"no such property list", dir + "missing.plist"}};
    // firstChar is not among the dropped keys, so this test sets no rule for a list without it.
    for (const char* dropped : {"textureFilename", "itemWidth", "itemHeight"}) {
        std::vector<std::pair<std::string, std::string>> keys;
        for (const auto& kv : full)
            if (kv.first != dropped)
                keys.push_back(kv);
        cases.push_back({dropped, writePlist(std::string("no-") + dropped + ".plist", keys)});
    }
    cases.push_back({"negative width",
                     writePlist("negative.plist", {{"textureFilename", "map.png"}, {"itemWidth", "-16"}, {"itemHeight", "16"}, {"firstChar", "48"}})});
    // The list itself is complete here; creation has to fail at loading the image.
    cases.push_back({"image missing",
                     writePlist("noimage.plist", {{"textureFilename", "gone.png"}, {"itemWidth", "16"}, {"itemHeight", "16"}, {"firstChar", "48"}})});
    std::ofstream(dir + "garbage.plist") << "not a property list";
    cases.push_back({"not a property list", dir + "garbage.plist"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, LabelAtlas::create("0", c.path));
    }
    // The form that takes an image file directly reports a missing image in the same way, with a
    // null pointer.
    EXPECT_EQ(nullptr, LabelAtlas::create("0", dir + "gone.png", kCell, kCell, '0'));
}

// ---- Atlas node -----------------------------------------------------------------------------------

TEST_F(LabelAtlasTest, AtlasNodeRefusesMissingTexturesAndEmptyCells)
{
    struct Case
    {
        const char* name;
        Texture2D* texture;
        int width, height, items;
    };
    // Each row breaks one argument and keeps the others valid, so a refusal can be traced to that
    // argument. The last count is one above the largest atlas.
    const Case cases[] = {
        {"no texture", nullptr, 16, 16, 1},
        {"zero width", map, 0, 16, 1},
        {"negative height", map, 16, -1, 1},
        {"negative count", map, 16, 16, -1},
        {"count above the atlas limit", map, 16, 16, static_cast<int>(TextureAtlas::MAX_CAPACITY) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelAtlas* l = LabelAtlas::create();
        // The qualified name calls the base class version directly, so the base's own checks are
        // tested without any that a LabelAtlas init might make first.
        EXPECT_FALSE(l->AtlasNode::initWithTexture(c.texture, c.width, c.height, c.items));
        // A refused init must not leave a half-built atlas behind.
        EXPECT_EQ(nullptr, l->getTextureAtlas());
    }
    EXPECT_EQ(nullptr, AtlasNode::create(tempFolder() + "none.png", 16, 16, 1));
}

TEST_F(LabelAtlasTest, NewTextureBringsItsBlendFunction)
{
    LabelAtlas* l = label("01");
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, l->getBlendFunc());
    EXPECT_FALSE(l->isOpacityModifyRGB());

    Texture2D* premultiplied = mapTexture(true);
    l->setTexture(premultiplied);
    EXPECT_EQ(premultiplied, l->getTexture());
    // Changing the texture switches blend function and colour scaling together; if they disagreed,
    // transparent parts would come out too bright or too dark.
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, l->getBlendFunc());
    EXPECT_TRUE(l->isOpacityModifyRGB());

    // A blend function set by hand lasts until the next setTexture(), which picks one from the new
    // texture again.
    l->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(BlendFunc::ADDITIVE, l->getBlendFunc());
    l->setTexture(map);
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, l->getBlendFunc());
    EXPECT_FALSE(l->isOpacityModifyRGB());
    premultiplied->release();
}

TEST_F(LabelAtlasTest, QuadsToDrawNeverReachPastTheAtlas)
{
    LabelAtlas* l = label("01");
    // The atlas holds 2 quads, so a request for 1000 must be cut to 2, which draws 12 vertices.
    l->setQuadsToDraw(1000);
    drawAlone(l);
    EXPECT_EQ(1, renderer->getDrawCallCount());
    EXPECT_EQ(2 * 6, renderer->getDrawnVertexCount());

    renderer->resetDrawCounters();
    // A negative count draws nothing and must not reach the renderer as a huge unsigned number.
    l->setQuadsToDraw(-3);
    drawAlone(l);
    EXPECT_EQ(0, renderer->getDrawCallCount());
}

// ---- Built-in statistics map -----------------------------------------------------------------------

TEST_F(LabelAtlasTest, BuiltInStatisticsMapDecodesWithItsGlyphs)
{
    ASSERT_EQ(28127u, kt_fps_images_len());
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(kt_fps_images_png, kt_fps_images_len()));
    EXPECT_EQ(999, image->getWidth());
    EXPECT_EQ(54, image->getHeight());
    EXPECT_EQ(Texture2D::PixelFormat::RGBA8888, image->getRenderFormat());

    const unsigned char* px = image->getData();
    // Turns a 12 x 32 cell into 384 flags, one per pixel, set where alpha is not 0. The row stride
    // is the image's full 999 pixels, 4 bytes each, with alpha in the fourth. It reads the image's
    // own memory, so it must not be called once the image is released.
    auto cellBits = [&](int cell) {
        std::vector<bool> bits;
        for (int y = 0; y < 32; ++y)
            for (int x = cell * 12; x < cell * 12 + 12; ++x)
                bits.push_back(px[(y * 999 + x) * 4 + 3] != 0);
        return bits;
    };
    // "." "/" "0" to "9": each drawn, all different.
    std::set<std::vector<bool>> glyphs;
    // Cells count from '.', code 46, so '0' is cell 2 and '9' is cell 11.
    for (int cell = 0; cell < 12; ++cell) {
        const std::vector<bool> bits = cellBits(cell);
        EXPECT_NE(std::count(bits.begin(), bits.end(), true), 0) << "cell " << cell;
        glyphs.insert(bits);
    }
    // A set keeps equal glyphs once, so 12 entries mean that no two cells look alike.
    EXPECT_EQ(12u, glyphs.size());
    // ":" follows the digits; ";" after it is left empty.
    const std::vector<bool> colon = cellBits(12);
    EXPECT_NE(0, std::count(colon.begin(), colon.end(), true));
    const std::vector<bool> empty = cellBits(13);
    EXPECT_EQ(0, std::count(empty.begin(), empty.end(), true));

    // Shown through a label as the statistics do: "1" has its stem in
    // the cell's middle and nothing at the cell's left edge.
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    LabelAtlas* l = LabelAtlas::create();
    // The map's cells are 12 x 32 pixels whatever the content scale, so the sizes passed below
    // must be taken as pixels.
    l->setIgnoreContentScaleFactor(true);
    // '1' is 49 - 46 = cell 3, the map's columns 36 to 47, drawn at x 0 to 11 in the window.
    ASSERT_TRUE(l->initWithString("1", texture, 12, 32, '.'));
    drawAlone(l);
    EXPECT_EQ(255, GLTestContext::readPixel(5, 16)[0]);
    EXPECT_EQ(0, GLTestContext::readPixel(0, 16)[0]);
    l->setString("0.5");
    // Three characters of 12 make 36; the '.' takes a full cell like a digit.
    EXPECT_SIZE(l->getContentSize(), 36, 32);
    texture->release();
}
