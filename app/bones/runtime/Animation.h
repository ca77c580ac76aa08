#pragma once
// The controller an armature's clips are played through: it starts clips as
// pooled animation states, fades the running ones out by layer and group,
// and advances them all with its own time scale.

#include <string>
#include <vector>

namespace bones {

class AnimationData;
class AnimationState;
class Armature;

class Animation
{
public:
    // What gotoAndPlay does with the states already running.
    enum AnimationFadeOutMode
    {
        KEEP_OTHERS = 0,
        FADE_SAME_LAYER = 1,
        FADE_SAME_GROUP = 2,
        FADE_SAME_LAYER_AND_GROUP = 3, // also every value above FADE_ALL
        FADE_ALL = 4
    };

    Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    virtual bool getIsPlaying() const;
    virtual bool getIsComplete() const;
    virtual const std::vector<std::string>& getAnimationList() const { return animationList; }
    virtual AnimationState* getLastAnimationState() const { return lastAnimationState; }
    virtual float getTimeScale() const { return timeScale; }
    // A negative value is taken as 1.
    virtual void setTimeScale(float value);
    virtual const std::vector<AnimationData*>& getAnimationDataList() const { return animationDataList; }
    virtual void setAnimationDataList(const std::vector<AnimationData*>& list);
    virtual ~Animation();
    virtual void dispose();
    virtual void clear();
    // Negative times and counts are taken from the clip; null for a name
    // the armature has no clip of.
    virtual AnimationState* gotoAndPlay(const std::string& animationName, float fadeInTime = -1.f, float duration = -1.f, int playTimes = -1, int layer = 0, const std::string& group = std::string(),
                                        AnimationFadeOutMode fadeOutMode = FADE_SAME_LAYER_AND_GROUP, bool pauseFadeOut = true, bool pauseFadeIn = true);
    virtual AnimationState* gotoAndStop(const std::string& animationName, float time, float normalizedTime = -1.f, float fadeInTime = 0.f, float duration = -1.f, int layer = 0,
                                        const std::string& group = std::string(), AnimationFadeOutMode fadeOutMode = FADE_ALL);
    virtual void play();
    virtual void stop();
    virtual void advanceTime(float passedTime);
    virtual bool hasAnimation(const std::string& animationName) const;
    // The newest running state of that name on that layer, or null.
    virtual AnimationState* getState(const std::string& animationName, int layer = 0) const;
    virtual void addState(AnimationState* animationState);
    // Returns the state to the pool.
    virtual void removeState(AnimationState* animationState);
    virtual void updateAnimationStates();

    bool tweenEnabled = true;
    bool isFading = false;
    bool isPlaying = false;
    float timeScale = 1.f;
    std::vector<std::string> animationList;
    std::vector<AnimationData*> animationDataList; // not owned
    std::vector<AnimationState*> animationStateList;
    Armature* armature = nullptr;
    AnimationState* lastAnimationState = nullptr;
};

} // namespace bones
