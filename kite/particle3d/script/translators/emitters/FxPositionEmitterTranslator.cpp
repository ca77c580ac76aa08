/*
 * Passes position emitter properties on to the emitter that FxEmitterTranslator stored as the
 * parent object's context, one property per call.
 */
#include "kite/particle3d/script/translators/emitters/FxPositionEmitterTranslator.h"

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
    // add_position calls an adder, not a setter: two such properties in one emitter make two
    // addPosition calls, while random_position sets a single flag.
    static const PropertyRow<FxPositionEmitter> rows[] = {
        {221, &readPropertyVector3, &FxPositionEmitter::addPosition}, // add_position
        {222, &readPropertyBool, &FxPositionEmitter::setRandomized}, // random_position
    };
    return setFromPropertyTable(rows, compiler, property, emitter);
}

bool FxPositionEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
