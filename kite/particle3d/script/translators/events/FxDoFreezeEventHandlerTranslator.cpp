/*
 * Accepts no child property or object: freeze handlers take no settings of their own, so both
 * overrides return false without reading the node.
 */
#include "kite/particle3d/script/translators/events/FxDoFreezeEventHandlerTranslator.h"

namespace kite {

FxDoFreezeEventHandlerTranslator::FxDoFreezeEventHandlerTranslator() {}

FxDoFreezeEventHandlerTranslator::~FxDoFreezeEventHandlerTranslator() {}

bool FxDoFreezeEventHandlerTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxDoFreezeEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
