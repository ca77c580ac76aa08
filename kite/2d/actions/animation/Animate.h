#pragma once
// kite::Animate: plays a frame animation on a sprite, each frame for its
// share of the loop, for the animation's number of loops, and announces each
// frame that carries user info with the custom event
// "KTAnimationFrameDisplayedNotification" (user data: an
// AnimationFrame::DisplayedEventInfo). Main thread only.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/2d/actions/animation/Animation.h"

#include <vector>

namespace kite {

class EventCustom;
class SpriteFrame;

class Animate : public ActionInterval
{
public:
    // Null when the animation is null.
    static Animate* create(Animation* animation);

    ~Animate() override;

    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    // The split times and the duration stay those of the first animation.
    void setAnimation(Animation* animation);

    // Over a clone of the animation.
    Animate* clone() const override;
    // Over clones of the frames, last to first.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    // Puts back the sprite's frame from before the start when the animation asks.
    void stop() override;
    void update(float t) override;

protected:
    Animate();

    std::vector<float>* _splitTimes;
    int _nextFrame;
    SpriteFrame* _origFrame;
    unsigned int _executedLoops;
    Animation* _animation;
    EventCustom* _frameDisplayedEvent;
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo;

private:
    Animate(const Animate&) = delete;
    Animate& operator=(const Animate&) = delete;
};

} // namespace kite
