#pragma once
// An action without duration: it does its one thing on the first step.

#include "kite/2d/actions/FiniteTimeAction.h"

namespace kite {

class ActionInstant : public FiniteTimeAction
{
public:
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

    // Always true: the action is finished once it has been stepped.
    bool isDone() const override;
    // Performs the action at once (update(1)); the delta time is ignored.
    void step(float dt) override;
    void update(float time) override;

    ~ActionInstant() override;

protected:
    ActionInstant();
};

} // namespace kite
