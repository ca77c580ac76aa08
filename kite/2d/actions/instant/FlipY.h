#pragma once
// Flips a sprite target along its Y axis, or unflips it.

#include "kite/2d/actions/ActionInstant.h"

namespace kite {

// Acts only on a Sprite; on any other node the update does nothing.
class FlipY : public ActionInstant
{
public:
    static FlipY* create(bool flipY);

    void update(float time) override;
    // The opposite flag.
    FlipY* reverse() const override;
    FlipY* clone() const override;

    ~FlipY() override;

protected:
    FlipY();

    bool initWithFlipY(bool flipY);

    bool _flipY;
};

} // namespace kite
