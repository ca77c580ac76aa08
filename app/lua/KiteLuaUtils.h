#pragma once
// What the bones script listener does on the main Lua state: the event
// table of armature event handlers, and the boxes of runtime objects (which
// are not reference counted) when native code ends them.

namespace bones {

class EventData;
class KiteArmatureNode;

class KiteLuaUtils
{
public:
    // Pushes the event's table onto the main Lua stack and leaves it there:
    // "armatureNode" (when node is given), "armature", "frameLabel", "type",
    // "animationName", "isLastAnimation" and, for events with a bone, "boneName".
    static void pushEventData(EventData* eventData, KiteArmatureNode* node);
    // The object is going away: its box in the main state (if any) is
    // emptied, so a method called on it raises an error, and a box the
    // script owned no longer deletes it. type: any Lua type of its class tree.
    static void forgetBox(void* object, const char* type);
    // A box the script owned (made by "new", under any Lua type of the
    // object's class tree) no longer deletes the object: native code took
    // it over.
    static void takeFromScript(void* object);
};

} // namespace bones
