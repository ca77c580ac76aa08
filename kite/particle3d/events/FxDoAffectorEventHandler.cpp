/*
 * Looks up an affector by name at each event and applies it to the observed particle. No pointer
 * is kept between events, so an affector that was removed or renamed is simply not found the next
 * time.
 */
#include "kite/particle3d/events/FxDoAffectorEventHandler.h"

#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

FxDoAffectorEventHandler::FxDoAffectorEventHandler()
{
}

FxDoAffectorEventHandler::~FxDoAffectorEventHandler() {}

FxDoAffectorEventHandler* FxDoAffectorEventHandler::create()
{
    auto* handler = new (std::nothrow) FxDoAffectorEventHandler();
    if (handler)
        handler->autorelease();
    return handler;
}

void FxDoAffectorEventHandler::handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime)
{
    if (!particleSystem)
        return;
    FxAffector* affector = particleSystem->getAffector(_affectorName);
    FxSystemContext* parent = particleSystem->getParentParticleSystem();
    if (!affector && parent) {
        for (Node* child : parent->getNode()->getChildren()) {
            auto* sibling = dynamic_cast<FxSystemContext*>(child);
            // Assigns while testing, so affector is still null after the loop when no sibling has
            // the name.
            if (sibling && (affector = sibling->getAffector(_affectorName)) != nullptr)
                break;
        }
    }
    if (!affector || !particle)
        return;
    // The pre- and post-update run once per event, hence once for each particle that triggers it,
    // not once per frame.
    if (_prePost) {
        affector->preUpdateAffector(deltaTime);
        affector->updateFxAffector(particle, deltaTime);
        affector->postUpdateAffector(deltaTime);
    } else {
        affector->updateFxAffector(particle, deltaTime);
    }
}

void FxDoAffectorEventHandler::copyAttributesTo(FxEventHandler* eventHandler)
{
    FxEventHandler::copyAttributesTo(eventHandler);
    // Unchecked cast: the caller must pass a handler of this same type.
    auto* handler = static_cast<FxDoAffectorEventHandler*>(eventHandler);
    static_cast<FxDoAffectorEventHandlerAttributes&>(*handler) = *this;
}

} // namespace kite
