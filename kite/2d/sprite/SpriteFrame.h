#pragma once
// kite::SpriteFrame: one named rectangle of a texture with the trimming a
// sprite needs to place it (rotation, offset from the untrimmed centre,
// untrimmed size). Every value is kept in points and in pixels; pixels =
// points x the Director's content scale factor, read at each conversion.
// Main thread only.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

#include <string>

namespace kite {

class Texture2D;

class SpriteFrame : public Ref, public Clonable
{
public:
    // `rect` in points, not rotated, no offset, untrimmed size = the rect's.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    // All values in pixels.
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    // Values in pixels; the point values are derived from them.
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    const std::string& getTextureFilename() const { return _textureFilename; }

    // Both forms change.
    void setRect(const Rect& rect);
    void setRectInPixels(const Rect& rectInPixels);
    void setOffset(const Vec2& offset);
    void setOffsetInPixels(const Vec2& offsetInPixels);
    // Only the form given changes.
    void setOriginalSize(const Size& size) { _originalSize = size; }
    void setOriginalSizeInPixels(const Size& size) { _originalSizeInPixels = size; }
    void setRotated(bool rotated) { _rotated = rotated; }

    // Retains the new texture; null makes the frame file-backed again.
    void setTexture(Texture2D* texture);
    // The held texture, else the texture cache's texture of the file name
    // (asked anew on each call, not kept), else null.
    Texture2D* getTexture();

    // A new autoreleased frame of the same pixel values and texture; its
    // point values are computed with the current scale factor.
    SpriteFrame* clone() const override;

protected:
    SpriteFrame();

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture;
    std::string _textureFilename;

private:
    SpriteFrame(const SpriteFrame&) = delete;
    SpriteFrame& operator=(const SpriteFrame&) = delete;
};

} // namespace kite
