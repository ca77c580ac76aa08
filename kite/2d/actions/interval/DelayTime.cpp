#include "kite/2d/actions/interval/DelayTime.h"

#include <new>

namespace kite {

DelayTime::DelayTime()
{
}

DelayTime::~DelayTime()
{
}

DelayTime* DelayTime::create(float d)
{
    DelayTime* action = new (std::nothrow) DelayTime();
    if (!action)
        return nullptr;
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

DelayTime* DelayTime::clone() const
{
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    return create(_duration);
}

void DelayTime::update(float)
{
}

} // namespace kite
