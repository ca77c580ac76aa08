#pragma once
// The hue ring of the colour picker: a slider on a ring around (-10, 0) of
// the panel's node space (radius 59 to 80) sets the hue; hue 0 is at the
// ring's left, 90 at its bottom. Its sprites go into the target node it is
// made for (the panel's batch). Touches on the ring send VALUE_CHANGED.

#include "kite/extensions/controls/Control.h"

namespace kite {

class Sprite;

namespace extension {

class ControlHuePicker : public Control
{
public:
    // Autoreleased, or null when a frame of the sheet is missing.
    static ControlHuePicker* create(Node* target, Vec2 pos);

    ControlHuePicker();
    ~ControlHuePicker() override;

    // Puts the ring's lower-left corner at pos; false when a frame is missing.
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    virtual float getHue() const { return _hue; }
    virtual void setHue(float hueValue);
    virtual float getHuePercentage() const { return _huePercentage; }
    // A fraction of a turn; places the slider on the ring.
    virtual void setHuePercentage(float hueValueInPercent);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual Vec2 getStartPos() const { return _startPos; }

    // Dims the slider while disabled.
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    // The hue of the direction from the ring's centre; sends VALUE_CHANGED.
    void updateSliderPosition(Vec2 location);
    // True, after updating, for a location on the ring.
    bool checkSliderPosition(Vec2 location);

    float _hue;
    float _huePercentage;
    Sprite* _background;
    Sprite* _slider;
    Vec2 _startPos;
};

} // namespace extension
} // namespace kite
