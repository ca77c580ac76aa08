#pragma once
// One playing clip of an armature's animation: its own playhead, play
// count, fade weight, layer and group, and a timeline state per animated
// bone. Pooled: borrowed by the animation and returned when it ends.

#include "app/bones/data/Frame.h"

#include <string>
#include <vector>

namespace bones {

class AnimationData;
class Armature;
class TimelineState;

class AnimationState
{
public:
    // Where a playhead of t milliseconds stands in a clip of duration
    // milliseconds played playTimes times (0: endless).
    struct Playhead
    {
        int current = 0;
        int playCount = 1;
        bool complete = false;
    };
    static Playhead wrapPlayhead(int t, int duration, int playTimes);
    // Seconds-derived milliseconds truncated to an int (NaN gives 0, and
    // values beyond the int range stop at its ends).
    static int toMilliseconds(float value);
    // The frame walk of a clip's own timeline and of a bone timeline: moves
    // index (and the frame's cached position and duration) on until the
    // frame that holds time, at most once round the list, staying on the
    // last frame when isComplete and wrapping to the first otherwise. Every
    // frame passed over goes to arrive(frame, true); the frame it ends on,
    // when it entered one, is returned for the caller's own arrival.
    template <typename Arrive>
    static Frame* walkFrames(const std::vector<Frame*>& frames, int time, bool isComplete, int& index, int& position, int& duration, Arrive&& arrive)
    {
        const int frameCount = static_cast<int>(frames.size());
        Frame* entered = nullptr;
        for (int pass = 0; pass < frameCount; ++pass) {
            if (index < 0) {
                index = 0;
            } else if (time >= position && time < position + duration) {
                break;
            } else if (++index >= frameCount) {
                if (isComplete) {
                    index = frameCount - 1;
                    break;
                }
                index = 0;
            }
            if (entered)
                arrive(entered, true);
            entered = frames[static_cast<size_t>(index)];
            position = entered->position;
            duration = entered->duration;
        }
        return entered;
    }

    static AnimationState* borrowObject();
    // Pools the state (once) and clears it.
    static void returnObject(AnimationState* animationState);
    // Free states now; for diagnostics and tests.
    static size_t pooledCount();

    AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;
    virtual ~AnimationState();

    // Returns the timeline states to their pool and drops the clip.
    void clear();

    bool getIsComplete() const { return isComplete; }
    bool getIsPlaying() const { return isPlaying && !isComplete; }
    int getCurrentPlayTimes() const { return currentPlayTimes < 0 ? 0 : currentPlayTimes; }
    int getLayer() const { return layer; }
    const std::string& getGroup() const { return group; }
    AnimationData* getClip() const { return clip; }
    int getPlayTimes() const { return playTimes; }
    float getTimeScale() const { return timeScale; }
    float getCurrentWeight() const { return fadeWeight * weight; }
    float getTotalTime() const { return static_cast<float>(totalTime) * 0.001f; }
    float getCurrentTime() const { return currentTime < 0 ? 0.f : static_cast<float>(currentTime) * 0.001f; }

    AnimationState* setCurrentTime(float seconds);
    AnimationState* setTimeScale(float value);
    AnimationState* setPlayTimes(int value);
    AnimationState* setWeight(float value);
    AnimationState* setAdditiveBlending(bool value);
    AnimationState* setAutoFadeOut(bool value, float fadeOutTime = -1.f);
    AnimationState* setFrameTween(bool autoTween, bool lastFrameAutoTween);
    AnimationState* play();
    AnimationState* stop();

    void fadeIn(Armature* armature, AnimationData* clip, float fadeTotalTime, float timeScale, int playTimes, bool pausePlayhead);
    AnimationState* fadeOut(float fadeTotalTime, bool pausePlayhead);
    // True once the state has faded out and is to be removed.
    bool advanceTime(float passedTime);

    bool getMixingTransform(const std::string& timelineName) const;
    AnimationState* addMixingTransform(const std::string& timelineName, bool recursive = true);
    AnimationState* removeMixingTransform(const std::string& timelineName, bool recursive = true);
    AnimationState* removeAllMixingTransform();

    // Drops timeline states whose bone is gone and adds those now missing.
    void updateTimelineStates();

    bool additiveBlending = false;
    bool autoTween = false;
    bool autoFadeOut = false;
    bool displayControl = false;
    bool lastFrameAutoTween = false;
    float fadeOutTime = 0.f;
    float weight = 0.f;
    std::string name;
    bool isPlaying = false;
    bool isComplete = false;
    bool isFadeOut = false;
    bool pausePlayheadInFade = false;
    int currentPlayTimes = 0;
    int layer = 0;
    int playTimes = 0;
    int currentTime = 0;
    int currentFrameIndex = 0;
    int currentFramePosition = 0;
    int currentFrameDuration = 0;
    int totalTime = 0;
    float time = 0.f;
    float timeScale = 0.f;
    float fadeWeight = 0.f;
    float fadeTotalWeight = 0.f;
    float fadeCurrentTime = 0.f;
    float fadeTotalTime = 0.f;
    float fadeBeginTime = 0.f;
    std::string group;
    int fadeState = 0;
    std::vector<TimelineState*> timelineStateList;
    std::vector<std::string> mixingTransforms;
    AnimationData* clip = nullptr;
    Armature* armature = nullptr;

private:
    void advanceFadeTime(float scaled);
    void advanceTimelinesTime(float scaled);
    void updateMainTimeline(bool isThisComplete);
    void hideBones();
    void addTimelineState(const std::string& timelineName);
    void removeTimelineState(TimelineState* timelineState);
    // The mixing walk: the named bone and, when recursive, the bones it
    // contains, that have a timeline in the clip; added or erased.
    void walkMixingTransform(const std::string& timelineName, bool recursive, bool add);
    void queue(int eventType);
};

} // namespace bones
