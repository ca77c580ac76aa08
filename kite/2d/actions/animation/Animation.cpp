/*
 * Builds animations from sprite frames or ready-made animation frames, adding each frame's delay
 * units to a running total as it goes. Sprite frames are wrapped into animation frames of one
 * unit, while ready-made frames are shared and bring their own units. The duration is not stored
 * but worked out from that total and the unit length. The static creators hand back an
 * autoreleased object, so a caller that wants to keep it must retain it.
 */
#include "kite/2d/actions/animation/Animation.h"

#include "kite/2d/NodeContext.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

#include <new>

namespace kite {

Animation::Animation()
    : _totalDelayUnits(0.0f)
    , _delayPerUnit(0.0f)
    , _restoreOriginalFrame(false)
    , _loops(0)
{
}

Animation::~Animation() {}

Animation* Animation::create()
{
    // The non-throwing new gives null when memory runs out, so the result can be null; the other
    // creators and clone() work the same way.
    Animation* animation = new (std::nothrow) Animation();
    if (animation) {
        animation->init();
        animation->autorelease();
    }
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    Animation* animation = new (std::nothrow) Animation();
    if (animation) {
        animation->initWithSpriteFrames(frames, delay, loops);
        animation->autorelease();
    }
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops)
{
    Animation* animation = new (std::nothrow) Animation();
    if (animation) {
        animation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
        animation->autorelease();
    }
    return animation;
}

bool Animation::init()
{
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* spriteFrame : frames) {
        // Every sprite frame weighs one unit, so the delay passed in is the time each frame stays
        // up: 5 frames at 0.2 give 1 second a loop.
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        if (frame) {
            _frames.pushBack(frame);
            _totalDelayUnits += 1.0f;
        }
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames,
                                        float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    // Copied first: the vector given may be this animation's own.
    const Vector<AnimationFrame*> frames(arrayOfAnimationFrameNames);
    _frames = frames;
    for (AnimationFrame* frame : frames) {
        // Units may differ between frames: units of 1, 2 and 1 total 4, and at 0.1 seconds a unit
        // one loop lasts 0.4 seconds.
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame)
{
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
    if (frame) {
        _frames.pushBack(frame);
        _totalDelayUnits += 1.0f;
    }
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    Texture2D* texture = NodeContext::current()->getTextureCache()->addImage(filename);
    // A texture that can't be loaded leaves the frames and the total as they were.
    if (!texture) {
        return;
    }
    const Size size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

float Animation::getDuration() const
{
    // This is the length of one pass; the loop count is not part of it.
    return _totalDelayUnits * _delayPerUnit;
}

Animation* Animation::clone() const
{
    Animation* copy = new (std::nothrow) Animation();
    if (copy) {
        // The copy sums the units afresh from the shared frames instead of taking over this
        // object's total. Later changes to a shared frame show in both animations, but neither
        // total follows them.
        copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
        copy->autorelease();
    }
    return copy;
}

} // namespace kite
