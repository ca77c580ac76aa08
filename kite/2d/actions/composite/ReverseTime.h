#pragma once
// Runs an action backwards in time.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

// Holds a private clone of the action it was made from and updates it with
// 1 - t.
class ReverseTime : public ActionInterval
{
public:
    // Works on a clone of the action; null when the action is null or has
    // no clone.
    static ReverseTime* create(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A clone of the held action (an instant one comes paired with an
    // ExtraAction in a sequence, which makes it an interval action).
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool containsAction(const Action* action) const override
    {
        return action == this || (_other && _other->containsAction(action));
    }

    // Takes the action itself, not a clone. Duration = its duration (0
    // becomes MIN_DURATION).
    bool initWithAction(FiniteTimeAction* action);

    ~ReverseTime() override;

protected:
    ReverseTime();

    FiniteTimeAction* _other;
};

} // namespace kite
