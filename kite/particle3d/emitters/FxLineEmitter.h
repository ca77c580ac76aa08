#pragma once
// The emitter type "Line": particles start along the segment from the
// emitter to an end point, at random places, or stepping forward by random
// increments from the emitter until the end is passed (then the emitter
// falls silent until its next start); optionally pushed off the line by up
// to a maximum deviation. With auto direction, particles leave the line
// sideways in a random direction.

#include "kite/particle3d/core/FxEmitter.h"

namespace kite {

// What a script sets on a line emitter, copied whole to its copies.
struct FxLineEmitterAttributes
{
    Vec3 _end;
    float _maxDeviation = 0.f;
    float _minIncrement = 0.f;
    float _maxIncrement = 0.f;
    float _length = 0.f;
};

class FxLineEmitter : public FxEmitter, protected FxLineEmitterAttributes
{
public:
    static const Vec3 DEFAULT_END;

    // A new autoreleased emitter, or null.
    static FxLineEmitter* create();

    void notifyStart() override;
    void notifyRescaled(const Vec3& scale) override;
    unsigned short calculateRequestedParticles(float timeElapsed) override;
    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;
    void initParticlePosition(FxParticle3D* particle) override;
    void initParticleDirection(FxParticle3D* particle) override;

    void setEnd(const Vec3& end);
    const Vec3& getEnd() const { return _end; }
    void setMinIncrement(float minIncrement);
    float getMinIncrement() const { return _minIncrement; }
    void setMaxIncrement(float maxIncrement);
    float getMaxIncrement() const { return _maxIncrement; }
    void setMaxDeviation(float maxDeviation);
    float getMaxDeviation() const { return _maxDeviation; }
    float getLength() const { return _length; }
    float getScaledMaxIncrement() const { return _scaledMaxIncrement; }

protected:
    FxLineEmitter();
    ~FxLineEmitter() override;

    Vec3 _perpendicular;
    float _increment;
    bool _incrementsLeft;
    bool _first;
    Vec3 _scaledEnd;
    float _scaledMaxDeviation;
    float _scaledMinIncrement;
    float _scaledMaxIncrement;
    float _scaledLength;
};

} // namespace kite
