#pragma once
// Owns one translator per particle-script object class and picks the one for
// an object node by its class keyword and its parent's. Made on first use,
// destroyed at program exit; main thread only.

#include "kite/particle3d/script/FxAbstractNode.h"

#include <memory>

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
    // material translator).
    void translateMaterialSystem(FxMaterialCache* cache, const FxAbstractNodeList* nodes);

private:
    std::unique_ptr<FxScriptTranslator> _translators[TRANSLATOR_KINDS];
};

} // namespace kite
