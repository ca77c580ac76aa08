// The alpha outline tracer: outlines of small pictures, the three failures
// (none of which may end the program), scaling, the threshold and the
// simplification.

#include "kite/2d/sprite/MarchingSquare.h"

#include "tests/2d/sprite/PolygonTestSupport.h"
#include "kite/director/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kite;

namespace {

class MarchingSquareTest : public ::testing::Test
{
protected:
    void TearDown() override { Director::getInstance()->setContentScaleFactor(1.0f); }

    PictureFolder pictures;
};

std::vector<Vec2> outline(std::initializer_list<Vec2> points)
{
    return std::vector<Vec2>(points);
}

void expectPoints(const std::vector<Vec2>& expected, const std::vector<Vec2>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].x, actual[i].x, 1e-4) << "point " << i;
        EXPECT_NEAR(expected[i].y, actual[i].y, 1e-4) << "point " << i;
    }
}

} // namespace

TEST_F(MarchingSquareTest, TracesTheFirstRegionCounterClockwiseEndingAtTheStartCorner)
{
    const struct
    {
        const char* name;
        std::vector<std::string> rows;
        std::vector<Vec2> points;
    } cases[] = {
        {"opaque", {"####", "####", "####", "####"}, outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}})},
        // Only the region of the first solid pixel: the diagonal one is another.
        {"diagonal", {"#.", ".#"}, outline({{0, 1}, {1, 1}, {1, 2}, {0, 2}})},
        {"inset", {"....", ".##.", ".##.", "...."}, outline({{1, 1}, {3, 1}, {3, 3}, {1, 3}})},
        {"ell", {"#...", "#...", "###.", "...."}, outline({{0, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 4}, {0, 4}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarchingSquare tracer(pictures.picture(std::string(c.name) + ".png", c.rows), 0);
        ASSERT_TRUE(tracer.trace()) << tracer.getError();
        EXPECT_TRUE(tracer.getError().empty());
        expectPoints(c.points, tracer.getPoints());
    }
}

TEST_F(MarchingSquareTest, OutlineEnclosesEveryPixelOfItsRegion)
{
    // Shapes without holes, one with a diagonal pinch the walk passes twice:
    // the outline's area is the pixel count and no two neighbours coincide.
    const struct
    {
        const char* name;
        std::vector<std::string> rows;
        double pixels;
    } cases[] = {
        {"plus", {".....", "..#..", ".###.", "..#..", "....."}, 5},
        {"pinched", {"..#.#", "..##.", "....."}, 4},
        {"stairs", {"#...", "##..", "###.", "####"}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarchingSquare tracer(pictures.picture(std::string(c.name) + ".png", c.rows), 0);
        ASSERT_TRUE(tracer.trace()) << tracer.getError();
        const std::vector<Vec2>& points = tracer.getPoints();
        EXPECT_NEAR(2.0 * c.pixels, doubledArea(points), 1e-3);
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_FALSE(points[i] == points[(i + 1) % points.size()]) << "point " << i;
    }
}

TEST_F(MarchingSquareTest, FailuresAreReportedAndLeaveNoOutline)
{
    const struct
    {
        const char* name;
        std::vector<std::string> rows;
        const char* error;
    } cases[] = {
        {"one", {"#"}, "oh no, marching square cannot find starting position"},
        {"row", {".##."}, "oh no, marching square cannot find starting position"},
        // The walk may take no more steps than the image has pixels.
        {"thin", {"#..", "#..", "###"}, "oh no, marching square cannot find starting position"},
        {"clear", {"...", "..."}, "image is all transparent!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarchingSquare tracer(pictures.picture(std::string(c.name) + ".png", c.rows), 0);
        EXPECT_FALSE(tracer.trace());
        EXPECT_EQ(c.error, tracer.getError());
        EXPECT_TRUE(tracer.getPoints().empty());
        tracer.optimize(1.0f);
        EXPECT_TRUE(tracer.getPoints().empty());
    }
    // A file that is not there, or not an image, has no solid pixel.
    for (const std::string& file : {pictures.folder() + "nowhere.png", std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/digits.plist"}) {
        MarchingSquare tracer(file, 0);
        EXPECT_FALSE(tracer.trace());
        EXPECT_EQ("image is all transparent!", tracer.getError());
    }
}

TEST_F(MarchingSquareTest, ThresholdAndContentScale)
{
    // Alpha 128 is solid above threshold 127 but not at threshold 128.
    std::vector<uint8_t> pixels(3 * 3 * 4, 0);
    for (int i : {4, 5, 7, 8})
        pixels[i * 4 + 3] = 128;
    const std::string file = pictures.save("half.png", pixels, 3, 3);
    MarchingSquare below(file, 127);
    ASSERT_TRUE(below.trace());
    expectPoints(outline({{1, 0}, {3, 0}, {3, 2}, {1, 2}}), below.getPoints());
    MarchingSquare at(file, 128);
    EXPECT_FALSE(at.trace());

    Director::getInstance()->setContentScaleFactor(2.0f);
    MarchingSquare scaled(file, 0);
    ASSERT_TRUE(scaled.trace());
    expectPoints(outline({{0.5f, 0}, {1.5f, 0}, {1.5f, 1}, {0.5f, 1}}), scaled.getPoints());
}

TEST_F(MarchingSquareTest, OptimizeSimplifiesKeepingEveryTrueCorner)
{
    MarchingSquare square(pictures.picture("square.png", {"####", "####", "####", "####"}), 0);
    ASSERT_TRUE(square.trace());
    for (float level : {0.0f, -1.0f, NAN}) {
        square.optimize(level);
        EXPECT_EQ(4u, square.getPoints().size());
    }
    // Every corner of the square stays: none is dropped or moved to close the loop.
    square.optimize(1.0f);
    EXPECT_EQ(1.0f, square.getEpsilon());
    expectPoints(outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), square.getPoints());

    // A notch of one pixel in the right edge goes at tolerance 2 and stays
    // at 0.5.
    const std::vector<std::string> notched {"########", "########", "########", "#######.", "########", "########"};
    for (float level : {0.5f, 2.0f}) {
        MarchingSquare tracer(pictures.picture("notched.png", notched), 0);
        ASSERT_TRUE(tracer.trace());
        EXPECT_EQ(8u, tracer.getPoints().size());
        tracer.optimize(level);
        EXPECT_EQ(level < 1 ? 8u : 4u, tracer.getPoints().size());
        EXPECT_NEAR(level < 1 ? 2 * 47 : 2 * 48, doubledArea(tracer.getPoints()), 1e-3);
    }

    // A staircase of single steps collapses onto its diagonal.
    MarchingSquare stairs(pictures.picture("stairs.png", 16, 16, [](int x, int y) { return x <= y; }), 0);
    ASSERT_TRUE(stairs.trace());
    EXPECT_GT(stairs.getPoints().size(), 30u);
    stairs.optimize(1.5f);
    EXPECT_LE(stairs.getPoints().size(), 4u);
}

TEST_F(MarchingSquareTest, RdpKeepsOnlyPointsFartherThanEpsilon)
{
    MarchingSquare tracer("", 0);
    EXPECT_TRUE(tracer.rdp({}).empty());
    std::vector<Vec2> line;
    for (int i = 0; i < 10; ++i)
        line.emplace_back(static_cast<float>(i), 2.0f * i);
    expectPoints(outline({{0, 0}, {9, 18}}), tracer.rdp(line));

    const struct
    {
        Vec2 p, s, e;
        float distance;
    } distances[] = {
        {{3, 4}, {0, 0}, {0, 9}, 3}, // vertical line
        {{3, 4}, {0, 1}, {9, 1}, 3}, // horizontal line
        {{0, 2}, {0, 0}, {2, 2}, std::sqrt(2.0f)},
    };
    for (const auto& d : distances)
        EXPECT_NEAR(d.distance, MarchingSquare::perpendicularDistance(d.p, d.s, d.e), 1e-5);
}
