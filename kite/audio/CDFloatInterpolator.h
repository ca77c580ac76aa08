#pragma once
// A curve from a start to an end value over t in [0, 1).

namespace kite {

enum tCDInterpolationType
{
    CDInterpolationLinear = 0,
    CDInterpolationSCurve = 1,
    CDInterpolationExponential = 2,
};

class CDFloatInterpolator
{
public:
    CDFloatInterpolator(int type, float startVal, float endVal);

    // The end value for t >= 1 or t not a number; 0 for an unknown type.
    float interpolate(float t) const;

    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }
    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }

private:
    int _interpolationType;
    float _start;
    float _end;
};

} // namespace kite
