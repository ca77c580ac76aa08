/*
 * Routes script sections to the translators that build them. A constant table maps a section's
 * class keyword and its parent's to a kind, and the kind indexes an array of translators filled
 * once in the constructor. Loading enters through translateParticleSystem or
 * translateMaterialSystem; nested sections come back through FxScriptTranslator::processNode,
 * which asks getTranslator again. Each kind has a single shared instance, so a translator that
 * keeps state must expect a nested section of its own kind to change it.
 */
#include "kite/particle3d/script/FxTranslateManager.h"

#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/translators/FxScriptTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxAffectorTranslator.h"
#include "kite/particle3d/script/translators/behaviours/FxBehaviourTranslator.h"
#include "kite/particle3d/script/translators/emitters/FxEmitterTranslator.h"
#include "kite/particle3d/script/translators/events/FxEventHandlerTranslator.h"
#include "kite/particle3d/script/translators/events/FxObserverTranslator.h"
#include "kite/particle3d/script/translators/systems/FxParticleSystem3DTranslator.h"
#include "kite/particle3d/script/translators/renders/FxRendererTranslator.h"
#include "kite/particle3d/script/translators/systems/FxTechniqueTranslator.h"
#include "kite/particle3d/script/materials/KTFxMaterialTranslator.h"

#include <new>
#include <string>
#include <utility>

namespace kite {

namespace {

using FxTranslateManagerKind = FxTranslateManager::TranslatorKind;

// One routing rule. The parent number is an index into the token keyword list, and the comparison
// is made on the text found there.
struct FxTranslateManagerRow
{
    int slot; // the section's class keyword
    int parent; // the parent section's class keyword; -1: any parent, or none
    FxTranslateManagerKind kind;
};

// The first matching row wins; "alias" (slot 43) stands in for any parent
// class.
const FxTranslateManagerRow kFxTranslateManagerRows[] = {
    {46, -1, FxTranslateManagerKind::System}, // system
    {26, -1, FxTranslateManagerKind::Material}, // material
    {59, 46, FxTranslateManagerKind::Technique}, // technique in system
    {74, 59, FxTranslateManagerKind::Renderer}, // renderer in technique
    {85, 59, FxTranslateManagerKind::Emitter}, // emitter in technique
    {113, 59, FxTranslateManagerKind::Affector}, // affector in technique
    {125, 59, FxTranslateManagerKind::Behaviour}, // behaviour in technique
    {120, 59, FxTranslateManagerKind::Observer}, // observer in technique
    {124, 120, FxTranslateManagerKind::Handler}, // handler in observer
};

} // namespace

FxTranslateManager* FxTranslateManager::Instance()
{
    // Built on the first call, which creates the translators; later calls return the same object.
    static FxTranslateManager manager;
    return &manager;
}

template <typename T>
void FxTranslateManager::own(TranslatorKind kind)
{
    std::unique_ptr<FxScriptTranslator> translator(new (std::nothrow) T());
    // The raw pointer is taken before the move, which empties the unique_ptr. If allocation fails
    // the slot stays null, and sections of that kind are skipped like unknown ones.
    _translators[int(kind)] = translator.get();
    if (translator)
        _owned.push_back(std::move(translator));
}

// One translator per section kind, made once; getTranslator gives null
// for any other object, which is then skipped.
FxTranslateManager::FxTranslateManager()
{
    own<FxParticleSystem3DTranslator>(FxTranslateManagerKind::System);
    // Stored without going into _owned, since this instance belongs to its own class; owning it
    // here would delete an object the manager did not create.
    _translators[int(FxTranslateManagerKind::Material)] = KTFxMaterialTranslator::Instance();
    own<FxTechniqueTranslator>(FxTranslateManagerKind::Technique);
    own<FxRendererTranslator>(FxTranslateManagerKind::Renderer);
    own<FxEmitterTranslator>(FxTranslateManagerKind::Emitter);
    own<FxAffectorTranslator>(FxTranslateManagerKind::Affector);
    own<FxBehaviourTranslator>(FxTranslateManagerKind::Behaviour);
    own<FxObserverTranslator>(FxTranslateManagerKind::Observer);
    own<FxEventHandlerTranslator>(FxTranslateManagerKind::Handler);
}

// Defined here because the header only forward-declares FxScriptTranslator, and destroying the
// _owned pointers needs the complete type.
FxTranslateManager::~FxTranslateManager() {}


FxTranslateManager::TranslatorKind FxTranslateManager::translatorKind(const FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return FxTranslateManagerKind::None;
    const std::string& cls = static_cast<const FxObjectAbstractNode*>(node)->cls;
    const FxAbstractNode* parent = node->parent;
    // Stays null for a top-level node or a parent that is not an object, so such a node can match
    // only the rows that accept any parent.
    const std::string* parentCls = nullptr;
    if (parent && parent->type == FxAbstractNodeType::Object)
        parentCls = &static_cast<const FxObjectAbstractNode*>(parent)->cls;

    // Only the first row for the class is considered. A second row giving the same class another
    // parent would never be reached, so allowing more parents takes a change to the check below.
    const FxTranslateManagerRow* row = FxScriptTranslator::findRow(kFxTranslateManagerRows, cls);
    if (!row)
        return FxTranslateManagerKind::None;
    if (row->parent < 0)
        return row->kind;
    // For example, an "emitter" whose parent is "technique" or "alias" gives Emitter, while one
    // directly inside "system" gives None.
    if (parentCls && (*parentCls == token[row->parent] || *parentCls == token[43])) // alias
        return row->kind;
    return FxTranslateManagerKind::None;
}

FxScriptTranslator* FxTranslateManager::getTranslator(FxAbstractNode* node)
{
    const FxTranslateManagerKind kind = translatorKind(node);
    // The result can still be null for a known kind if its translator could not be allocated, so
    // callers must check it.
    return kind == FxTranslateManagerKind::None ? nullptr : _translators[int(kind)];
}

// The translators hand nested sections on through the manager, which alone
// knows every section's translator.
void FxScriptTranslator::processNode(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    FxScriptTranslator* translator = FxTranslateManager::Instance()->getTranslator(node);
    if (translator)
        translator->translate(compiler, node);
}

void FxTranslateManager::translateParticleSystem(FxSystemBuilder* system, const FxAbstractNodeList* nodes)
{
    // The cast holds because the constructor puts nothing but an FxParticleSystem3DTranslator in
    // this slot.
    auto* translator = static_cast<FxParticleSystem3DTranslator*>(_translators[int(FxTranslateManagerKind::System)]);
    if (!translator || !nodes)
        return;
    for (FxAbstractNode* node : *nodes) {
        // Set again before each node, so every top-level node starts with the caller's system as
        // its target. Nodes go straight to the system translator, without the keyword lookup.
        translator->setParticleSystem(system);
        translator->translate(FxScriptCompiler::Instance(), node);
    }
}

void FxTranslateManager::translateMaterialSystem(FxMaterialCache* cache, const FxAbstractNodeList* nodes)
{
    // Uses the same instance as the Material slot, so top-level materials and those met through
    // processNode share one translator.
    KTFxMaterialTranslator::Instance()->translateMaterials(cache, nodes);
}

} // namespace kite
