/*
 * Draws a progress bar with one Scale9Sprite held as a protected child. Loading an image records
 * its full size, barRendererScaleChangedWithSize() derives _totalLength and the renderer's scale
 * from the widget's size mode, and updateProgressBar() then shows the fraction of that length.
 * Size changes only set _barRendererAdaptDirty, and adaptRenderers() does the fitting later. The
 * direction decides which edge the renderer is anchored to, so the bar grows away from that edge.
 */
#include "kite/ui/UILoadingBar.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/ui/UIHelper.h"
#include "kite/ui/UIScale9Sprite.h"

#include <cmath>
#include <new>

namespace kite {
namespace ui {

namespace {

const int kLoadingBarRendererZ = -1;
const int kLoadingBarRendererTag = -1;

} // namespace

ObjectFactory::TInfo LoadingBar::__Type("LoadingBar", &LoadingBar::createInstance);

LoadingBar::LoadingBar()
    : _direction(Direction::LEFT)
    , _percent(100.0f)
    , _totalLength(0.0f)
    , _barRenderer(nullptr)
    , _renderBarTexType(TextureResType::FILE)
    , _barRendererTextureSize(Size::ZERO)
    , _scale9Enabled(false)
    , _prevIgnoreSize(true)
    , _capInsets(Rect::ZERO)
    , _barRendererAdaptDirty(true)
{
}

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create()
{
    return createAutoreleased(new (std::nothrow) LoadingBar(), [](LoadingBar* bar) { return bar->init(); });
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return create(textureName, TextureResType::FILE, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage)
{
    LoadingBar* bar = create();
    if (!bar)
        return nullptr;
    bar->loadTexture(textureName, texType);
    // Comes after the image, when the full length may be known. With 100 this call returns early,
    // since a new bar already stands at 100 and loadTexture() has shown it so.
    bar->setPercent(percentage);
    return bar;
}

Ref* LoadingBar::createInstance()
{
    return create();
}

void LoadingBar::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, kLoadingBarRendererZ, kLoadingBarRendererTag);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::applyDirectionToRenderer()
{
    // Null while nine-slicing, so the image is mirrored only when it is drawn whole. The cut keeps
    // the left part of the texture, and mirroring puts that part at the right edge, where a RIGHT
    // bar starts.
    Sprite* source = _scale9Enabled ? nullptr : _barRenderer->getSprite();
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        if (source)
            source->setFlippedX(false);
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        if (source)
            source->setFlippedX(true);
        break;
    }
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType)
{
    if (texture.empty())
        return;
    _renderBarTexType = texType;
    _textureFile = texture;
    loadNineSliceImage(_barRenderer, texture, texType);
    // Read before any fitting, because the scale, the cut and the limit on the cap insets are all
    // worked out from the full image size.
    _barRendererTextureSize = _barRenderer->getContentSize();
    applyDirectionToRenderer();
    _barRenderer->setCapInsets(_capInsets);
    updateChildrenDisplayedRGBA();
    barRendererScaleChangedWithSize();
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    updateProgressBar();
    // The fit above ran before updateContentSizeWithTextureSize(), so adaptRenderers() is asked to
    // fit once more.
    _barRendererAdaptDirty = true;
}

void LoadingBar::setPercent(float percent)
{
    // A NaN fails every comparison below and would otherwise get past both limits into _percent.
    if (std::isnan(percent))
        return;
    if (percent > 100.0f)
        percent = 100.0f;
    if (percent < 0.0f)
        percent = 0.0f;
    if (percent == _percent)
        return;
    _percent = percent;
    // Before the first fit the length is 0 and the percentage is only stored; a later
    // updateProgressBar() reads it from there.
    if (_totalLength > 0.0f)
        updateProgressBar();
}

float LoadingBar::getPercent() const
{
    return _percent;
}

void LoadingBar::setDirection(Direction direction)
{
    if (_direction == direction)
        return;
    _direction = direction;
    applyDirectionToRenderer();
    placeRenderer();
}

LoadingBar::Direction LoadingBar::getDirection() const
{
    return _direction;
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(_scale9Enabled);
    switchIgnoreSizeForScale9(_scale9Enabled, _prevIgnoreSize);
    // Limits the insets to the image again and, now that the flag is set, passes them to the
    // renderer when nine-slicing was turned on.
    setCapInsets(_capInsets);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

bool LoadingBar::isScale9Enabled() const
{
    return _scale9Enabled;
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (_scale9Enabled)
        _barRenderer->setCapInsets(_capInsets);
}

const Rect& LoadingBar::getCapInsets() const
{
    return _capInsets;
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // Turning the setting off is still accepted while nine-slicing, and _prevIgnoreSize then
    // remembers false.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void LoadingBar::updateProgressBar()
{
    // At 25 percent with a length of 200, the nine-sliced bar becomes 50 wide. Drawn whole from an
    // 80 wide image, the texture rectangle is cut to 20, and the renderer's scale of 200 / 80 =
    // 2.5 again makes 50.
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled) {
        _barRenderer->setPreferredSize(Size(fraction * _totalLength, _contentSize.height));
        return;
    }
    detail::cutBarSprite(_barRenderer, fraction, _barRendererTextureSize.width);
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers()
{
    if (!_barRendererAdaptDirty)
        return;
    barRendererScaleChangedWithSize();
    _barRendererAdaptDirty = false;
}

void LoadingBar::barRendererScaleChangedWithSize()
{
    if (_unifySize) {
        _totalLength = _contentSize.width;
        setPercent(_percent);
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        if (_scale9Enabled) {
            // Has to follow the assignment of _totalLength, from which the nine-sliced width is
            // computed.
            updateProgressBar();
            _barRenderer->setScale(1.0f);
        } else {
            const Size& textureSize = _barRendererTextureSize;
            // A texture without extent keeps scale 1 instead of being divided by.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                _barRenderer->setScale(1.0f);
                return;
            }
            _barRenderer->setScaleX(_contentSize.width / textureSize.width);
            _barRenderer->setScaleY(_contentSize.height / textureSize.height);
        }
    }
    placeRenderer();
}

void LoadingBar::placeRenderer()
{
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setPosition(Vec2(0.0f, _contentSize.height * 0.5f));
        break;
    case Direction::RIGHT:
        // The renderer's anchor is its right edge here, so that edge stays at the full length
        // while the width changes.
        _barRenderer->setPosition(Vec2(_totalLength, _contentSize.height * 0.5f));
        break;
    }
}

Size LoadingBar::getVirtualRendererSize() const
{
    // The full image size, whatever part of it the percentage shows.
    return _barRendererTextureSize;
}

Node* LoadingBar::getVirtualRenderer()
{
    return _barRenderer;
}

std::string LoadingBar::getDescription() const
{
    return "LoadingBar";
}

Widget* LoadingBar::createCloneInstance()
{
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<LoadingBar*>(model);
    if (!source)
        return;
    _prevIgnoreSize = source->_prevIgnoreSize;
    setScale9Enabled(source->_scale9Enabled);
    loadTexture(source->_textureFile, source->_renderBarTexType);
    // Comes after loadTexture(), because the insets are limited to the size of the loaded image,
    // which is zero in a fresh clone.
    setCapInsets(source->_capInsets);
    setPercent(source->_percent);
    setDirection(source->_direction);
}

namespace detail {

void cutBarSprite(Scale9Sprite* renderer, float fraction, float textureWidth)
{
    Sprite* source = renderer->getSprite();
    if (!source)
        return;
    Rect rect = source->getTextureRect();
    // Starts from the full width on each call, not from the rectangle's present width, so repeated
    // cuts do not add up.
    rect.size.width = textureWidth * fraction;
    source->setTextureRect(rect, source->isTextureRectRotated(), rect.size);
}

} // namespace detail

} // namespace ui
} // namespace kite
