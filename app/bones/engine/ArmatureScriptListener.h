#pragma once
// What the engine armatures tell a script layer, when one is installed
// (the game's Lua layer installs its own at start-up): the events that
// reach a script handler, the handlers they let go, and the objects that
// end or that native code takes over. With none installed nothing is told.

namespace bones {

class EventData;
class KiteArmatureNode;

class ArmatureScriptListener
{
public:
    virtual ~ArmatureScriptListener() = default;

    // An armature event for the script handler id handler; node: the
    // armature's node, if it has one.
    virtual void onArmatureEvent(int handler, EventData* eventData, KiteArmatureNode* node) = 0;
    // The armature holds the handler id no longer.
    virtual void onHandlerReleased(int handler) = 0;
    // The object is going away. type: the script type name of its class.
    virtual void onObjectEnded(void* object, const char* type) = 0;
    // Native code took over an object a script made.
    virtual void onObjectTaken(void* object, const char* type) = 0;

    // The installed listener, or null.
    static ArmatureScriptListener* installed();
    // listener: kept, not owned; null uninstalls.
    static void install(ArmatureScriptListener* listener);

    // What the engine side calls: each tells the installed listener, if any.
    static void armatureEvent(int handler, EventData* eventData, KiteArmatureNode* node);
    static void handlerReleased(int handler);
    static void objectEnded(void* object, const char* type);
    static void objectTaken(void* object, const char* type);
};

} // namespace bones
