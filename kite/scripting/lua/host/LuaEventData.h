#pragma once
// The value records handed with handler-type events to LuaEngine::handleEvent,
// next to the object the handler is registered on (ScriptObjectData::value).

#include <string>
#include <vector>

namespace kite {

class Event;
class Touch;

struct LuaEventAccelerationData
{
    void* acc; // Acceleration*
    Event* event;
};

struct LuaEventKeyboarData
{
    int keyCode;
    Event* event;
};

struct LuaEventTouchData
{
    Touch* touch;
    Event* event;
};

struct LuaEventTouchesData
{
    std::vector<Touch*> touches;
    Event* event;
};

struct LuaEventMouseData
{
    Event* event;
};

// Scroll and table views: the cell of types 23-26, a pointer to the index (ssize_t) of 27-28.
struct LuaTableViewEventData
{
    void* value;
};

// Armature events: kind 0 movement (armature, int, text), 1 frame (bone,
// text, int, int), 2 a number.
struct LuaArmatureWrapperEventData
{
    int eventType;
    void* eventData;
};

struct LuaArmatureMovementEventData
{
    void* objTarget; // the armature
    int movementType;
    std::string movementID;
};

struct LuaArmatureFrameEventData
{
    void* objTarget; // the bone
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

} // namespace kite
