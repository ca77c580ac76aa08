#include "kite/2d/actions/animation/Animate.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

const char* const kFrameDisplayedEventName = "KTAnimationFrameDisplayedNotification";

} // namespace

Animate::Animate()
    : _splitTimes(new std::vector<float>())
    , _nextFrame(0)
    , _origFrame(nullptr)
    , _executedLoops(0)
    , _animation(nullptr)
    , _frameDisplayedEvent(nullptr)
    , _frameDisplayedEventInfo {nullptr, nullptr}
{
}

Animate::~Animate()
{
    if (_animation) {
        _animation->release();
    }
    if (_origFrame) {
        _origFrame->release();
    }
    delete _splitTimes;
    if (_frameDisplayedEvent) {
        _frameDisplayedEvent->release();
    }
}

Animate* Animate::create(Animation* animation)
{
    if (!animation) {
        return nullptr;
    }
    Animate* animate = new (std::nothrow) Animate();
    if (animate) {
        animate->initWithAnimation(animation);
        animate->autorelease();
    }
    return animate;
}

bool Animate::initWithAnimation(Animation* animation)
{
    const float singleDuration = animation->getDuration();
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));

    _nextFrame = 0;
    setAnimation(animation);
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    _executedLoops = 0;

    // Each frame starts at the share of the delay units of the frames before
    // it. A loop of length 0 gives splits that are not numbers: no frame shows.
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes->clear();
    _splitTimes->reserve(static_cast<size_t>(frames.size()));
    const float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
    float accumUnitsOfTime = 0.0f;
    for (AnimationFrame* frame : frames) {
        _splitTimes->push_back((accumUnitsOfTime * newUnitOfTimeValue) / singleDuration);
        accumUnitsOfTime += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation)
{
    if (_animation == animation) {
        return;
    }
    if (animation) {
        animation->retain();
    }
    if (_animation) {
        _animation->release();
    }
    _animation = animation;
}

Animate* Animate::clone() const
{
    return _animation ? Animate::create(_animation->clone()) : nullptr;
}

Animate* Animate::reverse() const
{
    if (!_animation) {
        return nullptr;
    }
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (long i = frames.size() - 1; i >= 0; --i) {
        AnimationFrame* copy = frames.at(i)->clone();
        if (!copy) {
            break;
        }
        reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation) {
        return nullptr;
    }
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    Sprite* sprite = dynamic_cast<Sprite*>(target);
    if (_animation && _animation->getRestoreOriginalFrame() && sprite) {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame) {
            _origFrame->retain();
        }
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    Sprite* sprite = dynamic_cast<Sprite*>(_target);
    if (_animation && _animation->getRestoreOriginalFrame() && _origFrame && sprite) {
        sprite->setSpriteFrame(_origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float t)
{
    if (!_animation) {
        return;
    }
    // A time before the start (or not a number, from a script) is the start.
    if (!(t >= 0.0f)) {
        t = 0.0f;
    }
    // At t = 1 the loop arithmetic is skipped, so every frame not yet shown is.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        // Below 2^32 as a float, so the conversion is defined for any loop count.
        const unsigned int loopNumber = t < 4294967040.0f ? static_cast<unsigned int>(t) : 4294967295u;
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = fmodf(t, 1.0f);
    }

    const long numberOfSplits = static_cast<long>(_splitTimes->size());
    if (_nextFrame >= _animation->getFrames().size() || _nextFrame >= numberOfSplits) {
        return;
    }

    // A listener may remove the sprite from the scene or change the
    // animation: the sprite, the animation and the frame being shown are
    // held across the dispatch, and the frames are read anew after it.
    Node* target = _target;
    Sprite* sprite = dynamic_cast<Sprite*>(target);
    Animation* animation = _animation;
    if (target) {
        target->retain();
    }
    animation->retain();

    for (long i = _nextFrame; i < numberOfSplits && i < animation->getFrames().size(); ++i) {
        // Written so that a split that is not a number stops the walk.
        if (!((*_splitTimes)[static_cast<size_t>(i)] <= t)) {
            break;
        }
        AnimationFrame* frame = animation->getFrames().at(i);
        frame->retain();
        if (sprite) {
            sprite->setSpriteFrame(frame->getSpriteFrame());
        }
        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            if (!_frameDisplayedEvent) {
                _frameDisplayedEvent = new (std::nothrow) EventCustom(kFrameDisplayedEventName);
            }
            if (_frameDisplayedEvent) {
                _frameDisplayedEventInfo.target = target;
                _frameDisplayedEventInfo.userInfo = &userInfo;
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                NodeContext::current()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
            }
        }
        frame->release();
        _nextFrame = static_cast<int>(i) + 1;
    }

    animation->release();
    if (target) {
        target->release();
    }
}

} // namespace kite
