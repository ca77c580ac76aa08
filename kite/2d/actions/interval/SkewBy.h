#pragma once
// Skews the target by relative angles.

#include "kite/2d/actions/interval/SkewTo.h"

namespace kite {

// The change is applied from the remainders of the start skews that SkewTo
// takes, so a node skewed by 200 in X starts from 20.
class SkewBy : public SkewTo
{
public:
    static SkewBy* create(float duration, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    // A skew by the opposite angles.
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;

    ~SkewBy() override;

protected:
    SkewBy();

    bool initWithDuration(float duration, float deltaSkewX, float deltaSkewY);
};

} // namespace kite
