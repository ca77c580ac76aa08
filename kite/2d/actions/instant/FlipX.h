#pragma once
// Flips a sprite target along its X axis, or unflips it.

#include "kite/2d/actions/ActionInstant.h"

namespace kite {

// Acts only on a Sprite; on any other node the update does nothing.
class FlipX : public ActionInstant
{
public:
    static FlipX* create(bool flipX);

    void update(float time) override;
    // The opposite flag.
    FlipX* reverse() const override;
    FlipX* clone() const override;

    ~FlipX() override;

protected:
    FlipX();

    bool initWithFlipX(bool flipX);

    bool _flipX;
};

} // namespace kite
