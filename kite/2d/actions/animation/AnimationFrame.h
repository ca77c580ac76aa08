#pragma once
// kite::AnimationFrame: one sprite frame of a frame animation, shown for a
// number of delay units, with the user information announced when it shows.

#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"
#include "kite/base/Value.h"

namespace kite {

class Node;

class AnimationFrame : public Ref, public Clonable
{
public:
    // The user data of the "KTAnimationFrameDisplayedNotification" event that
    // kite::Animate sends when it shows a frame with user info.
    struct DisplayedEventInfo
    {
        Node* target;
        const ValueMap* userInfo;
    };

    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame, releases the old one.
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // A clone of the sprite frame, the same units, a copy of the user info.
    AnimationFrame* clone() const override;

protected:
    AnimationFrame();

    SpriteFrame* _spriteFrame;
    float _delayUnits;
    ValueMap _userInfo;

private:
    AnimationFrame(const AnimationFrame&) = delete;
    AnimationFrame& operator=(const AnimationFrame&) = delete;
};

} // namespace kite
