#pragma once
// Runs one action a given number of times.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/base/Macros.h"

namespace kite {

// The inner action is restarted on the target at each boundary (so it reads
// the target's values anew) and always ends at progress 1. An instant inner
// action runs only when a boundary is passed, count - 1 times in all. Done
// when the count is reached, not by elapsed time.
class Repeat : public ActionInterval
{
public:
    // Null when the action is null.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool containsAction(const Action* action) const override
    {
        return action == this || (_innerAction && _innerAction->containsAction(action));
    }

    // Duration = times x the action's duration (0 becomes MIN_DURATION).
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    // Keeps the count, duration and instant flag computed at creation.
    void setInnerAction(FiniteTimeAction* action)
    {
        // An action holding this one would make a cycle: kept out.
        if (action == _innerAction || (action && action->containsAction(this)))
            return;
        KT_SAFE_RETAIN(action);
        KT_SAFE_RELEASE(_innerAction);
        _innerAction = action;
    }

    ~Repeat() override;

protected:
    Repeat();

    // Executions to run: the count, one less for an instant inner action.
    unsigned int _times;
    // Executions completed in this run.
    unsigned int _total;
    // The progress at which the current execution ends.
    float _nextDt;
    bool _actionInstant;
    FiniteTimeAction* _innerAction;
};

} // namespace kite
