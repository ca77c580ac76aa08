#pragma once
// The horizontal slider of the controls: a background bar, a progress bar
// cropped at the thumb and a thumb that follows the finger, swapped for the
// selected thumb while held. Touches set values within the allowed range,
// which setMinimumValue and setMaximumValue move along with the value range.
// Every setValue sends VALUE_CHANGED.

#include "kite/extensions/controls/Control.h"

#include <string>

namespace kite {

class Sprite;

namespace extension {

class ControlSlider : public Control
{
public:
    // Each creator returns the slider autoreleased, or null when a sprite is
    // missing (a file that cannot be loaded gives none).
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb);
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile, const std::string& selectedThumbFile);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);

    ControlSlider();
    ~ControlSlider() override;

    // The selected thumb is a grey copy of the thumb's image.
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb);
    // False when a sprite is null.
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);

    // Also the maximum allowed value; a minimum not below it becomes one less.
    virtual void setMaximumValue(float value);
    // Held to [minimum, maximum]; the allowed range is not looked at.
    virtual void setValue(float value);
    // Also the minimum allowed value; a maximum not above it becomes one more.
    virtual void setMinimumValue(float value);
    virtual float getValue() const { return _value; }
    virtual float getMinimumValue() const { return _minimumValue; }
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { _minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { _maximumAllowedValue = value; }
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    // Dims the thumb while disabled.
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box widened by half a thumb at each end.
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the hold like a release, without the release's final value.
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The touch in node space, x held to the background's width (0 without
    // a background).
    Vec2 locationFromTouch(Touch* touch);

protected:
    void sliderBegan(Vec2 location);
    void sliderMoved(Vec2 location);
    void sliderEnded(Vec2 location);
    float valueForLocation(Vec2 location) const;
    // Thumb shown, selected thumb hidden, not selected.
    void releaseThumb();
    // Whether the four sprites are there (the slider is laid out and touched
    // only then).
    bool hasAllSprites() const;
    // The background's content width; 0 without a background.
    float trackLength() const;

    float _value;
    float _minimumValue;
    float _maximumValue;
    float _minimumAllowedValue;
    float _maximumAllowedValue;
    Sprite* _thumbSprite;
    Sprite* _selectedThumbSprite;
    Sprite* _progressSprite;
    Sprite* _backgroundSprite;
};

} // namespace extension
} // namespace kite
