/*
 * Turns a handler object of the script into an FxEventHandler and attaches it to the enclosing
 * observer. The type name picks both the translator and the handler, and the section's children
 * are then read through that translator.
 */
#include "kite/particle3d/script/translators/events/FxEventHandlerTranslator.h"

#include "kite/particle3d/events/FxEventHandler.h"
#include "kite/particle3d/events/FxEventHandlerManager.h"
#include "kite/particle3d/events/FxObserver.h"

namespace kite {

FxEventHandlerTranslator::FxEventHandlerTranslator()
    : _handler(nullptr)
{
}

FxEventHandlerTranslator::~FxEventHandlerTranslator() {}

void FxEventHandlerTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    const std::string& type = object->name;
    if (type.empty())
        return;
    FxEventHandlerManager* manager = FxEventHandlerManager::Instance();
    // Looked up before the handler is created, so an unknown type returns without having made one.
    FxScriptTranslator* typeTranslator = manager->getTranslator(type);
    if (!typeTranslator)
        return;
    FxEventHandler* handler = manager->createEventHandler(type);
    if (!handler)
        return;
    _handler = handler;
    handler->setEventHandlerType(type);
    if (FxObserver* observer = parentContext<FxObserver>(object))
        observer->addEventHandler(handler);
    if (!object->values.empty()) {
        std::string name;
        getString(*object->values.front(), &name);
        handler->setName(name);
    }
    // Must come before the children are translated: the type translators find their handler
    // through this context.
    object->context = handler;

    translateSectionChildren(compiler, object, typeTranslator);
}

} // namespace kite
