/*
 * Draws a two-state toggle from five stacked sprites (box, pressed box, cross and the disabled box
 * and cross) and flips its selection each time a touch is released on it. The loaders put images
 * into the sprites and mark them dirty; adaptRenderers later fits the dirty ones to the widget's
 * size and keeps the box's scales. The press-state handlers then pick which sprites show, using
 * those scales as the unzoomed base. A stored file name that is not empty is how the handlers know
 * that an optional image is there. The sprites must be made by initRenderer before any loader,
 * setter or handler runs.
 */
#include "kite/ui/UICheckBox.h"

#include "kite/2d/NodeContext.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/renderer/TextureCache.h"

#include <new>

namespace kite {
namespace ui {

namespace {

// The five sprites share this z value, so it does not order them against each other. Being
// negative, it is lower than that of a child at z 0.
const int kCheckBoxRendererZ = -1;

} // namespace

// Pairs the type name with the function that builds an instance. A check box made this way has no
// images until a loader is called.
ObjectFactory::TInfo CheckBox::__Type("CheckBox", &CheckBox::createInstance);

// Selection starts as true on purpose: init() then calls setSelected(false), which would return
// early on an unchanged value and leave the cross sprite showing. The dirty flags start as true so
// that the first adaptRenderers fits every sprite.
CheckBox::CheckBox()
    : _backGroundBoxRenderer(nullptr)
    , _backGroundSelectedBoxRenderer(nullptr)
    , _frontCrossRenderer(nullptr)
    , _backGroundBoxDisabledRenderer(nullptr)
    , _frontCrossDisabledRenderer(nullptr)
    , _isSelected(true)
    , _backGroundTexType(TextureResType::FILE)
    , _backGroundSelectedTexType(TextureResType::FILE)
    , _frontCrossTexType(TextureResType::FILE)
    , _backGroundDisabledTexType(TextureResType::FILE)
    , _frontCrossDisabledTexType(TextureResType::FILE)
    , _zoomScale(0.1f)
    , _backgroundTextureScaleX(1.0f)
    , _backgroundTextureScaleY(1.0f)
    , _backGroundBoxRendererAdaptDirty(true)
    , _backGroundSelectedBoxRendererAdaptDirty(true)
    , _frontCrossRendererAdaptDirty(true)
    , _backGroundBoxDisabledRendererAdaptDirty(true)
    , _frontCrossDisabledRendererAdaptDirty(true)
{
    setTouchEnabled(true);
}

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create()
{
    return createAutoreleased(new (std::nothrow) CheckBox(), [](CheckBox* widget) { return widget->init(); });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType)
{
    // The lambda holds references to the arguments, so it has to run before this function returns.
    return createAutoreleased(new (std::nothrow) CheckBox(),
                              [&](CheckBox* widget) { return widget->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType); });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    // The empty names load nothing. Such a check box zooms while pressed instead of swapping its
    // box, and turns grey when disabled.
    return create(backGround, "", cross, "", "", texType);
}

Ref* CheckBox::createInstance()
{
    return create();
}

bool CheckBox::init()
{
    if (!Widget::init())
        return false;
    // Hides the cross by way of the true set in the constructor. This touches the cross sprite, so
    // it has to come after Widget::init() and the creation of the renderers.
    setSelected(false);
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType)
{
    if (!init())
        return false;
    // The result of the loads is not looked at: a missing image leaves its sprite empty, and init
    // still succeeds.
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void CheckBox::initRenderer()
{
    // The list holds the addresses of the members so that the loop can assign them. The members
    // are plain pointers that the destructor does not release; the sprites live through the child
    // link made here. Each box is added ahead of its own cross.
    for (Sprite** renderer : {&_backGroundBoxRenderer, &_backGroundSelectedBoxRenderer, &_frontCrossRenderer,
                              &_backGroundBoxDisabledRenderer, &_frontCrossDisabledRenderer}) {
        *renderer = Sprite::create();
        addProtectedChild(*renderer, kCheckBoxRendererZ, -1);
    }
}

// ---- images ------------------------------------------------------------------------

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType)
{
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

// Shared by the five loaders. The result says whether the sprite was touched, not whether an image
// was found: a failed load also returns true, because the emptied sprite needs fitting again.
bool CheckBox::loadRendererTexture(Sprite* renderer, std::string& storedName, TextureResType& storedType,
                                   const std::string& name, TextureResType texType)
{
    // Loading "a.png" twice as FILE does the work once, while "a.png" as SPRITE_FRAME after that
    // loads again, since the type differs. An empty name keeps the present image; it does not
    // clear it.
    if (name.empty() || (name == storedName && texType == storedType))
        return false;
    storedName = name;
    storedType = texType;
    bool loaded = true;
    switch (texType) {
    case TextureResType::FILE: {
        TextureCache* cache = NodeContext::current()->getTextureCache();
        // The cache is asked first so that a file that cannot be loaded, or a missing cache, is
        // noticed before the sprite is changed.
        loaded = cache && cache->addImage(name);
        if (loaded)
            renderer->setTexture(name);
        break;
    }
    case TextureResType::SPRITE_FRAME:
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name))
            renderer->setSpriteFrame(frame);
        else
            loaded = false;
        break;
    default:
        // An unknown kind keeps the name and loads nothing.
        break;
    }
    // Clearing the name also lets a later call with the same name try again, where the check at
    // the top would otherwise skip it. It makes the press and disabled handlers treat the image as
    // absent too.
    if (!loaded) {
        // Nothing stale stays on show, and nothing counts as loaded.
        storedName.clear();
        renderer->setTexture(static_cast<Texture2D*>(nullptr));
        renderer->setTextureRect(Rect::ZERO);
    }
    updateChildrenDisplayedRGBA();
    return true;
}

void CheckBox::loadTextureBackGround(const std::string& backGround, TextureResType texType)
{
    if (!loadRendererTexture(_backGroundBoxRenderer, _backGroundFileName, _backGroundTexType, backGround, texType))
        return;
    // Of the five images, the box alone reports its size to the widget, in line with
    // getVirtualRendererSize. It has to follow the load, so that the size read is the new image's.
    updateContentSizeWithTextureSize(_backGroundBoxRenderer->getContentSize());
    _backGroundBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundSelected(const std::string& backGroundSelected, TextureResType texType)
{
    if (loadRendererTexture(_backGroundSelectedBoxRenderer, _backGroundSelectedFileName, _backGroundSelectedTexType,
                            backGroundSelected, texType))
        _backGroundSelectedBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCross(const std::string& cross, TextureResType texType)
{
    if (loadRendererTexture(_frontCrossRenderer, _frontCrossFileName, _frontCrossTexType, cross, texType))
        _frontCrossRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& backGroundDisabled, TextureResType texType)
{
    if (loadRendererTexture(_backGroundBoxDisabledRenderer, _backGroundDisabledFileName, _backGroundDisabledTexType,
                            backGroundDisabled, texType))
        _backGroundBoxDisabledRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, TextureResType texType)
{
    if (loadRendererTexture(_frontCrossDisabledRenderer, _frontCrossDisabledFileName, _frontCrossDisabledTexType,
                            frontCrossDisabled, texType))
        _frontCrossDisabledRendererAdaptDirty = true;
}

// ---- state and events ----------------------------------------------------------------

void CheckBox::setSelected(bool selected)
{
    if (selected == _isSelected)
        return;
    // No event is sent from here, so selecting from code is silent. Only a release reports a
    // change to the listeners.
    _isSelected = selected;
    _frontCrossRenderer->setVisible(_isSelected);
}

bool CheckBox::isSelected() const
{
    return _isSelected;
}

void CheckBox::addEventListener(const ktCheckBoxCallback& callback)
{
    // One callback is kept: a new one replaces the last, and an empty one turns the reports off.
    _checkBoxEventCallback = callback;
}

void CheckBox::setZoomScale(float scale)
{
    // Takes effect at the next press, as the sprites are not rescaled here. Zero gives no zoom and
    // a negative value shrinks.
    _zoomScale = scale;
}

float CheckBox::getZoomScale() const
{
    return _zoomScale;
}

void CheckBox::releaseUpEvent()
{
    // The touch and click callbacks may let go of the check box's last owner.
    retain();
    // Runs before the flip, so the touch and click callbacks still see the old selection. The
    // value is read afterwards, so if one of them calls setSelected, the flip starts from what it
    // set.
    Widget::releaseUpEvent();
    if (_isSelected) {
        // The state changes before the event goes out, so a listener that asks isSelected() gets
        // the new value.
        setSelected(false);
        sendSelectionEvent(EventType::UNSELECTED);
    } else {
        setSelected(true);
        sendSelectionEvent(EventType::SELECTED);
    }
    release();
}

void CheckBox::sendSelectionEvent(EventType type)
{
    // Holds the check box through both callbacks, since the first may drop its last owner and the
    // second is read from a member afterwards.
    retain();
    // Copies: a callback may replace or clear itself while it runs.
    if (_checkBoxEventCallback) {
        ktCheckBoxCallback callback = _checkBoxEventCallback;
        callback(this, type);
    }
    // Tested after the first callback has returned, so a change that callback makes to this one
    // already counts. When both are set, both are called, with the same event.
    if (_ktsEventCallback) {
        ktWidgetEventCallback callback = _ktsEventCallback;
        callback(this, static_cast<int>(type));
    }
    release();
}

// ---- looks -----------------------------------------------------------------------------

void CheckBox::onPressStateChangedToNormal()
{
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    // Undoes the grey look that the disabled state may have left, just as the scales below undo
    // the press zoom.
    _backGroundBoxRenderer->setGLProgramState(getNormalGLProgramState());
    _frontCrossRenderer->setGLProgramState(getNormalGLProgramState());
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    // The disabled state hides the cross even when selected, so it has to be brought back here.
    if (_isSelected)
        _frontCrossRenderer->setVisible(true);
}

void CheckBox::onPressStateChangedToPressed()
{
    _backGroundBoxRenderer->setGLProgramState(getNormalGLProgramState());
    _frontCrossRenderer->setGLProgramState(getNormalGLProgramState());
    // With a pressed image, the boxes are swapped and nothing zooms; the cross stays as it is on
    // top of the new box.
    if (!_backGroundSelectedFileName.empty()) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundSelectedBoxRenderer->setVisible(true);
        _backGroundBoxDisabledRenderer->setVisible(false);
        _frontCrossDisabledRenderer->setVisible(false);
        return;
    }
    // The zoom is added to each axis, not multiplied. With a zoom of 0.1, scales of 2.0 and 0.5
    // become 2.1 and 0.6, so the smaller axis grows more in proportion. Starting from the stored
    // scales keeps repeated presses from adding up.
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
}

void CheckBox::onPressStateChangedToDisabled()
{
    // The disabled box is used only when both disabled images are there. With just one of them,
    // the normal box is greyed instead, though a disabled cross on its own is still used for the
    // mark below.
    if (!_backGroundDisabledFileName.empty() && !_frontCrossDisabledFileName.empty()) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundBoxDisabledRenderer->setVisible(true);
    } else {
        _backGroundBoxRenderer->setGLProgramState(getGrayGLProgramState());
        _frontCrossRenderer->setGLProgramState(getGrayGLProgramState());
    }
    _backGroundSelectedBoxRenderer->setVisible(false);
    _frontCrossRenderer->setVisible(false);
    // Ends a press zoom in case the widget is disabled while held down.
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (!_isSelected)
        return;
    // A selected check box always shows a mark: the disabled one when it has
    // an image, else the grey cross.
    if (!_frontCrossDisabledFileName.empty())
        _frontCrossDisabledRenderer->setVisible(true);
    else
        _frontCrossRenderer->setVisible(true);
}

// ---- fitting -------------------------------------------------------------------------

void CheckBox::onSizeChanged()
{
    Widget::onSizeChanged();
    // Only marks the work; adaptRenderers does the fitting. All five depend on the content size,
    // so none can be left out.
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

// Returns the scale it applied, so that the caller can keep it as the base for the press zoom.
Vec2 CheckBox::fitRenderer(Sprite* renderer)
{
    const Size& size = renderer->getContentSize();
    // Here the image keeps its own size and is only centred.
    if (_ignoreSize) {
        renderer->setScale(1.0f);
        renderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
        return Vec2(1.0f, 1.0f);
    }
    // An image without area, such as one emptied by a failed load, would cause a division by zero
    // below.
    if (size.width <= 0.0f || size.height <= 0.0f) {
        renderer->setScale(1.0f);
        return Vec2(1.0f, 1.0f);
    }
    // Each axis is stretched by itself, so proportions are not kept. A 40 by 20 image in an 80 by
    // 60 widget gets scales 2 and 3 and is placed at (40, 30).
    const Vec2 scale(_contentSize.width / size.width, _contentSize.height / size.height);
    renderer->setScaleX(scale.x);
    renderer->setScaleY(scale.y);
    renderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    return scale;
}

void CheckBox::adaptRenderers()
{
    // The box is handled apart from the others because its scales are stored for the press-state
    // handlers. Clearing each flag makes further calls cheap until a load or a resize sets it
    // again.
    if (_backGroundBoxRendererAdaptDirty) {
        const Vec2 scale = fitRenderer(_backGroundBoxRenderer);
        _backgroundTextureScaleX = scale.x;
        _backgroundTextureScaleY = scale.y;
        _backGroundBoxRendererAdaptDirty = false;
    }
    const struct
    {
        Sprite* renderer;
        bool* dirty;
    } others[] = {{_backGroundSelectedBoxRenderer, &_backGroundSelectedBoxRendererAdaptDirty},
                  {_frontCrossRenderer, &_frontCrossRendererAdaptDirty},
                  {_backGroundBoxDisabledRenderer, &_backGroundBoxDisabledRendererAdaptDirty},
                  {_frontCrossDisabledRenderer, &_frontCrossDisabledRendererAdaptDirty}};
    for (const auto& other : others) {
        if (*other.dirty) {
            fitRenderer(other.renderer);
            *other.dirty = false;
        }
    }
}

Node* CheckBox::getVirtualRenderer()
{
    return _backGroundBoxRenderer;
}

Size CheckBox::getVirtualRendererSize() const
{
    // The box image stands for the whole widget, so the other four images have no say in its
    // natural size.
    return _backGroundBoxRenderer->getContentSize();
}

std::string CheckBox::getDescription() const
{
    return "CheckBox";
}

// ---- cloning ---------------------------------------------------------------------------

Widget* CheckBox::createCloneInstance()
{
    // Starts without images; copySpecialProperties fills them in from the model.
    return CheckBox::create();
}

void CheckBox::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<CheckBox*>(model);
    // A model of another type gives null from the cast, and nothing is copied.
    if (!source)
        return;
    // Going through the loaders gives this check box its own sprites' images and marks them for
    // fitting. A name that is empty in the source is skipped, so an image already loaded here
    // would stay.
    loadTextureBackGround(source->_backGroundFileName, source->_backGroundTexType);
    loadTextureBackGroundSelected(source->_backGroundSelectedFileName, source->_backGroundSelectedTexType);
    loadTextureFrontCross(source->_frontCrossFileName, source->_frontCrossTexType);
    loadTextureBackGroundDisabled(source->_backGroundDisabledFileName, source->_backGroundDisabledTexType);
    loadTextureFrontCrossDisabled(source->_frontCrossDisabledFileName, source->_frontCrossDisabledTexType);
    // Needs no care about listeners, because setSelected sends no event.
    setSelected(source->_isSelected);
    _checkBoxEventCallback = source->_checkBoxEventCallback;
    _ktsEventCallback = source->_ktsEventCallback;
    _zoomScale = source->_zoomScale;
    // Gives the press-state handlers a usable base until adaptRenderers works out the scales for
    // this widget's own size.
    _backgroundTextureScaleX = source->_backgroundTextureScaleX;
    _backgroundTextureScaleY = source->_backgroundTextureScaleY;
}

} // namespace ui
} // namespace kite
