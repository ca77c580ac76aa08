// The action base classes: defaults, targets, description.

#include "kite/2d/actions/Action.h"
#include "kite/2d/actions/FiniteTimeAction.h"
#include "kite/2d/Node.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

class PlainAction : public Action
{
public:
    PlainAction() {}
};

class TimedAction : public FiniteTimeAction
{
public:
    TimedAction* clone() const override { return nullptr; }
    TimedAction* reverse() const override { return nullptr; }
};

class ActionNodeProbe : public Node
{
public:
    explicit ActionNodeProbe(bool* gone = nullptr)
        : _gone(gone)
    {
        init();
    }
    ~ActionNodeProbe() override
    {
        if (_gone)
            *_gone = true;
    }

private:
    bool* _gone;
};

TEST(ActionTest, BaseDefaults)
{
    PlainAction* action = new PlainAction();
    EXPECT_EQ(action->getTag(), Action::INVALID_TAG);
    EXPECT_EQ(action->getTag(), -1);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), nullptr);
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(action->clone(), nullptr);
    EXPECT_EQ(action->reverse(), nullptr);
    // The Clonable face reaches the same implementation.
    Clonable* clonable = action;
    EXPECT_EQ(clonable->clone(), nullptr);
    action->step(0.5f);
    action->update(1.0f);
    EXPECT_EQ(action->getReferenceCount(), 1u);
    action->release();
}

TEST(ActionTest, DescriptionHasTheTagAndNoClosingBracket)
{
    PlainAction action;
    EXPECT_EQ(action.description(), "<Action | Tag = -1");
    action.setTag(7);
    EXPECT_EQ(action.description(), "<Action | Tag = 7");
    action.setTag(-2147483647 - 1);
    EXPECT_EQ(action.description(), "<Action | Tag = -2147483648");
}

TEST(ActionTest, StartSetsBothTargetsAndStopClearsOnlyTheTarget)
{
    bool nodeGone = false;
    bool otherGone = false;
    ActionNodeProbe* node = new ActionNodeProbe(&nodeGone);
    ActionNodeProbe* other = new ActionNodeProbe(&otherGone);
    PlainAction* action = new PlainAction();

    // The action holds the nodes it names: the caller may let them go.
    action->startWithTarget(node);
    node->release();
    EXPECT_FALSE(nodeGone);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);

    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);
    EXPECT_FALSE(nodeGone) << "the original target is kept";

    // The setters hold what they are given, once, and let the old node go.
    action->setTarget(other);
    action->setTarget(other);
    action->setOriginalTarget(nullptr);
    EXPECT_TRUE(nodeGone);
    EXPECT_EQ(action->getTarget(), other);
    EXPECT_EQ(action->getOriginalTarget(), nullptr);
    EXPECT_EQ(other->getReferenceCount(), 2u);

    // A stopped action can be started again, on another node; its end lets
    // the node go.
    action->startWithTarget(other);
    EXPECT_EQ(action->getOriginalTarget(), other);
    other->release();
    EXPECT_FALSE(otherGone);
    action->release();
    EXPECT_TRUE(otherGone);
}

TEST(ActionTest, FiniteTimeDurationIsStoredUnchanged)
{
    TimedAction action;
    EXPECT_EQ(action.getDuration(), 0.0f);
    for (float d : {0.0f, -1.5f, 2.25f}) {
        action.setDuration(d);
        EXPECT_EQ(action.getDuration(), d);
    }
    EXPECT_EQ(action.getTag(), -1);
}

} // namespace
} // namespace kite
