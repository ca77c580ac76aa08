#pragma once
// Translates a technique's "renderer" object: the object's name is the render
// type ("Billboard", "Entity", "Box", "Sphere", "Beam", "RibbonTrail"), its
// properties configure the render, and the technique's material gives the
// texture and the depth flags. The render is installed on the technique.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

#include <string>

namespace kite {

class FxMaterial;
class FxObjectAbstractNode;
class FxRender;

class FxRendererTranslator : public FxScriptTranslator
{
public:
    FxRendererTranslator();
    ~FxRendererTranslator() override;

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

    // The texture a render of a technique with this material draws with: the
    // "textures" folder beside the script's folder, named relative to the
    // search path the script was found in, followed by the material's
    // texture name. Empty without a material, without a texture name, or for
    // a texture name that is absolute or holds a ".." part.
    static std::string texturePath(const std::string& scriptFile, const FxMaterial* material);
    // The model an "Entity" render loads for a mesh name: the part after the
    // last "." becomes "c3b" ("tree.mesh" -> "tree.c3b", "tree" -> "c3b").
    static std::string modelFileForMesh(const std::string& meshName);

private:
    void readBillboard(FxScriptCompiler* compiler, FxObjectAbstractNode* object);
    void readEntity(FxScriptCompiler* compiler, FxObjectAbstractNode* object, const std::string& texture);
    void readBeam(FxScriptCompiler* compiler, FxObjectAbstractNode* object);
    void readRibbonTrail(FxScriptCompiler* compiler, FxObjectAbstractNode* object);

    // The render this call made; not a reference (the technique holds it).
    FxRender* _render;
};

} // namespace kite
