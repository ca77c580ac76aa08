/*
 * Treats a linear force affector as a plain force affector: each property goes to a base force
 * translator made for that one call, and its answer is returned. Child objects are refused without
 * being looked at.
 */
#include "kite/particle3d/script/translators/affectors/FxLinearForceAffectorTranslator.h"

#include "kite/particle3d/script/translators/affectors/FxBaseForceAffectorTranslator.h"

namespace kite {

FxLinearForceAffectorTranslator::FxLinearForceAffectorTranslator() {}

FxLinearForceAffectorTranslator::~FxLinearForceAffectorTranslator() {}

bool FxLinearForceAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxBaseForceAffectorTranslator forceTranslator;
    return forceTranslator.translateChildProperty(compiler, node);
}

bool FxLinearForceAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
