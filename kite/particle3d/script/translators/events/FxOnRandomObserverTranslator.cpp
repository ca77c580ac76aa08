/*
 * Reads random_threshold as a real number into the FxOnRandomObserver of the enclosing object,
 * which FxObserverTranslator makes the object's context before walking its children.
 */
#include "kite/particle3d/script/translators/events/FxOnRandomObserverTranslator.h"

#include "kite/particle3d/events/FxOnRandomObserver.h"

namespace kite {

FxOnRandomObserverTranslator::FxOnRandomObserverTranslator() {}

FxOnRandomObserverTranslator::~FxOnRandomObserverTranslator() {}

bool FxOnRandomObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnRandomObserver>(node);
    // Without a property node or a matching observer there is nothing to write to, so the node is
    // declined.
    if (!property || !observer)
        return false;
    static const PropertyRow<FxOnRandomObserver> rows[] = {
        {340, &readPropertyReal, &FxOnRandomObserver::setThreshold}, // random_threshold
    };
    return setFromPropertyTable(rows, compiler, property, observer);
}

bool FxOnRandomObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
