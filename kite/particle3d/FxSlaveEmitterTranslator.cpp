/*
 * Reads the two script properties that name a slave emitter's master, its technique and its
 * emitter, and stores each on the emitter being built. The real work is compiled only when the
 * emitter's header exists; otherwise every property is answered with false.
 */
#include "kite/particle3d/FxSlaveEmitterTranslator.h"

// The slave emitter joins the build with its class.
#if __has_include("kite/particle3d/FxSlaveEmitter.h")
#include "kite/particle3d/FxSlaveEmitter.h"
#define KITE_FX_SLAVE_EMITTER 1
#endif

namespace kite {

FxSlaveEmitterTranslator::FxSlaveEmitterTranslator() {}

FxSlaveEmitterTranslator::~FxSlaveEmitterTranslator() {}

bool FxSlaveEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
#ifdef KITE_FX_SLAVE_EMITTER
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxSlaveEmitter>(node);
    // Both are needed: the node must be a property and its parent context a slave emitter, or
    // nothing is read.
    if (!property || !emitter)
        return false;
    const std::string& name = property->name;
    std::string value;
    if (name == "master_technique_name") {
        // A value that cannot be read leaves the emitter's earlier name in place.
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
#else
    (void)compiler;
    (void)node;
#endif
    return false;
}

bool FxSlaveEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
