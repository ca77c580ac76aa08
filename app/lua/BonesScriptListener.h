#pragma once
// The bones armatures' script layer on the main Lua state: an armature
// event calls its handler function with the event's table, a released
// handler leaves the engine's table, and the boxes of ended or taken-over
// objects are emptied or given up.

#include "app/bones/engine/ArmatureScriptListener.h"

namespace bones {

class BonesScriptListener : public ArmatureScriptListener
{
public:
    void onArmatureEvent(int handler, EventData* eventData, KiteArmatureNode* node) override;
    void onHandlerReleased(int handler) override;
    void onObjectEnded(void* object, const char* type) override;
    void onObjectTaken(void* object, const char* type) override;
};

} // namespace bones
