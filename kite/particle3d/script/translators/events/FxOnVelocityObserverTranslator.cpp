/*
 * Passes a velocity limit from the script to its observer. The observer is looked up through the
 * parent node's context, so it has to be stored there before its children are translated.
 */
#include "kite/particle3d/script/translators/events/FxOnVelocityObserverTranslator.h"

#include "kite/particle3d/script/translators/events/FxObserverTranslator.h"
#include "kite/particle3d/events/FxOnVelocityObserver.h"

namespace kite {

FxOnVelocityObserverTranslator::FxOnVelocityObserverTranslator() {}

FxOnVelocityObserverTranslator::~FxOnVelocityObserverTranslator() {}

bool FxOnVelocityObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnVelocityObserver>(node);
    // Declines a node that is no property, or one without such an observer above it, before either
    // pointer is used.
    if (!property || !observer)
        return false;
    static const auto velocityThreshold = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxOnVelocityObserver* observer) {
        // One property feeds two setters: the comparison and the threshold it compares with.
        return FxObserverTranslator::setComparison(compiler, property, observer, &FxOnVelocityObserver::setCompare, &FxOnVelocityObserver::setThreshold);
    };
    static const PropertyRow<FxOnVelocityObserver> rows[] = {
        {342, velocityThreshold}, // velocity_threshold
    };
    return setFromPropertyTable(rows, compiler, property, observer);
}

bool FxOnVelocityObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    // Child objects are refused whatever they hold.
    return false;
}

} // namespace kite
