/*
 * Sets a sprite's Y flip to a stored flag on update, whatever the progress.
 */
#include "kite/2d/actions/instant/FlipY.h"

#include "kite/2d/sprite/Sprite.h"

#include <new>

namespace kite {

FlipY::FlipY()
    : _flipY(false)
{
}

FlipY::~FlipY()
{
}

FlipY* FlipY::create(bool flipY)
{
    auto* action = new (std::nothrow) FlipY();
    if (!action)
        return nullptr;
    action->initWithFlipY(flipY);
    action->autorelease();
    return action;
}

bool FlipY::initWithFlipY(bool flipY)
{
    _flipY = flipY;
    return true;
}

void FlipY::update(float)
{
    // A null target also fails the cast, so it needs no test of its own.
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedY(_flipY);
}

// Built from the flag alone: the reverse of a flip unflips even a sprite that was flipped
// beforehand.
FlipY* FlipY::reverse() const
{
    return FlipY::create(!_flipY);
}

FlipY* FlipY::clone() const
{
    return FlipY::create(_flipY);
}

} // namespace kite
