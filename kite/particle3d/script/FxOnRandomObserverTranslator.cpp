/*
 * Reads random_threshold as a real number and passes it to the enclosing FxOnRandomObserver. The
 * number goes on as read, with no range check here. When the property has another name or cannot
 * be read, the observer is left alone and false is returned.
 */
#include "kite/particle3d/script/FxOnRandomObserverTranslator.h"

#include "kite/particle3d/events/FxOnRandomObserver.h"

namespace kite {

FxOnRandomObserverTranslator::FxOnRandomObserverTranslator() {}

FxOnRandomObserverTranslator::~FxOnRandomObserverTranslator() {}

bool FxOnRandomObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnRandomObserver>(node);
    if (!property || !observer || property->name != "random_threshold")
        return false;
    float value = 0.f;
    if (!readPropertyReal(compiler, property, &value))
        return false;
    observer->setThreshold(value);
    return true;
}

bool FxOnRandomObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
