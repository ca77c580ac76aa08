/*
 * Hands two names from the script to a slave emitter, which is taken from the context of the
 * property's parent object.
 */
#include "kite/particle3d/script/translators/emitters/FxSlaveEmitterTranslator.h"

#include "kite/particle3d/emitters/FxSlaveEmitter.h"

namespace kite {

FxSlaveEmitterTranslator::FxSlaveEmitterTranslator() {}

FxSlaveEmitterTranslator::~FxSlaveEmitterTranslator() {}

bool FxSlaveEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxSlaveEmitter>(node);
    if (!property || !emitter)
        return false;
    // The names are passed on as plain text; nothing here looks up the technique or emitter they
    // refer to, so an unknown name is not noticed at this point.
    static const PropertyRow<FxSlaveEmitter> rows[] = {
        {223, &readPropertyString, &FxSlaveEmitter::setMasterTechniqueName}, // master_technique_name
        {224, &readPropertyString, &FxSlaveEmitter::setMasterEmitterName}, // master_emitter_name
    };
    return setFromPropertyTable(rows, compiler, property, emitter);
}

bool FxSlaveEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
