#include "kite/particle3d/core/FxBehaviourManager.h"

// The translators of the behaviour types' own properties, by type name.
#include "kite/particle3d/script/translators/behaviours/FxSlaveBehaviourTranslator.h"

#include <utility>

namespace kite {

FxScriptTranslator* FxBehaviourManager::getTranslator(const std::string& type) const
{
    static FxSlaveBehaviourTranslator slave;
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"Slave", &slave},
    };
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
