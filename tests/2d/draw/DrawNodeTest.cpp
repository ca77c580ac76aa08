// The draw node, drawn headless and read back: each shape kind in place,
// the commands a frame adds, growth past the starting capacity, the vertex
// arithmetic the edges rely on, and degenerate shapes that must add nothing
// (or stay finite) instead of dividing by zero or reading past an array.

#include "kite/2d/draw/DrawNode.h"

#include "kite/2d/actions/spline/PointArray.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Checks a drawing node from two sides: the vertex arrays it builds, read through its count and
// pointer getters, and the pixels left after a frame is rendered. Tests make fresh nodes through
// the fixture, queue shapes on them and call drawFrame, whose result is compared with the number
// of commands expected. Pixels come back as letters: R, G and K stand for red, green and black.
// Queued shapes stay in the node until clear(), so a test that reuses a node clears it before
// counting the same kind of vertex again.
const Color4F kDrawNodeRed(1, 0, 0, 1);
const Color4F kGreen(0, 1, 0, 1);

class DrawNodeTest : public SpriteFixture
{
protected:
    // A gtest ASSERT needs a function that returns void, so this uses EXPECT: a null node is
    // reported here but still returned to the caller.
    DrawNode* node()
    {
        DrawNode* n = DrawNode::create();
        EXPECT_NE(nullptr, n);
        return n;
    }

    // Looks at positions and texture coordinates, the float parts of a vertex. It returns true for
    // a count of zero, so callers check the count as well.
    static bool allFinite(const V2F_C4B_T2F* v, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!std::isfinite(v[i].vertices.x) || !std::isfinite(v[i].vertices.y) || !std::isfinite(v[i].texCoords.u) || !std::isfinite(v[i].texCoords.v))
                return false;
        return true;
    }
};

// One row of the shape table. The outside points matter as much as the inside ones: many sit where
// a wrong shape, such as a square in place of a disc, would leave colour.
struct ShapeCase
{
    const char* name;
    std::function<void(DrawNode*)> draw;
    // Points that must read red, and points that must stay black.
    std::vector<std::pair<int, int>> inside;
    std::vector<std::pair<int, int>> outside;
};

// Runs each row on its own node, so the command count and the pixels belong to that shape alone.
// The expected points follow from the shape's arithmetic, not from a stored picture.
TEST_F(DrawNodeTest, ShapesDrawWhereTheyAreGiven)
{
    PointArray* spline = PointArray::create(4);
    for (const Vec2& p : {Vec2(20, 60), Vec2(90, 200), Vec2(160, 60), Vec2(230, 200)})
        spline->addControlPoint(p);
    // The table's lambda captures this array by reference, so it has to outlive the loop that
    // calls the lambda.
    const Vec2 triangle[3] = {Vec2(50, 50), Vec2(200, 50), Vec2(125, 200)};

    // The dot of radius 20 shows how points are chosen: pixel (80, 80) has its centre 16.5 away on
    // both axes, about 23.3 in all, so it is outside the disc but inside its bounding square. The
    // stretched circle reaches 50 * 2 = 100 sideways and 50 * 0.5 = 25 upwards. At t = 0.5 the
    // quadratic curve has y = (20 + 2 * 236 + 20) / 4 = 128 and the cubic one y = (20 + 3 * 180 +
    // 3 * 180 + 20) / 8 = 140. Coordinates ending in .5 put a thin line on the middle of a pixel
    // row or column.
    const std::vector<ShapeCase> cases = {
        // The dot's corners lie beyond the unit length: the dot is round.
        {"dot", [](DrawNode* d) { d->drawDot(Vec2(64, 64), 20, kDrawNodeRed); }, {{64, 64}, {81, 64}, {64, 47}}, {{80, 80}, {48, 48}, {90, 64}}},
        // Round ends reach the radius beyond each end point.
        {"segment", [](DrawNode* d) { d->drawSegment(Vec2(40, 128), Vec2(200, 128), 10, kDrawNodeRed); }, {{120, 128}, {120, 135}, {206, 128}, {34, 128}}, {{120, 142}, {208, 137}, {214, 128}, {26, 128}}},
        {"filled triangle", [&](DrawNode* d) { d->drawPolygon(triangle, 3, kDrawNodeRed, 0, kGreen); }, {{125, 100}, {60, 55}}, {{60, 190}, {190, 190}}},
        {"solid rect", [](DrawNode* d) { d->drawSolidRect(Vec2(40, 40), Vec2(100, 80), kDrawNodeRed); }, {{41, 41}, {98, 78}}, {{102, 60}, {70, 82}}},
        {"solid circle", [](DrawNode* d) { d->drawSolidCircle(Vec2(128, 128), 50, 0, 64, kDrawNodeRed); }, {{128, 128}, {128, 175}, {80, 128}}, {{128, 182}, {166, 166}}},
        {"stretched solid circle",
         [](DrawNode* d) { d->drawSolidCircle(Vec2(128, 128), 50, 0, 64, 2.0f, 0.5f, kDrawNodeRed); },
         {{220, 128}, {128, 150}},
         {{128, 160}}},
        {"triangle", [](DrawNode* d) { d->drawTriangle(Vec2(10, 10), Vec2(110, 10), Vec2(10, 110), kDrawNodeRed); }, {{20, 20}}, {{100, 100}}},
        {"line", [](DrawNode* d) { d->drawLine(Vec2(20, 100.5f), Vec2(230, 100.5f), kDrawNodeRed); }, {{128, 100}}, {{128, 110}, {10, 100}}},
        {"rect outline", [](DrawNode* d) { d->drawRect(Vec2(50.5f, 50.5f), Vec2(200.5f, 200.5f), kDrawNodeRed); }, {{50, 128}, {200, 128}, {128, 50}, {128, 200}}, {{128, 128}}},
        {"circle outline", [](DrawNode* d) { d->drawCircle(Vec2(128, 128), 60, 0, 64, false, kDrawNodeRed); }, {{188, 128}, {67, 128}}, {{128, 128}, {150, 128}}},
        // The outline ends with a line from the centre back to the start.
        {"circle to centre", [](DrawNode* d) { d->drawCircle(Vec2(128, 128.5f), 60, 0, 64, true, kDrawNodeRed); }, {{188, 128}, {150, 128}}, {{128, 150}}},
        {"quadratic Bezier",
         [](DrawNode* d) { d->drawQuadBezier(Vec2(20, 20), Vec2(128, 236), Vec2(236, 20), 64, kDrawNodeRed); },
         {{128, 128}},
         {{128, 100}, {128, 160}}},
        {"cubic Bezier",
         [](DrawNode* d) { d->drawCubicBezier(Vec2(20, 20), Vec2(20, 180), Vec2(236, 180), Vec2(236, 20), 64, kDrawNodeRed); },
         {{128, 140}},
         {{128, 120}, {128, 170}}},
        // A Catmull-Rom curve passes through its control points.
        {"Catmull-Rom", [&](DrawNode* d) { d->drawCatmullRom(spline, 120, kDrawNodeRed); }, {{90, 200}, {160, 60}}, {{90, 120}, {200, 60}}},
        {"point", [](DrawNode* d) { d->drawPoint(Vec2(128, 128), 8, kDrawNodeRed); }, {{126, 126}, {130, 130}}, {{137, 137}, {120, 128}}},
    };

    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* d = node();
        c.draw(d);
        // A shape goes into one vertex array, whatever its number of lines or triangles, so one
        // command is expected even for the four-sided outline.
        EXPECT_EQ(1, drawFrame(d));
        // Reading the error also clears its flag, so an error is reported under the shape that
        // raised it and not under the next one.
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
        for (auto [x, y] : c.inside)
            EXPECT_EQ('R', letterAt(x, y)) << x << "," << y;
        for (auto [x, y] : c.outside)
            EXPECT_EQ('K', letterAt(x, y)) << x << "," << y;
    }
}

// Compares a bordered polygon with the same polygon whose border is fully transparent, by vertex
// count and by pixels.
TEST_F(DrawNodeTest, PolygonBorderReachesItsWidthToBothSidesOfTheOutline)
{
    // With a width of 4 the border of the left edge, x = 80, covers 76 to 84, and that of the
    // right edge, x = 176, covers 172 to 180. So 77 and 82 read red, 74 stays black and 86 already
    // shows the green fill.
    const Vec2 square[4] = {Vec2(80, 80), Vec2(176, 80), Vec2(176, 176), Vec2(80, 176)};
    DrawNode* d = node();
    d->drawPolygon(square, 4, kGreen, 4, kDrawNodeRed);
    // Four corners give 4 - 2 = 2 fill triangles and two border triangles per edge, 8 more. That
    // is 10 triangles, or 30 vertices.
    EXPECT_EQ(3 * (3 * 4 - 2), d->getTriangleVertexCount());
    drawFrame(d);
    EXPECT_EQ('G', letterAt(128, 128));
    EXPECT_EQ('G', letterAt(86, 128));
    // The pairs (78, 78) and (178, 178) lie outside the square at its corners, so they read red
    // only if the borders of neighbouring edges meet there without a gap.
    for (auto [x, y] : {std::pair {77, 128}, {82, 128}, {128, 178}, {173, 128}, {78, 78}, {178, 178}})
        EXPECT_EQ('R', letterAt(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair {74, 128}, {128, 182}, {73, 73}})
        EXPECT_EQ('K', letterAt(x, y)) << x << "," << y;

    // A border colour without alpha draws no border and reserves only the fill.
    DrawNode* plain = node();
    plain->drawPolygon(square, 4, kGreen, 4, Color4F(1, 0, 0, 0));
    EXPECT_EQ(3 * (4 - 2), plain->getTriangleVertexCount());
    drawFrame(plain);
    // The fill ends at x = 80: what was red border at 77 is now black, and at 82 the green fill
    // shows.
    EXPECT_EQ('K', letterAt(77, 128));
    EXPECT_EQ('G', letterAt(82, 128));
}

// Triangles, points and lines are kept in separate arrays. The command count therefore follows how
// many arrays hold something, not how many shapes were drawn.
TEST_F(DrawNodeTest, EachNonEmptyArrayAddsOneCommandUntilCleared)
{
    DrawNode* d = node();
    EXPECT_EQ(0, drawFrame(d));
    d->drawDot(Vec2(30, 30), 5, kDrawNodeRed);
    EXPECT_EQ(1, drawFrame(d));
    EXPECT_EQ(1, drawFrame(d)) << "kept from frame to frame";
    d->drawPoint(Vec2(60, 60), 3, kDrawNodeRed);
    d->drawLine(Vec2(0, 0), Vec2(10, 10), kDrawNodeRed);
    // One command each for the dot's triangles, the point and the line, so the dot queued two
    // frames earlier is still counted.
    EXPECT_EQ(3, drawFrame(d));
    d->clear();
    // Asking for both zero counts and zero commands shows that clear() empties all three arrays,
    // not just the one drawn last.
    EXPECT_EQ(0, d->getTriangleVertexCount() + d->getPointVertexCount() + d->getLineVertexCount());
    EXPECT_EQ(0, drawFrame(d));
    EXPECT_EQ('K', letterAt(30, 30));

    // Lines added after a frame was drawn show in the next one.
    const Vec2 poly[3] = {Vec2(10, 200.5f), Vec2(240, 200.5f), Vec2(240, 240)};
    // The first two points share y = 200.5, so the first line runs along pixel row 200 and passes
    // x = 128. The polyline is left open and goes into the line array alone.
    d->drawPoly(poly, 3, false, kDrawNodeRed);
    EXPECT_EQ(1, drawFrame(d));
    EXPECT_EQ('R', letterAt(128, 200));
}

// Growth has to keep the vertices already stored and also reach what is sent to the GPU, so the
// test checks the counts first and then a dot from each end of the array.
TEST_F(DrawNodeTest, GrowingPastTheStartingCapacityDrawsEveryShape)
{
    DrawNode* d = node();
    EXPECT_EQ(DrawNode::kDefaultTriangleCapacity, d->getTriangleVertexCapacity());
    // Draws once while the node is still empty, so that the array grows after a frame has already
    // been rendered at the starting capacity.
    drawFrame(d);
    // 100 dots of 6 vertices: 600 vertices in a 512-vertex array.
    for (int i = 0; i < 100; ++i)
        d->drawDot(Vec2(5.0f + (i % 10) * 25.0f, 5.0f + (i / 10) * 25.0f), 4, kDrawNodeRed);
    EXPECT_EQ(600, d->getTriangleVertexCount());
    // 600 does not fit in 512, and one doubling is enough. Dot 85 starts at vertex 510, so its six
    // vertices straddle the old limit.
    EXPECT_EQ(1024, d->getTriangleVertexCapacity());
    EXPECT_EQ(1, drawFrame(d));
    EXPECT_EQ(600, renderer->getDrawnVertexCount());
    EXPECT_EQ('R', letterAt(5, 5));
    // Dot 99 is centred at 5 + 9 * 25 = 230 on both axes and uses vertices 594 to 599.
    EXPECT_EQ('R', letterAt(230, 230)) << "the last dot lies beyond the first capacity";
}

// Reads the vertex arrays directly, because an end point that is slightly off could still colour
// the right pixel. Each line takes two vertices, so a curve of n segments stores 2 * n and ends at
// index 2 * n - 1.
TEST_F(DrawNodeTest, CurvesAndOutlinesEndWhereTheyShould)
{
    DrawNode* d = node();
    // Three segments: 1/3 accumulated three times falls short of 1.
    const Vec2 dest(200.3f, 17.7f);
    d->drawQuadBezier(Vec2(1, 2), Vec2(50, 90), dest, 3, kDrawNodeRed);
    ASSERT_EQ(6, d->getLineVertexCount());
    EXPECT_EQ(dest, d->getLineVertices()[5].vertices);
    d->clear();
    d->drawCubicBezier(Vec2(1, 2), Vec2(50, 90), Vec2(90, 50), dest, 7, kDrawNodeRed);
    ASSERT_EQ(14, d->getLineVertexCount());
    EXPECT_EQ(dest, d->getLineVertices()[13].vertices);

    // segments + 2 points closed: the last line runs from the centre to the start.
    d->clear();
    // Eight segments give nine points on the rim, the last repeating the first, plus the centre.
    // Closing these ten points makes ten lines: the ninth runs from the rim to the centre and the
    // tenth, vertices 18 and 19, from the centre back to the start.
    d->drawCircle(Vec2(100, 100), 10, 0, 8, true, kDrawNodeRed);
    ASSERT_EQ(2 * 10, d->getLineVertexCount());
    const V2F_C4B_T2F* lines = d->getLineVertices();
    EXPECT_EQ(Vec2(100, 100), lines[18].vertices);
    EXPECT_EQ(lines[0].vertices, lines[19].vertices);

    // The spline's last point is the last control point.
    PointArray* points = PointArray::create(3);
    for (const Vec2& p : {Vec2(0, 0), Vec2(40, 80), Vec2(90, 10)})
        points->addControlPoint(p);
    d->clear();
    // Tension bends the curve between control points but must not move its ends, so the first and
    // last vertices are compared with the first and last control points.
    d->drawCardinalSpline(points, 0.2f, 9, kDrawNodeRed);
    ASSERT_EQ(18, d->getLineVertexCount());
    EXPECT_EQ(Vec2(0, 0), d->getLineVertices()[0].vertices);
    EXPECT_EQ(Vec2(90, 10), d->getLineVertices()[17].vertices);

    // Points without a size are one pixel.
    const Vec2 dots[2] = {Vec2(1, 1), Vec2(2, 2)};
    d->drawPoints(dots, 2, kDrawNodeRed);
    ASSERT_EQ(2, d->getPointVertexCount());
    // A point's size travels in the u texture coordinate of its vertex. The second point is
    // checked to show that the default reaches more than the first.
    EXPECT_EQ(1.0f, d->getPointVertices()[1].texCoords.u);
}

// Each row must be turned down before any vertex is reserved or any input read, which leaves all
// three counts at zero and adds no command.
TEST_F(DrawNodeTest, DegenerateShapesAddNothing)
{
    PointArray* empty = PointArray::create(0);
    // Only two elements exist, so a row that passes a bad count with this array would read past
    // its end if the count were not checked first.
    const Vec2 two[2] = {Vec2(10, 10), Vec2(50, 50)};
    const struct
    {
        const char* name;
        std::function<void(DrawNode*)> draw;
    } cases[] = {
        {"polygon of no points", [](DrawNode* d) { d->drawPolygon(nullptr, 0, kDrawNodeRed, 2, kDrawNodeRed); }},
        {"null polygon", [](DrawNode* d) { d->drawPolygon(nullptr, 5, kDrawNodeRed, 2, kDrawNodeRed); }},
        {"negative count", [&](DrawNode* d) { d->drawPolygon(two, -4, kDrawNodeRed, 2, kDrawNodeRed); }},
        {"polygon of two points", [&](DrawNode* d) { d->drawPolygon(two, 2, kDrawNodeRed, 2, kDrawNodeRed); }},
        {"solid poly of one point", [&](DrawNode* d) { d->drawSolidPoly(two, 1, kDrawNodeRed); }},
        {"solid poly count past int", [&](DrawNode* d) { d->drawSolidPoly(two, 0x80000000u, kDrawNodeRed); }},
        {"solid circle, no segments", [](DrawNode* d) { d->drawSolidCircle(Vec2(9, 9), 5, 0, 0, kDrawNodeRed); }},
        {"solid circle, two segments", [](DrawNode* d) { d->drawSolidCircle(Vec2(9, 9), 5, 0, 2, kDrawNodeRed); }},
        {"circle, no segments", [](DrawNode* d) { d->drawCircle(Vec2(9, 9), 5, 0, 0, true, kDrawNodeRed); }},
        {"circle, too many segments", [](DrawNode* d) { d->drawCircle(Vec2(9, 9), 5, 0, UINT_MAX, true, kDrawNodeRed); }},
        {"quad Bezier, no segments", [](DrawNode* d) { d->drawQuadBezier(Vec2(), Vec2(1, 1), Vec2(2, 0), 0, kDrawNodeRed); }},
        {"cubic Bezier, no segments",
         [](DrawNode* d) { d->drawCubicBezier(Vec2(), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 0, kDrawNodeRed); }},
        {"spline, empty", [&](DrawNode* d) { d->drawCardinalSpline(empty, 0.5f, 10, kDrawNodeRed); }},
        {"spline, null", [](DrawNode* d) { d->drawCatmullRom(nullptr, 10, kDrawNodeRed); }},
        {"spline, no segments", [&](DrawNode* d) {
             PointArray* one = PointArray::create(1);
             one->addControlPoint(Vec2(5, 5));
             d->drawCardinalSpline(one, 0.5f, 0, kDrawNodeRed);
         }},
        {"poly of no points", [](DrawNode* d) { d->drawPoly(nullptr, 0, true, kDrawNodeRed); }},
        {"poly of one point", [&](DrawNode* d) { d->drawPoly(two, 1, true, kDrawNodeRed); }},
        {"no points", [](DrawNode* d) { d->drawPoints(nullptr, 3, kDrawNodeRed); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* d = node();
        c.draw(d);
        EXPECT_EQ(0, d->getTriangleVertexCount() + d->getPointVertexCount() + d->getLineVertexCount());
        EXPECT_EQ(0, drawFrame(d));
    }
}

// Edges without length have no direction to take a normal from, and a corner that folds back has
// two opposite normals that cancel out. Both can lead to a division by zero when the border is
// offset.
TEST_F(DrawNodeTest, CoincidentAndFoldedPointsKeepEveryVertexFinite)
{
    const Vec2 same[4] = {Vec2(50, 50), Vec2(50, 50), Vec2(50, 50), Vec2(50, 50)};
    const Vec2 repeated[4] = {Vec2(50, 50), Vec2(150, 50), Vec2(150, 50), Vec2(50, 150)};
    // The middle corner turns straight back along its edge.
    const Vec2 folded[3] = {Vec2(20, 20), Vec2(200, 20), Vec2(100, 20)};
    for (const Vec2* verts : {same, repeated, folded}) {
        DrawNode* d = node();
        // The folded outline has three points and the other two have four, so the count is picked
        // by comparing the pointer.
        d->drawPolygon(verts, verts == folded ? 3 : 4, kGreen, 3, kDrawNodeRed);
        // The shapes must still produce vertices; without this the finite check would also pass on
        // an empty array.
        EXPECT_GT(d->getTriangleVertexCount(), 0);
        EXPECT_TRUE(allFinite(d->getTriangleVertices(), d->getTriangleVertexCount()));
        drawFrame(d);
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    }

    // A zero-length segment is its round ends: a dot of the radius.
    DrawNode* d = node();
    d->drawSegment(Vec2(128, 128), Vec2(128, 128), 10, kDrawNodeRed);
    // Six vertices, the same as a single dot takes. At (136, 136) the pixel centre is about 12
    // away from the middle, past the radius of 10, so the result has to be round and not a square.
    EXPECT_EQ(6, d->getTriangleVertexCount());
    EXPECT_TRUE(allFinite(d->getTriangleVertices(), d->getTriangleVertexCount()));
    drawFrame(d);
    EXPECT_EQ('R', letterAt(128, 136));
    EXPECT_EQ('K', letterAt(136, 136));
}

} // namespace
