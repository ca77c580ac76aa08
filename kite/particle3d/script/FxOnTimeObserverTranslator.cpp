/*
 * Fills the enclosing FxOnTimeObserver from two properties: since_start_system, a plain boolean,
 * and on_time, a comparison with a threshold. Each is handled in its own call, and nothing is kept
 * in the translator between them. Child objects are refused.
 */
#include "kite/particle3d/script/FxOnTimeObserverTranslator.h"

#include "kite/particle3d/script/FxObserverTranslator.h"
#include "kite/particle3d/events/FxOnTimeObserver.h"

namespace kite {

FxOnTimeObserverTranslator::FxOnTimeObserverTranslator() {}

FxOnTimeObserverTranslator::~FxOnTimeObserverTranslator() {}

bool FxOnTimeObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnTimeObserver>(node);
    if (!property || !observer)
        return false;
    if (property->name == "since_start_system") {
        bool sinceStart = false;
        if (!readPropertyBool(compiler, property, &sinceStart))
            return false;
        observer->setSinceStartSystem(sinceStart);
        return true;
    }
    if (property->name != "on_time")
        return false;
    int comparison = -1;
    float threshold = 0.f;
    const FxObserverTranslator::ComparisonRead read = FxObserverTranslator::readComparison(compiler, property, &comparison, &threshold);
    // on_time can be applied in part: a comparison read alone is stored, yet false is returned and
    // the threshold is not set. The value -1 marks a comparison that was not delivered.
    if (read != FxObserverTranslator::CR_NONE && comparison >= 0)
        observer->setCompare(static_cast<FxOnTimeObserver::ComparisonOperator>(comparison));
    if (read != FxObserverTranslator::CR_BOTH)
        return false;
    observer->setThreshold(threshold);
    return true;
}

bool FxOnTimeObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
