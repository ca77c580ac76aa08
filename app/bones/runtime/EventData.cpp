/*
 * Supplies the event names and recycles event objects through the shared pool. An event is
 * borrowed with its type set, filled in by the caller, and returned after use, when its pointers
 * and strings are reset for the next borrower.
 */
#include "app/bones/runtime/EventData.h"

#include "app/bones/runtime/ObjectPool.h"

namespace bones {

const std::string& EventData::Z_ORDER_UPDATED = *new std::string("zorderUpdate");
const std::string& EventData::ANIMATION_FRAME_EVENT = *new std::string("animationFrameEvent");
const std::string& EventData::BONE_FRAME_EVENT = *new std::string("boneFrameEvent");
const std::string& EventData::SOUND = *new std::string("sound");
const std::string& EventData::FADE_IN = *new std::string("fadeIn");
const std::string& EventData::FADE_OUT = *new std::string("fadeOut");
const std::string& EventData::START = *new std::string("start");
const std::string& EventData::COMPLETE = *new std::string("complete");
const std::string& EventData::LOOP_COMPLETE = *new std::string("loopComplete");
const std::string& EventData::FADE_IN_COMPLETE = *new std::string("fadeInComplete");
const std::string& EventData::FADE_OUT_COMPLETE = *new std::string("fadeOutComplete");
const std::string& EventData::_ERROR = *new std::string("error");

const std::string& EventData::typeToString(EventType eventType)
{
    // Listed in the order of the enum, because the value is the index: START is 6 and names[6] is
    // START. A new type has to be added at the same position in both.
    static const std::string* const names[] = {&Z_ORDER_UPDATED, &ANIMATION_FRAME_EVENT, &BONE_FRAME_EVENT, &SOUND,
                                               &FADE_IN, &FADE_OUT, &START, &COMPLETE, &LOOP_COMPLETE,
                                               &FADE_IN_COMPLETE, &FADE_OUT_COMPLETE};
    // The unsigned cast turns a negative value into a very large one, so a single comparison
    // rejects both ends.
    const auto index = static_cast<unsigned>(eventType);
    return index < sizeof(names) / sizeof(names[0]) ? *names[index] : _ERROR;
}

EventData* EventData::borrowObject(EventType eventType)
{
    EventData* eventData = takeFromPool<EventData>();
    eventData->type = eventType;
    return eventData;
}

void EventData::returnObject(EventData* eventData)
{
    if (!eventData)
        return;
    putInPool(eventData);
    eventData->clear();
}

// Events still on loan are not in the pool and survive. A pointer kept to a returned event dangles
// afterwards.
void EventData::clearObjects()
{
    std::vector<EventData*>& pool = objectPool<EventData>();
    for (EventData* eventData : pool) {
        eventData->clear();
        delete eventData;
    }
    // Without this the pool would hand out deleted events.
    pool.clear();
}

size_t EventData::pooledCount()
{
    return objectPool<EventData>().size();
}

const std::vector<EventData*>& EventData::pooledObjects()
{
    return objectPool<EventData>();
}

EventData::EventData() = default;

// Bypasses the pool. An event made this way may go to returnObject only if it came from new, since
// clearObjects deletes what is pooled.
EventData::EventData(EventType eventType, Armature* armature)
    : armature(armature)
    , type(eventType)
{
}

EventData::~EventData() = default;

void EventData::clear()
{
    armature = nullptr;
    bone = nullptr;
    animationState = nullptr;
    frame = nullptr;
    frameLabel.clear();
    sound.clear();
}

} // namespace bones
