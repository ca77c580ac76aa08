/*
 * Sets the radius of a sphere surface emitter from either of two keywords, finding the emitter
 * through the context of the property's parent object.
 */
#include "kite/particle3d/script/translators/emitters/FxSphereSurfaceEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"

namespace kite {

FxSphereSurfaceEmitterTranslator::FxSphereSurfaceEmitterTranslator() {}

FxSphereSurfaceEmitterTranslator::~FxSphereSurfaceEmitterTranslator() {}

bool FxSphereSurfaceEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxSphereSurfaceEmitter>(node);
    // FxEmitterTranslator fills the context before the children are translated; without an emitter
    // there the property is reported as not handled.
    if (!property || !emitter)
        return false;
    static const PropertyRow<FxSphereSurfaceEmitter> rows[] = {
        {28, &readPropertyReal, &FxSphereSurfaceEmitter::setRadius}, // radius
        {225, &readPropertyReal, &FxSphereSurfaceEmitter::setRadius}, // sphere_surface_em_radius
    };
    return setFromPropertyTable(rows, compiler, property, emitter);
}

bool FxSphereSurfaceEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
