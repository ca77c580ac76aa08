/*
 * Reads the one property of a velocity observer, a comparison operator with its threshold.
 * translateChildProperty finds the observer in the node's parent context and passes it with a
 * one-row table to the shared table reader, which calls the lambda for a matching id.
 */
#include "kite/particle3d/FxOnVelocityObserverTranslator.h"

#include "kite/particle3d/FxObserverTranslator.h"
#include "kite/particle3d/FxOnVelocityObserver.h"

namespace kite {

FxOnVelocityObserverTranslator::FxOnVelocityObserverTranslator() {}

FxOnVelocityObserverTranslator::~FxOnVelocityObserverTranslator() {}

bool FxOnVelocityObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnVelocityObserver>(node);
    if (!property || !observer)
        return false;
    // Being static it must not capture the arguments of the first call, so it takes its own
    // parameters of the same names.
    static const auto velocityThreshold = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxOnVelocityObserver* observer) {
        int comparison = -1;
        float threshold = 0.f;
        const FxObserverTranslator::ComparisonRead read = FxObserverTranslator::readComparison(compiler, property, &comparison, &threshold);
        // A comparison still at -1 means no operator was read, and the observer then keeps the one
        // it has.
        if (read != FxObserverTranslator::CR_NONE && comparison >= 0)
            observer->setCompare(static_cast<FxOnVelocityObserver::ComparisonOperator>(comparison));
        if (read != FxObserverTranslator::CR_BOTH)
            return false;
        observer->setThreshold(threshold);
        return true;
    };
    static const PropertyRow<FxOnVelocityObserver> rows[] = {
        {342, velocityThreshold}, // velocity_threshold
    };
    return setFromPropertyTable(rows, compiler, property, observer);
}

bool FxOnVelocityObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
