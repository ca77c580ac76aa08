#pragma once
// Puts the target at a position.

#include "kite/2d/actions/ActionInstant.h"
#include "kite/math/Vec2.h"

namespace kite {

class Place : public ActionInstant
{
public:
    static Place* create(const Vec2& pos);

    void update(float time) override;
    // A place to the same position.
    Place* reverse() const override;
    Place* clone() const override;

    ~Place() override;

protected:
    Place();

    bool initWithPosition(const Vec2& pos);

    Vec2 _position;
};

} // namespace kite
