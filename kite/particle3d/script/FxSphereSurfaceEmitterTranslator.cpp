/*
 * Sets the radius of the FxSphereSurfaceEmitter in the parent node's context from either of two
 * spellings of the keyword. Other properties and nested objects are left unhandled.
 */
#include "kite/particle3d/script/FxSphereSurfaceEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"

namespace kite {

FxSphereSurfaceEmitterTranslator::FxSphereSurfaceEmitterTranslator() {}

FxSphereSurfaceEmitterTranslator::~FxSphereSurfaceEmitterTranslator() {}

bool FxSphereSurfaceEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxSphereSurfaceEmitter>(node);
    if (!property || !emitter)
        return false;
    const std::string& name = property->name;
    if (name == "radius" || name == "sphere_surface_em_radius") {
        float value = 0.f;
        // The value is checked before the emitter is touched: "radius 2.5" sets 2.5, while "radius
        // 1 2" has two values, returns false and keeps the old radius.
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setRadius(value);
        return true;
    }
    return false;
}

bool FxSphereSurfaceEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
