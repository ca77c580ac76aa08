/*
 * Reads the two properties of a time observer: a flag, and a comparison with its threshold. A
 * static table pairs each property id with its reader, and translateChildProperty runs the
 * property through that table on the observer found in the node's parent context.
 */
#include "kite/particle3d/FxOnTimeObserverTranslator.h"

#include "kite/particle3d/FxObserverTranslator.h"
#include "kite/particle3d/FxOnTimeObserver.h"

namespace kite {

FxOnTimeObserverTranslator::FxOnTimeObserverTranslator() {}

FxOnTimeObserverTranslator::~FxOnTimeObserverTranslator() {}

bool FxOnTimeObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnTimeObserver>(node);
    if (!property || !observer)
        return false;
    // It captures nothing, so one static instance can serve each call; the compiler, property and
    // observer come in as arguments.
    static const auto onTime = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxOnTimeObserver* observer) {
        int comparison = -1;
        float threshold = 0.f;
        const FxObserverTranslator::ComparisonRead read = FxObserverTranslator::readComparison(compiler, property, &comparison, &threshold);
        // The operator is kept even if no threshold follows, but only a complete pair returns
        // true.
        if (read != FxObserverTranslator::CR_NONE && comparison >= 0)
            observer->setCompare(static_cast<FxOnTimeObserver::ComparisonOperator>(comparison));
        if (read != FxObserverTranslator::CR_BOTH)
            return false;
        observer->setThreshold(threshold);
        return true;
    };
    static const PropertyRow<FxOnTimeObserver> rows[] = {
        {45, &readPropertyBool, &FxOnTimeObserver::setSinceStartSystem}, // since_start_system
        {341, onTime}, // on_time
    };
    return setFromPropertyTable(rows, compiler, property, observer);
}

bool FxOnTimeObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
