/*
 * Draws a beam to each visual particle that holds one of a limited set of visual data objects.
 * prepare registers the render as a listener and makes the billboard chain and the data;
 * particleEmitted and particleExpired move data between the free list and the particles.
 * updateRender moves a beam's middle points, and render lays a curve through them into the chain.
 * Particles and _freeVisualData only borrow the data: the reference that destroyAll releases is
 * the one held through _allVisualData. Before prepare there is no chain and nothing is drawn.
 */
#include "kite/particle3d/renders/FxBeamRender.h"

#include "kite/base/Log.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/renders/FxParticle3DBeamVisualData.h"
#include "kite/particle3d/renders/FxParticle3DEntityRender.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxResourceNames.h"
#include "kite/particle3d/core/FxSimpleSpline.h"
#include "kite/particle3d/core/FxUtil.h"

#include <algorithm>
#include <new>
#include <sstream>

namespace kite {

FxBeamRender::FxBeamRender(const std::string& texFile)
    : _texFile(texFile)
    , _quota(0)
    , _listening(false)
{
    _autoRotate = true;
}

FxBeamRender::~FxBeamRender()
{
    if (_particleSystem)
        destroyAll();
}

FxBeamRender* FxBeamRender::create(const std::string& texFile)
{
    auto* render = new (std::nothrow) FxBeamRender(texFile);
    if (render)
        render->autorelease();
    return render;
}

// Rounds down, so a chain that would fit only in part is not counted. Zero elements give zero
// chains, which also avoids a division by zero.
size_t FxBeamRender::maxChainsFor(size_t maxChainElements)
{
    // Two vertices an element, numbered in 16 bits.
    return maxChainElements ? FxParticleMeshDraw::MAX_VERTICES_PER_DRAW / (2 * maxChainElements) : 0;
}

void FxBeamRender::setNumberOfSegments(size_t segments)
{
    if (segments > FxParticle3DBeamVisualData::MAX_SEGMENTS) {
        log("FxBeamRender: %zu segments asked, %zu used", segments, FxParticle3DBeamVisualData::MAX_SEGMENTS);
        segments = FxParticle3DBeamVisualData::MAX_SEGMENTS;
    }
    _numberOfSegments = segments;
}

// Before prepare only the setting is stored; prepare calls this again once the chain exists.
void FxBeamRender::setUseVertexColours(bool useVertexColours)
{
    _useVertexColours = useVertexColours;
    if (_billboardChain) {
        _billboardChain->setUseVertexColours(useVertexColours);
        _billboardChain->setUseTextureCoords(!useVertexColours);
    }
}

// The base keeps the value for a later prepare, and a chain that exists already gets it at once.
void FxBeamRender::setDepthTest(bool isDepthTest)
{
    FxRender::setDepthTest(isDepthTest);
    if (_billboardChain)
        _billboardChain->setDepthTest(isDepthTest);
}

void FxBeamRender::setDepthWrite(bool isDepthWrite)
{
    FxRender::setDepthWrite(isDepthWrite);
    if (_billboardChain)
        _billboardChain->setDepthWrite(isDepthWrite);
}

void FxBeamRender::prepare()
{
    auto* system = fxContextOf(_particleSystem);
    if (!system)
        return;
    system->addListener(this);
    _listening = true;
    // Prepared already: the beams stay as they are.
    if (_billboardChain)
        return;
    _quota = system->getParticleQuota();
    // Particles beyond this number find the free list empty when emitted and go without a beam.
    const size_t chains = std::min(_quota, maxChainsFor(_maxChainElements));
    if (chains < _quota)
        log("FxBeamRender: %zu beams of %zu elements pass the 16-bit indices; %zu particles get a beam", _quota,
            _maxChainElements, chains);

    std::ostringstream name;
    // The object's address keeps the names of different live renders apart.
    name << "Beam" << static_cast<const void*>(this);
    // A texture name outside the search paths leaves the strips untextured.
    const std::string texture = fxResourceNameAllowed(_texFile, "texture") ? _texFile : std::string();
    _billboardChain.reset(new FxBillboardChain(name.str(), texture, 20, 1, true, true, true));
    _billboardChain->setDynamic(true);
    // Both size calls empty the chains, so they must come before the elements are added below. The
    // length comes last, so any clamp in the chain is worked out from the length wanted here.
    _billboardChain->setNumberOfChains(chains);
    _billboardChain->setMaxChainElements(_maxChainElements);
    _billboardChain->setTextureCoordDirection(_texCoordDirection);
    setUseVertexColours(_useVertexColours);
    _billboardChain->setOtherTextureCoordRange(0.f, 1.f);
    _billboardChain->setDepthTest(_depthTest);
    _billboardChain->setDepthWrite(_depthWrite);
    // A beam is seen from any side.
    _billboardChain->setCullFaceEnabled(false);

    // The width given here is a starting value; particleEmitted passes the same product again for
    // each beam it hands out.
    const float width = _rendererScale.x * system->getDefaultWidth();
    const FxBillboardChain::Element element(Vec3(0.f, 0.f, 0.f), width, 0.f, Vec4(1.f, 1.f, 1.f, 1.f),
                                            Quaternion(0.f, 0.f, 0.f, 1.f));
    _allVisualData.reserve(chains);
    for (size_t i = 0; i < chains; ++i) {
        // Each chain is filled to its length now, because buildBeams only overwrites existing
        // elements and an update past the end of a chain is ignored.
        for (size_t e = 0; e < _maxChainElements; ++e)
            _billboardChain->addChainElement(i, element);
        auto* visualData = new FxParticle3DBeamVisualData(i, _billboardChain.get());
        // Both lists point to the same object. It starts out free and stays in _allVisualData
        // until destroyAll, whichever particle holds it.
        _allVisualData.push_back(visualData);
        _freeVisualData.push_back(visualData);
    }
}

void FxBeamRender::unPrepare()
{
    destroyAll();
}

// Walks the free particles as well as the active ones, since a pooled particle can still point at
// visual data. Data that beamData does not recognise as this render's is left in place.
void FxBeamRender::forgetVisualData(const ParticlePool& pool) const
{
    for (const ParticlePool::PoolList* list : {&pool.getActiveDataList(), &pool.getFreeDataList()})
        for (Particle3D* particle : *list) {
            auto* fx = static_cast<FxParticle3D*>(particle);
            if (beamData(fx))
                fx->visualData = nullptr;
        }
}

void FxBeamRender::destroyAll()
{
    // Only a prepared render touches its system: the destructor may run
    // while the system itself is being destroyed.
    if (!_particleSystem || !_listening)
        return;
    auto* system = fxContextOf(_particleSystem);
    // Unregistering comes first, so the render is no longer a listener while its data is taken
    // apart.
    system->removeListener(this);
    _listening = false;
    // Live particles go back to the pool still pointing at their visual
    // data: they must forget it before it is deleted.
    forgetVisualData(system->getParticlePool());
    for (const auto& entry : system->getEmittedEmitterParticlePool())
        forgetVisualData(entry.second);
    for (const auto& entry : system->getEmittedSystemParticlePool())
        forgetVisualData(entry.second);
    for (FxParticle3DBeamVisualData* visualData : _allVisualData)
        visualData->release();
    _allVisualData.clear();
    _freeVisualData.clear();
    // The chain goes last: beamData recognises this render's data by comparing against the chain
    // pointer, so resetting it earlier would make forgetVisualData miss every particle.
    _billboardChain.reset();
}

// Visual data of another type, or of another beam render, gives null. Comparing the chain tells
// two beam renders on one system apart, so neither takes back or deletes what the other lent.
FxParticle3DBeamVisualData* FxBeamRender::beamData(FxParticle3D* particle) const
{
    if (!particle->visualData)
        return nullptr;
    auto* visualData = dynamic_cast<FxParticle3DBeamVisualData*>(particle->visualData);
    return visualData && visualData->chain == _billboardChain.get() ? visualData : nullptr;
}

void FxBeamRender::particleEmitted(FxSystemContext* particleSystem, FxParticle3D* particle)
{
    // A particle that already carries visual data keeps it, and one that is not visual gets none.
    if (particle->visualData || _freeVisualData.empty() || particle->particleType != FxParticle3D::PT_VISUAL)
        return;
    // Taking from the back makes the most recently returned beam the next one used.
    FxParticle3DBeamVisualData* visualData = _freeVisualData.back();
    _freeVisualData.pop_back();
    particle->visualData = visualData;
    visualData->setVisible(true, _rendererScale.x * particleSystem->getDefaultWidth());
}

void FxBeamRender::particleExpired(FxSystemContext* /*particleSystem*/, FxParticle3D* particle)
{
    FxParticle3DBeamVisualData* visualData = beamData(particle);
    if (!visualData)
        return;
    visualData->setVisible(false, 0.f);
    // The data returns to the free list only when the particle really held some of this render's,
    // so no beam can be listed as free twice through this path.
    _freeVisualData.push_back(visualData);
    particle->visualData = nullptr;
}

// Runs in two steps: when the interval has passed, new target points are drawn, and on every call
// the current points move towards their targets. buildBeams reads only the current points.
void FxBeamRender::updateRender(FxParticle3D* particle, float timeElapsed, bool /*firstParticle*/)
{
    FxParticle3DBeamVisualData* visualData = beamData(particle);
    auto* system = fxContextOf(_particleSystem);
    if (!visualData || !system)
        return;
    // Clamped here as well as in the setter, so the loops cannot index past MAX_SEGMENTS whatever
    // the attribute holds.
    const size_t segments = std::min(_numberOfSegments, FxParticle3DBeamVisualData::MAX_SEGMENTS);
    visualData->timeToNextUpdate -= timeElapsed;
    if (visualData->timeToNextUpdate < 0.f) {
        // The end point is relative to the system, as are the offsets; buildBeams adds the
        // system's position back.
        const Vec3 end = particle->position - system->getDerivedPosition();
        for (size_t k = 0; k < segments; ++k) {
            const float rx = FxUtil::randomSigned();
            const float ry = FxUtil::randomSigned();
            const float rz = FxUtil::randomSigned();
            Vec3 side;
            // The cross product with a random vector is at right angles to the beam, so a point is
            // pushed sideways and not along it. Normalised, it leaves the distance to _deviation
            // and the scale alone.
            Vec3::cross(end, Vec3(rx, ry, rz), &side);
            side.normalize();
            // The points start evenly spaced between the two ends: two segments sit at 1/3 and 2/3
            // of the way before the push. At a scale of 1 and a deviation of 300 each is moved 300
            // units aside.
            visualData->targetOffsets[k] = end * (static_cast<float>(k + 1) / static_cast<float>(segments + 1))
                + Vec3(_rendererScale.x * _deviation * side.x, _rendererScale.y * _deviation * side.y,
                       _rendererScale.z * _deviation * side.z);
        }
        // Adding the interval instead of setting it carries the overshoot over: with 0.02 left, a
        // frame of 0.05 gives -0.03, and an interval of 0.1 makes that 0.07. Targets are drawn at
        // most once a call.
        visualData->timeToNextUpdate += _updateInterval;
    }
    for (size_t k = 0; k < segments; ++k) {
        Vec3& current = visualData->currentOffsets[k];
        const Vec3& target = visualData->targetOffsets[k];
        if (_jump)
            current = target;
        else
            current += (target - current) * timeElapsed;
    }
}

void FxBeamRender::buildBeams(ParticleSystemContext* particleSystem, const Vec3& eye)
{
    auto* system = fxContextOf(particleSystem);
    if (!_billboardChain || !system)
        return;
    // Beams are laid in world space, from the system's position.
    const Vec3 origin = system->getDerivedPosition();
    const size_t segments = std::min(_numberOfSegments, FxParticle3DBeamVisualData::MAX_SEGMENTS);
    // One spline serves all beams and is cleared for each, so no points carry over from the beam
    // before.
    FxSimpleSpline spline;
    for (Particle3D* p : system->getParticlePool().getActiveDataList()) {
        auto* particle = static_cast<FxParticle3D*>(p);
        FxParticle3DBeamVisualData* visualData = beamData(particle);
        if (!visualData)
            continue;
        spline.clear();
        spline.addPoint(Vec3(0.f, 0.f, 0.f));
        for (size_t k = 0; k < segments; ++k)
            spline.addPoint(visualData->currentOffsets[k]);
        spline.addPoint(particle->position - origin);
        for (size_t j = 0; j < _maxChainElements; ++j) {
            // Works on a copy, so the fields not set below keep what the chain holds. The width in
            // particular stays as it was unless the particle has its own dimensions.
            FxBillboardChain::Element element = _billboardChain->getChainElement(visualData->chainIndex, j);
            element.position = origin + spline.interpolate(static_cast<float>(j) / _maxChainElements);
            element.colour = particle->color;
            if (particle->ownDimensions)
                element.width = _rendererScale.x * particle->width;
            _billboardChain->updateChainElement(visualData->chainIndex, j, element);
        }
    }
    // Builds even when no beam was updated; the chain itself decides whether anything has changed.
    _billboardChain->buildGeometry(eye);
}

void FxBeamRender::render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem)
{
    if (!_isVisible || !_billboardChain || !particleSystem
        || particleSystem->getParticlePool().getActiveDataList().empty())
        return;
    const Mat4 camera = FxParticle3DEntityRender::visitingCameraTransform();
    // Elements 12 to 14 of the matrix are its translation, here the camera's position.
    buildBeams(particleSystem, Vec3(camera.m[12], camera.m[13], camera.m[14]));
    // The strips face the same eye there: the chain queues them as built.
    _billboardChain->render(renderer, transform, particleSystem);
}

FxRender* FxBeamRender::clone()
{
    // The texture name goes through create because it is not among the attributes. The copy starts
    // unprepared, with no chain or visual data of its own.
    FxBeamRender* copy = create(_texFile);
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

void FxBeamRender::copyAttributesTo(FxRender* render)
{
    FxRender::copyAttributesTo(render);
    auto* beam = static_cast<FxBeamRender*>(render);
    // Assigns the attribute base alone. The target keeps its own chain, visual data and texture
    // name, and it must be a beam render for the cast to hold.
    static_cast<FxBeamRenderAttributes&>(*beam) = *this;
    // The chain, if any, follows the colour setting.
    beam->setUseVertexColours(_useVertexColours);
}

} // namespace kite
