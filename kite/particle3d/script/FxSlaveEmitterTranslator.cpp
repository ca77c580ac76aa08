/*
 * Copies the master technique and master emitter names from a slave emitter section into the
 * FxSlaveEmitter in the parent node's context. Both are stored as plain text; nothing here looks
 * up the objects they name, so their order in the script does not matter to this code.
 */
#include "kite/particle3d/script/FxSlaveEmitterTranslator.h"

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
    const std::string& name = property->name;
    std::string value;
    if (name == "master_technique_name") {
        // The property must have exactly one value; with none or two, the emitter keeps its
        // earlier name.
        if (!readPropertyString(compiler, property, &value))
            return false;
        emitter->setMasterTechniqueName(value);
        return true;
    }
    if (name == "master_emitter_name") {
        if (!readPropertyString(compiler, property, &value))
            return false;
        emitter->setMasterEmitterName(value);
        return true;
    }
    return false;
}

bool FxSlaveEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
