/*
 * Forces a named emitter to emit when an event occurs and copies chosen properties of the observed
 * particle to the new ones. handle finds the emitter, registers this handler as a listener on the
 * emitter's system and calls forceEmission; the system then reports new particles through
 * particleEmitted, which does the copying. _baseParticle links the two and is set just for the
 * duration of that call. The found emitter is kept between events, but checked against its
 * system's list before each use.
 */
#include "kite/particle3d/events/FxDoPlacementParticleEventHandler.h"

#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <algorithm>
#include <new>
#include <vector>

namespace kite {

FxDoPlacementParticleEventHandler::FxDoPlacementParticleEventHandler()
    : _system(nullptr)
    , _emitter(nullptr)
    , _found(false)
    , _systemRetained(false)
    , _baseParticle(nullptr)
{
}

FxDoPlacementParticleEventHandler::~FxDoPlacementParticleEventHandler()
{
    // A sibling must not call a handler that is gone; the handler's own
    // observer takes it off its own system.
    if (_systemRetained) {
        // Unregister before releasing, because the release may destroy the system.
        _system->removeListener(this);
        _system->getNode()->release();
    }
}

FxDoPlacementParticleEventHandler* FxDoPlacementParticleEventHandler::create()
{
    auto* handler = new (std::nothrow) FxDoPlacementParticleEventHandler();
    if (handler)
        handler->autorelease();
    return handler;
}

void FxDoPlacementParticleEventHandler::handle(FxSystemContext* particleSystem, FxParticle3D* particle,
                                               float /*deltaTime*/)
{
    if (!particle)
        return;
    // The emitter found before may have left its system since (and be gone):
    // forget it and search again.
    if (_found && _system) {
        const std::vector<FxEmitter*>& emitters = _system->getEmitters();
        // Compares pointers without following them, so it works even when _emitter points to an
        // emitter that no longer exists.
        if (std::find(emitters.begin(), emitters.end(), _emitter) == emitters.end()) {
            _system->removeListener(this);
            if (_systemRetained)
                _system->getNode()->release();
            _system = nullptr;
            _emitter = nullptr;
            // Cleared with the rest so that the destructor does not release the same node a second
            // time.
            _systemRetained = false;
            _found = false;
        }
    }
    if (!_found) {
        // The system is needed for the search alone; once an emitter is found, an event without
        // one still emits.
        if (!particleSystem)
            return;
        FxSystemContext* owner = particleSystem;
        FxEmitter* emitter = particleSystem->getEmitter(_forceEmitterName);
        FxSystemContext* parent = particleSystem->getParentParticleSystem();
        if (!emitter && parent) {
            for (Node* child : parent->getNode()->getChildren()) {
                auto* sibling = dynamic_cast<FxSystemContext*>(child);
                if (!sibling)
                    continue;
                emitter = sibling->getEmitter(_forceEmitterName);
                if (emitter) {
                    owner = sibling;
                    break;
                }
            }
        }
        // _found stays false, so the next event searches again and an emitter added later is
        // picked up.
        if (!emitter)
            return;
        _system = owner;
        _emitter = emitter;
        // Registered once per search that succeeds, not per event; this is what makes the forced
        // emission reach particleEmitted.
        _system->addListener(this);
        // A sibling technique is kept alive while it may call this handler;
        // the handler's own system outlives it anyway, and so does one whose
        // particles carry it (holding that would keep both).
        if (owner != particleSystem && !particleSystem->isCarriedBy(owner)) {
            owner->getNode()->retain();
            _systemRetained = true;
        }
        // From here on the name is not read again while the emitter stays in its system, so a new
        // emitter name takes effect only after that emitter has left.
        _found = true;
    }
    if (!_system)
        return;
    // Must be set before forceEmission, which reports the new particles while it runs, and cleared
    // after it so that no pointer to the observed particle outlives the event.
    _baseParticle = particle;
    _system->forceEmission(_emitter, _numberOfParticles);
    _baseParticle = nullptr;
}

void FxDoPlacementParticleEventHandler::particleEmitted(FxSystemContext* /*particleSystem*/, FxParticle3D* particle)
{
    // The listener also hears of the system's ordinary emissions and of other emitters' particles;
    // both are left as they are.
    if (!_baseParticle || particle->parentEmitter != _emitter)
        return;
    const FxParticle3D* base = _baseParticle;
    // Orientation, texture, colour and size are copied between visual particles alone; position,
    // direction, lifetime and mass are copied for any type.
    const bool bothVisual = base->particleType == FxParticle3D::PT_VISUAL && particle->particleType == FxParticle3D::PT_VISUAL;
    if (_inheritPosition) {
        particle->position = base->position;
        // The emission position moves too, so the new particle counts as having started where the
        // observed one is now.
        particle->emissionPosition = base->position;
    }
    if (_inheritDirection) {
        particle->direction = base->direction;
        particle->emissionDirection = base->direction;
        particle->emissionDirectionLength = base->emissionDirectionLength;
        particle->scaledDirectionLength = base->scaledDirectionLength;
        particle->emissionVelocity = base->emissionVelocity;
    }
    if (_inheritOrientation && bothVisual) {
        particle->orientation = base->orientation;
        particle->emissionOrientation = base->emissionOrientation;
    }
    // Copies the remaining time along with the total: from a particle with 2 of 5 seconds left,
    // the new one also gets 2 of 5, not a fresh 5.
    if (_inheritTimeToLive) {
        particle->timeToLive = base->timeToLive;
        particle->totalTimeToLive = base->totalTimeToLive;
        particle->timeFraction = base->timeFraction;
    }
    if (_inheritMass)
        particle->mass = base->mass;
    if (_inheritTextureCoordinate && bothVisual) {
        particle->textureAnimationTimeStep = base->textureAnimationTimeStep;
        particle->textureAnimationTimeStepCount = base->textureAnimationTimeStepCount;
        particle->textureCoordsCurrent = base->textureCoordsCurrent;
        particle->textureAnimationDirectionUp = base->textureAnimationDirectionUp;
    }
    if (_inheritColour && bothVisual) {
        particle->color = base->color;
        particle->emissionColor = base->emissionColor;
    }
    // setOwnDimensions takes all three sizes, so each of these steps passes the particle's current
    // values for the two it does not inherit.
    if (_inheritParticleWidth && bothVisual)
        particle->setOwnDimensions(base->width, particle->height, particle->depth);
    if (_inheritParticleHeight && bothVisual)
        particle->setOwnDimensions(particle->width, base->height, particle->depth);
    if (_inheritParticleDepth && bothVisual)
        particle->setOwnDimensions(particle->width, particle->height, base->depth);
}

// Nothing to do: the handler keeps no record of the particles it placed.
void FxDoPlacementParticleEventHandler::particleExpired(FxSystemContext* /*particleSystem*/,
                                                        FxParticle3D* /*particle*/)
{
}

void FxDoPlacementParticleEventHandler::copyAttributesTo(FxEventHandler* eventHandler)
{
    FxEventHandler::copyAttributesTo(eventHandler);
    auto* handler = static_cast<FxDoPlacementParticleEventHandler*>(eventHandler);
    // The found emitter, its system and the listener registration are not attributes, so a copy
    // starts without them and does its own search at its first event.
    static_cast<FxDoPlacementParticleEventHandlerAttributes&>(*handler) = *this;
}

} // namespace kite
