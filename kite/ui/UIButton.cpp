/*
 * Implements a push button that shows one of three nine-slice renderers (normal, pressed,
 * disabled) with an optional text label on top. Loading an image goes through a load helper and
 * then a setup method, which records the texture size and whether the load worked; the press
 * handlers read those flags to choose between swapping images and zooming the normal one. Size
 * changes and loads just mark a look dirty, and adaptRenderers later fits it and stores the scale
 * from which zooming starts and to which it returns. The renderers have to exist before an image,
 * cap insets or nine-slicing is set, because those methods use them without a null check.
 */
#include "kite/ui/UIButton.h"

#include "kite/2d/actions/interval/ScaleTo.h"
#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/platform/FileUtils.h"
#include "kite/math/TruncateToRange.h"
#include "kite/ui/UIHelper.h"
#include "kite/ui/UIScale9Sprite.h"

#include <climits>
#include <new>

namespace kite {
namespace ui {

namespace {

// The images sit one step below the title, so the label is drawn over whichever look is showing.
const int kButtonRendererZ = -2;
const int kButtonTitleZ = -1;
const int kButtonChildTag = -1;
// Seconds, as ScaleTo takes them. The zoom that runs without a pressed image is set directly and
// does not use this.
const float kButtonZoomDuration = 0.05f;

// Fits one look's renderer to the button's content size. keptX and keptY
// receive the texture scale the look keeps; null for a look that keeps none.
void buttonFitRenderer(Scale9Sprite* renderer, const Size& size, const Size& textureSize, bool ignoreSize,
                       bool unifySize, bool scale9, float* keptX, float* keptY)
{
    // Scale 1 is what the look keeps unless the stretching branch below computes another one.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // The button takes its size from its content here, so the image is shown at its own size. With
    // nine-slicing the renderer's scale is left as it is.
    if (ignoreSize && !unifySize) {
        if (!scale9)
            renderer->setScale(1.0f, 1.0f);
    } else if (scale9) {
        // Nine-slicing reaches the button's size through the preferred size, so the scale has to
        // be 1; any other scale would enlarge the sliced result a second time.
        renderer->setScale(1.0f, 1.0f);
        renderer->setPreferredSize(size);
        renderer->setScale(1.0f, 1.0f);
    } else {
        // A texture without extent keeps scale 1 instead of being divided by.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            renderer->setScale(1.0f, 1.0f);
            return;
        }
        // Plain stretching, with the axes independent: a 100x50 texture on a 200x50 button gets
        // scale 2 across and 1 down.
        scaleX = size.width / textureSize.width;
        scaleY = size.height / textureSize.height;
        renderer->setScale(scaleX, scaleY);
    }
    // Not written when the size is ignored while nine-slicing, since no scale was worked out in
    // that case. Testing keptX alone is enough because callers pass both pointers or neither.
    if (keptX && (!ignoreSize || unifySize || !scale9)) {
        *keptX = scaleX;
        *keptY = scaleY;
    }
    renderer->setPosition(size.width * 0.5f, size.height * 0.5f);
}

// Keeps one look's cap insets, limited to its texture, and hands them to its
// renderer while nine-slicing.
void buttonStoreCapInsets(Scale9Sprite* renderer, const Rect& capInsets, const Size& textureSize, bool scale9,
                          Rect& stored)
{
    // The caller may pass the same rect as capInsets and stored, as setScale9Enabled does;
    // capInsets is therefore not read again after this assignment. The limit comes from the
    // texture size at the time of the call, so insets set before an image is loaded are limited by
    // the earlier size.
    stored = Helper::restrictCapInsetRect(capInsets, textureSize);
    if (scale9)
        renderer->setCapInsets(stored);
}

} // namespace

// Ties the name "Button" to createInstance, so the object factory can make a button without
// knowing its C++ type.
ObjectFactory::TInfo Button::__Type("Button", &Button::createInstance);

// The renderers start as null and are made in initRenderer. The three texture sizes start as the
// content size, which the base class has already set up by then, and the kept scales start at 1,
// so a zoom before the first fitting has a usable base.
Button::Button()
    : _buttonNormalRenderer(nullptr)
    , _buttonClickedRenderer(nullptr)
    , _buttonDisabledRenderer(nullptr)
    , _titleRenderer(nullptr)
    , _zoomScale(0.1f)
    , _prevIgnoreSize(true)
    , _scale9Enabled(false)
    , _pressedActionEnabled(false)
    , _capInsetsNormal(Rect::ZERO)
    , _capInsetsPressed(Rect::ZERO)
    , _capInsetsDisabled(Rect::ZERO)
    , _normalTextureSize(_contentSize)
    , _pressedTextureSize(_contentSize)
    , _disabledTextureSize(_contentSize)
    , _normalTextureScaleXInSize(1.0f)
    , _normalTextureScaleYInSize(1.0f)
    , _pressedTextureScaleXInSize(1.0f)
    , _pressedTextureScaleYInSize(1.0f)
    , _normalTextureLoaded(false)
    , _pressedTextureLoaded(false)
    , _disabledTextureLoaded(false)
    , _normalTextureAdaptDirty(true)
    , _pressedTextureAdaptDirty(true)
    , _disabledTextureAdaptDirty(true)
    , _fontSize(10)
    , _type(FONT_KIND_SYSTEM)
{
    setTouchEnabled(true);
}

// Nothing is deleted by hand: the renderers and the title were added as protected children, and
// the node holds them.
Button::~Button() = default;

Button* Button::create()
{
    return createAutoreleased(new (std::nothrow) Button(), [](Button* button) { return button->init(); });
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    return createAutoreleased(new (std::nothrow) Button(),
                              [&](Button* button) { return button->init(normalImage, selectedImage, disableImage, texType); });
}

Ref* Button::createInstance()
{
    return create();
}

bool Button::init()
{
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    // The base comes first because loadTextures works on the renderers, which have to be there by
    // then.
    if (!Widget::init())
        return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer()
{
    // Addresses of the member pointers, so that the loop sets the members themselves and not
    // copies.
    Scale9Sprite** renderers[] = {&_buttonNormalRenderer, &_buttonClickedRenderer, &_buttonDisabledRenderer};
    for (Scale9Sprite** renderer : renderers) {
        *renderer = Scale9Sprite::create();
        (*renderer)->setScale9Enabled(false);
        addProtectedChild(*renderer, kButtonRendererZ, kButtonChildTag);
    }
}

std::string Button::getDescription() const
{
    return "Button";
}

// ---- images ----------------------------------------------------------------------

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

// Clears a look whose load failed, so that it does not go on showing its earlier image. The
// parameter is a reference to the member pointer, which ends up naming the replacement. A renderer
// without a sprite has nothing to clear and stays.
void Button::emptyRenderer(Scale9Sprite*& renderer)
{
    if (!renderer->getSprite())
        return;
    Scale9Sprite* empty = Scale9Sprite::create();
    // Without a replacement the old renderer is kept and hidden, so the member still points to a
    // live node.
    if (!empty) {
        renderer->setVisible(false);
        return;
    }
    // Nine-slicing and visibility are carried over before the old renderer is removed, since
    // removing it may destroy it.
    empty->setScale9Enabled(_scale9Enabled);
    empty->setVisible(renderer->isVisible());
    removeProtectedChild(renderer);
    renderer = empty;
    addProtectedChild(renderer, kButtonRendererZ, kButtonChildTag);
}

// The result ends up in the look's loaded flag. On failure the renderer may have been exchanged,
// so callers must go on with the member and not with a pointer saved earlier.
bool Button::loadRendererImage(Scale9Sprite*& renderer, const std::string& name, TextureResType texType)
{
    const bool loaded = loadNineSliceImage(renderer, name, texType);
    if (!loaded)
        emptyRenderer(renderer);
    return loaded;
}

bool Button::loadRendererFrame(Scale9Sprite*& renderer, SpriteFrame* frame)
{
    const bool loaded = renderer->initWithSpriteFrame(frame);
    if (!loaded)
        emptyRenderer(renderer);
    return loaded;
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    // An empty name leaves the look as it was, its loaded flag included. A new button given no
    // pressed image therefore answers a press by zooming the normal one.
    if (normal.empty())
        return;
    // The load finishes before the setup method starts, which matters because setup reads the
    // content size of the renderer the load leaves behind.
    setupNormalTexture(loadRendererImage(_buttonNormalRenderer, normal, texType));
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    if (selected.empty())
        return;
    setupPressedTexture(loadRendererImage(_buttonClickedRenderer, selected, texType));
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    if (disabled.empty())
        return;
    setupDisabledTexture(loadRendererImage(_buttonDisabledRenderer, disabled, texType));
}

void Button::loadTexturePressed(SpriteFrame* pressedSpriteFrame)
{
    setupPressedTexture(loadRendererFrame(_buttonClickedRenderer, pressedSpriteFrame));
}

void Button::loadTextureDisabled(SpriteFrame* disabledSpriteFrame)
{
    setupDisabledTexture(loadRendererFrame(_buttonDisabledRenderer, disabledSpriteFrame));
}

// Of the three looks, the normal one alone can change the button's size; the pressed and disabled
// setups just record theirs.
void Button::setupNormalTexture(bool loaded)
{
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // Without unified sizing the texture size is offered as the new content size. With it, the
    // larger of title and image counts, except when nine-slicing, where the content size is left
    // alone.
    if (!_unifySize)
        updateContentSizeWithTextureSize(_normalTextureSize);
    else if (!_scale9Enabled)
        updateContentSizeWithTextureSize(getNormalSize());
    _normalTextureLoaded = loaded;
    // Set even when the content size came out the same, because a new texture of another size
    // needs a new scale for the same button.
    _normalTextureAdaptDirty = true;
}

void Button::setupPressedTexture(bool loaded)
{
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _pressedTextureLoaded = loaded;
    _pressedTextureAdaptDirty = true;
}

void Button::setupDisabledTexture(bool loaded)
{
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _disabledTextureLoaded = loaded;
    _disabledTextureAdaptDirty = true;
}

// ---- nine-slicing and cap insets -------------------------------------------------

void Button::setCapInsets(const Rect& capInsets)
{
    // The same rect is limited by each look's own texture, so the three stored rects can differ
    // afterwards.
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    buttonStoreCapInsets(_buttonNormalRenderer, capInsets, _normalTextureSize, _scale9Enabled, _capInsetsNormal);
}

const Rect& Button::getCapInsetsNormalRenderer() const
{
    return _capInsetsNormal;
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    buttonStoreCapInsets(_buttonClickedRenderer, capInsets, _pressedTextureSize, _scale9Enabled, _capInsetsPressed);
}

const Rect& Button::getCapInsetsPressedRenderer() const
{
    return _capInsetsPressed;
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    buttonStoreCapInsets(_buttonDisabledRenderer, capInsets, _disabledTextureSize, _scale9Enabled,
                         _capInsetsDisabled);
}

const Rect& Button::getCapInsetsDisabledRenderer() const
{
    return _capInsetsDisabled;
}

void Button::setScale9Enabled(bool enable)
{
    // Everything below, from the cap insets to the refitting, is skipped when the setting does not
    // change.
    if (_scale9Enabled == enable)
        return;
    _scale9Enabled = enable;
    _buttonNormalRenderer->setScale9Enabled(_scale9Enabled);
    _buttonClickedRenderer->setScale9Enabled(_scale9Enabled);
    _buttonDisabledRenderer->setScale9Enabled(_scale9Enabled);

    // Passes on the ignore-size setting last accepted by ignoreContentAdaptWithSize, which is why
    // that method remembers it in _prevIgnoreSize.
    switchIgnoreSizeForScale9(_scale9Enabled, _prevIgnoreSize);

    // Stores each rect again for the sake of handing it over: insets set while nine-slicing was
    // off were kept but did not reach the renderers.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);

    // Redraws the current look.
    setBrightStyle(BrightStyle::NONE);
    setBright(_bright);

    // The two modes fit differently, by preferred size or by scale, so the looks need fitting
    // again even at an unchanged button size.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

bool Button::isScale9Enabled() const
{
    return _scale9Enabled;
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // With unified sizing the argument is not stored; the call just works out the size again.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // A nine-sliced button keeps its own size.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    // Reached for accepted values only, so a request refused during nine-slicing does not
    // overwrite the remembered one.
    _prevIgnoreSize = ignore;
}

// ---- pressed zoom ----------------------------------------------------------------

void Button::setPressedActionEnabled(bool enabled)
{
    _pressedActionEnabled = enabled;
}

void Button::setZoomScale(float scale)
{
    _zoomScale = scale;
}

float Button::getZoomScale() const
{
    return _zoomScale;
}

// ---- the three looks -------------------------------------------------------------

void Button::restoreImageScales()
{
    // Running zooms are stopped first; a ScaleTo still in progress would go on changing the scale
    // set below.
    _buttonNormalRenderer->stopAllActions();
    _buttonClickedRenderer->stopAllActions();
    // Back to the fitted scales and not to 1, since a stretched image rests at another scale, such
    // as 2 for a 100-wide texture on a 200-wide button.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

void Button::unzoomTitle()
{
    if (!_titleRenderer)
        return;
    // The title is not stretched to the button, so its resting scale is 1.
    _titleRenderer->stopAllActions();
    _titleRenderer->setScaleX(1.0f);
    _titleRenderer->setScaleY(1.0f);
}

void Button::onPressStateChangedToNormal()
{
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    // Takes back the grey that the disabled look may have put on this renderer.
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

    // Mirrors the pressed handler: with a pressed image there is a zoom to undo only if the
    // pressed action is enabled, while without one the normal image was zoomed regardless of that
    // setting.
    if (_pressedTextureLoaded) {
        if (!_pressedActionEnabled)
            return;
        restoreImageScales();
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                _titleRenderer->runAction(ScaleTo::create(kButtonZoomDuration, 1.0f, 1.0f));
            } else {
                _titleRenderer->setScaleX(1.0f);
                _titleRenderer->setScaleY(1.0f);
            }
        }
        return;
    }
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    unzoomTitle();
}

void Button::onPressStateChangedToPressed()
{
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (!_pressedActionEnabled)
            return;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        // The zoom is added to the fitted scale, not multiplied: with the default 0.1, a look at
        // scale 1 goes to 1.1, while one stretched to 2 goes to 2.1, which is just 5 percent
        // larger.
        const float zoomedX = _pressedTextureScaleXInSize + _zoomScale;
        const float zoomedY = _pressedTextureScaleYInSize + _zoomScale;
        _buttonClickedRenderer->runAction(ScaleTo::create(kButtonZoomDuration, zoomedX, zoomedY));
        // The normal image is hidden here but takes the zoomed scale as well; restoreImageScales
        // later gives it back its own.
        _buttonNormalRenderer->setScale(zoomedX, zoomedY);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            _titleRenderer->runAction(ScaleTo::create(kButtonZoomDuration, 1.0f + _zoomScale, 1.0f + _zoomScale));
        }
        return;
    }
    // Without a pressed image the normal one zooms at once.
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(true);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->stopAllActions();
    // Starts from the kept scale and not from the current one, so repeated presses do not add up.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize + _zoomScale, _normalTextureScaleYInSize + _zoomScale);
    if (_titleRenderer) {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(1.0f + _zoomScale);
        _titleRenderer->setScaleY(1.0f + _zoomScale);
    }
}

void Button::onPressStateChangedToDisabled()
{
    // The disabled image, or else the normal one in grey, always shows, and
    // unzoomed: a button disabled while pressed would otherwise keep its
    // pressed zoom or show nothing at all.
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else if (_normalTextureLoaded) {
        // The grey stays on the renderer until the normal or pressed handler sets the state back
        // to NORMAL.
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
        _buttonNormalRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
    }
    _buttonClickedRenderer->setVisible(false);
    // The disabled renderer is not among those restored: it is not zoomed on a press, which is
    // also why no scale is kept for it.
    restoreImageScales();
    unzoomTitle();
}

// ---- fitting ---------------------------------------------------------------------

void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    if (_titleRenderer)
        _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    // Fitting waits for adaptRenderers, so several size changes before it runs cost one fitting
    // per look.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// Brings the dirty looks up to date. The kept scales are refreshed here too, so between a size
// change and this call a zoom still starts from the previous scales.
void Button::adaptRenderers()
{
    if (_normalTextureAdaptDirty) {
        normalTextureScaleChangedWithSize();
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        pressedTextureScaleChangedWithSize();
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        disabledTextureScaleChangedWithSize();
        _disabledTextureAdaptDirty = false;
    }
}

void Button::normalTextureScaleChangedWithSize()
{
    buttonFitRenderer(_buttonNormalRenderer, _contentSize, _normalTextureSize, _ignoreSize, _unifySize,
                      _scale9Enabled, &_normalTextureScaleXInSize, &_normalTextureScaleYInSize);
}

void Button::pressedTextureScaleChangedWithSize()
{
    buttonFitRenderer(_buttonClickedRenderer, _contentSize, _pressedTextureSize, _ignoreSize, _unifySize,
                      _scale9Enabled, &_pressedTextureScaleXInSize, &_pressedTextureScaleYInSize);
}

void Button::disabledTextureScaleChangedWithSize()
{
    // The null pointers say that this look keeps no scale.
    buttonFitRenderer(_buttonDisabledRenderer, _contentSize, _disabledTextureSize, _ignoreSize, _unifySize,
                      _scale9Enabled, nullptr, nullptr);
}

// Called after title changes. A button that neither unifies nor ignores its size keeps the size it
// was given.
void Button::updateContentSize()
{
    if (_unifySize) {
        if (_scale9Enabled)
            Node::setContentSize(_customSize);
        else
            Node::setContentSize(getNormalSize());
        // Naming Node's setContentSize goes past any override in the classes between, so the
        // title's position and the dirty flags are brought up to date by this explicit call.
        onSizeChanged();
        return;
    }
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
}

// ---- sizes and renderers ---------------------------------------------------------

Size Button::getNormalTextureSize() const
{
    return _normalTextureSize;
}

// Takes the larger extent on each axis separately: a title of 80x20 over an image of 60x40 gives
// 80x40, which matches neither of them.
Size Button::getNormalSize() const
{
    Size titleSize;
    if (_titleRenderer)
        titleSize = _titleRenderer->getContentSize();
    const Size& imageSize = _buttonNormalRenderer->getContentSize();
    return Size(titleSize.width > imageSize.width ? titleSize.width : imageSize.width,
                titleSize.height > imageSize.height ? titleSize.height : imageSize.height);
}

Size Button::getVirtualRendererSize() const
{
    if (_unifySize)
        return getNormalSize();
    // A button with text but no normal image is as large as its text. An empty title does not
    // count, and the recorded texture size is used instead.
    if (_titleRenderer && !_normalTextureLoaded && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

Node* Button::getVirtualRenderer()
{
    // The choice follows the bright flag and style alone and does not look at which renderers are
    // visible. A style other than NORMAL or HIGHLIGHTED gives null, so callers have to check.
    if (!_bright)
        return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHTED:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

// ---- title -----------------------------------------------------------------------

void Button::createTitleRendererIfNull()
{
    // The label is made on first need, so a button without text carries none, and getTitleRenderer
    // can return null.
    if (_titleRenderer)
        return;
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Centred at once: a button of fixed size gets no size change from its title.
    _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    addProtectedChild(_titleRenderer, kButtonTitleZ, kButtonChildTag);
}

Label* Button::getTitleRenderer() const
{
    return _titleRenderer;
}

void Button::setTitleText(const std::string& text)
{
    // Also covers setting an empty text on a button without a title: no label is made for it.
    if (text == getTitleText())
        return;
    createTitleRendererIfNull();
    _titleRenderer->setString(text);
    updateContentSize();
}

std::string Button::getTitleText() const
{
    return _titleRenderer ? _titleRenderer->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color)
{
    createTitleRendererIfNull();
    _titleRenderer->setTextColor(Color4B(color));
}

Color3B Button::getTitleColor() const
{
    // White stands for the colour while there is no label. The label's alpha is dropped below,
    // because the button's title colour has no alpha.
    if (!_titleRenderer)
        return Color3B::WHITE;
    const Color4B& color = _titleRenderer->getTextColor();
    return Color3B(color.r, color.g, color.b);
}

void Button::setTitleFontSize(float size)
{
    createTitleRendererIfNull();
    // Limited to the int range first, because converting a float outside it to int is undefined in
    // C++.
    const int whole = truncateToRange(size, INT_MIN, INT_MAX);
    if (_type == FONT_KIND_TTF) {
        _ttfConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = whole;
        _titleRenderer->setTTFConfig(config);
    } else {
        // The system font gets the exact size, but the whole number is what the button remembers:
        // 18.7 reads back as 18.
        _titleRenderer->setSystemFontSize(size);
    }
    updateContentSize();
    _fontSize = whole;
}

float Button::getTitleFontSize() const
{
    return static_cast<float>(_fontSize);
}

void Button::setTitleFontName(const std::string& fontName)
{
    createTitleRendererIfNull();
    // The name decides the kind of font: one that exists as a file is used as a TTF path, and any
    // other is taken as a system font name.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        _ttfConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        // The button's remembered size is written along with the path, so changing the font does
        // not change the size.
        config.fontSize = _fontSize;
        _titleRenderer->setTTFConfig(config);
        _type = FONT_KIND_TTF;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        // Tests the kind in use until now, so _type may be changed only after this. The refresh is
        // asked for just when the label leaves a TTF font.
        if (_type == FONT_KIND_TTF)
            _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
        _type = FONT_KIND_SYSTEM;
    }
    updateContentSize();
}

std::string Button::getTitleFontName() const
{
    if (!_titleRenderer)
        return std::string();
    if (_type == FONT_KIND_TTF)
        return _titleRenderer->getTTFConfig().fontFilePath;
    return _titleRenderer->getSystemFontName();
}

// ---- cloning ---------------------------------------------------------------------

Widget* Button::createCloneInstance()
{
    return Button::create();
}

// Here widget is the source and this button the copy. A source that is not a Button changes
// nothing.
void Button::copySpecialProperties(Widget* widget)
{
    auto* button = dynamic_cast<Button*>(widget);
    if (!button)
        return;
    // Has to come before setScale9Enabled, which passes this value on when it switches the mode.
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);
    // A look without a sprite in the source is skipped, so its loaded flag stays false in a fresh
    // clone and the clone falls back in the same way on a press.
    if (Sprite* sprite = button->_buttonNormalRenderer->getSprite())
        setupNormalTexture(loadRendererFrame(_buttonNormalRenderer, sprite->getSpriteFrame()));
    if (Sprite* sprite = button->_buttonClickedRenderer->getSprite())
        loadTexturePressed(sprite->getSpriteFrame());
    if (Sprite* sprite = button->_buttonDisabledRenderer->getSprite())
        loadTextureDisabled(sprite->getSpriteFrame());
    // Follows the images because the insets are limited by the texture sizes recorded while
    // loading; set earlier, they would be limited by the clone's initial sizes.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    if (button->_titleRenderer) {
        setTitleText(button->getTitleText());
        // The name goes before the size: it settles whether the font is TTF or system, and
        // setTitleFontSize picks its branch by that. Until the next line the clone uses its own
        // remembered size.
        setTitleFontName(button->getTitleFontName());
        setTitleFontSize(button->getTitleFontSize());
        setTitleColor(button->getTitleColor());
    }
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

} // namespace ui
} // namespace kite
