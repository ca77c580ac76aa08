#include "kite/2d/actions/interval/FadeTo.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

FadeTo::FadeTo()
    : _toOpacity(0)
    , _fromOpacity(0)
{
}

FadeTo::~FadeTo()
{
}

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    auto* action = new (std::nothrow) FadeTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, opacity);
    action->autorelease();
    return action;
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return FadeTo::create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const
{
    return nullptr;
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time)
{
    if (!_target)
        return;
    float opacity = _fromOpacity + (_toOpacity - _fromOpacity) * time;
    // An eased progress may leave [0, 1]; the opacity stays within its range.
    if (!(opacity > 0.0f))
        opacity = 0.0f;
    else if (opacity > 255.0f)
        opacity = 255.0f;
    _target->setOpacity(static_cast<uint8_t>(opacity));
}

} // namespace kite
