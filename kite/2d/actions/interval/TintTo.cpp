/*
 * Blends a node's colour from the one it has when the action starts to a fixed colour. Both ends
 * stay unchanged while the action runs, and update works out each channel from them afresh, so
 * startWithTarget has to come before update.
 */
#include "kite/2d/actions/interval/TintTo.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

namespace {

// An eased progress may leave [0, 1]; a channel stays within its range.
uint8_t channelAt(uint8_t from, uint8_t to, float time)
{
    // The subtraction is done in int, so going from 200 to 50 gives -150 rather than wrapping.
    float value = from + (to - from) * time;
    // Written as a negation so that a NaN also ends here as 0. Converting a float outside the
    // range of uint8_t would be undefined, hence both limits before the cast.
    if (!(value > 0.0f))
        return 0;
    if (value > 255.0f)
        return 255;
    return static_cast<uint8_t>(value);
}

} // namespace

TintTo::TintTo()
{
}

TintTo::~TintTo()
{
}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    auto* action = new (std::nothrow) TintTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, red, green, blue);
    action->autorelease();
    return action;
}

TintTo* TintTo::create(float duration, const Color3B& color)
{
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const
{
    return TintTo::create(_duration, _to);
}

TintTo* TintTo::reverse() const
{
    return nullptr;
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _from = target->getColor();
}

void TintTo::update(float time)
{
    if (!_target)
        return;
    _target->setColor(Color3B(channelAt(_from.r, _to.r, time), channelAt(_from.g, _to.g, time),
                              channelAt(_from.b, _to.b, time)));
}

} // namespace kite
