#include "kite/2d/actions/interval/FadeOut.h"

#include "kite/2d/actions/interval/FadeIn.h"
#include "kite/2d/Node.h"

#include <new>

namespace kite {

FadeOut::FadeOut()
    : _reverseAction(nullptr)
{
}

FadeOut::~FadeOut()
{
    if (_reverseAction)
        _reverseAction->release();
}

FadeOut* FadeOut::create(float duration)
{
    auto* action = new (std::nothrow) FadeOut();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, 0);
    action->autorelease();
    return action;
}

FadeOut* FadeOut::clone() const
{
    return FadeOut::create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    FadeIn* action = FadeIn::create(_duration);
    if (action)
        action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::setReverseAction(FadeTo* ac)
{
    if (ac == _reverseAction)
        return;
    if (ac)
        ac->retain();
    if (_reverseAction)
        _reverseAction->release();
    _reverseAction = ac;
}

void FadeOut::startWithTarget(Node* target)
{
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

} // namespace kite
