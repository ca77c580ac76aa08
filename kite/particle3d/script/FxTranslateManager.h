#pragma once
// Owns one translator per particle-script object class and picks the one for
// an object node by its class keyword and its parent's. Made on first use,
// destroyed at program exit; main thread only.

#include "kite/particle3d/script/compiler/FxAbstractNode.h"

#include <memory>
#include <vector>

namespace kite {

class FxMaterialCache;
class FxScriptTranslator;
class FxSystemBuilder;

class FxTranslateManager
{
public:
    // The translator an object node goes to; None for a node without one.
    enum class TranslatorKind
    {
        None = 0,
        System,
        Material,
        Technique,
        Renderer,
        Emitter,
        Affector,
        Behaviour,
        Observer,
        Handler,
    };
    static constexpr int TRANSLATOR_KINDS = 10;

    static FxTranslateManager* Instance();

    FxTranslateManager();
    virtual ~FxTranslateManager();
    FxTranslateManager(const FxTranslateManager&) = delete;
    FxTranslateManager& operator=(const FxTranslateManager&) = delete;

    // The translator of an object node, or null (any other node kind, an
    // unknown class keyword, or a class nested in the wrong parent).
    virtual FxScriptTranslator* getTranslator(FxAbstractNode* node);
    // Which translator getTranslator picks: "system" and "material" anywhere;
    // "technique" inside "system" or "alias"; "renderer", "emitter",
    // "affector", "behaviour", "observer" inside "technique" or "alias";
    // "handler" inside "observer" or "alias".
    static TranslatorKind translatorKind(const FxAbstractNode* node);

    // Translates every top-level node, in order, into system (through the
    // system translator).
    void translateParticleSystem(FxSystemBuilder* system, const FxAbstractNodeList* nodes);
    // Translates every top-level node, in order, into cache (through the
    // material translator, KTFxMaterialTranslator::Instance()).
    void translateMaterialSystem(FxMaterialCache* cache, const FxAbstractNodeList* nodes);

private:
    // Makes the kind's translator, owned by the manager.
    template <typename T>
    void own(TranslatorKind kind);

    // The translator of each kind; the manager owns all but the material
    // translator, which is the materials' own.
    FxScriptTranslator* _translators[TRANSLATOR_KINDS] = {};
    std::vector<std::unique_ptr<FxScriptTranslator>> _owned;
};

} // namespace kite
