/*
 * Follows a curve given in absolute points by turning them into offsets at the start and leaving
 * the movement to the update of BezierBy.
 */
#include "kite/2d/actions/interval/BezierTo.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

BezierTo::BezierTo()
{
}

BezierTo::~BezierTo()
{
}

BezierTo* BezierTo::create(float duration, const ktBezierConfig& config)
{
    auto* action = new (std::nothrow) BezierTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, config);
    action->autorelease();
    return action;
}

bool BezierTo::initWithDuration(float duration, const ktBezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    // Kept apart from _config, so that each start, and each clone, works from the absolute points.
    _toConfig = config;
    return true;
}

BezierTo* BezierTo::clone() const
{
    return BezierTo::create(_duration, _toConfig);
}

BezierTo* BezierTo::reverse() const
{
    return nullptr;
}

void BezierTo::startWithTarget(Node* target)
{
    // Must come first, as it sets the _startPosition subtracted below. Starting at (10, 0), an end
    // point of (110, 0) becomes the offset (100, 0).
    BezierBy::startWithTarget(target);
    if (!target)
        return;
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

} // namespace kite
