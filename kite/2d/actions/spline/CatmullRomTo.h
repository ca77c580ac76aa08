#pragma once
// A CardinalSplineTo with the tension fixed at 0.5.

#include "kite/2d/actions/spline/CardinalSplineTo.h"

namespace kite {

class CatmullRomTo : public CardinalSplineTo
{
public:
    // Null for a null point array.
    static CatmullRomTo* create(float dt, PointArray* points);

    CatmullRomTo() = default;

    // Tension 0.5; false for a null point array.
    bool initWithDuration(float dt, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

} // namespace kite
