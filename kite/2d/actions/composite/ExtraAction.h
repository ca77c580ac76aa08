#pragma once
// An empty filler action: no duration, no effect.

#include "kite/2d/actions/FiniteTimeAction.h"

namespace kite {

// Pairs a lone action in a sequence or spawn. Not an interval action; done
// as soon as it is stepped.
class ExtraAction : public FiniteTimeAction
{
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float time) override;

    ~ExtraAction() override;

protected:
    ExtraAction();
};

} // namespace kite
