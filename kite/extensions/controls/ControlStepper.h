#pragma once
// A minus half and a plus half that step a value down or up: a tap steps
// once when the finger lifts, a held half repeats the step, every 0.45 s for
// the first four steps and every 0.15 s after. The value stays within
// [minimum, maximum] or, wrapping, jumps to the other bound. Changes send
// VALUE_CHANGED.

#include "kite/extensions/controls/Control.h"

namespace kite {

class Label;
class Sprite;

namespace extension {

class ControlStepper : public Control
{
public:
    enum class Part : int
    {
        MINUS = 0,
        PLUS = 1,
        NONE = 2,
    };

    // Autoreleased, or null when a sprite is missing.
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    ControlStepper();
    ~ControlStepper() override;

    // False when a sprite is null.
    virtual bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    virtual void setWraps(bool wraps);
    // Neither bound is checked against the other.
    virtual void setMinimumValue(double minimum);
    virtual void setMaximumValue(double maximum);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    virtual void setStepValue(double step) { _stepValue = step; }
    // Held to the bounds (or wrapped), the labels greyed at a bound; the event
    // goes out, when asked, also for an unchanged value.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    // One autorepeat tick.
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Stops the autorepeat and the pressed look; no final step.
    void onTouchCancelled(Touch* touch, Event* event) override;

    bool getWraps() const { return _wraps; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    Part getTouchedPart() const { return _touchedPart; }

    void startAutorepeat();
    void stopAutorepeat();
    // Chooses the half under a node-space location; a half at its bound is
    // never chosen.
    void updateLayoutUsingTouchLocation(Vec2 location);

protected:
    // Both halves white.
    void releaseHalves();
    // The colours of the two labels, where there are labels.
    void colourLabels(const Color3B& minus, const Color3B& plus);

    double _value;
    bool _continuous;
    bool _autorepeat;
    bool _wraps;
    double _minimumValue;
    double _maximumValue;
    double _stepValue;
    bool _touchInsideFlag;
    Part _touchedPart;
    int _autorepeatCount;
    Sprite* _minusSprite;
    Sprite* _plusSprite;
    Label* _minusLabel;
    Label* _plusLabel;
};

} // namespace extension
} // namespace kite
