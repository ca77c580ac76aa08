#pragma once
// kite::ui::Slider: a horizontal slider of integer percent 0 to 100: a bar,
// a progress bar drawn over it from the left up to the value, and a ball
// (normal, pressed and disabled sprites in one node) that the finger drags.
// A touch must begin on the ball; then the value follows the finger along
// the bar, and every began and moved step reports a percent-changed event to
// the percent callback, then to the widget's integer event callback. Main
// thread only.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

#include <functional>
#include <string>

namespace kite {

class Sprite;

namespace ui {

class Scale9Sprite;

class Slider : public Widget
{
public:
    // Scripts receive the number.
    enum class EventType
    {
        ON_PERCENTAGE_CHANGED
    };
    typedef std::function<void(Ref*, EventType)> ktSliderCallback;

    Slider();
    ~Slider() override;

    // Autoreleased, or null when init fails.
    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType texType = TextureResType::FILE);
    static Ref* createInstance();

    // An empty name does nothing; another type than a file or a frame keeps
    // the name and loads nothing. A bar image that cannot be loaded leaves
    // its renderer as it was; a ball image leaves that ball sprite empty.
    void loadBarTexture(const std::string& fileName, TextureResType texType = TextureResType::FILE);
    void loadProgressBarTexture(const std::string& fileName, TextureResType texType = TextureResType::FILE);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType texType = TextureResType::FILE);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType texType = TextureResType::FILE);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType = TextureResType::FILE);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::FILE);

    // Clamped to [0, 100]; moves the ball and cuts the progress bar. No event.
    void setPercent(int percent);
    int getPercent() const;

    // Replaces the percent callback; an empty function clears it.
    void addEventListener(const ktSliderCallback& callback);

    // Added to the ball's scale while pressed when there is no pressed ball.
    void setZoomScale(float scale);
    float getZoomScale() const;

    // On: the bar and the progress bar are nine-sliced and the widget keeps
    // its own size; off restores the earlier ignore-size setting.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const;

    // Limited to each renderer's image size before they are stored.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const;
    void setCapInsetProgressBarRebderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRebderer() const;

    // While nine-slicing, ignoring the content size is refused.
    void ignoreContentAdaptWithSize(bool ignore) override;

    // Only the normal ball counts.
    bool hitTest(const Vec2& pt) override;
    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    // The value follows the finger; no highlight change and nothing passed
    // to the parent, so a drag ends with a click wherever it ends.
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // The percent at a point of the slider's node space.
    int getPercentWithBallPos(const Vec2& pt) const;
    void percentChangedEvent();
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();

    Scale9Sprite* _barRenderer;
    Scale9Sprite* _progressBarRenderer;
    Size _barTextureSize;
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer;
    Sprite* _slidBallPressedRenderer;
    Sprite* _slidBallDisabledRenderer;
    Node* _slidBallRenderer;
    float _barLength;
    int _percent;
    bool _scale9Enabled;
    bool _prevIgnoreSize;
    float _zoomScale;
    float _sliderBallNormalTextureScaleX;
    float _sliderBallNormalTextureScaleY;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    ktSliderCallback _eventCallback;
    TextureResType _barTexType;
    TextureResType _progressBarTexType;
    TextureResType _ballNTexType;
    TextureResType _ballPTexType;
    TextureResType _ballDTexType;
    bool _barRendererAdaptDirty;
    bool _progressBarRendererDirty;

    static ObjectFactory::TInfo __Type;

private:
    // One ball sprite's load: an image that cannot be found leaves the
    // sprite empty, never holding a null frame.
    void loadBallSprite(Sprite* renderer, std::string& storedName, TextureResType& storedType,
                        const std::string& name, TextureResType texType);
};

} // namespace ui
} // namespace kite
