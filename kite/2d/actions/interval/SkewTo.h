#pragma once
// Skews the target to absolute skew angles.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

class SkewTo : public ActionInterval
{
public:
    static SkewTo* create(float duration, float sx, float sy);

    SkewTo* clone() const override;
    // Null: an absolute skew has no opposite.
    SkewTo* reverse() const override;
    // The start skews are the remainders of the target's skews, X below 180
    // and Y below 360 degrees (signs kept); each difference to the end is
    // moved once into [-180, 180].
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~SkewTo() override;

protected:
    SkewTo();

    bool initWithDuration(float duration, float sx, float sy);

    // The relative change of a SkewBy; unused by SkewTo itself.
    float _skewX;
    float _skewY;
    float _startSkewX;
    float _startSkewY;
    float _endSkewX;
    float _endSkewY;
    float _deltaX;
    float _deltaY;
};

} // namespace kite
