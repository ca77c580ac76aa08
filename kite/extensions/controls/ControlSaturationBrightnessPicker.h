#pragma once
// The colour field of the colour picker: a disc tinted with the current hue
// on which a dragger sets saturation (right to left) and brightness (bottom
// to top) from a square box inside it. Its sprites go into the target node it
// is made for (the panel's batch); the picker holds a reference to each, so
// they outlive a target let go before it. Touches on the disc send
// VALUE_CHANGED.

#include "kite/extensions/controls/Control.h"
#include "kite/extensions/controls/ControlUtils.h"

namespace kite {

class Sprite;

namespace extension {

class ControlSaturationBrightnessPicker : public Control
{
public:
    // Autoreleased, or null when a frame of the sheet is missing.
    static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);

    ControlSaturationBrightnessPicker();
    ~ControlSaturationBrightnessPicker() override;

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual Vec2 getStartPos() const { return _startPos; }
    // Puts the field's lower-left corner at pos; false when a frame is missing.
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    // Tints the field with the hue at full saturation and value.
    virtual void updateWithHSV(HSV hsv);
    // Places the dragger for the saturation and value.
    virtual void updateDraggerWithHSV(HSV hsv);

    // Dims the dragger while disabled.
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    // The dragger stays on the disc; the values come from the box.
    void updateSliderPosition(Vec2 sliderPosition);
    // True, after updating and sending, for a location on the disc.
    bool checkSliderPosition(Vec2 location);

    float _saturation;
    float _brightness;
    Sprite* _background;
    Sprite* _overlay;
    Sprite* _shadow;
    Sprite* _slider;
    Vec2 _startPos;
    int _boxPos;
    int _boxSize;
};

} // namespace extension
} // namespace kite
