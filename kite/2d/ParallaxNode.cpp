/*
 * Places parallax children from a side array of PointObject entries kept next to the node's own
 * child list. The four-argument addChild fills both, the remove methods drop the entry before the
 * child, and visit repositions the children before handing on to Node::visit. Entries hold plain
 * child pointers, so the two lists must change together.
 */
#include "kite/2d/ParallaxNode.h"

#include "kite/base/ktCArray.h"

#include <new>

namespace kite {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset)
{
    auto* point = new (std::nothrow) PointObject();
    if (!point)
        return nullptr;
    point->initWithPoint(ratio, offset);
    point->autorelease();
    return point;
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset)
{
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

ParallaxNode* ParallaxNode::create()
{
    auto* node = new (std::nothrow) ParallaxNode();
    if (node)
        node->autorelease();
    return node;
}

ParallaxNode::ParallaxNode()
    : _lastPosition(-100.0f, -100.0f)
    , _parallaxArray(ktArrayNew(5))
{}

ParallaxNode::~ParallaxNode()
{
    if (_parallaxArray)
        ktArrayFree(_parallaxArray);
}

void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset)
{
    // A node that already has a parent is not added, so it gets no entry
    // either (the entry would outlive it).
    if (!child || child->getParent() || !_parallaxArray)
        return;
    PointObject* point = PointObject::create(ratio, offset);
    if (!point)
        return;
    point->setChild(child);
    ktArrayAppendObjectWithResize(_parallaxArray, point);

    // Subtracting p cancels the movement inherited from the parents. With p.x = 100, ratio 0.5 and
    // offset 10, the child gets 10 + 50 - 100 = -40, which lands at 60 in the world.
    const Vec2 p = absolutePosition();
    child->setPosition(offset.x + p.x * ratio.x - p.x, offset.y + p.y * ratio.y - p.y);
    Node::addChild(child, z, child->getName());
}

void ParallaxNode::removeChild(Node* child, bool cleanup)
{
    for (long i = 0; _parallaxArray && i < _parallaxArray->count; ++i) {
        auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
        if (point->getChild() == child) {
            // The loop stops here because the removal has just changed the array it walks.
            ktArrayRemoveObjectAtIndex(_parallaxArray, i, true);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_parallaxArray)
        ktArrayRemoveAllObjects(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

Vec2 ParallaxNode::absolutePosition()
{
    Vec2 ret = _position;
    // Sums positions only; the rotation and scale of ancestors do not enter.
    for (Node* node = this; node->getParent(); node = node->getParent())
        ret = ret + node->getParent()->getPosition();
    return ret;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const Vec2 p = absolutePosition();
    // A ratio or offset changed on an entry shows only once the node or an ancestor moves, since
    // an unchanged p skips the placing.
    if (!(p == _lastPosition) && _parallaxArray) {
        for (long i = 0; i < _parallaxArray->count; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
            const Vec2& ratio = point->getRatio();
            const Vec2& offset = point->getOffset();
            point->getChild()->setPosition(offset.x + p.x * ratio.x - p.x, offset.y + p.y * ratio.y - p.y);
        }
        _lastPosition = p;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace kite
