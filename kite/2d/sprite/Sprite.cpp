/*
 * Builds and keeps one textured quad per sprite: corners, texture coordinates and colour live in
 * _quad, and the setters refresh just the part they affect. The inits and setSpriteFrame funnel
 * into setTexture and then setTextureRect, which needs the texture in place to compute
 * coordinates. A sprite on its own keeps its corners in local space and hands the renderer a
 * command with its model-view transform. A sprite in a batch instead marks itself dirty, and
 * updateTransform later maps the corners into batch space and writes the quad to its slot in the
 * shared atlas. Parents must be updated before their children there.
 */
#include "kite/2d/sprite/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <typeinfo>
#include <utility>

#include "kite/2d/actions/animation/AnimationCache.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Macros.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"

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

} // namespace

// The texture is looked up first and built only when the cache has none under the key, so sprites
// without a texture share one. The result is null when there is no cache or the image cannot be
// made, so callers must cope with null.
Texture2D* ktSpriteWhiteTexture()
{
    TextureCache* cache = NodeContext::current()->getTextureCache();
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

namespace {

Texture2D* loadTexture(const std::string& filename)
{
    TextureCache* cache = NodeContext::current()->getTextureCache();
    return cache ? cache->addImage(filename) : nullptr;
}

// Allocates a sprite, runs `init` on it and autoreleases it; null when the
// init fails.
template <class Init>
Sprite* makeSprite(Sprite* sprite, Init init)
{
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    // Deleting null does nothing, so this one path serves both a failed allocation and a failed
    // init.
    delete sprite;
    return nullptr;
}

// Origin and size are both scaled: with a scale of 2, a rect at (10, 20) of 30 x 40 becomes one at
// (20, 40) of 60 x 80.
Rect toPixels(const Rect& rect, float scale)
{
    return Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
}

} // namespace

// ---- creators -------------------------------------------------------------------------

Sprite* Sprite::create()
{
    return makeSprite(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // Checked before anything is allocated; createWithSpriteFrameName relies on this when the
    // cache gives null for a name.
    if (!spriteFrame)
        return nullptr;
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

// ---- construction ------------------------------------------------------------------------

Sprite::Sprite() = default;

// Only the frame and the texture are released, because only they are retained. setBatchNode stores
// the batch and its atlas as plain pointers, so releasing them here would drop references the
// sprite does not own.
Sprite::~Sprite()
{
    KT_SAFE_RELEASE(_spriteFrame);
    KT_SAFE_RELEASE(_texture);
}

std::string Sprite::getDescription() const
{
    Texture2D* texture = _batchNode && _textureAtlas ? _textureAtlas->getTexture() : _texture;
    char text[96];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture ? static_cast<int>(texture->getName()) : 0);
    return text;
}

// ---- inits -----------------------------------------------------------------------------------

bool Sprite::init()
{
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // The rect is taken from the texture's size, so null is refused here. The overloads that are
    // given a rect accept null and end up with the white texture.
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
        // Cleared before setTexture runs below, since that call leaves _texture alone while a
        // batch is set.
        _batchNode = nullptr;
        _subtreeMarkedDirty = false;
        setDirty(false);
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
        // The texture goes in before the rect, because the texture coordinates are divided by the
        // pixel size of the current texture.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // Also resets the atlas slot and the atlas pointer, and puts the corners back in local
        // space.
        setBatchNode(nullptr);
    }
    // Set last because setBatchNode(nullptr) has just cleared both marks. A sprite that joins a
    // batch later is thus already dirty, and its first updateTransform fills its slot.
    _subtreeMarkedDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    // This first pass treats the rect as unrotated and untrimmed. setSpriteFrame then repeats the
    // work with the frame's rotation, offset and original size, so it has to come second.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename)
{
    Texture2D* texture = loadTexture(filename);
    if (!texture)
        return false;
    return initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    Texture2D* texture = loadTexture(filename);
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

// ---- texture ----------------------------------------------------------------------------------

void Sprite::setTexture(const std::string& filename)
{
    Texture2D* texture = loadTexture(filename);
    setTexture(texture);
    // When the load fails the rect stays empty, so the quad has no area and the white fallback
    // does not show.
    Rect rect = Rect::ZERO;
    if (texture)
        rect.size = texture->getContentSize();
    setTextureRect(rect);
}

// The quad's texture coordinates are left as they were. A caller that switches to a texture of
// another size must call setTextureRect afterwards, as setSpriteFrame and the file name overload
// do.
void Sprite::setTexture(Texture2D* texture)
{
    if (!texture)
        texture = ktSpriteWhiteTexture();
    // A batched sprite draws with the atlas's texture, whatever its own.
    if (_batchNode)
        return;
    if (texture == _texture)
        return;
    KT_SAFE_RETAIN(texture);
    KT_SAFE_RELEASE(_texture);
    _texture = texture;
    updateBlendFunc();
}

// The blend function and the colour mode are switched as a pair: premultiplied blending expects
// colours already multiplied by opacity, while the other mode applies alpha when blending. This
// runs whenever setTexture changes the texture, so a blend function chosen earlier is overwritten.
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

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    // Stored first, because setTextureCoords reads it to choose its layout.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The frame's offset is measured between centres, and this turns it into the lower left corner
    // of the trimmed rect within the content. With content 100 x 80, a rect of 60 x 40 and an
    // offset of (5, -3), the corner is (5 + 20, -3 + 20) = (25, 17). Flipped in x, the offset
    // becomes -5 and the corner (15, 17), so the trimmed margins are mirrored along with the
    // picture.
    float rx = _unflippedOffsetPositionFromCenter.x;
    float ry = _unflippedOffsetPositionFromCenter.y;
    if (_flippedX)
        rx = -rx;
    if (_flippedY)
        ry = -ry;
    _offsetPosition.x = rx + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = ry + (_contentSize.height - _rect.size.height) / 2;

    if (_batchNode)
        setDirty(true); // the batch's next draw places the corners
    else
        setLocalCorners();
}

// Corners are relative to the lower left of the content and carry no node transform; a sprite
// outside a batch gets that from the matrix in its draw command.
void Sprite::setLocalCorners()
{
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

void Sprite::setTextureCoords(Rect rect)
{
    // A batched sprite samples the atlas's texture, so its coordinates must be divided by that
    // texture's size, which may differ from that of _texture.
    Texture2D* texture = _batchNode && _textureAtlas ? _textureAtlas->getTexture() : _texture;
    if (!texture)
        return;
    // The rect arrives in points but the texture is measured in pixels, so it is scaled first. It
    // is passed by value, which leaves the caller's rect in points.
    rect = toPixels(rect, NodeContext::current()->getContentScaleFactor());

    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    float left, right, top, bottom;

    if (_rectRotated) {
        // The on-screen width runs down the texture.
        left = rect.origin.x / atlasWidth;
        // Height is added along x and width along y, since the picture lies on its side. For a
        // rect at (10, 20) of 30 x 40 pixels in a 100 x 200 texture, left is 0.1, right 0.5, top
        // 0.1 and bottom 0.25. The bottom edge of the sprite then runs from (0.1, 0.1) to (0.1,
        // 0.25), straight down the texture.
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // An on-screen x flip swaps top and bottom here because the sprite's width follows the
        // texture's vertical axis; the y flip swaps left and right for the same reason.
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
        // The same rect unrotated gives left 0.1, right 0.4, top 0.1 and bottom 0.3. Texture rows
        // count downwards while the sprite's y runs upwards, so the lower corners take the larger
        // value, bottom.
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

// ---- frames ---------------------------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame)
{
    if (!newFrame)
        return;
    // Setting the same frame again skips only the reference counting. The rest is still applied,
    // which restores the frame after a direct change of texture or rect.
    if (newFrame != _spriteFrame) {
        newFrame->retain();
        KT_SAFE_RELEASE(_spriteFrame);
        _spriteFrame = newFrame;
    }
    // Must be stored before setTextureRect below, which works out the corner offset from it. It is
    // kept unflipped, so the flip flags can be applied afresh each time.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();

    Texture2D* texture = newFrame->getTexture();
    if (texture != _texture)
        setTexture(texture);

    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

// The frame is built from the sprite's present state rather than taken from _spriteFrame, so a
// rect set directly through setTextureRect is included. Sizes and offset are converted from points
// to pixels, and the flips are not recorded.
SpriteFrame* Sprite::getSpriteFrame() const
{
    const float scale = NodeContext::current()->getContentScaleFactor();
    return SpriteFrame::createWithTexture(_texture, toPixels(_rect, scale), _rectRotated,
                                          _unflippedOffsetPositionFromCenter * scale,
                                          Size(_contentSize.width * scale, _contentSize.height * scale));
}

// Frames are matched by rect, texture name and offset, not by pointer, so a separately made frame
// with equal values counts as displayed. A missing texture compares as name 0.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    Texture2D* texture = frame->getTexture();
    const GLuint frameName = texture ? texture->getName() : 0;
    const GLuint ownName = _texture ? _texture->getName() : 0;
    return frame->getRect().equals(_rect) && frameName == ownName && frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation)
        return;
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // An index out of range leaves the current frame showing, as does an unknown animation; an
    // empty animation refuses every index.
    if (frameIndex < 0 || frameIndex >= frames.size())
        return;
    if (AnimationFrame* frame = frames.at(frameIndex))
        setSpriteFrame(frame->getSpriteFrame());
}

// ---- flips --------------------------------------------------------------------------------------------

void Sprite::setFlippedX(bool flippedX)
{
    if (_flippedX == flippedX)
        return;
    _flippedX = flippedX;
    // Runs the whole rect set-up again with unchanged values, because a flip moves both the
    // texture coordinates and the trimmed offset. Both are derived from unflipped data, so
    // flipping twice restores the original quad.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

// ---- colour ---------------------------------------------------------------------------------------------

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify)
        return;
    _opacityModifyRGB = modify;
    // The stored corner colours were computed under the old mode and have to be redone.
    updateColor();
}

bool Sprite::isOpacityModifyRGB() const
{
    return _opacityModifyRGB;
}

void Sprite::updateColor()
{
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        // The product is cut down to a whole number, not rounded: red 200 at opacity 128 gives 200
        // * 0.50196 = 100.39, stored as 100. At opacity 255 the factor is 1 and the colour is
        // unchanged.
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    _quad.tl.colors = color;
    _quad.bl.colors = color;
    _quad.tr.colors = color;
    _quad.br.colors = color;

    // With a slot in the atlas the quad is written there at once, so a colour change needs no
    // transform pass. Without one there is nowhere to write, and the dirty mark leaves it to
    // updateTransform.
    if (_batchNode) {
        if (_atlasIndex == INDEX_NOT_INITIALIZED)
            setDirty(true);
        else if (_textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
    }
}

// ---- batch -------------------------------------------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    _batchNode = batchNode;
    // isPlainLeafNow depends on _batchNode, so a change of batch can change its answer.
    plainLeafMayHaveChanged();
    if (batchNode) {
        // The matrix is allocated the first time a sprite is batched and reused after that, so
        // sprites that never join a batch do not pay for one.
        if (_transformToBatch)
            *_transformToBatch = Mat4::IDENTITY;
        else
            _transformToBatch.reset(new Mat4(Mat4::IDENTITY));
        _textureAtlas = batchNode->getTextureAtlas();
        return;
    }
    _atlasIndex = INDEX_NOT_INITIALIZED;
    _textureAtlas = nullptr;
    _subtreeMarkedDirty = false;
    setDirty(false);
    // While batched, the corners were in batch space. Drawn alone, the sprite would have its
    // transform applied a second time unless they are put back in local space.
    setLocalCorners();
}

void Sprite::setDirtyRecursively(bool dirty)
{
    _subtreeMarkedDirty = dirty;
    setDirty(dirty);
    for (Node* child : _children) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

void Sprite::markTransformDirty()
{
    // One recursion per burst of changes between two batch draws.
    if (_subtreeMarkedDirty)
        return;
    // Children are marked too because their batch matrices are built from this one. The mark is
    // cleared by updateTransform when batched, so a sprite outside a batch stays marked and its
    // later setter calls return at the test above.
    _subtreeMarkedDirty = true;
    setDirty(true);
    if (!_children.empty())
        setDirtyRecursively(true);
}

void Sprite::updateTransform()
{
    if (_batchNode && isDirty()) {
        // A batched sprite's parent is the batch node or a sprite; anything
        // else (a caller that placed the quad itself) counts as the batch.
        Sprite* parentSprite = _parent && _parent != _batchNode ? dynamic_cast<Sprite*>(_parent) : nullptr;
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            // Collapsing the corners to one point draws nothing while the sprite keeps its slot in
            // the atlas. _shouldBeHidden passes this on: a child reads its parent's flag, so
            // hiding a sprite hides its whole batched subtree.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // Batched since setBatchNode made it; a parent sprite never batched
            // counts as the identity, as its matrix stood.
            Mat4& toBatch = *_transformToBatch;
            // The parent's matrix is used as it stands, so the parent must have been updated
            // already in this pass; otherwise the child would be placed by the old one.
            if (parentSprite && parentSprite->_transformToBatch)
                toBatch = *parentSprite->_transformToBatch * getNodeToParentTransform();
            else
                toBatch = getNodeToParentTransform();

            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float* m = toBatch.m;
            const float z = _positionZ;
            // The matrix is stored by columns, with the translation in m[12] and m[13]. For a
            // scale of 2 and a translation of (10, 20), the point (5, 5) maps to (2 * 5 + 10, 2 *
            // 5 + 20) = (20, 30). Z is the sprite's own _positionZ and does not come from the
            // matrix.
            auto map = [m, z](float x, float y) {
                return Vec3(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], z);
            };
            _quad.bl.vertices = map(x1, y1);
            _quad.br.vertices = map(x2, y1);
            _quad.tl.vertices = map(x1, y2);
            _quad.tr.vertices = map(x2, y2);
        }
        if (_textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        // Clearing the marks lets the next setter call spread dirtiness through the children
        // again.
        _subtreeMarkedDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// ---- transform setters ---------------------------------------------------------------------------------------

void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    // Node stores the value, and the mark makes a batched sprite recompute its corners at the next
    // updateTransform. A new setter that affects placement needs the same call, or the atlas would
    // keep the old corners.
    markTransformDirty();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    markTransformDirty();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    markTransformDirty();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    markTransformDirty();
}

void Sprite::setPosition(const Vec2& position)
{
    Node::setPosition(position);
    markTransformDirty();
}

void Sprite::setPosition(float x, float y)
{
    Node::setPosition(x, y);
    markTransformDirty();
}

void Sprite::setPositionZ(float positionZ)
{
    Node::setPositionZ(positionZ);
    markTransformDirty();
}

void Sprite::setSkewX(float skewX)
{
    Node::setSkewX(skewX);
    markTransformDirty();
}

void Sprite::setSkewY(float skewY)
{
    Node::setSkewY(skewY);
    markTransformDirty();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    markTransformDirty();
}

void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    // Visibility is no part of the matrix, but updateTransform is where a batched sprite's corners
    // are collapsed or restored, so the change has to mark it dirty.
    markTransformDirty();
}

void Sprite::setRotation(float rotation)
{
    Node::setRotation(rotation);
    markTransformDirty();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    markTransformDirty();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    markTransformDirty();
}

void Sprite::ignoreAnchorPointForPosition(bool ignore)
{
    Node::ignoreAnchorPointForPosition(ignore);
}

// ---- children ---------------------------------------------------------------------------------------------------

void Sprite::addChild(Node* child, int localZOrder, int tag)
{
    // A child that already has a parent is ignored; it must be removed from there first.
    if (!child || child->getParent())
        return;
    // The atlas slot is claimed before Node::addChild, so a refusal leaves the tree as it was.
    if (_batchNode) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        // Only sprites draw through a batch; a sprite the atlas has no room
        // for is refused rather than left undrawn.
        if (!sprite || !_batchNode->appendChild(sprite))
            return;
        if (!_childrenOrderDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child || child->getParent())
        return;
    if (_batchNode) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        // The same order as in the overload taking a tag: no room in the atlas means the child is
        // not added at all.
        if (!sprite || !_batchNode->appendChild(sprite))
            return;
        if (!_childrenOrderDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, localZOrder, name);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    // Membership is checked first, so that passing some other node's child cannot take that
    // sprite's quad out of the atlas. This happens before Node::removeChild, while the child is
    // still linked.
    if (_batchNode && child && _children.getIndex(child) != -1) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    // Quads are taken out while _children still lists their owners; once Node has emptied the list
    // they could no longer be found from here.
    if (_batchNode) {
        for (Node* child : _children) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(child))
                _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    // Only the first reorder since the last sort tells the batch. The flag stays set until
    // sortAllChildren clears it, so further calls just change the child's order.
    if (_batchNode && !_childrenOrderDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

// Marks this sprite and its sprite ancestors up to the batch. sortAllChildren stops at an unmarked
// sprite, so a change deep in the tree is reached only if the whole path above it is marked.
// Stopping at a sprite already marked relies on its ancestors having been marked with it.
void Sprite::setReorderChildDirtyRecursively()
{
    if (_childrenOrderDirty)
        return;
    _childrenOrderDirty = true;
    for (Node* node = _parent; node && node != _batchNode; node = node->getParent()) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(node))
            sprite->setReorderChildDirtyRecursively();
        else
            break;
    }
}

void Sprite::sortAllChildren()
{
    if (!_childrenOrderDirty)
        return;
    // Stable: children of equal Z order keep their order of arrival.
    std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    childrenChanged();
    // In a batch the sort carries on down through the children at once, each of them skipping the
    // work if it is not marked.
    if (_batchNode) {
        for (Node* child : _children)
            child->sortAllChildren();
    }
    _childrenOrderDirty = false;
}

// ---- drawing ---------------------------------------------------------------------------------------------------------

QuadCommand* Sprite::prepareQuadCommand(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Culling is recomputed only when the transform changed.
    if (flags & VISIT_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    // When the transform has not changed, this uses the result of the last check.
    if (!_insideBounds)
        return nullptr;
    const GLuint textureID = _texture ? _texture->getName() : 0;
    // The sprite's own model-view changes only with its next visit, which
    // makes the command afresh: read where it is, not copied.
    if (&transform == &_modelViewTransform)
        _quadCommand.initWithModelViewAt(_globalZOrder, textureID, getGLProgramState(), _blendFunc, &_quad, 1,
                                         transform, flags);
    else
        _quadCommand.init(_globalZOrder, textureID, getGLProgramState(), _blendFunc, &_quad, 1, transform, flags);
    // The command is a member that the next call fills again, so a sprite has one command at a
    // time and the caller does not own it.
    return &_quadCommand;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (QuadCommand* command = prepareQuadCommand(renderer, transform, flags))
        renderer->addCommand(command);
}

// The exact type is compared because a subclass may override visiting or drawing, which the short
// path would bypass. Children, a batch or a physics body likewise rule it out.
bool Sprite::isPlainLeafNow() const
{
    return typeid(*this) == typeid(Sprite) && _children.empty() && !_batchNode && !getPhysicsBody();
}

RenderCommand* Sprite::visitPlainLeaf(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Node::visit without children: the model-view it pushes on the matrix
    // stack is read by nothing a plain sprite does.
    if (!_visible)
        return nullptr;
    const uint32_t flags = processPlainLeafFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera())
        return nullptr;
    // _modelViewTransform itself is passed, not a copy, so prepareQuadCommand sees its address and
    // takes the branch that reads it in place. Unlike draw, this returns the command without
    // adding it to the renderer; null means there is nothing to draw.
    return prepareQuadCommand(renderer, _modelViewTransform, flags);
}

} // namespace kite
