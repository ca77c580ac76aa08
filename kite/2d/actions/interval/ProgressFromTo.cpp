#include "kite/2d/actions/interval/ProgressFromTo.h"

#include <new>

#include "kite/2d/draw/ProgressTimer.h"

namespace kite {

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    auto* action = new (std::nothrow) ProgressFromTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, fromPercentage, toPercentage);
    action->autorelease();
    return action;
}

ProgressFromTo::ProgressFromTo()
    : _to(0.0f)
    , _from(0.0f)
{
}

ProgressFromTo::~ProgressFromTo()
{
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    ActionInterval::initWithDuration(duration);
    _to = toPercentage;
    _from = fromPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const
{
    return ProgressFromTo::create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const
{
    return ProgressFromTo::create(_duration, _to, _from);
}

void ProgressFromTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
}

void ProgressFromTo::update(float time)
{
    if (auto* timer = dynamic_cast<ProgressTimer*>(_target))
        timer->setPercentage(_from + (_to - _from) * time);
}

} // namespace kite
