/*
 * Maps progress t to a value between start and end, along the curve picked by the type.
 */
#include "kite/audio/CDFloatInterpolator.h"

#include <cmath>

namespace kite {

CDFloatInterpolator::CDFloatInterpolator(int type, float startVal, float endVal)
    : _interpolationType(type)
    , _start(startVal)
    , _end(endVal)
{}

float CDFloatInterpolator::interpolate(float t) const
{
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(t < 1.0f)) {
        return _end;
    }
    switch (_interpolationType) {
    case CDInterpolationLinear:
        return _start + (_end - _start) * t;
    case CDInterpolationSCurve:
        // Eases both ends: t = 0.25 gives 0.0625 * 2.5, about 0.156 of the way.
        return _start + float(double(t) * t * (3.0 - 2.0 * t)) * (_end - _start);
    case CDInterpolationExponential:
        if (_end > _start) {
            // The formula below gives 2^-10 - 0.001 here, slightly under the start value.
            if (t == 0.0f) {
                return _start;
            }
            return _start + (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f) * (_end - _start);
        }
        return _start + (_end - _start) * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        return 0.0f;
    }
}

} // namespace kite
