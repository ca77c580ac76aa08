/*
 * Applies the properties that belong to a circle emitter: radius, step, angle, random flag and
 * normal. Each call handles one property and looks the emitter up through the node's parent.
 * Properties common to emitters, such as position, are not matched here; FxEmitterTranslator has
 * its own method for them.
 */
#include "kite/particle3d/script/FxCircleEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/FxCircleEmitter.h"

namespace kite {

FxCircleEmitterTranslator::FxCircleEmitterTranslator() {}

FxCircleEmitterTranslator::~FxCircleEmitterTranslator() {}

bool FxCircleEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxCircleEmitter>(node);
    if (!property || !emitter)
        return false;
    const std::string& name = property->name;
    if (name == "radius" || name == "circle_em_radius") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setRadius(value);
        return true;
    }
    if (name == "step" || name == "circle_em_step") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setStep(value);
        return true;
    }
    // The plain word angle is not accepted here, because FxEmitterTranslator uses it for an
    // attribute of emitters in general.
    if (name == "circle_em_angle") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setCircleAngle(value);
        return true;
    }
    if (name == "emit_random" || name == "circle_em_random") {
        bool value = false;
        if (!readPropertyBool(compiler, property, &value))
            return false;
        emitter->setRandom(value);
        return true;
    }
    if (name == "normal" || name == "circle_em_normal") {
        // Exactly three numbers, without the vector check.
        Vec3 value;
        // The count is tested first, so two or four numbers are turned down before getVector3
        // runs. The values 0 1 0 pass and give the normal (0, 1, 0).
        if (property->values.size() != 3 || !getVector3(property->values.begin(), property->values.end(), &value))
            return false;
        emitter->setNormal(value);
        return true;
    }
    return false;
}

bool FxCircleEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
