#pragma once
// kite::ParallaxNode: moves its children at their own ratios of its movement.
// Each child has a ratio and an offset; whenever the node's accumulated
// position p (its own position plus those of all its ancestors) changes, a
// child is placed at offset + p * ratio - p, so a child of ratio 1 moves with
// the node and one of ratio 0 stays where its offset puts it. Main thread
// only.

#include "kite/2d/Node.h"
#include "kite/base/Ref.h"
#include "kite/math/Vec2.h"

namespace kite {

struct _ktArray;

// One parallax child with its ratio and offset; the child is not retained
// here (the node's child list holds it).
class PointObject : public Ref
{
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);
    ~PointObject() override {}

    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

class ParallaxNode : public Node
{
public:
    static ParallaxNode* create();

    ParallaxNode();
    ~ParallaxNode() override;

    using Node::addChild;
    // The only way to add a child; a null child is ignored.
    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);

    // These forms add nothing: a parallax child needs its ratio and offset.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    _ktArray* getParallaxArray() const { return _parallaxArray; }

protected:
    Vec2 absolutePosition();

    Vec2 _lastPosition;
    _ktArray* _parallaxArray;
};

} // namespace kite
