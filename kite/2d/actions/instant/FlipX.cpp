/*
 * Sets a sprite's X flip to a stored flag on update, whatever the progress.
 */
#include "kite/2d/actions/instant/FlipX.h"

#include "kite/2d/sprite/Sprite.h"

#include <new>

namespace kite {

FlipX::FlipX()
    : _flipX(false)
{
}

FlipX::~FlipX()
{
}

FlipX* FlipX::create(bool flipX)
{
    auto* action = new (std::nothrow) FlipX();
    if (!action)
        return nullptr;
    action->initWithFlipX(flipX);
    action->autorelease();
    return action;
}

bool FlipX::initWithFlipX(bool flipX)
{
    _flipX = flipX;
    return true;
}

void FlipX::update(float)
{
    // The cast gives null for a null target as well as for other nodes, so one test covers both.
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedX(_flipX);
}

// Inverts the flag without recalling the sprite's earlier state.
FlipX* FlipX::reverse() const
{
    return FlipX::create(!_flipX);
}

FlipX* FlipX::clone() const
{
    return FlipX::create(_flipX);
}

} // namespace kite
