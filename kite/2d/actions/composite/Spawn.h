#pragma once
// Runs two actions together; longer groups nest pairs.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/base/Vector.h"

#include <cstdarg>

namespace kite {

// Both parts get every update with the spawn's progress. The shorter part is
// lengthened at creation into a sequence of itself and a delay, so that both
// last as long as the spawn.
class Spawn : public ActionInterval
{
public:
    // The same shapes as the sequence creators: null without parts, a lone
    // part is paired with an ExtraAction, several make left-nested spawns.
    static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    // In vector order, nested as balanced pairs like Sequence's vector form.
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    // Duration = the longer of the two (0 becomes MIN_DURATION). Null when
    // either part is null.
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    Spawn* clone() const override;
    // The reverses of the lengthened parts: the shorter action then runs at
    // the end of the spawn's time. Null when either has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool containsAction(const Action* action) const override
    {
        return action == this || (_one && _one->containsAction(action)) || (_two && _two->containsAction(action));
    }

    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    ~Spawn() override;

protected:
    Spawn();

    FiniteTimeAction* _one;
    FiniteTimeAction* _two;
};

} // namespace kite
