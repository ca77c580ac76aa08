#pragma once
// A node that clips its children to an axis-aligned rectangle of its own
// space with the GL scissor test. The rectangle is taken to the screen
// through the node's world transform (its bounds there when rotated). Inside
// another scissor rectangle (an enclosing clipping rectangle node or any
// other scissor user) the children are clipped to the intersection, and the
// scissor state found before the node is back after its children.
//
// The node brackets its children with two commands in the queue its global Z
// order selects; a child with another global Z order is drawn elsewhere in
// the frame, outside the bracket, and is not clipped. Main thread only.

#include "kite/2d/Node.h"
#include "kite/math/Geometry.h"
#include "kite/renderer/CustomCommand.h"

#include <GLES2/gl2.h>

namespace kite {

class ClippingRectangleNode : public Node
{
public:
    // An autoreleased node with a zero clipping region; null on failure.
    static ClippingRectangleNode* create();
    // An autoreleased node clipping to `clippingRegion`; null on failure.
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    ~ClippingRectangleNode() override;

    // The region in the node's own coordinates.
    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }

    // Disabled, the node draws its children like a plain node.
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    ClippingRectangleNode();

    // Render-time steps around the children.
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    Rect _clippingRegion;
    bool _clippingEnabled;

    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    // Scissor state found by the before step, put back by the after step;
    // only when the before step changed it.
    bool _scissorApplied;
    GLboolean _previousScissorEnabled;
    GLint _previousScissorBox[4];

private:
    ClippingRectangleNode(const ClippingRectangleNode&) = delete;
    ClippingRectangleNode& operator=(const ClippingRectangleNode&) = delete;
};

} // namespace kite
