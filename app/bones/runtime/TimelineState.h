#pragma once
// Plays one bone's timeline inside one playing animation state: finds the
// current frame, announces every frame it enters to the bone and tweens the
// transform, pivot and colour the bone blends. Pooled.

#include "app/bones/data/Geometry.h"
#include "app/bones/data/Transform.h"

#include <string>
#include <vector>

namespace bones {

class AnimationState;
class Bone;
class TransformTimeline;

class TimelineState
{
public:
    // The last free state, or a new one.
    static TimelineState* borrowObject();
    // Pools the state (once) and detaches it from its bone.
    static void returnObject(TimelineState* timelineState);
    // Free states now; for diagnostics and tests.
    static size_t pooledCount();

    TimelineState();
    TimelineState(const TimelineState&) = delete;
    TimelineState& operator=(const TimelineState&) = delete;
    virtual ~TimelineState();

    void fadeIn(Bone* bone, AnimationState* animationState, TransformTimeline* timeline);
    // Brings the output skews into [-pi, pi] for the fade-out.
    void fadeOut();
    // progress: the state's playhead over the clip's duration, unwrapped.
    void update(float progress);

    std::string name;
    bool blendEnabled = false;
    bool isComplete = false;
    bool tweenTransform = false;
    bool tweenScale = false;
    bool tweenColor = false;
    int currentTime = -1;
    int currentFrameIndex = -1;
    int currentFramePosition = 0;
    int currentFrameDuration = 0;
    int totalTime = 0;
    float weight = 1.f;
    float tweenEasing = 0.f;
    int updateMode = 0;
    Transform transform;
    Transform durationTransform;
    Transform originTransform;
    Point pivot;
    Point durationPivot;
    Point originPivot;
    ColorTransform durationColor;
    Bone* bone = nullptr;
    AnimationState* animationState = nullptr;
    TransformTimeline* timeline = nullptr;

private:
    void updateSingleFrame();
    void updateMultipleFrame(float progress);
    void updateToNextFrame(int playCount);
    void updateTween();
    // Sets transform's scales (and with wholePose its position, skews and
    // the pivot) to the frame's values, plus the origin's unless the
    // animation state blends additively.
    void setPoseOfFrame(int frameIndex, bool wholePose);
    void clear();
};

} // namespace bones
