/*
 * Joins a hue picker and a saturation and brightness picker into one colour panel, with _hsv as
 * the value they share. A colour set from code is converted to HSV and pushed out to both pickers.
 * A change made in a picker comes back through its VALUE_CHANGED subscription, updates its share
 * of _hsv, recolours the panel and is passed on as the panel's own VALUE_CHANGED. The pickers
 * exist only after init, so code that can run earlier checks them for null.
 */
#include "kite/extensions/controls/ControlColourPicker.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/Log.h"
#include "kite/extensions/controls/ControlHuePicker.h"
#include "kite/extensions/controls/ControlSaturationBrightnessPicker.h"

#include <new>

namespace kite {
namespace extension {

namespace {

const char* const kControlColourPickerSheet = "extensions/KTControlColourPickerSpriteSheet.plist";
const char* const kControlColourPickerTexture = "extensions/KTControlColourPickerSpriteSheet.png";
const int kControlColourPickerBatchCapacity = 29;

} // namespace

ControlColourPicker* ControlColourPicker::create()
{
    return createAutoreleased(new (std::nothrow) ControlColourPicker(),
                              [](ControlColourPicker* picker) { return picker->init(); });
}

ControlColourPicker::ControlColourPicker()
    : _hsv {0, 0, 0}
    , _colourPicker(nullptr)
    , _huePicker(nullptr)
    , _background(nullptr)
{
}

ControlColourPicker::~ControlColourPicker()
{
    KT_SAFE_RELEASE(_background);
    KT_SAFE_RELEASE(_huePicker);
    KT_SAFE_RELEASE(_colourPicker);
}

bool ControlColourPicker::init()
{
    if (!Control::init())
        return false;
    // The frames have to be registered before anything is built from them: the background below is
    // asked for by its frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kControlColourPickerSheet);
    SpriteBatchNode* batch = SpriteBatchNode::create(kControlColourPickerTexture, kControlColourPickerBatchCapacity);
    if (!batch) {
        log("ControlColourPicker: cannot load %s", kControlColourPickerTexture);
        return false;
    }
    addChild(batch);
    _hsv = HSV {0, 0, 0};

    Sprite* background = ControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", batch,
                                                                         Vec2::ZERO, Vec2(0.5f, 0.5f));
    if (!background) {
        log("ControlColourPicker: %s has no panel background", kControlColourPickerSheet);
        return false;
    }
    // The panel takes its own reference here, which the destructor gives back.
    setBackground(background);
    const Size size = background->getContentSize();
    // The background is anchored at its middle, so half its size off its position gives the lower
    // left corner. At (0, 0) and 200 by 160 the corner is (-100, -80), which puts the hue picker
    // at (-92, -72) and the other at (-72, -52).
    const Vec2 corner = background->getPosition() - Vec2(size.width / 2, size.height / 2);

    // Each child keeps one reference of the panel's besides its parent's.
    _huePicker = new (std::nothrow) ControlHuePicker();
    _colourPicker = new (std::nothrow) ControlSaturationBrightnessPicker();
    // A failure here can leave either picker allocated but not set up. Both are already in their
    // members, so the destructor releases them and this path needs no cleanup.
    if (!_huePicker || !_huePicker->initWithTargetAndPos(batch, corner + Vec2(8, 8)) || !_colourPicker || !_colourPicker->initWithTargetAndPos(batch, corner + Vec2(28, 28))) {
        log("ControlColourPicker: %s lacks a picker's frames", kControlColourPickerSheet);
        return false;
    }

    _huePicker->addTargetWithActionForControlEvents(
        this, kt_control_selector(ControlColourPicker::hueSliderValueChanged), EventType::VALUE_CHANGED);
    _colourPicker->addTargetWithActionForControlEvents(
        this, kt_control_selector(ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);

    updateHueAndControlPicker();
    addChild(_huePicker);
    addChild(_colourPicker);
    setContentSize(background->getContentSize());
    return true;
}

// Swaps the reference only. Subscribing to the picker's events and adding it as a child are done
// in init, so a replacement passed in here gets neither from this call.
void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker)
{
    KT_SAFE_RETAIN(picker);
    KT_SAFE_RELEASE(_colourPicker);
    _colourPicker = picker;
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker)
{
    KT_SAFE_RETAIN(picker);
    KT_SAFE_RELEASE(_huePicker);
    _huePicker = picker;
}

void ControlColourPicker::setBackground(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_background);
    _background = sprite;
}

void ControlColourPicker::setColor(const Color3B& color)
{
    // The base keeps the exact bytes given; only _hsv goes through the conversion. This method
    // itself sends no VALUE_CHANGED.
    Control::setColor(color);
    RGBA rgba;
    // Dividing by 255.0 brings the channels into 0 to 1 in floating point: (255, 128, 0) becomes
    // about (1, 0.502, 0). An integer divisor would cut everything below 255 to 0.
    rgba.r = color.r / 255.0;
    rgba.g = color.g / 255.0;
    rgba.b = color.b / 255.0;
    rgba.a = 1.0;
    _hsv = ControlUtils::HSVfromRGB(rgba);
    updateHueAndControlPicker();
}

void ControlColourPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_huePicker)
        _huePicker->setEnabled(enabled);
    if (_colourPicker)
        _colourPicker->setEnabled(enabled);
}

bool ControlColourPicker::onTouchBegan(Touch*, Event*)
{
    // The panel claims no touch itself; dragging is left to the two pickers, which are controls in
    // their own right.
    return false;
}

void ControlColourPicker::updateHueAndControlPicker()
{
    // A picker made by its constructor alone has neither part.
    if (!_huePicker || !_colourPicker)
        return;
    _huePicker->setHue(static_cast<float>(_hsv.h));
    _colourPicker->updateWithHSV(_hsv);
    // The hue handler leaves this call out, since a new hue does not change the saturation or
    // brightness.
    _colourPicker->updateDraggerWithHSV(_hsv);
}

void ControlColourPicker::updateNodeColour()
{
    const RGBA rgb = ControlUtils::RGBfromHSV(_hsv);
    // The base version is called on purpose. The override would rebuild _hsv from rounded bytes
    // and lose data: hue 200 with saturation 0 and brightness 0.5 becomes the grey 127, from which
    // no hue can be recovered. The casts cut fractions off, so 127.5 becomes 127.
    Control::setColor(Color3B(static_cast<GLubyte>(rgb.r * 255), static_cast<GLubyte>(rgb.g * 255),
                              static_cast<GLubyte>(rgb.b * 255)));
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, EventType)
{
    // Scripts may name any sender: only a hue picker has a hue.
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker)
        return;
    _hsv.h = picker->getHue();
    updateNodeColour();
    // Sent after the recolouring, so subscribers read the new colour. The pickers are refreshed
    // afterwards from _hsv, so a subscriber that calls setColor here has its value shown, not the
    // dragged one.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    if (_huePicker)
        _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker)
        _colourPicker->updateWithHSV(_hsv);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, EventType)
{
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker)
        return;
    // Hue stays as it was, so the hue picker needs no refresh, and the sender already shows the
    // values read from it.
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
    updateNodeColour();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace extension
} // namespace kite
