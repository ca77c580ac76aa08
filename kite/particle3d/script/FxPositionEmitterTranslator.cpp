/*
 * Feeds the enclosing FxPositionEmitter from two properties. add_position holds one vector and
 * leads to one addPosition call, so a script repeats it to list several positions; random_position
 * is a boolean passed to setRandomized. A value that cannot be read leaves the emitter as it was
 * and gives false.
 */
#include "kite/particle3d/script/FxPositionEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"

namespace kite {

FxPositionEmitterTranslator::FxPositionEmitterTranslator() {}

FxPositionEmitterTranslator::~FxPositionEmitterTranslator() {}

bool FxPositionEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxPositionEmitter>(node);
    if (!property || !emitter)
        return false;
    const std::string& name = property->name;
    if (name == "add_position") {
        Vec3 value;
        if (!readPropertyVector3(compiler, property, &value))
            return false;
        emitter->addPosition(value);
        return true;
    }
    if (name == "random_position") {
        bool value = false;
        if (!readPropertyBool(compiler, property, &value))
            return false;
        emitter->setRandomized(value);
        return true;
    }
    return false;
}

bool FxPositionEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
