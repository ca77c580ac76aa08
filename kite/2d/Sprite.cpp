/*
 * Turns a texture rectangle into a coloured, textured quad and queues it for drawing.
 * Initialisation sets the defaults, then the texture, then the rectangle, because texture
 * coordinates are computed from the texture's pixel size. Setting the rectangle rebuilds both
 * corner positions and texture coordinates, and a vertical flip goes through the same path.
 * Choosing a texture also picks the blend function and whether colours are multiplied by opacity,
 * which in turn rewrites the corner colours. Drawing only culls and submits the quad that these
 * steps left behind.
 */
#include "2d/Sprite.h"

#include <new>
#include <utility>

#include "base/Director.h"
#include "base/Macros.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {

namespace {

// Texture-cache key and pixels (2 x 2, RGBA8888, opaque white) of the texture
// a sprite falls back to when it is given none.
const char* const kWhiteImageKey = "/kt_2x2_white_image";
const unsigned char kt_2x2_white_image[16] = {
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
    0xFF,
};

// Looks in the texture cache first, so the image is built only when the key is absent. Returns
// null when there is no cache, the image cannot be allocated or its initialisation fails. The
// local image reference is released on both outcomes of the initialisation.
Texture2D* whiteTexture()
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(kWhiteImageKey))
        return texture;
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(kt_2x2_white_image, sizeof(kt_2x2_white_image), 2, 2, 8, false))
        texture = cache->addImage(image, kWhiteImageKey);
    image->release();
    return texture;
}

} // namespace

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    Sprite* sprite = new (std::nothrow) Sprite();
    if (sprite && sprite->initWithTexture(texture)) {
        sprite->autorelease();
        return sprite;
    }
    // Not yet autoreleased at this point, so a failed sprite is deleted directly; deleting null
    // after a failed allocation does nothing.
    delete sprite;
    return nullptr;
}

// Unlike the overload without a rectangle, this one does not reject a null texture, since the size
// comes from rect and setTexture supplies the white fallback.
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    Sprite* sprite = new (std::nothrow) Sprite();
    if (sprite && sprite->initWithTexture(texture, rect, rotated)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite::Sprite()
    : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
    , _texture(nullptr)
    , _rectRotated(false)
    , _opacityModifyRGB(false)
    , _flippedX(false)
    , _flippedY(false)
    , _insideBounds(true)
{
}

Sprite::~Sprite()
{
    KT_SAFE_RELEASE(_texture);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // The rectangle is taken from the texture's own size, so a null texture cannot be replaced by
    // the fallback here.
    if (!texture)
        return false;
    Rect rect = Rect::ZERO;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    bool result = Node::init();
    if (result) {
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = false;
        _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;

        _quad = V3F_C4B_T2F_Quad();
        _quad.tl.colors = Color4B::WHITE;
        _quad.bl.colors = Color4B::WHITE;
        _quad.tr.colors = Color4B::WHITE;
        _quad.br.colors = Color4B::WHITE;

        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        // Must come before setTextureRect: setTextureCoords divides by the texture's pixel size
        // and returns early when there is no texture.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
    }
    return result;
}

void Sprite::setTexture(Texture2D* texture)
{
    if (!texture)
        texture = whiteTexture();
    // Setting the same texture again returns here, so a blend function chosen through setBlendFunc
    // survives.
    if (texture == _texture)
        return;
    // The new texture is retained before the old one is released, so the old one's release cannot
    // free something the new one still depends on.
    KT_SAFE_RETAIN(texture);
    KT_SAFE_RELEASE(_texture);
    _texture = texture;
    updateBlendFunc();
}

// Blend function and opacity mode change together: premultiplied blending expects colours already
// scaled by alpha, while straight alpha leaves that scaling to the blend stage.
void Sprite::updateBlendFunc()
{
    if (!_texture || !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

// Content size and _rect are stored first because the offset is derived from both. With no extra
// offset, an untrimmed size of 100 x 80 and a 60 x 40 rectangle give an offset of (20, 20), so the
// quad runs from (20, 20) to (80, 60). A flip negates the extra offset on its axis, which mirrors
// the trimmed quad inside the content box.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    float rx = _unflippedOffsetPositionFromCenter.x;
    float ry = _unflippedOffsetPositionFromCenter.y;
    if (_flippedX)
        rx = -rx;
    if (_flippedY)
        ry = -ry;
    _offsetPosition.x = rx + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = ry + (_contentSize.height - _rect.size.height) / 2;

    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setVertexRect(const Rect& rect)
{
    _rect = rect;
}

// The rectangle is passed by value because it is scaled from points to pixels in place. With a
// scale of 2 and a 256 x 256 texture, origin (10, 20) and size 30 x 40 become pixels 20 to 80
// across and 40 to 120 down, so left is 0.078125, right 0.3125, top 0.15625 and bottom 0.46875.
void Sprite::setTextureCoords(Rect rect)
{
    if (!_texture)
        return;
    const float scale = Director::getInstance()->getContentScaleFactor();
    rect.origin.x *= scale;
    rect.origin.y *= scale;
    rect.size.width *= scale;
    rect.size.height *= scale;

    const float atlasWidth = static_cast<float>(_texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(_texture->getPixelsHigh());
    float left, right, top, bottom;

    if (_rectRotated) {
        // The on-screen width runs down the texture.
        left = rect.origin.x / atlasWidth;
        // Width and height trade places: a 30 x 40 rectangle covers 40 units across the texture
        // and 30 down it.
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // Moving right on screen goes from top to bottom in the texture here, so a horizontal flip
        // swaps top and bottom, and a vertical one swaps left and right.
        if (_flippedX)
            std::swap(top, bottom);
        if (_flippedY)
            std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        // The lower corners take the larger vertical coordinate, because node space has y pointing
        // up while the rectangle is measured downwards from top.
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    // Runs the full rebuild with the current values, since a flip changes the quad's offset as
    // well as its texture coordinates.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify)
        return;
    _opacityModifyRGB = modify;
    updateColor();
}

bool Sprite::isOpacityModifyRGB() const
{
    return _opacityModifyRGB;
}

// With opacity modification on, a channel of 200 at opacity 128 becomes 100 (200 * 128 / 255,
// truncated); with it off it stays 200. Alpha is 128 either way.
void Sprite::updateColor()
{
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    _quad.tl.colors = color;
    _quad.bl.colors = color;
    _quad.tr.colors = color;
    _quad.br.colors = color;
}

// The culling result is kept in _insideBounds, so a visit without the dirty flag reuses the last
// answer.
void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Culling is recomputed only when the transform changed.
    if (flags & VISIT_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    // The command receives the quad's address and is itself queued by address, so both are members
    // that outlive this call, not locals. A missing texture is passed as name 0.
    _quadCommand.init(_globalZOrder, _texture ? _texture->getName() : 0, getGLProgramState(), _blendFunc, &_quad, 1,
                      transform, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace kite
