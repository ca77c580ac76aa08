/*
 * Keeps a value in a range and shows it as the thumb's position and the visible width of the
 * progress sprite. A touch becomes a point along the track, valueForLocation turns that into a
 * value held to the allowed range, and setValue clamps it to the value range, lays out and sends
 * the event. Two thumbs share one position, and a press swaps which of them is visible until the
 * touch ends or is cancelled. A touch is accepted only with all four sprites, but the value can be
 * set without them.
 */
#include "kite/extensions/controls/ControlSlider.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/base/events/Touch.h"
#include "kite/extensions/controls/ControlUtils.h"

#include <new>

namespace kite {
namespace extension {

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile)
{
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb)
{
    return createAutoreleased(new (std::nothrow) ControlSlider(),
                              [&](ControlSlider* slider) { return slider->initWithSprites(background, progress, thumb); });
}

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbFile)
{
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbFile));
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb)
{
    return createAutoreleased(new (std::nothrow) ControlSlider(),
                              [&](ControlSlider* slider) { return slider->initWithSprites(background, progress, thumb, selectedThumb); });
}

ControlSlider::ControlSlider()
    : _value(0)
    , _minimumValue(0)
    , _maximumValue(0)
    , _minimumAllowedValue(0)
    , _maximumAllowedValue(0)
    , _thumbSprite(nullptr)
    , _selectedThumbSprite(nullptr)
    , _progressSprite(nullptr)
    , _backgroundSprite(nullptr)
{
}

ControlSlider::~ControlSlider()
{
    KT_SAFE_RELEASE(_thumbSprite);
    KT_SAFE_RELEASE(_selectedThumbSprite);
    KT_SAFE_RELEASE(_progressSprite);
    KT_SAFE_RELEASE(_backgroundSprite);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb)
{
    if (!thumb)
        return false;
    // The pressed look is a second sprite on the same part of the thumb's texture, tinted grey.
    // The thumb is checked first because its texture is read here.
    Sprite* selectedThumb = Sprite::createWithTexture(thumb->getTexture(), thumb->getTextureRect(), false);
    if (!selectedThumb)
        return false;
    selectedThumb->setColor(Color3B::GRAY);
    return initWithSprites(background, progress, thumb, selectedThumb);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb)
{
    if (!background || !progress || !thumb || !selectedThumb)
        return false;
    if (!Control::init())
        return false;
    ignoreAnchorPointForPosition(false);

    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    setSelectedThumbSprite(selectedThumb);

    // Measured before the sprites are moved or re-anchored below. With both centred on one point,
    // a 200 by 20 background and a 30 by 40 thumb give 200 by 40 and a middle of 20.
    const Rect box = ControlUtils::RectUnion(background->getBoundingBox(), thumb->getBoundingBox());
    setContentSize(box.size);
    const float middle = box.size.height / 2;

    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    background->setPosition(Vec2(box.size.width / 2, middle));
    addChild(background);
    // Anchored at its left edge, so the progress grows to the right when needsLayout widens it.
    progress->setAnchorPoint(Vec2(0, 0.5f));
    progress->setPosition(Vec2(0, middle));
    addChild(progress);
    thumb->setPosition(Vec2(0, middle));
    addChild(thumb);
    selectedThumb->setPosition(Vec2(0, middle));
    selectedThumb->setVisible(false);
    addChild(selectedThumb);

    // The allowed range starts as the value range, so touches reach all of it.
    _minimumValue = _minimumAllowedValue = 0;
    _maximumValue = _maximumAllowedValue = 1;
    // Comes after the range is set: with both ends still 0, needsLayout would divide 0 by 0 and
    // place the thumbs by the result.
    setValue(_minimumValue);
    return true;
}

void ControlSlider::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::setValue(float value)
{
    // Only the value range applies here; the allowed range limits touches, in valueForLocation, so
    // code can set values that a drag is kept from.
    if (value < _minimumValue)
        value = _minimumValue;
    if (value > _maximumValue)
        value = _maximumValue;
    _value = value;
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float value)
{
    _minimumValue = value;
    _minimumAllowedValue = value;
    // needsLayout divides by the length of the range, so a maximum not above the new minimum is
    // moved to one more.
    if (_minimumValue >= _maximumValue)
        _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

void ControlSlider::setMaximumValue(float value)
{
    _maximumValue = value;
    _maximumAllowedValue = value;
    if (_maximumValue <= _minimumValue)
        _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

void ControlSlider::setThumbSprite(Sprite* sprite)
{
    // Retain comes first because releasing the held sprite could destroy it when the same one is
    // passed in. The child list and the layout are left alone; initWithSprites adds and places the
    // sprites.
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_thumbSprite);
    _thumbSprite = sprite;
}

void ControlSlider::setSelectedThumbSprite(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_selectedThumbSprite);
    _selectedThumbSprite = sprite;
}

void ControlSlider::setProgressSprite(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_progressSprite);
    _progressSprite = sprite;
}

void ControlSlider::setBackgroundSprite(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_backgroundSprite);
    _backgroundSprite = sprite;
}

bool ControlSlider::hasAllSprites() const
{
    return _thumbSprite && _selectedThumbSprite && _progressSprite && _backgroundSprite;
}

float ControlSlider::trackLength() const
{
    // Touches and needsLayout measure by the same width, so a touched point turned into a value
    // puts the thumb back at that point unless a limit cuts in.
    return _backgroundSprite ? _backgroundSprite->getContentSize().width : 0;
}

bool ControlSlider::isTouchInside(Touch* touch)
{
    // A slider missing one of its sprites (made by its constructor alone, or
    // given nil) is not laid out: it has no area to touch.
    if (!hasAllSprites())
        return false;
    const Vec2 location = _parent ? _parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    Rect box = getBoundingBox();
    const float thumbWidth = _thumbSprite->getContentSize().width;
    // Half a thumb is added on both sides, as the thumb's centre reaches the ends of the track: 0
    // to 200 with a thumb of 30 becomes -15 to 215. locationFromTouch then pulls such touches to
    // the nearest end.
    box.size.width += thumbWidth;
    box.origin.x -= thumbWidth / 2;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch)
{
    Vec2 location = convertToNodeSpace(touch->getLocation());
    const float width = trackLength();
    if (location.x < 0)
        location.x = 0;
    else if (location.x > width)
        location.x = width;
    return location;
}

bool ControlSlider::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*)
{
    sliderMoved(locationFromTouch(touch));
}

void ControlSlider::onTouchEnded(Touch*, Event*)
{
    sliderEnded(Vec2::ZERO);
}

void ControlSlider::onTouchCancelled(Touch*, Event*)
{
    // Unlike a release, a cancel sends no further event; the value stays where the last move put
    // it.
    releaseThumb();
}

void ControlSlider::sliderBegan(Vec2 location)
{
    setSelected(true);
    // The sprites may have been taken away while a touch holds the slider.
    if (_thumbSprite)
        _thumbSprite->setVisible(false);
    if (_selectedThumbSprite)
        _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(Vec2 location)
{
    setValue(valueForLocation(location));
}

void ControlSlider::sliderEnded(Vec2)
{
    // The value is read back from the thumb and sent once more while the slider is still selected,
    // so this has to come before releaseThumb, which clears the selection.
    if (isSelected() && _thumbSprite)
        setValue(valueForLocation(_thumbSprite->getPosition()));
    releaseThumb();
}

void ControlSlider::releaseThumb()
{
    if (_thumbSprite)
        _thumbSprite->setVisible(true);
    if (_selectedThumbSprite)
        _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

float ControlSlider::valueForLocation(Vec2 location) const
{
    // A track of no length leaves the value at the minimum.
    const float width = trackLength();
    // With a track of 200 and a range of 0 to 10, an x of 50 gives 0.25 and a value of 2.5; an
    // allowed minimum of 3 then raises it to 3.
    const float fraction = width > 0 ? location.x / width : 0;
    float value = _minimumValue + fraction * (_maximumValue - _minimumValue);
    if (value > _maximumAllowedValue)
        value = _maximumAllowedValue;
    if (value < _minimumAllowedValue)
        value = _minimumAllowedValue;
    return value;
}

void ControlSlider::needsLayout()
{
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite)
        return;
    const float fraction = (_value - _minimumValue) / (_maximumValue - _minimumValue);
    Vec2 position = _thumbSprite->getPosition();
    position.x = fraction * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(position);
    _selectedThumbSprite->setPosition(position);

    Rect rect = _progressSprite->getTextureRect();
    // The texture rectangle is cut to the thumb's x instead of the sprite being scaled, so the
    // image is uncovered and not stretched: a fraction of 0.25 on a track of 200 shows 50.
    rect.size.width = position.x;
    _progressSprite->setTextureRect(rect, _progressSprite->isTextureRectRotated(), rect.size);
}

} // namespace extension
} // namespace kite
