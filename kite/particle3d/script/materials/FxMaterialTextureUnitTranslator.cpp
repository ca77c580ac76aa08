/*
 * Reads the texture file and wrap mode of one texture unit into the material held by the parent
 * node's context. It does not copy that context to its own node, so the enclosing pass must have
 * taken it over first. Units of several passes write the same two fields, and the last value that
 * reads wins.
 */
#include "kite/particle3d/script/materials/FxMaterialTextureUnitTranslator.h"

#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/materials/FxMaterialTokens.h"

#include <GLES2/gl2.h>

namespace kite {

void FxMaterialTextureUnitTranslator::translate(FxScriptCompiler* compiler,
                                                FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object || !node->parent)
        return;
    auto* material = static_cast<FxMaterial*>(node->parent->context);
    if (!material)
        return;
    for (FxAbstractNode* child :
         static_cast<FxObjectAbstractNode*>(node)->children) {
        if (child->type != FxAbstractNodeType::Property)
            continue;
        auto* property = static_cast<FxPropertyAbstractNode*>(child);
        if (property->name == matToken[MAT_TOKEN_TEXTURE]) {
            std::string file;
            // The first value is read into a local, so a property that fails keeps the earlier
            // file name.
            if (passValidatePropertyNoValues(compiler, property, property->name) && getString(*property->values.front(), &file))
                material->textureFile = file;
        } else if (property->name == matToken[MAT_TOKEN_TEX_ADDRESS_MODE]) {
            std::string mode;
            if (!passValidateProperty(compiler, property, property->name,
                                      VAL_STRING)
                || !getString(*property->values.front(), &mode))
                continue;
            // An unlisted word keeps the wrap mode set before.
            if (mode == matToken[MAT_TOKEN_CLAMP])
                material->wrapMode = GL_CLAMP_TO_EDGE;
            else if (mode == matToken[MAT_TOKEN_REPEAT])
                material->wrapMode = GL_REPEAT;
            else if (mode == matToken[MAT_TOKEN_MIRROR])
                material->wrapMode = GL_MIRRORED_REPEAT;
        }
    }
}

} // namespace kite
