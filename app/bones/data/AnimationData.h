#pragma once
// One animation clip: its own frames (events, sounds, actions) and one
// transform timeline for each animated bone, owned.

#include "app/bones/data/BonesTypes.h"
#include "app/bones/data/Timeline.h"

#include <string>
#include <vector>

namespace bones {

class TransformTimeline;

class AnimationData : public Timeline
{
public:
    ~AnimationData() override;
    // The frames, then the timelines and the hidden names.
    void dispose() override;

    // The first timeline of that bone name, or null.
    TransformTimeline* getTimeline(const std::string& name) const;

    bool autoTween = true;
    int frameRate = 30; // frames a second of the document
    int playTimes = 1; // 0 loops for ever
    float fadeTime = 0.f; // default fade-in, seconds
    float tweenEasing = TWEEN_EASING_FROM_FRAMES;
    std::string name;
    std::vector<TransformTimeline*> timelineList;
    // The armature's bones that have no timeline in this clip.
    std::vector<std::string> hideTimelineNameList;
};

} // namespace bones
