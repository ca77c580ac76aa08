/*
 * Hands the material of the enclosing object down to the pass sections of a technique. The node
 * takes its parent's context, then its child objects of class "pass" are translated in order;
 * properties and other sections are skipped.
 */
#include "kite/particle3d/script/materials/FxMaterialTechniqueTranslator.h"

#include "kite/particle3d/script/materials/FxMaterialPassTranslator.h"
#include "kite/particle3d/script/materials/FxMaterialTokens.h"

namespace kite {

void FxMaterialTechniqueTranslator::translate(FxScriptCompiler* compiler,
                                              FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    // Needed before the loop, as the pass translator copies the context from this node.
    if (object->parent)
        object->context = object->parent->context;
    for (FxAbstractNode* child : object->children) {
        if (child->type != FxAbstractNodeType::Object)
            continue;
        if (static_cast<FxObjectAbstractNode*>(child)->cls != matToken[MAT_TOKEN_PASS])
            continue;
        FxMaterialPassTranslator pass;
        pass.translate(compiler, child);
    }
}

} // namespace kite
