/*
 * Reads enable_component, a property of three values that tells an event handler which component
 * to switch and to what state. The values are taken strictly in order, and each is stored as soon
 * as it is read. A failure part of the way through therefore returns false with the earlier values
 * already set on the handler.
 */
#include "kite/particle3d/script/FxDoEnableComponentEventHandlerTranslator.h"

#include "kite/particle3d/events/FxDoEnableComponentEventHandler.h"

namespace kite {

FxDoEnableComponentEventHandlerTranslator::FxDoEnableComponentEventHandlerTranslator() {}

FxDoEnableComponentEventHandlerTranslator::~FxDoEnableComponentEventHandlerTranslator() {}

bool FxDoEnableComponentEventHandlerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* handler = parentContext<FxDoEnableComponentEventHandler>(node);
    if (!property || !handler || property->name != "enable_component")
        return false;
    // The component kind, its name and the state to switch it to.
    if (!passValidatePropertyNumberOfValuesRange(compiler, property, property->name, 3, 3))
        return false;
    // For emitter_component, smoke, false the handler gets CT_EMITTER, then the name smoke, then
    // the state false.
    auto value = property->values.begin();
    std::string kind;
    if (!getString(**value, &kind))
        return false;
    if (kind == "emitter_component")
        handler->setComponentType(FxDoEnableComponentEventHandler::CT_EMITTER);
    else if (kind == "affector_component")
        handler->setComponentType(FxDoEnableComponentEventHandler::CT_AFFECTOR);
    else if (kind == "observer_component")
        handler->setComponentType(FxDoEnableComponentEventHandler::CT_OBSERVER);
    else if (kind == "technique_component")
        handler->setComponentType(FxDoEnableComponentEventHandler::CT_TECHNIQUE);
    std::string name;
    // The iterator moves before it is read, so this is the second value and the next step gives
    // the third. The count check above guarantees that both exist.
    if (!getString(**++value, &name))
        return false;
    handler->setComponentName(name);
    bool enabled = true;
    if (!getBoolean(**++value, &enabled))
        return false;
    handler->setComponentEnabled(enabled);
    return true;
}

bool FxDoEnableComponentEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
