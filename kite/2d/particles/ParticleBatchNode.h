#pragma once
// kite::ParticleBatchNode: draws several particle systems of one texture with
// a single batch command. Its children are particle systems only; their
// quads lie back to back in the node's texture atlas, child k's run starting
// at the sum of the total particles of the children before it (children in
// local Z order) and as long as its own total. The children are not visited:
// their updates write their quads into the atlas and the node draws it.
//
// The atlas can't grow past TextureAtlas::MAX_CAPACITY quads: a system for
// which there is no room is not added. Main thread only.

#include <string>
#include <sys/types.h>

#include "kite/2d/Node.h"
#include "kite/2d/sprite/TextureProtocol.h"
#include "kite/base/Types.h"
#include "kite/renderer/BatchCommand.h"

namespace kite {

class ParticleSystem;
class Renderer;
class Texture2D;
class TextureAtlas;

class ParticleBatchNode : public Node, public TextureProtocol
{
public:
    static const int DEFAULT_CAPACITY = 500;

    // Autoreleased, or null when the texture is missing or the atlas can't
    // be made.
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    using Node::addChild;
    // A child that is not a particle system, already has a parent or does
    // not fit into the atlas is not added.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // Places the system's run of quads at the atlas index; false when the
    // atlas can't grow to take it.
    bool insertChild(ParticleSystem* system, int index);
    void removeChild(Node* child, bool cleanup) override;
    void removeChildAtIndex(int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(Node* child, int zOrder) override;

    // Moves quad `particleIndex` to the origin so that it draws nothing.
    void disableParticle(int particleIndex);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    Texture2D* getTexture() const override;
    // Without premultiplied alpha in the texture, (1, 771) becomes (770, 771).
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

protected:
    ParticleBatchNode();

    // Each child's atlas index as the running sum of the totals before it.
    void updateAllAtlasIndexes();
    // The child's place by Z order: after every child of an equal or lower Z.
    int searchNewPositionInChildrenForZ(int z) const;
    // The child's old place and the one Z would give it.
    void getCurrentIndex(int* oldIndex, int* newIndex, Node* child, int z);
    // Shared by both addChild forms; the place of the child, or -1.
    int addChildHelper(ParticleSystem* child, int z, int aTag, const std::string& name, bool setTag);
    void updateBlendFunc();

    TextureAtlas* _textureAtlas;
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;

private:
    ParticleBatchNode(const ParticleBatchNode&) = delete;
    ParticleBatchNode& operator=(const ParticleBatchNode&) = delete;
};

} // namespace kite
