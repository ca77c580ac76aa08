/*
 * Maps script type names to new observers, and to the translators that read properties particular
 * to one type. Both lookups match the name exactly and give null for an unknown one, so callers
 * have to test the result; the particle system's copyAttributesTo, for one, leaves such an
 * observer out of the copy.
 */
#include "kite/particle3d/FxObserverManager.h"

#include "kite/particle3d/FxOnClearObserver.h"
#include "kite/particle3d/FxOnCountObserver.h"
#include "kite/particle3d/FxOnEmissionObserver.h"
#include "kite/particle3d/FxOnRandomObserver.h"

namespace kite {

FxObserverManager* FxObserverManager::Instance()
{
    static FxObserverManager manager;
    return &manager;
}

FxObserver* FxObserverManager::createObserver(const std::string& type) const
{
    if (type == "OnClear")
        return FxOnClearObserver::create();
    if (type == "OnCount")
        return FxOnCountObserver::create();
    if (type == "OnEmission")
        return FxOnEmissionObserver::create();
    if (type == "OnRandom")
        return FxOnRandomObserver::create();
    return nullptr;
}

} // namespace kite

// The translators of the observer types' own properties, by type name.
#include "kite/particle3d/FxOnCountObserverTranslator.h"
#include "kite/particle3d/FxOnRandomObserverTranslator.h"

#include <utility>

namespace kite {

FxScriptTranslator* FxObserverManager::getTranslator(const std::string& type) const
{
    // The translators are built on the first call and shared by later ones, so the caller must not
    // delete what it gets.
    static FxOnCountObserverTranslator onCount;
    static FxOnRandomObserverTranslator onRandom;
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"OnCount", &onCount},
        {"OnRandom", &onRandom},
    };
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
