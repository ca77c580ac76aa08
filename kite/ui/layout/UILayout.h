#pragma once
// The container widget. Its children are placed by the manager of its layout
// type (absolute: left where they are; vertical, horizontal, relative),
// lazily: a change marks the layout dirty and the pass runs when it is next
// visited, at most once a frame. It can clip its children to its own
// rectangle, by the stencil buffer or by the scissor test, nested to any
// depth with the GL state put back after it; and it can draw a background: a
// solid colour or a two-colour gradient, and an image (nine-sliced or not)
// over the colour.

#include <GLES2/gl2.h>

#include <functional>
#include <new>
#include <string>

#include "kite/2d/draw/StencilClippingLevel.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GroupCommand.h"
#include "kite/ui/layout/UILayoutManager.h"
#include "kite/ui/UIWidget.h"

namespace kite {

class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui {

class Scale9Sprite;

class Layout : public Widget, public LayoutProtocol
{
public:
    enum class Type
    {
        ABSOLUTE,
        VERTICAL,
        HORIZONTAL,
        RELATIVE
    };

    enum class ClippingType
    {
        STENCIL,
        SCISSOR
    };

    enum class BackGroundColorType
    {
        NONE,
        SOLID,
        GRADIENT
    };

    Layout();
    ~Layout() override;

    // A new autoreleased layout, or null when init() fails.
    static Layout* create();
    // The object factory's creator: create().
    static Ref* createInstance();

    // ---- children ----------------------------------------------------------------

    // A widget child lacking a parameter for the layout type gets one; the
    // layout is marked dirty.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // ---- clipping ----------------------------------------------------------------

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const;
    // Switching keeps the enabled state; the stencil node exists only for the
    // stencil type.
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const;
    // The scissor rectangle in world points, within every clipping layout
    // above; cached until the size changes or the layout enters again.
    const Rect& getClippingRect();

    // ---- layout ------------------------------------------------------------------

    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const;
    // Marks the layout dirty: the pass runs at the next visit.
    void requestDoLayout();
    // Marks the layout dirty and runs the pass now.
    virtual void forceDoLayout();
    // The pass, when dirty: sorts the children and runs the type's manager.
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override;
    const Vector<Node*>& getLayoutElements() const override;

    // ---- background --------------------------------------------------------------

    // The image over the colour, centred; an empty name is ignored.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::FILE);
    void removeBackGroundImage();
    // Nine-sliced, the image takes the layout's size.
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const;
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const;
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const;
    void setBackGroundImageOpacity(GLubyte opacity);
    GLubyte getBackGroundImageOpacity() const;
    // The image's size once loaded.
    const Size& getBackGroundImageTextureSize() const;

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const;
    // The solid colour.
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const;
    // The gradient's colours.
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const;
    const Color3B& getBackGroundEndColor() const;
    // The opacity of the solid and the gradient layer.
    void setBackGroundColorOpacity(GLubyte opacity);
    GLubyte getBackGroundColorOpacity() const;
    // The gradient's direction.
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const;

    // ---- focus -------------------------------------------------------------------

    // Moving past the last child wraps to the first, and back.
    void setLoopFocus(bool loop);
    bool isLoopFocus() const;
    // The focus arriving at the layout goes on to one of its children.
    void setPassFocusToChild(bool pass);
    bool isPassFocusToChild() const;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // ---- node --------------------------------------------------------------------

    std::string getDescription() const override;
    void onEnter() override;
    void onExit() override;
    // Nothing when hidden; else the layout pass when dirty, then the drawing,
    // clipped when clipping is on.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    bool init() override;

    // Picks the child a focus arriving at the layout goes to: a child index.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

protected:
    bool isLayoutContainer() const override { return true; }
    bool isClippingLayout() const override { return isClippingEnabled(); }
    void onSizeChanged() override;

    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // A layout parameter for the layout type, when the widget lacks one.
    void supplyTheLayoutParameterLackToChild(Widget* child);
    // The image sprite, empty, not nine-sliced.
    void addBackGroundImage();
    void updateBackGroundImageColor();
    void updateBackGroundImageOpacity();
    void addBackGroundColorLayer();
    void removeBackGroundColorLayers(BackGroundColorType type);

    void setStencilClippingSize(const Size& size);
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // The nearest clipping layout above, walking up while parents are layouts.
    void setClippingParent();

    // Render-time steps of the clipping commands.
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    // ---- focus search ------------------------------------------------------------

    // The next focus-enabled child after current (wrapping with loop focus,
    // else leaving the layout); the previous one for the mirror move.
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    // The child a focus arriving at the layout goes to; the layout itself
    // when no child may take it.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    // True when a move in the direction leaves every enclosing layout from the widget.
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    // True when the first enclosing layout with loop focus wraps along the direction.
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    bool checkFocusEnabledChild() const;
    // The first widget child at the index or later, else the first one before
    // it; null when the layout holds no widget.
    Widget* getChildWidgetByIndex(long index) const;
    // Depth first: the first widget that is not a layout.
    Widget* findFirstNonLayoutWidget();
    int findFirstFocusEnabledWidgetIndex();
    // The nearest-child search, or the farthest when the base lies on the far side.
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    // The world point of the widget's centre; a layout measures its children.
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize() const;
    // The last step of a move: into a layout target (searched from itself),
    // or onto a plain widget, which takes the focus from current.
    Widget* moveFocusInto(FocusDirection direction, Widget* current, Widget* target);
    // The steps of the next (forward) and the previous search.
    Widget* stepFocusedWidget(FocusDirection direction, Widget* current, bool forward);
    // The nearest and the farthest searches and distances.
    int findChildWidgetIndexByDistance(FocusDirection direction, Widget* baseWidget, bool farthest);
    float calculateDistance(Widget* baseWidget, bool farthest);

    // The boxes' creators: a box of a fixed layout type, sized or not.
    template <class Box>
    static Box* createBox(const Size* size)
    {
        auto* box = new (std::nothrow) Box();
        if (box && (size ? box->initWithSize(*size) : box->init())) {
            box->autorelease();
            return box;
        }
        delete box;
        return nullptr;
    }
    // init() then the size.
    bool initBoxWithSize(const Size& size);

    bool _backGroundScale9Enabled;
    Scale9Sprite* _backGroundImage;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType;
    TextureResType _bgImageTexType;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor;
    GLubyte _backGroundImageOpacity;
    LayerColor* _colorRender;
    LayerGradient* _gradientRender;
    Color3B _cColor;
    Color3B _gStartColor;
    Color3B _gEndColor;
    Vec2 _alongVector;
    GLubyte _cOpacity;

    bool _clippingEnabled;
    Type _layoutType;
    ClippingType _clippingType;
    DrawNode* _clippingStencil;
    Rect _clippingRect;
    Layout* _clippingParent;
    bool _clippingRectDirty;

    // This layout's stencil bit while it draws (the levels are counted with
    // every stencil user's), and the stencil and depth state found before.
    StencilClippingLevel _stencilClippingLevel;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty;
    bool _isInterceptTouch;

    bool _loopFocus;
    bool _passFocusToChild;
    bool _isFocusPassing;

    // A level past the stencil buffer's bits clips nothing itself (the outer
    // levels still do); each layout says so once.
    bool _stencilOverflowLogged;

    // The scissor state found before this layout's scissor step, in pixels.
    bool _scissorOldState;
    GLint _scissorOldBox[4];
};

} // namespace ui
} // namespace kite
