#pragma once
// One frame of a timeline: where it starts and how long it lasts, and what
// reaching it sets off (an action, an event, a sound).

#include "app/bones/data/BonesTypes.h"

#include <string>

namespace bones {

class Frame
{
public:
    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    virtual ~Frame() = default;
    virtual void dispose() {}

    int position = 0; // milliseconds
    int duration = 0; // milliseconds
    int frameType = PLAIN_FRAME;
    std::string action; // animation to play when reached
    std::string event;
    std::string sound;
    std::string eventParameters;
};

} // namespace bones
