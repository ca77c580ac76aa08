// Follow: the container is moved so that the followed node sits at the
// centre of the screen, clamped to a world rectangle when one is given, until
// the followed node leaves the running scene.

#include "kite/2d/actions/camera/Follow.h"

#include "tests/2d/actions/ActionStepFixture.h"
#include "tests/support/DirectorAccess.h"

#include <string>

namespace kite {
namespace {

class FollowTest : public test::ActionStepFixture
{
protected:
    void SetUp() override
    {
        _savedWinSize = Director::getInstance()->getWinSize();
        DirectorAccess::setWinSize(Size(960, 640));
        container = makeNode();
        hero = makeNode();
        container->addChild(hero);
        container->onEnter();
    }

    void TearDown() override
    {
        if (container->isRunning())
            container->onExit();
        DirectorAccess::setWinSize(_savedWinSize);
        test::ActionStepFixture::TearDown();
    }

    // Puts the followed node somewhere and steps one frame.
    Vec2 containerFor(const Vec2& heroPosition)
    {
        hero->setPosition(heroPosition);
        frames(1, 0.016f);
        return container->getPosition();
    }

    Node* container = nullptr;
    Node* hero = nullptr;

private:
    Size _savedWinSize;
};

TEST_F(FollowTest, TheContainerIsClampedToTheWorldRectangle)
{
    struct Case
    {
        Rect world;
        Vec2 hero;
        Vec2 expected;
    };
    const Case cases[] = {
        // 2000 x 1000: x within [-1040, 0], y within [-360, 0].
        {Rect(0, 0, 2000, 1000), Vec2(100, 100), Vec2(0, 0)},
        {Rect(0, 0, 2000, 1000), Vec2(1900, 900), Vec2(-1040, -360)},
        {Rect(0, 0, 2000, 1000), Vec2(1000, 500), Vec2(-520, -180)},
        {Rect(0, 0, 2000, 1000), Vec2(-500, 5000), Vec2(0, -360)},
        // An offset world: x within [-1140, -100], y within [-410, -50].
        {Rect(100, 50, 2000, 1000), Vec2(0, 0), Vec2(-100, -50)},
        {Rect(100, 50, 2000, 1000), Vec2(1000, 600), Vec2(-520, -280)},
        // 800 wide on a 960 wide screen: x held at the middle, 80.
        {Rect(0, 0, 800, 1000), Vec2(0, 500), Vec2(80, -180)},
        {Rect(0, 0, 800, 1000), Vec2(700, 0), Vec2(80, 0)},
        // 600 high on a 640 high screen: y held at 20.
        {Rect(0, 0, 2000, 600), Vec2(1000, 900), Vec2(-520, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("world " + std::to_string(c.world.size.width) + " x " + std::to_string(c.world.size.height) + ", hero at " + std::to_string(c.hero.x) + ", " + std::to_string(c.hero.y));
        Follow* follow = run(Follow::create(hero, c.world), container);
        EXPECT_TRUE(follow->isBoundarySet());
        EXPECT_EQ(containerFor(c.hero), c.expected);
        manager->removeAction(follow);
    }
}

TEST_F(FollowTest, WithoutARectangleTheContainerFollowsWithoutLimits)
{
    Follow* follow = run(Follow::create(hero), container);
    EXPECT_FALSE(follow->isBoundarySet());
    EXPECT_EQ(containerFor(Vec2(5000, -300)), Vec2(480 - 5000, 320 + 300));
    EXPECT_EQ(containerFor(Vec2(480, 320)), Vec2(0, 0));

    // Switching clamping on afterwards clamps to boundaries that are all 0.
    follow->setBoundarySet(true);
    EXPECT_EQ(containerFor(Vec2(5000, -300)), Vec2(0, 0));
}

TEST_F(FollowTest, AWorldInsideTheScreenNeverMovesTheContainer)
{
    container->setPosition(7, 9);
    run(Follow::create(hero, Rect(0, 0, 800, 600)), container);
    EXPECT_EQ(containerFor(Vec2(0, 0)), Vec2(7, 9));
    EXPECT_EQ(containerFor(Vec2(2000, 2000)), Vec2(7, 9));
    EXPECT_EQ(running(container), 1);
}

TEST_F(FollowTest, EndsInTheFrameTheFollowedNodeStopsRunning)
{
    Follow* follow = run(Follow::create(hero, Rect(0, 0, 2000, 1000)), container);
    follow->retain();
    EXPECT_EQ(containerFor(Vec2(1000, 500)), Vec2(-520, -180));
    EXPECT_FALSE(follow->isDone());

    hero->removeFromParentAndCleanup(false);
    frames(1, 0.016f);
    EXPECT_EQ(running(container), 0);
    EXPECT_EQ(follow->getTarget(), nullptr);
    EXPECT_EQ(follow->getOriginalTarget(), container);
    hero->setPosition(100, 100);
    frames(1, 0.016f);
    EXPECT_EQ(container->getPosition(), Vec2(-520, -180)) << "the container stays where it was";
    follow->release();
}

TEST_F(FollowTest, CreationHoldsTheFollowedNodeAndCopiesReadTheScreenSizeAnew)
{
    EXPECT_EQ(Follow::create(nullptr), nullptr);
    EXPECT_EQ(Follow::create(nullptr, Rect(0, 0, 10, 10)), nullptr);

    const unsigned int heroRefs = hero->getReferenceCount();
    {
        AutoreleasePool inner("follow test inner pool");
        Follow::create(hero, Rect(0, 0, 2000, 1000));
        EXPECT_EQ(hero->getReferenceCount(), heroRefs + 1);
    }
    EXPECT_EQ(hero->getReferenceCount(), heroRefs) << "destruction releases the followed node";

    Follow* follow = Follow::create(hero, Rect(0, 0, 2000, 1000));
    follow->setTag(4);
    // A clone made on a 480 x 320 screen clamps to x in [-1520, 0] and y
    // in [-680, 0], centring at (240, 160).
    DirectorAccess::setWinSize(Size(480, 320));
    for (Follow* copy : {follow->clone(), follow->reverse()}) {
        EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
        EXPECT_TRUE(copy->isBoundarySet());
        run(copy, container);
        EXPECT_EQ(containerFor(Vec2(1900, 900)), Vec2(-1520, -680));
        EXPECT_EQ(containerFor(Vec2(300, 200)), Vec2(-60, -40));
        manager->removeAction(copy);
    }
    // The source keeps the size it was made with.
    run(follow, container);
    EXPECT_EQ(containerFor(Vec2(1900, 900)), Vec2(-1040, -360));
}

} // namespace
} // namespace kite
