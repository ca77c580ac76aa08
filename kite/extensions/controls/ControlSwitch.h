#pragma once
// An on/off switch: a strip that slides behind a mask window. Dragging moves
// the strip with the finger, releasing snaps it on or off over 0.2 s, a tap
// toggles, and a cancelled touch ends like a release. Every setOn sends
// VALUE_CHANGED.

#include "kite/extensions/controls/Control.h"

namespace kite {

class Label;
class Sprite;

namespace extension {

class ControlSwitchSprite;

class ControlSwitch : public Control
{
public:
    // Autoreleased, or null when a sprite is missing (labels may be null).
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    ControlSwitch();
    ~ControlSwitch() override;

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    void setOn(bool isOn);
    // Sends VALUE_CHANGED at once, also for an unchanged state.
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

    // Stores the flag and dims the strip; the state stays as it is.
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The touch in the switch's node space.
    Vec2 locationFromTouch(Touch* touch);

protected:
    void finishTouch(Touch* touch);

    ControlSwitchSprite* _switchSprite;
    float _initialTouchXPosition;
    bool _moved;
    bool _on;
};

} // namespace extension
} // namespace kite
