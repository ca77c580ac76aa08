/*
 * Encloses the drawing of a subtree between two custom commands that start and end the grid's
 * capture. visit only queues work: the begin command, the target, the children with the node
 * itself, and the end command go into one group in that order, and the callbacks run when the
 * renderer reaches them. The grid's state is therefore checked twice, once while visiting and
 * again while rendering.
 */
#include "kite/2d/grid/NodeGrid.h"

#include "kite/2d/grid/GridBase.h"
#include "kite/2d/NodeContext.h"
#include "kite/renderer/Renderer.h"

#include <new>

namespace kite {

NodeGrid* NodeGrid::create()
{
    return createAutoreleased(new (std::nothrow) NodeGrid(), [](NodeGrid* node) { return node->init(); });
}

NodeGrid::NodeGrid()
    : _gridTarget(nullptr)
    , _nodeGrid(nullptr)
{
    // The lambdas hold this without retaining it, so the node has to outlive its queued commands.
    _gridBeginCommand.callback = [this]() { onGridBeginDraw(); };
    _gridEndCommand.callback = [this]() { onGridEndDraw(); };
}

NodeGrid::~NodeGrid()
{
    if (_nodeGrid)
        _nodeGrid->release();
    if (_gridTarget)
        _gridTarget->release();
}

void NodeGrid::setTarget(Node* target)
{
    // Retained first, so that setting the current target again cannot destroy it.
    if (target)
        target->retain();
    if (_gridTarget)
        _gridTarget->release();
    _gridTarget = target;
}

void NodeGrid::setGrid(GridBase* grid)
{
    if (grid)
        grid->retain();
    if (_nodeGrid)
        _nodeGrid->release();
    _nodeGrid = grid;
}

bool NodeGrid::gridDraws() const
{
    return _nodeGrid && _nodeGrid->isActive() && _nodeGrid->canCapture();
}

void NodeGrid::onGridBeginDraw()
{
    if (gridDraws())
        _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw()
{
    if (gridDraws())
        _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // Commands added until popGroup go into the group's own queue, which keeps the capture around
    // this subtree alone.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    // While visiting, the subtree sees the pixel projection it is captured in.
    const bool capturing = gridDraws();
    NodeContext::Projection beforeProjection = _context->getProjection();
    if (capturing)
        _nodeGrid->set2DProjection();

    _gridBeginCommand.init(_globalZOrder);
    renderer->addCommand(&_gridBeginCommand);

    if (_gridTarget)
        _gridTarget->visit(renderer, _modelViewTransform, flags);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty())
        sortAllChildren();
    visitChildrenAround(_children, renderer, flags, [&] {
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
    });

    // Tests the saved flag instead of asking gridDraws again, so the projection is restored even
    // if visiting a child deactivated the grid.
    if (capturing)
        _context->setProjection(beforeProjection);

    _gridEndCommand.init(_globalZOrder);
    renderer->addCommand(&_gridEndCommand);

    renderer->popGroup();
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

} // namespace kite
