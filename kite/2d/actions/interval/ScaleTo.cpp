/*
 * Moves a node's three scale factors in a straight line from the values it has when the action
 * starts to fixed end values. The end values are stored at creation, while the starts and
 * differences are only known once startWithTarget has read the node, so update depends on that
 * call having come first.
 */
#include "kite/2d/actions/interval/ScaleTo.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

ScaleTo::ScaleTo()
    : _startScaleX(0.0f)
    , _startScaleY(0.0f)
    , _startScaleZ(0.0f)
    , _endScaleX(0.0f)
    , _endScaleY(0.0f)
    , _endScaleZ(0.0f)
    , _deltaX(0.0f)
    , _deltaY(0.0f)
    , _deltaZ(0.0f)
{
}

ScaleTo::~ScaleTo()
{
}

ScaleTo* ScaleTo::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy)
{
    return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz)
{
    auto* action = new (std::nothrow) ScaleTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, sx, sy, sz);
    action->autorelease();
    return action;
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    // Only the duration and end values are passed on; the copy reads its own start values when it
    // is started.
    return ScaleTo::create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleTo* ScaleTo::reverse() const
{
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time)
{
    if (!_target)
        return;
    // From 1 to 3 the difference is 2, so progress 0.25 gives 1.5. Progress is not clamped: 1.1
    // overshoots to 3.2.
    _target->setScaleX(_startScaleX + _deltaX * time);
    _target->setScaleY(_startScaleY + _deltaY * time);
    _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

} // namespace kite
