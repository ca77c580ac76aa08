/*
 * Builds the clipped strip of a switch and places its pieces for a given sideways shift.
 * Initialisation works out the two end positions, keeps references to the pieces, hangs them under
 * a clipping node and does the first layout. Later shifts arrive through updateTweenAction, from a
 * drag or from a running tween, and are limited before needsLayout moves the pieces. The layout
 * reads the sprites, the stencil and the mask texture without testing them, so it may run only
 * after these are set.
 */
#include "kite/extensions/controls/ControlSwitchSprite.h"

#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/label/Label.h"
#include "kite/renderer/Texture2D.h"

#include <algorithm>
#include <new>

namespace kite {
namespace extension {

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    return createAutoreleased(new (std::nothrow) ControlSwitchSprite(),
                              [&](ControlSwitchSprite* sprite) { return sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel); });
}

ControlSwitchSprite::ControlSwitchSprite()
    : _sliderXPosition(0)
    , _onPosition(0)
    , _offPosition(0)
    , _maskTexture(nullptr)
    , _textureLocation(0)
    , _maskLocation(0)
    , _onSprite(nullptr)
    , _offSprite(nullptr)
    , _thumbSprite(nullptr)
    , _onLabel(nullptr)
    , _offLabel(nullptr)
    , _stencilSprite(nullptr)
{
}

ControlSwitchSprite::~ControlSwitchSprite()
{
    KT_SAFE_RELEASE(_onSprite);
    KT_SAFE_RELEASE(_offSprite);
    KT_SAFE_RELEASE(_thumbSprite);
    KT_SAFE_RELEASE(_onLabel);
    KT_SAFE_RELEASE(_offLabel);
    KT_SAFE_RELEASE(_maskTexture);
    KT_SAFE_RELEASE(_stencilSprite);
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    // The labels are left out of this test because they are optional; the layout and the clipping
    // node skip a null one.
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite || !maskSprite->getTexture())
        return false;
    if (!Sprite::initWithTexture(maskSprite->getTexture()))
        return false;
    _onPosition = 0;
    // At this shift the thumb's left edge touches x = 0. With an on image 70 wide and a thumb 20
    // wide it is 10 - 70 = -60, which puts the thumb's centre at 70 - 60 = 10. The off position is
    // thus normally negative and below the on position, the order the clamping relies on.
    _offPosition = thumbSprite->getContentSize().width * 0.5f - onSprite->getContentSize().width;
    _sliderXPosition = _onPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    ClippingNode* clipper = ClippingNode::create();
    // The stencil is a second sprite made from the mask's texture; this object itself draws the
    // same texture as the visible background.
    Sprite* stencil = Sprite::createWithTexture(maskSprite->getTexture());
    if (!clipper || !stencil)
        return false;
    KT_SAFE_RETAIN(stencil);
    _stencilSprite = stencil;
    // A threshold on the stencil's alpha makes the window follow the shape of the mask image
    // rather than its full rectangle.
    clipper->setAlphaThreshold(0.1f);
    clipper->setStencil(stencil);
    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel)
        clipper->addChild(onLabel);
    if (offLabel)
        clipper->addChild(offLabel);
    // Added last so that the thumb is drawn over both images and their labels.
    clipper->addChild(thumbSprite);
    addChild(clipper);

    // Must come before the two calls below, since both read the size of the mask texture.
    setMaskTexture(maskSprite->getTexture());
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

void ControlSwitchSprite::updateTweenAction(float value, const std::string&)
{
    // With positions of -60 and 0, a value of -75 becomes -60, 12 becomes 0 and -20 stays.
    _sliderXPosition = std::max(_offPosition, std::min(_onPosition, value));
    needsLayout();
}

void ControlSwitchSprite::needsLayout()
{
    const Size on = _onSprite->getContentSize();
    const Size off = _offSprite->getContentSize();
    const Size mask = _maskTexture->getContentSize();
    const float thumbWidth = _thumbSprite->getContentSize().width;
    const float x = _sliderXPosition;

    // The on image's left edge sits at the shift, and the off image begins where the on image
    // ends. The thumb is centred on that seam and covers it at any shift.
    _onSprite->setPosition(Vec2(on.width / 2 + x, on.height / 2));
    _offSprite->setPosition(Vec2(on.width + off.width / 2 + x, off.height / 2));
    _thumbSprite->setPosition(Vec2(on.width + x, mask.height / 2));
    _stencilSprite->setPosition(Vec2(mask.width / 2, mask.height / 2));
    if (_onLabel) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The labels follow their images and are pushed a sixth of the thumb's width away from the
        // thumb, the on label to the left and the off label to the right: 4 units for a thumb 24
        // wide.
        _onLabel->setPosition(Vec2(_onSprite->getPosition().x - thumbWidth / 6, on.height / 2));
    }
    if (_offLabel) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPosition().x + thumbWidth / 6, off.height / 2));
    }
    // This sets a state rather than toggling it, so repeating it on each layout does no harm.
    setFlippedY(true);
}

void ControlSwitchSprite::setMaskTexture(Texture2D* texture)
{
    // Retain comes before release so that setting the same object again cannot free it. The
    // setters below follow the same order, and they swap only the reference: neither the clipping
    // node's children nor the layout is updated.
    KT_SAFE_RETAIN(texture);
    KT_SAFE_RELEASE(_maskTexture);
    _maskTexture = texture;
}

void ControlSwitchSprite::setOnSprite(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_onSprite);
    _onSprite = sprite;
}

void ControlSwitchSprite::setOffSprite(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_offSprite);
    _offSprite = sprite;
}

void ControlSwitchSprite::setThumbSprite(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_thumbSprite);
    _thumbSprite = sprite;
}

void ControlSwitchSprite::setOnLabel(Label* label)
{
    KT_SAFE_RETAIN(label);
    KT_SAFE_RELEASE(_onLabel);
    _onLabel = label;
}

void ControlSwitchSprite::setOffLabel(Label* label)
{
    KT_SAFE_RETAIN(label);
    KT_SAFE_RELEASE(_offLabel);
    _offLabel = label;
}

} // namespace extension
} // namespace kite
