// The tiled grid effects on a NodeGrid of a 256 x 256 window: the random
// orders are seeded permutations that repeat, the switched-off counts, the
// shuffled tiles' journeys, the fading sweeps, waves that replace depth,
// jumps in opposite phase, splits by the window size, the one-time shatter,
// and bad arguments (grids no tiled grid takes, positions outside the grid,
// non-finite amplitudes, a reused grid of another size or kind).

#include "kite/2d/grid/ActionTiledGrid.h"

#include "kite/2d/grid/ActionGrid3D.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/grid/TiledGrid3D.h"
#include "tests/2d/transitions/TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <limits>
#include <numeric>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Sizes compared exactly, side by side.
std::pair<float, float> actionTiledGridWh(const Size& s)
{
    // A pair compares with == on both floats with no tolerance, so a width off by one rounding
    // step already fails the check.
    return {s.width, s.height};
}

constexpr float kActionTiledGridPi = 3.1415927f;
// NaN fails each ordered comparison, so a range check written as "refuse if below 0 or past the
// end" would let it through. The tests pass it as a size, a position and an amplitude.
const float kActionTiledGridNaN = std::numeric_limits<float>::quiet_NaN();

// A tile counts as switched off only when all twelve coordinates are zero. One corner at the
// origin is not enough: tile (0, 0) has its bl there while whole, but its other corners are not.
// Negative zero passes as zero too.
bool isZero(const Quad3& q)
{
    for (const Vec3& v : {q.bl, q.br, q.tl, q.tr}) {
        if (v.x != 0 || v.y != 0 || v.z != 0)
            return false;
    }
    return true;
}

// Corners are matched by name, so a quad with the same four points in swapped corners is not
// equal.
bool equal(const Quad3& a, const Quad3& b)
{
    return a.bl == b.bl && a.br == b.br && a.tl == b.tl && a.tr == b.tr;
}

// The quad comes in by value, so the caller's copy keeps its place. Depth is left as it was.
Quad3 moved(Quad3 q, float dx, float dy)
{
    for (Vec3* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        v->x += dx;
        v->y += dy;
    }
    return q;
}

// Works on its own copy, because it sorts. Sorted, a permutation of 0 to count - 1 has i at index
// i; a duplicate shows up as a mismatch, as {0, 2, 2} has 2 at index 1. The size check comes first
// and keeps order[i] in range.
bool isPermutation(std::vector<unsigned int> order, unsigned int count)
{
    if (order.size() != count)
        return false;
    std::sort(order.begin(), order.end());
    for (unsigned int i = 0; i < count; ++i) {
        if (order[i] != i)
            return false;
    }
    return true;
}

// Each test gets one NodeGrid and starts its effects on it one after another, so an effect meets
// the grid that the one before it left behind. That is what the reuse tests build on.
class TiledEffectTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        TransitionFixture::SetUp();
        node = NodeGrid::create();
        // The fixture holds a reference of its own until TearDown, so the node outlives any
        // clearing of the autorelease pool during a test.
        node->retain();
    }

    void TearDown() override
    {
        // The teardown runs in the reverse order of SetUp: the node goes while what the base
        // fixture set up still stands.
        node->release();
        TransitionFixture::TearDown();
    }

    // Gives the grid the node has after the start, which may be a new one or a reused one. The
    // result is null both when the node has no grid and when its grid is not tiled, so the refusal
    // tests can check for null.
    TiledGrid3D* start(GridAction* effect)
    {
        effect->startWithTarget(node);
        return dynamic_cast<TiledGrid3D*>(node->getGrid());
    }

    // The tiles of a W x H grid whose current quad is all zero.
    static int offTiles(TiledGrid3D* grid, int w, int h)
    {
        // Vec2(i, j) is column i, row j. A tile that is merely shrunk still has non-zero corners
        // and is not counted.
        int off = 0;
        for (int i = 0; i < w; ++i) {
            for (int j = 0; j < h; ++j)
                off += isZero(grid->getTile(Vec2(i, j))) ? 1 : 0;
        }
        return off;
    }

    NodeGrid* node = nullptr;
};

} // namespace

TEST_F(TiledEffectTest, TurnOffTilesSwitchesOffTheFirstPartOfItsOrder)
{
    TurnOffTiles* effect = TurnOffTiles::create(1, Size(4, 5), 7);
    TiledGrid3D* grid = start(effect);
    ASSERT_NE(nullptr, grid);
    // An ASSERT, because the loop below reads entries 0 to 19 of the order and must not run on a
    // shorter one.
    ASSERT_TRUE(isPermutation(effect->getTilesOrder(), 20));

    // The count is the whole part of 20 * t: 0.52 gives 10.4 and so 10 tiles, 0.55 gives 11. The
    // last case steps back from 1 to 0.25, so an update must also switch tiles on again, from 20
    // off to 5.
    const struct
    {
        float t;
        int off;
    } cases[] = {{0, 0}, {0.5f, 10}, {0.52f, 10}, {0.55f, 11}, {1, 20}, {0.25f, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        effect->update(c.t);
        EXPECT_EQ(c.off, offTiles(grid, 4, 5));
        // The tiles off are exactly the first of the order.
        for (int i = 0; i < 20; ++i) {
            // A tile number is column * 5 + row, 5 being the grid's height: number 13 is column 2,
            // row 3. Both divisions are on integers, so pos is a whole cell.
            const unsigned int k = effect->getTilesOrder()[i];
            const Vec2 pos(k / 5, k % 5);
            // Checks both directions at once: entries before c.off must be zero and the rest must
            // not be. With c.off = 5, entries 0 to 4 are off and 5 to 19 are on.
            EXPECT_EQ(i < c.off, isZero(grid->getTile(pos))) << "order " << i;
            if (i >= c.off) {
                EXPECT_TRUE(equal(grid->getOriginalTile(pos), grid->getTile(pos)));
            }
        }
    }
}

TEST_F(TiledEffectTest, ASeedGivesTheSameOrderEveryTime)
{
    // The lambda returns the vector by value. The copy in first therefore stays as it was when the
    // same effect is started again and fills its order anew.
    auto turnOffOrder = [&](TurnOffTiles* effect) {
        start(effect);
        return effect->getTilesOrder();
    };
    auto shuffleOrder = [&](unsigned int seed) {
        ShuffleTiles* effect = ShuffleTiles::create(1, Size(6, 4), seed);
        start(effect);
        EXPECT_TRUE(isPermutation(effect->getTilesOrder(), 24));
        return effect->getTilesOrder();
    };

    TurnOffTiles* seeded = TurnOffTiles::create(1, Size(6, 4), 3);
    const auto first = turnOffOrder(seeded);
    // Moves the C generator on, so the equal order on the next line can only come from the seed
    // and not from the state the generator happened to be in.
    std::rand(); // whatever ran in between
    EXPECT_EQ(first, turnOffOrder(TurnOffTiles::create(1, Size(6, 4), 3)));
    EXPECT_EQ(first, turnOffOrder(seeded)); // the same object started again
    // Leaving the seed out must give the same order as passing 0.
    EXPECT_EQ(turnOffOrder(TurnOffTiles::create(1, Size(6, 4), 0)), turnOffOrder(TurnOffTiles::create(1, Size(6, 4))));
    EXPECT_EQ(shuffleOrder(11), shuffleOrder(11));

    // 4294967295 does not reseed: the order then follows the generator.
    std::srand(11);
    // The generator is put in a known state by hand, and the largest 32-bit seed must leave it
    // there. Setting the same state again then has to repeat the order.
    const auto unseeded = shuffleOrder(4294967295u);
    std::srand(11);
    EXPECT_EQ(unseeded, shuffleOrder(4294967295u));
    // Ties the two ways together: an effect seeded with 11 must draw the same numbers as one that
    // finds the generator just after srand(11).
    EXPECT_EQ(shuffleOrder(11), unseeded);
}

TEST_F(TiledEffectTest, ShuffledTilesTravelFromHomeToTheirTargetCells)
{
    ShuffleTiles* effect = ShuffleTiles::create(1, Size(4, 4), 5);
    // No order has been drawn yet, so there is no journey to report and the answer is a zero size
    // instead of a read from an empty list.
    EXPECT_EQ(actionTiledGridWh(Size(0, 0)), actionTiledGridWh(effect->getDelta(Size(1, 1)))); // before the first start
    TiledGrid3D* grid = start(effect);
    ASSERT_NE(nullptr, grid);
    const auto& order = effect->getTilesOrder();

    effect->update(0);
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(equal(grid->getOriginalTile(Vec2(k / 4, k % 4)), grid->getTile(Vec2(k / 4, k % 4))));

    effect->update(1);
    for (int k = 0; k < 16; ++k) {
        // Entry k of the order names the cell that tile k travels to, both numbered column * 4 +
        // row. If order[1] is 6, the tile at (0, 1) goes to (1, 2) and its delta is (1, 1),
        // counted in cells and not in points.
        const Vec2 home(k / 4, k % 4);
        const Vec2 target(order[k] / 4, order[k] % 4);
        const Size delta = effect->getDelta(Size(home.x, home.y));
        EXPECT_EQ(actionTiledGridWh(Size(target.x - home.x, target.y - home.y)), actionTiledGridWh(delta));
        // A step of 64 points: the tile covers its target cell.
        EXPECT_TRUE(equal(grid->getOriginalTile(target), grid->getTile(home))) << "tile " << k;
        // A permutation may leave a number in its place; such a tile has no way to go and must
        // stay still.
        if (order[k] == static_cast<unsigned int>(k)) {
            EXPECT_EQ(actionTiledGridWh(Size(0, 0)), actionTiledGridWh(delta));
        }
    }

    // Half way, in whole points.
    effect->update(0.5f);
    // Cells are 256 / 4 = 64 points, so at t = 0.5 each cell of the delta is worth 32 points: a
    // delta of (2, 1) moves the tile by (64, 32).
    const Size delta = effect->getDelta(Size(0, 0));
    const Quad3 half = moved(grid->getOriginalTile(Vec2(0, 0)), std::trunc(64 * delta.width * 0.5f),
                             std::trunc(64 * delta.height * 0.5f));
    EXPECT_TRUE(equal(half, grid->getTile(Vec2(0, 0))));

    // Covers one step past either end, a NaN, and a position so large that column * 4 + row no
    // longer fits an int. Each must be refused before it is turned into an index.
    for (const Size& outside : {Size(-1, 0), Size(4, 0), Size(0, 4), Size(kActionTiledGridNaN, 1), Size(1e9f, 1e9f)})
        EXPECT_EQ(actionTiledGridWh(Size(0, 0)), actionTiledGridWh(effect->getDelta(outside)));
}

TEST_F(TiledEffectTest, FadingSweepsSpareTheirFirstTiles)
{
    struct
    {
        const char* name;
        // The effect is made when its case runs, not when the table is built. All four sweeps
        // convert to FadeOutTRTiles*, so one table and one loop serve them.
        std::function<FadeOutTRTiles*()> make;
        float t;
        Vec2 pos;
        // These two flags are not opposites. A tile part of the way through the sweep is neither
        // off nor whole, as in the case of the far tile at t = 1, where both are false.
        bool off;
        bool whole;
    } cases[] = {
        {"TR at 0 whole", [] { return FadeOutTRTiles::create(1, Size(4, 4)); }, 0, Vec2(0, 0), false, true},
        {"TR (0, 0) off at once", [] { return FadeOutTRTiles::create(1, Size(4, 4)); }, 0.01f, Vec2(0, 0), true, false},
        {"TR far tile whole early", [] { return FadeOutTRTiles::create(1, Size(4, 4)); }, 0.1f, Vec2(3, 3), false, true},
        {"TR at 1 far tile shrunk", [] { return FadeOutTRTiles::create(1, Size(4, 4)); }, 1, Vec2(3, 3), false, false},
        {"BL (0, 0) whole at 1", [] { return FadeOutBLTiles::create(1, Size(4, 4)); }, 1, Vec2(0, 0), false, true},
        {"BL far tile off at 1", [] { return FadeOutBLTiles::create(1, Size(4, 4)); }, 1, Vec2(3, 3), true, false},
        {"Up row 0 off early", [] { return FadeOutUpTiles::create(1, Size(4, 4)); }, 0.01f, Vec2(2, 0), true, false},
        {"Down row 0 whole at 1", [] { return FadeOutDownTiles::create(1, Size(4, 4)); }, 1, Vec2(2, 0), false, true},
        {"Down top row off at 1", [] { return FadeOutDownTiles::create(1, Size(4, 4)); }, 1, Vec2(2, 3), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held through the base pointer, so start and update have to reach the overrides of the
        // derived sweeps for the Up, Down and BL cases to pass.
        FadeOutTRTiles* effect = c.make();
        TiledGrid3D* grid = start(effect);
        ASSERT_NE(nullptr, grid);
        effect->update(c.t);
        EXPECT_EQ(c.off, isZero(grid->getTile(c.pos)));
        EXPECT_EQ(c.whole, equal(grid->getOriginalTile(c.pos), grid->getTile(c.pos)));
    }
}

TEST_F(TiledEffectTest, FadingTilesShrinkTowardsTheirCentres)
{
    // Tile (1, 1) of FadeOutTRTiles at t = 0.5: d = (2 / 4)^6.
    FadeOutTRTiles* tr = FadeOutTRTiles::create(1, Size(4, 4));
    TiledGrid3D* grid = start(tr);
    tr->update(0.5f);
    // d is the share of the tile still showing: 0.5^6 = 1/64. With half a tile being 32 points,
    // shrink is 63/64 * 32 = 31.5, so the corners of tile (1, 1) go from 64 and 128 to 95.5 and
    // 96.5, one point apart around the centre at 96.
    const float d = std::pow(0.5f, 6.0f);
    const float shrink = (1 - d) * 32;
    const Quad3 q = grid->getTile(Vec2(1, 1));
    EXPECT_NEAR(64 + shrink, q.bl.x, 1e-3f);
    EXPECT_NEAR(64 + shrink, q.bl.y, 1e-3f);
    EXPECT_NEAR(128 - shrink, q.tr.x, 1e-3f);
    EXPECT_NEAR(128 - shrink, q.tr.y, 1e-3f);

    // FadeOutUpTiles shrinks vertically only.
    FadeOutUpTiles* up = FadeOutUpTiles::create(1, Size(4, 4));
    // The second start may put another grid on the node, so the pointer from the first effect must
    // not be used past this line.
    grid = start(up);
    up->update(0.5f); // row 1: (1 / 2)^6
    const Quad3 u = grid->getTile(Vec2(2, 1));
    // Column 2 spans 2 * 64 to 3 * 64. The x values are compared exactly because this sweep must
    // not touch them, while y shrinks by the same 31.5 as above.
    EXPECT_EQ(128, u.bl.x);
    EXPECT_EQ(192, u.tr.x);
    EXPECT_NEAR(64 + shrink, u.bl.y, 1e-3f);
    EXPECT_NEAR(128 - shrink, u.tr.y, 1e-3f);
}

TEST_F(TiledEffectTest, WavesReplaceDepthAndJumpsAlternate)
{
    JumpTiles3D* jump = JumpTiles3D::create(1, Size(4, 4), 2, 30);
    TiledGrid3D* grid = start(jump);
    jump->update(0.1f);
    // Two jumps at t = 0.1 give sin(0.4 * pi) = 0.951, so the lift is about 28.5. Tiles whose
    // column and row add up to an even number go up by it, as (0, 0) and (1, 1) do, and (1, 0)
    // goes down.
    const float sinz = std::sin(0.1f * kActionTiledGridPi * 2 * 2) * 30;
    EXPECT_NEAR(sinz, grid->getTile(Vec2(0, 0)).bl.z, 1e-4f);
    EXPECT_NEAR(-sinz, grid->getTile(Vec2(1, 0)).tr.z, 1e-4f);
    EXPECT_NEAR(sinz, grid->getTile(Vec2(1, 1)).tl.z, 1e-4f);

    // The waves continue on the lifted tiles and set their depth.
    ReuseGrid::create(1)->startWithTarget(node);
    WavesTiles3D* waves = WavesTiles3D::create(1, Size(4, 4), 1, 10);
    // The count of 1 set by ReuseGrid makes this start keep the grid, and the start uses the count
    // up, which the next line checks.
    EXPECT_EQ(grid, start(waves));
    EXPECT_EQ(0, grid->getReuseGrid());
    waves->update(0.25f);
    const Quad3 q = grid->getTile(Vec2(2, 1));
    // The phase comes from the tile's bl corner at (128, 64): 1.571 + 1.92 = 3.491, whose sine of
    // -0.342 gives a depth of about -3.4. All corners share it, so the tile stays flat. A lift of
    // -28.5 left over from the jump would show here if the wave were added to it.
    const float z = std::sin(0.25f * kActionTiledGridPi * 2 + (64 + 128) * 0.01f) * 10;
    for (const Vec3& v : {q.bl, q.br, q.tl, q.tr})
        EXPECT_NEAR(z, v.z, 1e-4f);
}

TEST_F(TiledEffectTest, SplitsMoveByTheWindowSize)
{
    SplitRows* one = SplitRows::create(1, 1);
    TiledGrid3D* grid = start(one);
    ASSERT_NE(nullptr, grid);
    one->update(1);
    // A single row is one tile as wide as the window. At t = 1 it has moved left by the full 256,
    // so its right edge stands at 0, just out of view.
    EXPECT_EQ(-256, grid->getTile(Vec2(0, 0)).bl.x);
    EXPECT_EQ(0, grid->getTile(Vec2(0, 0)).tr.x);

    SplitRows* two = SplitRows::create(1, 2);
    grid = start(two);
    two->update(0.5f);
    // Half of 256 is 128: row 0 goes left and row 1 right by that much.
    EXPECT_EQ(-128, grid->getTile(Vec2(0, 0)).bl.x);
    EXPECT_EQ(128, grid->getTile(Vec2(0, 1)).bl.x);
    EXPECT_EQ(128, grid->getTile(Vec2(0, 1)).bl.y); // rows move sideways only

    SplitCols* cols = SplitCols::create(1, 3);
    grid = start(cols);
    cols->update(0.25f);
    // A quarter of 256 is 64. Columns 0 and 2 move down and column 1 up; the top of column 2
    // starts at 256 and so ends at 192.
    EXPECT_EQ(-64, grid->getTile(Vec2(0, 0)).bl.y);
    EXPECT_EQ(64, grid->getTile(Vec2(1, 0)).bl.y);
    EXPECT_EQ(-64 + 256, grid->getTile(Vec2(2, 0)).tr.y);
    // The clone has to carry over the column count, held as a grid of 3 x 1.
    EXPECT_EQ(actionTiledGridWh(Size(3, 1)), actionTiledGridWh(cols->clone()->getGridSize()));
}

TEST_F(TiledEffectTest, ShakesStayInRangeAndShatterOnce)
{
    ShakyTiles3D* shaky = ShakyTiles3D::create(1, Size(3, 3), 2, true);
    TiledGrid3D* grid = start(shaky);
    shaky->update(0.5f);
    for (int k = 0; k < 9; ++k) {
        const Quad3 now = grid->getTile(Vec2(k / 3, k % 3));
        const Quad3 home = grid->getOriginalTile(Vec2(k / 3, k % 3));
        const Vec3 pairs[][2] = {{now.bl, home.bl}, {now.br, home.br}, {now.tl, home.tl}, {now.tr, home.tr}};
        for (const auto& p : pairs) {
            const Vec3 d = p[0] - p[1];
            for (float offset : {d.x, d.y, d.z}) {
                // A whole number equals its own floor. The offsets allowed are -2, -1, 0 and 1, so
                // the range of 2 is reached downwards but not upwards.
                EXPECT_EQ(std::floor(offset), offset);
                EXPECT_GE(offset, -2);
                EXPECT_LE(offset, 1);
            }
        }
    }

    ShatteredTiles3D* shattered = ShatteredTiles3D::create(1, Size(3, 3), 4, false);
    grid = start(shattered);
    shattered->update(0.1f);
    const Quad3 thrown = grid->getTile(Vec2(1, 1));
    // The last argument, false, keeps the throw in the plane of the window: depth must stay 0.
    EXPECT_EQ(0, thrown.bl.z);
    // The first update throws the tiles and later ones must leave them, otherwise the pieces would
    // jitter from frame to frame.
    shattered->update(0.9f);
    EXPECT_TRUE(equal(thrown, grid->getTile(Vec2(1, 1))));

    // A range of 0 leaves no offset to pick from, so the tiles must stay at home, and the effect
    // must get through its update all the same.
    ShatteredTiles3D* still = ShatteredTiles3D::create(1, Size(3, 3), 0, true);
    grid = start(still);
    still->update(0.5f);
    EXPECT_EQ(0, offTiles(grid, 3, 3));
    for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(equal(grid->getOriginalTile(Vec2(k / 3, k % 3)), grid->getTile(Vec2(k / 3, k % 3))));
}

TEST_F(TiledEffectTest, BadArgumentsAreRefusedOrIgnored)
{
    EXPECT_EQ(nullptr, WavesTiles3D::create(1, Size(2, 2), 1, kActionTiledGridNaN));
    EXPECT_EQ(nullptr, JumpTiles3D::create(1, Size(2, 2), 1, -INFINITY));

    // Grids no tiled grid takes: no grid, no order, nothing written.
    const Size sizes[] = {Size(0, 0), Size(-2, 3), Size(kActionTiledGridNaN, 2), Size(1.5f, 2), Size(200, 200)};
    // The last size is whole and positive but too big: 200 * 200 tiles of 4 vertices make 160000,
    // more than the 65536 that 16-bit indices can tell apart.
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        // Unlike a bad amplitude, a bad size does not stop create: the effect exists and the
        // refusal shows at its start. These two are kept by name because their orders are looked
        // at after the loop.
        TurnOffTiles* off = TurnOffTiles::create(1, size, 1);
        ShuffleTiles* shuffle = ShuffleTiles::create(1, size, 1);
        for (GridAction* effect : std::initializer_list<GridAction*> {
                 off, shuffle, ShakyTiles3D::create(1, size, 3, true), FadeOutTRTiles::create(1, size),
                 WavesTiles3D::create(1, size, 1, 5), JumpTiles3D::create(1, size, 1, 5)}) {
            EXPECT_EQ(nullptr, start(effect));
            // The node has no grid now, so both updates have to pass without reading one.
            effect->update(0.5f);
            effect->update(1);
        }
        EXPECT_TRUE(off->getTilesOrder().empty());
        EXPECT_TRUE(shuffle->getTilesOrder().empty());
        EXPECT_EQ(actionTiledGridWh(Size(0, 0)), actionTiledGridWh(shuffle->getDelta(Size(0, 0))));
    }
    // Zero rows make an empty grid, and four billion columns do not fit a signed 32-bit int.
    EXPECT_EQ(nullptr, start(SplitRows::create(1, 0)));
    EXPECT_EQ(nullptr, start(SplitCols::create(1, 4000000000u)));

    // Tile positions past the grid are ignored.
    TurnOffTiles* off = TurnOffTiles::create(1, Size(2, 2));
    TiledGrid3D* grid = start(off);
    // Column 2 is one past the end of a 2 x 2 grid. The effect has been started, so a real grid is
    // there that a bad position could damage; the count of 0 shows nothing was written.
    off->turnOffTile(Vec2(2, 0));
    off->turnOffTile(Vec2(-1, 1));
    off->turnOffTile(Vec2(kActionTiledGridNaN, 0));
    EXPECT_EQ(0, offTiles(grid, 2, 2));
}

TEST_F(TiledEffectTest, EffectsOnAReusedGridOfAnotherSizeOrKindStayInside)
{
    // A 2 x 2 tiled grid kept for reuse; bigger effects work on it unchanged.
    TurnOffTiles* first = TurnOffTiles::create(1, Size(2, 2));
    TiledGrid3D* grid = start(first);
    first->update(1);
    ReuseGrid::create(1)->startWithTarget(node);
    for (GridAction* effect : std::initializer_list<GridAction*> {
             TurnOffTiles::create(1, Size(8, 8)), ShuffleTiles::create(1, Size(8, 8), 2),
             FadeOutBLTiles::create(1, Size(8, 8)), SplitCols::create(1, 9), JumpTiles3D::create(1, Size(8, 8), 1, 3)}) {
        // The sizes differ, yet the kept grid must stay on the node instead of being swapped for
        // one that fits.
        EXPECT_EQ(grid, start(effect));
        // An 8 x 8 effect goes through 64 positions while the grid holds 4 tiles, so the others
        // must be dropped by the grid's own position check.
        effect->update(0.5f);
        effect->update(1);
    }
    // The count is still 1 after five starts: an effect that does not fit the grid does not use it
    // up.
    EXPECT_EQ(1, grid->getReuseGrid());

    // A mesh of shared vertices kept for reuse: tiled effects find no tiles.
    NodeGrid* other = NodeGrid::create();
    Waves3D::create(1, Size(2, 2), 1, 5)->startWithTarget(other);
    for (GridAction* effect : std::initializer_list<GridAction*> {
             ShuffleTiles::create(1, Size(2, 2), 2), FadeOutUpTiles::create(1, Size(2, 2))}) {
        // Keeps the mesh on the node so that the tiled effect cannot bring its own grid. The cast
        // below then gives null, and the updates must cope with a grid that is there but has no
        // tiles.
        ReuseGrid::create(1)->startWithTarget(other);
        effect->startWithTarget(other);
        ASSERT_NE(nullptr, other->getGrid());
        EXPECT_EQ(nullptr, dynamic_cast<TiledGrid3D*>(other->getGrid()));
        effect->update(0.5f);
        effect->update(1);
    }
}
