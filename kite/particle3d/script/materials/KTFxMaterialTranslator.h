#pragma once
// Turns the top-level objects of a material script into materials of the
// target cache: every top-level object is one material, named after the
// object, filled by its "technique" sections.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxMaterialCache;

class KTFxMaterialTranslator : public FxScriptTranslator
{
public:
    // The one material translator: the cache loads material scripts through
    // it, and the translate manager hands it out for "material" sections.
    // Made on first use, destroyed at program exit; main thread only.
    static KTFxMaterialTranslator* Instance();

    // Translates every top-level node, in order, into cache.
    void translateMaterials(FxMaterialCache* cache, const FxAbstractNodeList* nodes);

    // The cache the next objects go to; nothing is translated before one
    // is given.
    void setMaterialSystem(FxMaterialCache* cache) { _materialCache = cache; }
    void setMaterialCache(FxMaterialCache* cache) { setMaterialSystem(cache); }

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

private:
    FxMaterialCache* _materialCache = nullptr;
};

} // namespace kite
