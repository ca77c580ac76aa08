/*
 * Turns a type name into a new event handler by comparing it with the known names in turn.
 * FxObserver::copyAttributesTo relies on it to clone handlers, so a handler's stored type name
 * must match one of these strings.
 */
#include "kite/particle3d/events/FxEventHandlerManager.h"

#include "kite/particle3d/events/FxDoAffectorEventHandler.h"
#include "kite/particle3d/events/FxDoEnableComponentEventHandler.h"
#include "kite/particle3d/events/FxDoExpireEventHandler.h"
#include "kite/particle3d/events/FxDoFreezeEventHandler.h"
#include "kite/particle3d/events/FxDoPlacementParticleEventHandler.h"
#include "kite/particle3d/events/FxDoScaleEventHandler.h"
#include "kite/particle3d/events/FxDoStopSystemEventHandler.h"

namespace kite {

FxEventHandlerManager* FxEventHandlerManager::Instance()
{
    // Built on the first call and shared from then on.
    static FxEventHandlerManager manager;
    return &manager;
}

FxEventHandler* FxEventHandlerManager::createEventHandler(const std::string& type) const
{
    // The match is exact and case-sensitive.
    if (type == "DoAffector")
        return FxDoAffectorEventHandler::create();
    if (type == "DoEnableComponent")
        return FxDoEnableComponentEventHandler::create();
    if (type == "DoExpire")
        return FxDoExpireEventHandler::create();
    if (type == "DoFreeze")
        return FxDoFreezeEventHandler::create();
    if (type == "DoPlacementParticle")
        return FxDoPlacementParticleEventHandler::create();
    if (type == "DoScale")
        return FxDoScaleEventHandler::create();
    if (type == "DoStopSystem")
        return FxDoStopSystemEventHandler::create();
    // FxObserver::copyAttributesTo skips a handler whose name ends up here.
    return nullptr;
}

} // namespace kite
