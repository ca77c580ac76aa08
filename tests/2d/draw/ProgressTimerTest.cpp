// Progress timers over a sprite of four coloured quadrants, drawn headless
// and read back: the radial sweep and the bar at chosen percentages and
// midpoints, their vertices, when the geometry is rebuilt, rotated frames,
// and the midpoints where the sweep has no length.

#include "kite/2d/draw/ProgressTimer.h"

#include "kite/2d/sprite/Sprite.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kite;

namespace {

// Puts a progress timer over a 100 x 100 sprite of four coloured quadrants centred at (128, 128)
// and checks it two ways: the vertices it builds, scaled to the unit square, and the letters read
// back from the screen. The sprite covers 78 to 178 on both axes, so a sample written as 78 + n
// lies n points into it. Each test makes its own timer, sets type, direction and midpoint first
// and the percentage last, because the geometry is built when the percentage changes.
constexpr float kSide = 100.0f;

class ProgressTimerTest : public SpriteFixture
{
protected:
    // A timer over a 100 x 100 upright quadrant sprite, centred on the screen.
    ProgressTimer* timer(bool rotatedFrame = false)
    {
        // The rotated variant pairs a texture stored turned with a frame flagged as rotated, so
        // both variants should look the same on screen.
        Sprite* sprite = rotatedFrame ? Sprite::createWithTexture(quadrantTexture(100, 100, kStoredRotated),
                                                                  Rect(0, 0, 100, 100), true)
                                      : Sprite::createWithTexture(quadrantTexture(100, 100, kUpright));
        ProgressTimer* t = ProgressTimer::create(sprite);
        EXPECT_NE(nullptr, t);
        t->setPosition(128, 128);
        return t;
    }

    // The vertices in unit-square coordinates of the sprite.
    static std::vector<Vec2> unitVertices(const ProgressTimer* t)
    {
        std::vector<Vec2> out;
        for (int i = 0; i < t->getVertexCount(); ++i)
            out.push_back(t->getVertexData()[i].vertices / kSide);
        return out;
    }

    static void expectVertices(const std::vector<Vec2>& expected, const ProgressTimer* t)
    {
        const std::vector<Vec2> actual = unitVertices(t);
        // Stops this helper before the loop can index past the shorter list; the calling test
        // still goes on.
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(expected[i].x, actual[i].x, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(expected[i].y, actual[i].y, 1e-5f) << "vertex " << i;
        }
    }

    static std::string onScreen() { return quadrantsOnScreen(128, 128, kSide, kSide); }
};

TEST_F(ProgressTimerTest, PercentageIsClampedAndOnlyANewOneBuildsGeometry)
{
    ProgressTimer* t = timer();
    EXPECT_EQ(0, drawFrame(t));
    t->setPercentage(0);
    // The timer already stands at 0, so this is no change and builds nothing.
    EXPECT_EQ(0, t->getVertexCount());
    t->setPercentage(150);
    EXPECT_EQ(100.0f, t->getPercentage());
    EXPECT_EQ(1, drawFrame(t));
    t->setPercentage(-5);
    EXPECT_EQ(0.0f, t->getPercentage());
    // NaN compares unequal to everything, so the next check would fail if it were stored as it is.
    t->setPercentage(NAN);
    EXPECT_EQ(0.0f, t->getPercentage());

    // A new type drops the geometry until the percentage changes.
    t->setPercentage(30);
    t->setType(ProgressTimer::Type::BAR);
    EXPECT_EQ(0, drawFrame(t));
    // Same value as before the type change, so the geometry stays dropped; only 31 differs and
    // builds the bar's four vertices.
    t->setPercentage(30);
    EXPECT_EQ(0, drawFrame(t));
    t->setPercentage(31);
    EXPECT_EQ(1, drawFrame(t));
    EXPECT_EQ(4, t->getVertexCount());
}

TEST_F(ProgressTimerTest, RadialSweepVertices)
{
    // The vertices form a fan: the midpoint, the start at 12 o'clock, the corners passed, then the
    // point where the sweep ends on the edge. A quarter turn clockwise passes (1, 1) and ends at
    // (1, 0.5). A full turn passes all four corners and returns to the top, which makes 7
    // vertices.
    const Vec2 mid(0.5f, 0.5f), top(0.5f, 1.0f);
    const struct
    {
        float percentage;
        bool reverse;
        std::vector<Vec2> vertices;
    } cases[] = {
        {25, false, {mid, top, Vec2(1, 1), Vec2(1, 0.5f)}},
        {50, false, {mid, top, Vec2(1, 1), Vec2(1, 0), Vec2(0.5f, 0)}},
        {100, false, {mid, top, Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1), top}},
        {25, true, {mid, top, Vec2(0, 1), Vec2(0, 0.5f)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percentage << (c.reverse ? " reversed" : ""));
        ProgressTimer* t = timer();
        t->setReverseDirection(c.reverse);
        t->setPercentage(c.percentage);
        expectVertices(c.vertices, t);
    }
}

TEST_F(ProgressTimerTest, RadialSweepShowsTheSweptPartOfTheImage)
{
    // The letters run top left, top right, then bottom left, bottom right, with K where nothing is
    // drawn. Clockwise the quadrants appear as G, Y, B, R; reversed, as R, B, Y, G.
    const struct
    {
        float percentage;
        bool reverse;
        const char* quadrants;
    } cases[] = {
        {25, false, "KG/KK"},
        {50, false, "KG/KY"},
        {75, false, "KG/BY"},
        {100, false, "RG/BY"},
        {25, true, "RK/KK"},
        {75, true, "RK/BY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percentage << (c.reverse ? " reversed" : ""));
        ProgressTimer* t = timer();
        t->setReverseDirection(c.reverse);
        t->setPercentage(c.percentage);
        EXPECT_EQ(1, drawFrame(t));
        EXPECT_EQ(c.quadrants, onScreen());
    }

    // A rotated frame keeps the sweep on the visible image.
    ProgressTimer* rotated = timer(true);
    rotated->setPercentage(25);
    drawFrame(rotated);
    EXPECT_EQ("KG/KK", onScreen());
}

TEST_F(ProgressTimerTest, ReversedSweepAroundAnOffCentreMidpointSplitsTheTopEdgeAtTwelve)
{
    // Counter-clockwise from 12 o'clock above x = 0.2, 95 % leaves only a
    // thin wedge right of 12 o'clock; the ray hits the top edge at x 0.36.
    ProgressTimer* t = timer();
    t->setMidpoint(Vec2(0.2f, 0.5f));
    t->setReverseDirection(true);
    t->setPercentage(95);
    // Midpoint, start, four corners and the end point. The missing 5 % is 18 degrees, and 0.2 +
    // 0.5 * tan(18°) gives the end at about x = 0.36, on the same top edge as the start.
    ASSERT_EQ(7, t->getVertexCount());
    drawFrame(t);
    EXPECT_EQ('R', letterAt(78 + 10, 78 + 75));
    EXPECT_EQ('G', letterAt(78 + 75, 78 + 75));
    EXPECT_EQ('B', letterAt(78 + 25, 78 + 25));
    EXPECT_EQ('Y', letterAt(78 + 75, 78 + 25));
    // Inside the gap: at height 0.95 it reaches from x = 0.2 to about 0.35, and this sample is at
    // 0.27.
    EXPECT_EQ('K', letterAt(78 + 27, 78 + 95));
}

TEST_F(ProgressTimerTest, BarGrowsFromTheMidpointAlongItsChangingAxes)
{
    // An axis with rate 0 keeps its full length, one with rate 1 shrinks to the percentage. In the
    // last case the box is 0.6 wide around x = 0.9, so it would span 0.6 to 1.2 and moves back by
    // 0.2 to 0.4 to 1.
    const struct
    {
        Vec2 midpoint, rate;
        float percentage;
        Vec2 min, max;
    } cases[] = {
        {Vec2(0, 0), Vec2(1, 0), 40, Vec2(0, 0), Vec2(0.4f, 1)},
        {Vec2(0.5f, 0.5f), Vec2(0, 1), 50, Vec2(0, 0.25f), Vec2(1, 0.75f)},
        // A box past the edge is shifted back inside.
        {Vec2(0.9f, 0.5f), Vec2(1, 1), 60, Vec2(0.4f, 0.2f), Vec2(1, 0.8f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percentage);
        ProgressTimer* t = timer();
        t->setType(ProgressTimer::Type::BAR);
        t->setMidpoint(c.midpoint);
        t->setBarChangeRate(c.rate);
        t->setPercentage(c.percentage);
        // Top left, bottom left, top right, bottom right: the order of a triangle strip.
        expectVertices({Vec2(c.min.x, c.max.y), c.min, c.max, Vec2(c.max.x, c.min.y)}, t);
    }

    ProgressTimer* t = timer();
    t->setType(ProgressTimer::Type::BAR);
    t->setMidpoint(Vec2(0, 0));
    t->setBarChangeRate(Vec2(1, 0));
    t->setPercentage(40);
    // At 40 % the bar covers x from 78 to 118, so the samples at 98 are inside and the one at 138
    // is outside.
    EXPECT_EQ(1, drawFrame(t));
    EXPECT_EQ('R', letterAt(78 + 20, 178 - 10));
    EXPECT_EQ('B', letterAt(78 + 20, 78 + 10));
    EXPECT_EQ('K', letterAt(78 + 60, 128 + 25));
}

TEST_F(ProgressTimerTest, ReversedBarShowsBothSidesOfTheBox)
{
    ProgressTimer* t = timer();
    t->setType(ProgressTimer::Type::BAR);
    t->setReverseDirection(true);
    t->setBarChangeRate(Vec2(1, 0));
    // A detour through a tiny value: the timer starts at 0, and setting 0 directly would be no
    // change and build no geometry.
    t->setPercentage(0.001f);
    t->setPercentage(0);
    ASSERT_EQ(8, t->getVertexCount());
    EXPECT_EQ(2, drawFrame(t));
    EXPECT_EQ("RG/BY", onScreen()) << "an empty box shows the whole sprite";

    // The hidden box is now the middle half, x from 103 to 153. The samples at 88 and 168 fall in
    // the strips left and right of it.
    t->setPercentage(50);
    drawFrame(t);
    EXPECT_EQ('K', letterAt(128, 128 + 25));
    EXPECT_EQ('R', letterAt(78 + 10, 128 + 25));
    EXPECT_EQ('Y', letterAt(178 - 10, 128 - 25));
}

TEST_F(ProgressTimerTest, MidpointOnTheTopEdgeGivesAZeroLengthSweep)
{
    ProgressTimer* t = timer();
    t->setMidpoint(Vec2(0.5f, 1.0f));
    t->setPercentage(40);
    const std::vector<Vec2> v = unitVertices(t);
    // The sweep starts on the top edge above the midpoint, which here is the midpoint itself.
    // Midpoint, start and end therefore collapse into one point, and the fan has no area.
    ASSERT_EQ(3u, v.size());
    for (const Vec2& p : v) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_EQ(Vec2(0.5f, 1.0f), p);
    }
    drawFrame(t);
    EXPECT_EQ("KK/KK", onScreen());

    t->setPercentage(100);
    // The full turn still goes through the four corners, so the fan covers the whole square
    // although its centre lies on the edge.
    EXPECT_EQ(7, t->getVertexCount());
    drawFrame(t);
    EXPECT_EQ("RG/BY", onScreen());
}

TEST_F(ProgressTimerTest, ColourGoesToTheSpriteAndTheVertices)
{
    ProgressTimer* t = timer();
    // Built before the colour is set, so the colour has to reach vertices that already exist.
    t->setPercentage(100);
    t->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(Color3B(255, 0, 0), t->getSprite()->getColor());
    EXPECT_EQ(Color3B(255, 0, 0), t->getColor());
    for (int i = 0; i < t->getVertexCount(); ++i)
        EXPECT_EQ(Color4B(255, 0, 0, 255), t->getVertexData()[i].colors);
    drawFrame(t);
    // The tint multiplies each channel: red and yellow both turn red, green and blue turn black.
    EXPECT_EQ("RK/KR", onScreen()) << "red keeps only the red channel of R, G, B, Y";

    // Without a sprite nothing is built, drawn or coloured.
    ProgressTimer* bare = ProgressTimer::create(nullptr);
    ASSERT_NE(nullptr, bare);
    bare->setColor(Color3B(1, 2, 3));
    bare->setOpacity(7);
    bare->setPercentage(50);
    EXPECT_EQ(0, bare->getVertexCount());
    EXPECT_EQ(0, drawFrame(bare));
}

} // namespace
