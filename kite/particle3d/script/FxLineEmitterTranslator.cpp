#include "kite/particle3d/script/FxLineEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/FxLineEmitter.h"

namespace kite {

FxLineEmitterTranslator::FxLineEmitterTranslator() {}

FxLineEmitterTranslator::~FxLineEmitterTranslator() {}

bool FxLineEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxLineEmitter>(node);
    if (!property || !emitter)
        return false;
    const std::string& name = property->name;
    if (name == "end" || name == "line_em_end") {
        Vec3 value;
        if (!readPropertyVector3(compiler, property, &value))
            return false;
        emitter->setEnd(value);
        return true;
    }
    if (name == "max_increment" || name == "line_em_max_increment") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setMaxIncrement(value);
        return true;
    }
    if (name == "min_increment" || name == "line_em_min_increment") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setMinIncrement(value);
        return true;
    }
    if (name == "max_deviation" || name == "line_em_max_deviation") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setMaxDeviation(value);
        return true;
    }
    return false;
}

bool FxLineEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
