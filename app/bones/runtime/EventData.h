#pragma once
// One animation event: its type, the armature, bone, animation state and
// frame it concerns, and a frame label or sound name. Events are borrowed
// from a pool and returned reset after their dispatch.

#include <string>
#include <vector>

namespace bones {

class Armature;
class Bone;
class AnimationState;
class Frame;

class EventData
{
public:
    enum class EventType
    {
        Z_ORDER_UPDATED = 0,
        ANIMATION_FRAME_EVENT = 1,
        BONE_FRAME_EVENT = 2,
        SOUND = 3,
        FADE_IN = 4,
        FADE_OUT = 5,
        START = 6,
        COMPLETE = 7,
        LOOP_COMPLETE = 8,
        FADE_IN_COMPLETE = 9,
        FADE_OUT_COMPLETE = 10,
        _ERROR = 11
    };

    // The event names, as the engine's dispatcher sends them. Never
    // destroyed: armatures the scripts kept dispatch and unregister events
    // while the main Lua state closes, among the exit's static destructors.
    static const std::string& Z_ORDER_UPDATED;
    static const std::string& ANIMATION_FRAME_EVENT;
    static const std::string& BONE_FRAME_EVENT;
    static const std::string& SOUND;
    static const std::string& FADE_IN;
    static const std::string& FADE_OUT;
    static const std::string& START;
    static const std::string& COMPLETE;
    static const std::string& LOOP_COMPLETE;
    static const std::string& FADE_IN_COMPLETE;
    static const std::string& FADE_OUT_COMPLETE;
    static const std::string& _ERROR;

    // The name of a type; "error" for any value outside 0 to 10.
    static const std::string& typeToString(EventType eventType);

    // An event from the pool with the type set (its other fields were reset
    // when it went back), or a new one.
    static EventData* borrowObject(EventType eventType);
    // Puts the event back (once, however often it is returned) and resets it.
    static void returnObject(EventData* eventData);
    // Deletes every pooled event.
    static void clearObjects();
    // Pooled events now; for diagnostics and tests.
    static size_t pooledCount();
    // The events in the pool now (what clearObjects would delete).
    static const std::vector<EventData*>& pooledObjects();

    EventData();
    EventData(EventType eventType, Armature* armature);
    virtual ~EventData();

    EventType getType() const { return type; }
    const std::string& getStringType() const { return typeToString(type); }
    // Nulls the pointers and empties the strings; the type stays.
    void clear();

    std::string frameLabel;
    std::string sound;
    Armature* armature = nullptr;
    Bone* bone = nullptr;
    AnimationState* animationState = nullptr;
    Frame* frame = nullptr;
    EventType type = EventType::_ERROR;
};

} // namespace bones
