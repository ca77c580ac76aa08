/*
 * Gives false for every child property and object, because an "OnExpire" section adds nothing to
 * the common properties read by FxObserverTranslator.
 */
#include "kite/particle3d/script/translators/events/FxOnExpireObserverTranslator.h"

namespace kite {

FxOnExpireObserverTranslator::FxOnExpireObserverTranslator() {}

FxOnExpireObserverTranslator::~FxOnExpireObserverTranslator() {}

bool FxOnExpireObserverTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxOnExpireObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
