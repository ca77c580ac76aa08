/*
 * Runs a particle system whose particles may be plain ones or may carry an emitter or a whole
 * system. A frame goes from update to forceUpdate, which prepares the system on first use, emits,
 * and then takes emitters, affectors, observers and live particles through preUpdator, updator and
 * postUpdator. Particles come from pools filled once by fillPools and return to them on expiry.
 * Techniques are child nodes with a frame of their own, while a carried system is driven by the
 * particle that holds it. Emitters, observers and behaviours are retained; listeners are not.
 */
#include "kite/particle3d/FxParticleSystem3D.h"

#include "kite/base/Log.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/core/FxBehaviour.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/emitters/FxEmitterManager.h"
#include "kite/particle3d/events/FxEventHandler.h"
#include "kite/particle3d/core/FxListener.h"
#include "kite/particle3d/script/materials/FxMaterialCache.h"
#include "kite/particle3d/events/FxObserver.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/core/FxRender.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "kite/particle3d/core/FxUtil.h"
#include "kite/platform/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <typeinfo>

namespace kite {

namespace {

Vec3 fxSystemScaled(const Vec3& v, const Vec3& scale)
{
    return Vec3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

// Moves the particle along its direction for the time, as a system of that
// scale and velocity scale moves it; a move past the floats (a direction
// grown without bound, scales that overflow) would reach the render's
// vertices: false, and the particle stays where it was.
bool fxSystemMove(FxParticle3D* particle, const Vec3& scale, float scaleVelocity, float time)
{
    // Direction (0, 10, 0) with scale (1, 2, 1), velocity scale 0.5 and time 0.1 moves the
    // particle 10 * 2 * 0.5 * 0.1 = 1 along y. The sum is built aside so that a refused move
    // leaves the position untouched.
    const Vec3 moved = particle->position + fxSystemScaled(particle->direction, scale) * scaleVelocity * time;
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z))
        return false;
    particle->position = moved;
    return true;
}

// The cast is unchecked. It holds because fillPools puts only FxParticle3D objects into the pools,
// and whatever else adds to them has to do the same.
FxParticle3D* fxSystemParticle(Particle3D* particle)
{
    return static_cast<FxParticle3D*>(particle);
}

// The pools being filled: a carried copy fills its own pools while its
// carrier fills, from the same allowance.
struct FxSystemFilling
{
    // The techniques whose carried-system pools are being filled, outermost
    // first: a technique that (through others) carries itself would clone
    // without end.
    std::vector<std::string> techniques;
    // Systems inside beginFillingPools, endFillingPools.
    int depth = 0;
    // What the whole system may still be given.
    size_t particles = 0;
    // Each carried copy takes one from here and also one from particles, for the particle that
    // holds it.
    size_t carriedSystems = 0;
    // Some pool got less than it asked for.
    bool cut = false;
};

// One state for the whole process, so that the nested prepared calls of carried copies draw on the
// allowance their carrier started. It has no lock: pools must be filled from one thread at a time.
FxSystemFilling& fxSystemFilling()
{
    static FxSystemFilling filling;
    return filling;
}

// Runs step on an enabled observer, held for the call: its handlers may
// remove it (and every other observer) from the system.
template <typename Step>
void fxSystemObserve(FxObserver* observer, const Step& step)
{
    if (!observer->isEnabled())
        return;
    observer->retain();
    step(observer);
    observer->release();
}

// False for null and for an item already listed. The add methods that retain do so only after
// true, which keeps one reference per entry for fxSystemReleaseAll to give back.
template <typename T>
bool fxSystemAddUnique(std::vector<T*>& list, T* item)
{
    if (!item || std::find(list.begin(), list.end(), item) != list.end())
        return false;
    list.push_back(item);
    return true;
}

// An item may be destroyed here, so back pointers and listener entries have to be cleared by the
// caller beforehand, as removeAllEmitter does.
template <typename T>
void fxSystemReleaseAll(std::vector<T*>& list)
{
    for (T* item : list)
        item->release();
    list.clear();
}

// When several items share a name, the first one added is found; null when none has it.
template <typename T>
T* fxSystemFindByName(const std::vector<T*>& list, const std::string& name)
{
    for (T* item : list)
        if (item->getName() == name)
            return item;
    return nullptr;
}

} // namespace

FxParticleSystem3D::FxParticleSystem3D()
    : _emittedEmitterQuota(50)
    , _emittedSystemQuota(10)
    , _prepared(false)
    , _poolPrepared(false)
    , _particleSystemScaleVelocity(1.f)
    , _timeElapsedSinceStart(0.f)
    , _offsetRotation(Quaternion::identity())
    , _rotationCentre(0.f, 0.f, 0.f)
    , _defaultWidth(50.f)
    , _defaultHeight(50.f)
    , _defaultDepth(50.f)
    , _maxVelocity(9999.f)
    , _maxVelocitySet(false)
    , _isMarkedForEmission(false)
    , _latestPositionDiff(0.f, 0.f, 0.f)
    , _latestPosition(0.f, 0.f, 0.f)
    , _latestOrientation(Quaternion::identity())
    , _parentParticleSystem(nullptr)
    , _carrierParticleSystem(nullptr)
    , _derivedPosition(0.f, 0.f, 0.f)
    , _derivedOrientation(Quaternion::identity())
    , _derivedScale(1.f, 1.f, 1.f)
{
    _particleQuota = 500;
}

FxParticleSystem3D::~FxParticleSystem3D()
{
    // Techniques that other owners still hold no longer have this parent.
    for (Node* child : _children)
        if (auto* technique = dynamic_cast<FxParticleSystem3D*>(child))
            if (technique->_parentParticleSystem == this)
                technique->_parentParticleSystem = nullptr;
    // The order matters. Stopping and unpreparing still call the emitters, affectors and carried
    // entities, so these must exist until then. destroyAllParticles comes next, while the carried
    // copies can still be reached through the pools to stop them listening to this system.
    stopParticleSystem();
    unPrepared();
    destroyAllParticles();
    removeAllEmitter();
    removerAllObserver();
    removeAllBehaviourTemplate();
}

FxParticleSystem3D* FxParticleSystem3D::create()
{
    return createAutoreleased(new (std::nothrow) FxParticleSystem3D(),
                              [](FxParticleSystem3D* system) { return system->init(); });
}

FxParticleSystem3D* FxParticleSystem3D::create(const std::string& filePath)
{
    return createAutoreleased(new (std::nothrow) FxParticleSystem3D(),
                              [&](FxParticleSystem3D* system) { return system->init() && system->initWithFilePath(filePath); });
}

FxParticleSystem3D* FxParticleSystem3D::create(const std::string& filePath, const std::string& materialPath)
{
    return createAutoreleased(new (std::nothrow) FxParticleSystem3D(),
                              [&](FxParticleSystem3D* system) { return system->init() && system->initWithFilePathAndMaterialPath(filePath, materialPath); });
}

bool FxParticleSystem3D::initWithFilePath(const std::string& filePath)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty())
        return false;
    // ".../scripts/fire.pu" takes its materials from ".../materials".
    std::string materialFolder = "materials";
    const size_t scriptSlash = fullPath.rfind('/');
    if (scriptSlash != std::string::npos && scriptSlash > 0) {
        // For "a/scripts/fire.pu" the last slash is at 9 and the one before it at 1, which gives
        // "a/materials". With "scripts/fire.pu" there is no second slash and the relative
        // "materials" stays. The test for a slash above 0 keeps the subtraction from wrapping.
        const size_t folderSlash = fullPath.rfind('/', scriptSlash - 1);
        if (folderSlash != std::string::npos)
            materialFolder = fullPath.substr(0, folderSlash + 1) + "materials";
    }
    // Each folder is walked once per process, found or not.
    static std::vector<std::string> loadedMaterialFolders;
    if (std::find(loadedMaterialFolders.begin(), loadedMaterialFolders.end(), materialFolder) == loadedMaterialFolders.end()) {
        FxMaterialCache::Instance()->loadMaterialsFromSearchPaths(materialFolder);
        loadedMaterialFolders.push_back(materialFolder);
    }
    return initSystem(fullPath);
}

bool FxParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath)
{
    FileUtils* files = FileUtils::getInstance();
    // Unlike the folder search of initWithFilePath, this load is not remembered, so the material
    // file is passed to the cache on each call.
    FxMaterialCache::Instance()->loadMaterials(files->fullPathForFilename(materialPath));
    return initSystem(files->fullPathForFilename(filePath));
}

bool FxParticleSystem3D::initSystem(const std::string& filePath)
{
    bool isFirstCompile = true;
    const FxAbstractNodeList* nodes = FxScriptCompiler::Instance()->compile(filePath, isFirstCompile);
    // Success means only that the script compiled to at least one node; what the translator makes
    // of the nodes does not change the result.
    if (!nodes || nodes->empty())
        return false;
    FxTranslateManager::Instance()->translateParticleSystem(this, nodes);
    return true;
}

// ---- what the script translators build through ----------------------------

FxSystemBuilder* FxParticleSystem3D::addTechnique(const std::string& name)
{
    FxParticleSystem3D* technique = create();
    if (!technique)
        return nullptr;
    // The system holds the technique from here on.
    addChild(technique);
    technique->setName(name);
    return technique;
}

void FxParticleSystem3D::setName(const std::string& name)
{
    // Here and in the forwards down to addAffector the base has to be named: an unqualified call
    // would enter the same method again without end.
    ParticleSystem3D::setName(name);
}

void FxParticleSystem3D::setScaleX(float scaleX)
{
    ParticleSystem3D::setScaleX(scaleX);
}

void FxParticleSystem3D::setScaleY(float scaleY)
{
    ParticleSystem3D::setScaleY(scaleY);
}

void FxParticleSystem3D::setScaleZ(float scaleZ)
{
    ParticleSystem3D::setScaleZ(scaleZ);
}

void FxParticleSystem3D::setPosition3D(const Vec3& position)
{
    ParticleSystem3D::setPosition3D(position);
}

void FxParticleSystem3D::setEnabled(bool enabled)
{
    ParticleSystem3D::setEnabled(enabled);
}

void FxParticleSystem3D::setKeepLocal(bool keepLocal)
{
    ParticleSystem3D::setKeepLocal(keepLocal);
}

bool FxParticleSystem3D::setParticleQuota(unsigned int quota)
{
    return ParticleSystem3D::setParticleQuota(quota);
}

void FxParticleSystem3D::setBlendFunc(const BlendFunc& blendFunc)
{
    ParticleSystem3D::setBlendFunc(blendFunc);
}

void FxParticleSystem3D::setRender(Particle3DRender* render)
{
    ParticleSystem3D::setRender(render);
}

void FxParticleSystem3D::addAffector(Particle3DAffector* affector)
{
    ParticleSystem3D::addAffector(affector);
}

// Null for an affector that is not an FxAffector, so callers test the result before using it. The
// index is not checked and must be below the size of _affectors.
FxAffector* FxParticleSystem3D::fxAffectorAt(size_t i) const
{
    return dynamic_cast<FxAffector*>(_affectors[i]);
}

// Null when there is no render and also when the render is of another kind. Calls that work on any
// render, such as notifyStart and render, go through _render instead.
FxRender* FxParticleSystem3D::fxRender() const
{
    return dynamic_cast<FxRender*>(_render);
}

// ---- state ----------------------------------------------------------------

void FxParticleSystem3D::setParent(Node* parent)
{
    // A technique taken out of its system no longer reaches it.
    if (_parentParticleSystem && parent != _parentParticleSystem)
        _parentParticleSystem = nullptr;
    // A new parent is not recorded as the parent system here; startParticleSystem does that for
    // the techniques it starts.
    ParticleSystem3D::setParent(parent);
}

void FxParticleSystem3D::startParticleSystem()
{
    // This sets the state to Stopped, so a system that was already running also passes the test
    // below and gets a full restart.
    stopParticleSystem();
    if (_state != State::Running) {
        // Returns the live particles of the last run to their pools and clears _prepared, so the
        // first frame of the new run prepares again and counts its time from zero.
        forceStopParticleSystem();
        if (_render)
            _render->notifyStart();
        for (FxObserver* observer : _observers)
            observer->notifyStart();
        for (FxEmitter* emitter : _emitters)
            emitter->notifyStart();
        for (size_t i = 0; i < _affectors.size(); ++i)
            if (FxAffector* affector = fxAffectorAt(i))
                affector->notifyStart();
        scheduleUpdate();
        _state = State::Running;
    }
    for (Node* child : _children) {
        if (auto* technique = dynamic_cast<FxParticleSystem3D*>(child)) {
            // Must be in place before the technique's first frame: its prepared takes the velocity
            // scale from the parent, and beginFillingPools counts the particles of the whole
            // system through it.
            technique->_parentParticleSystem = this;
            technique->startParticleSystem();
        }
    }
}

// A soft stop. Emission ends because executeEmitParticles refuses a stopped system, but live
// particles go on moving until they expire; update then finds none left and calls
// forceStopParticleSystem.
void FxParticleSystem3D::stopParticleSystem()
{
    _state = State::Stopped;
    for (Node* child : _children)
        if (auto* technique = dynamic_cast<FxParticleSystem3D*>(child))
            technique->stopParticleSystem();
}

// Ends the run at once, live particles included. It neither changes _state nor reaches the child
// techniques, which come here through their own start or update.
void FxParticleSystem3D::forceStopParticleSystem()
{
    if (_render)
        _render->notifyStop();
    for (FxObserver* observer : _observers)
        observer->notifyStop();
    for (FxEmitter* emitter : _emitters)
        emitter->notifyStop();
    for (size_t i = 0; i < _affectors.size(); ++i)
        if (FxAffector* affector = fxAffectorAt(i))
            affector->notifyStop();
    unscheduleUpdate();
    unPrepared();
}

// Only a running system can be paused. One that is stopped and playing out its last particles
// keeps its state and goes on moving them. Techniques are asked whatever the state of this system,
// since each has its own.
void FxParticleSystem3D::pauseParticleSystem()
{
    if (_state == State::Running) {
        for (FxEmitter* emitter : _emitters)
            emitter->notifyPause();
        for (size_t i = 0; i < _affectors.size(); ++i)
            if (FxAffector* affector = fxAffectorAt(i))
                affector->notifyPause();
        _state = State::Paused;
    }
    for (Node* child : _children)
        if (auto* technique = dynamic_cast<FxParticleSystem3D*>(child))
            technique->pauseParticleSystem();
}

// A system stopped while it was paused stays stopped, because only the Paused state is resumed.
void FxParticleSystem3D::resumeParticleSystem()
{
    if (_state == State::Paused) {
        for (FxEmitter* emitter : _emitters)
            emitter->notifyResume();
        for (size_t i = 0; i < _affectors.size(); ++i)
            if (FxAffector* affector = fxAffectorAt(i))
                affector->notifyResume();
        _state = State::Running;
    }
    for (Node* child : _children)
        if (auto* technique = dynamic_cast<FxParticleSystem3D*>(child))
            technique->resumeParticleSystem();
}

// A carrying particle counts as one, plus whatever is alive in the system it holds. With 20 plain
// particles, 3 carrying emitters and 2 carrying systems of 10 particles each, the result is 20 + 3
// + 2 + 20 = 45. Child techniques are not included, as each decides by its own count when its run
// is over.
int FxParticleSystem3D::getAliveParticleCount() const
{
    size_t count = _particlePool.getActiveDataList().size();
    for (const auto& entry : _emittedEmitterParticlePool)
        count += entry.second.getActiveDataList().size();
    for (const auto& entry : _emittedSystemParticlePool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            ++count;
            auto* carried = static_cast<FxParticleSystem3D*>(fxSystemParticle(particle)->entity);
            count += static_cast<size_t>(carried->getAliveParticleCount());
        }
    }
    return static_cast<int>(count);
}

// ---- the frame ------------------------------------------------------------

void FxParticleSystem3D::update(float delta)
{
    // A system marked for emission gets its frames from the particle that carries it, through
    // forceUpdate, so a scheduled update must not advance it as well.
    if (_isMarkedForEmission || _state == State::Paused)
        return;
    if (_state == State::Running || getAliveParticleCount() > 0)
        forceUpdate(delta);
    else
        forceStopParticleSystem();
}

void FxParticleSystem3D::forceUpdate(float delta)
{
    // An observer's handler may remove this system from its parent, dropping
    // the last reference: keep it alive until the frame is done.
    retain();
    // Has to run before _latestOrientation is overwritten below, since the offset is the turn from
    // that stored orientation to the current one.
    if (!_emitters.empty())
        calulateRotationOffset();
    prepared();
    if (!_emitters.empty()) {
        emitParticles(delta);
        preUpdator(delta);
        updator(delta);
        postUpdator(delta);
    }
    // The stored values are replaced only after the particles have been updated, so those were
    // shifted by the movement measured at the end of the frame before. A system last seen at x = 3
    // and now at x = 5 stores a difference of 2, which its local particles follow in the next
    // frame.
    const Vec3 position = getDerivedPosition();
    _latestPositionDiff = position - _latestPosition;
    _latestPosition = position;
    _latestOrientation = getDerivedOrientation();
    _timeElapsedSinceStart += delta;
    // This may destroy the system, so no member can be touched after it.
    release();
}

// Called each frame, but the set-up runs only while _prepared is false. _poolPrepared is kept
// apart because unPrepared leaves it set: a restarted system prepares its components again and
// reuses the pools it has.
void FxParticleSystem3D::prepared()
{
    if (!_prepared) {
        // The renderer sizes itself by the quota: cut it first.
        if (!_poolPrepared)
            beginFillingPools();
        if (FxRender* render = fxRender())
            render->prepare();
        // The templates are prepared before fillPools clones them, so the clones are taken from
        // prepared behaviours.
        for (FxBehaviour* behaviour : _behaviourTemplates)
            behaviour->prepare();
        for (FxEmitter* emitter : _emitters)
            emitter->prepare();
        for (size_t i = 0; i < _affectors.size(); ++i)
            if (FxAffector* affector = fxAffectorAt(i))
                affector->prepare();
        if (!_poolPrepared) {
            fillPools();
            endFillingPools();
            _poolPrepared = true;
        }
        _prepared = true;
        _timeElapsedSinceStart = 0.f;
        // Without this the first difference would be the whole way from the origin, or from where
        // the last run ended, and local particles would jump by it.
        _latestPosition = getDerivedPosition();
        if (_parentParticleSystem)
            _particleSystemScaleVelocity = _parentParticleSystem->getParticleSystemScaleVelocity();
    }
    // Outside the block above, so that a change of scale during the run reaches the components
    // too.
    if (!_emitters.empty())
        notifyRescaled(getDerivedScale());
}

// Each particle gets its own clones, so that what a behaviour keeps for one particle is not shared
// with another. A behaviour whose clone is null is left out.
void FxParticleSystem3D::copyBehaviourTemplatesTo(FxParticle3D* particle) const
{
    for (FxBehaviour* behaviour : _behaviourTemplates) {
        FxBehaviour* copy = behaviour->clone();
        if (!copy)
            continue;
        copy->retain();
        particle->behaviours.push_back(copy);
    }
}

// Pairs with endFillingPools. prepared calls it before the render is prepared, because it may
// lower _particleQuota. A carried copy comes here while its carrier is filling, finds the depth
// above zero and goes on with what is left.
void FxParticleSystem3D::beginFillingPools()
{
    FxSystemFilling& filling = fxSystemFilling();
    if (filling.depth++ == 0) {
        // The allowance of the whole system, less what its other techniques
        // already hold (this one's pools are still empty).
        const FxParticleSystem3D* whole = _parentParticleSystem ? _parentParticleSystem : this;
        size_t particles = 0, carriedSystems = 0;
        whole->countPoolParticles(particles, carriedSystems);
        // The min keeps the unsigned subtraction from wrapping. If the limit were 1000, a system
        // already holding 700 would leave 300, and one holding 1200 would leave 0.
        filling.particles = MAX_SYSTEM_PARTICLES - std::min<size_t>(particles, MAX_SYSTEM_PARTICLES);
        filling.carriedSystems = MAX_SYSTEM_CARRIED_SYSTEMS - std::min<size_t>(carriedSystems, MAX_SYSTEM_CARRIED_SYSTEMS);
        filling.cut = false;
    }
    // The quota itself is lowered and stays so: a quota of 500 with 300 left becomes 300, and
    // nothing is left for the carried pools.
    if (_particleQuota > filling.particles) {
        _particleQuota = static_cast<unsigned int>(filling.particles);
        filling.cut = true;
    }
    // The plain particles are paid for here, before fillPools hands the rest to carried emitters
    // and systems, although they are created last.
    filling.particles -= _particleQuota;
}

void FxParticleSystem3D::endFillingPools()
{
    FxSystemFilling& filling = fxSystemFilling();
    // Only the outermost call reports, so one message stands for the cuts made at all depths.
    if (--filling.depth == 0 && filling.cut)
        log("FxParticleSystem3D: technique %s and what its particles carry would hold more than %u particles (%u "
            "carrying systems); its pools were made smaller",
            getName().c_str(), MAX_SYSTEM_PARTICLES, MAX_SYSTEM_CARRIED_SYSTEMS);
}

// Adds to the caller's counters without resetting them, which lets the recursion share one pair.
// Free particles count like live ones, because the limit is on what the pools hold and not on what
// is visible. Both carried systems and child techniques are followed.
void FxParticleSystem3D::countPoolParticles(size_t& particles, size_t& carriedSystems) const
{
    particles += _particlePool.getActiveDataList().size() + _particlePool.getFreeDataList().size();
    for (const auto& entry : _emittedEmitterParticlePool)
        particles += entry.second.getActiveDataList().size() + entry.second.getFreeDataList().size();
    for (const auto& entry : _emittedSystemParticlePool) {
        for (const ParticlePool::PoolList* list : {&entry.second.getActiveDataList(), &entry.second.getFreeDataList()}) {
            for (Particle3D* particle : *list) {
                ++particles;
                ++carriedSystems;
                static_cast<const FxParticleSystem3D*>(fxSystemParticle(particle)->entity)
                    ->countPoolParticles(particles, carriedSystems);
            }
        }
    }
    for (Node* child : _children)
        if (auto* technique = dynamic_cast<const FxParticleSystem3D*>(child))
            technique->countPoolParticles(particles, carriedSystems);
}

// Climbs the chain of carriers, starting above this system, so a system does not count as carried
// by itself. The links are set by fillPools and cut by destroyAllParticles.
bool FxParticleSystem3D::isCarriedBy(const FxSystemContext* system) const
{
    for (const FxParticleSystem3D* carrier = _carrierParticleSystem; carrier; carrier = carrier->_carrierParticleSystem)
        if (carrier == system)
            return true;
    return false;
}

void FxParticleSystem3D::stopListeningTo(FxParticleSystem3D* carrier) const
{
    // A listener may have been added to a system further up as well, so the removal climbs from
    // the given carrier to the outermost one. Where the listener is not found, removeListener does
    // nothing.
    auto stop = [carrier](FxListener* listener) {
        for (FxParticleSystem3D* system = carrier; system; system = system->_carrierParticleSystem)
            system->removeListener(listener);
    };
    for (FxEmitter* emitter : _emitters)
        if (auto* listener = dynamic_cast<FxListener*>(emitter))
            stop(listener);
    for (FxObserver* observer : _observers)
        for (FxEventHandler* handler : observer->getEventHandlers())
            if (auto* listener = dynamic_cast<FxListener*>(handler))
                stop(listener);
    // Copies deeper down may listen to the same carriers, so free and live ones are followed with
    // the carrier unchanged.
    for (const auto& entry : _emittedSystemParticlePool)
        for (const ParticlePool::PoolList* list : {&entry.second.getActiveDataList(), &entry.second.getFreeDataList()})
            for (Particle3D* particle : *list)
                static_cast<const FxParticleSystem3D*>(fxSystemParticle(particle)->entity)->stopListeningTo(carrier);
}

void FxParticleSystem3D::fillPools()
{
    FxSystemFilling& filling = fxSystemFilling();
    for (FxEmitter* emitter : _emitters) {
        if (emitter->getEmitsType() == FxParticle3D::PT_TECHNIQUE) {
            auto* carried = dynamic_cast<FxParticleSystem3D*>(emitter->getEmitsEntityPtr());
            if (!carried)
                continue;
            std::vector<std::string>& techniques = filling.techniques;
            // Names are compared because each copy is a new object. If A carries B and B carries
            // A, then "A" is on the list while the copy of B fills its pools, and that copy gets
            // no particles carrying A.
            if (carried == this || carried->getName() == getName()
                || std::find(techniques.begin(), techniques.end(), carried->getName()) != techniques.end()) {
                log("FxParticleSystem3D: technique %s would carry itself through %s; no particles carry it",
                    carried->getName().c_str(), getName().c_str());
                continue;
            }
            techniques.push_back(getName());
            // The pool is stored under the name of the carried technique, and executeEmitParticles
            // looks it up by the emitter's emits name, so the two have to be equal.
            ParticlePool& pool = _emittedSystemParticlePool[carried->getName()];
            for (unsigned int i = 0; i < _emittedSystemQuota; ++i) {
                if (filling.particles == 0 || filling.carriedSystems == 0) {
                    filling.cut = true;
                    break;
                }
                FxParticleSystem3D* copy = carried->clone();
                auto* particle = copy ? new (std::nothrow) FxParticle3D() : nullptr;
                if (!particle)
                    break;
                --filling.particles;
                --filling.carriedSystems;
                particle->particleType = FxParticle3D::PT_TECHNIQUE;
                // Held for the particle, whose entity is a plain pointer; destroyAllParticles
                // gives this reference back.
                copy->retain();
                copy->_carrierParticleSystem = this;
                particle->entity = copy;
                copyBehaviourTemplatesTo(particle);
                pool.addFreeData(particle);
                // Prepared at once, while this technique's name is on the list and the filling
                // depth is above zero. Later it would start an allowance of its own and miss the
                // check for cycles.
                copy->prepared();
            }
            // The breaks above leave only the inner loop, so each name pushed is also popped.
            techniques.pop_back();
        } else if (emitter->getEmitsType() == FxParticle3D::PT_EMITTER) {
            auto* carried = dynamic_cast<FxEmitter*>(emitter->getEmitsEntityPtr());
            if (!carried)
                continue;
            ParticlePool& pool = _emittedEmitterParticlePool[carried->getName()];
            for (unsigned int i = 0; i < _emittedEmitterQuota; ++i) {
                if (filling.particles == 0) {
                    filling.cut = true;
                    break;
                }
                --filling.particles;
                FxEmitter* copy = carried->clone();
                auto* particle = copy ? new (std::nothrow) FxParticle3D() : nullptr;
                if (!particle)
                    break;
                particle->particleType = FxParticle3D::PT_EMITTER;
                // As with carried systems, this reference belongs to the particle and is released
                // in destroyAllParticles.
                copy->retain();
                particle->entity = copy;
                copyBehaviourTemplatesTo(particle);
                pool.addFreeData(particle);
            }
        }
    }
    // The allowance is not tested here because beginFillingPools has already taken the full
    // _particleQuota from it.
    for (unsigned int i = 0; i < _particleQuota; ++i) {
        auto* particle = new (std::nothrow) FxParticle3D();
        if (!particle)
            break;
        copyBehaviourTemplatesTo(particle);
        _particlePool.addFreeData(particle);
    }
}

// Undoes prepared but keeps the pools: live particles go back to the free lists, ready for the
// next run. Does nothing when the system is not prepared, so stopping twice does no harm.
void FxParticleSystem3D::unPrepared()
{
    if (!_prepared)
        return;
    if (FxRender* render = fxRender())
        render->unPrepare();
    for (FxBehaviour* behaviour : _behaviourTemplates)
        behaviour->unPrepare();
    for (FxEmitter* emitter : _emitters)
        if (emitter->isEnabled())
            emitter->unPrepare();
    for (size_t i = 0; i < _affectors.size(); ++i) {
        FxAffector* affector = fxAffectorAt(i);
        if (affector && affector->isEnabled())
            affector->unPrepare();
    }
    _particlePool.lockAllActiveDatas();
    for (auto& entry : _emittedEmitterParticlePool) {
        // The carried emitters have to be undone before the lock below, which empties the live
        // list this loop walks. The same holds for the carried systems.
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxEmitter*>(fxSystemParticle(particle)->entity)->unPrepare();
        entry.second.lockAllActiveDatas();
    }
    for (auto& entry : _emittedSystemParticlePool) {
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxParticleSystem3D*>(fxSystemParticle(particle)->entity)->unPrepared();
        entry.second.lockAllActiveDatas();
    }
    _prepared = false;
}

// An emitter marked for emission is the template of a carried one. It emits nothing itself; its
// clones do so from processParticle, at the place of their particle.
void FxParticleSystem3D::emitParticles(float elapsedTime)
{
    for (FxEmitter* emitter : _emitters)
        if (!emitter->isMarkedForEmission())
            executeEmitParticles(emitter, emitter->calculateRequestedParticles(elapsedTime), elapsedTime);
}

void FxParticleSystem3D::executeEmitParticles(FxEmitter* emitter, unsigned int requested, float elapsedTime)
{
    // Stands here and not in the callers so that it also covers carried emitters and
    // forceEmission.
    if (_state == State::Stopped)
        return;
    switch (emitter->getEmitsType()) {
    case FxParticle3D::PT_VISUAL:
        emitParticles(_particlePool, emitter, requested, elapsedTime);
        break;
    case FxParticle3D::PT_TECHNIQUE:
        // A name without a pool gets an empty one from the operator, and the emission then ends at
        // the first particle it asks for.
        emitParticles(_emittedSystemParticlePool[emitter->getEmitsName()], emitter, requested, elapsedTime);
        break;
    case FxParticle3D::PT_EMITTER:
        emitParticles(_emittedEmitterParticlePool[emitter->getEmitsName()], emitter, requested, elapsedTime);
        break;
    default:
        break;
    }
}

void FxParticleSystem3D::emitParticles(ParticlePool& pool, FxEmitter* emitter, unsigned int requested,
                                       float elapsedTime)
{
    // Also guards the division by requested below.
    if (requested == 0)
        return;
    const Vec3 scale = getDerivedScale();
    Mat4 rotation;
    Mat4::createRotation(getDerivedOrientation(), &rotation);
    float timePoint = 0.f;
    // Four particles in a frame of 0.02 are 0.005 apart, so they are moved ahead by 0, 0.005, 0.01
    // and 0.015 and do not leave in one clump. With a frame time of 0 they all stay at the
    // emission point.
    const float timeIncrement = elapsedTime / static_cast<float>(requested);
    for (unsigned int i = 0; i < requested; ++i) {
        FxParticle3D* particle = fxSystemParticle(pool.activateData());
        // The pool is used up. The rest of the request is dropped and not made up for in a later
        // frame.
        if (!particle)
            return;
        particle->timeFraction = 0.f;
        // Assigned and not added, since a reused particle still holds PEF_EXPIRED from its last
        // life.
        particle->eventFlags = FxParticle3D::PEF_EMITTED;
        particle->frozen = false;
        for (FxBehaviour* behaviour : particle->behaviours)
            behaviour->initParticleForEmission(particle);
        emitter->initParticleForEmission(particle);
        // The emitter sets directions without the turn of this system. They are rotated before the
        // affectors and listeners run, so those work with the final direction.
        rotation.transformVector(particle->direction, &particle->direction);
        rotation.transformVector(particle->emissionDirection, &particle->emissionDirection);
        for (size_t a = 0; a < _affectors.size(); ++a) {
            FxAffector* affector = fxAffectorAt(a);
            if (affector && affector->isEnabled())
                affector->initParticleForEmission(particle);
        }
        // A listener must not add or remove listeners of this system during the call, because the
        // loop holds iterators into the list.
        for (FxListener* listener : _listeners)
            listener->particleEmitted(this, particle);
        // Spread over the frame; a spread past the floats leaves the
        // particle where it was emitted (its first move ends it).
        fxSystemMove(particle, scale, _particleSystemScaleVelocity, timePoint);
        timePoint += timeIncrement;
    }
}

void FxParticleSystem3D::preUpdator(float elapsedTime)
{
    for (FxEmitter* emitter : _emitters)
        if (!emitter->isEmitterDone())
            emitter->preUpdateEmitter(elapsedTime);
    for (size_t i = 0; i < _affectors.size(); ++i) {
        FxAffector* affector = fxAffectorAt(i);
        if (affector && affector->isEnabled())
            affector->preUpdateAffector(elapsedTime);
    }
    // Goes by index and reads the size again each time, since a handler may empty the list during
    // the call. postUpdator and processParticle do the same.
    for (size_t i = 0; i < _observers.size(); ++i)
        fxSystemObserve(_observers[i], [elapsedTime](FxObserver* observer) { observer->preUpdateObserver(elapsedTime); });
    for (auto& entry : _emittedEmitterParticlePool)
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxEmitter*>(fxSystemParticle(particle)->entity)->preUpdateEmitter(elapsedTime);
    for (auto& entry : _emittedSystemParticlePool)
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxParticleSystem3D*>(fxSystemParticle(particle)->entity)->preUpdator(elapsedTime);
}

void FxParticleSystem3D::updator(float elapsedTime)
{
    // Both flags are passed by reference through the pools in turn, so they mark the first
    // particle of the whole system and not of each pool. An expiring particle clears firstParticle
    // but leaves firstActiveParticle for the first one that is really updated.
    bool firstActiveParticle = true;
    bool firstParticle = true;
    processParticle(_particlePool, firstActiveParticle, firstParticle, elapsedTime);
    for (auto& entry : _emittedEmitterParticlePool)
        processParticle(entry.second, firstActiveParticle, firstParticle, elapsedTime);
    for (auto& entry : _emittedSystemParticlePool)
        processParticle(entry.second, firstActiveParticle, firstParticle, elapsedTime);
}

void FxParticleSystem3D::processParticle(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle,
                                         float elapsedTime)
{
    FxRender* render = fxRender();
    // Only the particles live when the walk begins: those an observer's
    // handler emits meanwhile join the end of the list and are walked in the
    // next frame, or a handler answering every particle would never end it.
    size_t walk = pool.getActiveDataList().size();
    // With three live particles the walk takes the first, then two more, and ends when the count
    // reaches 0. A null from the pool ends it earlier.
    for (FxParticle3D* particle = walk ? fxSystemParticle(pool.firstActiveData()) : nullptr; particle;
         particle = --walk ? fxSystemParticle(pool.nextActiveData()) : nullptr) {
        // A particle with 0.01 left in a frame of 0.016 expires now without a last move. One with
        // exactly 0.016 left is still updated, drops to 0 and expires in the next frame.
        if (particle->timeToLive < elapsedTime) {
            particle->addEventFlags(FxParticle3D::PEF_EXPIRED);
            initParticleForExpiration(particle, elapsedTime);
            // The particle goes back to its pool but the pointer stays valid, and the observers
            // below still receive it with PEF_EXPIRED set.
            pool.lockLatestData();
        } else {
            particle->process(elapsedTime);
            for (FxEmitter* emitter : _emitters)
                if (emitter->isEnabled() && !emitter->isMarkedForEmission())
                    emitter->updateEmitter(particle, elapsedTime);
            for (size_t i = 0; i < _affectors.size(); ++i) {
                FxAffector* affector = fxAffectorAt(i);
                if (affector && affector->isEnabled())
                    affector->process(particle, elapsedTime, firstActiveParticle);
            }
            if (render)
                render->updateRender(particle, elapsedTime, firstActiveParticle);
            if (_isEnabled) {
                if (particle->particleType == FxParticle3D::PT_TECHNIQUE) {
                    auto* carried = static_cast<FxParticleSystem3D*>(particle->entity);
                    // Place and turn are handed over before the carried frame runs, because a
                    // system marked for emission takes its derived position and orientation from
                    // these values.
                    carried->setPosition3D(particle->position);
                    carried->setRotationQuat(particle->orientation);
                    carried->forceUpdate(elapsedTime);
                } else if (particle->particleType == FxParticle3D::PT_EMITTER) {
                    auto* carried = static_cast<FxEmitter*>(particle->entity);
                    carried->setLocalPosition(particle->position);
                    // What a carried emitter sends out comes from the pools of this system, not
                    // from pools of its own.
                    executeEmitParticles(carried, carried->calculateRequestedParticles(elapsedTime), elapsedTime);
                }
            }
            firstActiveParticle = false;
            // Stored after the affectors and before the move, so the observers below can compare
            // the two positions of this frame.
            particle->latestPosition = particle->position;
            processMotion(particle, elapsedTime, false);
        }
        for (size_t i = 0; i < _observers.size(); ++i)
            fxSystemObserve(_observers[i], [&](FxObserver* observer) {
                observer->updateObserver(particle, elapsedTime, firstParticle);
            });
        // Drops PEF_EMITTED and the other flags after one frame, which lets processMotion move the
        // particle from the next frame on. PEF_EXPIRED stays until the particle is emitted again.
        particle->eventFlags &= FxParticle3D::PEF_EXPIRED;
        particle->timeToLive -= elapsedTime;
        firstParticle = false;
    }
}

void FxParticleSystem3D::processMotion(FxParticle3D* particle, float timeElapsed, bool /*firstParticle*/)
{
    if (particle->frozen)
        return;
    // A new particle was already moved by its share of the frame in emitParticles, so it is
    // neither shifted with its owner nor moved again here.
    const bool justEmitted = particle->hasEventFlags(FxParticle3D::PEF_EMITTED);
    if (!justEmitted) {
        // The emitter is asked first, then this system, then the parent system. The first to
        // answer true ends the search, so the particle is not shifted for two owners.
        if (!particle->parentEmitter || !particle->parentEmitter->makeParticleLocal(particle)) {
            if (!makeParticleLocal(particle) && _parentParticleSystem)
                _parentParticleSystem->makeParticleLocal(particle);
        }
    }
    // Applies only when the parent system keeps its particles local and this technique does not.
    // The particle is then turned about the parent's centre, unless the render rotates by itself.
    if (_parentParticleSystem && _parentParticleSystem->isKeepLocal() && !_keepLocal) {
        FxRender* render = fxRender();
        if (render && !render->autoRotate())
            _parentParticleSystem->rotationOffset(particle->position);
    }
    if (justEmitted)
        return;
    // Keeps the heading and cuts the length: with a limit of 50 a direction of (0, 200, 0) becomes
    // (0, 50, 0). The scale and the velocity scale are applied after this, so the distance covered
    // can still be larger.
    if (_maxVelocitySet && particle->calculateVelocity() > _maxVelocity) {
        particle->direction.normalize();
        particle->direction *= _maxVelocity;
    }
    // A particle whose move would leave the floats stops where it was and
    // expires at the next frame.
    if (!fxSystemMove(particle, getDerivedScale(), _particleSystemScaleVelocity, timeElapsed)) {
        particle->direction.set(0.f, 0.f, 0.f);
        // processParticle then subtracts the frame time, which puts the value below zero and makes
        // the expiry test of the next frame succeed.
        particle->timeToLive = 0.f;
    }
}

void FxParticleSystem3D::initParticleForExpiration(FxParticle3D* particle, float timeElapsed)
{
    // What the particle carries is only unprepared, not released, because it stays with the
    // particle and is used again at the next emission.
    if (particle->particleType == FxParticle3D::PT_TECHNIQUE)
        static_cast<FxParticleSystem3D*>(particle->entity)->unPrepared();
    else if (particle->particleType == FxParticle3D::PT_EMITTER)
        static_cast<FxEmitter*>(particle->entity)->unPrepare();
    for (FxBehaviour* behaviour : particle->behaviours)
        behaviour->initParticleForExpiration(particle, timeElapsed);
    for (FxListener* listener : _listeners)
        listener->particleExpired(this, particle);
}

void FxParticleSystem3D::postUpdator(float elapsedTime)
{
    for (FxEmitter* emitter : _emitters)
        if (emitter->isEnabled())
            emitter->postUpdateEmitter(elapsedTime);
    for (size_t i = 0; i < _affectors.size(); ++i) {
        FxAffector* affector = fxAffectorAt(i);
        if (affector && affector->isEnabled())
            affector->postUpdateAffector(elapsedTime);
    }
    for (size_t i = 0; i < _observers.size(); ++i)
        fxSystemObserve(_observers[i], [elapsedTime](FxObserver* observer) { observer->postUpdateObserver(elapsedTime); });
    for (auto& entry : _emittedEmitterParticlePool)
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxEmitter*>(fxSystemParticle(particle)->entity)->postUpdateEmitter(elapsedTime);
    for (auto& entry : _emittedSystemParticlePool)
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxParticleSystem3D*>(fxSystemParticle(particle)->entity)->postUpdator(elapsedTime);
}

// Emits outside the frame. The elapsed time of 0 puts the particles at the emission point without
// spreading them. A disabled system, a null emitter or a stopped system emits nothing.
void FxParticleSystem3D::forceEmission(FxEmitter* emitter, unsigned int requested)
{
    if (_isEnabled && emitter)
        executeEmitParticles(emitter, requested, 0.f);
}

// The particles go back without passing through initParticleForExpiration, so neither behaviours
// nor listeners hear of it.
void FxParticleSystem3D::clearAllParticles()
{
    _particlePool.lockAllActiveDatas();
    for (auto& entry : _emittedEmitterParticlePool)
        entry.second.lockAllActiveDatas();
    for (auto& entry : _emittedSystemParticlePool)
        entry.second.lockAllActiveDatas();
}

void FxParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (getAliveParticleCount() <= 0)
        return;
    if (_render)
        _render->render(renderer, transform, this);
    // Carried systems are held by particles and are not added as child nodes, so they have to be
    // drawn from here, with the transform this system was given.
    for (auto& entry : _emittedSystemParticlePool)
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxParticleSystem3D*>(fxSystemParticle(particle)->entity)->draw(renderer, transform, flags);
}

// ---- components -----------------------------------------------------------

void FxParticleSystem3D::addEmitter(FxEmitter* emitter)
{
    if (!fxSystemAddUnique(_emitters, emitter))
        return;
    emitter->setParticleSystem(this);
    emitter->retain();
}

void FxParticleSystem3D::removeAllEmitter()
{
    // Live particles keep moving after their emitters are gone.
    auto forget = [](const ParticlePool& pool) {
        // Free particles are covered as well, since they keep the pointer from their last life.
        for (const ParticlePool::PoolList* list : {&pool.getActiveDataList(), &pool.getFreeDataList()})
            for (Particle3D* particle : *list)
                fxSystemParticle(particle)->parentEmitter = nullptr;
    };
    forget(_particlePool);
    for (const ParticlePoolMap* pools : {&_emittedEmitterParticlePool, &_emittedSystemParticlePool})
        for (const auto& entry : *pools)
            forget(entry.second);
    // An emitter kept elsewhere no longer points at this system, nor does
    // this system (or a system carrying it) call it back as a listener.
    for (FxEmitter* emitter : _emitters) {
        if (auto* listener = dynamic_cast<FxListener*>(emitter))
            for (FxParticleSystem3D* system = this; system; system = system->_carrierParticleSystem)
                system->removeListener(listener);
        emitter->setParticleSystem(nullptr);
    }
    fxSystemReleaseAll(_emitters);
}

FxEmitter* FxParticleSystem3D::getEmitter(const std::string& name) const
{
    return fxSystemFindByName(_emitters, name);
}

FxAffector* FxParticleSystem3D::getAffector(const std::string& name) const
{
    for (size_t i = 0; i < _affectors.size(); ++i) {
        FxAffector* affector = fxAffectorAt(i);
        if (affector && affector->getName() == name)
            return affector;
    }
    return nullptr;
}

void FxParticleSystem3D::addObserver(FxObserver* observer)
{
    if (!fxSystemAddUnique(_observers, observer))
        return;
    observer->retain();
    observer->setParticleSystem(this);
}

void FxParticleSystem3D::removerAllObserver()
{
    // Their handlers stop listening here; an observer kept elsewhere no
    // longer points at this system.
    for (FxObserver* observer : _observers) {
        observer->destroyAllEventHandlers();
        observer->setParticleSystem(nullptr);
    }
    fxSystemReleaseAll(_observers);
}

FxObserver* FxParticleSystem3D::getObserver(const std::string& name) const
{
    return fxSystemFindByName(_observers, name);
}

void FxParticleSystem3D::addBehaviourTemplate(FxBehaviour* behaviour)
{
    if (!fxSystemAddUnique(_behaviourTemplates, behaviour))
        return;
    behaviour->retain();
    behaviour->setParticleSystem(this);
}

void FxParticleSystem3D::removeAllBehaviourTemplate()
{
    fxSystemReleaseAll(_behaviourTemplates);
}

// The listener is not retained, so it has to be removed before it is destroyed. Null and a
// listener already listed are ignored, which keeps each from being called twice for one event.
void FxParticleSystem3D::addListener(FxListener* listener)
{
    fxSystemAddUnique(_listeners, listener);
}

// An unknown listener is ignored, so callers may try every system on the way up the carrier chain.
void FxParticleSystem3D::removeListener(FxListener* listener)
{
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it != _listeners.end())
        _listeners.erase(it);
}

void FxParticleSystem3D::removeAllListener()
{
    _listeners.clear();
}

void FxParticleSystem3D::setMaxVelocity(float maxVelocity)
{
    _maxVelocity = maxVelocity;
    // The limit applies only once it has been set; until then processMotion ignores the default
    // value.
    _maxVelocitySet = true;
}

bool FxParticleSystem3D::setEmittedEmitterQuota(unsigned int quota)
{
    if (quota > MAX_EMITTED_EMITTER_QUOTA) {
        log("FxParticleSystem3D: emitted emitter quota %u is above the limit %u", quota, MAX_EMITTED_EMITTER_QUOTA);
        return false;
    }
    // Read when the pools are filled, which happens once, so a change after that does not resize
    // them. A refused value leaves the old quota in place.
    _emittedEmitterQuota = quota;
    return true;
}

bool FxParticleSystem3D::setEmittedSystemQuota(unsigned int quota)
{
    if (quota > MAX_EMITTED_SYSTEM_QUOTA) {
        log("FxParticleSystem3D: emitted system quota %u is above the limit %u", quota, MAX_EMITTED_SYSTEM_QUOTA);
        return false;
    }
    // As with the emitter quota, this counts only until the pools are filled. It is the number of
    // copies for each emitter that carries a system, not for all of them together.
    _emittedSystemQuota = quota;
    return true;
}

// ---- geometry -------------------------------------------------------------

const Vec3& FxParticleSystem3D::getDerivedPosition()
{
    // A carried copy has its position set by its particle and has no parent node, so its own
    // position is used as the world position.
    if (_isMarkedForEmission) {
        _derivedPosition = getPosition3D();
    } else {
        const Mat4 world = getNodeToWorldTransform();
        _derivedPosition.set(world.m[12], world.m[13], world.m[14]);
    }
    // The reference is to a member that the next call overwrites. A caller that compares two
    // positions has to copy the first, as forceUpdate does.
    return _derivedPosition;
}

const Quaternion& FxParticleSystem3D::getDerivedOrientation()
{
    if (_isMarkedForEmission)
        _derivedOrientation = getRotationQuat();
    else
        getNodeToWorldTransform().decompose(nullptr, &_derivedOrientation, nullptr);
    return _derivedOrientation;
}

const Vec3& FxParticleSystem3D::getDerivedScale()
{
    if (_isMarkedForEmission)
        _derivedScale.set(getScaleX(), getScaleY(), getScaleZ());
    else
        getNodeToWorldTransform().decompose(&_derivedScale, nullptr, nullptr);
    return _derivedScale;
}

void FxParticleSystem3D::calulateRotationOffset()
{
    // A technique marked for emission turns about the centre of the system it belongs to, not
    // about its own position.
    if (_isMarkedForEmission && _parentParticleSystem)
        _rotationCentre = _parentParticleSystem->getDerivedPosition();
    else
        _rotationCentre = getDerivedPosition();
    Quaternion latestInverse = _latestOrientation;
    latestInverse.inverse();
    // The turn since the last frame: from 30 to 45 degrees about one axis leaves 15. inverse works
    // in place, which is why a copy is taken above.
    _offsetRotation = getDerivedOrientation() * latestInverse;
}

void FxParticleSystem3D::rotationOffset(Vec3& pos)
{
    // The centre is taken off first so that the turn is about it and not about the origin. With
    // the centre at (10, 0, 0), a quarter turn from x to y brings (12, 0, 0) to (10, 2, 0).
    pos = _rotationCentre + FxUtil::rotated(_offsetRotation, pos - _rotationCentre);
}

bool FxParticleSystem3D::makeParticleLocal(FxParticle3D* particle)
{
    return FxParticle3D::followOwner(particle, _keepLocal, _latestPositionDiff);
}

// Carried emitters and systems receive the scale of this system unchanged. Child techniques are
// left out because prepared does this for each of them with its own derived scale.
void FxParticleSystem3D::notifyRescaled(const Vec3& scale)
{
    if (_render)
        _render->notifyRescaled(scale);
    for (FxEmitter* emitter : _emitters)
        emitter->notifyRescaled(scale);
    for (size_t i = 0; i < _affectors.size(); ++i)
        if (FxAffector* affector = fxAffectorAt(i))
            affector->notifyRescaled(scale);
    for (FxObserver* observer : _observers)
        observer->notifyRescaled(scale);
    for (auto& entry : _emittedEmitterParticlePool)
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxEmitter*>(fxSystemParticle(particle)->entity)->notifyRescaled(scale);
    for (auto& entry : _emittedSystemParticlePool)
        for (Particle3D* particle : entry.second.getActiveDataList())
            static_cast<FxParticleSystem3D*>(fxSystemParticle(particle)->entity)->notifyRescaled(scale);
}

// ---- copies ---------------------------------------------------------------

void FxParticleSystem3D::destroyAllParticles()
{
    _particlePool.removeAllDatas();
    for (ParticlePoolMap* pools : {&_emittedEmitterParticlePool, &_emittedSystemParticlePool}) {
        for (auto& entry : *pools) {
            // Moves the live particles to the free list, so the loop below reaches every particle
            // of the pool.
            entry.second.lockAllActiveDatas();
            for (Particle3D* particle : entry.second.getFreeDataList()) {
                Ref* entity = fxSystemParticle(particle)->entity;
                // A carried copy may outlive this system (autoreleased): what
                // in it listens here stops, and it no longer points here.
                if (entity && pools == &_emittedSystemParticlePool) {
                    auto* carried = static_cast<FxParticleSystem3D*>(entity);
                    // Has to come before the release, which may destroy the copy, and before the
                    // carrier link is cut.
                    carried->stopListeningTo(this);
                    carried->_carrierParticleSystem = nullptr;
                }
                if (entity)
                    entity->release();
                fxSystemParticle(particle)->entity = nullptr;
            }
            entry.second.removeAllDatas();
        }
    }
}

FxParticleSystem3D* FxParticleSystem3D::clone()
{
    FxParticleSystem3D* system = create();
    if (!system)
        return nullptr;
    copyAttributesTo(system);
    for (Node* child : _children) {
        auto* technique = dynamic_cast<FxParticleSystem3D*>(child);
        if (!technique)
            continue;
        // The copy arrives with the parent system of its original. setParent drops that pointer
        // when the copy gets a different parent, and starting the clone sets the new one.
        if (FxParticleSystem3D* copy = technique->clone())
            system->addChild(copy);
    }
    return system;
}

void FxParticleSystem3D::copyAttributesTo(FxParticleSystem3D* system)
{
    // The target is emptied first, so copying onto a system already in use does not mix two sets
    // of components. The emitters go before the pools because removeAllEmitter still clears
    // pointers in the pooled particles.
    system->removeAllEmitter();
    system->removeAllAffector();
    system->removerAllObserver();
    system->removeAllBehaviourTemplate();
    system->removeAllListener();
    system->unPrepared();
    system->destroyAllParticles();
    // The pools are gone: the next prepare makes them anew.
    system->_poolPrepared = false;

    system->setName(getName());
    // fillPools does not start the copies it makes, so they rely on the state taken here; a copy
    // left at Stopped would emit nothing.
    system->_state = _state;
    // Without an FxRender in the source the target keeps the render it has.
    if (FxRender* render = fxRender())
        system->setRender(render->clone());
    // A quota that was lowered while filling pools is passed on in its lowered form.
    system->_particleQuota = _particleQuota;
    system->_blend = _blend;
    system->_keepLocal = _keepLocal;
    system->_isEnabled = _isEnabled;

    // Affectors and observers are made anew by their type names; a kind the
    // managers do not know is left out of the copy.
    for (size_t i = 0; i < _affectors.size(); ++i) {
        FxAffector* affector = fxAffectorAt(i);
        if (!affector)
            continue;
        FxAffector* copy = FxAffectorManager::Instance()->createAffector(affector->getAffectorType());
        if (!copy)
            continue;
        affector->copyAttributesTo(copy);
        system->addAffector(copy);
    }
    // Emitters are made anew by their type names too; one of a class the
    // manager does not make under that name (built in code) copies itself.
    for (FxEmitter* emitter : _emitters) {
        FxEmitter* copy = FxEmitterManager::Instance()->createEmitter(emitter->getEmitterType());
        if (copy && typeid(*copy) == typeid(*emitter))
            emitter->copyAttributesTo(copy);
        else
            copy = emitter->clone();
        if (copy)
            system->addEmitter(copy);
    }
    for (FxObserver* observer : _observers) {
        FxObserver* copy = FxObserverManager::Instance()->createObserver(observer->getObserverType());
        if (!copy)
            continue;
        observer->copyAttributesTo(copy);
        system->addObserver(copy);
    }
    for (FxBehaviour* behaviour : _behaviourTemplates)
        system->addBehaviourTemplate(behaviour->clone());

    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedSystemQuota = _emittedSystemQuota;
    system->_prepared = false;
    system->_particleSystemScaleVelocity = _particleSystemScaleVelocity;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_maxVelocity = _maxVelocity;
    system->_maxVelocitySet = _maxVelocitySet;
    system->_matName = _matName;
    system->_isMarkedForEmission = _isMarkedForEmission;
    // Lets a carried copy take its velocity scale and its centre of rotation from the same parent
    // system as the technique it was made from.
    system->_parentParticleSystem = _parentParticleSystem;
}

} // namespace kite
