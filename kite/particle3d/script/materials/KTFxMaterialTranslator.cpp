/*
 * Creates one material per top-level object of a compiled script, offers it to the target cache
 * and lets the technique sections fill it. The material travels down the tree in the nodes'
 * context, each level copying it from its parent. When the cache already holds another material of
 * that name, the contexts that point at the new one are cleared again.
 */
#include "kite/particle3d/script/materials/KTFxMaterialTranslator.h"

#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/materials/FxMaterialCache.h"
#include "kite/particle3d/script/materials/FxMaterialTechniqueTranslator.h"
#include "kite/particle3d/script/materials/FxMaterialTokens.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"

namespace kite {

namespace {

// The nodes of a material the cache did not take must not keep pointing
// at it once it is gone.
void ktFxMaterialForgetContext(FxAbstractNode* node, Ref* material)
{
    if (node->context == material)
        node->context = nullptr;
    // Technique and pass nodes copied the context from their parents, so the whole subtree has to
    // be searched.
    if (node->type == FxAbstractNodeType::Object)
        for (FxAbstractNode* child :
             static_cast<FxObjectAbstractNode*>(node)->children)
            ktFxMaterialForgetContext(child, material);
}

} // namespace

KTFxMaterialTranslator* KTFxMaterialTranslator::Instance()
{
    static KTFxMaterialTranslator translator;
    return &translator;
}

void KTFxMaterialTranslator::translateMaterials(FxMaterialCache* cache, const FxAbstractNodeList* nodes)
{
    if (!nodes)
        return;
    for (FxAbstractNode* node : *nodes) {
        // The cache has to be set before translate, which returns at once without one; it stays
        // set after the loop.
        setMaterialCache(cache);
        translate(FxScriptCompiler::Instance(), node);
    }
}

void KTFxMaterialTranslator::translate(FxScriptCompiler* compiler,
                                       FxAbstractNode* node)
{
    if (!_materialCache || !node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    FxMaterial* material = FxMaterial::create();
    if (!material)
        return;
    material->fileName = object->file;
    // Set before addMaterial, because the cache compares names to decide whether to take the
    // material.
    material->name = object->name;
    _materialCache->addMaterial(material);
    // Set before the loop, since the techniques read the material from this node. This happens
    // even if the cache refused it, so a duplicate is still filled, but apart from the kept
    // material.
    object->context = material;

    for (FxAbstractNode* child : object->children) {
        if (child->type != FxAbstractNodeType::Object)
            continue;
        if (static_cast<FxObjectAbstractNode*>(child)->cls != matToken[MAT_TOKEN_TECHNIQUE])
            continue;
        FxMaterialTechniqueTranslator technique;
        technique.translate(compiler, child);
    }

    // A name taken already: the record was filled but is dropped.
    if (_materialCache->getMaterial(material->name) != material)
        ktFxMaterialForgetContext(object, material);
}

} // namespace kite
