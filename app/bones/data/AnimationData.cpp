/*
 * Releases a clip's frames and timelines and finds a timeline by name.
 */
#include "app/bones/data/AnimationData.h"

#include "app/bones/data/DisposeList.h"
#include "app/bones/data/TransformTimeline.h"

namespace bones {

AnimationData::~AnimationData()
{
    AnimationData::dispose();
}

void AnimationData::dispose()
{
    // Frames belong to the base class, whose dispose() this override hides, so it is called by
    // name.
    Timeline::dispose();
    disposeList(timelineList);
    hideTimelineNameList.clear();
}

TransformTimeline* AnimationData::getTimeline(const std::string& name) const
{
    return findByName(timelineList, name);
}

} // namespace bones
