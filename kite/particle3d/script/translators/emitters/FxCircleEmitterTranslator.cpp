/*
 * Fills a circle emitter from its script properties through a table keyed by property id. Most
 * rows combine a stock reader with a setter, but the normal uses a small function that does both
 * steps itself. The emitter comes from the node's parent section.
 */
#include "kite/particle3d/script/translators/emitters/FxCircleEmitterTranslator.h"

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
    using Emitter = FxCircleEmitter;
    // Exactly three numbers, without the vector check.
    static const auto normal = [](FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property, Emitter* emitter) {
        Vec3 value;
        // The count is tested first, so a list of two or four values is refused before any
        // conversion. The emitter's normal changes only once all three numbers have been read.
        if (property->values.size() != 3 || !getVector3(property->values.begin(), property->values.end(), &value))
            return false;
        emitter->setNormal(value);
        return true;
    };
    // A row holds either a reader and a setter or a single function, as ids 20 and 209 do. Radius,
    // step, random and normal have two ids each; the angle has only 206.
    static const PropertyRow<Emitter> rows[] = {
        {28, &readPropertyReal, &Emitter::setRadius}, // radius
        {204, &readPropertyReal, &Emitter::setRadius}, // circle_em_radius
        {21, &readPropertyReal, &Emitter::setStep}, // step
        {205, &readPropertyReal, &Emitter::setStep}, // circle_em_step
        {206, &readPropertyReal, &Emitter::setCircleAngle}, // circle_em_angle
        {208, &readPropertyBool, &Emitter::setRandom}, // emit_random
        {207, &readPropertyBool, &Emitter::setRandom}, // circle_em_random
        {20, normal}, // normal
        {209, normal}, // circle_em_normal
    };
    return setFromPropertyTable(rows, compiler, property, emitter);
}

bool FxCircleEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
