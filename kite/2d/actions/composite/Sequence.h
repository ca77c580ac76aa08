#pragma once
// Runs two actions one after the other; longer chains nest pairs.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/base/Vector.h"

#include <cstdarg>

namespace kite {

// The first part runs for its share of the sequence's time (the split), the
// second for the rest. Parts are driven only through `update`, never
// stepped, so an instant part runs once when its share is reached.
class Sequence : public ActionInterval
{
public:
    // The parts up to the first null argument: null when there are none;
    // one part is paired with an ExtraAction; several make the left-nested
    // chain ((a1, a2), a3) ...
    static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    // As above, in vector order, but nested as balanced pairs ((a1, a2),
    // (a3, a4)) ... (see nestActionPairs): a list of any length runs within a
    // small depth. Null for an empty vector or a null element.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    // Duration = the sum of both (0 becomes MIN_DURATION). Null when either
    // part is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    Sequence* clone() const override;
    // The second part reversed, then the first reversed; null when either
    // part has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the part that ran last.
    void stop() override;
    void update(float t) override;
    bool containsAction(const Action* action) const override
    {
        return action == this || (_actions[0] && _actions[0]->containsAction(action)) || (_actions[1] && _actions[1]->containsAction(action));
    }

    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    ~Sequence() override;

protected:
    Sequence();

    FiniteTimeAction* _actions[2];
    // The progress at which the second part begins.
    float _split;
    // The part updated last: -1 before either ran, else 0 or 1.
    int _last;
};

} // namespace kite
