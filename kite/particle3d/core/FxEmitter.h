#pragma once
// Base of the emitters of the script-driven system: how many particles a
// technique emits each frame (a rate with its remainder carried over, a
// one-shot forced emission, on-phases of a duration and off-phases of a
// repeat delay) and how each new particle starts (position, direction,
// speed, orientation, mass, colour, texture frame, lifetime, size). Most
// settings are dynamic attributes, evaluated at the technique's elapsed
// time; the emitter owns them. Concrete emitters override the position and,
// for shapes, the direction. Random draws: rand() for angles, orientation
// ranges and shapes; the engine's Mersenne-Twister engine for colour and
// texture-frame ranges.

#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/Particle3DEmitter.h"

#include <cstdint>
#include <string>

namespace kite {

class FxDynamicAttribute;
class FxSystemContext;

// The settings every emitter copies whole to its copies: what a script sets
// and the flags that say which dynamic attributes it set. The dynamic
// attributes themselves are owned by the emitter and cloned one by one.
struct FxEmitterAttributes
{
    Vec3 _localPosition {0.f, 0.f, 0.f};
    Vec3 _emitterScale {1.f, 1.f, 1.f};
    std::string _emitterType;
    std::string _name;
    Vec3 _particleDirection;
    Vec3 _particleDirectionAsSet;
    Quaternion _particleOrientation {Quaternion::identity()};
    Quaternion _particleOrientationRangeStart {Quaternion::identity()};
    Quaternion _particleOrientationRangeEnd {Quaternion::identity()};
    bool _particleOrientationRangeSet = false;
    std::string _emitsName;
    bool _dynParticleAllDimensionsSet = false;
    bool _dynParticleWidthSet = false;
    bool _dynParticleHeightSet = false;
    bool _dynParticleDepthSet = false;
    bool _dynDurationSet = false;
    bool _dynRepeatDelaySet = false;
    bool _isAutoDirection = false;
    bool _forceEmission = false;
    Vec4 _particleColor;
    Vec4 _particleColorRangeStart;
    Vec4 _particleColorRangeEnd;
    bool _particleColorRangeSet = false;
    bool _keepLocal = false;
    unsigned short _particleTextureCoords = 0;
    unsigned short _particleTextureCoordsRangeStart = 0;
    unsigned short _particleTextureCoordsRangeEnd = 0;
    bool _particleTextureCoordsRangeSet = false;
    bool _enabledAtStart = true;
    bool _enabledAtStartSet = false;
    FxParticle3D::ParticleType _emitsType = FxParticle3D::PT_VISUAL;
    bool _isMarkedForEmission = false;
};

class FxEmitter : public Particle3DEmitter, protected FxEmitterAttributes
{
public:
    static const Vec3 DEFAULT_DIRECTION;
    static const Vec4 DEFAULT_COLOUR;
    static const Vec4 DEFAULT_START_COLOUR_RANGE;
    static const Vec4 DEFAULT_END_COLOUR_RANGE;

    ~FxEmitter() override;

    void updateEmitter(Particle3D* particle, float deltaTime) override;
    void emit(int count) override;

    // The technique starts: forced emission and the phases begin anew.
    virtual void notifyStart();
    virtual void notifyStop();
    virtual void notifyPause();
    virtual void notifyResume();
    virtual void notifyRescaled(const Vec3& scale);
    // Finds the emitted technique or emitter by name, remembers the position.
    virtual void prepare();
    // The technique stops: the one shot may fire again after the next start.
    virtual void unPrepare();
    virtual void preUpdateEmitter(float deltaTime);
    virtual void postUpdateEmitter(float deltaTime);
    // Particles to emit this frame; also runs the on and off phases.
    virtual unsigned short calculateRequestedParticles(float timeElapsed);
    // A new autoreleased emitter with the same settings.
    virtual FxEmitter* clone() = 0;
    virtual void copyAttributesTo(FxEmitter* emitter);

    virtual void initParticlePosition(FxParticle3D* particle);
    virtual void initParticleDirection(FxParticle3D* particle);
    virtual void initParticleOrientation(FxParticle3D* particle);
    virtual void initParticleVelocity(FxParticle3D* particle);
    virtual void initParticleMass(FxParticle3D* particle);
    virtual void initParticleColor(FxParticle3D* particle);
    virtual void initParticleTextureCoords(FxParticle3D* particle);
    virtual float initParticleTimeToLive();
    virtual void initParticleDimensions(FxParticle3D* particle);
    virtual void initParticleForEmission(FxParticle3D* particle);

    // The emitter will never switch itself on again.
    bool isEmitterDone() const;
    const Vec3& getDerivedPosition();
    bool makeParticleLocal(FxParticle3D* particle);
    // The spread angle in radians for one particle.
    void generateAngle(float& angle);
    // base, or base turned by a spread angle in a random direction.
    Vec3 spreadDirection(const Vec3& base);

    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    FxSystemContext* getFxParticleSystem() const;

    // Attribute setters take ownership of the new attribute (reference count
    // 1) and release the one they replace.
    void setDynEmissionRate(FxDynamicAttribute* attribute);
    void setDynTotalTimeToLive(FxDynamicAttribute* attribute);
    void setDynParticleMass(FxDynamicAttribute* attribute);
    void setDynAngle(FxDynamicAttribute* attribute);
    void setDynVelocity(FxDynamicAttribute* attribute);
    void setDynDuration(FxDynamicAttribute* attribute);
    void setDynRepeatDelay(FxDynamicAttribute* attribute);
    void setDynParticleAllDimensions(FxDynamicAttribute* attribute);
    void setDynParticleWidth(FxDynamicAttribute* attribute);
    void setDynParticleHeight(FxDynamicAttribute* attribute);
    void setDynParticleDepth(FxDynamicAttribute* attribute);

    FxDynamicAttribute* getDynEmissionRate() const { return _dynEmissionRate; }
    FxDynamicAttribute* getDynTotalTimeToLive() const { return _dynTotalTimeToLive; }
    FxDynamicAttribute* getDynParticleMass() const { return _dynParticleMass; }
    FxDynamicAttribute* getDynAngle() const { return _dynAngle; }
    FxDynamicAttribute* getDynVelocity() const { return _dynVelocity; }
    FxDynamicAttribute* getDynDuration() const { return _dynDuration; }
    FxDynamicAttribute* getDynRepeatDelay() const { return _dynRepeatDelay; }

    void setParticleDirection(const Vec3& direction);
    const Vec3& getParticleDirection() const { return _particleDirection; }
    const Vec3& getParticleDirectionAsSet() const { return _particleDirectionAsSet; }
    void setParticleOrientation(const Quaternion& orientation) { _particleOrientation = orientation; }
    void setParticleOrientationRangeStart(const Quaternion& orientation);
    void setParticleOrientationRangeEnd(const Quaternion& orientation);
    void setParticleColor(const Vec4& color) { _particleColor = color; }
    void setParticleColorRangeStart(const Vec4& color);
    void setParticleColorRangeEnd(const Vec4& color);
    void setParticleTextureCoords(unsigned short textureCoords) { _particleTextureCoords = textureCoords; }
    void setParticleTextureCoordsRangeStart(unsigned short textureCoords);
    void setParticleTextureCoordsRangeEnd(unsigned short textureCoords);

    void setEmitsName(const std::string& emitsName);
    const std::string& getEmitsName() const { return _emitsName; }
    void setEmitsType(FxParticle3D::ParticleType type) { _emitsType = type; }
    FxParticle3D::ParticleType getEmitsType() const { return _emitsType; }
    Ref* getEmitsEntityPtr() const { return _emitsEntity; }

    void setAutoDirection(bool autoDirection) { _isAutoDirection = autoDirection; }
    bool isAutoDirection() const { return _isAutoDirection; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const { return _keepLocal; }
    void setForceEmission(bool forceEmission);
    bool isForceEmission() const { return _forceEmission; }

    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setEmitterType(const std::string& emitterType) { _emitterType = emitterType; }
    const std::string& getEmitterType() const { return _emitterType; }
    void setLocalPosition(const Vec3& position) { _localPosition = position; }
    const Vec3& getLocalPosition() const { return _localPosition; }
    void setMarkedForEmission(bool isMarked) { _isMarkedForEmission = isMarked; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }

protected:
    FxEmitter();

    // Seconds since the owning technique was prepared (0 without one).
    float elapsedOfTechnique() const;
    void replaceAttribute(FxDynamicAttribute*& slot, FxDynamicAttribute* attribute);
    // The on and off phases after a change of the enabled state or of the
    // duration and repeat delay.
    void applyEnabledState();

    Vec3 _latestPosition;
    Vec3 _latestPositionDiff;
    Vec3 _derivedPosition;
    FxDynamicAttribute* _dynAngle;
    FxDynamicAttribute* _dynEmissionRate;
    FxDynamicAttribute* _dynTotalTimeToLive;
    FxDynamicAttribute* _dynParticleMass;
    FxDynamicAttribute* _dynVelocity;
    FxDynamicAttribute* _dynDuration;
    FxDynamicAttribute* _dynRepeatDelay;
    FxDynamicAttribute* _dynParticleAllDimensions;
    FxDynamicAttribute* _dynParticleWidth;
    FxDynamicAttribute* _dynParticleHeight;
    FxDynamicAttribute* _dynParticleDepth;
    Vec3 _upVector;
    float _remainder;
    float _durationRemain;
    float _repeatDelayRemain;
    bool _forceEmissionAtStart;
    bool _forceEmissionExecuted;
    bool _forceEmissionExecutedAtStart;
    // Found by prepare; not a reference.
    Ref* _emitsEntity;
};

} // namespace kite
