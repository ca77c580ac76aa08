#include "kite/2d/actions/interval/ProgressTo.h"

#include <new>

#include "kite/2d/draw/ProgressTimer.h"

namespace kite {

ProgressTo* ProgressTo::create(float duration, float percent)
{
    auto* action = new (std::nothrow) ProgressTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, percent);
    action->autorelease();
    return action;
}

ProgressTo::ProgressTo()
    : _to(0.0f)
    , _from(0.0f)
{
}

ProgressTo::~ProgressTo()
{
}

bool ProgressTo::initWithDuration(float duration, float percent)
{
    ActionInterval::initWithDuration(duration);
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const
{
    return ProgressTo::create(_duration, _to);
}

ProgressTo* ProgressTo::reverse() const
{
    return nullptr;
}

void ProgressTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (auto* timer = dynamic_cast<ProgressTimer*>(target))
        _from = timer->getPercentage();
}

void ProgressTo::update(float time)
{
    if (auto* timer = dynamic_cast<ProgressTimer*>(_target))
        timer->setPercentage(_from + (_to - _from) * time);
}

} // namespace kite
