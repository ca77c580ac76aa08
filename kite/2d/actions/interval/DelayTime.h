#pragma once
// An action that only takes time.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

class DelayTime : public ActionInterval
{
public:
    // A duration of 0 becomes ActionInterval::MIN_DURATION.
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    // A delay of the same duration.
    DelayTime* reverse() const override;
    void update(float time) override;

    ~DelayTime() override;

protected:
    DelayTime();
};

} // namespace kite
