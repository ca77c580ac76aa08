// Polygon sprites and their mesh cache: the four ways to make a mesh, texture
// coordinates and content sizes, area and counts, failures that give no
// sprite, meshes shared and kept alive while drawn, one key form for a file,
// the 16-bit vertex limit, the debug wireframe, and a mesh drawn on screen.

#include "kite/2d/sprite/SpritePolygon.h"

#include "kite/2d/draw/DrawNode.h"
#include "tests/2d/sprite/PolygonTestSupport.h"
#include "kite/2d/sprite/SpritePolygonCache.h"
#include "tests/2d/sprite/SpriteTestSupport.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/TextureCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::experimental::SpritePolygon;

namespace {

// Runs the polygon sprite tests on the drawing fixture, with a temporary picture folder for each
// test. The mesh cache, the search paths and the content scale factor belong to singletons that
// outlive a test, so whatever a test changes there is undone at its end.
class SpritePolygonTest : public SpriteFixture
{
protected:
    void TearDown() override
    {
        // These come before the base tear-down, while the fixture is still whole. A mesh left in
        // the cache could be shared by a later sprite with the same key, and a scale factor left
        // at 2 would halve later sizes.
        SpritePolygonCache::getInstance()->removeAllSpritePolygonCache();
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        Director::getInstance()->setContentScaleFactor(1.0f);
        SpriteFixture::TearDown();
    }

    // An opaque w x h PNG.
    std::string opaque(const std::string& name, int w, int h)
    {
        return pictures.picture(name, w, h, [](int, int) { return true; });
    }

    PictureFolder pictures;
    // Copied while the fixture is constructed, so before a test body can add its own path.
    const std::vector<std::string> savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
};

V3F_C4B_T2F vertex(float x, float y, float u, float v)
{
    return {Vec3(x, y, 0), Color4B::WHITE, Tex2F(u, v)};
}

// Counter-clockwise from the origin, which gives a positive area of 10 x 10 = 100.
std::vector<Vec2> square10() { return {{0, 0}, {10, 0}, {10, 10}, {0, 10}}; }

} // namespace

// The mesh has y growing upwards and the image has v growing downwards, hence the 1 - y. In a 20 x
// 20 image the corner (10, 10) gets u = 10 / 20 = 0.5 and v = 1 - 10 / 20 = 0.5, and the origin
// gets (0, 1).
TEST_F(SpritePolygonTest, TriangulatedOutlineGetsTextureCoordinatesFromTheImage)
{
    const std::string file = opaque("twenty.png", 20, 20);
    std::vector<Vec2> points = square10();
    SpritePolygon* sprite = SpritePolygon::create(file, points);
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(4, sprite->getVertCount());
    EXPECT_EQ(2, sprite->getTrianglesCount());
    EXPECT_FLOAT_EQ(100.0f, sprite->getArea());
    // With no rectangle given, the content size is the whole image's 20 x 20 and not the outline's
    // 10 x 10.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 20))) << sprite->getContentSize().width << " x " << sprite->getContentSize().height;
    EXPECT_EQ(Vec2(0.5f, 0.5f), sprite->getAnchorPoint());
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED.src, sprite->getBlendFunc().src);
    const TrianglesCommand::Triangles& mesh = sprite->getPolygonInfo()->_triangles;
    for (ssize_t i = 0; i < mesh.vertCount; ++i) {
        const V3F_C4B_T2F& v = mesh.verts[i];
        EXPECT_FLOAT_EQ(v.vertices.x / 20.0f, v.texCoords.u);
        EXPECT_FLOAT_EQ(1.0f - v.vertices.y / 20.0f, v.texCoords.v);
        EXPECT_TRUE(v.texCoords.u == 0.0f || v.texCoords.u == 0.5f);
        EXPECT_TRUE(v.texCoords.v == 1.0f || v.texCoords.v == 0.5f);
    }

    // A rectangle key gives its size; at scale 2 the image is 10 x 10 points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    // The rectangle sets the content size only. Texture coordinates are still divided by the
    // image's size in points, 20 pixels / 2 = 10, and not by the 8 x 6 of the key.
    SpritePolygon* keyed = SpritePolygon::create(file, points, Rect(0, 0, 8, 6));
    ASSERT_NE(nullptr, keyed);
    EXPECT_TRUE(keyed->getContentSize().equals(Size(8, 6))) << keyed->getContentSize().width << " x " << keyed->getContentSize().height;
    const TrianglesCommand::Triangles& scaled = keyed->getPolygonInfo()->_triangles;
    for (ssize_t i = 0; i < scaled.vertCount; ++i) {
        EXPECT_FLOAT_EQ(scaled.verts[i].vertices.x / 10.0f, scaled.verts[i].texCoords.u);
        EXPECT_FLOAT_EQ(1.0f - scaled.verts[i].vertices.y / 10.0f, scaled.verts[i].texCoords.v);
    }
}

TEST_F(SpritePolygonTest, GivenTrianglesAndVertices)
{
    const std::string file = opaque("sixty-four.png", 64, 64);
    // The area is signed by winding. Corners (0, 0), (10, 0), (0, 10) run counter-clockwise and
    // give 10 x 10 / 2 = 50, and the reversed order gives -50. In the last row the two cancel to
    // 0, and its seven indices make 7 / 3 = 2 whole triangles.
    const struct
    {
        std::vector<unsigned short> indices;
        float area;
        ssize_t triangles;
    } cases[] = {
        {{0, 1, 2}, 50.0f, 1},
        {{0, 2, 1}, -50.0f, 1},
        // An incomplete last triangle counts for nothing.
        {{0, 1, 2, 0, 2, 1, 0}, 0.0f, 2},
    };
    for (const auto& c : cases) {
        std::vector<Vec2> points {{0, 0}, {10, 0}, {0, 10}};
        std::vector<unsigned short> indices = c.indices;
        SpritePolygon* sprite = SpritePolygon::create(file, points, indices, Rect::ZERO);
        ASSERT_NE(nullptr, sprite);
        EXPECT_FLOAT_EQ(c.area, sprite->getArea());
        EXPECT_EQ(c.triangles, sprite->getTrianglesCount());
        EXPECT_EQ(3, sprite->getVertCount());
    }

    // Texture coordinates kept as given; the size fields of the rectangle are
    // its far corner: (0.75 x 64, 1.0 x 64), not the extent (32, 32).
    std::vector<V3F_C4B_T2F> verts {vertex(0, 0, 0.25f, 1.0f), vertex(32, 0, 0.75f, 1.0f), vertex(0, 32, 0.25f, 0.5f)};
    std::vector<unsigned short> indices {0, 1, 2};
    SpritePolygon* sprite = SpritePolygon::create(file, verts, indices);
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(48, 64))) << sprite->getContentSize().width << " x " << sprite->getContentSize().height;
    // The origin comes from the smallest coordinates: 0.25 x 64 = 16 and 0.5 x 64 = 32.
    EXPECT_TRUE(sprite->getPolygonInfo()->_rect.equals(Rect(16, 32, 48, 64)));
    // Worked out again from the position, this vertex would have u = 32 / 64 = 0.5. Finding 0.75
    // shows that the given value was kept.
    EXPECT_EQ(0.75f, sprite->getPolygonInfo()->_triangles.verts[1].texCoords.u);
}

TEST_F(SpritePolygonTest, BadMeshesAndImagesGiveNoSprite)
{
    const std::string file = opaque("eight.png", 8, 8);
    const std::string clear = pictures.picture("clear.png", 8, 8, [](int, int) { return false; });
    const std::string one = opaque("one.png", 1, 1);
    // Each outline fails for its own reason: too few corners for a triangle, no area inside, or
    // edges that cross. In the last one (0, 0)-(4, 4) and (4, 0)-(0, 4) meet at (2, 2).
    const struct
    {
        const char* name;
        std::vector<Vec2> points;
    } outlines[] = {
        {"no points", {}},
        {"two points", {{0, 0}, {1, 1}}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}},
        {"crossing", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}},
    };
    for (const auto& o : outlines) {
        SCOPED_TRACE(o.name);
        std::vector<Vec2> points = o.points;
        EXPECT_EQ(nullptr, SpritePolygon::create(file, points));
    }
    std::vector<Vec2> points {{0, 0}, {10, 0}, {0, 10}};
    // Three points are numbered 0 to 2, so index 3 is one past the end.
    std::vector<unsigned short> outOfRange {0, 1, 3};
    EXPECT_EQ(nullptr, SpritePolygon::create(file, points, outOfRange));
    std::vector<Vec2> none;
    std::vector<unsigned short> indices {0, 1, 2};
    EXPECT_EQ(nullptr, SpritePolygon::create(file, none, indices));
    std::vector<V3F_C4B_T2F> noVerts;
    EXPECT_EQ(nullptr, SpritePolygon::create(file, noVerts, indices));

    // Traced: nothing opaque (or no image) and a 1 x 1 image fail cleanly.
    for (const std::string& traced : {clear, one, pictures.folder() + "nowhere.png"}) {
        SCOPED_TRACE(traced);
        EXPECT_EQ(nullptr, SpritePolygon::create(traced, Rect::ZERO, -1));
        // A failed trace must leave no entry behind, or a later sprite with this key would be
        // handed a mesh with nothing in it.
        EXPECT_FALSE(SpritePolygonCache::getInstance()->isSpritePolygonCachExist(traced, Rect::ZERO));
    }

    // A missing image still draws, with the white texture.
    std::vector<Vec2> square = square10();
    // A given outline needs no pixels to find its shape, so only the texture falls back. Tracing
    // the same missing file, as above, has nothing to follow and fails.
    SpritePolygon* white = SpritePolygon::create(pictures.folder() + "nowhere.png", square);
    ASSERT_NE(nullptr, white);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("/kt_2x2_white_image"), white->getTexture());
}

TEST_F(SpritePolygonTest, VertexNumbersNeverWrapPastSixteenBits)
{
    // 65,537 corners cannot be numbered by 16-bit indices.
    std::vector<Vec2> points;
    // Indices 0 to 65,535 number 65,536 corners. This is one more, and its last index, 65,536,
    // would wrap to 0 in 16 bits.
    const int n = 65537;
    for (int i = 0; i < n; ++i) {
        // Neighbouring corners on the circle lie about 6283 / 65,537 = 0.096 apart, far enough to
        // stay distinct as floats at this radius.
        const float angle = 6.2831853f * i / n;
        points.emplace_back(1000.0f * std::cos(angle), 1000.0f * std::sin(angle));
    }
    EXPECT_EQ(nullptr, SpritePolygon::create(opaque("big.png", 4, 4), points));
}

TEST_F(SpritePolygonTest, TracedMeshIsCachedAndShared)
{
    // A 100 x 80 image opaque but for a transparent corner.
    const std::string file = pictures.picture("traced.png", 100, 80, [](int x, int y) { return x >= 20 || y >= 30; });
    SpritePolygon* first = SpritePolygon::create(file, Rect::ZERO, -1);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->getContentSize().equals(Size(100, 80))) << first->getContentSize().width << " x " << first->getContentSize().height;
    // The opaque part is 8000 - 600 = 7400 pixels, and the traced outline may differ from it by at
    // most 1.
    EXPECT_NEAR(100 * 80 - 20 * 30, first->getArea(), 1.0);
    SpritePolygon* second = SpritePolygon::create(file, Rect::ZERO, -1);
    ASSERT_NE(nullptr, second);
    // The pointers are compared, not the contents: both sprites hold the very same record.
    EXPECT_EQ(first->getPolygonInfo(), second->getPolygonInfo());
    EXPECT_TRUE(second->getContentSize().equals(Size(100, 80))) << second->getContentSize().width << " x " << second->getContentSize().height;
    EXPECT_EQ(first->getPolygonInfo(), SpritePolygonCache::getInstance()->getSpritePolygonCache(file, Rect::ZERO));

    // Another outline under the same key replaces the mesh of both.
    std::vector<Vec2> square = square10();
    SpritePolygon* third = SpritePolygon::create(file, square, Rect::ZERO);
    ASSERT_NE(nullptr, third);
    // The record stays the same object and its contents are replaced, so the two older sprites now
    // report the square's 4 corners and area of 100 instead of the traced shape.
    EXPECT_EQ(first->getPolygonInfo(), third->getPolygonInfo());
    EXPECT_EQ(4, first->getVertCount());
    EXPECT_FLOAT_EQ(100.0f, second->getArea());
}

TEST_F(SpritePolygonTest, OneKeyFormAndRecordsOutliveTheirRemoval)
{
    // The same file by its name in a search path and by its full path.
    const std::string full = opaque("keyed.png", 16, 16);
    // Lets the bare name resolve to the same file as the full path. TearDown puts the old search
    // paths back.
    FileUtils::getInstance()->addSearchPath(pictures.folder());
    SpritePolygonCache* cache = SpritePolygonCache::getInstance();
    std::vector<Vec2> square = square10();
    SpritePolygon* sprite = SpritePolygon::create("keyed.png", square, Rect::ZERO);
    ASSERT_NE(nullptr, sprite);
    // The test's own reference keeps the sprite alive until the release at the end, whatever
    // happens to the autorelease pool while frames are drawn.
    sprite->retain();
    EXPECT_TRUE(cache->isSpritePolygonCachExist("keyed.png", Rect::ZERO));
    EXPECT_TRUE(cache->isSpritePolygonCachExist(full, Rect::ZERO));
    EXPECT_EQ(sprite->getPolygonInfo(), cache->getSpritePolygonCache(full, Rect::ZERO));
    // The rectangle is part of the key, so the same file with another rectangle has no entry.
    EXPECT_FALSE(cache->isSpritePolygonCachExist(full, Rect(0, 0, 1, 1)));

    // A null rectangle removes nothing; the full path removes the short name's.
    cache->removeSpritePolygonCache(full, nullptr);
    EXPECT_TRUE(cache->isSpritePolygonCachExist("keyed.png", Rect::ZERO));
    const Rect zero = Rect::ZERO;
    cache->removeSpritePolygonCache(full, &zero);
    EXPECT_FALSE(cache->isSpritePolygonCachExist("keyed.png", Rect::ZERO));

    // The sprite still draws its mesh after removal, after removing all and
    // after the cache itself is gone.
    EXPECT_FLOAT_EQ(100.0f, sprite->getArea());
    // A second key for the same file, so that removing all has an entry to remove; the first
    // sprite's entry is already gone.
    SpritePolygon* other = SpritePolygon::create("keyed.png", square, Rect(0, 0, 16, 16));
    ASSERT_NE(nullptr, other);
    other->retain();
    cache->removeAllSpritePolygonCache();
    SpritePolygonCache::destroyInstance();
    EXPECT_EQ(2, other->getTrianglesCount());
    // One draw call from each sprite. Both meshes now live only through the sprites that use them.
    EXPECT_EQ(2, drawFrame(sprite) + drawFrame(other));
    sprite->release();
    other->release();
    // Asking again after destruction makes a new cache, which TearDown relies on as well.
    EXPECT_NE(nullptr, SpritePolygonCache::getInstance());
}

TEST_F(SpritePolygonTest, DebugWireframeIsMadeOnce)
{
    std::vector<Vec2> square = square10();
    SpritePolygon* sprite = SpritePolygon::create(opaque("debug.png", 10, 10), square);
    ASSERT_NE(nullptr, sprite);
    // Switching off a wireframe that was never shown must not create the node or add a child.
    sprite->showDebug(false);
    EXPECT_EQ(nullptr, sprite->getDebugDrawNode());
    EXPECT_EQ(0, sprite->getChildrenCount());
    sprite->showDebug(true);
    DrawNode* wire = sprite->getDebugDrawNode();
    ASSERT_NE(nullptr, wire);
    sprite->showDebug(true);
    EXPECT_EQ(wire, sprite->getDebugDrawNode());
    EXPECT_EQ(1, sprite->getChildrenCount());
    // The node is hidden and not removed, so the pointer stays valid and showing it again reuses
    // it.
    sprite->showDebug(false);
    EXPECT_FALSE(wire->isVisible());
    sprite->showDebug(true);
    EXPECT_TRUE(wire->isVisible());
}

TEST_F(SpritePolygonTest, DrawsOnlyTheMeshWithTheImageUnderIt)
{
    // The lower-left half of the quadrant picture, centred at (128, 128).
    const std::string file = quadrantFile("quadrants.png", 64, 64, kUpright);
    std::vector<Vec2> half {{0, 0}, {64, 0}, {0, 64}};
    SpritePolygon* sprite = SpritePolygon::create(file, half);
    ASSERT_NE(nullptr, sprite);
    // The anchor is the middle of the 64 x 64 content size and not of the triangle, so the
    // picture's lower-left corner lands at 128 - 32 = 96 on both axes.
    sprite->setPosition(Vec2(128, 128));
    EXPECT_EQ(1, drawFrame(sprite));
    EXPECT_EQ('B', letterAt(96 + 16, 96 + 16));
    // The slanted edge runs where x + y = 64. Offsets (40, 8) and (8, 40) add up to 48 and are
    // drawn, while (48, 48) adds up to 96 and stays black where the picture has green.
    EXPECT_EQ('Y', letterAt(96 + 40, 96 + 8));
    EXPECT_EQ('R', letterAt(96 + 8, 96 + 40));
    EXPECT_EQ('K', letterAt(96 + 48, 96 + 48));
    EXPECT_EQ('K', letterAt(90, 90));
}

TEST_F(SpritePolygonTest, TracedOutlinesAreCutWhole)
{
    // Without simplification the mesh covers exactly the traced region: the
    // pinched shape's walk crosses itself at a diagonal corner.
    const auto disc = [](int x, int y) { return (x - 23.5f) * (x - 23.5f) + (y - 23.5f) * (y - 23.5f) < 400.0f; };
    int discPixels = 0;
    // Counted with the same test that paints the picture, so the expected area is exact. A circle
    // of radius 20 has about 1257.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            discPixels += disc(x, y);
    // The areas are the # marks counted: 2 + 2 = 4 for the pinched shape and 4 + 4 + 7 = 15 for
    // the comb.
    const struct
    {
        std::string file;
        double pixels;
    } cases[] = {
        {pictures.picture("pinched.png", {"..#.#", "..##.", "....."}), 4},
        {pictures.picture("comb.png", {"#.#.#.#..", "#.#.#.#..", "#######..", ".........", "........."}), 15},
        {pictures.picture("disc.png", 48, 48, disc), static_cast<double>(discPixels)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SpritePolygon* sprite = SpritePolygon::create(c.file, Rect::ZERO, 0);
        ASSERT_NE(nullptr, sprite);
        EXPECT_NEAR(c.pixels, sprite->getArea(), 1e-3);
    }
    // Simplified, the disc keeps close to its area with far fewer corners.
    SpritePolygonCache::getInstance()->removeAllSpritePolygonCache();
    SpritePolygon* simplified = SpritePolygon::create(cases[2].file, Rect::ZERO, 1.0f);
    ASSERT_NE(nullptr, simplified);
    EXPECT_LT(simplified->getVertCount(), 40);
    EXPECT_NEAR(discPixels, simplified->getArea(), 0.05 * discPixels);
}
