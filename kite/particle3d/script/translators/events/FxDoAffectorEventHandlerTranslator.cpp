/*
 * Reads the affector name and the pre_post flag into the handler that the property's parent object
 * carries as its context. A property outside this two-row table, or one whose value does not read,
 * returns false.
 */
#include "kite/particle3d/script/translators/events/FxDoAffectorEventHandlerTranslator.h"

#include "kite/particle3d/events/FxDoAffectorEventHandler.h"

namespace kite {

FxDoAffectorEventHandlerTranslator::FxDoAffectorEventHandlerTranslator() {}

FxDoAffectorEventHandlerTranslator::~FxDoAffectorEventHandlerTranslator() {}

bool FxDoAffectorEventHandlerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* handler = parentContext<FxDoAffectorEventHandler>(node);
    if (!property || !handler)
        return false;
    // Only the name is handed over here; no affector is looked up.
    static const PropertyRow<FxDoAffectorEventHandler> rows[] = {
        {343, &readPropertyString, &FxDoAffectorEventHandler::setAffectorName}, // force_affector
        {344, &readPropertyBool, &FxDoAffectorEventHandler::setPrePost}, // pre_post
    };
    return setFromPropertyTable(rows, compiler, property, handler);
}

bool FxDoAffectorEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
