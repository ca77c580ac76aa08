/*
 * Keeps one counted reference to a sprite frame together with its delay units and its own copy of
 * the user info. setSpriteFrame() takes the reference, and it is given up there on replacement or
 * in the destructor.
 */
#include "kite/2d/actions/animation/AnimationFrame.h"

#include <new>

namespace kite {

AnimationFrame::AnimationFrame()
    : _spriteFrame(nullptr)
    , _delayUnits(0.0f)
{
}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame) {
        _spriteFrame->release();
    }
}

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    AnimationFrame* frame = new (std::nothrow) AnimationFrame();
    if (frame) {
        frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
        frame->autorelease();
    }
    return frame;
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    // Retaining comes first so that setting the same frame again is harmless: a count of 1 goes to
    // 2 and back to 1, where releasing first would destroy the frame.
    if (frame) {
        frame->retain();
    }
    if (_spriteFrame) {
        _spriteFrame->release();
    }
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const
{
    AnimationFrame* copy = new (std::nothrow) AnimationFrame();
    if (copy) {
        // A missing sprite frame stays missing in the copy.
        copy->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
        copy->autorelease();
    }
    return copy;
}

} // namespace kite
