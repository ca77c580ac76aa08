#pragma once
// The push button of the controls: a title label in front of a nine-slice
// background, both chosen per state from tables (a state without an entry
// shows the NORMAL one), per-state title texts and colours. It highlights
// and zooms while a held touch is on it and sends the eight touch events.
// Its size follows its title plus margins unless a preferred size is set.

#include "kite/base/Map.h"
#include "kite/base/Types.h"
#include "kite/extensions/controls/Control.h"

#include <string>
#include <unordered_map>

namespace kite {

class SpriteFrame;

namespace ui {
class Scale9Sprite;
}

namespace extension {

class ControlButton : public Control
{
public:
    // Every creator returns the button autoreleased, or null when its
    // initialiser fails (a null label or background).
    static ControlButton* create();
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(ui::Scale9Sprite* sprite);

    ControlButton();
    ~ControlButton() override;

    bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);

    // ---- per-state tables ----------------------------------------------------------------

    virtual std::string getTitleForState(State state);
    // An empty title erases the state's title.
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    // Null erases the state's label.
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    // Null erases the state's background.
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

    // ---- look -------------------------------------------------------------------------------

    virtual void setMargins(int marginH, int marginV);
    virtual Color3B getCurrentTitleColor() const { return _currentTitleColor; }
    const std::string& getCurrentTitle() const { return _currentTitle; }
    virtual Node* getTitleLabel() { return _titleLabel; }
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() { return _backgroundSprite; }
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    // (0, 0) lets the background follow the title again.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& point);
    virtual int getVerticalMargin() const { return _marginV; }
    virtual int getHorizontalOrigin() const { return _marginH; }
    bool isPushed() const { return _isPushed; }
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    void setAdjustBackgroundImage(bool adjust);

    // ---- control ------------------------------------------------------------------------------

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    // The tag of the highlight zoom action.
    static const int kZoomActionTag = static_cast<int>(0xCCCB0001);

protected:
    bool _isPushed;
    bool _parentInited;
    bool _doesAdjustBackgroundImage;
    std::string _currentTitle;
    Color3B _currentTitleColor;
    Node* _titleLabel;
    ui::Scale9Sprite* _backgroundSprite;
    Size _preferredSize;
    bool _zoomOnTouchDown;
    float _scaleRatio;
    Vec2 _labelAnchorPoint;
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;
    int _marginV;
    int _marginH;
};

} // namespace extension
} // namespace kite
