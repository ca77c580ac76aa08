/*
 * Picks a random triangle from the mesh information, takes a point and normal on it, and moves
 * that point into the world. The mesh information is owned here and rebuilt by prepare or
 * setMeshName; while it is null no particles are requested. initParticlePosition must run before
 * initParticleDirection, since _directionSet tells the latter whether the normal has already given
 * the direction.
 */
#include "kite/particle3d/emitters/FxMeshSurfaceEmitter.h"

#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

const Vec3 FxMeshSurfaceEmitter::DEFAULT_SCALE(1.f, 1.f, 1.f);

FxMeshSurfaceEmitter::FxMeshSurfaceEmitter()
    : _meshInfo(nullptr)
    , _triangleIndex(0)
    , _directionSet(false)
{
    _scale = DEFAULT_SCALE;
    _emitterType = "MeshSurface";
}

FxMeshSurfaceEmitter::~FxMeshSurfaceEmitter()
{
    delete _meshInfo;
}

FxMeshSurfaceEmitter* FxMeshSurfaceEmitter::create()
{
    auto* emitter = new (std::nothrow) FxMeshSurfaceEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

void FxMeshSurfaceEmitter::setMeshName(const std::string& meshName, bool doBuild)
{
    _meshName = meshName;
    if (doBuild)
        build();
}

// The old information is deleted first, so a pointer taken earlier from getMeshInfo is invalid
// after this call. If the allocation fails, the pointer is null and emission stops.
void FxMeshSurfaceEmitter::build()
{
    delete _meshInfo;
    _meshInfo = new (std::nothrow) MeshInfo(_meshName, _distribution);
}

void FxMeshSurfaceEmitter::prepare()
{
    FxEmitter::prepare();
    if (!_meshName.empty())
        build();
}

void FxMeshSurfaceEmitter::unPrepare()
{
    FxEmitter::unPrepare();
}

unsigned short FxMeshSurfaceEmitter::calculateRequestedParticles(float timeElapsed)
{
    if (!_meshInfo)
        return 0;
    return FxEmitter::calculateRequestedParticles(timeElapsed);
}

void FxMeshSurfaceEmitter::initParticlePosition(FxParticle3D* particle)
{
    // Cleared before the early return, so a direction set for the previous particle can't suppress
    // the base direction for this one.
    _directionSet = false;
    if (!_meshInfo || _meshInfo->getTriangles().empty())
        return;
    // Called for its effect on _derivedPosition, which is read below.
    getDerivedPosition();
    _triangleIndex = _meshInfo->getRandomTriangleIndex();
    const FxTriangle::PositionAndNormal surface = _meshInfo->getRandomPositionAndNormal(_triangleIndex);
    FxSystemContext* technique = getFxParticleSystem();
    // The order is scale, rotate, then move: a surface point (3, 0, 0) under a scale of (2, 1, 1)
    // becomes (6, 0, 0) before the technique's orientation turns it.
    const Vec3 scaled(surface.position.x * _emitterScale.x, surface.position.y * _emitterScale.y,
                      surface.position.z * _emitterScale.z);
    const Vec3 world =
        _derivedPosition + (technique ? FxUtil::rotated(technique->getDerivedOrientation(), scaled) : scaled);
    if (!_isAutoDirection) {
        particle->position = world;
    } else if (surface.normal != Vec3(0.f, 0.f, 0.f)) {
        particle->position = world;
        const float angle = FxDynamicAttributeHelper::calculate(_dynAngle, elapsedOfTechnique(), 0.f);
        particle->direction = angle != 0.f ? FxUtil::randomDeviant(surface.normal, angle, _upVector) : surface.normal;
        particle->emissionDirection = particle->direction;
        _directionSet = true;
    }
    particle->emissionPosition = particle->position;
}

void FxMeshSurfaceEmitter::initParticleDirection(FxParticle3D* particle)
{
    if (!_directionSet)
        FxEmitter::initParticleDirection(particle);
}

FxEmitter* FxMeshSurfaceEmitter::clone()
{
    FxMeshSurfaceEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void FxMeshSurfaceEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
    auto* mesh = dynamic_cast<FxMeshSurfaceEmitter*>(emitter);
    // The mesh information is left out because both destructors would delete a shared pointer.
    if (mesh && mesh != this)
        static_cast<FxMeshSurfaceEmitterAttributes&>(*mesh) = *this;
}

} // namespace kite
