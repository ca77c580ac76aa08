/*
 * Computes a wave from frequency, phase, base and amplitude, with no state carried between calls,
 * so equal inputs give equal values. clone relies on copyAttributesTo to carry over all five
 * settings.
 */
#include "kite/particle3d/core/FxDynamicAttributeOscillate.h"

#include <cmath>
#include <new>

namespace kite {

FxDynamicAttributeOscillate::FxDynamicAttributeOscillate()
    : FxDynamicAttribute(OSCILLATE)
    , _oscillationType(OSCT_SINE)
    , _frequency(1.f)
    , _phase(0.f)
    , _base(0.f)
    , _amplitude(1.f)
{}

FxDynamicAttributeOscillate::~FxDynamicAttributeOscillate() {}

float FxDynamicAttributeOscillate::getValue(float x)
{
    // frequency * x in single precision, the rest in double.
    const float cycles = _frequency * x;
    // Phase is in radians, while frequency * x counts whole cycles. With frequency 0.5, x = 0.5
    // and phase 0 the angle is a quarter turn, so a sine with base 2 and amplitude 3 gives 5.
    const double angle = _phase + static_cast<double>(cycles) * 3.141592653589793 * 2.0;
    switch (_oscillationType) {
    case OSCT_SINE:
        return static_cast<float>(_base + _amplitude * std::sin(angle));
    case OSCT_SQUARE: {
        float v = static_cast<float>(std::sin(angle));
        // An exact zero takes the -1 branch: at x = 0 with phase 0 the result is base - amplitude.
        if (std::fabs(v) < 1e-5f)
            v = v > 0.f ? 1.f : -1.f;
        return _base + v * _amplitude;
    }
    }
    return 0.f;
}

void FxDynamicAttributeOscillate::copyAttributesTo(FxDynamicAttribute* target)
{
    // A target of another kind, or null, is left alone; the tag check must come before the cast.
    if (!target || target->getType() != OSCILLATE)
        return;
    auto* oscillate = static_cast<FxDynamicAttributeOscillate*>(target);
    oscillate->_oscillationType = _oscillationType;
    oscillate->_frequency = _frequency;
    oscillate->_phase = _phase;
    oscillate->_base = _base;
    oscillate->_amplitude = _amplitude;
}

FxDynamicAttribute* FxDynamicAttributeOscillate::clone()
{
    auto* attribute = new (std::nothrow) FxDynamicAttributeOscillate();
    if (attribute)
        copyAttributesTo(attribute);
    return attribute;
}

} // namespace kite
