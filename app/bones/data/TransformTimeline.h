#pragma once
// One bone's timeline in a clip: transform frames whose poses the reader
// has made relative to the bone and to the timeline's first frame.

#include "app/bones/data/Timeline.h"
#include "app/bones/data/Transform.h"

#include <string>

namespace bones {

class TransformTimeline : public Timeline
{
public:
    ~TransformTimeline() override;
    void dispose() override;

    bool transformed = false; // the reader's animation pass has run on it
    float offset = 0.f; // start offset, a fraction of the timeline
    std::string name; // the bone's name
    Transform originTransform; // the first frame's pose relative to the bone
    Point originPivot; // the first frame's pivot
};

} // namespace bones
