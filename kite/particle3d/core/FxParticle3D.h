#pragma once
// A particle of the script-driven system: a visual particle, or one that
// carries a clone of an emitter (which emits from the particle) or of a
// technique (a whole system riding on the particle).

#include "kite/particle3d/core/Particle3D.h"

#include <cstdint>
#include <vector>

namespace kite {

class FxBehaviour;
class FxEmitter;
class Ref;

class FxParticle3D : public Particle3D
{
public:
    enum ParticleType : int32_t
    {
        PT_VISUAL = 0,
        PT_TECHNIQUE = 1,
        PT_EMITTER = 2,
        PT_AFFECTOR = 3,
        PT_SYSTEM = 4,
    };

    // Event flag bits.
    enum EventFlags : uint32_t
    {
        PEF_EXPIRED = 1 << 0,
        PEF_EMITTED = 1 << 1,
        PEF_COLLIDED = 1 << 2,
    };

    static const float DEFAULT_TTL;
    static const float DEFAULT_MASS;

    FxParticle3D();
    // Releases the behaviours (the carried entity is the system's).
    ~FxParticle3D() override;

    // Refreshes the time fraction and runs the behaviours.
    void process(float timeElapsed);
    // Speed of the particle; when it was emitted with a velocity, the
    // emission speed scaled by how the direction grew since.
    float calculateVelocity() const;
    // Marks the particle as sized by its emitter; a 0 keeps that dimension.
    void setOwnDimensions(float newWidth, float newHeight, float newDepth);
    // Half of the largest dimension.
    void calculateBoundingSphereRadius();
    // What an emitter or a system that keeps its particles local does: moves
    // the particle by how far the owner moved (true), or nothing (false).
    // True for a null particle.
    static bool followOwner(FxParticle3D* particle, bool keepLocal, const Vec3& ownerMovement);

    void setEventFlags(uint32_t flags) { eventFlags = flags; }
    void addEventFlags(uint32_t flags) { eventFlags |= flags; }
    void removeEventFlags(uint32_t flags) { eventFlags &= ~flags; }
    bool hasEventFlags(uint32_t flags) const { return (eventFlags & flags) != 0; }

    // The emitter clone of an emitter particle or the system clone of a
    // technique particle; the owning system holds the reference.
    Ref* entity;
    FxEmitter* parentEmitter;
    Ref* visualData;
    ParticleType particleType;
    Vec3 emissionPosition;
    Vec3 latestPosition;
    Vec3 direction;
    Vec3 emissionDirection;
    float emissionDirectionLength;
    float emissionVelocity;
    float scaledDirectionLength;
    Vec3 rotationAxis;
    Vec4 emissionColor;
    float zRotationSpeed;
    Quaternion emissionOrientation;
    float rotationSpeed;
    float radius;
    std::vector<FxBehaviour*> behaviours;
    bool ownDimensions;
    uint32_t eventFlags;
    bool frozen;
    float timeToLive;
    float totalTimeToLive;
    float timeFraction;
    float mass;
    float textureAnimationTimeStep;
    float textureAnimationTimeStepCount;
    uint16_t textureCoordsCurrent;
    bool textureAnimationDirectionUp;
    float zRotation;
};

} // namespace kite
