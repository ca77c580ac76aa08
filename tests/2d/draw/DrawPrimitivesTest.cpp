// The immediate-mode primitives, drawn headless and read back: each shape in
// place, the colour and point size they draw with, their draw calls, the
// program let go by free() and by the Director's purge, and counts that give
// nothing to draw.

#include "kite/2d/draw/DrawPrimitives.h"

#include "kite/2d/actions/spline/PointArray.h"
#include "tests/2d/sprite/SpriteTestSupport.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

using namespace kite;

namespace {

// Exercises drawing functions that render at once instead of queueing shapes, so results are
// checked straight after the call through draw counters and pixels. The functions are static and
// share a colour, a point size and a shader program, which outlast a single call. The fixture
// therefore sets a known colour and size before a test and puts back white and size 1 afterwards.
// begin() starts a new measurement, and a test that measures several shapes calls it between them.
class DrawPrimitivesTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because begin() below already uses its renderer.
        SpriteFixture::SetUp();
        DrawPrimitives::setDrawColor4F(1, 0, 0, 1);
        DrawPrimitives::setPointSize(1);
        begin();
    }

    void TearDown() override
    {
        // Colour and point size are static state, so without this reset the red used here would
        // carry over into tests that run later in the same process.
        DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        DrawPrimitives::setPointSize(1);
        SpriteFixture::TearDown();
    }

    // Wipes both the picture and the counters, so that neither pixels nor draw calls of an earlier
    // shape count towards the next one.
    void begin()
    {
        renderer->clear();
        renderer->resetDrawCounters();
    }

    // Red pixels in the box [x0, x1) x [y0, y1).
    static int redPixels(int x0, int y0, int x1, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += letterAt(x, y) == 'R';
        return count;
    }
};

// Each row also states its draw calls. The outlined rectangle needs four, one per side, while the
// other shapes go out in a single call.
TEST_F(DrawPrimitivesTest, ShapesDrawAtOnceWhereTheyAreGiven)
{
    PointArray* spline = PointArray::create(4);
    for (const Vec2& p : {Vec2(20, 60), Vec2(90, 200), Vec2(160, 60), Vec2(230, 200)})
        spline->addControlPoint(p);
    const Vec2 fan[4] = {Vec2(20, 20), Vec2(120, 20), Vec2(120, 120), Vec2(20, 120)};
    // Closing this path adds the diagonal from (200.5, 200.5) back to (20.5, 20.5). Pixel (110,
    // 110) lies on it, so it must be black for the open path and red for the closed one.
    const Vec2 open[3] = {Vec2(20.5f, 20.5f), Vec2(200.5f, 20.5f), Vec2(200.5f, 200.5f)};

    const struct
    {
        const char* name;
        std::function<void()> draw;
        int drawCalls;
        std::vector<std::pair<int, int>> inside, outside;
    } cases[] = {
        {"point", [] { DrawPrimitives::drawPoint(Vec2(128.5f, 128.5f)); }, 1, {{128, 128}}, {{130, 128}}},
        {"line", [] { DrawPrimitives::drawLine(Vec2(10, 60.5f), Vec2(240, 60.5f)); }, 1, {{128, 60}}, {{128, 64}}},
        {"rect", [] { DrawPrimitives::drawRect(Vec2(50.5f, 50.5f), Vec2(200.5f, 200.5f)); }, 4, {{50, 128}, {200, 128}, {128, 50}, {128, 200}}, {{128, 128}}},
        {"solid rect", [] { DrawPrimitives::drawSolidRect(Vec2(40, 40), Vec2(100, 80), Color4F(1, 0, 0, 1)); }, 1, {{41, 41}, {98, 78}}, {{102, 60}}},
        {"solid poly", [&] { DrawPrimitives::drawSolidPoly(fan, 4, Color4F(1, 0, 0, 1)); }, 1, {{70, 70}}, {{130, 70}}},
        {"open poly", [&] { DrawPrimitives::drawPoly(open, 3, false); }, 1, {{100, 20}, {200, 100}}, {{110, 110}}},
        {"closed poly", [&] { DrawPrimitives::drawPoly(open, 3, true); }, 1, {{100, 20}, {110, 110}}, {{60, 110}}},
        {"circle", [] { DrawPrimitives::drawCircle(Vec2(128, 128.5f), 60, 0, 64, true); }, 1, {{188, 128}, {67, 128}, {150, 128}}, {{128, 150}}},
        {"solid circle", [] { DrawPrimitives::drawSolidCircle(Vec2(128, 128), 50, 0, 64); }, 1, {{128, 128}, {128, 175}}, {{128, 182}, {166, 166}}},
        {"quadratic Bezier",
         [] { DrawPrimitives::drawQuadBezier(Vec2(20, 20), Vec2(128, 236), Vec2(236, 20), 64); },
         1,
         {{128, 128}},
         {{128, 100}, {128, 160}}},
        {"cubic Bezier",
         [] { DrawPrimitives::drawCubicBezier(Vec2(20, 20), Vec2(20, 180), Vec2(236, 180), Vec2(236, 20), 64); },
         1,
         {{128, 140}},
         {{128, 120}, {128, 170}}},
        {"Catmull-Rom", [&] { DrawPrimitives::drawCatmullRom(spline, 120); }, 1, {{90, 200}, {160, 60}}, {{90, 120}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        c.draw();
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
        EXPECT_EQ(c.drawCalls, renderer->getDrawCallCount());
        // Lines are one pixel wide: the curve passes within two pixels.
        for (auto [x, y] : c.inside)
            EXPECT_GT(redPixels(x - 2, y - 2, x + 3, y + 3), 0) << x << "," << y;
        for (auto [x, y] : c.outside)
            EXPECT_EQ('K', letterAt(x, y)) << x << "," << y;
    }
}

// Ten segments need eleven vertices, because the strip ends by repeating its first rim point.
// Going on to the centre adds the twelfth.
TEST_F(DrawPrimitivesTest, CircleToTheCentreDrawsTwoMoreVerticesThanSegments)
{
    DrawPrimitives::drawCircle(Vec2(100, 100), 30, 0, 10, false);
    EXPECT_EQ(11, renderer->getDrawnVertexCount());
    begin();
    DrawPrimitives::drawCircle(Vec2(100, 100), 30, 0, 10, true);
    EXPECT_EQ(12, renderer->getDrawnVertexCount());
}

// The solid shape takes its colour as an argument. The line drawn after it must still come out in
// the green set before, which shows that the argument does not replace the shared colour.
TEST_F(DrawPrimitivesTest, SolidPolygonColourLeavesTheCurrentColour)
{
    DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
    DrawPrimitives::drawSolidRect(Vec2(10, 10), Vec2(60, 60), Color4F(0, 0, 1, 1));
    DrawPrimitives::drawLine(Vec2(10, 100.5f), Vec2(200, 100.5f));
    EXPECT_EQ('B', letterAt(30, 30));
    EXPECT_EQ('G', letterAt(100, 100));
}

TEST_F(DrawPrimitivesTest, PointSizeIsScaledByTheContentScaleFactor)
{
    Director* director = Director::getInstance();
    const float scale = director->getContentScaleFactor();
    director->setContentScaleFactor(2);
    DrawPrimitives::setPointSize(2);
    // Restored before anything is drawn, so the result shows that the scale is applied when the
    // size is set. It also leaves the shared Director as it was found.
    director->setContentScaleFactor(scale);

    const Vec2 points[2] = {Vec2(64, 64), Vec2(192, 192)};
    DrawPrimitives::drawPoints(points, 2);
    // Size 2 times scale 2 gives a point 4 pixels wide, so 4 * 4 = 16 red pixels. Scaling at draw
    // time would use the restored factor instead. The box is 20 pixels wide, so a point that is
    // too large is counted as well.
    EXPECT_EQ(16, redPixels(54, 54, 74, 74));
    EXPECT_EQ(16, redPixels(182, 182, 202, 202));
}

// Follows the program's reference count to see when the primitives hold it: one reference from the
// first draw on, none after free() or a purge.
TEST_F(DrawPrimitivesTest, FreeLetsGoOfTheProgramAndTheNextCallTakesItAgain)
{
    // The test takes no reference of its own, so reading the count through this pointer relies on
    // another owner keeping the program alive.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // Drops a reference that earlier drawing may have left, so that the count read next is a
    // baseline without the primitives.
    DrawPrimitives::free();
    const uint32_t alone = program->getReferenceCount();
    DrawPrimitives::drawLine(Vec2(0, 0), Vec2(10, 10));
    EXPECT_EQ(alone + 1, program->getReferenceCount());
    DrawPrimitives::free();
    EXPECT_EQ(alone, program->getReferenceCount());
    // Draws again after free() to show that the program is taken once more, and leaves a reference
    // held for the purge below to release.
    DrawPrimitives::drawLine(Vec2(0, 10.5f), Vec2(100, 10.5f));
    EXPECT_EQ(alone + 1, program->getReferenceCount());
    EXPECT_EQ('R', letterAt(50, 10)) << "the colour survives free";

    // The Director's purge lets go of it too.
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(alone, program->getReferenceCount());
}

// Covers null arrays, zero counts, too few points for the shape and a segment count so large that
// adding one wraps it to 0. In each case the call must return without touching the renderer or
// raising a GL error.
TEST_F(DrawPrimitivesTest, NothingToDrawMakesNoDrawCall)
{
    PointArray* empty = PointArray::create(0);
    const Vec2 two[2] = {Vec2(10, 10), Vec2(50, 50)};
    const std::function<void()> cases[] = {
        [] { DrawPrimitives::drawPoints(nullptr, 4); },
        [&] { DrawPrimitives::drawPoints(two, 0); },
        [&] { DrawPrimitives::drawPoly(two, 1, true); },
        [&] { DrawPrimitives::drawSolidPoly(two, 2, Color4F(1, 0, 0, 1)); },
        [] { DrawPrimitives::drawCircle(Vec2(9, 9), 5, 0, 0, true); },
        [] { DrawPrimitives::drawSolidCircle(Vec2(9, 9), 5, 0, 0); },
        [] { DrawPrimitives::drawSolidCircle(Vec2(9, 9), 5, 0, UINT_MAX); },
        [] { DrawPrimitives::drawQuadBezier(Vec2(), Vec2(1, 1), Vec2(2, 0), 0); },
        [] { DrawPrimitives::drawCubicBezier(Vec2(), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 0); },
        [&] { DrawPrimitives::drawCardinalSpline(empty, 0.5f, 10); },
        [] { DrawPrimitives::drawCatmullRom(nullptr, 10); },
    };
    // The rows carry no names, so their position in the list, counted from 0, identifies a failing
    // one.
    int index = 0;
    for (const auto& draw : cases) {
        SCOPED_TRACE(index++);
        begin();
        draw();
        EXPECT_EQ(0, renderer->getDrawCallCount());
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    }
}

} // namespace
