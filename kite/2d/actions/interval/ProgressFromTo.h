#pragma once
// Drives a ProgressTimer's percentage between two given values.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

// The timer's own percentage before the start is ignored: the first update
// sets `from`. On a target that is not a ProgressTimer it does nothing.
class ProgressFromTo : public ActionInterval
{
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // From and to swapped.
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

protected:
    ProgressFromTo();
    ~ProgressFromTo() override;

    float _to;
    float _from;
};

} // namespace kite
