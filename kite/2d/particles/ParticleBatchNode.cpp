/*
 * Keeps two orderings in step: the child list, sorted by local Z, and the runs of quads in one
 * shared texture atlas. Adding, removing or reordering a system changes the list, moves the quads
 * and then renumbers the children's atlas indexes. A system is told of its batch only once its run
 * is in the atlas, and is detached before it leaves the list. Drawing looks at neither list nor
 * systems: it hands the renderer one command for the whole atlas.
 */
#include "kite/2d/particles/ParticleBatchNode.h"

#include <new>

#include "kite/2d/particles/ParticleSystem.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

ParticleBatchNode::ParticleBatchNode()
    : _textureAtlas(nullptr)
    , _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
{
}

// Detaching comes first because the systems may still point at this node, and the atlas reference
// is dropped only afterwards.
ParticleBatchNode::~ParticleBatchNode()
{
    // Systems may outlive the batch (scripts hold them): they must not keep
    // writing into its atlas.
    for (Node* child : _children)
        static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    KT_SAFE_RELEASE(_textureAtlas);
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity)
{
    return createAutoreleased(new (std::nothrow) ParticleBatchNode(),
                              [&](ParticleBatchNode* batch) { return batch->initWithTexture(texture, capacity); });
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity)
{
    return createAutoreleased(new (std::nothrow) ParticleBatchNode(),
                              [&](ParticleBatchNode* batch) { return batch->initWithFile(fileImage, capacity); });
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity)
{
    // The new atlas is built completely before the old one is released, so a failed call leaves
    // the node with what it had.
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        log("ParticleBatchNode: no atlas of %d quads", capacity);
        delete atlas;
        return false;
    }
    KT_SAFE_RELEASE(_textureAtlas);
    // No retain here: the node takes over the reference the atlas was created with, and the
    // destructor releases it.
    _textureAtlas = atlas;
    _children.reserve(capacity);
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity)
{
    TextureCache* cache = NodeContext::current()->getTextureCache();
    // A context without a texture cache is treated like an image that can't be loaded: the init
    // fails.
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    if (!texture)
        return false;
    return initWithTexture(texture, capacity);
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas)
{
    if (atlas == _textureAtlas || !atlas)
        return;
    // Takes the new reference before giving up the old one. Null is ignored above, so this method
    // can't take the atlas away from the node.
    atlas->retain();
    KT_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;
}

// ---- children ----------------------------------------------------------------------------------------

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag)
{
    // The cast turns any other kind of node into null, which the helper refuses. Its result is
    // dropped, so a caller who needs to know checks the child's parent.
    addChildHelper(dynamic_cast<ParticleSystem*>(child), zOrder, tag, std::string(), true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    addChildHelper(dynamic_cast<ParticleSystem*>(child), zOrder, 0, name, false);
}

int ParticleBatchNode::addChildHelper(ParticleSystem* child, int z, int aTag, const std::string& name, bool setTag)
{
    if (!child || child->getParent() || !_textureAtlas)
        return -1;
    // Checked before anything changes, so a system that can't fit leaves both list and atlas
    // untouched.
    const ssize_t needed = _textureAtlas->getTotalQuads() + child->getTotalParticles();
    if (needed > TextureAtlas::MAX_CAPACITY) {
        log("ParticleBatchNode: no room for %d more particles", child->getTotalParticles());
        return -1;
    }

    // The first system decides the blend function for the whole batch; systems added after it are
    // drawn with the same one.
    if (_children.empty())
        setBlendFunc(child->getBlendFunc());

    // Must be found before the child is appended, or the child would be counted in its own search.
    // With Z values 0, 0, 5 a new child of Z 0 gets place 2, while Node appends it at 3.
    const int pos = searchNewPositionInChildrenForZ(z);
    // The node's own bookkeeping (parent, tag, order of arrival, onEnter
    // while running) appends the child; it then moves to its place by Z.
    if (setTag)
        Node::addChild(child, z, aTag);
    else
        Node::addChild(child, z, name);
    if (child->getParent() != this)
        return -1;
    if (pos != _children.size() - 1) {
        // Held across the move, since erasing gives up the list's reference.
        child->retain();
        _children.erase(_children.size() - 1);
        _children.insert(pos, child);
        childrenChanged();
        child->release();
    }

    int atlasIndex = 0;
    if (pos > 0) {
        auto* previous = static_cast<ParticleSystem*>(_children.at(pos - 1));
        // The run starts where the one before it ends: after a system at index 100 with 50
        // particles it starts at 150.
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    if (!insertChild(child, atlasIndex)) {
        // Node's own version is called on purpose: the override would also cut a run out of the
        // atlas, and this child's quads were never put in.
        Node::removeChild(child, true);
        return -1;
    }
    child->setBatchNode(this);
    return pos;
}

// The system must already stand in the child list at the place that matches the index, because the
// renumbering at the end goes by list order.
bool ParticleBatchNode::insertChild(ParticleSystem* system, int index)
{
    const int total = system->getTotalParticles();
    if (index < 0 || index > _textureAtlas->getTotalQuads())
        return false;
    system->setAtlasIndex(index);

    // Grows to exactly what is needed. With 450 quads in use, a capacity of 500 and 100 new
    // particles, the capacity becomes 550 and quads 450 to 549 are emptied.
    if (_textureAtlas->getTotalQuads() + total > _textureAtlas->getCapacity()) {
        const ssize_t capacity = _textureAtlas->getTotalQuads() + total;
        if (!_textureAtlas->resizeCapacity(capacity)) {
            log("ParticleBatchNode: the atlas can't grow to %zd quads", capacity);
            return false;
        }
        _textureAtlas->fillWithEmptyQuadsFromIndex(capacity - total, total);
    }

    // Room for the run: the quads after it move up.
    if (system->getAtlasIndex() + total != _textureAtlas->getTotalQuads())
        _textureAtlas->moveQuadsFromIndex(index, index + total);

    _textureAtlas->increaseTotalQuadsWith(total);
    // The systems behind the new one now start later, and must know it before they next write
    // their quads.
    updateAllAtlasIndexes();
    return true;
}

void ParticleBatchNode::removeChild(Node* aChild, bool cleanup)
{
    if (!aChild || _children.getIndex(aChild) == -1)
        return;
    auto* child = static_cast<ParticleSystem*>(aChild);
    const int total = child->getTotalParticles();
    const int index = child->getAtlasIndex();
    // Only the part of the run that lies in the atlas (a batched system
    // never grows, but its total may have been lowered).
    if (index >= 0 && index + total <= _textureAtlas->getTotalQuads()) {
        // With runs of 100, 50 and 30 quads, removing the second slides the third from 150 down to
        // 100. The total is then 130, and the 50 quads left over behind it are emptied.
        _textureAtlas->removeQuadsAtIndex(index, total);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), total);
    }
    // Done before the removal from the list, which may drop the last reference to the system.
    child->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup)
{
    if (index < 0 || index >= _children.size())
        return;
    // The index is a place in the child list, not an atlas index.
    removeChild(_children.at(index), doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup)
{
    // Every system is detached while the list still holds it; after the base class call the list
    // is empty.
    for (Node* child : _children)
        static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    _textureAtlas->removeAllQuads();
}

void ParticleBatchNode::reorderChild(Node* aChild, int zOrder)
{
    if (!aChild || aChild->getParent() != this)
        return;
    auto* child = static_cast<ParticleSystem*>(aChild);
    // An unchanged Z also keeps the child's place among siblings of equal Z; it is not moved
    // behind them.
    if (zOrder == child->getLocalZOrder())
        return;

    if (!_children.empty()) {
        int oldIndex = 0;
        int newIndex = 0;
        getCurrentIndex(&oldIndex, &newIndex, child, zOrder);
        if (oldIndex != newIndex) {
            // Moved in the list with its reference count unchanged.
            child->retain();
            _children.erase(oldIndex);
            _children.insert(newIndex, child);
            childrenChanged();
            child->release();

            // Read before the renumbering overwrites it, as the quads still lie at the old place.
            // With totals 10, 20 and 30, moving the first child to the end gives old index 0 and
            // new index 50.
            const int oldAtlasIndex = child->getAtlasIndex();
            updateAllAtlasIndexes();
            int newAtlasIndex = 0;
            for (long i = 0; i < _children.size(); ++i) {
                if (_children.at(i) == child) {
                    newAtlasIndex = child->getAtlasIndex();
                    break;
                }
            }
            _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, child->getTotalParticles(), newAtlasIndex);
            child->updateWithNoTime();
        }
    }
    // Also reached when the place stays the same: with Z values 0, 1, 2, lowering the last to 1
    // leaves it at place 2 and only its Z changes.
    child->_setLocalZOrder(zOrder);
}

// Finds both places in one pass, the new one counted as if the child had already been erased. With
// Z values 0, 1, 2, moving the first to Z 1 finds the first greater Z at 2, less one for the gap
// it leaves: place 1. Moving the last to Z 0 finds place 1 with no correction, since the gap lies
// behind it. The child must be in the list, or oldIndex is not written.
void ParticleBatchNode::getCurrentIndex(int* oldIndex, int* newIndex, Node* child, int z)
{
    bool foundCurrentIdx = false;
    bool foundNewIdx = false;
    int minusOne = 0;
    const int count = static_cast<int>(_children.size());
    for (int i = 0; i < count; ++i) {
        Node* node = _children.at(i);
        if (node->getLocalZOrder() > z && !foundNewIdx) {
            *newIndex = i;
            foundNewIdx = true;
            if (foundCurrentIdx && foundNewIdx)
                break;
        }
        if (child == node) {
            *oldIndex = i;
            foundCurrentIdx = true;
            // The child leaves the list before it is put back.
            if (!foundNewIdx)
                minusOne = -1;
            if (foundCurrentIdx && foundNewIdx)
                break;
        }
    }
    // No sibling has a greater Z, so the child goes to the end: with three children, 3 less one
    // gives place 2.
    if (!foundNewIdx)
        *newIndex = count;
    *newIndex += minusOne;
}

int ParticleBatchNode::searchNewPositionInChildrenForZ(int z) const
{
    const int count = static_cast<int>(_children.size());
    for (int i = 0; i < count; ++i) {
        // Strictly greater, so children of equal Z stay in the order they were added.
        if (_children.at(i)->getLocalZOrder() > z)
            return i;
    }
    return count;
}

// Only renumbers: runs of 100, 50 and 30 get 0, 100 and 150. The quads themselves are not moved,
// so callers pair this with the matching change in the atlas.
void ParticleBatchNode::updateAllAtlasIndexes()
{
    int index = 0;
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void ParticleBatchNode::disableParticle(int particleIndex)
{
    // The index counts from the start of the atlas, not from a system's own run, and may be
    // anywhere within the capacity.
    if (particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity())
        return;
    V3F_C4B_T2F_Quad* quad = &_textureAtlas->getQuads()[particleIndex];
    // With all four corners on one point the quad covers no area; colours and texture coordinates
    // stay as they were.
    quad->br.vertices.x = quad->br.vertices.y = 0.0f;
    quad->tr.vertices.x = quad->tr.vertices.y = 0.0f;
    quad->tl.vertices.x = quad->tl.vertices.y = 0.0f;
    quad->bl.vertices.x = quad->bl.vertices.y = 0.0f;
}

// ---- drawing ---------------------------------------------------------------------------------------------

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The node's transform is on the stack only while it draws; the pop below must match this
    // push.
    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0)
        return;
    // The command is a member because the renderer is given its address, which has to outlive this
    // call.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

// ---- texture -----------------------------------------------------------------------------------------------

Texture2D* ParticleBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    // The new texture may store its alpha differently from the old one, so the blend function is
    // checked again.
    updateBlendFunc();
}

void ParticleBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    // Only the premultiplied default is replaced; a blend function set to anything else is kept.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

} // namespace kite
