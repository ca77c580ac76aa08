/*
 * Plays one clip on an armature: it keeps a fade weight and a playhead and drives one timeline
 * state per animated bone. fadeIn() sets up a borrowed state, after which the setters may adjust
 * it. Each advance moves the fade first and then, unless the weight is 0, the playhead, the
 * timelines and the clip's own frames, queuing events on the armature as stages are reached. A
 * fade-out that has ended is reported to the caller, who returns the state to the pool.
 */
#include "app/bones/runtime/AnimationState.h"

#include "app/bones/data/AnimationData.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/runtime/ObjectPool.h"
#include "app/bones/runtime/TimelineState.h"
#include "app/bones/data/TransformTimeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace bones {

namespace {

// The clip's frame count at its frame rate, to the nearest integer.
long clipFrameCount(int totalTime, const AnimationData* clip)
{
    // Rounding matters because frame times in whole milliseconds are inexact: 33 ms at 30 frames a
    // second is 0.99 and counts as 1 frame.
    return clip ? std::lround(static_cast<double>(totalTime) * 0.001 * clip->frameRate) : 0;
}

} // namespace

// Maps a running time in milliseconds to a place within one pass and the number of that pass;
// times of 0 means endless. For a duration of 1000 and 3 times, t 2500 gives current 500 in pass
// 3, and t 3000 is complete with current 1000 rather than 0.
AnimationState::Playhead AnimationState::wrapPlayhead(int t, int duration, int times)
{
    Playhead out;
    if (duration <= 0) {
        // A clip of no length stands at its end (at once complete unless endless).
        out.complete = times != 0;
        return out;
    }
    const double d = duration;
    long long loops = 0;
    if (times != 0) {
        // The product may not fit an int. With the count of -1 that setPlayTimes() gives one-frame
        // clips the total is negative, so a t of 0 or more is complete at once.
        const long long all = static_cast<long long>(duration) * times;
        long long at = t;
        if (at >= all) {
            out.complete = true;
            at = all;
        } else {
            out.complete = at <= -all;
            at = std::max(at, -all);
        }
        // Negative time counts back from the end of all passes: -500 of 3 times 1000 becomes 2500.
        if (at < 0)
            at += all;
        const double r = static_cast<float>(at / d);
        loops = static_cast<long long>(std::ceil(r));
        out.current = out.complete ? duration : static_cast<int>(at - static_cast<long long>(std::floor(r)) * duration);
    } else {
        // floor() rounds down for negative t too, so -500 of 1000 gives 500, the place reached by
        // playing backwards from the end.
        long long current = t - static_cast<long long>(std::floor(t / d)) * duration;
        if (current < 0)
            current += duration;
        out.current = static_cast<int>(current);
        loops = static_cast<long long>(std::ceil(std::fabs(t / d)));
    }
    // At t 0 no pass has begun by the ceiling, yet it counts as the first.
    out.playCount = loops == 0 ? 1 : static_cast<int>(std::max<long long>(std::min<long long>(loops, INT_MAX), INT_MIN));
    return out;
}

int AnimationState::toMilliseconds(float value)
{
    if (std::isnan(value))
        return 0;
    // INT_MAX as a float rounds up to 2147483648, so this catches the first value an int can't
    // hold; converting that would be undefined.
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

AnimationState* AnimationState::borrowObject()
{
    return takeFromPool<AnimationState>();
}

// The caller must drop its pointer, since the object may be handed out again.
void AnimationState::returnObject(AnimationState* animationState)
{
    if (!animationState)
        return;
    putInPool(animationState);
    animationState->clear();
}

size_t AnimationState::pooledCount()
{
    return objectPool<AnimationState>().size();
}

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    clear();
}

// Resets only the lists and the borrowed pointers. fadeIn() sets the other playing fields, except
// layer and group, which the caller sets.
void AnimationState::clear()
{
    for (size_t i = timelineStateList.size(); i-- > 0;)
        TimelineState::returnObject(timelineStateList[i]);
    timelineStateList.clear();
    mixingTransforms.clear();
    clip = nullptr;
    armature = nullptr;
}

AnimationState* AnimationState::setCurrentTime(float seconds)
{
    // Written as a negated test so that NaN ends as 0 along with negative values.
    if (!(seconds >= 0.f))
        seconds = 0.f;
    time = seconds;
    // Within the first pass this equals what the next advance works out if time stands still, so
    // that advance updates the timelines but sees no move and queues no playhead events.
    currentTime = toMilliseconds(seconds * 1000.f);
    return this;
}

// A negative scale is kept and runs the playhead backwards.
AnimationState* AnimationState::setTimeScale(float value)
{
    timeScale = std::isnan(value) ? 1.f : value;
    return this;
}

// A negative count means play that often and then fade out: -3 gives 3 plays with autoFadeOut set.
// Zero stays endless. The clip and totalTime must be set before the call, as they decide whether
// the clip has a single frame, and setAutoFadeOut() must come after it, as the flag is overwritten
// here.
AnimationState* AnimationState::setPlayTimes(int value)
{
    if (clipFrameCount(totalTime, clip) < 2)
        playTimes = value < 0 ? -1 : 1; // a one-frame clip never loops
    else
        playTimes = value < 0 ? -value : value;
    autoFadeOut = value < 0;
    return this;
}

// fadeIn() resets the weight, as it does the blending and tween flags, so these setters take
// effect only on a state that has already been started.
AnimationState* AnimationState::setWeight(float value)
{
    weight = value;
    return this;
}

AnimationState* AnimationState::setAdditiveBlending(bool value)
{
    additiveBlending = value;
    return this;
}

AnimationState* AnimationState::setAutoFadeOut(bool value, float time)
{
    autoFadeOut = value;
    // A negative time changes the flag alone and keeps the fade time set so far.
    if (time >= 0.f)
        fadeOutTime = time;
    return this;
}

AnimationState* AnimationState::setFrameTween(bool tween, bool lastFrameTween)
{
    autoTween = tween;
    lastFrameAutoTween = lastFrameTween;
    return this;
}

AnimationState* AnimationState::play()
{
    isPlaying = true;
    return this;
}

AnimationState* AnimationState::stop()
{
    isPlaying = false;
    return this;
}

void AnimationState::fadeIn(Armature* owner, AnimationData* data, float fadeTotal, float scale, int times, bool pausePlayhead)
{
    // The clip and its duration come first because setPlayTimes() and the frame count below read
    // them.
    clip = data;
    armature = owner;
    pausePlayheadInFade = pausePlayhead;
    totalTime = clip->duration;
    autoTween = clip->autoTween;
    name = clip->name;
    timeScale = std::isnan(scale) ? 1.f : scale;
    setPlayTimes(times);
    isComplete = false;
    currentFrameIndex = -1;
    currentPlayTimes = -1;
    // -1 marks a playhead that has not started and leads to the START event. A one-frame clip is
    // put at its end instead, where wrapPlayhead() also places it, so the first advance sees no
    // move. If the fade holds the playhead, the end of the fade sets -1 and the events follow
    // then.
    currentTime = clipFrameCount(totalTime, clip) < 2 ? totalTime : -1;
    time = 0.f;
    mixingTransforms.clear();
    isFadeOut = false;
    fadeWeight = 0.f;
    fadeCurrentTime = 0.f;
    fadeBeginTime = 0.f;
    fadeState = 0;
    fadeTotalWeight = 1.f;
    isPlaying = true;
    // The fade clock also advances by scaled time, so the scale cancels out: at 0.5 a fade of 0.3
    // seconds becomes 0.15, and 0.1 seconds passed adds 0.05.
    fadeTotalTime = timeScale * fadeTotal;
    displayControl = true;
    lastFrameAutoTween = true;
    additiveBlending = false;
    weight = 1.f;
    fadeOutTime = fadeTotal;
    // Stays last, since the timeline states it creates are handed this state and should find it
    // set up.
    updateTimelineStates();
}

AnimationState* AnimationState::fadeOut(float fadeTotal, bool pausePlayhead)
{
    if (!(fadeTotal >= 0.f))
        fadeTotal = 0.f;
    pausePlayheadInFade = pausePlayhead;
    if (isFadeOut) {
        // A running fade-out is only ever shortened.
        const float remaining = fadeTotalTime / timeScale - (fadeCurrentTime - fadeBeginTime);
        if (fadeTotal > remaining)
            return this;
    } else {
        for (TimelineState* timelineState : timelineStateList)
            timelineState->fadeOut();
    }
    isFadeOut = true;
    // The fade starts from the weight reached so far. Cut off at 0.4 during its fade-in, the state
    // falls from 0.4 and stands at 0.2 halfway, without a jump to 1.
    fadeTotalWeight = fadeWeight;
    // Back to 0 so that the next change of stage queues FADE_OUT. The fade clock isn't reset; the
    // begin time moves up to it instead.
    fadeState = 0;
    fadeBeginTime = fadeCurrentTime;
    fadeTotalTime = fadeWeight >= 0.f ? fadeTotal * timeScale : 0.f;
    displayControl = false;
    return this;
}

bool AnimationState::advanceTime(float passedTime)
{
    const float scaled = timeScale * passedTime;
    advanceFadeTime(scaled);
    // The fade is advanced first because its new weight decides this: in the step that brings a
    // fade-out to 0 the timelines no longer move.
    if (fadeWeight != 0.f)
        advanceTimelinesTime(scaled);
    return isFadeOut && fadeState == 2;
}

// Without an armature there is nobody to tell, and the event is dropped.
void AnimationState::queue(int eventType)
{
    if (armature)
        armature->queueEvent(static_cast<EventData::EventType>(eventType), this);
}

void AnimationState::advanceFadeTime(float scaled)
{
    if (fadeBeginTime < 0.f)
        return;
    const int oldState = fadeState;
    int newState;
    // The absolute value lets the fade go forward when the playhead runs backwards.
    fadeCurrentTime += std::fabs(scaled);
    if (fadeCurrentTime >= fadeBeginTime + fadeTotalTime) {
        // The end counts only if the weight already stood at 0 or 1. A fade caught at 0.9 gets its
        // final weight in this step and reaches stage 2 in the next one.
        if (fadeWeight == 0.f || fadeWeight == 1.f) {
            newState = 2;
            if (pausePlayheadInFade) {
                pausePlayheadInFade = false;
                // The timelines are advanced after the fade within the same step, so a faded-in
                // state queues START there. The time itself is kept.
                currentTime = -1; // restart the playhead
            }
        } else {
            newState = oldState; // the end is reported next advance
        }
        fadeWeight = isFadeOut ? 0.f : 1.f;
    } else if (fadeCurrentTime >= fadeBeginTime) {
        // fadeTotalTime is above 0 here, because a fade of no length is taken by the branch
        // before.
        const float moved = (fadeCurrentTime - fadeBeginTime) / fadeTotalTime * fadeTotalWeight;
        fadeWeight = isFadeOut ? fadeTotalWeight - moved : moved;
        newState = 1;
    } else {
        newState = 0;
        fadeWeight = isFadeOut ? 1.f : 0.f;
    }
    if (newState == oldState)
        return;
    fadeState = newState;
    // Leaving stage 0 happens once per fade. A long step may go straight from 0 to 2, and then
    // both the beginning and the completion are queued.
    if (oldState == 0) {
        if (isFadeOut) {
            queue(static_cast<int>(EventData::EventType::FADE_OUT));
        } else {
            hideBones();
            queue(static_cast<int>(EventData::EventType::FADE_IN));
        }
    }
    if (newState == 2)
        queue(static_cast<int>(isFadeOut ? EventData::EventType::FADE_OUT_COMPLETE : EventData::EventType::FADE_IN_COMPLETE));
}

void AnimationState::advanceTimelinesTime(float scaled)
{
    if (isPlaying && !pausePlayheadInFade)
        time += scaled;
    const float playheadMs = time * 1000.f;
    const Playhead playhead = wrapPlayhead(toMilliseconds(playheadMs), totalTime, playTimes);
    isComplete = playhead.complete;

    // Progress is not wrapped: 2500 ms into a 1000 ms clip gives 2.5, and the timeline states get
    // the passes along with the fraction.
    const float progress = totalTime > 0 ? playheadMs / static_cast<float>(totalTime) : 0.f;
    bool allComplete = isComplete;
    for (TimelineState* timelineState : timelineStateList) {
        timelineState->update(progress);
        allComplete = allComplete && timelineState->isComplete;
    }
    // The state is complete only when the playhead and all its timelines are.
    isComplete = allComplete;

    // Events and frames depend on a move of at least a millisecond, so a clip standing at its end
    // does not queue COMPLETE again with each step.
    if (currentTime == playhead.current)
        return;
    // currentPlayTimes is -1 until the first move, so entering pass 1 is no loop; going from 1 to
    // 2 is.
    const bool loopEnded = playhead.playCount != currentPlayTimes && currentPlayTimes > 0 && playhead.playCount > 1;
    currentPlayTimes = playhead.playCount;
    // Must be read before currentTime is overwritten in the next line.
    const bool starting = currentTime < 0;
    currentTime = playhead.current;
    updateMainTimeline(playhead.complete);
    // While the fade holds the playhead START is withheld; the end of the fade sets currentTime to
    // -1 again, and it is queued then.
    if (starting && !pausePlayheadInFade)
        queue(static_cast<int>(EventData::EventType::START));
    if (allComplete) {
        queue(static_cast<int>(EventData::EventType::COMPLETE));
        if (autoFadeOut)
            fadeOut(fadeOutTime, true);
    } else if (loopEnded) {
        queue(static_cast<int>(EventData::EventType::LOOP_COMPLETE));
    }
}

// Handles the frames of the clip itself, not those of a bone. currentTime must already hold the
// new position. Frames passed on the way reach the armature through the callback, and the one
// returned is reported as arrived at.
void AnimationState::updateMainTimeline(bool isThisComplete)
{
    if (clip->frameList.empty() || !armature)
        return;
    Frame* entered = walkFrames(clip->frameList, currentTime, isThisComplete, currentFrameIndex, currentFramePosition, currentFrameDuration,
                                [this](Frame* frame, bool isCross) { armature->arriveAtFrame(frame, this, isCross); });
    if (entered)
        armature->arriveAtFrame(entered, this, false);
}

// Run once as a fade-in begins, for the bones the clip lists as hidden. Names without a bone are
// skipped.
void AnimationState::hideBones()
{
    if (!armature)
        return;
    for (const std::string& boneName : clip->hideTimelineNameList)
        if (Bone* bone = armature->getBone(boneName))
            bone->hideSlots();
}

bool AnimationState::getMixingTransform(const std::string& timelineName) const
{
    return std::find(mixingTransforms.begin(), mixingTransforms.end(), timelineName) != mixingTransforms.end();
}

// Adds names to the mixing list or takes them out, at most once each. Only names with a timeline
// in the clip are taken, so an unknown name changes nothing.
void AnimationState::walkMixingTransform(const std::string& timelineName, bool recursive, bool add)
{
    auto apply = [this, add](const std::string& boneName) {
        auto it = std::find(mixingTransforms.begin(), mixingTransforms.end(), boneName);
        if (add && it == mixingTransforms.end())
            mixingTransforms.push_back(boneName);
        else if (!add && it != mixingTransforms.end())
            mixingTransforms.erase(it);
    };
    if (!recursive) {
        if (clip->getTimeline(timelineName))
            apply(timelineName);
        return;
    }
    // Roots first: the armature's list is sorted deepest first.
    const std::vector<Bone*>& bones = armature->getBones();
    const Bone* top = nullptr;
    // Walking from the end meets the named bone before its descendants. In list order the
    // descendants would go by while top was still null and be missed.
    for (size_t i = bones.size(); i-- > 0;) {
        Bone* bone = bones[i];
        if (!top && bone->name == timelineName)
            top = bone;
        if (top && (bone == top || top->contains(bone)) && clip->getTimeline(bone->name))
            apply(bone->name);
    }
}

// An empty list means all timelines, so the first name added narrows the state from the whole clip
// to that name, and later ones widen it.
AnimationState* AnimationState::addMixingTransform(const std::string& timelineName, bool recursive)
{
    if (!clip || !armature)
        return this;
    walkMixingTransform(timelineName, recursive, true);
    updateTimelineStates();
    return this;
}

// Taking out the last name leaves the list empty, which brings all timelines back. With an empty
// list there is nothing to take out, so this can't exclude a single bone.
AnimationState* AnimationState::removeMixingTransform(const std::string& timelineName, bool recursive)
{
    if (!clip || !armature)
        return this;
    walkMixingTransform(timelineName, recursive, false);
    updateTimelineStates();
    return this;
}

AnimationState* AnimationState::removeAllMixingTransform()
{
    mixingTransforms.clear();
    if (clip && armature)
        updateTimelineStates();
    return this;
}

// Brings the timeline states in line with the armature's bones and the mixing list. Both armature
// and clip are read unchecked and must be set. States that stay are not restarted, since
// addTimelineState() passes over names already present.
void AnimationState::updateTimelineStates()
{
    // Backwards, because a removal erases from this list and shifts only entries already visited.
    for (size_t i = timelineStateList.size(); i-- > 0;)
        if (!armature->getBone(timelineStateList[i]->name))
            removeTimelineState(timelineStateList[i]);
    if (mixingTransforms.empty()) {
        for (const TransformTimeline* timeline : clip->timelineList)
            addTimelineState(timeline->name);
        return;
    }
    for (size_t i = timelineStateList.size(); i-- > 0;)
        if (!getMixingTransform(timelineStateList[i]->name))
            removeTimelineState(timelineStateList[i]);
    for (const std::string& timelineName : mixingTransforms)
        addTimelineState(timelineName);
}

// A timeline needs a bone in the armature and an entry in the clip; without either, nothing is
// added.
void AnimationState::addTimelineState(const std::string& timelineName)
{
    Bone* bone = armature->getBone(timelineName);
    if (!bone)
        return;
    for (const TimelineState* timelineState : timelineStateList)
        if (timelineState->name == timelineName)
            return;
    TransformTimeline* timeline = clip->getTimeline(timelineName);
    if (!timeline)
        return;
    TimelineState* timelineState = TimelineState::borrowObject();
    timelineState->fadeIn(bone, this, timeline);
    timelineStateList.push_back(timelineState);
}

void AnimationState::removeTimelineState(TimelineState* timelineState)
{
    auto it = std::find(timelineStateList.begin(), timelineStateList.end(), timelineState);
    if (it == timelineStateList.end())
        return;
    // Only the pointer's place in the list is used after this, so returning the object before
    // erasing its entry is in order.
    TimelineState::returnObject(timelineState);
    timelineStateList.erase(it);
}

} // namespace bones
