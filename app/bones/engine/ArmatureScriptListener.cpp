/*
 * Forwards armature events, released handler ids and object lifetime notices to a single listener
 * held in a file-local pointer. Each forwarding call checks that pointer first, so with no
 * listener installed it does nothing. The pointer is not owned, so a listener has to be replaced
 * or uninstalled before it is destroyed.
 */
#include "app/bones/engine/ArmatureScriptListener.h"

namespace bones {

namespace {

ArmatureScriptListener* s_armatureScriptListener = nullptr;

} // namespace

ArmatureScriptListener* ArmatureScriptListener::installed()
{
    return s_armatureScriptListener;
}

void ArmatureScriptListener::install(ArmatureScriptListener* listener)
{
    s_armatureScriptListener = listener;
}

void ArmatureScriptListener::armatureEvent(int handler, EventData* eventData, KiteArmatureNode* node)
{
    if (s_armatureScriptListener)
        s_armatureScriptListener->onArmatureEvent(handler, eventData, node);
}

void ArmatureScriptListener::handlerReleased(int handler)
{
    if (s_armatureScriptListener)
        s_armatureScriptListener->onHandlerReleased(handler);
}

void ArmatureScriptListener::objectEnded(void* object, const char* type)
{
    if (s_armatureScriptListener)
        s_armatureScriptListener->onObjectEnded(object, type);
}

void ArmatureScriptListener::objectTaken(void* object, const char* type)
{
    if (s_armatureScriptListener)
        s_armatureScriptListener->onObjectTaken(object, type);
}

} // namespace bones
