/*
 * Draws the live particles of a system as ribbons by having trail chains follow plain nodes placed
 * at the particles. The prepare step builds one trail, a holder node and a pool of visual data,
 * one for each particle of the quota; render binds particles to visual data, moves their nodes and
 * draws the trail, while updateRender advances it. Expiry reaches the render through the listener
 * interface and takes the node off the trail. All of it hangs on prepare having run with the
 * system's node under a parent, and destroyAll undoes it in an order that leaves no pointer to a
 * deleted object.
 */
#include "kite/particle3d/renders/FxRibbonTrailRender.h"

#include "kite/2d/Node.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/renders/FxRibbonTrail.h"
#include "kite/particle3d/renders/FxRibbonTrailVisualData.h"
#include "kite/particle3d/core/FxUtil.h"

#include <new>
#include <sstream>

namespace kite {

// The constructor assigns both colours, because the attributes struct gives them no value of its
// own.
const Vec4 FxRibbonTrailRender::DEFAULT_INITIAL_COLOUR(1.f, 1.f, 1.f, 1.f);
const Vec4 FxRibbonTrailRender::DEFAULT_COLOUR_CHANGE(0.5f, 0.5f, 0.5f, 0.5f);

FxRibbonTrailRender::FxRibbonTrailRender(const std::string& texFile)
    : _quota(0)
    , _trail(nullptr)
    , _lengthSet(false)
    , _widthSet(false)
    , _childNode(nullptr)
    , _texFile(texFile)
    , _listening(false)
{
    // The object's address goes into the name, so two renders alive at the same time never share a
    // trail name.
    std::ostringstream name;
    name << "RibbonTrail" << static_cast<const void*>(this);
    _ribbonTrailName = name.str();
    _initialColour = DEFAULT_INITIAL_COLOUR;
    _colourChange = DEFAULT_COLOUR_CHANGE;
}

FxRibbonTrailRender::~FxRibbonTrailRender()
{
    // A render that was never attached to a system has nothing to undo.
    if (_particleSystem)
        destroyAll();
}

FxRibbonTrailRender* FxRibbonTrailRender::create(const std::string& texFile)
{
    // A failed allocation gives null. Otherwise the render is autoreleased, so a caller that wants
    // to keep it must retain it.
    auto* render = new (std::nothrow) FxRibbonTrailRender(texFile);
    if (render)
        render->autorelease();
    return render;
}

void FxRibbonTrailRender::setTrailLength(float trailLength)
{
    _trailLength = trailLength;
    // The flag makes prepare use this length in place of the system's default height.
    _lengthSet = true;
}

void FxRibbonTrailRender::setTrailWidth(float trailWidth)
{
    _trailWidth = trailWidth;
    // As with the length, the flag makes prepare prefer this width to the system's default width.
    _widthSet = true;
}

void FxRibbonTrailRender::prepare()
{
    auto* system = fxContextOf(_particleSystem);
    if (!system)
        return;
    system->addListener(this);
    _listening = true;
    _quota = system->getParticleQuota();
    // Prepared already: the trail stays as it is.
    if (_trail)
        return;
    // Without a parent nothing more is made and the trail stays null, so a later call to prepare
    // tries again.
    if (!_childNode) {
        Node* parent = system->getNode()->getParent();
        if (!parent)
            return;
        // Retained: the parent may go before the system does.
        _childNode = Node::create();
        _childNode->retain();
        parent->addChild(_childNode);
    }

    // The constructor's 20 elements and single chain are only starting values: the next calls set
    // one chain for each particle of the quota and the configured number of elements.
    _trail = new FxRibbonTrail(_ribbonTrailName, _texFile, 20, 1, true, true);
    _trail->setNumberOfChains(_quota);
    _trail->setMaxChainElements(_maxChainElements);
    // The length scales with y and the width with x. With a y scale of 2 and a set length of 400
    // the trail is 800 long.
    _trail->setTrailLength(_rendererScale.y * (_lengthSet ? _trailLength : system->getDefaultHeight()));
    _trail->setUseVertexColours(_useVertexColours);

    const float width = _rendererScale.x * (_widthSet ? _trailWidth : system->getDefaultWidth());
    // Index i ties together a node, a visual data and the chain settings made here. The nodes
    // belong to the child node, and the visual data only points at them.
    for (size_t i = 0; i < _quota; ++i) {
        Node* node = Node::create();
        _childNode->addChild(node);
        auto* visualData = new FxRibbonTrailVisualData(node, _trail, i);
        _allVisualData.push_back(visualData);
        _visualDataPool.push_back(visualData);
        // A random colour is opaque and takes the place of the configured initial colour.
        if (_randomInitialColour) {
            const float r = FxUtil::randomUnit();
            const float g = FxUtil::randomUnit();
            const float b = FxUtil::randomUnit();
            _trail->setInitialColour(i, r, g, b, 1.f);
        } else {
            _trail->setInitialColour(i, _initialColour);
        }
        _trail->setColourChange(i, _colourChange);
        _trail->setInitialWidth(i, width);
    }
    _trail->setParentNode(_childNode);
    _trail->setDepthTest(_depthTest);
    _trail->setDepthWrite(_depthWrite);
}

void FxRibbonTrailRender::unPrepare()
{
    destroyAll();
}

// Clears only pointers to this render's own visual data, found by comparing addresses; a particle
// that holds something else keeps it.
void FxRibbonTrailRender::forgetVisualData(const ParticlePool& pool)
{
    // The free list is searched too, because an expired particle keeps its visual data when it
    // goes back to the pool.
    for (const ParticlePool::PoolList* list : {&pool.getActiveDataList(), &pool.getFreeDataList()})
        for (Particle3D* particle : *list) {
            auto* fx = static_cast<FxParticle3D*>(particle);
            for (FxRibbonTrailVisualData* visualData : _allVisualData)
                if (fx->visualData == visualData) {
                    fx->visualData = nullptr;
                    break;
                }
        }
}

void FxRibbonTrailRender::destroyAll()
{
    // Only a prepared renderer touches its system: the destructor may run
    // while the system itself is being destroyed.
    if (!_particleSystem || !_listening)
        return;
    auto* system = fxContextOf(_particleSystem);
    // The listener goes even when no trail was made (no parent node).
    system->removeListener(this);
    _listening = false;
    if (!_trail || !_childNode)
        return;
    // The visual data are deleted: no particle may keep pointing at one.
    forgetVisualData(system->getParticlePool());
    for (const auto& entry : system->getEmittedEmitterParticlePool())
        forgetVisualData(entry.second);
    for (const auto& entry : system->getEmittedSystemParticlePool())
        forgetVisualData(entry.second);

    // The trail goes before the nodes it tracks, as it holds plain pointers to them.
    _trail->setParentNode(nullptr);
    delete _trail;
    _trail = nullptr;
    // Each visual data still has the reference it got from new, and this release gives it up. The
    // pool holds the same pointers, so it is only cleared.
    for (FxRibbonTrailVisualData* visualData : _allVisualData)
        visualData->release();
    _allVisualData.clear();
    _visualDataPool.clear();
    // Removing the children lets go of the tracked nodes; the release then balances the retain
    // made in prepare.
    _childNode->removeAllChildren();
    _childNode->removeFromParent();
    _childNode->release();
    _childNode = nullptr;
}

void FxRibbonTrailRender::updateRender(FxParticle3D* /*particle*/, float deltaTime, bool /*firstParticle*/)
{
    if (_trail)
        _trail->update(deltaTime);
}

// Needs a trail, which render checks before calling. It may run on several pools in one frame, and
// all of them draw on the same stock of visual data.
void FxRibbonTrailRender::updateParticles(const ParticlePool& pool)
{
    for (Particle3D* p : pool.getActiveDataList()) {
        auto* particle = static_cast<FxParticle3D*>(p);
        // Visual data are taken from the back, so with a quota of 3 the indices go out as 2, 1, 0.
        // Once the pool is empty, a further particle gets none and is skipped below.
        if (!particle->visualData && !_visualDataPool.empty()) {
            particle->visualData = _visualDataPool.back();
            _visualDataPool.pop_back();
        }
        auto* visualData = static_cast<FxRibbonTrailVisualData*>(particle->visualData);
        if (!visualData)
            continue;
        // The node is moved before it is made visible, so the trail first meets it at the
        // particle's place and not where an earlier particle left it.
        visualData->getNode()->setPosition3D(particle->position);
        // The type is tested first because emitted emitters and systems come through here as well;
        // only a visual particle with its own dimensions changes the width.
        if (particle->particleType == FxParticle3D::PT_VISUAL && particle->ownDimensions)
            _trail->setInitialWidth(visualData->getIndex(), particle->width);
        visualData->setVisible(true);
    }
}

void FxRibbonTrailRender::render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem)
{
    auto* system = fxContextOf(particleSystem);
    if (!_isVisible || !_trail || !system)
        return;
    bool visited = false;
    if (!system->getParticlePool().getActiveDataList().empty()) {
        updateParticles(system->getParticlePool());
        visited = true;
    }
    // An entry in the emitted pools counts as visited even when its active list is empty, unlike
    // the main pool above.
    for (const auto& entry : system->getEmittedEmitterParticlePool()) {
        updateParticles(entry.second);
        visited = true;
    }
    for (const auto& entry : system->getEmittedSystemParticlePool()) {
        updateParticles(entry.second);
        visited = true;
    }
    if (visited)
        _trail->render(renderer, transform, system);
}

void FxRibbonTrailRender::notifyRescaled(const Vec3& scale)
{
    Particle3DRender::notifyRescaled(scale);
    // With no trail there is nothing to resize yet; prepare applies the renderer scale when it
    // makes one.
    if (!_trail)
        return;
    _trail->setTrailLength(scale.y * _trailLength);
    for (size_t i = 0; i < _trail->getNumberOfChains(); ++i)
        _trail->setInitialWidth(i, scale.x * _trailWidth);
}

void FxRibbonTrailRender::particleEmitted(FxSystemContext* /*particleSystem*/, FxParticle3D* /*particle*/) {}

void FxRibbonTrailRender::particleExpired(FxSystemContext* /*particleSystem*/, FxParticle3D* particle)
{
    // Hiding takes the node off the trail, but the particle keeps the pointer. When it is emitted
    // again and drawn, it shows the same visual data without taking another from the pool.
    if (particle->visualData)
        static_cast<FxRibbonTrailVisualData*>(particle->visualData)->setVisible(false);
}

// The copy gets the texture and the attributes but no trail or nodes; it makes its own when it is
// prepared.
FxRender* FxRibbonTrailRender::clone()
{
    FxRibbonTrailRender* copy = create(_texFile);
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

void FxRibbonTrailRender::copyAttributesTo(FxRender* render)
{
    FxRender::copyAttributesTo(render);
    // The argument must be a ribbon trail render, as the cast is unchecked. The assignment copies
    // the attributes part alone and leaves the target's trail and pools untouched.
    auto* ribbon = static_cast<FxRibbonTrailRender*>(render);
    static_cast<FxRibbonTrailRenderAttributes&>(*ribbon) = *this;
    // The copy's length and width count as set.
    ribbon->setTrailLength(_trailLength);
    ribbon->setTrailWidth(_trailWidth);
}

} // namespace kite
