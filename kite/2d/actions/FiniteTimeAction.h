#pragma once
// An action with a duration; the base of interval and instant actions.

#include "kite/2d/actions/Action.h"

namespace kite {

class FiniteTimeAction : public Action
{
public:
    float getDuration() const { return _duration; }
    // Stored as given: a zero duration is kept.
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

    ~FiniteTimeAction() override;

protected:
    FiniteTimeAction();

    // Seconds.
    float _duration;
};

} // namespace kite
