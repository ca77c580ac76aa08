/*
 * Tears down an animation record and looks up its timelines by name.
 */
#include "app/bones/AnimationData.h"

#include "app/bones/DisposeList.h"
#include "app/bones/TransformTimeline.h"

namespace bones {

AnimationData::~AnimationData()
{
    AnimationData::dispose();
}

void AnimationData::dispose()
{
    // The override replaces Timeline::dispose(), so the inherited frames must be released
    // explicitly.
    Timeline::dispose();
    disposeList(timelineList);
    hideTimelineNameList.clear();
}

TransformTimeline* AnimationData::getTimeline(const std::string& name) const
{
    return findByName(timelineList, name);
}

} // namespace bones
