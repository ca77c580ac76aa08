/*
 * Turns the event_flag property of a script node into the flag mask of the enclosing
 * FxOnEventFlagObserver. The value is read in full before the observer is touched, so a failed
 * read changes nothing. False tells the caller that the property or child object was not applied.
 */
#include "kite/particle3d/script/FxOnEventFlagObserverTranslator.h"

#include "kite/particle3d/events/FxOnEventFlagObserver.h"

namespace kite {

FxOnEventFlagObserverTranslator::FxOnEventFlagObserverTranslator() {}

FxOnEventFlagObserverTranslator::~FxOnEventFlagObserverTranslator() {}

bool FxOnEventFlagObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnEventFlagObserver>(node);
    if (!property || !observer || property->name != "event_flag")
        return false;
    unsigned int mask = 0;
    if (!readPropertyUInt(compiler, property, &mask))
        return false;
    observer->setEventFlag(mask);
    return true;
}

bool FxOnEventFlagObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
