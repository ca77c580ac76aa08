/*
 * Answers false for every child property and object, because this handler type has nothing of its
 * own to configure; the nodes are not looked at.
 */
#include "kite/particle3d/script/translators/events/FxDoExpireEventHandlerTranslator.h"

namespace kite {

FxDoExpireEventHandlerTranslator::FxDoExpireEventHandlerTranslator() {}

FxDoExpireEventHandlerTranslator::~FxDoExpireEventHandlerTranslator() {}

bool FxDoExpireEventHandlerTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxDoExpireEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
