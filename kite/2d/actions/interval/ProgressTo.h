#pragma once
// Drives a ProgressTimer's percentage from its current value to a target.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

// On a target that is not a ProgressTimer it reads and writes nothing.
// Percentages outside 0 .. 100 are accepted; the timer clamps them.
class ProgressTo : public ActionInterval
{
public:
    static ProgressTo* create(float duration, float percent);

    // The same action (duration, to).
    ProgressTo* clone() const override;
    // Null: the start percentage is read from the target.
    ProgressTo* reverse() const override;
    // Reads the start percentage from the timer.
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, float percent);

protected:
    ProgressTo();
    ~ProgressTo() override;

    float _to;
    float _from;
};

} // namespace kite
