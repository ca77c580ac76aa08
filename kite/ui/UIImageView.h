#pragma once
// kite::ui::ImageView: a widget showing one image from a file or a sprite
// frame, at its own size, stretched to the widget's size, or nine-sliced with
// cap insets. Its renderer is one nine-slice sprite. It takes no touches of
// its own. Main thread only.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

#include <string>

namespace kite {
namespace ui {

class Scale9Sprite;

class ImageView : public Widget
{
public:
    ImageView();
    ~ImageView() override;

    // Autoreleased, or null when init fails.
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::FILE);
    static Ref* createInstance();

    // An empty name, or the name and kind already loaded, change nothing. A
    // file or frame that cannot be loaded leaves the view empty with nothing
    // recorded as loaded, so the same name may be tried again.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::FILE);

    // Shows a part of the image; only while not nine-slicing.
    void setTextureRect(const Rect& rect);

    // On: the image stretches to the widget's size by its cap insets, and the
    // widget keeps its own size; off restores the earlier ignore-size setting.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const;

    // Limited to the image's size before they are stored.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const;

    // While nine-slicing, ignoring the content size is refused.
    void ignoreContentAdaptWithSize(bool ignore) override;

    std::string getDescription() const override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::FILE);

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void imageTextureScaleChangedWithSize();

    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    bool _scale9Enabled;
    bool _prevIgnoreSize;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer;
    std::string _textureFile;
    TextureResType _imageTexType;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty;

    static ObjectFactory::TInfo __Type;

private:
    // Swaps the renderer for an empty one, so a failed load shows nothing.
    void emptyRenderer();
};

} // namespace ui
} // namespace kite
