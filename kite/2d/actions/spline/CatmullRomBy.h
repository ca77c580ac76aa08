#pragma once
// A CardinalSplineBy with the tension fixed at 0.5.

#include "kite/2d/actions/spline/CardinalSplineBy.h"

namespace kite {

class CatmullRomBy : public CardinalSplineBy
{
public:
    // Null for a null point array.
    static CatmullRomBy* create(float dt, PointArray* points);

    CatmullRomBy() = default;

    // Tension 0.5; false for a null point array.
    bool initWithDuration(float dt, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

} // namespace kite
