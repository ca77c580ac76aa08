// Instant actions: each does its one thing on the first step after it was
// added and is removed in that frame; reverses and clones; RemoveSelf with
// and without cleanup; flips only on sprites.

#include "kite/2d/actions/instant/CallFuncN.h"
#include "kite/2d/actions/instant/FlipX.h"
#include "kite/2d/actions/instant/FlipY.h"
#include "kite/2d/actions/instant/Hide.h"
#include "kite/2d/actions/interval/MoveBy.h"
#include "kite/2d/actions/instant/Place.h"
#include "kite/2d/actions/instant/RemoveSelf.h"
#include "kite/2d/actions/interval/RotateBy.h"
#include "kite/2d/actions/interval/ScaleTo.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/instant/Show.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/actions/instant/ToggleVisibility.h"

#include "tests/2d/actions/ActionStepFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace kite {
namespace {

using InstantActions = test::ActionStepFixture;

// A node that reports its destruction.
class WatchedNode : public Node
{
public:
    explicit WatchedNode(bool* gone)
        : _gone(gone)
    {
    }
    ~WatchedNode() override { *_gone = true; }

private:
    bool* _gone;
};

// A sprite without a texture: flips are recorded without touching GL.
class BareSprite : public Sprite
{
};

TEST_F(InstantActions, EachActsOnTheFirstStepAfterItWasAddedAndIsRemovedThen)
{
    struct Case
    {
        const char* name;
        std::function<ActionInstant*()> make;
        std::function<void(Node*)> prepare;
        std::function<bool(Node*)> done;
    };
    const Case cases[] = {
        {"Show", [] { return Show::create(); }, [](Node* n) { n->setVisible(false); },
         [](Node* n) { return n->isVisible(); }},
        {"Hide", [] { return Hide::create(); }, [](Node* n) { n->setVisible(true); },
         [](Node* n) { return !n->isVisible(); }},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); }, [](Node* n) { n->setVisible(true); },
         [](Node* n) { return !n->isVisible(); }},
        {"ToggleVisibility back", [] { return ToggleVisibility::create(); }, [](Node* n) { n->setVisible(false); },
         [](Node* n) { return n->isVisible(); }},
        {"Place", [] { return Place::create(Vec2(30, -40)); }, [](Node*) {},
         [](Node* n) { return n->getPosition() == Vec2(30, -40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        c.prepare(node);
        ActionInstant* action = run(c.make(), node);
        EXPECT_FALSE(c.done(node)) << "adding does not perform it";
        EXPECT_FLOAT_EQ(action->getDuration(), 0.0f);
        frames(1, 123.0f);
        EXPECT_TRUE(c.done(node));
        EXPECT_EQ(running(node), 0) << "stopped and removed in the same frame";
        EXPECT_EQ(action->getTarget(), nullptr);

        // Without a target an update does nothing.
        ActionInstant* loose = c.make();
        loose->update(1.0f);
        loose->step(0.0f);
    }
}

TEST_F(InstantActions, ReversesAndClones)
{
    Node* node = makeNode();

    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Show*>(Hide::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<ToggleVisibility*>(ToggleVisibility::create()->reverse()), nullptr);

    // The reverse of a Place goes to the same point.
    run(Place::create(Vec2(5, 6))->reverse(), node);
    frames(1, 0);
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));

    // Clones rebuild from the creation parameters, without the tag.
    struct Case
    {
        const char* name;
        ActionInstant* action;
    };
    const Case cases[] = {
        {"Show", Show::create()},
        {"Hide", Hide::create()},
        {"ToggleVisibility", ToggleVisibility::create()},
        {"RemoveSelf", RemoveSelf::create(false)},
        {"FlipX", FlipX::create(true)},
        {"FlipY", FlipY::create(true)},
        {"Place", Place::create(Vec2(1, 2))},
        {"CallFunc", CallFunc::create([] {})},
        {"CallFuncN", CallFuncN::create([](Node*) {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.action->setTag(3);
        ActionInstant* copy = c.action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*c.action));
        EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
        ActionInstant* reversed = c.action->reverse();
        ASSERT_NE(reversed, nullptr);
    }

    // A call-node action's reverse is a clone that passes its own target.
    Node* seen = nullptr;
    run(CallFuncN::create([&](Node* target) { seen = target; })->reverse(), node);
    frames(1, 0);
    EXPECT_EQ(seen, node);
}

TEST_F(InstantActions, FlipsActOnSpritesOnlyAndReverseToTheOppositeFlag)
{
    BareSprite* sprite = adopt(new BareSprite());
    sprite->autorelease();
    Node* plain = makeNode();

    run(FlipX::create(true), sprite);
    run(FlipY::create(true), sprite);
    run(FlipX::create(true), plain);
    frames(1, 0);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_EQ(running(plain), 0) << "on a plain node the flip does nothing and ends";

    run(FlipX::create(true)->reverse(), sprite);
    frames(1, 0);
    EXPECT_FALSE(sprite->isFlippedX());
    EXPECT_TRUE(sprite->isFlippedY());
    run(FlipY::create(true)->reverse(), sprite);
    run(FlipX::create(false)->reverse(), sprite);
    frames(1, 0);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
}

TEST_F(InstantActions, RemoveSelfLeavesTheParentWithOrWithoutCleanup)
{
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "cleanup" : "no cleanup");
        Node* parent = makeNode();
        bool gone = false;
        auto* child = adopt(new WatchedNode(&gone));
        parent->addChild(child);
        child->release(); // the parent holds it now
        parent->onEnter();

        // The removal runs first; the move after it in the same list.
        RemoveSelf* remove = run(RemoveSelf::create(cleanup), child);
        run(MoveBy::create(1, Vec2(10, 0)), child);
        EXPECT_EQ(remove->getTarget(), child);
        frames(1, 0);

        EXPECT_TRUE(parent->getChildren().empty());
        if (cleanup) {
            // Every action of the child went with it.
            EXPECT_EQ(running(child), 0);
        } else {
            // The move stays but is paused by the child's exit.
            ASSERT_FALSE(gone);
            EXPECT_EQ(child->getParent(), nullptr);
            EXPECT_FALSE(child->isRunning());
            EXPECT_EQ(running(child), 1);
            frames(1, 0.5f);
            EXPECT_EQ(child->getPosition(), Vec2(0, 0));
            manager->removeAllActionsFromTarget(child);
        }
        parent->onExit();
        // The manager let go of the child after its steps, and the actions
        // (the last of them in the pool) at the frame's end: it is gone.
        pool.clear();
        EXPECT_TRUE(gone);
    }

    // A node without a parent: nothing happens, the action ends.
    Node* orphan = makeNode();
    run(RemoveSelf::create(), orphan);
    frames(1, 0);
    EXPECT_EQ(running(orphan), 0);
}

TEST_F(InstantActions, InsideSequencesTheyRunWhenTheSequenceReachesThem)
{
    // (move 1 s, Show, call): Show and the call both happen in the frame in
    // which the move reaches its end.
    Node* node = makeNode();
    node->setVisible(false);
    std::vector<std::string> seen;
    auto look = [&] {
        seen.push_back(std::to_string(static_cast<int>(node->getPosition().x)) + (node->isVisible() ? " shown" : " hidden"));
    };
    run(Sequence::create(MoveBy::create(1, Vec2(100, 0)), Show::create(), CallFunc::create(look), nullptr), node);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(seen.empty());
    frames(1, 0.5f);
    EXPECT_EQ(seen, std::vector<std::string>({"100 shown"}));
    EXPECT_EQ(running(node), 0);

    // Two toggles return the node to its visibility. Around a call (the
    // chain nests as ((toggle, call), toggle)) the first two parts run on
    // the first step and the last one on the second.
    Node* toggled = makeNode();
    std::vector<bool> between;
    run(Sequence::create(ToggleVisibility::create(), CallFunc::create([&] { between.push_back(toggled->isVisible()); }),
                         ToggleVisibility::create(), nullptr),
        toggled);
    frames(1, 0);
    EXPECT_EQ(between, std::vector<bool>({false}));
    EXPECT_FALSE(toggled->isVisible());
    frames(1, 0.016f);
    EXPECT_EQ(between, std::vector<bool>({false}));
    EXPECT_TRUE(toggled->isVisible());
    EXPECT_EQ(running(toggled), 0);

    // RemoveSelf with cleanup ending a sequence: the node leaves its parent
    // and loses every other action in the same frame.
    Node* parent = makeNode();
    bool gone = false;
    auto* child = adopt(new WatchedNode(&gone));
    parent->addChild(child);
    child->release();
    parent->onEnter();
    run(RotateBy::create(10, 360), child);
    run(Sequence::create(MoveBy::create(1, Vec2(5, 0)), RemoveSelf::create(true), nullptr), child);
    run(ScaleTo::create(10, 3), child);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_EQ(running(child), 3);
    frames(1, 0.5f);
    EXPECT_TRUE(parent->getChildren().empty());
    parent->onExit();
    pool.clear();
    EXPECT_TRUE(gone) << "no action kept the node past the frame's end";
}

} // namespace
} // namespace kite
