#pragma once
// kite::ui::Scale9Sprite: a node that shows one source sprite cut into up to
// nine slices, so that it can take any size: the corners keep their size, the
// top and bottom edges stretch across, the left and right edges stretch
// upwards and the centre both ways. The cap insets (the centre slice, in
// points inside the untrimmed image) say where the cuts lie. The slices are
// sprites in a protected list of the node's own; the source sprite is no child
// at all and is drawn whole only while nine-slicing is off. Main thread only.

#include "kite/2d/Layer.h"
#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/base/Vector.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"

#include <string>

namespace kite {

class Renderer;
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

namespace ui {

class Scale9Sprite : public Node, public BlendProtocol
{
public:
    // Scripts pass the numbers.
    enum class State
    {
        NORMAL,
        GRAY
    };

    // Every creator returns an autoreleased node, or null when its init fails.
    // Empty: valid, draws nothing.
    static Scale9Sprite* create();
    // A file that cannot be loaded gives an empty node.
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const std::string& file);
    // Null for a null frame.
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    // Null for a name the sprite-frame cache does not hold.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);

    // Empty until an init runs; scripts make one with "new".
    Scale9Sprite();
    ~Scale9Sprite() override;

    // ---- inits: a zero rect is the whole texture, zero cap insets are thirds -----------------

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // True in every case; builds the slices when the sprite is not null.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    // False for a null batch node.
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    // Stored, and given to the source sprite and every slice.
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // ---- rebuilding ------------------------------------------------------------------------------

    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    // Replaces every slice; false, with no slices, when there is no usable
    // source sprite.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    // The frame's texture, cut at the frame's rectangle; a null frame changes
    // nothing.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);

    // A new autoreleased node sharing this node's source sprite, cut anew.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    // Re-cuts with new cap insets and keeps the content size.
    void setCapInsets(const Rect& capInsets);
    Rect getCapInsets() const { return _capInsets; }
    void setInsetLeft(float leftInset);
    void setInsetTop(float topInset);
    void setInsetRight(float rightInset);
    void setInsetBottom(float bottomInset);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }

    // The content size, remembered as the preferred size.
    void setPreferredSize(const Size& size);
    Size getPreferredSize() const { return _preferredSize; }
    Size getOriginalSize() const { return _originalSize; }
    Sprite* getSprite() const { return _scale9Image; }

    // Off: the source sprite is drawn whole at its own size.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }

    // The program of the source sprite and the slices; not kept across
    // rebuilds. A value that is no state changes nothing.
    void setState(State state);

    // Mirrored drawing; the scale getters keep answering the unflipped scale.
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }

    // Places the slices when their positions are dirty, then orders them.
    virtual void sortAllProtectedChildren();

    // ---- Node overrides --------------------------------------------------------------------------

    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    // Also when unchanged: the slices are placed anew at the next visit.
    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    // Ordinary children of negative z, then the slices (or the source sprite)
    // of negative z, the node, the other slices, the other children.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    // The source sprite and the slices always take the displayed values.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

protected:
    // Exits the running slices and releases all nine.
    void cleanupSlicedSprites();
    void createSlicedSprites();
    void updatePositions();
    void adjustScale9ImagePosition();
    // From the source sprite's texture: premultiplied alpha or not.
    void updateBlendFunc(Texture2D* texture);
    void applyBlendFunc();
    // Cap insets from the four insets; then setCapInsets.
    void updateCapInsetsFromInsets();

    bool _spritesGenerated;
    Rect _spriteRect;
    bool _spriteFrameRotated;
    Rect _capInsetsInternal;
    bool _positionsAreDirty;

    Sprite* _scale9Image;
    Sprite* _topLeftSprite;
    Sprite* _topSprite;
    Sprite* _topRightSprite;
    Sprite* _leftSprite;
    Sprite* _centerSprite;
    Sprite* _rightSprite;
    Sprite* _bottomLeftSprite;
    Sprite* _bottomSprite;
    Sprite* _bottomRightSprite;

    bool _scale9Enabled;
    BlendFunc _blendFunc;

    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset;

    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft;
    float _insetTop;
    float _insetRight;
    float _insetBottom;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty;

    bool _flippedX;
    bool _flippedY;

private:
    Scale9Sprite(const Scale9Sprite&) = delete;
    Scale9Sprite& operator=(const Scale9Sprite&) = delete;
};

// The overlap of two rectangles: the larger origin on each axis, and a width
// and height never below zero.
Rect intersectRect(const Rect& first, const Rect& second);

} // namespace ui
} // namespace kite
