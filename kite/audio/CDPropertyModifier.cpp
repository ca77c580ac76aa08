/*
 * Turns the caller's progress value into property writes through the subclass hooks; the setters
 * update both the stored value and the interpolator's, so curve and end agree.
 */
#include "kite/audio/CDPropertyModifier.h"

namespace kite {

CDPropertyModifier::CDPropertyModifier(int interpolationType, float startVal, float endVal)
    : _startValue(startVal)
    , _endValue(endVal)
    , _interpolator(interpolationType, startVal, endVal)
{}

void CDPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        _setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    // NaN fails the test above too and lands here.
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) {
        _stopTarget();
    }
}

void CDPropertyModifier::setStartValue(float value)
{
    _startValue = value;
    _interpolator.setStart(value);
}

void CDPropertyModifier::setEndValue(float value)
{
    _endValue = value;
    _interpolator.setEnd(value);
}

} // namespace kite
