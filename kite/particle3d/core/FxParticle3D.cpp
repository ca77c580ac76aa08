/*
 * Holds the state of one scripted particle and refreshes it on each process call. The remaining
 * life is turned into a fraction first, and then the behaviours run in list order, so they read
 * the fraction of the current step. Nothing here counts timeToLive down; the caller has to do that
 * before process. Setting the dimensions ends by recomputing the bounding radius that depends on
 * them.
 */
#include "kite/particle3d/core/FxParticle3D.h"

#include "kite/particle3d/core/FxBehaviour.h"

#include <algorithm>

namespace kite {

const float FxParticle3D::DEFAULT_TTL = 10.f;
const float FxParticle3D::DEFAULT_MASS = 1.f;

FxParticle3D::FxParticle3D()
    : entity(nullptr)
    , parentEmitter(nullptr)
    , visualData(nullptr)
    , particleType(PT_VISUAL)
    , emissionPosition(0.f, 0.f, 0.f)
    , latestPosition(0.f, 0.f, 0.f)
    , direction(0.f, 0.f, 0.f)
    , emissionDirection(0.f, 0.f, 0.f)
    , emissionDirectionLength(0.f)
    , emissionVelocity(0.f)
    , scaledDirectionLength(0.f)
    , rotationAxis(0.f, 0.f, 1.f)
    , emissionColor(1.f, 1.f, 1.f, 1.f)
    , zRotationSpeed(0.f)
    , emissionOrientation(Quaternion::identity())
    , rotationSpeed(0.f)
    , radius(0.87f)
    , ownDimensions(false)
    , eventFlags(0)
    , frozen(false)
    , timeToLive(DEFAULT_TTL)
    , totalTimeToLive(DEFAULT_TTL)
    , timeFraction(0.f)
    , mass(DEFAULT_MASS)
    , textureAnimationTimeStep(0.1f)
    , textureAnimationTimeStepCount(0.f)
    , textureCoordsCurrent(0)
    , textureAnimationDirectionUp(true)
    , zRotation(0.f)
{
}

FxParticle3D::~FxParticle3D()
{
    // Gives back one reference per entry, so whoever adds a behaviour to the list must have
    // retained it.
    for (FxBehaviour* behaviour : behaviours)
        behaviour->release();
}

void FxParticle3D::process(float timeElapsed)
{
    // A particle given no life is at its end.
    timeFraction = totalTimeToLive > 0.f ? (totalTimeToLive - timeToLive) / totalTimeToLive : 1.f;
    // With a total life of 10 and 4 left, the behaviours see a fraction of 0.6.
    for (FxBehaviour* behaviour : behaviours)
        behaviour->updateBehaviour(this, timeElapsed);
}

float FxParticle3D::calculateVelocity() const
{
    // A zero length leaves nothing to compare with and would divide by zero. Otherwise, an
    // emission velocity of 100, a scaled length of 2 and a direction now 3 long give 150.
    if (scaledDirectionLength != 0.f)
        return emissionVelocity * (direction.length() / scaledDirectionLength);
    return direction.length();
}

void FxParticle3D::setOwnDimensions(float newWidth, float newHeight, float newDepth)
{
    ownDimensions = true;
    if (newWidth != 0.f)
        width = newWidth;
    if (newHeight != 0.f)
        height = newHeight;
    if (newDepth != 0.f)
        depth = newDepth;
    // Comes after all three assignments, since a dimension that was kept may still be the largest.
    calculateBoundingSphereRadius();
}

bool FxParticle3D::followOwner(FxParticle3D* particle, bool keepLocal, const Vec3& ownerMovement)
{
    if (!particle)
        return true;
    if (!keepLocal)
        return false;
    particle->position += ownerMovement;
    return true;
}

void FxParticle3D::calculateBoundingSphereRadius()
{
    radius = 0.5f * std::max(depth, std::max(width, height));
}

} // namespace kite
