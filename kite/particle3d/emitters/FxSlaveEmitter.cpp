/*
 * Answers each accepted particle of a master technique with one particle of its own. prepare finds
 * the master and registers as its listener; particleEmitted then stores the master particle's
 * position and direction and forces one emission, during which the init methods read them back.
 * The emitter is enabled only for that forced emission. unlink ends the listening and drops the
 * reference, if one was taken, and must run before this emitter is gone.
 */
#include "kite/particle3d/emitters/FxSlaveEmitter.h"

#include "kite/particle3d/core/FxBehaviour.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxSlaveBehaviour.h"

#include <new>

namespace kite {

FxSlaveEmitter::FxSlaveEmitter()
    : _masterParticle(nullptr)
    , _masterPosition(0.f, 0.f, 0.f)
    , _masterDirection(0.f, 0.f, 0.f)
    , _masterTechnique(nullptr)
    , _masterRetained(false)
    , _emitting(false)
{
    _emitterType = "Slave";
}

// The master was given this object as a listener, so it has to be removed before the memory goes.
FxSlaveEmitter::~FxSlaveEmitter()
{
    unlink();
}

FxSlaveEmitter* FxSlaveEmitter::create()
{
    auto* emitter = new (std::nothrow) FxSlaveEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

void FxSlaveEmitter::setMasterEmitterName(const std::string& name)
{
    _masterEmitterName = name;
    _masterEmitterNameSet = true;
}

// The search covers the parent's direct children, the own technique included, so a slave can name
// its own technique as master.
FxSystemContext* FxSlaveEmitter::findMasterTechnique() const
{
    FxSystemContext* own = getFxParticleSystem();
    FxSystemContext* parent = own ? own->getParentParticleSystem() : nullptr;
    if (!parent)
        return nullptr;
    for (Node* child : parent->getNode()->getChildren()) {
        auto* technique = dynamic_cast<FxSystemContext*>(child);
        if (technique && technique->getNode()->getName() == _masterTechniqueName)
            return technique;
    }
    return nullptr;
}

void FxSlaveEmitter::unlink()
{
    if (!_masterTechnique)
        return;
    FxSystemContext* master = _masterTechnique;
    // The members are cleared before the calls below, so a nested unlink finds nothing left to do.
    _masterTechnique = nullptr;
    _masterParticle = nullptr;
    if (_masterRetained) {
        _masterRetained = false;
        // The listener goes first, because the release may drop the last reference and destroy the
        // master.
        master->removeListener(this);
        master->getNode()->release();
    } else if (_particleSystem && (master == _particleSystem || getFxParticleSystem()->isCarriedBy(master))) {
        // The own technique, or one whose particles carry it: alive while
        // this emitter belongs to the own technique and that is carried
        // (dropping its emitters, or a carrier dropping its copies, also
        // drops them as listeners).
        master->removeListener(this);
    }
}

void FxSlaveEmitter::prepare()
{
    FxEmitter::prepare();
    FxSystemContext* own = getFxParticleSystem();
    if (!own || !own->getParentParticleSystem())
        return;
    FxSystemContext* master = findMasterTechnique();
    // Preparing again with the same master changes nothing, which avoids a second registration and
    // a second retain. A different master, or none, ends the old link first.
    if (master != _masterTechnique) {
        unlink();
        if (master) {
            master->addListener(this);
            // A master that owns the own technique through the copies its
            // particles carry outlives it; holding it would keep both.
            _masterRetained = master != own && !own->isCarriedBy(master);
            if (_masterRetained)
                master->getNode()->retain();
            _masterTechnique = master;
        }
    }
    _enabled = false;
}

void FxSlaveEmitter::unPrepare()
{
    FxEmitter::unPrepare();
    unlink();
    FxEmitter::unPrepare();
}

void FxSlaveEmitter::notifyStart()
{
    // The base runs first, so the emitter ends up disabled whatever the base does on a start.
    FxEmitter::notifyStart();
    setEnabled(false);
}

void FxSlaveEmitter::particleEmitted(FxSystemContext* /*particleSystem*/, FxParticle3D* particle)
{
    // Refuses particles this emitter made itself, and any that are announced while its forced
    // emission is still running.
    if (_emitting || !particle || particle->parentEmitter == this)
        return;
    // With the filter on, a particle without a parent emitter is refused too, since it has no name
    // to compare.
    if (_masterEmitterNameSet && (!particle->parentEmitter || particle->parentEmitter->getName() != _masterEmitterName))
        return;
    _masterPosition = particle->position;
    _masterDirection = particle->direction;
    _masterParticle = particle;
    FxSystemContext* own = getFxParticleSystem();
    if (!own)
        return;
    // Both flags are set before forceEmission and taken back after it, so they cover exactly that
    // call.
    _emitting = true;
    _enabled = true;
    own->forceEmission(this, 1);
    _enabled = false;
    _emitting = false;
}

// Nothing to undo here: the position and direction were copied by value at emission.
void FxSlaveEmitter::particleExpired(FxSystemContext* /*particleSystem*/, FxParticle3D* /*particle*/) {}

void FxSlaveEmitter::initParticlePosition(FxParticle3D* particle)
{
    particle->position = _masterPosition;
    particle->emissionPosition = _masterPosition;
}

// Runs while particleEmitted is forcing the emission, so _masterParticle is the particle being
// answered. The new particle's behaviours must already be attached, or they are not told of it.
void FxSlaveEmitter::initParticleDirection(FxParticle3D* particle)
{
    particle->direction = _masterDirection;
    particle->emissionDirection = _masterDirection;
    particle->emissionDirectionLength = _masterDirection.length();
    for (FxBehaviour* behaviour : particle->behaviours)
        if (behaviour->getBehaviourType() == "Slave")
            if (auto* slave = dynamic_cast<FxSlaveBehaviour*>(behaviour))
                slave->setMasterParticle(_masterParticle);
}

FxEmitter* FxSlaveEmitter::clone()
{
    FxSlaveEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void FxSlaveEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
    auto* slave = dynamic_cast<FxSlaveEmitter*>(emitter);
    // The link to the master is not copied; the copy looks up its own in prepare, among the
    // siblings of its own technique.
    if (slave && slave != this)
        static_cast<FxSlaveEmitterAttributes&>(*slave) = *this;
}

} // namespace kite
