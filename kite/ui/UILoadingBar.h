#pragma once
// kite::ui::LoadingBar: a progress bar showing the part of one image that a
// percentage asks for, growing from the left or from the right edge. Without
// nine-slicing the image is cut by shortening its texture rectangle; with
// nine-slicing it is a nine-sliced image as wide as the percentage of the
// full length. No events, no touches. Main thread only.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

#include <string>

namespace kite {
namespace ui {

class Scale9Sprite;

class LoadingBar : public Widget
{
public:
    // Scripts pass the numbers.
    enum class Direction
    {
        LEFT,
        RIGHT
    };

    LoadingBar();
    ~LoadingBar() override;

    // Autoreleased, or null when init fails.
    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage);
    static Ref* createInstance();

    // An empty name does nothing; an image that cannot be loaded leaves the
    // bar as it was.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::FILE);

    // Clamped to [0, 100]; a value that is not a number is ignored.
    void setPercent(float percent);
    float getPercent() const;

    void setDirection(Direction direction);
    Direction getDirection() const;

    // On: the bar is nine-sliced and the widget keeps its own size; off
    // restores the earlier ignore-size setting.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const;

    // Limited to the image's size before they are stored.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const;

    // While nine-slicing, ignoring the content size is refused.
    void ignoreContentAdaptWithSize(bool ignore) override;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // Cuts the image (or sizes the nine-sliced bar) to the percentage.
    void updateProgressBar();
    // Fits the renderer to the widget's size and places it at its edge.
    void barRendererScaleChangedWithSize();

    Direction _direction;
    float _percent;
    float _totalLength;
    Scale9Sprite* _barRenderer;
    TextureResType _renderBarTexType;
    Size _barRendererTextureSize;
    bool _scale9Enabled;
    bool _prevIgnoreSize;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty;

    static ObjectFactory::TInfo __Type;

private:
    // The renderer's anchor at the bar's growing edge, and the image
    // mirrored for a bar growing from the right (without nine-slicing).
    void applyDirectionToRenderer();
    // At the growing edge, halfway up.
    void placeRenderer();
};

namespace detail {

// Cuts a nine-slice renderer's source sprite, when it has one, to the
// fraction of the image's width: the texture rectangle keeps its origin,
// height and rotation. Bars and sliders show their progress so while not
// nine-slicing.
void cutBarSprite(Scale9Sprite* renderer, float fraction, float textureWidth);

} // namespace detail

} // namespace ui
} // namespace kite
