#pragma once
// kite::ui::CheckBox: a widget that toggles between selected and unselected
// each time a tap is released inside it, drawn with up to five sprites: the
// box, the box while pressed, the check mark (front cross) and disabled
// versions of the box and the mark. Each toggle goes to the selection
// callback, then to the widget's integer event callback. Main thread only.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

#include <functional>
#include <string>

namespace kite {

class Sprite;

namespace ui {

class CheckBox : public Widget
{
public:
    // Scripts receive the numbers.
    enum class EventType
    {
        SELECTED,
        UNSELECTED
    };
    typedef std::function<void(Ref*, CheckBox::EventType)> ktCheckBoxCallback;

    CheckBox();
    ~CheckBox() override;

    // Autoreleased, or null when init fails.
    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::FILE);
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::FILE);
    static Ref* createInstance();

    // The five loads below, in this order.
    void loadTextures(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::FILE);
    // An empty name, or the name and kind already loaded, change nothing. An
    // image that cannot be loaded leaves its sprite empty with nothing
    // recorded as loaded. The box gives the widget its size when it ignores
    // its content size.
    void loadTextureBackGround(const std::string& backGround, TextureResType type = TextureResType::FILE);
    void loadTextureBackGroundSelected(const std::string& backGroundSelected,
                                       TextureResType texType = TextureResType::FILE);
    void loadTextureFrontCross(const std::string& cross, TextureResType texType = TextureResType::FILE);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled,
                                       TextureResType texType = TextureResType::FILE);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled,
                                       TextureResType texType = TextureResType::FILE);

    // Shows or hides the mark; sends no event.
    void setSelected(bool selected);
    bool isSelected() const;

    // Replaces the selection callback; an empty function clears it.
    void addEventListener(const ktCheckBoxCallback& callback);

    // Added to the scales of the box and the mark while pressed when there is
    // no pressed box.
    void setZoomScale(float scale);
    float getZoomScale() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    std::string getDescription() const override;

    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::FILE);

protected:
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void onSizeChanged() override;
    void adaptRenderers() override;

    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Sprite* _backGroundBoxRenderer;
    Sprite* _backGroundSelectedBoxRenderer;
    Sprite* _frontCrossRenderer;
    Sprite* _backGroundBoxDisabledRenderer;
    Sprite* _frontCrossDisabledRenderer;
    bool _isSelected;

    ktCheckBoxCallback _checkBoxEventCallback;

    TextureResType _backGroundTexType;
    TextureResType _backGroundSelectedTexType;
    TextureResType _frontCrossTexType;
    TextureResType _backGroundDisabledTexType;
    TextureResType _frontCrossDisabledTexType;

    float _zoomScale;
    float _backgroundTextureScaleX;
    float _backgroundTextureScaleY;

    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;

    bool _backGroundBoxRendererAdaptDirty;
    bool _backGroundSelectedBoxRendererAdaptDirty;
    bool _frontCrossRendererAdaptDirty;
    bool _backGroundBoxDisabledRendererAdaptDirty;
    bool _frontCrossDisabledRendererAdaptDirty;

    static ObjectFactory::TInfo __Type;

private:
    // One renderer's load; false when nothing changed.
    bool loadRendererTexture(Sprite* renderer, std::string& storedName, TextureResType& storedType,
                             const std::string& name, TextureResType texType);
    // Fits one renderer to the widget's size; returns the scale it took.
    Vec2 fitRenderer(Sprite* renderer);
    void sendSelectionEvent(EventType type);
};

} // namespace ui
} // namespace kite
