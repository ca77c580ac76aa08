/*
 * Maps an observer type name to the translator of that type's own properties. FxObserverTranslator
 * calls it before creating the observer and gives up on the section when the result is null.
 */
#include "kite/particle3d/events/FxObserverManager.h"

// The translators of the observer types' own properties, by type name.
#include "kite/particle3d/script/translators/events/FxOnClearObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnCollisionObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnCountObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnEmissionObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnEventFlagObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnExpireObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnPositionObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnQuotaObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnRandomObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnTimeObserverTranslator.h"
#include "kite/particle3d/script/translators/events/FxOnVelocityObserverTranslator.h"

#include <utility>

namespace kite {

// Scans the rows for an exact, case-sensitive match: "OnTime" gives onTime, while "ontime" or an
// empty name falls through to nullptr. The caller uses the same string for createObserver, so a
// row's name must also be one that function knows.
FxScriptTranslator* FxObserverManager::getTranslator(const std::string& type) const
{
    // Function statics live until the program ends and are handed out again on each call. The
    // pointer is therefore not the caller's to delete, and a translator must not carry values from
    // one observer section to the next.
    static FxOnClearObserverTranslator onClear;
    static FxOnCollisionObserverTranslator onCollision;
    static FxOnCountObserverTranslator onCount;
    static FxOnEmissionObserverTranslator onEmission;
    static FxOnEventFlagObserverTranslator onEventFlag;
    static FxOnExpireObserverTranslator onExpire;
    static FxOnPositionObserverTranslator onPosition;
    static FxOnQuotaObserverTranslator onQuota;
    static FxOnRandomObserverTranslator onRandom;
    static FxOnTimeObserverTranslator onTime;
    static FxOnVelocityObserverTranslator onVelocity;
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"OnClear", &onClear},
        {"OnCollision", &onCollision},
        {"OnCount", &onCount},
        {"OnEmission", &onEmission},
        {"OnEventFlag", &onEventFlag},
        {"OnExpire", &onExpire},
        {"OnPosition", &onPosition},
        {"OnQuota", &onQuota},
        {"OnRandom", &onRandom},
        {"OnTime", &onTime},
        {"OnVelocity", &onVelocity},
    };
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
