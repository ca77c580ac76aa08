/*
 * Shows one image through a Scale9Sprite held as a protected child. Loading an image, switching
 * nine-slicing and resizing do not place the renderer themselves: they set
 * _imageRendererAdaptDirty, and adaptRenderers does the fitting later. _imageTextureSize is taken
 * from the renderer after each load and then serves the cap inset limit, the stretch scale and the
 * size reported to the widget framework.
 */
#include "kite/ui/UIImageView.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/ui/UIHelper.h"
#include "kite/ui/UIScale9Sprite.h"

#include <new>

namespace kite {
namespace ui {

namespace {

const int kImageRendererZ = -1;

} // namespace

ObjectFactory::TInfo ImageView::__Type("ImageView", &ImageView::createInstance);

ImageView::ImageView()
    : _scale9Enabled(false)
    , _prevIgnoreSize(true)
    , _capInsets(Rect::ZERO)
    , _imageRenderer(nullptr)
    , _imageTexType(TextureResType::FILE)
    , _imageTextureSize(_contentSize)
    , _imageRendererAdaptDirty(true)
{
}

ImageView::~ImageView() = default;

ImageView* ImageView::create()
{
    return createAutoreleased(new (std::nothrow) ImageView(),
                              [](ImageView* widget) { return widget->init(); });
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    return createAutoreleased(new (std::nothrow) ImageView(),
                              [&](ImageView* widget) { return widget->init(imageFileName, texType); });
}

Ref* ImageView::createInstance()
{
    return create();
}

bool ImageView::init()
{
    if (!Widget::init())
        return false;
    _imageTexType = TextureResType::FILE;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType)
{
    // The base must be set up first: loadTexture uses _imageRenderer, which the constructor leaves
    // null and initRenderer creates. An image that fails to load does not make init fail; the view
    // just stays empty.
    if (!Widget::init())
        return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer()
{
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setScale9Enabled(false);
    addProtectedChild(_imageRenderer, kImageRendererZ, -1);
}

void ImageView::emptyRenderer()
{
    // The old renderer has to go before initRenderer overwrites the pointer to it. The new one
    // starts with slicing off, so the current mode is put back afterwards.
    removeProtectedChild(_imageRenderer);
    initRenderer();
    _imageRenderer->setScale9Enabled(_scale9Enabled);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType)
{
    if (fileName.empty() || (fileName == _textureFile && texType == _imageTexType))
        return;
    // Name and kind are recorded before the load and the name is cleared on failure. As an empty
    // request returns early, a cleared name matches no later request and the same image can be
    // tried again.
    _textureFile = fileName;
    _imageTexType = texType;
    if (!loadNineSliceImage(_imageRenderer, fileName, texType)) {
        _textureFile.clear();
        emptyRenderer();
    }
    // Read after a possible emptyRenderer, so a failed load takes the size of the fresh renderer
    // and not that of the previous image.
    _imageTextureSize = _imageRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect)
{
    if (_scale9Enabled)
        return;
    // The renderer may have no inner sprite, in which case the call does nothing.
    if (Sprite* sprite = _imageRenderer->getSprite())
        sprite->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(_scale9Enabled);
    switchIgnoreSizeForScale9(_scale9Enabled, _prevIgnoreSize);
    // Insets set while slicing was off were stored but not passed on, so they are sent to the
    // renderer now that the flag has changed. When switching off, this only limits the stored
    // value again.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

bool ImageView::isScale9Enabled() const
{
    return _scale9Enabled;
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    // The limit uses the size of the image loaded at this moment, and the limited value replaces
    // the requested one. Insets meant for a larger image should therefore be set after loading it.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled)
        _imageRenderer->setCapInsets(_capInsets);
}

const Rect& ImageView::getCapInsets() const
{
    return _capInsets;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // A refused call returns before _prevIgnoreSize is written, so the setting to restore when
    // slicing ends is not disturbed by it.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers()
{
    // Several changes between two calls cost a single fit, because each of them only raises the
    // flag.
    if (!_imageRendererAdaptDirty)
        return;
    imageTextureScaleChangedWithSize();
    _imageRendererAdaptDirty = false;
}

// Chooses between the image's own size, nine-slice stretching and plain scaling, then centres the
// renderer in the widget.
void ImageView::imageTextureScaleChangedWithSize()
{
    const Vec2 centre(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    if (_ignoreSize) {
        if (!_scale9Enabled)
            _imageRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        // Slicing reaches the widget's size through the preferred size, so the scale must return
        // to 1; a factor left from plain stretching would enlarge the result a second time.
        _imageRenderer->setPreferredSize(_contentSize);
        _imageRenderer->setScale(1.0f);
    } else {
        const Size& textureSize = _imageTextureSize;
        // Guards the divisions below against an image without width or height, such as an empty
        // renderer. The position is left as it was.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _imageRenderer->setScale(1.0f);
            return;
        }
        // Each axis has its own factor, so the proportions may change: a 100 x 100 image in a 200
        // x 50 widget gets scales 2 and 0.5.
        _imageRenderer->setScaleX(_contentSize.width / textureSize.width);
        _imageRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    _imageRenderer->setPosition(centre);
}

std::string ImageView::getDescription() const
{
    return "ImageView";
}

Size ImageView::getVirtualRendererSize() const
{
    return _imageTextureSize;
}

Node* ImageView::getVirtualRenderer()
{
    return _imageRenderer;
}

Widget* ImageView::createCloneInstance()
{
    return ImageView::create();
}

void ImageView::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<ImageView*>(model);
    if (!source)
        return;
    // Copied before setScale9Enabled, which hands this value to switchIgnoreSizeForScale9.
    _prevIgnoreSize = source->_prevIgnoreSize;
    setScale9Enabled(source->_scale9Enabled);
    loadTexture(source->_textureFile, source->_imageTexType);
    // Must follow loadTexture, since the insets are limited to the size of the loaded image; done
    // earlier, they could be zeroed against the clone's old size.
    setCapInsets(source->_capInsets);
}

} // namespace ui
} // namespace kite
