#pragma once
// What a control switch draws: the mask image (flipped vertically) as a
// window, and behind it a strip of the on image, the thumb and the off image,
// with optional labels, clipped to the mask and shifted sideways between the
// off position and the on position (0).

#include "kite/2d/actions/interval/ActionTweenDelegate.h"
#include "kite/2d/sprite/Sprite.h"

namespace kite {

class Label;
class Texture2D;

namespace extension {

class ControlSwitchSprite : public Sprite, public ActionTweenDelegate
{
public:
    // Autoreleased, or null when a sprite is missing (labels may be null).
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel);

    ControlSwitchSprite();
    ~ControlSwitchSprite() override;

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    // The tween's value, held between the off and on positions; the key is
    // not looked at.
    void updateTweenAction(float value, const std::string& key) override;
    virtual float getOnPosition() const { return _onPosition; }
    virtual void setOnPosition(float position) { _onPosition = position; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float position) { _offPosition = position; }
    virtual Texture2D* getMaskTexture() const { return _maskTexture; }
    virtual void setMaskTexture(Texture2D* texture);
    virtual unsigned int getTextureLocation() const { return _textureLocation; }
    virtual void setTextureLocation(unsigned int location) { _textureLocation = location; }
    virtual unsigned int getMaskLocation() const { return _maskLocation; }
    virtual void setMaskLocation(unsigned int location) { _maskLocation = location; }
    virtual Sprite* getOnSprite() const { return _onSprite; }
    virtual void setOnSprite(Sprite* sprite);
    virtual Sprite* getOffSprite() const { return _offSprite; }
    virtual void setOffSprite(Sprite* sprite);
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Label* getOnLabel() const { return _onLabel; }
    virtual void setOnLabel(Label* label);
    virtual Label* getOffLabel() const { return _offLabel; }
    virtual void setOffLabel(Label* label);

    float getSliderXPosition() const { return _sliderXPosition; }
    // Stores the shift as given; callers hold it to the positions.
    void setSliderXPosition(float position) { _sliderXPosition = position; }
    // Places the strip for the current shift.
    void needsLayout();

protected:
    float _sliderXPosition;
    float _onPosition;
    float _offPosition;
    Texture2D* _maskTexture;
    unsigned int _textureLocation;
    unsigned int _maskLocation;
    Sprite* _onSprite;
    Sprite* _offSprite;
    Sprite* _thumbSprite;
    Label* _onLabel;
    Label* _offLabel;
    Sprite* _stencilSprite;
};

} // namespace extension
} // namespace kite
