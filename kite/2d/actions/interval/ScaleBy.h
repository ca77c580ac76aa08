#pragma once
// Multiplies the target's scale by factors.

#include "kite/2d/actions/interval/ScaleTo.h"

namespace kite {

// The end values of ScaleTo hold the factors.
class ScaleBy : public ScaleTo
{
public:
    // X, Y and Z alike.
    static ScaleBy* create(float duration, float s);
    // The Z factor is 1.
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    // Scales by the inverse factors (a factor of 0 gives an infinite one).
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

    ~ScaleBy() override;

protected:
    ScaleBy();
};

} // namespace kite
