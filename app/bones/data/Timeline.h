#pragma once
// A list of frames in time order over a duration, with a time scale. Frame i
// starts where frames 0..i-1 end; the last one runs to the duration.

#include <vector>

namespace bones {

class Frame;

class Timeline
{
public:
    Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    virtual ~Timeline();
    // Deletes the frames; the timeline stays usable, empty.
    virtual void dispose();

    int duration = 0; // milliseconds
    float scale = 1.f;
    std::vector<Frame*> frameList;
};

} // namespace bones
