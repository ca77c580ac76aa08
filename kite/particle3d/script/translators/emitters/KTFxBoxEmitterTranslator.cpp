/*
 * Feeds the three box dimensions from script properties to a box emitter. Each call handles one
 * property, so a dimension the script leaves out is not touched here and keeps the emitter's own
 * value.
 */
#include "kite/particle3d/script/translators/emitters/KTFxBoxEmitterTranslator.h"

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
    // Every dimension has a short and a long keyword with the same reader and setter: box_width
    // and box_em_width both end in setWidth.
    static const PropertyRow<KTFxBoxEmitter> rows[] = {
        {12, &readPropertyReal, &KTFxBoxEmitter::setWidth}, // box_width
        {201, &readPropertyReal, &KTFxBoxEmitter::setWidth}, // box_em_width
        {13, &readPropertyReal, &KTFxBoxEmitter::setHeight}, // box_height
        {202, &readPropertyReal, &KTFxBoxEmitter::setHeight}, // box_em_height
        {14, &readPropertyReal, &KTFxBoxEmitter::setDepth}, // box_depth
        {203, &readPropertyReal, &KTFxBoxEmitter::setDepth}, // box_em_depth
    };
    return setFromPropertyTable(rows, compiler, property, emitter);
}

bool KTFxBoxEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
