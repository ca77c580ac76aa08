/*
 * Sets up an event handler that refers to an affector: force_affector gives the affector's name
 * and pre_post a flag. The handler is found through the node's parent, and each property is
 * applied on its own, in whatever order they come.
 */
#include "kite/particle3d/script/FxDoAffectorEventHandlerTranslator.h"

#include "kite/particle3d/events/FxDoAffectorEventHandler.h"

namespace kite {

FxDoAffectorEventHandlerTranslator::FxDoAffectorEventHandlerTranslator() {}

FxDoAffectorEventHandlerTranslator::~FxDoAffectorEventHandlerTranslator() {}

bool FxDoAffectorEventHandlerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* handler = parentContext<FxDoAffectorEventHandler>(node);
    if (!property || !handler)
        return false;
    // Only the name is stored at this point; no affector is looked up, so a name that matches none
    // is not noticed here.
    if (property->name == "force_affector") {
        std::string name;
        if (!readPropertyString(compiler, property, &name))
            return false;
        handler->setAffectorName(name);
        return true;
    }
    if (property->name == "pre_post") {
        bool prePost = false;
        if (!readPropertyBool(compiler, property, &prePost))
            return false;
        handler->setPrePost(prePost);
        return true;
    }
    return false;
}

bool FxDoAffectorEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
