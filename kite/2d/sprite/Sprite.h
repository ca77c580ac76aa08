#pragma once
// kite::Sprite: a node that shows one rectangle of a texture as a single quad
// (four corners with position, colour and texture coordinate). Standalone,
// the quad is in the sprite's own space and the sprite queues one quad command
// per frame. Batched (a descendant of a SpriteBatchNode), the quad is a slot
// of the batch's texture atlas in the batch's space, recomputed by
// updateTransform when dirty, and the batch draws it. Main thread only.

#include "kite/2d/Node.h"
#include "kite/2d/sprite/TextureProtocol.h"
#include "kite/base/Types.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/QuadCommand.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace kite {

class Renderer;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol
{
public:
    // Atlas index of a sprite that is not in a batch.
    static const ssize_t INDEX_NOT_INITIALIZED = -1;

    // Every creator returns an autoreleased sprite, or null when its init fails.
    // The white 2 x 2 texture and an empty rectangle.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    // Null for a null texture.
    static Sprite* createWithTexture(Texture2D* texture);
    // A null texture is replaced by the shared 2 x 2 white texture.
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // The frame of that name in the shared sprite-frame cache.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // "<Sprite | Tag = %d, TextureID = %d>"
    std::string getDescription() const override;

    // ---- batch -------------------------------------------------------------

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // Called by the batch node. Null makes the sprite standalone again
    // (atlas index -1, local corners); the caller sets the atlas index.
    virtual void setBatchNode(SpriteBatchNode* batchNode);

    // ---- texture ---------------------------------------------------------------

    // The texture cache's image of the file (white 2 x 2 when it can't be
    // loaded), shown whole.
    virtual void setTexture(const std::string& filename);
    // Null takes the shared 2 x 2 white texture. A new texture resets the
    // blend function and opacity mode from its premultiplied alpha. A batched
    // sprite keeps drawing with the atlas's texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }

    // The rectangle shown, in points; the content size becomes its size.
    virtual void setTextureRect(const Rect& rect);
    // `rotated`: the rectangle lies in the texture turned by 90 degrees.
    // The content size becomes untrimmedSize and the quad is placed in it by
    // the frame's offset.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    // Stores the texture rectangle only.
    virtual void setVertexRect(const Rect& rect);

    // ---- frames -------------------------------------------------------------------

    // The frame of that name in the shared sprite-frame cache; an unknown
    // name changes nothing.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    // Shows the frame and keeps it; null changes nothing.
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    // Whether the frame's rectangle, texture and offset are the ones shown.
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what is shown (not the kept one).
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // Frame `frameIndex` (0-based) of the cached animation; an unknown name or
    // an index outside the frames changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // ---- dirty flags and blending ---------------------------------------------------

    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    // Stored as given; replaced whenever the texture changes.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // ---- inits ----------------------------------------------------------------------------

    // The white 2 x 2 texture and an empty rectangle.
    bool init() override;
    // False for a null texture; else the whole texture, not rotated.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    // Resets the sprite: anchor in the middle, white corners, premultiplied
    // blending, no flips, the position-texture-colour program; then takes the
    // texture (white 2 x 2 when null) and shows `rect`. Standalone afterwards.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // False when the image can't be loaded.
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // ---- flips --------------------------------------------------------------------------------

    // Mirror the image horizontally / vertically (texture coordinates and the
    // frame's offset are mirrored; the corners stay).
    void setFlippedX(bool flippedX);
    void setFlippedY(bool flippedY);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    // ---- plain accessors ---------------------------------------------------------------------------

    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Not retained.
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    // ---- Node overrides: transform setters mark the batched quad dirty ------------------------------

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void ignoreAnchorPointForPosition(bool ignore) override;

    // While batched only sprite children are accepted; they get quads in the
    // batch's atlas.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    using Node::addChild;

    // Standalone: culls against the window when the transform changed, then
    // queues the quad with the texture, program state and blend function.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    RenderCommand* visitPlainLeaf(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Batched: recomputes the quad in the batch's space when dirty and writes
    // it into the atlas; then the children's.
    void updateTransform() override;

    // Colours multiplied by the opacity (premultiplied-alpha textures).
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;

protected:
    // A sprite of this very class with no children, no batch node and no
    // physics body: its visit is its own transform and its quad command.
    bool isPlainLeafNow() const override;
    // The quad command of this frame's draw, or null when the sprite lies
    // outside the window.
    QuadCommand* prepareQuadCommand(Renderer* renderer, const Mat4& transform, uint32_t flags);
    Sprite();

    // Corner texture coordinates for `rect` (points) of the texture (the
    // atlas's while batched), with the flips applied.
    virtual void setTextureCoords(Rect rect);
    // Premultiplied textures: (one, one minus source alpha) and colours times
    // opacity; others (and no texture): straight alpha.
    virtual void updateBlendFunc();
    // Marks this sprite and its ancestors up to the batch for re-sorting.
    virtual void setReorderChildDirtyRecursively();
    // This sprite takes `dirty`; every sprite child is marked dirty.
    virtual void setDirtyRecursively(bool dirty);
    // All four corners take the displayed colour and opacity; batched, the
    // atlas's copy too.
    void updateColor() override;

    // Once per burst of transform changes: dirty, and the sprite children too.
    void markTransformDirty();
    // The standalone corner positions from the offset and rectangle (z = 0).
    void setLocalCorners();

    // What a frame's update and draw touch, from a line of their own (see
    // Node), then the rest.
    alignas(64) bool _dirty = false;
    bool _shouldBeHidden = false;
    bool _insideBounds = true;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _rectRotated = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;

    SpriteBatchNode* _batchNode = nullptr;
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    SpriteFrame* _spriteFrame = nullptr;
    Rect _rect;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    // Batched: the quad's transform into the batch's space. Kept aside, made
    // when the sprite first joins a batch; null for a sprite never batched.
    std::unique_ptr<Mat4> _transformToBatch;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

// The opaque white 2 x 2 texture sprites fall back to when they have none,
// made once in the Director's texture cache; null without a cache.
Texture2D* ktSpriteWhiteTexture();

} // namespace kite
