/*
 * Turns a finger's position into a percent, and a percent into the ball's place and the visible
 * part of the progress bar. A touch on the ball goes through getPercentWithBallPos to setPercent,
 * which moves the parts silently, and percentChangedEvent then reports. Image loads, size changes
 * and nine-slice switches mark the bars as dirty, and adaptRenderers later refits them, the bar
 * first. The bar's refit stores the slider's width in _barLength, the scale both conversions
 * share. initRenderer must have run before a load or value call, because these use the renderers
 * directly.
 */
#include "kite/ui/UISlider.h"

#include "kite/2d/NodeContext.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/events/Touch.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/ui/UIHelper.h"
#include "kite/ui/UILoadingBar.h"
#include "kite/ui/UIScale9Sprite.h"

#include <cmath>
#include <new>

namespace kite {
namespace ui {

namespace {

// The bar and the progress bar share one z, so the order in which they are added decides which is
// on top; the ball's higher z keeps it above both.
const int kSliderBarZ = -2;
const int kSliderBallZ = -1;
const int kSliderChildTag = -1;

} // namespace

// Registers createInstance under the name "Slider", so that the object factory can make a slider
// from that string.
ObjectFactory::TInfo Slider::__Type("Slider", &Slider::createInstance);

// The renderer pointers stay null until initRenderer fills them. Both dirty flags start true, so
// the first adaptRenderers call fits the bars even if no size change came before it.
Slider::Slider()
    : _barRenderer(nullptr)
    , _progressBarRenderer(nullptr)
    , _barTextureSize(Size::ZERO)
    , _progressBarTextureSize(Size::ZERO)
    , _slidBallNormalRenderer(nullptr)
    , _slidBallPressedRenderer(nullptr)
    , _slidBallDisabledRenderer(nullptr)
    , _slidBallRenderer(nullptr)
    , _barLength(0.0f)
    , _percent(0)
    , _scale9Enabled(false)
    , _prevIgnoreSize(true)
    , _zoomScale(0.1f)
    , _sliderBallNormalTextureScaleX(1.0f)
    , _sliderBallNormalTextureScaleY(1.0f)
    , _capInsetsBarRenderer(Rect::ZERO)
    , _capInsetsProgressBarRenderer(Rect::ZERO)
    , _barTexType(TextureResType::FILE)
    , _progressBarTexType(TextureResType::FILE)
    , _ballNTexType(TextureResType::FILE)
    , _ballPTexType(TextureResType::FILE)
    , _ballDTexType(TextureResType::FILE)
    , _barRendererAdaptDirty(true)
    , _progressBarRendererDirty(true)
{
    setTouchEnabled(true);
}

Slider::~Slider() = default;

Slider* Slider::create()
{
    return createAutoreleased(new (std::nothrow) Slider(), [](Slider* slider) { return slider->init(); });
}

// Returns null only when the slider itself cannot be made. The two loads report nothing, so an
// image that cannot be found still yields a slider.
Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType texType)
{
    Slider* slider = create();
    if (!slider)
        return nullptr;
    slider->loadBarTexture(barTextureName, texType);
    slider->loadSlidBallTextureNormal(normalBallTextureName, texType);
    return slider;
}

Ref* Slider::createInstance()
{
    return create();
}

void Slider::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of its left edge and later placed at x 0, so that a change of width
    // moves only the right end.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, kSliderBarZ, kSliderChildTag);
    // Added after the bar because the two have the same z: swapped, the bar would cover the
    // progress.
    addProtectedChild(_progressBarRenderer, kSliderBarZ, kSliderChildTag);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);

    // One parent for the three ball sprites lets setPercent move them with a single setPosition,
    // whichever of them is visible.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    // Without cascading, the parent node would take on a colour or opacity and not hand it down to
    // the ball sprites, which do the actual drawing.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, kSliderBallZ, kSliderChildTag);
}

// ---- images ----------------------------------------------------------------------

void Slider::loadBarTexture(const std::string& fileName, TextureResType texType)
{
    if (fileName.empty())
        return;
    _textureFile = fileName;
    _barTexType = texType;
    loadNineSliceImage(_barRenderer, fileName, texType);
    updateChildrenDisplayedRGBA();
    _barRendererAdaptDirty = true;
    // The progress bar is marked too, since the bar image may change the slider's size, and the
    // progress bar's stretch is worked out from that size.
    _progressBarRendererDirty = true;
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
    _barTextureSize = _barRenderer->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType texType)
{
    if (fileName.empty())
        return;
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    loadNineSliceImage(_progressBarRenderer, fileName, texType);
    updateChildrenDisplayedRGBA();
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // Measured straight after the load, while the whole image is still showing. setPercent passes
    // this full width to each cut, so that a cut never starts from a width already shortened by
    // the last one.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadBallSprite(Sprite* renderer, std::string& storedName, TextureResType& storedType,
                            const std::string& name, TextureResType texType)
{
    if (name.empty())
        return;
    // Recorded before the load is tried. A failed load therefore still counts as a name for
    // copySpecialProperties, which loads it again for the clone, and for the press states, which
    // test only whether the name is empty.
    storedName = name;
    storedType = texType;
    bool loaded = true;
    switch (texType) {
    case TextureResType::FILE: {
        // The cache is asked first so that an unreadable file is noticed here; the sprite is given
        // the name only once the image is known to load.
        TextureCache* cache = NodeContext::current()->getTextureCache();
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
    }
    if (!loaded) {
        // No image and no size: the ball cannot be hit.
        renderer->setTexture(static_cast<Texture2D*>(nullptr));
        // hitTest measures the normal ball by its content size, so clearing the texture alone
        // would not be enough to make the old area stop answering touches.
        renderer->setTextureRect(Rect::ZERO);
    }
    updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType texType)
{
    loadBallSprite(_slidBallNormalRenderer, _slidBallNormalTextureFile, _ballNTexType, normal, texType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType)
{
    loadBallSprite(_slidBallPressedRenderer, _slidBallPressedTextureFile, _ballPTexType, pressed, texType);
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType)
{
    loadBallSprite(_slidBallDisabledRenderer, _slidBallDisabledTextureFile, _ballDTexType, disabled, texType);
}

// ---- value and events ---------------------------------------------------------------

void Slider::setPercent(int percent)
{
    // Places everything from one fraction. With _barLength 200, a percent of 25 gives dis 50: the
    // ball's centre goes to x 50, and a nine-sliced progress bar becomes 50 wide. A plain progress
    // bar is cut in its own image width instead, because its scale already stretches it: an 80
    // wide image has scale 2.5, and a quarter of it, 20, also ends at 50. Out-of-range input is
    // clamped, so 150 is stored as 100.
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    _percent = percent;
    const float fraction = static_cast<float>(percent) / 100.0f;
    const float dis = fraction * _barLength;
    _slidBallRenderer->setPosition(Vec2(dis, _contentSize.height * 0.5f));
    if (_scale9Enabled)
        _progressBarRenderer->setPreferredSize(Size(dis, _contentSize.height));
    else
        detail::cutBarSprite(_progressBarRenderer, fraction, _progressBarTextureSize.width);
}

int Slider::getPercent() const
{
    return _percent;
}

// The reverse of setPercent's placing, using the same _barLength. It only computes; the caller
// stores the result. A position that is not a number keeps the present percent.
int Slider::getPercentWithBallPos(const Vec2& pt) const
{
    const float x = pt.x;
    if (std::isnan(x))
        return _percent;
    // A bar without length has only its two ends.
    if (!(_barLength > 0.0f))
        return x > 0.0f ? 100 : 0;
    const float quotient = x / _barLength * 100.0f;
    // Clamped before the conversion, which is undefined outside int's range.
    if (!(quotient < 100.0f))
        return 100;
    if (!(quotient > 0.0f))
        return 0;
    // Truncates, so a percent counts only once it is fully reached: on a bar 200 long, x 59 is
    // 29.5 and gives 29, and x 199 is 99.5 and gives 99. Only x 200 or more gives 100.
    return static_cast<int>(quotient);
}

// The reference taken here keeps the slider alive if the first callback removes it from its
// parent, since the second callback and the member reads between them still need it. After the
// release the slider may be gone, so callers must not touch members once this returns.
void Slider::percentChangedEvent()
{
    retain();
    // Copies: a callback may replace or clear itself while it runs.
    if (_eventCallback) {
        ktSliderCallback callback = _eventCallback;
        callback(this, EventType::ON_PERCENTAGE_CHANGED);
    }
    if (_ktsEventCallback) {
        ktWidgetEventCallback callback = _ktsEventCallback;
        callback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
    }
    release();
}

void Slider::addEventListener(const ktSliderCallback& callback)
{
    _eventCallback = callback;
}

void Slider::setZoomScale(float scale)
{
    _zoomScale = scale;
}

float Slider::getZoomScale() const
{
    return _zoomScale;
}

// ---- touch -------------------------------------------------------------------------

bool Slider::hitTest(const Vec2& pt)
{
    // The point is taken into the normal ball's own space, which undoes the ball's position and
    // scale, so a ball zoomed by a press also has a larger touch area. Visibility is not looked
    // at: the normal ball still answers while the pressed sprite is shown in its place.
    const Vec2 local = _slidBallNormalRenderer->convertToNodeSpace(pt);
    const Size& size = _slidBallNormalRenderer->getContentSize();
    // A ball without an image has no area, not even its origin.
    if (!(size.width > 0.0f) || !(size.height > 0.0f))
        return false;
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

bool Slider::onTouchBegan(Touch* touch, Event* unusedEvent)
{
    // The base class goes first because _hitted and _touchBeganPosition are read right after it.
    // The result is kept in a local, so that nothing of the slider is read after the event.
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    if (_hitted) {
        // The ball's centre jumps to the finger. With a length of 200 and the ball at 25 percent,
        // x 50, a touch on its edge at x 58 sets 29 percent at once.
        setPercent(getPercentWithBallPos(convertToNodeSpace(_touchBeganPosition)));
        percentChangedEvent();
    }
    return pass;
}

void Slider::onTouchMoved(Touch* touch, Event*)
{
    _touchMovePosition = touch->getLocation();
    // A finger beyond either end is held at 0 or 100 by the conversion. The event follows even
    // when the percent has not changed, so a listener may get the same value many times in a row.
    setPercent(getPercentWithBallPos(convertToNodeSpace(_touchMovePosition)));
    percentChangedEvent();
}

// ---- nine-slicing and cap insets ------------------------------------------------------

void Slider::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    // Set before the calls below, because both cap inset setters test it to decide whether to pass
    // the insets on to their renderer.
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(_scale9Enabled);
    _progressBarRenderer->setScale9Enabled(_scale9Enabled);
    switchIgnoreSizeForScale9(_scale9Enabled, _prevIgnoreSize);
    // While nine-slicing is off, insets are only stored. Setting the stored ones again hands them
    // to the renderers now that they matter, after limiting them to the present content size.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

bool Slider::isScale9Enabled() const
{
    return _scale9Enabled;
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    // The limit uses the renderer's content size at the moment of the call, so the stored
    // rectangle, which the getter returns, may be smaller than the one passed in.
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (_scale9Enabled)
        _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

const Rect& Slider::getCapInsetsBarRenderer() const
{
    return _capInsetsBarRenderer;
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets)
{
    _capInsetsProgressBarRenderer = Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (_scale9Enabled)
        _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

const Rect& Slider::getCapInsetsProgressBarRebderer() const
{
    return _capInsetsProgressBarRenderer;
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // A refused call also leaves _prevIgnoreSize alone, so the setting to go back to after
    // nine-slicing is not overwritten.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

// ---- fitting ---------------------------------------------------------------------------

void Slider::onSizeChanged()
{
    // Only marks the work. Several size changes before the next adaptRenderers call cost one
    // refit.
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers()
{
    // The bar must come first: its refit updates _barLength, and the progress bar's refit ends in
    // setPercent, which would otherwise use the old length.
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize()
{
    const Size& size = _contentSize;
    // The track is as long as the slider, not the bar image, and is set before the branches so
    // that even the early return below leaves it current.
    _barLength = size.width;
    if (_unifySize) {
        _barRenderer->setPreferredSize(size);
    } else if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        _barRenderer->setPreferredSize(size);
        _barRenderer->setScale(1.0f);
    } else {
        // An image without extent keeps scale 1 instead of being divided by.
        if (_barTextureSize.width <= 0.0f || _barTextureSize.height <= 0.0f) {
            _barRenderer->setScale(1.0f);
            return;
        }
        // Each axis has its own factor: a 100 by 20 image in a 200 by 30 slider gets scales 2 and
        // 1.5.
        _barRenderer->setScaleX(size.width / _barTextureSize.width);
        _barRenderer->setScaleY(size.height / _barTextureSize.height);
    }
    _barRenderer->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    // The percent is unchanged but the length may not be, so the ball and progress are placed
    // again. At 25 percent, growing from 200 to 400 moves the ball from x 50 to x 100.
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize()
{
    const Size& size = _contentSize;
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(size);
    } else if (_scale9Enabled && !_ignoreSize) {
        // Full width for the moment; the setPercent at the end narrows it to the value.
        _progressBarRenderer->setPreferredSize(size);
        _progressBarRenderer->setScale(1.0f);
    } else if (!_scale9Enabled) {
        // Stretched to the slider's size; an image without extent (none
        // loaded) keeps scale 1 instead of being divided by.
        if (_progressBarTextureSize.width <= 0.0f || _progressBarTextureSize.height <= 0.0f) {
            _progressBarRenderer->setScale(1.0f);
            return;
        }
        _progressBarRenderer->setScaleX(size.width / _progressBarTextureSize.width);
        _progressBarRenderer->setScaleY(size.height / _progressBarTextureSize.height);
    }
    _progressBarRenderer->setPosition(Vec2(0.0f, size.height * 0.5f));
    // Needed after the sizing above, which fits the progress bar as if the value were 100.
    setPercent(_percent);
}

// ---- looks -------------------------------------------------------------------------------

void Slider::onPressStateChangedToNormal()
{
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    // Also takes back the gray state that a disabled slider without a disabled image puts on this
    // sprite.
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState());
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
}

void Slider::onPressStateChangedToPressed()
{
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState());
    if (_slidBallPressedTextureFile.empty()) {
        // Added to the stored base scale and not to the current one, so repeated presses do not
        // add up: 1.0 plus the default 0.1 is 1.1 each time.
        _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX + _zoomScale,
                                          _sliderBallNormalTextureScaleY + _zoomScale);
        return;
    }
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(true);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToDisabled()
{
    if (_slidBallDisabledTextureFile.empty()) {
        // Without a disabled image the normal ball is given the gray program state instead.
        _slidBallNormalRenderer->setGLProgramState(getGrayGLProgramState());
    } else {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    }
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
    _slidBallPressedRenderer->setVisible(false);
}

// ---- the rest ------------------------------------------------------------------------------

Size Slider::getVirtualRendererSize() const
{
    // The bar image alone sets the slider's natural size; the progress bar and the ball have no
    // say in it.
    return _barRenderer->getContentSize();
}

Node* Slider::getVirtualRenderer()
{
    return _barRenderer;
}

std::string Slider::getDescription() const
{
    return "Slider";
}

Widget* Slider::createCloneInstance()
{
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<Slider*>(model);
    if (!source)
        return;
    // Copied before setScale9Enabled, which passes it on when it switches the ignore-size setting.
    _prevIgnoreSize = source->_prevIgnoreSize;
    setScale9Enabled(source->_scale9Enabled);
    loadBarTexture(source->_textureFile, source->_barTexType);
    loadProgressBarTexture(source->_progressBarTextureFile, source->_progressBarTexType);
    loadSlidBallTextureNormal(source->_slidBallNormalTextureFile, source->_ballNTexType);
    loadSlidBallTexturePressed(source->_slidBallPressedTextureFile, source->_ballPTexType);
    loadSlidBallTextureDisabled(source->_slidBallDisabledTextureFile, source->_ballDTexType);
    // Comes after the loads, so that the progress cut uses the width of the image just loaded. It
    // raises no event, and the callbacks are copied only afterwards.
    setPercent(source->getPercent());
    _eventCallback = source->_eventCallback;
    _ktsEventCallback = source->_ktsEventCallback;
}

} // namespace ui
} // namespace kite
