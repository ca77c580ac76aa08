/*
 * Starts every finite action with duration 0 until one is set.
 */
#include "kite/2d/actions/FiniteTimeAction.h"

namespace kite {

FiniteTimeAction::FiniteTimeAction()
    : _duration(0.0f)
{
}

FiniteTimeAction::~FiniteTimeAction()
{
}

} // namespace kite
