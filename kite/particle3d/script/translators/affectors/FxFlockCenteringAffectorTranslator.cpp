/*
 * Returns false for properties and nested objects alike, without touching the compiler or the
 * node, so no affector is looked up and null arguments make no difference.
 */
#include "kite/particle3d/script/translators/affectors/FxFlockCenteringAffectorTranslator.h"

namespace kite {

FxFlockCenteringAffectorTranslator::FxFlockCenteringAffectorTranslator() {}

FxFlockCenteringAffectorTranslator::~FxFlockCenteringAffectorTranslator() {}

bool FxFlockCenteringAffectorTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxFlockCenteringAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
