/*
 * Refuses every property and child object. It still has to exist, because the behaviour translator
 * creates nothing for a type that has no translator.
 */
#include "kite/particle3d/script/translators/behaviours/FxSlaveBehaviourTranslator.h"

namespace kite {

FxSlaveBehaviourTranslator::FxSlaveBehaviourTranslator() {}

FxSlaveBehaviourTranslator::~FxSlaveBehaviourTranslator() {}

bool FxSlaveBehaviourTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxSlaveBehaviourTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
