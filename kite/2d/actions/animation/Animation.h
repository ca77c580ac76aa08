#pragma once
// kite::Animation: a sequence of animation frames with the length of one
// delay unit, a loop count and whether the sprite gets its first frame back
// at the end. Played on sprites by kite::Animate.

#include "kite/2d/actions/animation/AnimationFrame.h"
#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"
#include "kite/base/Vector.h"

namespace kite {

class Texture2D;

class Animation : public Ref, public Clonable
{
public:
    // Empty, loops 1, delay per unit 0.
    static Animation* create();
    // One delay unit a frame.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    static Animation* create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops = 1);

    ~Animation() override;

    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f, unsigned int loops = 1);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                                 unsigned int loops);

    // Appends a frame of 1 delay unit.
    void addSpriteFrame(SpriteFrame* frame);
    void addSpriteFrameWithFile(const std::string& filename);
    // `rect` in points.
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    // Total delay units x delay per unit, in seconds.
    float getDuration() const;

    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    // Replaces the frames only: the total delay units are not recomputed.
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restoreOriginalFrame) { _restoreOriginalFrame = restoreOriginalFrame; }

    // Shares the animation frames.
    Animation* clone() const override;

protected:
    Animation();

    float _totalDelayUnits;
    float _delayPerUnit;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame;
    unsigned int _loops;

private:
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
};

} // namespace kite
