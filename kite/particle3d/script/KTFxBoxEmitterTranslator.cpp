/*
 * Reads the width, height and depth of a KTFxBoxEmitter from script properties, each under two
 * accepted keywords and each along the same path: match the name, read one real, call the setter.
 * A false result means the property was not applied, because the node, its emitter, the keyword or
 * the value did not fit.
 */
#include "kite/particle3d/script/KTFxBoxEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"

namespace kite {

KTFxBoxEmitterTranslator::KTFxBoxEmitterTranslator() {}

KTFxBoxEmitterTranslator::~KTFxBoxEmitterTranslator() {}

bool KTFxBoxEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<KTFxBoxEmitter>(node);
    if (!property || !emitter)
        return false;
    const std::string& name = property->name;
    if (name == "box_width" || name == "box_em_width") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setWidth(value);
        return true;
    }
    if (name == "box_height" || name == "box_em_height") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setHeight(value);
        return true;
    }
    if (name == "box_depth" || name == "box_em_depth") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        emitter->setDepth(value);
        return true;
    }
    return false;
}

// The box is described by plain numbers only, so a nested object is refused whatever its class.
bool KTFxBoxEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
