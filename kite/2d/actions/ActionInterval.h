#pragma once
// The base of every action that lasts a given time: turns the per-frame
// delta times into a progress from 0 to 1 handed to `update`.

#include "kite/2d/actions/FiniteTimeAction.h"

namespace kite {

class ActionInterval : public FiniteTimeAction
{
public:
    // The duration that replaces an exact 0, so progress never divides by 0.
    static constexpr float MIN_DURATION = 1.1920929e-7f;

    float getElapsed() const { return _elapsed; }

    // Only grid actions have an amplitude; theirs hide these.
    void setAmplitudeRate(float amp);
    float getAmplitudeRate();

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

    // Elapsed time reached the duration.
    bool isDone() const override;
    // Resets the run state: elapsed 0, the next step's delta dropped.
    void startWithTarget(Node* target) override;
    // Adds the delta (the first step after a start counts 0) and updates
    // with the progress clamped to [0, 1]; a progress that is not a number
    // counts as 1.
    void step(float dt) override;

    ~ActionInterval() override;

protected:
    ActionInterval();

    // Duration = d, 0 replaced by MIN_DURATION; always true.
    bool initWithDuration(float d);

    float _elapsed;
    bool _firstTick;
};

} // namespace kite
