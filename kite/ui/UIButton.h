#pragma once
// A widget showing one of three images (normal, pressed, disabled), each a
// nine-slice sprite, with an optional text title on top; it can zoom while
// pressed. Taps arrive through the widget's touch and click callbacks.

#include "kite/base/ObjectFactory.h"
#include "kite/base/Types.h"
#include "kite/math/Geometry.h"
#include "kite/ui/UIWidget.h"

#include <string>

namespace kite {

class Label;
class SpriteFrame;

namespace ui {

class Scale9Sprite;

class Button : public Widget
{
public:
    Button();
    ~Button() override;

    // A new autoreleased button, or null when init() fails.
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::FILE);
    // For the object factory.
    static Ref* createInstance();

    // The three loads below with one type. An empty name loads nothing.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled = "",
                      TextureResType texType = TextureResType::FILE);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::FILE);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::FILE);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::FILE);
    void loadTexturePressed(SpriteFrame* pressedSpriteFrame);
    void loadTextureDisabled(SpriteFrame* disabledSpriteFrame);

    // Cap insets are limited to the texture of their look before they are kept.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const;
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    const Rect& getCapInsetsPressedRenderer() const;
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsDisabledRenderer() const;

    virtual void setScale9Enabled(bool enable);
    bool isScale9Enabled() const;

    // On: with a pressed image, the pressed image and the title zoom in over
    // a short animation.
    void setPressedActionEnabled(bool enabled);
    // Added to the scales while pressed.
    void setZoomScale(float scale);
    float getZoomScale() const;

    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;

    // The title; every setter makes the label on first use.
    Label* getTitleRenderer() const;
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    // The path of an existing font file makes a TrueType title; any other
    // name is a system font name.
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage = "",
                      const std::string& disableImage = "", TextureResType texType = TextureResType::FILE);

    virtual Size getNormalTextureSize() const;
    // The larger of the title's and the normal image's sizes on each axis.
    virtual Size getNormalSize() const;

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void setupNormalTexture(bool loaded);
    void setupPressedTexture(bool loaded);
    void setupDisabledTexture(bool loaded);
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();
    void updateContentSize();
    // Stops the images' zoom and gives them their texture scales back.
    void restoreImageScales();
    // Stops the title's zoom and gives it scale 1.
    void unzoomTitle();
    void createTitleRendererIfNull();

    // Loads a named image into the renderer; false when the name gives no
    // image, and the renderer is then left empty.
    bool loadRendererImage(Scale9Sprite*& renderer, const std::string& name, TextureResType texType);
    bool loadRendererFrame(Scale9Sprite*& renderer, SpriteFrame* frame);
    // Puts an empty renderer in place of one that holds an image.
    void emptyRenderer(Scale9Sprite*& renderer);

    enum
    {
        FONT_KIND_SYSTEM = 0,
        FONT_KIND_TTF = 1
    };

    Scale9Sprite* _buttonNormalRenderer;
    Scale9Sprite* _buttonClickedRenderer;
    Scale9Sprite* _buttonDisabledRenderer;
    Label* _titleRenderer;

    float _zoomScale;
    bool _prevIgnoreSize;
    bool _scale9Enabled;
    bool _pressedActionEnabled;

    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;

    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;

    float _normalTextureScaleXInSize;
    float _normalTextureScaleYInSize;
    float _pressedTextureScaleXInSize;
    float _pressedTextureScaleYInSize;

    bool _normalTextureLoaded;
    bool _pressedTextureLoaded;
    bool _disabledTextureLoaded;
    bool _normalTextureAdaptDirty;
    bool _pressedTextureAdaptDirty;
    bool _disabledTextureAdaptDirty;

    int _fontSize;
    int _type;

private:
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;
};

} // namespace ui
} // namespace kite
