#pragma once
// Moves one float property of an audio object from a start to an end value
// along a curve, as the caller steps t from 0 to 1 with modify(). It keeps no
// clock. Subclasses say which property of which target is driven.
#include "kite/audio/CDFloatInterpolator.h"

#include <memory>
#include <utility>

namespace kite {

class CDPropertyModifier
{
public:
    CDPropertyModifier(int interpolationType, float startVal, float endVal);
    virtual ~CDPropertyModifier() = default;

    // Below 1 sets the curve's value; from 1 on sets the end value and, when
    // asked to, stops the target.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

protected:
    virtual void _setTargetProperty(float value) { (void)value; }
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

private:
    float _startValue;
    float _endValue;
    CDFloatInterpolator _interpolator;
    bool _stopTargetWhenComplete = false;
};

// A modifier of one property of a shared target: `Set` and `Get` are the
// target's setter and getter of the property, `Stop` what ends the target
// when the modifier completes.
template <typename Target, auto Set, auto Get, auto Stop>
class CDTargetPropertyModifier : public CDPropertyModifier
{
public:
    CDTargetPropertyModifier(std::shared_ptr<Target> target, int interpolationType, float startVal, float endVal)
        : CDPropertyModifier(interpolationType, startVal, endVal)
        , _target(std::move(target))
    {}
    const std::shared_ptr<Target>& target() const { return _target; }

protected:
    void _setTargetProperty(float value) override { ((*_target).*Set)(value); }
    float _getTargetProperty() override { return ((*_target).*Get)(); }
    void _stopTarget() override { ((*_target).*Stop)(); }

private:
    std::shared_ptr<Target> _target;
};

} // namespace kite
