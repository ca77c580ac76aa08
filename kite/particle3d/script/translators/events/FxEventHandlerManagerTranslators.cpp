/*
 * Maps an event handler type name to the translator of that type's own properties.
 * FxEventHandlerTranslator asks here first and creates a handler only when a translator comes
 * back.
 */
#include "kite/particle3d/events/FxEventHandlerManager.h"

// The translators of the handler types' own properties, by type name.
#include "kite/particle3d/script/translators/events/FxDoAffectorEventHandlerTranslator.h"
#include "kite/particle3d/script/translators/events/FxDoEnableComponentEventHandlerTranslator.h"
#include "kite/particle3d/script/translators/events/FxDoExpireEventHandlerTranslator.h"
#include "kite/particle3d/script/translators/events/FxDoFreezeEventHandlerTranslator.h"
#include "kite/particle3d/script/translators/events/FxDoPlacementParticleEventHandlerTranslator.h"
#include "kite/particle3d/script/translators/events/FxDoScaleEventHandlerTranslator.h"
#include "kite/particle3d/script/translators/events/FxDoStopSystemEventHandlerTranslator.h"

#include <utility>

namespace kite {

// Compares the name with each row in turn, exactly and with case: "DoScale" finds doScale,
// "doscale" finds nothing and gives nullptr. A new type needs a static instance and a row here,
// and createEventHandler must know the same name, since the caller passes one string to both.
FxScriptTranslator* FxEventHandlerManager::getTranslator(const std::string& type) const
{
    // The instances are function statics, built on the first call and shared by later ones, so
    // callers must not delete what they get.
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
