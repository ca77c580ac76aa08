#pragma once
// kite::SpriteBatchNode: draws many sprites of one texture with a single
// batch command. It owns a texture atlas with one quad per batched sprite and
// the list of every sprite it draws (its descendants at any depth), entry i
// being the sprite at atlas index i. After each sort the atlas order is the
// drawing order of the sprite tree (children with negative Z before their
// parent, the others after it). Main thread only; nothing is logged.
//
// The atlas has a fixed largest capacity (TextureAtlas::MAX_CAPACITY): a
// sprite for which no room can be made is refused and stays standalone.

#include "kite/2d/Node.h"
#include "kite/2d/sprite/TextureProtocol.h"
#include "kite/base/Types.h"
#include "kite/renderer/BatchCommand.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace kite {

class Renderer;
class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol
{
public:
    static const int DEFAULT_CAPACITY = 29;

    // Autoreleased, or null when the texture is null or the image can't be
    // loaded.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    // "<SpriteBatchNode | tag = %d>"
    std::string getDescription() const override;

    // An empty texture and the default capacity.
    bool init() override;
    // False for a null texture or an atlas that can't be made; capacity 0
    // means the default.
    bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    // Every sprite drawn through the batch, in atlas order.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // ---- children: sprites only -----------------------------------------------

    using Node::addChild;
    // A non-sprite child, or a sprite the atlas has no room for, is not added.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeChildAtIndex(ssize_t index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The atlas follows at the next visit.
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;

    // Gives the sprite and its sprite descendants quads at the end of the
    // atlas. False, with the sprite left out of the batch, when the atlas
    // can't grow.
    bool appendChild(Sprite* sprite);
    // Takes the quad of the sprite and of its sprite descendants out of the
    // atlas; they become standalone. Nothing for a sprite of another batch.
    void removeSpriteFromAtlas(Sprite* sprite);
    // Marks the children for re-sorting (or not).
    void reorderBatch(bool reorder);

    // For callers that manage the atlas themselves (tile layers, labels):
    // batches the sprite with its quad at `index`, growing the atlas as
    // needed. The sprite is added neither to the children nor to the
    // descendants. False, with the sprite unchanged, when the atlas can't grow.
    bool insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // The caller has put the child's quad at atlas index z and set its batch
    // node; this records it in the descendants and the children.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);
    // Grows the atlas to (capacity + 1) * 4 / 3 quads; false, with the atlas
    // unchanged, when it can't.
    bool increaseAtlasCapacity();

    // ---- index queries ------------------------------------------------------------

    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    // Renumbers parent's subtree in drawing order from `index`, without moving
    // quads; returns the next index.
    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    // The atlas index a sprite of local Z order z would get under its parent.
    ssize_t atlasIndexForChild(Sprite* sprite, int z);

    // ---- drawing ------------------------------------------------------------------------

    // Sorts, then draws the atlas; the children are never visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Brings every dirty quad up to date and queues one batch command.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // ---- TextureProtocol -------------------------------------------------------------------

    Texture2D* getTexture() const override;
    // Sets the atlas's texture and the blend function from its alpha kind.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

protected:
    SpriteBatchNode();

    void updateBlendFunc();
    // Gives the sprite and its subtree consecutive atlas indices from `index`
    // in drawing order, swapping quads into place.
    void updateAtlasIndex(Sprite* sprite, ssize_t* index);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    // Room for one more quad; false when the atlas can't grow.
    bool makeRoomForOneQuad();
    // Whether the atlas can take the sprite and its sprite descendants.
    bool hasRoomFor(Sprite* sprite);

    TextureAtlas* _textureAtlas;
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;

private:
    SpriteBatchNode(const SpriteBatchNode&) = delete;
    SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;
};

} // namespace kite
