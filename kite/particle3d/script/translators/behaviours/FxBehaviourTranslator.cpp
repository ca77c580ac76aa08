/*
 * Turns a script object into a behaviour of the type given by the object's name, attaches it to
 * the enclosing system builder, and lets the type's own translator read the section's children.
 */
#include "kite/particle3d/script/translators/behaviours/FxBehaviourTranslator.h"

#include "kite/particle3d/core/FxBehaviour.h"
#include "kite/particle3d/core/FxBehaviourManager.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"

namespace kite {

FxBehaviourTranslator::FxBehaviourTranslator()
    : _behaviour(nullptr)
{
}

FxBehaviourTranslator::~FxBehaviourTranslator() {}

void FxBehaviourTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    const std::string& type = object->name;
    if (type.empty())
        return;
    FxBehaviourManager* manager = FxBehaviourManager::Instance();
    // The translator is looked up before anything is created, so a type without one, even a valid
    // one with no properties, yields no behaviour.
    FxScriptTranslator* typeTranslator = manager->getTranslator(type);
    if (!typeTranslator)
        return;
    FxBehaviour* behaviour = manager->createBehaviour(type);
    if (!behaviour)
        return;
    _behaviour = behaviour;
    behaviour->setBehaviourType(type);
    if (FxSystemBuilder* system = parentContext<FxSystemBuilder>(object))
        system->addBehaviourTemplate(behaviour);
    // The context must be set before the children are translated, since type translators reach
    // their target through the parent section's context.
    object->context = behaviour;

    translateSectionChildren(compiler, object, typeTranslator);
}

} // namespace kite
