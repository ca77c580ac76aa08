// The grid action framework: installing a grid at start, continuing on a
// grid left for reuse, refused reuses, StopGrid and ReuseGrid, the reverse,
// and targets that are not NodeGrids or hold a grid of the other kind.

#include "kite/2d/grid/ActionGrid.h"
#include "kite/2d/grid/Grid3D.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/grid/TiledGrid3D.h"
#include "tests/2d/transitions/TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>

using namespace kite;
using namespace kite::test;

namespace {

const std::array<uint8_t, 4> kRed = {255, 0, 0, 255};

// Moves every vertex right by `dx` times the progress, from its original place.
class ShiftVertices : public Grid3DAction
{
public:
    static ShiftVertices* create(float duration, const Size& gridSize, float dx)
    {
        auto* action = new (std::nothrow) ShiftVertices();
        action->initWithDuration(duration, gridSize);
        action->_dx = dx;
        action->autorelease();
        return action;
    }
    ShiftVertices* clone() const override { return create(_duration, _gridSize, _dx); }
    void update(float t) override
    {
        for (int i = 0; i <= _gridSize.width; ++i)
            for (int j = 0; j <= _gridSize.height; ++j) {
                Vec3 v = getOriginalVertex(Vec2(i, j));
                v.x += _dx * t;
                setVertex(Vec2(i, j), v);
            }
    }

private:
    float _dx = 0;
};

// Lifts every tile by `dz` times the progress.
class LiftTiles : public TiledGrid3DAction
{
public:
    static LiftTiles* create(float duration, const Size& gridSize, float dz)
    {
        auto* action = new (std::nothrow) LiftTiles();
        action->initWithDuration(duration, gridSize);
        action->_dz = dz;
        action->autorelease();
        return action;
    }
    LiftTiles* clone() const override { return create(_duration, _gridSize, _dz); }
    void update(float t) override
    {
        for (int i = 0; i < _gridSize.width; ++i)
            for (int j = 0; j < _gridSize.height; ++j) {
                Quad3 q = getOriginalTile(Vec2(i, j));
                q.bl.z += _dz * t;
                q.br.z += _dz * t;
                q.tl.z += _dz * t;
                q.tr.z += _dz * t;
                setTile(Vec2(i, j), q);
            }
    }

private:
    float _dz = 0;
};

class ActionGridTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        TransitionFixture::SetUp();
        node = NodeGrid::create();
        node->retain();
    }
    void TearDown() override
    {
        // Gone before the Director ends: its group command holds a queue of
        // the Director's renderer.
        node->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        TransitionFixture::TearDown();
    }

    // Starts the action on the node and brings it to progress t.
    static void runTo(FiniteTimeAction* action, Node* target, float t)
    {
        action->startWithTarget(target);
        action->update(t);
    }

    Grid3D* grid3D() { return dynamic_cast<Grid3D*>(node->getGrid()); }

    NodeGrid* node = nullptr;
};

TEST_F(ActionGridTest, StartInstallsAnActiveGridOfItsKind)
{
    runTo(ShiftVertices::create(1, Size(2, 2), 10), node, 0.5f);
    ASSERT_NE(nullptr, grid3D());
    EXPECT_TRUE(node->getGrid()->isActive());
    EXPECT_TRUE(Size(2, 2).equals(node->getGrid()->getGridSize()));
    EXPECT_EQ(Vec3(5 + kSize, 0, 0), grid3D()->getVertex(Vec2(2, 0)));

    runTo(LiftTiles::create(1, Size(3, 1), 8), node, 1);
    auto* tiles = dynamic_cast<TiledGrid3D*>(node->getGrid());
    ASSERT_NE(nullptr, tiles);
    EXPECT_TRUE(tiles->isActive());
    EXPECT_EQ(8, tiles->getTile(Vec2(2, 0)).tr.z);
}

TEST_F(ActionGridTest, ANewEffectStartsAFreshGridUnlessReuseIsAsked)
{
    runTo(ShiftVertices::create(1, Size(2, 2), 10), node, 1);
    GridBase* first = node->getGrid();
    first->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Without ReuseGrid: a new grid from the undistorted picture; the first is off and let go.
    runTo(ShiftVertices::create(1, Size(2, 2), 10), node, 0);
    EXPECT_NE(first, node->getGrid());
    EXPECT_FALSE(first->isActive());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_EQ(Vec3(0, 0, 0), grid3D()->getVertex(Vec2(0, 0)));
    first->release();

    // With ReuseGrid(1): the next effect continues from the picture left.
    runTo(ShiftVertices::create(1, Size(2, 2), 10), node, 1);
    GridBase* second = node->getGrid();
    runTo(ReuseGrid::create(1), node, 1);
    EXPECT_EQ(1, second->getReuseGrid());
    runTo(ShiftVertices::create(1, Size(2, 2), 10), node, 0.5f);
    EXPECT_EQ(second, node->getGrid());
    EXPECT_EQ(0, second->getReuseGrid());
    EXPECT_EQ(Vec3(15, 0, 0), grid3D()->getVertex(Vec2(0, 0)));

    // The count used up, the next one is fresh again.
    runTo(ShiftVertices::create(1, Size(2, 2), 10), node, 0);
    EXPECT_NE(second, node->getGrid());
}

TEST_F(ActionGridTest, AReuseThatCannotBeHonouredLeavesTheGridUnchanged)
{
    // Each case: what happens between the first effect and ReuseGrid(1), and
    // the next effect's grid size. The next effect neither reuses nor installs.
    const struct
    {
        const char* name;
        bool stopBeforeReuse;
        bool stopAfterReuse;
        Size nextSize;
        int countAfter;
    } cases[] = {
        {"other size", false, false, Size(3, 3), 1},
        {"stopped after reuse", false, true, Size(2, 2), 1},
        {"stopped before reuse", true, false, Size(2, 2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runTo(ShiftVertices::create(1, Size(2, 2), 10), node, 1);
        GridBase* grid = node->getGrid();
        if (c.stopBeforeReuse)
            runTo(StopGrid::create(), node, 1);
        runTo(ReuseGrid::create(1), node, 1);
        if (c.stopAfterReuse)
            runTo(StopGrid::create(), node, 1);
        EXPECT_EQ(c.countAfter, grid->getReuseGrid());

        const Vec3 before = grid3D()->getOriginalVertex(Vec2(0, 0));
        runTo(ShiftVertices::create(1, c.nextSize, 10), node, 0.5f);
        if (c.countAfter > 0) {
            EXPECT_EQ(grid, node->getGrid());
            EXPECT_EQ(c.countAfter, grid->getReuseGrid());
            EXPECT_EQ(before, grid3D()->getOriginalVertex(Vec2(0, 0)));
        } else {
            // Nothing left to reuse: a fresh grid as usual.
            EXPECT_NE(grid, node->getGrid());
        }
        node->setGrid(nullptr);
    }
}

TEST_F(ActionGridTest, StopGridAndReuseGridLeaveAMissingOrInactiveGridAlone)
{
    runTo(StopGrid::create(), node, 1);
    runTo(ReuseGrid::create(3), node, 1);
    EXPECT_EQ(nullptr, node->getGrid());

    runTo(ShiftVertices::create(1, Size(1, 1), 10), node, 1);
    GridBase* grid = node->getGrid();
    runTo(StopGrid::create(), node, 1);
    EXPECT_EQ(grid, node->getGrid());
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(Vec3(10, 0, 0), grid3D()->getVertex(Vec2(0, 0)));
    runTo(ReuseGrid::create(3), node, 1);
    EXPECT_EQ(0, grid->getReuseGrid());

    // Counts held at the ends of their range.
    grid->setActive(true);
    runTo(ReuseGrid::create(INT_MAX), node, 1);
    runTo(ReuseGrid::create(INT_MAX), node, 1);
    EXPECT_EQ(INT_MAX, grid->getReuseGrid());

    // Clones and reverses are the same instant actions.
    EXPECT_NE(nullptr, dynamic_cast<StopGrid*>(StopGrid::create()->reverse()));
    ReuseGrid* reuse = ReuseGrid::create(2)->clone();
    grid->setReuseGrid(0);
    runTo(reuse, node, 1);
    EXPECT_EQ(2, grid->getReuseGrid());
}

TEST_F(ActionGridTest, TheReverseRunsFromTheEndStateToTheStart)
{
    ActionInterval* reverse = ShiftVertices::create(1, Size(1, 1), 10)->reverse();
    ASSERT_NE(nullptr, reverse);
    runTo(reverse, node, 0);
    EXPECT_EQ(Vec3(10, 0, 0), grid3D()->getVertex(Vec2(0, 0)));
    reverse->update(1);
    EXPECT_EQ(Vec3(0, 0, 0), grid3D()->getVertex(Vec2(0, 0)));
}

TEST_F(ActionGridTest, OtherTargetsAndGridsOfTheOtherKindAreNotTouched)
{
    // A plain node: the effect runs its time and installs nothing.
    Node* plain = Node::create();
    ShiftVertices* shift = ShiftVertices::create(0.5f, Size(1, 1), 10);
    shift->startWithTarget(plain);
    shift->step(0);
    shift->step(0.5f);
    EXPECT_TRUE(shift->isDone());
    runTo(StopGrid::create(), plain, 1);
    runTo(ReuseGrid::create(1), plain, 1);

    // A tiled grid left for reuse: the vertex accessors find no Grid3D.
    runTo(LiftTiles::create(1, Size(1, 1), 8), node, 1);
    auto* tiles = dynamic_cast<TiledGrid3D*>(node->getGrid());
    ASSERT_NE(nullptr, tiles);
    runTo(ReuseGrid::create(1), node, 1);
    ShiftVertices* onTiles = ShiftVertices::create(1, Size(1, 1), 10);
    runTo(onTiles, node, 1);
    EXPECT_EQ(tiles, node->getGrid());
    EXPECT_EQ(Vec3::ZERO, onTiles->getOriginalVertex(Vec2(0, 0)));
    EXPECT_EQ(Vec3(0, 0, 8), tiles->getTile(Vec2(0, 0)).bl);
}

TEST_F(ActionGridTest, SequencedThroughTheDirectorAStopShowsThePlainNodeAgain)
{
    Scene* scene = Scene::create();
    scene->addChild(node);
    node->addChild(LayerColor::create(Color4B(255, 0, 0, 255), kSize / 2, kSize));
    start(scene);
    const std::vector<uint8_t> plain = GLTestContext::readPixels(0, 0, 256, 256);
    ASSERT_EQ(kRed, GLTestContext::readPixel(64, 128));

    node->runAction(Sequence::create(ShiftVertices::create(4.0f / 64, Size(4, 4), 64), StopGrid::create(), nullptr));
    frames(3);
    // Shifted right by part of the way: the red edge has moved.
    EXPECT_NE(plain, GLTestContext::readPixels(0, 0, 256, 256));
    frames(6);
    EXPECT_FALSE(node->getGrid()->isActive());
    EXPECT_EQ(plain, GLTestContext::readPixels(0, 0, 256, 256));
}

} // namespace
