/*
 * Runs the clips of one armature as a list of pooled animation states. Starting a clip fades out
 * the running states that the mode picks, borrows a new state and appends it, so the list goes
 * from oldest to newest. Each advance moves the states and gives back to the pool those that have
 * faded out completely. The last started state is tracked beside the list and moves to the newest
 * one left when it is removed. Starting a clip and clearing also reach the child armatures held by
 * the slots.
 */
#include "app/bones/runtime/Animation.h"

#include "app/bones/data/AnimationData.h"
#include "app/bones/runtime/AnimationState.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/runtime/Slot.h"

#include <algorithm>

namespace bones {

Animation::Animation() = default;

Animation::~Animation()
{
    // The qualified name makes it plain that an override in a derived class does not run here.
    Animation::dispose();
}

// The flag stays set after the clips have run out, so completion is asked for as well.
bool Animation::getIsPlaying() const
{
    return isPlaying && !getIsComplete();
}

// With nothing started this counts as complete. Otherwise each state in the list must be complete,
// including those still fading out.
bool Animation::getIsComplete() const
{
    if (!lastAnimationState)
        return true;
    if (!lastAnimationState->isComplete)
        return false;
    for (const AnimationState* state : animationStateList)
        if (!state->isComplete)
            return false;
    return true;
}

// Zero is kept: the states are then still advanced, but by a step of 0.
void Animation::setTimeScale(float value)
{
    timeScale = value < 0.f ? 1.f : value;
}

void Animation::setAnimationDataList(const std::vector<AnimationData*>& list)
{
    // A caller may pass the very list that getAnimationDataList() returns; it then needs no copy,
    // only the names rebuilt.
    if (&list != &animationDataList)
        animationDataList = list;
    animationList.clear();
    for (const AnimationData* clip : animationDataList)
        animationList.push_back(clip->name);
}

// Emptying the list after the returns keeps a second call, such as the destructor's, from putting
// a state in the pool twice.
void Animation::dispose()
{
    animationDataList.clear();
    for (AnimationState* state : animationStateList)
        AnimationState::returnObject(state);
    animationStateList.clear();
    armature = nullptr;
    lastAnimationState = nullptr;
}

// Unlike dispose(), this keeps the armature and the clips, so a clip can be started again
// afterwards.
void Animation::clear()
{
    stop();
    for (AnimationState* state : animationStateList)
        AnimationState::returnObject(state);
    animationStateList.clear();
    lastAnimationState = nullptr;
    if (!armature)
        return;
    for (Slot* slot : armature->getSlots())
        if (Armature* child = slot->getChildArmature())
            if (child->getAnimation())
                child->getAnimation()->clear();
}

AnimationState* Animation::gotoAndPlay(const std::string& animationName, float fadeInTime, float duration, int playTimes, int layer, const std::string& group, AnimationFadeOutMode fadeOutMode,
                                       bool pauseFadeOut, bool pauseFadeIn)
{
    AnimationData* clip = nullptr;
    // Of clips with the same name the first in the list is taken.
    for (AnimationData* data : animationDataList) {
        if (data->name == animationName) {
            clip = data;
            break;
        }
    }
    if (!clip)
        return nullptr;

    isFading = true;
    isPlaying = true;

    // A negative fade falls back to the clip's own, and if that is negative too, to 0.3 seconds.
    float fadeTime = fadeInTime < 0.f ? (clip->fadeTime < 0.f ? 0.3f : clip->fadeTime) : fadeInTime;
    if (fadeTime <= 0.f)
        fadeTime = 0.01f;

    // The argument is in seconds and the clip's duration in milliseconds. Asking 2 seconds of a
    // 1000 ms clip gives a duration scale of 2, so the state runs at 0.5. A scale of 0 would
    // divide by zero and takes a very high speed instead.
    float durationScale;
    if (duration < 0.f)
        durationScale = clip->scale < 0.f ? 1.f : clip->scale;
    else
        durationScale = duration * 1000.f / static_cast<float>(clip->duration);
    const float stateTimeScale = durationScale == 0.f ? 999.99994f : 1.f / durationScale;

    if (playTimes < 0)
        playTimes = clip->playTimes;

    // The new state joins the list only after this loop, so it can't fade itself out, even with
    // FADE_ALL.
    const size_t running = animationStateList.size();
    for (size_t i = 0; i < running; ++i) {
        AnimationState* state = animationStateList[i];
        bool fade;
        switch (fadeOutMode) {
        case KEEP_OTHERS:
            fade = false;
            break;
        case FADE_SAME_LAYER:
            fade = state->layer == layer;
            break;
        case FADE_SAME_GROUP:
            fade = state->group == group;
            break;
        case FADE_ALL:
            fade = true;
            break;
        default:
            fade = state->layer == layer && state->group == group;
            break;
        }
        if (fade)
            state->fadeOut(fadeTime, pauseFadeOut);
    }

    AnimationState* state = AnimationState::borrowObject();
    lastAnimationState = state;
    // fadeIn() does not touch the layer and the group, and a pooled state may still hold those of
    // its last use, so both are set here.
    state->layer = layer;
    state->group = group;
    state->fadeIn(armature, clip, fadeTime, stateTimeScale, playTimes, pauseFadeIn);
    addState(state);

    if (armature) {
        for (Slot* slot : armature->getSlots()) {
            Armature* child = slot->getChildArmature();
            // A child plays the clip at its own length and count, on layer 0 with no group, but
            // with the fade time worked out for the parent. The call recurses, so children of
            // children follow too.
            if (child && child->inheritAnimation && child->getAnimation() && child->getAnimation()->hasAnimation(animationName))
                child->getAnimation()->gotoAndPlay(animationName, fadeTime, -1.f, -1, 0, std::string(), FADE_SAME_LAYER_AND_GROUP, true, true);
        }
    }
    return state;
}

AnimationState* Animation::gotoAndStop(const std::string& animationName, float time, float normalizedTime, float fadeInTime, float duration, int layer, const std::string& group,
                                       AnimationFadeOutMode fadeOutMode)
{
    // A state already running under that name and layer is reused; the fade, duration, group and
    // mode arguments then have no effect.
    AnimationState* state = getState(animationName, layer);
    if (!state)
        state = gotoAndPlay(animationName, fadeInTime, duration, -1, layer, group, fadeOutMode, true, true);
    if (!state)
        return nullptr;
    if (normalizedTime >= 0.f)
        state->setCurrentTime(state->getTotalTime() * normalizedTime);
    else
        state->setCurrentTime(time);
    // This halts the state's playhead only. Its fade goes on with later advances.
    state->stop();
    return state;
}

void Animation::play()
{
    if (animationDataList.empty())
        return;
    // Once a state exists this only lifts the pause set by stop(), and the playheads go on from
    // where they stood.
    if (!lastAnimationState)
        gotoAndPlay(animationList.front());
    else
        isPlaying = true;
}

void Animation::stop()
{
    isPlaying = false;
}

void Animation::advanceTime(float passedTime)
{
    if (!isPlaying)
        return;
    const float scaled = passedTime * timeScale;
    bool fading = false;
    // Only the states running when the walk began: a frame action may start
    // a clip mid-walk (appending a state), which first moves on the next
    // advance, so a clip that starts itself again ends the advance.
    size_t count = animationStateList.size();
    for (size_t i = 0; i < count;) {
        AnimationState* state = animationStateList[i];
        // True means the state has finished fading out. Removal shifts the later states down, so
        // the index stays: with three states and the second done, count becomes 2 and index 1
        // holds the former third.
        if (state->advanceTime(scaled)) {
            removeState(state);
            --count;
            continue;
        }
        // 2 is the state of a finished fade.
        if (state->fadeState != 2)
            fading = true;
        ++i;
    }
    isFading = fading || count < animationStateList.size(); // a state started here fades in
}

bool Animation::hasAnimation(const std::string& animationName) const
{
    return std::find(animationList.begin(), animationList.end(), animationName) != animationList.end();
}

// States that are fading out are still in the list and can be returned.
AnimationState* Animation::getState(const std::string& animationName, int layer) const
{
    for (size_t i = animationStateList.size(); i-- > 0;) {
        AnimationState* state = animationStateList[i];
        if (state->name == animationName && state->layer == layer)
            return state;
    }
    return nullptr;
}

void Animation::addState(AnimationState* animationState)
{
    // A state listed twice would be advanced twice per step and returned to the pool twice.
    if (std::find(animationStateList.begin(), animationStateList.end(), animationState) == animationStateList.end())
        animationStateList.push_back(animationState);
}

void Animation::removeState(AnimationState* animationState)
{
    auto it = std::find(animationStateList.begin(), animationStateList.end(), animationState);
    // A state not in this list is left alone and not returned to the pool.
    if (it == animationStateList.end())
        return;
    animationStateList.erase(it);
    AnimationState::returnObject(animationState);
    // Only the pointer is compared, as the state already belongs to the pool. When the list is
    // empty the null lets play() start the first clip anew.
    if (animationState == lastAnimationState)
        lastAnimationState = animationStateList.empty() ? nullptr : animationStateList.back();
}

// Makes the running states match the armature's present bones: timelines of bones that are gone
// are dropped, and those of new bones are added.
void Animation::updateAnimationStates()
{
    for (AnimationState* state : animationStateList)
        state->updateTimelineStates();
}

} // namespace bones
