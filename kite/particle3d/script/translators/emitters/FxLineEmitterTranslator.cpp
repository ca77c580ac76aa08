/*
 * Turns script properties into setter calls on a line emitter. The emitter comes from the context
 * of the property's parent object, where FxEmitterTranslator stores it before it walks the
 * children, and a table pairs each keyword with a reader and a setter.
 */
#include "kite/particle3d/script/translators/emitters/FxLineEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/FxLineEmitter.h"

namespace kite {

FxLineEmitterTranslator::FxLineEmitterTranslator() {}

FxLineEmitterTranslator::~FxLineEmitterTranslator() {}

bool FxLineEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxLineEmitter>(node);
    // A node that is no property, or whose parent holds no emitter, is left unhandled.
    if (!property || !emitter)
        return false;
    // Long and short keywords share a setter: line_em_end and end both go to setEnd.
    static const PropertyRow<FxLineEmitter> rows[] = {
        {287, &readPropertyVector3, &FxLineEmitter::setEnd}, // end
        {210, &readPropertyVector3, &FxLineEmitter::setEnd}, // line_em_end
        {2, &readPropertyReal, &FxLineEmitter::setMaxIncrement}, // max_increment
        {211, &readPropertyReal, &FxLineEmitter::setMaxIncrement}, // line_em_max_increment
        {3, &readPropertyReal, &FxLineEmitter::setMinIncrement}, // min_increment
        {212, &readPropertyReal, &FxLineEmitter::setMinIncrement}, // line_em_min_increment
        {10, &readPropertyReal, &FxLineEmitter::setMaxDeviation}, // max_deviation
        {213, &readPropertyReal, &FxLineEmitter::setMaxDeviation}, // line_em_max_deviation
    };
    return setFromPropertyTable(rows, compiler, property, emitter);
}

bool FxLineEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
