/*
 * Clips at render time rather than during traversal: visit only queues one command before and one
 * after the children, and the GL work happens when the renderer runs them. The first saves the
 * scissor state, sets the region's box and narrows it to a box already in force; the second puts
 * the saved state back. _scissorApplied links the two, so the second acts only when the first
 * changed something.
 */
#include "kite/2d/draw/ClippingRectangleNode.h"

#include "kite/2d/NodeContext.h"
#include "kite/math/AffineTransform.h"
#include "kite/platform/GLView.h"
#include "kite/renderer/Renderer.h"

#include <algorithm>
#include <new>

namespace kite {

ClippingRectangleNode::ClippingRectangleNode()
    : _clippingRegion(Rect::ZERO)
    , _clippingEnabled(true)
    , _scissorApplied(false)
    , _previousScissorEnabled(GL_FALSE)
    , _previousScissorBox {0, 0, 0, 0}
{
    _beforeVisitCmdScissor.callback = [this]() { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.callback = [this]() { onAfterVisitScissor(); };
}

ClippingRectangleNode::~ClippingRectangleNode() = default;

ClippingRectangleNode* ClippingRectangleNode::create()
{
    return create(Rect::ZERO);
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    ClippingRectangleNode* node = new (std::nothrow) ClippingRectangleNode();
    if (node && node->init()) {
        node->setClippingRegion(clippingRegion);
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

void ClippingRectangleNode::onBeforeVisitScissor()
{
    // Cleared first, so that an early return here leaves the after step with nothing to undo, even
    // if clipping is switched on in between.
    _scissorApplied = false;
    if (!_clippingEnabled)
        return;
    GLView* view = NodeContext::current()->getOpenGLView();
    if (!view)
        return;

    _previousScissorEnabled = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, _previousScissorBox);
    _scissorApplied = true;

    // The region's bounds in world (design point) space.
    const Rect world = RectApplyTransform(_clippingRegion, getNodeToWorldTransform());

    glEnable(GL_SCISSOR_TEST);
    view->setScissorInPoints(world.origin.x, world.origin.y, std::max(0.0f, world.size.width),
                             std::max(0.0f, world.size.height));

    if (_previousScissorEnabled) {
        // Clip to the intersection with the enclosing box, in pixels.
        GLint box[4] = {0, 0, 0, 0};
        // Reading the box back gives it in pixels, the unit of the saved box. With {100, 100, 200,
        // 200} inside {0, 0, 150, 400} the result starts at 100, 100 and is 50 wide and 200 high.
        // Boxes that do not meet give a zero size, since GL rejects a negative one.
        glGetIntegerv(GL_SCISSOR_BOX, box);
        const GLint left = std::max(box[0], _previousScissorBox[0]);
        const GLint bottom = std::max(box[1], _previousScissorBox[1]);
        const GLint right = std::min(box[0] + box[2], _previousScissorBox[0] + _previousScissorBox[2]);
        const GLint top = std::min(box[1] + box[3], _previousScissorBox[1] + _previousScissorBox[3]);
        glScissor(left, bottom, std::max(0, right - left), std::max(0, top - bottom));
    }
}

void ClippingRectangleNode::onAfterVisitScissor()
{
    if (!_scissorApplied)
        return;
    _scissorApplied = false;
    // The box goes back even when the test was off, because the box is GL state of its own.
    glScissor(_previousScissorBox[0], _previousScissorBox[1], _previousScissorBox[2], _previousScissorBox[3]);
    if (!_previousScissorEnabled)
        glDisable(GL_SCISSOR_TEST);
}

} // namespace kite
