/*
 * Turns down every child node, since point emitters have no keywords beyond those
 * FxEmitterTranslator reads for all emitters; both methods ignore their arguments.
 */
#include "kite/particle3d/script/translators/emitters/FxPointEmitterTranslator.h"

namespace kite {

FxPointEmitterTranslator::FxPointEmitterTranslator() {}

FxPointEmitterTranslator::~FxPointEmitterTranslator() {}

bool FxPointEmitterTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxPointEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
