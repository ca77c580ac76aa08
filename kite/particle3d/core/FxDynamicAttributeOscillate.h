#pragma once
// A dynamic attribute that oscillates over x: base + amplitude * wave(a), with
// the angle a = phase + frequency * x * 2 pi. The square wave keeps the sine's
// value except near its zero crossings, where it snaps to -1 or 1.

#include "kite/particle3d/core/FxDynamicAttribute.h"

namespace kite {

class FxDynamicAttributeOscillate : public FxDynamicAttribute
{
public:
    enum OscillationType : int
    {
        OSCT_SINE = 0,
        OSCT_SQUARE = 1,
    };

    FxDynamicAttributeOscillate();
    ~FxDynamicAttributeOscillate() override;

    float getValue(float x = 0.f) override;
    void copyAttributesTo(FxDynamicAttribute* target) override;
    FxDynamicAttribute* clone() override;

    void setOscillationType(OscillationType type) { _oscillationType = type; }
    OscillationType getOscillationType() const { return _oscillationType; }
    void setFrequency(float frequency) { _frequency = frequency; }
    float getFrequency() const { return _frequency; }
    void setPhase(float phase) { _phase = phase; }
    float getPhase() const { return _phase; }
    void setBase(float base) { _base = base; }
    float getBase() const { return _base; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitude() const { return _amplitude; }

private:
    OscillationType _oscillationType;
    float _frequency;
    float _phase;
    float _base;
    float _amplitude;
};

} // namespace kite
