/*
 * Reads event_flag as an unsigned integer into the FxOnEventFlagObserver of the enclosing object.
 * FxObserverTranslator has to set that context before the children are translated.
 */
#include "kite/particle3d/script/translators/events/FxOnEventFlagObserverTranslator.h"

#include "kite/particle3d/events/FxOnEventFlagObserver.h"

namespace kite {

FxOnEventFlagObserverTranslator::FxOnEventFlagObserverTranslator() {}

FxOnEventFlagObserverTranslator::~FxOnEventFlagObserverTranslator() {}

bool FxOnEventFlagObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnEventFlagObserver>(node);
    // A node that is not a property, or one without a matching observer around it, is declined
    // before the table is used.
    if (!property || !observer)
        return false;
    static const PropertyRow<FxOnEventFlagObserver> rows[] = {
        {336, &readPropertyUInt, &FxOnEventFlagObserver::setEventFlag}, // event_flag
    };
    return setFromPropertyTable(rows, compiler, property, observer);
}

bool FxOnEventFlagObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
