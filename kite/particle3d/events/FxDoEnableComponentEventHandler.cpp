/*
 * Sets the enabled flag of a component found by type and name. Emitters, affectors and observers
 * share one search template, which takes the matching getter of the system as a member pointer;
 * techniques are matched by the name of their node among the parent's children. The search runs
 * anew at each event, and a name that is not found changes nothing.
 */
#include "kite/particle3d/events/FxDoEnableComponentEventHandler.h"

#include "kite/base/Vector.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/events/FxObserver.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

namespace {

// The first component with the name in the technique, else in the first
// sibling technique that has one.
template <typename T>
T* fxEnableComponentFind(FxSystemContext* technique, T* (FxSystemContext::*find)(const std::string&) const,
                         const std::string& name)
{
    // The technique's own component wins over one of the same name in a sibling.
    if (T* component = (technique->*find)(name))
        return component;
    // Without a parent there are no siblings to search.
    FxSystemContext* parent = technique->getParentParticleSystem();
    if (!parent)
        return nullptr;
    const Vector<Node*> children = parent->getNode()->getChildren();
    for (Node* child : children)
        if (auto* sibling = dynamic_cast<FxSystemContext*>(child))
            if (T* component = (sibling->*find)(name))
                return component;
    return nullptr;
}

} // namespace

FxDoEnableComponentEventHandler::FxDoEnableComponentEventHandler()
{
    // The struct's default of 0 matches no case in handle, so a handler whose type is never set
    // works on emitters.
    _componentType = CT_EMITTER;
    _eventHandlerType = "DoEnableComponent";
}

FxDoEnableComponentEventHandler::~FxDoEnableComponentEventHandler() {}

FxDoEnableComponentEventHandler* FxDoEnableComponentEventHandler::create()
{
    auto* handler = new (std::nothrow) FxDoEnableComponentEventHandler();
    if (handler)
        handler->autorelease();
    return handler;
}

void FxDoEnableComponentEventHandler::handle(FxSystemContext* particleSystem, FxParticle3D* /*particle*/,
                                             float /*deltaTime*/)
{
    if (!particleSystem)
        return;
    switch (_componentType) {
    // Needs a parent even to switch the observer's own technique, which is reached as one of the
    // parent's children.
    case CT_TECHNIQUE: {
        FxSystemContext* parent = particleSystem->getParentParticleSystem();
        if (!parent)
            return;
        // A copy: the switch may change the child list.
        const Vector<Node*> children = parent->getNode()->getChildren();
        for (Node* child : children) {
            auto* technique = dynamic_cast<FxSystemContext*>(child);
            // The first technique with the name is switched and the search ends there; later ones
            // with the same name are left alone.
            if (technique && technique->getNode()->getName() == _componentName) {
                technique->setEnabled(_enabled);
                return;
            }
        }
        break;
    }
    // T is deduced from the getter passed in, so each case gets back a pointer of its own
    // component type.
    case CT_EMITTER:
        if (FxEmitter* emitter = fxEnableComponentFind(particleSystem, &FxSystemContext::getEmitter, _componentName))
            emitter->setEnabled(_enabled);
        break;
    case CT_AFFECTOR:
        if (FxAffector* affector =
                fxEnableComponentFind(particleSystem, &FxSystemContext::getAffector, _componentName))
            affector->setEnabled(_enabled);
        break;
    case CT_OBSERVER:
        if (FxObserver* observer =
                fxEnableComponentFind(particleSystem, &FxSystemContext::getObserver, _componentName))
            observer->setEnabled(_enabled);
        break;
    // setComponentType accepts any int; a value outside the enum makes the event do nothing.
    default:
        break;
    }
}

void FxDoEnableComponentEventHandler::copyAttributesTo(FxEventHandler* eventHandler)
{
    FxEventHandler::copyAttributesTo(eventHandler);
    // Unchecked cast: the target must be a handler of this type.
    auto* handler = static_cast<FxDoEnableComponentEventHandler*>(eventHandler);
    static_cast<FxDoEnableComponentEventHandlerAttributes&>(*handler) = *this;
}

} // namespace kite
