#include "kite/particle3d/script/FxGravityAffectorTranslator.h"

#include "kite/particle3d/affectors/FxGravityAffector.h"

namespace kite {

FxGravityAffectorTranslator::FxGravityAffectorTranslator() {}

FxGravityAffectorTranslator::~FxGravityAffectorTranslator() {}

bool FxGravityAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* gravity = parentContext<FxGravityAffector>(node);
    if (!property || !gravity || property->name != "gravity")
        return false;
    float value = 0.f;
    if (!readPropertyReal(compiler, property, &value))
        return false;
    gravity->setGravity(value);
    return true;
}

bool FxGravityAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
