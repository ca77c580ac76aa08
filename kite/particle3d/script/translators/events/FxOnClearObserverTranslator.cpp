/*
 * Returns false for every child property and object, as an "OnClear" section has only the common
 * observer properties, which FxObserverTranslator reads itself.
 */
#include "kite/particle3d/script/translators/events/FxOnClearObserverTranslator.h"

namespace kite {

FxOnClearObserverTranslator::FxOnClearObserverTranslator() {}

FxOnClearObserverTranslator::~FxOnClearObserverTranslator() {}

bool FxOnClearObserverTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxOnClearObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
