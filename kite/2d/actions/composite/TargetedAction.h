#pragma once
// Runs an action on another node than the one it was added to.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

// Lets a sequence or spawn on one node drive an action on another: the inner
// action is started on the forced target, which this action retains.
class TargetedAction : public ActionInterval
{
public:
    // Null when the target or the action is null.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    TargetedAction* clone() const override;
    // The inner reverse on the same forced target; null when it has none.
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the inner action only; this action keeps its own target.
    void stop() override;
    void update(float t) override;
    bool containsAction(const Action* action) const override
    {
        return action == this || (_action && _action->containsAction(action));
    }

    // Duration = the action's duration (0 becomes MIN_DURATION).
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    Node* getForcedTarget() const { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

    ~TargetedAction() override;

protected:
    TargetedAction();

    FiniteTimeAction* _action;
    Node* _forcedTarget;
};

} // namespace kite
