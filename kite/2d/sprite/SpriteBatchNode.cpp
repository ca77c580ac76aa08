/*
 * Packs the quads of a tree of sprites into one texture atlas and queues them as a single command.
 * Adding a sprite appends its subtree's quads at the end of the atlas and marks the order dirty;
 * the next visit sorts the children, swaps quads into drawing order, refreshes them and queues the
 * command. The descendants list runs parallel to the atlas, so code that moves a quad must also
 * move the list entry and the sprite's stored index. The list holds plain pointers, so sprites
 * have to leave it before they can be destroyed.
 */
#include "kite/2d/sprite/SpriteBatchNode.h"

#include <limits>

#include <algorithm>
#include <cstdio>
#include <new>

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Macros.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

namespace {

// The sprite and every sprite below it, each counted once.
ssize_t countSprites(Sprite* sprite)
{
    ssize_t count = 1;
    // A child that is not a sprite is skipped with everything below it, just as appendChild does,
    // so the count equals the number of quads that will be inserted.
    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child))
            count += countSprites(childSprite);
    }
    return count;
}

} // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    return createAutoreleased(new (std::nothrow) SpriteBatchNode(),
                              [&](SpriteBatchNode* batch) { return batch->initWithTexture(texture, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    return createAutoreleased(new (std::nothrow) SpriteBatchNode(),
                              [&](SpriteBatchNode* batch) { return batch->initWithFile(fileImage, capacity); });
}

SpriteBatchNode::SpriteBatchNode()
    : _textureAtlas(nullptr)
    , _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
{
}

SpriteBatchNode::~SpriteBatchNode()
{
    // The sprites may outlive the batch (scripts hold them): they must not
    // keep pointing at it or its atlas.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    KT_SAFE_RELEASE(_textureAtlas);
}

std::string SpriteBatchNode::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

bool SpriteBatchNode::init()
{
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    // The creating reference is handed to the autorelease pool, so nothing has to be freed here
    // when the init below fails.
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (!texture)
        return false;
    if (capacity == 0)
        capacity = DEFAULT_CAPACITY;

    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;

    // The new atlas is fully set up before the old one is released, so a failure leaves the batch
    // with the atlas it had. The reference from new becomes the batch's own, without an extra
    // retain, and the destructor gives it back.
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        delete atlas;
        return false;
    }
    KT_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;
    updateBlendFunc();

    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    TextureCache* cache = NodeContext::current()->getTextureCache();
    // A missing cache and an image that can't be loaded both end as a null texture, which
    // initWithTexture refuses.
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    return initWithTexture(texture, capacity);
}

// Null is accepted: the batch then draws nothing and takes no new sprites, because draw and
// hasRoomFor both check for an atlas first.
void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    if (textureAtlas == _textureAtlas)
        return;
    KT_SAFE_RETAIN(textureAtlas);
    KT_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = textureAtlas;
    // The sprites write their quads into the batch's atlas: the old one may
    // be gone with the release above.
    for (Sprite* sprite : _descendants)
        sprite->setTextureAtlas(_textureAtlas);
}

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    // This overwrites a blend function given through setBlendFunc, so a custom one has to be set
    // again after each texture change.
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    _blendFunc = texture && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                             : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

// ---- children ---------------------------------------------------------------------------------------

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    // Room for the whole subtree is made before the node joins the children, so a refused sprite
    // never becomes a child without a quad. A sprite that already has a parent is ignored.
    if (!sprite || sprite->getParent() || !hasRoomFor(sprite))
        return;
    Node::addChild(child, zOrder, tag);
    appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite || sprite->getParent() || !hasRoomFor(sprite))
        return;
    Node::addChild(child, zOrder, name);
    appendChild(sprite);
}

// Grows by about a third: 29 becomes 30 * 4 / 3 = 40, then 41 * 4 / 3 = 54. The + 1 matters for
// tiny atlases, since integer division would otherwise leave a capacity of 0, 1 or 2 where it is.
bool SpriteBatchNode::increaseAtlasCapacity()
{
    if (!_textureAtlas)
        return false;
    const ssize_t capacity = _textureAtlas->getCapacity();
    // The growth step is cut at the largest capacity an atlas can have, so
    // the last quads up to it can still be used.
    const ssize_t grown = std::min((capacity + 1) * 4 / 3, TextureAtlas::MAX_CAPACITY);
    // At the largest capacity the step yields no gain. Returning false here is what ends the
    // growth loops in hasRoomFor and insertQuadFromSprite.
    if (grown <= capacity)
        return false;
    return _textureAtlas->resizeCapacity(grown);
}

bool SpriteBatchNode::makeRoomForOneQuad()
{
    if (!_textureAtlas)
        return false;
    if (_textureAtlas->getTotalQuads() < _textureAtlas->getCapacity())
        return true;
    return increaseAtlasCapacity();
}

bool SpriteBatchNode::hasRoomFor(Sprite* sprite)
{
    if (!_textureAtlas)
        return false;
    // With 28 quads in an atlas of 29, a sprite with two sprite children needs 31, so one growth
    // step to 40 is enough. Capacity gained before a refusal is kept.
    const ssize_t needed = _textureAtlas->getTotalQuads() + countSprites(sprite);
    while (_textureAtlas->getCapacity() < needed) {
        if (!increaseAtlasCapacity())
            return false;
    }
    return true;
}

bool SpriteBatchNode::appendChild(Sprite* sprite)
{
    if (!sprite)
        return false;
    // The whole subtree fits or none of it is batched: a batched sprite with
    // a standalone child would never draw that child.
    if (!hasRoomFor(sprite))
        return false;

    _childrenOrderDirty = true;
    // The batch node is set before the index, since leaving or joining a batch is where a sprite's
    // index may be reset. The dirty flag makes the next draw recompute the quad in the batch's
    // space; the one inserted below only holds the slot.
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    // The index is the entry's position in the list, which keeps entry i at atlas index i. Parents
    // are appended before their children whatever their Z order; the sort requested above puts
    // them right.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    const V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);

    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child))
            appendChild(childSprite);
    }
    return true;
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    if (!sprite || sprite->getBatchNode() != this)
        return;
    // Read the index first: setBatchNode(nullptr) resets it to -1.
    const ssize_t atlasIndex = sprite->getAtlasIndex();
    if (_textureAtlas && atlasIndex != Sprite::INDEX_NOT_INITIALIZED)
        _textureAtlas->removeQuadAtIndex(atlasIndex);
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // Entries behind the removed one move down by one. Taking out index 2 of 0 to 4 turns 3
        // and 4 into 2 and 3, so positions and stored indices still agree.
        for (auto later = it + 1; later != _descendants.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }

    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    if (!child || _children.getIndex(child) == -1)
        return;
    // The atlas is updated while the child is certainly alive; the base call may drop the last
    // reference to it.
    if (Sprite* sprite = dynamic_cast<Sprite*>(child))
        removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool cleanup)
{
    if (index < 0 || index >= _children.size())
        return;
    removeChild(_children.at(index), cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // The list must be walked before the base call releases the children, because its pointers
    // keep no sprite alive. Clearing list and atlas in one go also avoids shifting indices for
    // each sprite.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    if (!child || _children.getIndex(child) == -1)
        return;
    if (zOrder == child->getLocalZOrder()) {
        // setLocalZOrder stores the new order before it tells the parent, so
        // an equal order may still be a change the atlas has not seen: sort
        // again, which keeps equal orders where they are.
        _childrenOrderDirty = true;
        return;
    }
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::reorderBatch(bool reorder)
{
    _childrenOrderDirty = reorder;
}

void SpriteBatchNode::sortAllChildren()
{
    if (!_childrenOrderDirty)
        return;
    // Stable: children of equal Z order keep their order of arrival.
    std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    childrenChanged();
    if (!_children.empty()) {
        // Each child sorts its own subtree first, because updateAtlasIndex trusts the child lists
        // to be in Z order already.
        for (Node* child : _children)
            child->sortAllChildren();
        ssize_t index = 0;
        for (Node* child : _children) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(child))
                updateAtlasIndex(sprite, &index);
        }
    }
    _childrenOrderDirty = false;
}

// Walks the subtree in drawing order and places each sprite at the running index. Slots below the
// index are final. Example: parent P at 0 has one child C of Z -1 at 1. C is placed first, taking
// 0 and pushing P to 1; P then finds itself at 1 already and needs no swap. The index ends at 2.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* index)
{
    auto place = [this, index](Sprite* s) {
        const ssize_t old = s->getAtlasIndex();
        s->setAtlasIndex(*index);
        s->setOrderOfArrival(0);
        if (old != *index)
            swap(old, *index);
        ++*index;
    };

    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        place(sprite);
        return;
    }
    bool placed = false;
    // The list is sorted, so a first child with Z 0 or more means no child goes before the parent.
    if (children.at(0)->getLocalZOrder() >= 0) {
        place(sprite);
        placed = true;
    }
    for (Node* child : children) {
        Sprite* childSprite = dynamic_cast<Sprite*>(child);
        if (!childSprite)
            continue;
        if (!placed && childSprite->getLocalZOrder() >= 0) {
            place(sprite);
            placed = true;
        }
        updateAtlasIndex(childSprite, index);
    }
    // All sprite children had negative Z, so the parent is drawn last.
    if (!placed)
        place(sprite);
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    const ssize_t count = static_cast<ssize_t>(_descendants.size());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count || !_textureAtlas)
        return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // The displaced sprite is looked up while the list still has it at newIndex. The caller has
    // already given the moving sprite its new index, so only this one is left to update.
    _descendants[newIndex]->setAtlasIndex(oldIndex);
    std::swap(_descendants[oldIndex], _descendants[newIndex]);
}

bool SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (!sprite || !_textureAtlas || index < 0)
        return false;
    // Room for one more quad with the index inside the capacity; an index the
    // atlas can never reach is refused.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity())
            return false;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    const V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);
    // The quad is written at once, because draw updates only the batch's children and this sprite
    // is not added to them.
    sprite->setDirty(true);
    sprite->updateTransform();
    return true;
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    if (!child)
        return this;
    // Here z serves as atlas index and as local Z order. The entry goes before the first one whose
    // index is at least z, which keeps the list ascending if it was so before.
    child->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // The base version is called on purpose: this class's addChild would append a second quad.
    // Clearing the flag afterwards prevents a sort from renumbering the indices the caller chose.
    Node::addChild(child, z, tag);
    _childrenOrderDirty = false;
    return this;
}

// ---- index queries ---------------------------------------------------------------------------------------

ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    if (!sprite)
        return -1;
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty())
        return sprite->getAtlasIndex();
    // Follows the last child of each level down and compares no indices, so it relies on the child
    // lists being in drawing order.
    Sprite* last = dynamic_cast<Sprite*>(children.back());
    return last ? highestAtlasIndexInChild(last) : sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    if (!sprite)
        return -1;
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty())
        return sprite->getAtlasIndex();
    Sprite* first = dynamic_cast<Sprite*>(children.front());
    return first ? lowestAtlasIndexInChild(first) : sprite->getAtlasIndex();
}

// Negative children, then the parent, then the rest. From index 5, a parent with children of Z -1
// and 2 gives 5 to the first child, 6 to itself and 7 to the second, and returns 8.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index)
{
    if (!parent)
        return index;
    for (Node* child : parent->getChildren()) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() < 0)
            index = rebuildIndexInOrder(sprite, index);
    }
    if (static_cast<Node*>(parent) != this) {
        parent->setAtlasIndex(index);
        // A script may start from any index: the count stops at the top.
        if (index < std::numeric_limits<ssize_t>::max())
            ++index;
    }
    for (Node* child : parent->getChildren()) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() >= 0)
            index = rebuildIndexInOrder(sprite, index);
    }
    return index;
}

ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    if (!sprite || !sprite->getParent())
        return -1;
    Node* parent = sprite->getParent();
    const Vector<Node*>& siblings = parent->getChildren();
    // The sprite must already be in its parent's list, since the answer comes from the sibling
    // before it.
    const ssize_t i = siblings.getIndex(sprite);
    Sprite* prev = i > 0 ? dynamic_cast<Sprite*>(siblings.at(i - 1)) : nullptr;

    if (parent == this) {
        if (i <= 0)
            return 0;
        return highestAtlasIndexInChild(prev) + 1;
    }
    Sprite* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite)
        return -1;
    // A first child with negative z takes the parent's own index, as the parent will be drawn
    // after it; otherwise it follows directly. With the parent at 4 that is 4 or 5.
    if (i <= 0)
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // When both siblings lie on the same side of the parent, the new one follows the whole subtree
    // of the previous one.
    if (prev && ((prev->getLocalZOrder() < 0) == (z < 0)))
        return highestAtlasIndexInChild(prev) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

// ---- drawing ---------------------------------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden batch is not sorted either; the dirty flag stays set until a visit gets past this
    // check.
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0)
        return;
    // The batch draws its sprites without visiting them: those with a body
    // take its position and rotation here.
    for (long i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        // The body's transform is applied before updateTransform, so the quad shows it in the same
        // frame.
        if (child->getPhysicsBody())
            child->updateTransformFromPhysics(transform, flags);
        child->updateTransform();
    }
    // The command is a member because only its address is queued, so it must outlive this call.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

} // namespace kite
