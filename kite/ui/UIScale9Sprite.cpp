/*
 * Draws an image either as nine slices, whose corners keep their size while the edges and the
 * centre stretch, or whole as one sprite. The creators lead through the inits to
 * updateWithSprite(), which stores the frame's geometry and has createSlicedSprites() cut the
 * texture. The slices live in _protectedChildren, apart from the ordinary children, so life cycle,
 * colour, opacity and camera mask are passed to them by hand. Resizing only marks the positions
 * dirty; visit() has them worked out before it draws. Changing the cap insets throws the slices
 * away and cuts new ones.
 */
#include "kite/ui/UIScale9Sprite.h"

#include "kite/2d/NodeContext.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/Log.h"
#include "kite/base/MatrixStacks.h"
#include "kite/math/AffineTransform.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {
namespace ui {

namespace {

// A quarter turn, the way a sprite sheet stores a rotated frame.
constexpr float kScale9QuarterTurn = 1.5707964f;

template <typename Init>
Scale9Sprite* scale9Created(Scale9Sprite* node, Init&& init)
{
    // Takes ownership of the raw pointer: a failed init deletes the node, and a failed allocation
    // arrives as null, which delete accepts.
    if (node && init(node)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The same life-cycle step on every slice, in list order.
void scale9RunOn(const Vector<Node*>& slices, void (Node::*step)())
{
    // A call through a pointer to a virtual member still reaches the override, so a Sprite's own
    // version of the step runs.
    for (long i = 0; i < slices.size(); ++i)
        (slices.at(i)->*step)();
}

} // namespace

Rect intersectRect(const Rect& first, const Rect& second)
{
    const float x = std::max(first.origin.x, second.origin.x);
    const float y = std::max(first.origin.y, second.origin.y);
    const float right = std::min(first.getMaxX(), second.getMaxX());
    const float top = std::min(first.getMaxY(), second.getMaxY());
    // Rectangles that do not meet give a size of 0, never a negative one: spans 0 to 10 and 20 to
    // 30 give 10 - 20 = -10, raised to 0. createSlicedSprites() makes no slice from such a result.
    return Rect(x, y, std::max(0.0f, right - x), std::max(0.0f, top - y));
}

Scale9Sprite::Scale9Sprite()
    : _spritesGenerated(false)
    , _spriteFrameRotated(false)
    , _positionsAreDirty(true)
    , _scale9Image(nullptr)
    , _topLeftSprite(nullptr)
    , _topSprite(nullptr)
    , _topRightSprite(nullptr)
    , _leftSprite(nullptr)
    , _centerSprite(nullptr)
    , _rightSprite(nullptr)
    , _bottomLeftSprite(nullptr)
    , _bottomSprite(nullptr)
    , _bottomRightSprite(nullptr)
    , _scale9Enabled(true)
    // What an empty node's rebuild would set.
    , _blendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED)
    , _insetLeft(0)
    , _insetTop(0)
    , _insetRight(0)
    , _insetBottom(0)
    , _reorderProtectedChildDirty(false)
    , _flippedX(false)
    , _flippedY(false)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite::~Scale9Sprite()
{
    // Runs first so that running slices get their onExit() and lose their parent pointer while
    // this node still exists.
    cleanupSlicedSprites();
    _protectedChildren.clear();
    if (_scale9Image)
        _scale9Image->release();
}

// ---- creation -----------------------------------------------------------------------------------

Scale9Sprite* Scale9Sprite::create()
{
    return scale9Created(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return scale9Created(new (std::nothrow) Scale9Sprite(),
                         [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file)
{
    return scale9Created(new (std::nothrow) Scale9Sprite(),
                         [&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect)
{
    return scale9Created(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file)
{
    return scale9Created(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return scale9Created(new (std::nothrow) Scale9Sprite(),
                         [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    return scale9Created(new (std::nothrow) Scale9Sprite(),
                         [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    Scale9Sprite* node = scale9Created(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) {
        return s->initWithSpriteFrameName(spriteFrameName);
    });
    if (!node)
        log("Could not allocate Scale9Sprite()");
    return node;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    return scale9Created(new (std::nothrow) Scale9Sprite(),
                         [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const
{
    return scale9Created(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) {
        // Everything but the cap insets is taken from this node, including the trimming data of
        // its frame. An empty node gives another empty one, since its _scale9Image is null.
        return s->init(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    });
}

// ---- inits --------------------------------------------------------------------------------------

bool Scale9Sprite::init()
{
    return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // When no sprite comes back for the file, init() still returns true and the node is empty. A
    // zero rect stands for the whole texture.
    return init(Sprite::create(file), rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    return initWithFile(file, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame)
        return false;
    // The frame's offset and original size are passed along so that the transparent border trimmed
    // off in a sprite sheet still counts in the node's size and in the cap insets.
    return init(Sprite::createWithSpriteFrame(spriteFrame), spriteFrame->getRect(), spriteFrame->isRotated(),
                spriteFrame->getOffset(), spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    // An unknown name makes the init fail, so the creators return null here, unlike the creators
    // that take a file.
    if (!frame)
        return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // Treats the image as untrimmed: no offset, and an original size equal to the rect. For a zero
    // rect both become the texture's size in updateWithSprite().
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets)
{
    // A sprite that cannot be cut leaves a valid empty node.
    if (sprite)
        updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets)
{
    if (!batchNode)
        return false;
    return init(Sprite::createWithTexture(batchNode->getTexture()), rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// ---- blending ----------------------------------------------------------------------------------

void Scale9Sprite::setBlendFunc(const BlendFunc& blendFunc)
{
    // Holds until the next rebuild with a sprite: updateWithSprite(), which setCapInsets() also
    // runs, picks the function from the texture again.
    _blendFunc = blendFunc;
    applyBlendFunc();
}

const BlendFunc& Scale9Sprite::getBlendFunc() const
{
    return _blendFunc;
}

void Scale9Sprite::applyBlendFunc()
{
    // The whole image is kept up to date even while the slices are drawn, so that switching
    // nine-slicing off shows the same blending.
    if (_scale9Image)
        _scale9Image->setBlendFunc(_blendFunc);
    for (Sprite* slice : {_topLeftSprite, _topSprite, _topRightSprite, _leftSprite, _centerSprite, _rightSprite,
                          _bottomLeftSprite, _bottomSprite, _bottomRightSprite}) {
        if (slice)
            slice->setBlendFunc(_blendFunc);
    }
}

void Scale9Sprite::updateBlendFunc(Texture2D* texture)
{
    // With premultiplied alpha the texture's colours are already scaled by their alpha, so the
    // node's opacity has to scale the colour as well; setOpacityModifyRGB() asks for that. A null
    // texture counts as not premultiplied.
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- rebuilding ------------------------------------------------------------------------------------

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    // Saved before the rebuild, because the new slices start with their own defaults and need
    // these values again at the end.
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    // The old slices go before anything is checked, so a false return leaves the node without
    // slices. The cleanup does not touch the list, which is why clear() follows it.
    cleanupSlicedSprites();
    _protectedChildren.clear();

    if (sprite) {
        updateBlendFunc(sprite->getTexture());
        SpriteFrame* frame = sprite->getSpriteFrame();
        if (!frame)
            return false;
        // The first sprite is kept for the node's lifetime with one reference, released in the
        // destructor. Later sprites only lend their frame. setCapInsets() passes _scale9Image
        // itself, which then simply gets its own frame back.
        if (_scale9Image) {
            _scale9Image->setSpriteFrame(frame);
        } else {
            _scale9Image = sprite;
            _scale9Image->retain();
        }
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }

    // A null sprite gets this far and reuses the image kept from an earlier build; only a node
    // that never had one stops here.
    if (!_scale9Image || !_scale9Image->getSpriteFrame())
        return false;

    // The references may point at this node's own members, as they do when setCapInsets() calls,
    // so working copies are taken before those members are assigned.
    Rect textureRect = rect;
    Size size = originalSize;
    _capInsets = capInsets;
    // For a 90 by 60 texture with nothing given, the rect becomes (0, 0, 90, 60) and the size 90
    // by 60.
    if (textureRect.equals(Rect::ZERO)) {
        const Size textureSize = _scale9Image->getTexture()->getContentSize();
        textureRect = Rect(0, 0, textureSize.width, textureSize.height);
    }
    if (size.equals(Size::ZERO))
        size = textureRect.size;

    _spriteRect = textureRect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    // Two copies of the insets are kept. createSlicedSprites() replaces a zero rect in this one by
    // thirds, while _capInsets stays as the caller gave it, so that switching nine-slicing on
    // again starts from the caller's value.
    _capInsetsInternal = capInsets;

    if (_scale9Enabled)
        createSlicedSprites();

    applyBlendFunc();
    // A rebuild returns the node to the image's own size. A caller that wants another size has to
    // set it afterwards, as setCapInsets() does.
    setContentSize(_originalSize);

    // Skipped on the first successful build, which has no earlier look to restore.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame)
        return;
    Sprite* sprite = Sprite::createWithTexture(spriteFrame->getTexture());
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    // The four insets are kept in step with the rect, since the single inset setters build their
    // new rect from them. In an image 100 wide, a centre 40 wide starting at 30 leaves 100 - 30 -
    // 40 = 30 on the right.
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

void Scale9Sprite::cleanupSlicedSprites()
{
    // Gives back the reference that createSlicedSprites() took for each member pointer and sets
    // the pointer to null. The slices remain listed in _protectedChildren, so a caller has to
    // clear that list as well.
    for (Sprite** slice : {&_topLeftSprite, &_topSprite, &_topRightSprite, &_leftSprite, &_centerSprite,
                           &_rightSprite, &_bottomLeftSprite, &_bottomSprite, &_bottomRightSprite}) {
        if (!*slice)
            continue;
        // A slice that was entered is also exited before it is let go, as Node does not do it for
        // slices.
        if ((*slice)->isRunning())
            (*slice)->onExit();
        (*slice)->setParent(nullptr);
        (*slice)->release();
        *slice = nullptr;
    }
}

void Scale9Sprite::createSlicedSprites()
{
    // Works in three spaces: the insets and the nine rects are laid out in the untrimmed image
    // with rows growing downwards, then clipped to the part that the texture holds, then moved
    // into the texture. The sizes before clipping are kept for updatePositions(), so a trimmed
    // image is laid out as if its border were still there.
    const float width = _originalSize.width;
    const float height = _originalSize.height;
    const Rect& trimmed = _spriteRect;

    // How far the trimmed image lies from the untrimmed one's left and top
    // edges (texture rows grow downwards; the frame's offset is up-positive).
    const float trimLeft = std::ceil(_offset.x + (width - trimmed.size.width) * 0.5f);
    const float trimTop = std::ceil((height - trimmed.size.height) * 0.5f - _offset.y);
    // Takes whatever is left, so the three parts always add up to the height even after rounding.
    // An 80 by 60 rect from a 100 by 80 image with offset (5, -2) gives left ceil(5 + 10) = 15,
    // top ceil(10 + 2) = 12 and bottom 80 - 60 - 12 = 8.
    const float trimBottom = height - trimmed.size.height - trimTop;

    if (_capInsetsInternal.equals(Rect::ZERO))
        _capInsetsInternal = Rect(width / 3, height / 3, width / 3, height / 3);
    const float left = _capInsetsInternal.origin.x;
    const float top = _capInsetsInternal.origin.y;
    const float centerWidth = _capInsetsInternal.size.width;
    const float centerHeight = _capInsetsInternal.size.height;
    // The last column and row get the remainder. Insets that reach past the image make it
    // negative, and the size test further down then makes no slice from it.
    const float rightWidth = width - (left + centerWidth);
    const float bottomHeight = height - (top + centerHeight);

    // The untrimmed image in the texture; a rotated one is stored turned a
    // quarter clockwise, its bottom edge against the texture's left.
    const Rect untrimmed = _spriteFrameRotated
        ? Rect(trimmed.origin.x - trimBottom, trimmed.origin.y - trimLeft, width, height)
        : Rect(trimmed.origin.x - trimLeft, trimmed.origin.y - trimTop, width, height);
    // The part of the untrimmed image that really exists in the texture; anything outside it is
    // border that was cut away.
    const Rect inside(trimLeft, trimTop, trimmed.size.width, trimmed.size.height);

    // Top-left to bottom-right, rows first, in the untrimmed image's space.
    Rect rects[9] = {
        Rect(0, 0, left, top),
        Rect(left, 0, centerWidth, top),
        Rect(left + centerWidth, 0, rightWidth, top),
        Rect(0, top, left, centerHeight),
        Rect(left, top, centerWidth, centerHeight),
        Rect(left + centerWidth, top, rightWidth, centerHeight),
        Rect(0, top + centerHeight, left, bottomHeight),
        Rect(left, top + centerHeight, centerWidth, bottomHeight),
        Rect(left + centerWidth, top + centerHeight, rightWidth, bottomHeight),
    };
    // Kept unclipped to measure below how far clipping moves the middle of the centre slice.
    Rect centerUnclipped = rects[4];
    // These three are enough for the layout: the top-left and bottom-right sizes give the outer
    // columns and rows, and the centre gives the base for the scales. They must be taken before
    // the clipping.
    _topLeftSize = rects[0].size;
    _centerSize = rects[4].size;
    _bottomRightSize = rects[8].size;

    // Clipping is left out only when the insets overflow the image in both directions; an overflow
    // in one direction still clips. A slice lying wholly in the trimmed border comes out with no
    // size.
    if (!(left + centerWidth > width && top + centerHeight > height)) {
        for (Rect& r : rects)
            r = intersectRect(r, inside);
    }

    // Into the texture.
    const auto toTexture = [&](const Rect& r) {
        if (!_spriteFrameRotated)
            return Rect(r.origin.x + untrimmed.origin.x, r.origin.y + untrimmed.origin.y, r.size.width, r.size.height);
        // For a rotated frame a point (x, y) lands at (left + height - y, top + x). With the
        // untrimmed image 60 high at (100, 200), the rect (30, 0, 30, 20) starts at x = 100 + 60 -
        // 0 - 20 = 140 and y = 200 + 30 = 230.
        AffineTransform t = AffineTransformTranslate(AffineTransform::IDENTITY,
                                                     untrimmed.origin.x + untrimmed.size.height, untrimmed.origin.y);
        t = AffineTransformRotate(t, kScale9QuarterTurn);
        const Rect turned = RectApplyAffineTransform(r, t);
        // Only the origin is taken from the turned rect. The size stays as seen upright, because
        // the sprite is created with the rotated flag.
        return Rect(turned.origin.x, turned.origin.y, r.size.width, r.size.height);
    };
    for (Rect& r : rects)
        r = toTexture(r);
    centerUnclipped = toTexture(centerUnclipped);

    const Rect& c = rects[4];
    const Rect& u = centerUnclipped;
    // The distance from the middle of the unclipped centre to that of the clipped one, with y
    // pointing up as in node space. If trimming takes 10 off the left of a centre spanning 30 to
    // 60, its middle moves from 45 to 50 and the offset is 5.
    if (!_spriteFrameRotated) {
        _centerOffset = Vec2((c.origin.x + c.size.width / 2) - (u.origin.x + u.size.width / 2),
                             (u.origin.y + u.size.height / 2) - (c.origin.y + c.size.height / 2));
    } else {
        // In a rotated frame the image's x runs along the texture's y, and up in the image is
        // towards greater texture x. The axes are therefore swapped, and y needs no change of
        // sign.
        _centerOffset = Vec2((c.origin.y + c.size.width / 2) - (u.origin.y + u.size.width / 2),
                             (c.origin.x + c.size.height / 2) - (u.origin.x + u.size.height / 2));
    }

    Texture2D* texture = _scale9Image->getTexture();
    struct Slot
    {
        Sprite** slice;
        int rect;
    };
    // Each slot pairs a member with its index in rects. The order matters: the arrival numbers are
    // handed out along it, the centre first and the corners last.
    const Slot order[9] = {{&_centerSprite, 4}, {&_topSprite, 1}, {&_bottomSprite, 7}, {&_leftSprite, 3}, {&_rightSprite, 5}, {&_topLeftSprite, 0}, {&_topRightSprite, 2}, {&_bottomLeftSprite, 6}, {&_bottomRightSprite, 8}};
    for (const Slot& slot : order) {
        const Rect& r = rects[slot.rect];
        // The member stays null for a slice without area, which is why the code that uses these
        // pointers tests them first.
        if (!(r.size.width > 0 && r.size.height > 0))
            continue;
        Sprite* slice = Sprite::createWithTexture(texture, r, _spriteFrameRotated);
        if (!slice)
            continue;
        // The member pointer's own reference, separate from the list and balanced by the release()
        // in cleanupSlicedSprites().
        slice->retain();
        *slot.slice = slice;
        _reorderProtectedChildDirty = true;
        _protectedChildren.pushBack(slice);
        slice->setParent(this);
        slice->setOrderOfArrival(s_globalOrderOfArrival++);
        // A node already on stage will not get another onEnter(), so slices made now have to catch
        // up with the steps it has been through.
        if (_running) {
            slice->onEnter();
            if (_enterTransitionFinished)
                slice->onEnterTransitionDidFinish();
        }
    }
}

// ---- placing ------------------------------------------------------------------------------------------

void Scale9Sprite::updatePositions()
{
    // Places the slices in node space, with y growing upwards from the bottom. Take corners of 30
    // by 20 and a centre of 40 by 20 in a node of 200 by 100: the room is 140 by 60, the scales
    // are 3.5 and 3, the inner edges lie at x 30 and 170 and at y 20 and 80, and the centre sits
    // at (100, 50).
    const Size& size = _contentSize;
    const Size& tl = _topLeftSize;
    const Size& br = _bottomRightSize;
    const Vec2& offset = _centerOffset;

    // The room between the corners; a centre of no width or height (no slice
    // of its own) scales nothing and the far corners still go to the edges.
    const float cw = size.width - tl.width - br.width;
    const float ch = size.height - tl.height - br.height;
    const float hs = _centerSize.width > 0 ? cw / _centerSize.width : 0.0f;
    const float vs = _centerSize.height > 0 ? ch / _centerSize.height : 0.0f;

    if (_centerSprite) {
        _centerSprite->setScaleX(hs);
        _centerSprite->setScaleY(vs);
    }

    const float leftEdge = tl.width;
    const float rightEdge = tl.width + cw;
    const float bottomEdge = br.height;
    const float topEdge = br.height + ch;
    // The offset is multiplied by the scale because the clipped-off part of the centre would have
    // been stretched too: 5 at scale 3.5 moves the middle by 17.5.
    const float middleX = tl.width + cw * 0.5f + hs * offset.x;
    const float middleY = br.height + ch * 0.5f + vs * offset.y;

    const auto place = [](Sprite* slice, const Vec2& anchor, const Vec2& position) {
        if (!slice)
            return false;
        slice->setAnchorPoint(anchor);
        slice->setPosition(position);
        return true;
    };
    // Each corner is anchored at the point nearest the centre. A corner made smaller by trimming
    // thus still touches its neighbours, and the missing border shows as a gap on the outside.
    place(_bottomLeftSprite, Vec2(1, 1), Vec2(leftEdge, bottomEdge));
    place(_bottomRightSprite, Vec2(0, 1), Vec2(rightEdge, bottomEdge));
    place(_topLeftSprite, Vec2(1, 0), Vec2(leftEdge, topEdge));
    place(_topRightSprite, Vec2(0, 0), Vec2(rightEdge, topEdge));
    // An edge slice stretches only along its edge: the left and right ones vertically, the top and
    // bottom ones horizontally. Their thickness stays that of the image.
    if (place(_leftSprite, Vec2(1, 0.5f), Vec2(leftEdge, middleY)))
        _leftSprite->setScaleY(vs);
    if (place(_rightSprite, Vec2(0, 0.5f), Vec2(rightEdge, middleY)))
        _rightSprite->setScaleY(vs);
    if (place(_topSprite, Vec2(0.5f, 0), Vec2(middleX, topEdge)))
        _topSprite->setScaleX(hs);
    if (place(_bottomSprite, Vec2(0.5f, 1), Vec2(middleX, bottomEdge)))
        _bottomSprite->setScaleX(hs);
    place(_centerSprite, Vec2(0.5f, 0.5f), Vec2(middleX, middleY));
}

void Scale9Sprite::adjustScale9ImagePosition()
{
    if (!_scale9Image)
        return;
    // Puts the image's anchor at the same fraction of the node's box, without scaling it: an
    // anchor of (0.5, 0.5) in a 200 by 100 node gives (100, 50).
    const Vec2& anchor = _scale9Image->getAnchorPoint();
    _scale9Image->setPosition(Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y));
}

void Scale9Sprite::sortAllProtectedChildren()
{
    // Placing is put off until the next visit, so several size changes in one frame cost a single
    // pass. Until then the slices keep their former positions and scales.
    if (_positionsAreDirty) {
        updatePositions();
        adjustScale9ImagePosition();
        _positionsAreDirty = false;
    }
    if (_reorderProtectedChildDirty) {
        // A stable sort, so slices that compare equal keep the order in which they were made.
        std::stable_sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
        _reorderProtectedChildDirty = false;
    }
}

// ---- cap insets, insets and sizes ---------------------------------------------------------------------------

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    // Copied by value because the rebuild changes _contentSize to the image's size. The copy is
    // put back at the end, so new insets do not resize the node.
    const Size contentSize = _contentSize;
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    // Written back so that a later call of one inset setter starts from this rect.
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
    setContentSize(contentSize);
}

void Scale9Sprite::updateCapInsetsFromInsets()
{
    Rect capInsets = Rect::ZERO;
    // Four zero insets mean that none are set: the zero rect goes on and is cut into thirds.
    // Otherwise, insets of 30 left and right and 20 top and bottom in a 100 by 60 image give the
    // rect (30, 20, 40, 20).
    if (_insetLeft != 0 || _insetTop != 0 || _insetRight != 0 || _insetBottom != 0) {
        capInsets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                         _originalSize.height - _insetTop - _insetBottom);
    }
    setCapInsets(capInsets);
}

void Scale9Sprite::setInsetLeft(float leftInset)
{
    // Like the other three inset setters, this one cuts the slices anew at once. Setting all four
    // therefore rebuilds four times, where one setCapInsets() would do it once.
    _insetLeft = leftInset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetTop(float topInset)
{
    _insetTop = topInset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetRight(float rightInset)
{
    _insetRight = rightInset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetBottom(float bottomInset)
{
    _insetBottom = bottomInset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::setPreferredSize(const Size& size)
{
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    // The slices need no new cut for another size; the next visit moves and scales the ones there
    // are.
    _positionsAreDirty = true;
}

void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    // Must be stored before the rebuild, which reads it to decide whether to make slices.
    _scale9Enabled = enabled;
    // With nine-slicing off no slices exist, and visit() draws _scale9Image in their place.
    cleanupSlicedSprites();
    _protectedChildren.clear();
    _nodeToParentDirty = true;
    _parentToNodeDirty = true;
    _transformChanged = true;
    // Passes the insets as the caller gave them, so a zero rect is turned into thirds again.
    if (_scale9Enabled && _scale9Image)
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    // While the image is drawn whole it shares the node's anchor, and its position depends on that
    // anchor, so it has to be placed again.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

// ---- state -----------------------------------------------------------------------------------------------

void Scale9Sprite::setState(State state)
{
    const char* programName = nullptr;
    switch (state) {
    case State::NORMAL:
        programName = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        break;
    case State::GRAY:
        programName = GLProgram::SHADER_NAME_POSITION_GRAYSCALE;
        break;
    }
    // Reached by a value outside the enum, such as a number cast to State; the sprites are left
    // unchanged.
    if (!programName) {
        log("Scale9Sprite::setState: %d is no state", static_cast<int>(state));
        return;
    }
    // Without the built program the sprites keep the one they draw with.
    GLProgramState* programState = GLProgramState::getOrCreateWithGLProgramName(programName);
    if (!programState)
        return;
    if (_scale9Image)
        _scale9Image->setGLProgramState(programState);
    // Reaches the slices that exist at this moment, in addition to the whole image.
    if (_scale9Enabled) {
        for (Node* child : _protectedChildren)
            child->setGLProgramState(programState);
    }
}

// ---- flips and scales ------------------------------------------------------------------------------------------

void Scale9Sprite::setFlippedX(bool flippedX)
{
    // A flip is stored as a negative scale in Node, hidden by the getters here. The scale has to
    // be read under the old flag: with scale 2, turning the flip on stores -2 and getScaleX()
    // still gives 2. Read after the change, it would come back as -2 and be stored as 2, with no
    // flip to see.
    const float scaleX = getScaleX();
    _flippedX = flippedX;
    setScaleX(scaleX);
}

void Scale9Sprite::setFlippedY(bool flippedY)
{
    // Read before the flag changes, for the same reason as in setFlippedX().
    const float scaleY = getScaleY();
    _flippedY = flippedY;
    setScaleY(scaleY);
}

void Scale9Sprite::setScaleX(float scaleX)
{
    // Callers give the scale as if there were no flip; the sign is added only on the way into
    // Node.
    Node::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Scale9Sprite::getScaleX() const
{
    const float scaleX = Node::getScaleX();
    return _flippedX ? -scaleX : scaleX;
}

void Scale9Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Scale9Sprite::getScaleY() const
{
    const float scaleY = Node::getScaleY();
    return _flippedY ? -scaleY : scaleY;
}

void Scale9Sprite::setScale(float scale)
{
    // Goes through the overrides of this class so that a flipped axis keeps its negative sign.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

float Scale9Sprite::getScale() const
{
    // Reports the horizontal scale alone, also when the vertical one differs.
    return getScaleX();
}

void Scale9Sprite::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// ---- life cycle ---------------------------------------------------------------------------------------------

void Scale9Sprite::onEnter()
{
    Node::onEnter();
    // Node's own version knows nothing of _protectedChildren, so this and the following life-cycle
    // methods run the same step on the slices, after the node's own.
    scale9RunOn(_protectedChildren, &Node::onEnter);
}

void Scale9Sprite::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    scale9RunOn(_protectedChildren, &Node::onEnterTransitionDidFinish);
}

void Scale9Sprite::onExit()
{
    Node::onExit();
    scale9RunOn(_protectedChildren, &Node::onExit);
}

void Scale9Sprite::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    scale9RunOn(_protectedChildren, &Node::onExitTransitionDidStart);
}

void Scale9Sprite::cleanup()
{
    Node::cleanup();
    scale9RunOn(_protectedChildren, &Node::cleanup);
}

// ---- visit ----------------------------------------------------------------------------------------------------

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    // Refreshes the transform that is loaded below and handed to the slices.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStacks& stacks = _context->getMatrixStacks();
    // Paired with the popMatrix() at the end. No path between the two leaves the method, and any
    // return added there would have to pop first.
    stacks.pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    stacks.loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    sortAllChildren();
    // Must come before the drawing: it is the step that applies a pending size change to the
    // slices and to the whole image.
    sortAllProtectedChildren();

    const auto drawSelf = [&] {
        if (isVisitableByVisitingCamera())
            draw(renderer, _modelViewTransform, flags);
    };
    // The callback draws this node's own content in its place among the ordinary children. When
    // sliced, the slices are visited in the same manner around the node's own draw().
    visitChildrenAround(_children, renderer, flags, [&] {
        if (_scale9Enabled) {
            visitChildrenAround(_protectedChildren, renderer, flags, drawSelf);
            return;
        }
        // The whole image is in neither child list, so its z order is honoured here: below 0 it is
        // drawn before the node itself, otherwise after it.
        const bool behind = _scale9Image && _scale9Image->getLocalZOrder() < 0;
        if (behind)
            _scale9Image->visit(renderer, _modelViewTransform, flags);
        drawSelf();
        if (_scale9Image && !behind)
            _scale9Image->visit(renderer, _modelViewTransform, flags);
    });

    stacks.popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

// ---- colour, opacity, camera mask ------------------------------------------------------------------------------

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // Multiplies the two as fractions of 255 and drops the remainder: 128 under a parent of 128
    // gives 64.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_scale9Image)
        _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    // The slices get the value whether or not cascading is on, because they are what the node
    // looks like. Only the ordinary children depend on the flag.
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeOpacityEnabled) {
        for (long i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor)
{
    // Each channel is scaled on its own: 200 under a parent value of 100 gives 78.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_scale9Image)
        _scale9Image->updateDisplayedColor(_displayedColor);
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(_displayedColor);
    if (_cascadeColorEnabled) {
        for (long i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedColor(_displayedColor);
    }
}

void Scale9Sprite::disableCascadeColor()
{
    // White is the neutral parent colour, 255 / 255 = 1 in each channel, so it leaves the
    // receiver's own colour unchanged.
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(Color3B::WHITE);
    if (_scale9Image)
        _scale9Image->updateDisplayedColor(Color3B::WHITE);
}

void Scale9Sprite::disableCascadeOpacity()
{
    // Drops the parent's share, leaving the node with its own opacity; 255 does the same for the
    // nodes below.
    _displayedOpacity = _realOpacity;
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedOpacity(255);
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedOpacity(255);
}

void Scale9Sprite::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_scale9Image)
        _scale9Image->setCameraMask(mask, applyChildren);
    // The slices take the mask with true even when applyChildren is false, since they are part of
    // this node's picture and have to be seen by the same cameras.
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->setCameraMask(mask, true);
}

} // namespace ui
} // namespace kite
