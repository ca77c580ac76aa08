/*
 * Fills a material from one pass node of a compiled material script. The node takes over the
 * context of its parent, which holds the material, and its children are then handled in script
 * order. Properties are matched by keyword and handed to small readers, while texture unit objects
 * go to their own translator, which finds the material through this node's context. The readers
 * write straight into the material; a value that fails its check or matches no listed word leaves
 * the field as it was, but specular writes its colour regardless.
 */
#include "kite/particle3d/script/materials/FxMaterialPassTranslator.h"

#include "kite/math/Vec4.h"
#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/materials/FxMaterialTextureUnitTranslator.h"
#include "kite/particle3d/script/materials/FxMaterialTokens.h"

#include <GLES2/gl2.h>

namespace kite {

namespace {

// "on" sets the flag, "off" clears it, any other word leaves it.
void fxMaterialPassReadSwitch(FxScriptCompiler* compiler,
                              FxPropertyAbstractNode* property, bool* flag)
{
    std::string word;
    // front() needs a value in the list, so the property is validated before its first value is
    // read.
    if (!FxScriptTranslator::passValidateProperty(
            compiler, property, property->name, FxScriptTranslator::VAL_STRING)
        || !FxScriptTranslator::getString(*property->values.front(), &word))
        return;
    // The comparison is exact, so "On" or "true" changes nothing.
    if (word == matToken[MAT_TOKEN_ON])
        *flag = true;
    else if (word == matToken[MAT_TOKEN_OFF])
        *flag = false;
}

// Reads into a local and copies it only on success, so a property that fails part of the way
// leaves the material's colour untouched.
void fxMaterialPassReadColour(FxScriptCompiler* compiler,
                              FxPropertyAbstractNode* property, Vec4* colour)
{
    Vec4 value;
    if (FxScriptTranslator::passValidateProperty(
            compiler, property, property->name,
            FxScriptTranslator::VAL_VECTOR4)
        && FxScriptTranslator::getVector4(property->values.begin(),
                                          property->values.end(), &value))
        *colour = value;
}

// Up to four colour components, then the shininess; a value that does not
// read keeps its place. Components not given are 0; without a readable
// fifth value the shininess stays.
void fxMaterialPassReadSpecular(FxPropertyAbstractNode* property,
                                FxMaterial* material)
{
    // For "specular 1 0.5 0.2 1 32" the first four numbers fill the components and 32 becomes the
    // shininess. For "specular 1 0.5 0.2" the fourth component stays 0 and the shininess is not
    // touched.
    float components[4] = {0.f, 0.f, 0.f, 0.f};
    int position = 0;
    for (FxAbstractNode* value : property->values) {
        // Places 0 to 3 are the components and 4 is the shininess; a sixth value and those after
        // it are ignored.
        if (position >= 5)
            break;
        float number = 0.f;
        if (FxScriptTranslator::getFloat(*value, &number)) {
            if (position < 4)
                components[position] = number;
            else
                material->shininess = number;
        }
        // Counted even when the value did not read: "1 x 0.2" gives 1, 0, 0.2 instead of moving
        // 0.2 into the second place.
        ++position;
    }
    // Written even when nothing was read, so a specular property without values sets the colour to
    // 0, 0, 0, 0.
    material->specularColor = Vec4(components[0], components[1], components[2], components[3]);
}

// The first word picks either a named mode, which sets both factors, or a single source factor. A
// second word, when there are exactly two values, then sets the destination factor. "src_colour
// one" thus gives GL_SRC_COLOR and GL_ONE.
void fxMaterialPassReadSceneBlend(FxScriptCompiler* compiler,
                                  FxPropertyAbstractNode* property,
                                  FxMaterial* material)
{
    if (!FxScriptTranslator::passValidatePropertyNoValues(compiler, property,
                                                          property->name))
        return;
    // A reference to the material's own factors: one that no word sets keeps what the material
    // had, such as the value from an earlier pass.
    BlendFunc& blend = material->blendFunc;
    std::string first;
    if (FxScriptTranslator::getString(*property->values.front(), &first)) {
        if (first == matToken[MAT_TOKEN_ADD]) {
            blend.src = GL_ONE;
            blend.dst = GL_ONE;
        } else if (first == matToken[MAT_TOKEN_ALPHA_BLEND]) {
            // With a source alpha of 0.25 the result is 0.25 of the new colour plus 0.75 of the
            // colour already there.
            blend.src = GL_SRC_ALPHA;
            blend.dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (first == matToken[MAT_TOKEN_COLOUR_BLEND]) {
            blend.src = GL_SRC_COLOR;
            blend.dst = GL_ONE_MINUS_SRC_COLOR;
        } else if (first == matToken[MAT_TOKEN_MODULATE]) {
            // Source times destination plus nothing, so the new colour multiplies the one already
            // there.
            blend.src = GL_DST_COLOR;
            blend.dst = GL_ZERO;
        } else if (first == matToken[MAT_TOKEN_REPLACE]) {
            blend.src = GL_ONE;
            blend.dst = GL_ZERO;
        } else if (first == matToken[MAT_TOKEN_SRC_COLOUR]) {
            blend.src = GL_SRC_COLOR;
        } else if (first == matToken[MAT_TOKEN_DEST_COLOUR]) {
            blend.src = GL_DST_COLOR;
        }
    }
    std::string second;
    // The size test matters because with one value back() is the same as front(): "src_colour"
    // alone would otherwise set the destination factor as well.
    if (property->values.size() != 2 || !FxScriptTranslator::getString(*property->values.back(), &second))
        return;
    // Runs after the first word, so it overrides the destination of a named mode: "add zero" ends
    // as GL_ONE and GL_ZERO.
    if (second == matToken[MAT_TOKEN_ONE])
        blend.dst = GL_ONE;
    else if (second == matToken[MAT_TOKEN_ZERO])
        blend.dst = GL_ZERO;
    else if (second == matToken[MAT_TOKEN_SRC_COLOUR])
        blend.dst = GL_SRC_COLOR;
    else if (second == matToken[MAT_TOKEN_DEST_COLOUR])
        blend.dst = GL_DST_COLOR;
}

} // namespace

void FxMaterialPassTranslator::translate(FxScriptCompiler* compiler,
                                         FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    // Must happen before the children are visited, since a texture unit reads the material from
    // this node. A node without a parent keeps the context it has.
    if (object->parent)
        object->context = object->parent->context;
    // The cast is not checked at run time; it relies on the context holding the FxMaterial that
    // the material translator stored on the top-level object.
    auto* material = static_cast<FxMaterial*>(object->context);
    if (!material)
        return;
    for (FxAbstractNode* child : object->children) {
        if (child->type == FxAbstractNodeType::Object) {
            if (static_cast<FxObjectAbstractNode*>(child)->cls == matToken[MAT_TOKEN_TEXTURE_UNIT]) {
                FxMaterialTextureUnitTranslator textureUnit;
                textureUnit.translate(compiler, child);
            }
        } else if (child->type == FxAbstractNodeType::Property) {
            translateProperty(compiler, static_cast<FxPropertyAbstractNode*>(child),
                              material);
        }
    }
}

// Picks the reader by the property's name. A name that matches no branch is passed over without a
// message, and the material stays as it is.
void FxMaterialPassTranslator::translateProperty(
    FxScriptCompiler* compiler, FxPropertyAbstractNode* property,
    FxMaterial* material)
{
    const std::string& name = property->name;
    if (name == matToken[MAT_TOKEN_LIGHTING])
        fxMaterialPassReadSwitch(compiler, property, &material->isEnabledLight);
    else if (name == matToken[MAT_TOKEN_AMBIENT])
        fxMaterialPassReadColour(compiler, property, &material->ambientColor);
    else if (name == matToken[MAT_TOKEN_DIFFUSE])
        fxMaterialPassReadColour(compiler, property, &material->diffuseColor);
    else if (name == matToken[MAT_TOKEN_SPECULAR])
        fxMaterialPassReadSpecular(property, material);
    else if (name == matToken[MAT_TOKEN_EMISSIVE])
        fxMaterialPassReadColour(compiler, property, &material->emissiveColor);
    else if (name == matToken[MAT_TOKEN_SCENE_BLEND])
        fxMaterialPassReadSceneBlend(compiler, property, material);
    else if (name == matToken[MAT_TOKEN_DEPTH_CHECK])
        fxMaterialPassReadSwitch(compiler, property, &material->depthTest);
    else if (name == matToken[MAT_TOKEN_DEPTH_WRITE])
        fxMaterialPassReadSwitch(compiler, property, &material->depthWrite);
}

} // namespace kite
