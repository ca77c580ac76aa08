/*
 * Finds event handlers and property translators by exact type name, through two separate lookups.
 * "DoAffector" gives a new handler but a null translator; "DoExpire" gives a translator but a null
 * handler, so each result needs its own null check.
 */
#include "kite/particle3d/FxEventHandlerManager.h"

#include "kite/particle3d/FxDoAffectorEventHandler.h"
#include "kite/particle3d/FxDoPlacementParticleEventHandler.h"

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
    if (type == "DoPlacementParticle")
        return FxDoPlacementParticleEventHandler::create();
    return nullptr;
}

} // namespace kite

// The translators of the handler types' own properties, by type name.
#include "kite/particle3d/FxDoExpireEventHandlerTranslator.h"

#include <utility>

namespace kite {

// The translator is a static shared by all callers, built on the first call; callers must not
// delete it.
FxScriptTranslator* FxEventHandlerManager::getTranslator(const std::string& type) const
{
    static FxDoExpireEventHandlerTranslator doExpire;
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"DoExpire", &doExpire},
    };
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
