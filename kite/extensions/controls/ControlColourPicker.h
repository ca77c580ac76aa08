#pragma once
// A colour panel: a hue ring and a saturation/brightness field over one
// background, all drawn from the sheet "extensions/KTControlColourPickerSpriteSheet.plist"
// through one batch. The chosen colour is kept as HSV and as the panel's node
// colour; either child changing it sends the panel's VALUE_CHANGED. The
// children take the touches.

#include "kite/extensions/controls/Control.h"
#include "kite/extensions/controls/ControlUtils.h"

namespace kite {

class Sprite;

namespace extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

class ControlColourPicker : public Control
{
public:
    // Autoreleased, or null when the sheet or one of its frames is missing.
    static ControlColourPicker* create();

    ControlColourPicker();
    ~ControlColourPicker() override;

    bool init() override;

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    // Takes the colour and moves both children to it; sends nothing.
    void setColor(const Color3B& color) override;
    // Enables or disables both children too.
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;

    HSV getCurrentColour() const { return _hsv; }

    void hueSliderValueChanged(Ref* sender, EventType controlEvent);
    void colourSliderValueChanged(Ref* sender, EventType controlEvent);

protected:
    void updateHueAndControlPicker();
    // The node colour of the current HSV, without moving the children.
    void updateNodeColour();

    HSV _hsv;
    ControlSaturationBrightnessPicker* _colourPicker;
    ControlHuePicker* _huePicker;
    Sprite* _background;
};

} // namespace extension
} // namespace kite
