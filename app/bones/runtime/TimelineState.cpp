/*
 * Turns the playhead of an animation state into the pose and colour of one bone. fadeIn ties the
 * object to its bone, state and timeline and must come before update. When an update enters a new
 * frame, it tells the bone and works out the differences to the next frame; updates within that
 * frame only add an eased fraction of them to the frame's values. The pose is left in transform
 * and pivot and the bone is told through invalidUpdate, while colour is pushed straight into the
 * bone. returnObject ends the cycle by detaching from the bone.
 */
#include "app/bones/runtime/TimelineState.h"

#include "app/bones/data/AnimationData.h"
#include "app/bones/runtime/AnimationState.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/runtime/ObjectPool.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"

#include <cmath>

namespace bones {

TimelineState* TimelineState::borrowObject()
{
    // A pooled state still carries values from its last use, and its bone and timeline are null,
    // so it is unusable until fadeIn has run.
    return takeFromPool<TimelineState>();
}

void TimelineState::returnObject(TimelineState* timelineState)
{
    if (!timelineState)
        return;
    putInPool(timelineState);
    timelineState->clear();
}

size_t TimelineState::pooledCount()
{
    return objectPool<TimelineState>().size();
}

TimelineState::TimelineState()
{
    transform.scaleX = transform.scaleY = 0.f;
    durationTransform.scaleX = durationTransform.scaleY = 0.f;
}

TimelineState::~TimelineState()
{
    clear();
}

void TimelineState::clear()
{
    // The bone must still exist here, since it is asked to drop this state. Nulling the pointer
    // afterwards makes a second call harmless, as when a pooled state is destroyed later.
    if (bone)
        bone->removeState(this);
    bone = nullptr;
    animationState = nullptr;
    timeline = nullptr;
}

void TimelineState::fadeIn(Bone* target, AnimationState* state, TransformTimeline* data)
{
    bone = target;
    animationState = state;
    timeline = data;
    blendEnabled = false;
    isComplete = false;
    tweenTransform = false;
    tweenScale = false;
    tweenColor = false;
    // -1 marks that no time has been played and no frame entered yet. blendEnabled stays false
    // until then, which keeps updateTween from indexing the frame list with -1.
    currentTime = -1;
    currentFrameIndex = -1;
    weight = 1.f;
    tweenEasing = TWEEN_EASING_FROM_FRAMES;
    totalTime = timeline->duration;
    name = timeline->name;
    transform = Transform();
    // Scales are sums of a frame part and an origin part, so "nothing yet" is 0 here and not 1.
    transform.scaleX = transform.scaleY = 0.f;
    durationTransform = transform;
    pivot = Point();
    durationPivot = Point();
    originTransform = timeline->originTransform;
    originPivot = timeline->originPivot;
    const size_t frames = timeline->frameList.size();
    // Mode 1 applies a lone frame once, mode 2 leaves update with nothing to do, and mode 0
    // follows the playhead through two or more frames.
    updateMode = frames == 1 ? 1 : frames == 0 ? 2
                                               : 0;
    bone->addState(this);
}

void TimelineState::fadeOut()
{
    transform.skewX = normalizeAngle(transform.skewX);
    transform.skewY = normalizeAngle(transform.skewY);
}

void TimelineState::update(float progress)
{
    // A single frame cannot change over time, so after one application the mode drops to 2 and
    // later updates cost nothing.
    if (updateMode == 1) {
        updateSingleFrame();
        updateMode = 2;
    } else if (updateMode == 0) {
        updateMultipleFrame(progress);
    }
}

namespace {

void pushFrameColor(Bone* bone, const TransformFrame& frame)
{
    // A frame without a colour resets the bone to neutral (offsets 0, multipliers 1), but only if
    // the bone is marked as coloured. The last argument tells updateColor whether a colour is in
    // force.
    if (const ColorTransform* c = frame.color)
        bone->updateColor(c->alphaOffset, c->redOffset, c->greenOffset, c->blueOffset, c->alphaMultiplier, c->redMultiplier, c->greenMultiplier, c->blueMultiplier, true);
    else if (bone->colorChanged)
        bone->updateColor(0, 0, 0, 0, 1.f, 1.f, 1.f, 1.f, false);
}

// The eased progress: easing 0 or none is linear; above 1 blends a cosine
// ease-in-out (full at 2), up to 1 eases out, below 0 eases in.
float timelineEase(float p, float easing)
{
    if (easing == 0.f || easing == TWEEN_EASING_NONE)
        return p;
    // Each curve runs from 0 to 1, so the ends of a tween stay fixed whatever the easing. At p =
    // 0.5, easing 1 gives 0.75, easing 0.5 gives 0.5 + 0.5 * (0.75 - 0.5) = 0.625, and easing -1
    // gives 0.25.
    float curve;
    float amount;
    if (easing > 1.f) {
        curve = static_cast<float>((1.0 - std::cos(static_cast<double>(p) * 3.141592653589793)) * 0.5);
        amount = easing - 1.f;
    } else if (easing > 0.f) {
        curve = 1.f - (1.f - p) * (1.f - p);
        amount = easing;
    } else {
        curve = p * p;
        amount = -easing;
    }
    return p + amount * (curve - p);
}

} // namespace

void TimelineState::updateSingleFrame()
{
    auto* frame = static_cast<TransformFrame*>(timeline->frameList.front());
    bone->arriveAtFrame(frame, this, animationState, false);
    isComplete = true;
    tweenTransform = false;
    tweenScale = false;
    tweenColor = false;
    tweenEasing = TWEEN_EASING_NONE;
    // A negative display index means the bone shows nothing in this frame, so pose and colour are
    // left untouched.
    blendEnabled = frame->displayIndex >= 0;
    if (!blendEnabled)
        return;
    // The pose is the timeline's origin alone; an additive state contributes zero instead, because
    // the origin is left out of additive poses throughout.
    if (animationState->additiveBlending) {
        transform = Transform();
        transform.scaleX = transform.scaleY = 0.f;
        pivot = Point();
    } else {
        transform = originTransform;
        pivot = originPivot;
    }
    bone->invalidUpdate();
    if (animationState->displayControl)
        pushFrameColor(bone, *frame);
}

void TimelineState::updateMultipleFrame(float progress)
{
    const float scale = timeline->scale != 0.f ? timeline->scale : 1.f; // no scale: played as written
    // Maps clip progress to timeline time. With scale 2, offset 0.25, a total of 1000 and progress
    // 0.5 this is (0.25 + 0.25) * 1000 = 500. The result can lie beyond one loop, hence the
    // wrapping that follows.
    const int t = AnimationState::toMilliseconds((progress / scale + timeline->offset) * static_cast<float>(totalTime));
    const AnimationState::Playhead playhead = AnimationState::wrapPlayhead(t, totalTime, animationState->getPlayTimes());
    isComplete = playhead.complete;
    // Completion is stored before this exit, so it stays current even when the time has not moved.
    if (playhead.current == currentTime)
        return;
    currentTime = playhead.current;

    // The callback reports frames to the bone during the walk. The frame returned is reported
    // separately below, and a null result means the playhead is still in the same frame.
    auto* entered = static_cast<TransformFrame*>(AnimationState::walkFrames(timeline->frameList, currentTime, isComplete, currentFrameIndex, currentFramePosition, currentFrameDuration,
                                                                            [this](Frame* frame, bool isCross) { bone->arriveAtFrame(static_cast<TransformFrame*>(frame), this, animationState, isCross); }));
    if (entered) {
        bone->arriveAtFrame(entered, this, animationState, false);
        blendEnabled = entered->displayIndex >= 0;
        if (blendEnabled) {
            updateToNextFrame(playhead.playCount);
        } else {
            tweenEasing = TWEEN_EASING_NONE;
            tweenTransform = false;
            tweenScale = false;
            tweenColor = false;
        }
    }
    // Runs on frame entry as well as between entries. updateToNextFrame relies on this: when it
    // sets up a moving tween it leaves the pose and the invalidUpdate call to this step.
    if (blendEnabled)
        updateTween();
}

void TimelineState::setPoseOfFrame(int frameIndex, bool wholePose)
{
    const auto& frame = *static_cast<const TransformFrame*>(timeline->frameList[static_cast<size_t>(frameIndex)]);
    const bool additive = animationState->additiveBlending;
    const Transform& f = frame.transform;
    if (wholePose) {
        transform.x = f.x + (additive ? 0.f : originTransform.x);
        transform.y = f.y + (additive ? 0.f : originTransform.y);
        transform.skewX = f.skewX + (additive ? 0.f : originTransform.skewX);
        transform.skewY = f.skewY + (additive ? 0.f : originTransform.skewY);
        pivot.x = frame.pivot.x + (additive ? 0.f : originPivot.x);
        pivot.y = frame.pivot.y + (additive ? 0.f : originPivot.y);
    }
    // Scales are set even without wholePose. A tween that moves the bone but does not tween scale
    // never writes them, so they have to be placed once on frame entry. Frame scales add to the
    // origin: 0.25 on an origin of 1 gives 1.25.
    transform.scaleX = f.scaleX + (additive ? 0.f : originTransform.scaleX);
    transform.scaleY = f.scaleY + (additive ? 0.f : originTransform.scaleY);
}

void TimelineState::updateToNextFrame(int playCount)
{
    const std::vector<Frame*>& frames = timeline->frameList;
    // The last frame is followed by the first: with three frames, index 2 leads to 0. Below,
    // nextIndex == 0 therefore means the loop is closing.
    const int nextIndex = currentFrameIndex + 1 < static_cast<int>(frames.size()) ? currentFrameIndex + 1 : 0;
    const auto& cur = *static_cast<const TransformFrame*>(frames[static_cast<size_t>(currentFrameIndex)]);
    const auto& nxt = *static_cast<const TransformFrame*>(frames[static_cast<size_t>(nextIndex)]);
    const AnimationState& state = *animationState;

    bool tween = true;
    if (nextIndex == 0) {
        if (!state.lastFrameAutoTween) {
            tween = false;
        } else if (state.playTimes != 0 && state.getCurrentPlayTimes() >= state.playTimes) {
            // The last loop's last frame does not tween back to the first.
            const int loopsDone = totalTime > 0 ? (cur.position + cur.duration) / totalTime : 0;
            // Inverts the mapping in updateMultipleFrame to find the clip progress at which this
            // frame ends; reaching 1 means the clip is over. With offset 0 and a loop sum of 1,
            // scale 1 gives 1 and stops the tween, while scale 0.5 gives 0.5 and keeps it. The
            // limit just below 1 absorbs float rounding.
            if ((static_cast<float>(loopsDone + playCount) - timeline->offset) * timeline->scale > 0.999999f)
                tween = false;
        }
    }
    // There is no pose to move from or towards when either frame hides the display.
    if (cur.displayIndex < 0 || nxt.displayIndex < 0)
        tween = false;

    if (tween) {
        // With autoTween the clip's easing wins unless it defers to the frames, and a frame's
        // automatic easing then becomes linear. Without autoTween only an explicit easing on the
        // frame tweens; automatic counts as none.
        if (state.autoTween) {
            tweenEasing = state.clip->tweenEasing;
            if (tweenEasing == TWEEN_EASING_FROM_FRAMES) {
                tweenEasing = cur.tweenEasing;
                if (tweenEasing == TWEEN_EASING_NONE)
                    tween = false;
                else if (tweenEasing == TWEEN_EASING_AUTO)
                    tweenEasing = 0.f;
            }
        } else {
            tweenEasing = cur.tweenEasing;
            if (tweenEasing == TWEEN_EASING_NONE || tweenEasing == TWEEN_EASING_AUTO)
                tween = false;
        }
    }

    if (!tween) {
        tweenEasing = TWEEN_EASING_NONE;
        tweenTransform = false;
        tweenScale = false;
        tweenColor = false;
        // With the tween flags off, updateTween will not touch the pose, so it is written in full
        // and the bone is notified here.
        setPoseOfFrame(currentFrameIndex, true);
        bone->invalidUpdate();
    } else {
        durationTransform.x = nxt.transform.x - cur.transform.x;
        durationTransform.y = nxt.transform.y - cur.transform.y;
        durationTransform.skewX = nxt.transform.skewX - cur.transform.skewX;
        durationTransform.skewY = nxt.transform.skewY - cur.transform.skewY;
        // The next frame's scaleOffset is part of the distance: from 0 to 0.5 with an offset of
        // 0.1, the tween covers 0.6.
        durationTransform.scaleX = nxt.transform.scaleX - cur.transform.scaleX + nxt.scaleOffset.x;
        durationTransform.scaleY = nxt.transform.scaleY - cur.transform.scaleY + nxt.scaleOffset.y;
        // Closing the loop takes the short way round: from 6 back to 0 the raw difference of -6
        // becomes about 0.28. Between other frames the difference is kept as authored, so turns of
        // more than half a circle survive.
        if (nextIndex == 0) {
            durationTransform.skewX = normalizeAngle(durationTransform.skewX);
            durationTransform.skewY = normalizeAngle(durationTransform.skewY);
        }
        durationPivot.x = nxt.pivot.x - cur.pivot.x;
        durationPivot.y = nxt.pivot.y - cur.pivot.y;

        const Transform& d = durationTransform;
        if (d.x != 0.f || d.y != 0.f || d.skewX != 0.f || d.skewY != 0.f || d.scaleX != 0.f || d.scaleY != 0.f || durationPivot.x != 0.f || durationPivot.y != 0.f) {
            tweenTransform = true;
            tweenScale = cur.tweenScale;
            // updateTween will skip the scales, so they are fixed to this frame's values now.
            if (!tweenScale)
                setPoseOfFrame(currentFrameIndex, false);
        } else {
            tweenTransform = false;
            tweenScale = false;
            setPoseOfFrame(currentFrameIndex, true);
            bone->invalidUpdate();
        }

        const ColorTransform* from = cur.color;
        const ColorTransform* to = nxt.color;
        ColorTransform& dc = durationColor;
        // A missing colour counts as neutral, with offsets 0 and multipliers 1. Fading from an
        // alpha multiplier of 0.4 to no colour gives a difference of 0.6; the reverse gives -0.6,
        // which updateTween adds to 1.
        if (from && to) {
            dc.alphaOffset = to->alphaOffset - from->alphaOffset;
            dc.redOffset = to->redOffset - from->redOffset;
            dc.greenOffset = to->greenOffset - from->greenOffset;
            dc.blueOffset = to->blueOffset - from->blueOffset;
            dc.alphaMultiplier = to->alphaMultiplier - from->alphaMultiplier;
            dc.redMultiplier = to->redMultiplier - from->redMultiplier;
            dc.greenMultiplier = to->greenMultiplier - from->greenMultiplier;
            dc.blueMultiplier = to->blueMultiplier - from->blueMultiplier;
            tweenColor = dc.alphaOffset != 0 || dc.redOffset != 0 || dc.greenOffset != 0 || dc.blueOffset != 0 || dc.alphaMultiplier != 0.f || dc.redMultiplier != 0.f || dc.greenMultiplier != 0.f || dc.blueMultiplier != 0.f;
        } else if (from) {
            tweenColor = true;
            dc.alphaOffset = -from->alphaOffset;
            dc.redOffset = -from->redOffset;
            dc.greenOffset = -from->greenOffset;
            dc.blueOffset = -from->blueOffset;
            dc.alphaMultiplier = 1.f - from->alphaMultiplier;
            dc.redMultiplier = 1.f - from->redMultiplier;
            dc.greenMultiplier = 1.f - from->greenMultiplier;
            dc.blueMultiplier = 1.f - from->blueMultiplier;
        } else if (to) {
            tweenColor = true;
            dc.alphaOffset = to->alphaOffset;
            dc.redOffset = to->redOffset;
            dc.greenOffset = to->greenOffset;
            dc.blueOffset = to->blueOffset;
            dc.alphaMultiplier = to->alphaMultiplier - 1.f;
            dc.redMultiplier = to->redMultiplier - 1.f;
            dc.greenMultiplier = to->greenMultiplier - 1.f;
            dc.blueMultiplier = to->blueMultiplier - 1.f;
        } else {
            tweenColor = false;
        }
    }

    // A colour that does not tween is pushed once on frame entry. This also covers the case where
    // tweening was refused above.
    if (!tweenColor && state.displayControl)
        pushFrameColor(bone, cur);
}

void TimelineState::updateTween()
{
    // The share of the frame already played: position 200, duration 400 and time 300 give 0.25. A
    // frame without duration stays at its start, which also avoids dividing by zero.
    float p = currentFrameDuration > 0 ? static_cast<float>(currentTime - currentFramePosition) / static_cast<float>(currentFrameDuration) : 0.f;
    p = timelineEase(p, tweenEasing);

    const auto& frame = *static_cast<const TransformFrame*>(timeline->frameList[static_cast<size_t>(currentFrameIndex)]);
    if (tweenTransform) {
        const bool additive = animationState->additiveBlending;
        const Transform& f = frame.transform;
        const Transform& d = durationTransform;
        // Values are rebuilt from the frame each time and never accumulated, so rounding errors do
        // not build up and skipped updates do no harm.
        transform.x = f.x + p * d.x + (additive ? 0.f : originTransform.x);
        transform.y = f.y + p * d.y + (additive ? 0.f : originTransform.y);
        transform.skewX = f.skewX + p * d.skewX + (additive ? 0.f : originTransform.skewX);
        transform.skewY = f.skewY + p * d.skewY + (additive ? 0.f : originTransform.skewY);
        if (tweenScale) {
            transform.scaleX = f.scaleX + p * d.scaleX + (additive ? 0.f : originTransform.scaleX);
            transform.scaleY = f.scaleY + p * d.scaleY + (additive ? 0.f : originTransform.scaleY);
        }
        pivot.x = frame.pivot.x + p * durationPivot.x + (additive ? 0.f : originPivot.x);
        pivot.y = frame.pivot.y + p * durationPivot.y + (additive ? 0.f : originPivot.y);
        bone->invalidUpdate();
    }
    if (tweenColor && animationState->displayControl) {
        const ColorTransform& dc = durationColor;
        if (const ColorTransform* c = frame.color) {
            // Offsets are truncated towards zero: 10 with a difference of -5 at p = 0.5 is 7.5 and
            // becomes 7. Multipliers keep their fraction.
            bone->updateColor(static_cast<int>(c->alphaOffset + p * dc.alphaOffset), static_cast<int>(c->redOffset + p * dc.redOffset), static_cast<int>(c->greenOffset + p * dc.greenOffset),
                              static_cast<int>(c->blueOffset + p * dc.blueOffset), c->alphaMultiplier + p * dc.alphaMultiplier, c->redMultiplier + p * dc.redMultiplier,
                              c->greenMultiplier + p * dc.greenMultiplier, c->blueMultiplier + p * dc.blueMultiplier, true);
        } else {
            // The frame has no colour, so the differences start from neutral, matching how
            // updateToNextFrame computed them.
            bone->updateColor(static_cast<int>(p * dc.alphaOffset), static_cast<int>(p * dc.redOffset), static_cast<int>(p * dc.greenOffset), static_cast<int>(p * dc.blueOffset),
                              1.f + p * dc.alphaMultiplier, 1.f + p * dc.redMultiplier, 1.f + p * dc.greenMultiplier, 1.f + p * dc.blueMultiplier, true);
        }
    }
}

} // namespace bones
