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
    static FxEventHandlerManager manager;
    return &manager;
}

FxEventHandler* FxEventHandlerManager::createEventHandler(const std::string& type) const
{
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
    return nullptr;
}

} // namespace kite

// The translators of the handler types' own properties, by type name.
#include "kite/particle3d/script/FxDoAffectorEventHandlerTranslator.h"
#include "kite/particle3d/script/FxDoEnableComponentEventHandlerTranslator.h"
#include "kite/particle3d/script/FxDoExpireEventHandlerTranslator.h"
#include "kite/particle3d/script/FxDoFreezeEventHandlerTranslator.h"
#include "kite/particle3d/script/FxDoPlacementParticleEventHandlerTranslator.h"
#include "kite/particle3d/script/FxDoScaleEventHandlerTranslator.h"
#include "kite/particle3d/script/FxDoStopSystemEventHandlerTranslator.h"

#include <utility>

namespace kite {

FxScriptTranslator* FxEventHandlerManager::getTranslator(const std::string& type) const
{
    static FxDoAffectorEventHandlerTranslator doAffector;
    static FxDoEnableComponentEventHandlerTranslator doEnableComponent;
    static FxDoExpireEventHandlerTranslator doExpire;
    static FxDoFreezeEventHandlerTranslator doFreeze;
    static FxDoPlacementParticleEventHandlerTranslator doPlacementParticle;
    static FxDoScaleEventHandlerTranslator doScale;
    static FxDoStopSystemEventHandlerTranslator doStopSystem;
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"DoAffector", &doAffector},
        {"DoEnableComponent", &doEnableComponent},
        {"DoExpire", &doExpire},
        {"DoFreeze", &doFreeze},
        {"DoPlacementParticle", &doPlacementParticle},
        {"DoScale", &doScale},
        {"DoStopSystem", &doStopSystem},
    };
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
