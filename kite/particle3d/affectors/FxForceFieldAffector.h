#pragma once
// Pushes each particle by the force of a box of coherent noise around the
// affector; the box can swing back and forth along a movement vector. The
// field is built when the affector is prepared.

#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/affectors/FxForceField.h"

namespace kite {

// What a script sets on a force-field affector, copied whole to its copies;
// the copy's field takes the generation settings when it is prepared. The
// world size and the movement start at the affector's defaults.
struct FxForceFieldAffectorAttributes
{
    FxForceField::ForceFieldType _forceFieldType = FxForceField::FF_REALTIME_CALC;
    float _delta = 1.f;
    float _scaleForce = 400.f;
    unsigned short _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 3.0;
    unsigned int _forceFieldSize = 64;
    Vec3 _worldSize;
    bool _ignoreNegativeX = false;
    bool _ignoreNegativeY = false;
    bool _ignoreNegativeZ = false;
    Vec3 _movement;
    bool _movementSet = false;
    float _movementFrequency = 5.f;
};

class FxForceFieldAffector : public FxAffector, protected FxForceFieldAffectorAttributes
{
public:
    static const Vec3 DEFAULT_WORLDSIZE;
    static const Vec3 DEFAULT_MOVEMENT;

    static FxForceFieldAffector* create();

    // The generation settings reach the field at once unless generation is
    // suppressed; the field takes them all when the affector is prepared.
    void setForceFieldType(FxForceField::ForceFieldType forceFieldType);
    FxForceField::ForceFieldType getForceFieldType() const { return _forceFieldType; }
    void setDelta(float delta) { _delta = delta; }
    float getDelta() const { return _delta; }
    void setScaleForce(float scaleForce) { _scaleForce = scaleForce; }
    float getScaleForce() const { return _scaleForce; }
    void setOctaves(unsigned short octaves);
    unsigned short getOctaves() const { return _octaves; }
    void setFrequency(double frequency);
    double getFrequency() const { return _frequency; }
    void setAmplitude(double amplitude);
    double getAmplitude() const { return _amplitude; }
    void setPersistence(double persistence);
    double getPersistence() const { return _persistence; }
    void setForceFieldSize(unsigned int forceFieldSize);
    unsigned int getForceFieldSize() const { return _forceFieldSize; }
    void setWorldSize(const Vec3& worldSize);
    const Vec3& getWorldSize() const { return _worldSize; }
    // The applied force's component on that axis is always 0.
    void setIgnoreNegativeX(bool ignore) { _ignoreNegativeX = ignore; }
    bool getIgnoreNegativeX() const { return _ignoreNegativeX; }
    void setIgnoreNegativeY(bool ignore) { _ignoreNegativeY = ignore; }
    bool getIgnoreNegativeY() const { return _ignoreNegativeY; }
    void setIgnoreNegativeZ(bool ignore) { _ignoreNegativeZ = ignore; }
    bool getIgnoreNegativeZ() const { return _ignoreNegativeZ; }
    // The box swings along movement, once every movement frequency seconds.
    void setMovement(const Vec3& movement);
    const Vec3& getMovement() const { return _movement; }
    void setMovementFrequency(float movementFrequency);
    float getMovementFrequency() const { return _movementFrequency; }
    bool isMovementSet() const { return _movementSet; }
    void suppressGeneration(bool suppress) { _suppressGeneration = suppress; }
    const FxForceField& getForceField() const { return _forceField; }
    bool isPrepared() const { return _prepared; }

    void notifyStart() override;
    void prepare() override;
    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxForceFieldAffector();
    ~FxForceFieldAffector() override;

    FxForceField _forceField;
    Vec3 _force;
    bool _prepared;
    float _movementFrequencyCount;
    Vec3 _displacement;
    Vec3 _basePosition;
    bool _suppressGeneration;
};

} // namespace kite
