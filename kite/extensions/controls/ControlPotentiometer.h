#pragma once
// A rotary knob: a track, a radial progress timer that fills with the value
// and a thumb turned with it. Dragging around the centre turns it: a full
// clockwise turn crosses the whole range. Every setValue sends
// VALUE_CHANGED.

#include "kite/extensions/controls/Control.h"

#include <string>

namespace kite {

class ProgressTimer;
class Sprite;

namespace extension {

class ControlPotentiometer : public Control
{
public:
    // Autoreleased, or null when an image cannot be loaded.
    static ControlPotentiometer* create(const std::string& trackFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    ControlPotentiometer();
    ~ControlPotentiometer() override;

    // False when a sprite or the progress timer is null.
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* progressTimer);
    virtual Vec2 getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(Vec2 location) { _previousLocation = location; }

    // Dims the thumb while disabled.
    void setEnabled(bool enabled) override;
    // Strictly within half the smaller side of the progress timer's position.
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the turn like a release.
    void onTouchCancelled(Touch* touch, Event* event) override;

    // Held to [minimum, maximum]; fills the progress and turns the thumb.
    void setValue(float value);
    float getValue() const { return _value; }
    // A maximum not above the new minimum becomes one more.
    void setMinimumValue(float minimum);
    float getMinimumValue() const { return _minimumValue; }
    // A minimum not below the new maximum becomes one less.
    void setMaximumValue(float maximum);
    float getMaximumValue() const { return _maximumValue; }

    float distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2);
    // The clockwise turn in degrees from line B to line A, each measured
    // from the y axis.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA, Vec2 endLineA,
                                                                             Vec2 beginLineB, Vec2 endLineB);

protected:
    void potentiometerBegan(Vec2 location);
    void potentiometerMoved(Vec2 location);
    void potentiometerEnded(Vec2 location);

    float _value;
    float _minimumValue;
    float _maximumValue;
    Sprite* _thumbSprite;
    ProgressTimer* _progressTimer;
    Vec2 _previousLocation;
};

} // namespace extension
} // namespace kite
