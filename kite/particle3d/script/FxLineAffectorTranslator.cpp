#include "kite/particle3d/script/FxLineAffectorTranslator.h"

#include "kite/math/Vec3.h"

#include "kite/particle3d/affectors/FxLineAffector.h"

namespace kite {

FxLineAffectorTranslator::FxLineAffectorTranslator() {}

FxLineAffectorTranslator::~FxLineAffectorTranslator() {}

bool FxLineAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* line = parentContext<FxLineAffector>(node);
    if (!property || !line)
        return false;
    const std::string& name = property->name;
    float value = 0.f;
    if (name == "max_deviation" || name == "line_aff_max_deviation") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        line->setMaxDeviation(value);
        return true;
    }
    if (name == "time_step" || name == "line_aff_time_step") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        line->setTimeStep(value);
        return true;
    }
    if (name == "end" || name == "line_aff_end") {
        Vec3 end;
        if (!readPropertyVector3(compiler, property, &end))
            return false;
        line->setEnd(end);
        return true;
    }
    if (name == "drift" || name == "line_aff_drift") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        line->setDrift(value);
        return true;
    }
    return false;
}

bool FxLineAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
