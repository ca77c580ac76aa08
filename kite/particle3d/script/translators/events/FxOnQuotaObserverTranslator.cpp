/*
 * Turns down every child property and object with false; an "OnQuota" section is described fully
 * by the common properties that FxObserverTranslator handles.
 */
#include "kite/particle3d/script/translators/events/FxOnQuotaObserverTranslator.h"

namespace kite {

FxOnQuotaObserverTranslator::FxOnQuotaObserverTranslator() {}

FxOnQuotaObserverTranslator::~FxOnQuotaObserverTranslator() {}

bool FxOnQuotaObserverTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxOnQuotaObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
