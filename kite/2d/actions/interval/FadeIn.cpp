#include "kite/2d/actions/interval/FadeIn.h"

#include "kite/2d/actions/interval/FadeOut.h"
#include "kite/2d/Node.h"

#include <new>

namespace kite {

FadeIn::FadeIn()
    : _reverseAction(nullptr)
{
}

FadeIn::~FadeIn()
{
    if (_reverseAction)
        _reverseAction->release();
}

FadeIn* FadeIn::create(float duration)
{
    auto* action = new (std::nothrow) FadeIn();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, 255);
    action->autorelease();
    return action;
}

FadeIn* FadeIn::clone() const
{
    return FadeIn::create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    FadeOut* action = FadeOut::create(_duration);
    if (action)
        action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::setReverseAction(FadeTo* ac)
{
    if (ac == _reverseAction)
        return;
    if (ac)
        ac->retain();
    if (_reverseAction)
        _reverseAction->release();
    _reverseAction = ac;
}

void FadeIn::startWithTarget(Node* target)
{
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

} // namespace kite
