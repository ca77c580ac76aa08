// The 3D grid effects on a NodeGrid of a 256 x 256 window: vertices at
// chosen progress values against the effects' formulas, the lens computed
// only when moved, the shake's offsets, the page curl's depth and its last
// frame, clones, and bad arguments (non-finite amplitudes refused, grid
// sizes no grid takes, a reused grid smaller than the effect).

#include "kite/2d/grid/ActionGrid3D.h"

#include "kite/2d/grid/Grid3D.h"
#include "kite/2d/grid/NodeGrid.h"
#include "tests/2d/transitions/TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <limits>

using namespace kite;
using namespace kite::test;

namespace {

// Sizes compared exactly, side by side.
std::pair<float, float> wh(const Size& s)
{
    return {s.width, s.height};
}

constexpr float kActionGrid3DPi = 3.1415927f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test gets its own NodeGrid with no grid on it. Effects are started on the node directly and
// driven by calling update with a chosen progress, so no scene or frame loop takes part.
class GridEffect3DTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        TransitionFixture::SetUp();
        node = NodeGrid::create();
        // create hands back an autoreleased node; this reference keeps it alive for the whole
        // test, and TearDown gives it back before the base fixture is taken down.
        node->retain();
    }

    void TearDown() override
    {
        node->release();
        TransitionFixture::TearDown();
    }

    // Starts the effect on the node; the node's grid as a Grid3D.
    Grid3D* start(GridAction* effect)
    {
        // The cast gives null both when the node has no grid and when its grid is of another kind,
        // so a test that must tell these apart has to ask the node itself.
        effect->startWithTarget(node);
        return dynamic_cast<Grid3D*>(node->getGrid());
    }

    NodeGrid* node = nullptr;
};

// One row of the vertex table: the effect is started fresh, brought to progress t, and the vertex
// at pos is read. pos is a grid index, while expected is in points, so on a 4 x 4 grid index (1,
// 2) rests at (64, 128).
struct VertexCase
{
    const char* name;
    // A factory rather than an effect, because the table is built during static initialization,
    // before any fixture has run SetUp.
    std::function<GridAction*()> make;
    float t;
    Vec2 pos;
    Vec3 expected;
};

// 4 x 4 grids over 256 points: a step of 64.
const Size k4x4(4, 4);

// Expected depth of a convex lens with the default effect of 0.7, for a point r away from the
// centre. It needs 0 <= r < radius, since the logarithm has no finite value at the rim. For r =
// 90.51 and radius 100: the ratio 0.0949 to the power 0.7 is 0.192, newR is 19.2 and the depth
// about 13.5.
float lensDepth(float r, float radius)
{
    const float newR = std::exp(std::log((radius - r) / radius) * 0.7f) * radius;
    return 0.7f * newR;
}

// Turns v about c by angle in radians, clockwise for a positive angle with y upwards: a point
// straight above c goes to its right at a quarter turn.
Vec3 twirled(const Vec2& v, const Vec2& c, float angle)
{
    return Vec3(c.x + (std::sin(angle) * (v.y - c.y) + std::cos(angle) * (v.x - c.x)),
                c.y + (std::cos(angle) * (v.y - c.y) - std::sin(angle) * (v.x - c.x)), 0);
}

// 256 * (1 - 0.7071), about 74.98 points.
const float kFlipD = 256 * (1 - std::cos(kActionGrid3DPi / 4)); // dx or dy of a flip at t = 0.5
const float kRippleR = std::sqrt(2.0f) * 64; // vertex (1, 1) to the centre
// How far vertex (1, 1) lies inside a ripple of radius 100: 100 - 90.51 = 9.49. The ripple fades
// with the square of this over the radius, so the expected height there is small.
const float kRippleS = 100 - kRippleR;
const float kTwirlAngle = 10 * 0.1f * (std::sqrt(8.0f) * std::cos(0.25f * kActionGrid3DPi * 2 + 1.5707964f));
// The moved x of vertex (1, 2) in the vertical wave: 64 + sin(1.28 + pi / 2) * 8, about 66.29. The
// case with both waves feeds this value, not 64, into the sine for y.
const float kWavesX = 64 + std::sin(128 * 0.01f + 0.25f * kActionGrid3DPi * 2) * 8;

// The rows use the computed constants above, which must stay ahead of the table in this file, as
// globals are initialized in order of definition. Worked row: Waves3D at 0 reads index (2, 3), at
// rest at (128, 192), so its height is sin(3.2) * 10, about -0.58.
const VertexCase kVertexCases[] = {
    {"Waves3D at 0 is already displaced", [] { return Waves3D::create(1, k4x4, 2, 10); }, 0, Vec2(2, 3),
     Vec3(128, 192, std::sin(320 * 0.01f) * 10)},
    {"Waves3D at 0.25", [] { return Waves3D::create(1, k4x4, 2, 10); }, 0.25f, Vec2(1, 2),
     Vec3(64, 128, std::sin(0.25f * kActionGrid3DPi * 2 * 2 + 192 * 0.01f) * 10)},
    {"FlipX3D at 0 leaves the corner", [] { return FlipX3D::create(1); }, 0, Vec2(1, 0), Vec3(256, 0, 0)},
    {"FlipX3D at 0.5, near corner", [] { return FlipX3D::create(1); }, 0.5f, Vec2(0, 0), Vec3(kFlipD, 0, 64)},
    {"FlipX3D at 0.5, near top", [] { return FlipX3D::create(1); }, 0.5f, Vec2(0, 1), Vec3(kFlipD, 256, 64)},
    {"FlipX3D at 0.5, far corner", [] { return FlipX3D::create(1); }, 0.5f, Vec2(1, 1),
     Vec3(256 - kFlipD, 256, -64)},
    {"FlipY3D at 0.5, near corner", [] { return FlipY3D::create(1); }, 0.5f, Vec2(0, 0), Vec3(0, kFlipD, 64)},
    {"FlipY3D at 0.5, right bottom", [] { return FlipY3D::create(1); }, 0.5f, Vec2(1, 0), Vec3(256, kFlipD, 64)},
    {"FlipY3D at 0.5, far corner", [] { return FlipY3D::create(1); }, 0.5f, Vec2(1, 1),
     Vec3(256, 256 - kFlipD, -64)},
    {"Lens3D inside the radius", [] { return Lens3D::create(1, k4x4, Vec2(128, 128), 100); }, 0, Vec2(1, 1),
     Vec3(64, 64, lensDepth(kRippleR, 100))},
    {"Lens3D at the centre", [] { return Lens3D::create(1, k4x4, Vec2(128, 128), 100); }, 0, Vec2(2, 2),
     Vec3(128, 128, 0)},
    {"Lens3D outside the radius", [] { return Lens3D::create(1, k4x4, Vec2(128, 128), 100); }, 0, Vec2(0, 0),
     Vec3(0, 0, 0)},
    {"Ripple3D inside the radius", [] { return Ripple3D::create(1, k4x4, Vec2(128, 128), 100, 1, 5); }, 0.5f,
     Vec2(1, 1), Vec3(64, 64, std::sin(kRippleS * 0.1f + 0.5f * kActionGrid3DPi * 2) * 5 * std::pow(kRippleS / 100, 2.0f))},
    {"Ripple3D outside the radius", [] { return Ripple3D::create(1, k4x4, Vec2(128, 128), 100, 1, 5); }, 0.5f,
     Vec2(0, 0), Vec3(0, 0, 0)},
    {"Ripple3D with radius 0", [] { return Ripple3D::create(1, k4x4, Vec2(128, 128), 0, 1, 5); }, 0.3f,
     Vec2(2, 2), Vec3(128, 128, 0)},
    {"Liquid interior", [] { return Liquid::create(1, k4x4, 1, 8); }, 0.25f, Vec2(1, 2),
     Vec3(64 + std::sin(0.25f * kActionGrid3DPi * 2 + 0.64f) * 8, 128 + std::sin(0.25f * kActionGrid3DPi * 2 + 1.28f) * 8, 0)},
    {"Liquid border", [] { return Liquid::create(1, k4x4, 1, 8); }, 0.25f, Vec2(0, 2), Vec3(0, 128, 0)},
    {"Liquid on a 1 x n grid", [] { return Liquid::create(1, Size(1, 4), 1, 8); }, 0.25f, Vec2(1, 2),
     Vec3(256, 128, 0)},
    {"Waves horizontal", [] { return Waves::create(1, k4x4, 1, 8, true, false); }, 0.25f, Vec2(1, 2),
     Vec3(64, 128 + std::sin(64 * 0.01f + 0.25f * kActionGrid3DPi * 2) * 8, 0)},
    {"Waves vertical", [] { return Waves::create(1, k4x4, 1, 8, false, true); }, 0.25f, Vec2(1, 2),
     Vec3(kWavesX, 128, 0)},
    {"Waves both, y from the moved x", [] { return Waves::create(1, k4x4, 1, 8, true, true); }, 0.25f, Vec2(1, 2),
     Vec3(kWavesX, 128 + std::sin(kWavesX * 0.01f + 0.25f * kActionGrid3DPi * 2) * 8, 0)},
    {"Waves neither", [] { return Waves::create(1, k4x4, 1, 8, false, false); }, 0.25f, Vec2(1, 2),
     Vec3(64, 128, 0)},
    {"Twirl grid centre", [] { return Twirl::create(1, k4x4, Vec2(100, 90), 1, 10); }, 0.25f, Vec2(2, 2),
     Vec3(128, 128, 0)},
    {"Twirl corner", [] { return Twirl::create(1, k4x4, Vec2(128, 128), 1, 10); }, 0.25f, Vec2(0, 0),
     twirled(Vec2(0, 0), Vec2(128, 128), kTwirlAngle)},
};

} // namespace

TEST_F(GridEffect3DTest, VerticesFollowTheEffectsFormulas)
{
    for (const VertexCase& c : kVertexCases) {
        SCOPED_TRACE(c.name);
        GridAction* effect = c.make();
        // An ASSERT leaves the whole test, so a factory that returns null also skips the rows
        // after it; the trace names the row at fault.
        ASSERT_NE(nullptr, effect);
        // The rows share one node, yet distortions do not add up: without a ReuseGrid in between,
        // each start installs a fresh, flat grid.
        Grid3D* grid = start(effect);
        ASSERT_NE(nullptr, grid);
        EXPECT_TRUE(grid->isActive());
        effect->update(c.t);
        const Vec3 v = grid->getVertex(c.pos);
        EXPECT_NEAR(c.expected.x, v.x, 1e-3f);
        EXPECT_NEAR(c.expected.y, v.y, 1e-3f);
        EXPECT_NEAR(c.expected.z, v.z, 1e-3f);
    }
}

TEST_F(GridEffect3DTest, LensIsRecomputedOnlyAfterItMoves)
{
    Lens3D* lens = Lens3D::create(1, k4x4, Vec2(128, 128), 100);
    Grid3D* grid = start(lens);
    lens->update(0);
    const float first = grid->getVertex(Vec2(1, 1)).z;
    EXPECT_GT(first, 0);

    // Changing the strength alone does not mark the lens for recomputing, and neither does setting
    // the position it already has. The depth therefore stays exactly equal, which is why the check
    // below has no tolerance.
    lens->setLensEffect(0.2f);
    lens->setPosition(Vec2(128, 128)); // same point: still clean
    lens->update(0.5f);
    EXPECT_EQ(first, grid->getVertex(Vec2(1, 1)).z);

    lens->setConcave(true);
    // A real move triggers the recompute, which also picks up the concave flag set just before.
    // Vertex (2, 2) is now 90.51 from the centre, still inside the radius of 100, and its depth
    // turns negative.
    lens->setPosition(Vec2(64, 64));
    lens->update(0.5f);
    EXPECT_EQ(0, grid->getVertex(Vec2(1, 1)).z); // now the centre
    EXPECT_LT(grid->getVertex(Vec2(2, 2)).z, 0);
}

TEST_F(GridEffect3DTest, ShakeOffsetsAreWholePointsWithinTheRange)
{
    for (bool shakeZ : {false, true}) {
        Shaky3D* shaky = Shaky3D::create(1, k4x4, 3, shakeZ);
        Grid3D* grid = start(shaky);
        shaky->update(0.5f);
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                // Subtracting the resting position leaves the bare offset. The resting coordinates
                // are small whole numbers, so the float difference is exact and can be tested for
                // wholeness.
                const Vec3 d = grid->getVertex(Vec2(i, j)) - grid->getOriginalVertex(Vec2(i, j));
                for (float offset : {d.x, d.y, d.z}) {
                    EXPECT_EQ(std::floor(offset), offset);
                    EXPECT_GE(offset, -3);
                    // The range is half open: a range of 3 gives the six values -3 to 2, and 3
                    // itself does not occur.
                    EXPECT_LE(offset, 2);
                }
                if (!shakeZ) {
                    EXPECT_EQ(0, d.z);
                }
            }
        }
    }
    // A range of 0 leaves no offsets to choose from, so the vertex must stay exactly at rest, even
    // with z shaking switched on.
    Shaky3D* still = Shaky3D::create(1, k4x4, 0, true);
    Grid3D* grid = start(still);
    still->update(0.5f);
    EXPECT_EQ(grid->getOriginalVertex(Vec2(3, 1)), grid->getVertex(Vec2(3, 1)));
}

TEST_F(GridEffect3DTest, PageTurnStaysInFrontAndEndsWithAFinitePage)
{
    PageTurn3D* page = PageTurn3D::create(1, Size(8, 8));
    Grid3D* grid = start(page);
    ASSERT_NE(nullptr, grid);
    // The turning page folds over itself, so its near part has to hide the far part whatever the
    // drawing order.
    EXPECT_TRUE(grid->getNeedDepthTestForBlit());

    // Both ends are included, and 0.999 sits just before the last frame, so the approach to the
    // end is checked as well as the end itself.
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 0.999f, 1.0f}) {
        SCOPED_TRACE(t);
        page->update(t);
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 8; ++j) {
                const Vec3 v = grid->getVertex(Vec2(i, j));
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
                EXPECT_GE(v.z, 0.5f);
            }
            // The left edge stays where it is.
            EXPECT_EQ(0, grid->getVertex(Vec2(0, i)).x);
            // The outer index doubles as the row here, which works only because the grid is
            // square; a step is 256 / 8 = 32 points.
            EXPECT_NEAR(i * 32.0f, grid->getVertex(Vec2(0, i)).y, 1e-3f);
        }
    }
    // At the end the page is rolled onto its left edge: x 0 everywhere, and
    // each point at its distance from the apex (y = -381.25) above it.
    const Vec3 corner = grid->getVertex(Vec2(8, 8));
    EXPECT_EQ(0, corner.x);
    // The corner starts at (256, 256), which is 256 + 381.25 = 637.25 above the apex. Its distance
    // from the apex is about 686.75, so it ends near y = 305.5, above the page's old top edge.
    EXPECT_NEAR(std::sqrt(256.0f * 256 + 637.25f * 637.25f) - 381.25f, corner.y, 1e-2f);
}

TEST_F(GridEffect3DTest, ClonesComeBackWithDefaultRates)
{
    Waves3D* waves = Waves3D::create(2, k4x4, 3, 12);
    // The rate is running state and not a creation argument, so the clone must return to 1 while
    // amplitude, duration and grid size carry over.
    waves->setAmplitudeRate(0.5f);
    Waves3D* copy = waves->clone();
    EXPECT_EQ(1.0f, copy->getAmplitudeRate());
    EXPECT_EQ(12.0f, copy->getAmplitude());
    EXPECT_EQ(2.0f, copy->getDuration());
    EXPECT_EQ(wh(k4x4), wh(copy->getGridSize()));

    Lens3D* lens = Lens3D::create(1, k4x4, Vec2(5, 6), 50);
    lens->setLensEffect(0.1f);
    Lens3D* lensCopy = lens->clone();
    EXPECT_EQ(0.7f, lensCopy->getLensEffect());
    EXPECT_EQ(Vec2(5, 6), lensCopy->getPosition());

    EXPECT_NE(nullptr, FlipY3D::create(1)->clone());
    // A flip works on a single tile, so any other grid size is refused at init.
    EXPECT_FALSE(FlipX3D::create(1)->initWithSize(Size(2, 1), 1));
}

TEST_F(GridEffect3DTest, NonFiniteArgumentsAreRefused)
{
    const Vec2 nanPos(kNaN, 0);
    EXPECT_EQ(nullptr, Waves3D::create(1, k4x4, 1, kNaN));
    EXPECT_EQ(nullptr, Waves3D::create(1, k4x4, 1, INFINITY));
    EXPECT_EQ(nullptr, Lens3D::create(1, k4x4, nanPos, 10));
    EXPECT_EQ(nullptr, Lens3D::create(1, k4x4, Vec2(1, 1), kNaN));
    EXPECT_EQ(nullptr, Ripple3D::create(1, k4x4, Vec2(1, 1), 10, 1, kNaN));
    EXPECT_EQ(nullptr, Ripple3D::create(1, k4x4, nanPos, 10, 1, 1));
    EXPECT_EQ(nullptr, Liquid::create(1, k4x4, 1, kNaN));
    EXPECT_EQ(nullptr, Waves::create(1, k4x4, 1, kNaN, true, true));
    EXPECT_EQ(nullptr, Twirl::create(1, k4x4, nanPos, 1, 1));
    EXPECT_EQ(nullptr, Twirl::create(1, k4x4, Vec2(1, 1), 1, kNaN));

    Waves3D* waves = Waves3D::create(1, k4x4, 1, 5);
    // The setters drop a non-finite value and keep the old one, 5 and 1 here; otherwise a NaN
    // would spread into every vertex at the next update.
    waves->setAmplitude(kNaN);
    waves->setAmplitudeRate(kNaN);
    EXPECT_EQ(5.0f, waves->getAmplitude());
    EXPECT_EQ(1.0f, waves->getAmplitudeRate());
    Grid3D* grid = start(waves);
    waves->update(0.3f);
    EXPECT_TRUE(std::isfinite(grid->getVertex(Vec2(2, 2)).z));
}

TEST_F(GridEffect3DTest, GridSizesNoGridTakesInstallNothing)
{
    // In turn: empty, negative, not a number, fractional, and too large with 160000 tiles.
    const Size sizes[] = {Size(0, 0), Size(-3, 2), Size(kNaN, 2), Size(2.5f, 2), Size(400, 400)};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        std::function<GridAction*()> makers[] = {
            [&] { return Waves3D::create(1, size, 1, 5); },
            [&] { return PageTurn3D::create(1, size); },
            [&] { return Twirl::create(1, size, Vec2(1, 1), 1, 5); },
            [&] { return Liquid::create(1, size, 1, 5); },
        };
        for (auto& make : makers) {
            GridAction* effect = make();
            // Creation still succeeds with these sizes; the refusal comes only at start, when the
            // grid would be made.
            ASSERT_NE(nullptr, effect);
            EXPECT_EQ(nullptr, start(effect));
            // The effect may still be stepped through its duration, so update has to cope with a
            // node that has no grid.
            effect->update(0.5f);
            effect->update(1.0f);
            // Asks the node itself, because start would also return null for a grid of another
            // kind.
            EXPECT_EQ(nullptr, node->getGrid());
        }
    }
}

TEST_F(GridEffect3DTest, AnEffectLargerThanTheReusedGridStaysInside)
{
    Waves3D* first = Waves3D::create(1, Size(2, 2), 1, 5);
    Grid3D* grid = start(first);
    first->update(1);
    ReuseGrid::create(1)->startWithTarget(node);

    // Another size: no reuse, no new grid; the bigger passes stay on the 2 x 2
    // mesh (the sanitizer build checks no read or write past it).
    for (GridAction* effect : std::initializer_list<GridAction*> {
             Waves3D::create(1, Size(8, 8), 1, 5), Twirl::create(1, Size(8, 8), Vec2(), 1, 5),
             PageTurn3D::create(1, Size(8, 8)), Liquid::create(1, Size(8, 8), 1, 5)}) {
        EXPECT_EQ(grid, start(effect));
        // Each effect loops over its own 8 x 8 size, so it asks for indices up to 8 on a mesh
        // whose last index is 2.
        effect->update(0.5f);
    }
    // The reuse count was never spent, as none of the four effects matched the grid's size.
    EXPECT_EQ(1, grid->getReuseGrid());
}

// A flip run to its end leaves the picture mirrored; a reused grid flipped
// again swings the other side out and turns the picture back.
TEST_F(GridEffect3DTest, AFlipOfAMirroredReusedGridTurnsItBack)
{
    struct Case
    {
        const char* name;
        std::function<GridAction*()> make;
        Vec2 nearCorner, farCorner;
        Vec3 nearVertex, farVertex;
    };
    // After the first flip, vertex (1, 0) lies at x = 0 and vertex (0, 0) at x = 256. Halfway
    // through the second flip they stand at about 75 and 181, so the near and far corners have
    // swapped compared with a flip of a flat grid.
    const Case cases[] = {
        {"FlipX3D", [] { return FlipX3D::create(1); }, Vec2(1, 0), Vec2(0, 0), Vec3(kFlipD, 0, 63),
         Vec3(256 - kFlipD, 0, -63)},
        {"FlipY3D", [] { return FlipY3D::create(1); }, Vec2(0, 1), Vec2(0, 0), Vec3(0, kFlipD, 63),
         Vec3(0, 256 - kFlipD, -63)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridAction* first = c.make();
        Grid3D* grid = start(first);
        ASSERT_NE(nullptr, grid);
        first->update(1);
        ReuseGrid::create(1)->startWithTarget(node);
        GridAction* second = c.make();
        EXPECT_EQ(grid, start(second));
        second->update(0.5f);
        for (const auto& [corner, expected] : {std::make_pair(c.nearCorner, c.nearVertex),
                                               std::make_pair(c.farCorner, c.farVertex)}) {
            const Vec3 v = grid->getVertex(corner);
            EXPECT_NEAR(expected.x, v.x, 1e-3f) << corner.x << "," << corner.y;
            EXPECT_NEAR(expected.y, v.y, 1e-3f) << corner.x << "," << corner.y;
            EXPECT_NEAR(expected.z, v.z, 1e-3f) << corner.x << "," << corner.y;
        }
        // Drops the mirrored grid, so the next case starts on a node without one.
        node->setGrid(nullptr);
    }
}
