/*
 * Describes one piece of a texture and keeps its geometry in points and in pixels, converting with
 * the content scale factor of the current NodeContext. The factories allocate, initialise and
 * autorelease; the short inits turn points into pixels and pass them to the long ones, which end
 * in the five-argument initWithTexture. The texture is either held, with a reference, or named by
 * a file and looked up when getTexture is called.
 */
#include "kite/2d/sprite/SpriteFrame.h"

#include "kite/2d/NodeContext.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

#include <new>

namespace kite {

namespace {

float spriteFrameContentScale()
{
    return NodeContext::current()->getContentScaleFactor();
}

// With s = 2, points (10, 20, 30, 40) become pixels (20, 40, 60, 80); divided is the inverse and
// needs s to be nonzero.
Rect scaled(const Rect& r, float s)
{
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

Rect divided(const Rect& r, float s)
{
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

} // namespace

// _texture must start null: setTexture, which each init reaches, releases whatever non-null
// pointer it finds there.
SpriteFrame::SpriteFrame()
    : _rotated(false)
    , _texture(nullptr)
{
}

SpriteFrame::~SpriteFrame()
{
    if (_texture) {
        _texture->release();
    }
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    // Null comes back only when the allocation fails, as the inits always return true. The frame
    // is autoreleased, so a caller that keeps it must retain it.
    SpriteFrame* frame = new (std::nothrow) SpriteFrame();
    if (frame) {
        frame->initWithTextureFilename(filename, rect);
        frame->autorelease();
    }
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    SpriteFrame* frame = new (std::nothrow) SpriteFrame();
    if (frame) {
        frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
        frame->autorelease();
    }
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    SpriteFrame* frame = new (std::nothrow) SpriteFrame();
    if (frame) {
        frame->initWithTexture(texture, rect);
        frame->autorelease();
    }
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    SpriteFrame* frame = new (std::nothrow) SpriteFrame();
    if (frame) {
        frame->initWithTexture(texture, rect, rotated, offset, originalSize);
        frame->autorelease();
    }
    return frame;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // The untrimmed size is the rect's own pixel size, so a 30 x 40 point rect at factor 2 gives
    // 60 x 80 for both.
    const Rect inPixels = scaled(rect, spriteFrameContentScale());
    return initWithTexture(texture, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    const Rect inPixels = scaled(rect, spriteFrameContentScale());
    return initWithTextureFilename(filename, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    setTexture(texture);
    const float s = spriteFrameContentScale();
    _rectInPixels = rect;
    _rect = divided(rect, s);
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / s, offset.y / s);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / s, originalSize.height / s);
    _rotated = rotated;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    // Passing null drops a texture held from an earlier init; otherwise getTexture would go on
    // returning it instead of looking up the new file.
    initWithTexture(nullptr, rect, rotated, offset, originalSize);
    _textureFilename = filename;
    return true;
}

void SpriteFrame::setRect(const Rect& rect)
{
    _rect = rect;
    _rectInPixels = scaled(rect, spriteFrameContentScale());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels)
{
    _rectInPixels = rectInPixels;
    _rect = divided(rectInPixels, spriteFrameContentScale());
}

void SpriteFrame::setOffset(const Vec2& offset)
{
    const float s = spriteFrameContentScale();
    _offset = offset;
    _offsetInPixels = Vec2(offset.x * s, offset.y * s);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels)
{
    const float s = spriteFrameContentScale();
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    if (_texture == texture) {
        return;
    }
    // Retained before the old one is released, so the new texture survives even if the old one's
    // destruction drops other references to it.
    if (texture) {
        texture->retain();
    }
    if (_texture) {
        _texture->release();
    }
    _texture = texture;
}

Texture2D* SpriteFrame::getTexture()
{
    if (_texture) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        return NodeContext::current()->getTextureCache()->addImage(_textureFilename);
    }
    return nullptr;
}

SpriteFrame* SpriteFrame::clone() const
{
    SpriteFrame* copy = new (std::nothrow) SpriteFrame();
    if (copy) {
        // Must come before setTexture, because this init clears the texture. The pixel values are
        // the source, so a size given only to setOriginalSize is not carried over.
        copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                      _originalSizeInPixels);
        copy->setTexture(_texture);
        copy->autorelease();
    }
    return copy;
}

} // namespace kite
