/*
 * Translates the one property of this handler, which packs three values into a line: component
 * kind, component name and on/off state. A reader of its own checks and applies them, since the
 * usual pair of reader and setter in a table row handles one value.
 */
#include "kite/particle3d/script/translators/events/FxDoEnableComponentEventHandlerTranslator.h"

#include "kite/particle3d/events/FxDoEnableComponentEventHandler.h"

namespace kite {

FxDoEnableComponentEventHandlerTranslator::FxDoEnableComponentEventHandlerTranslator() {}

FxDoEnableComponentEventHandlerTranslator::~FxDoEnableComponentEventHandlerTranslator() {}

bool FxDoEnableComponentEventHandlerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* handler = parentContext<FxDoEnableComponentEventHandler>(node);
    if (!property || !handler)
        return false;
    using Handler = FxDoEnableComponentEventHandler;
    // The component kind, its name and the state to switch it to.
    static const auto enableComponent = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Handler* handler) {
        // Minimum and maximum are both 3, so the two ++value steps below stay inside the list.
        if (!passValidatePropertyNumberOfValuesRange(compiler, property, property->name, 3, 3))
            return false;
        // For example, the values emitter_component, Smoke and false give CT_EMITTER, the name
        // "Smoke" and a disabled state.
        static const WordValue<Handler::ComponentType> kinds[] = {
            {346, Handler::CT_EMITTER}, // emitter_component
            {347, Handler::CT_AFFECTOR}, // affector_component
            {349, Handler::CT_OBSERVER}, // observer_component
            {348, Handler::CT_TECHNIQUE}, // technique_component
        };
        auto value = property->values.begin();
        std::string kind;
        if (!getString(**value, &kind))
            return false;
        // A word outside the list leaves the handler's component type as it was; the name and
        // state are still read.
        if (const WordValue<Handler::ComponentType>* row = findRow(kinds, kind))
            handler->setComponentType(row->value);
        std::string name;
        if (!getString(**++value, &name))
            return false;
        handler->setComponentName(name);
        // The starting value is never passed on by itself: a failed read returns before the
        // setter.
        bool enabled = true;
        if (!getBoolean(**++value, &enabled))
            return false;
        handler->setComponentEnabled(enabled);
        return true;
    };
    static const PropertyRow<Handler> rows[] = {
        {345, enableComponent}, // enable_component
    };
    return setFromPropertyTable(rows, compiler, property, handler);
}

bool FxDoEnableComponentEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
