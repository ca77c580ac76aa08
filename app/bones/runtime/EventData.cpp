#include "app/bones/runtime/EventData.h"

#include <algorithm>

namespace bones {

const std::string EventData::Z_ORDER_UPDATED = "zorderUpdate";
const std::string EventData::ANIMATION_FRAME_EVENT = "animationFrameEvent";
const std::string EventData::BONE_FRAME_EVENT = "boneFrameEvent";
const std::string EventData::SOUND = "sound";
const std::string EventData::FADE_IN = "fadeIn";
const std::string EventData::FADE_OUT = "fadeOut";
const std::string EventData::START = "start";
const std::string EventData::COMPLETE = "complete";
const std::string EventData::LOOP_COMPLETE = "loopComplete";
const std::string EventData::FADE_IN_COMPLETE = "fadeInComplete";
const std::string EventData::FADE_OUT_COMPLETE = "fadeOutComplete";
const std::string EventData::_ERROR = "error";

ObjectPool<EventData> EventData::_pool;

const std::string& EventData::typeToString(EventType eventType)
{
    static const std::string* const names[] = {&Z_ORDER_UPDATED, &ANIMATION_FRAME_EVENT, &BONE_FRAME_EVENT, &SOUND,
                                               &FADE_IN, &FADE_OUT, &START, &COMPLETE, &LOOP_COMPLETE,
                                               &FADE_IN_COMPLETE, &FADE_OUT_COMPLETE};
    const auto index = static_cast<unsigned>(eventType);
    return index < sizeof(names) / sizeof(names[0]) ? *names[index] : _ERROR;
}

EventData* EventData::borrowObject(EventType eventType)
{
    if (_pool.empty())
        return new EventData(eventType, nullptr);
    EventData* eventData = _pool.back();
    _pool.pop_back();
    eventData->type = eventType;
    return eventData;
}

void EventData::returnObject(EventData* eventData)
{
    if (!eventData)
        return;
    if (std::find(_pool.begin(), _pool.end(), eventData) == _pool.end())
        _pool.push_back(eventData);
    eventData->clear();
}

void EventData::clearObjects()
{
    for (EventData* eventData : _pool) {
        eventData->clear();
        delete eventData;
    }
    _pool.clear();
}

size_t EventData::pooledCount()
{
    return _pool.size();
}

const std::vector<EventData*>& EventData::pooledObjects()
{
    return _pool;
}

EventData::EventData() = default;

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
