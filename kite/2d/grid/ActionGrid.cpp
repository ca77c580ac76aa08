/*
 * Runs effects that bend or tile a NodeGrid's picture by moving the vertices of its grid. Starting
 * a GridAction asks the subclass for a grid through getGrid and installs it on the target, unless
 * the target's current grid is marked for reuse. While the effect runs, the vertex and tile
 * helpers look up whatever grid the node holds at that moment. ReuseGrid raises the reuse count
 * that the next GridAction reads when it starts, so it has to run before that action; StopGrid
 * switches the grid off. On a target that is not a NodeGrid, none of them touches a grid.
 */
#include "kite/2d/grid/ActionGrid.h"

#include "kite/2d/grid/Grid3D.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/actions/composite/ReverseTime.h"
#include "kite/2d/grid/TiledGrid3D.h"
#include "kite/base/Log.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kite {

// ---- GridAction ---------------------------------------------------------------------------------

GridAction::GridAction()
    : _gridNodeTarget(nullptr)
{
}

// The size must be set before the action starts, since getGrid builds the new grid from it.
bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    ActionInterval::initWithDuration(duration);
    _gridSize = gridSize;
    return true;
}

// The base has nothing concrete to copy; a subclass has to override this for reverse() to have an
// action to wrap.
GridAction* GridAction::clone() const
{
    return nullptr;
}

// Wraps a copy, so this action's own target and progress stay out of the reversed one.
ActionInterval* GridAction::reverse() const
{
    return ReverseTime::create(clone());
}

// Null here makes startWithTarget keep the node's present grid.
GridBase* GridAction::getGrid()
{
    return nullptr;
}

// Asks the node on each call instead of caching the grid, so a grid replaced during the effect is
// picked up.
GridBase* GridAction::targetGrid() const
{
    return _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
}

int GridAction::cells(float side)
{
    // Written as a negated comparison so that NaN also gives 0. Large values are capped before the
    // cast, as converting a float outside int's range is undefined: 7.9 gives 7, 1e9 gives 65536.
    if (!(side > 0.0f))
        return 0;
    return side < 65536.0f ? static_cast<int>(side) : 65536;
}

float GridAction::randomOffset(int range)
{
    // In 64 bits so that no range overflows.
    const int64_t span = 2 * static_cast<int64_t>(range);
    // A zero span would be a division by zero in the remainder below.
    if (span == 0)
        return 0.0f;
    // For range 3 the span is 6, so a random 10 gives 10 % 6 - 3 = 1. A positive range yields
    // whole numbers from -range to range - 1.
    return static_cast<float>(static_cast<int64_t>(std::rand()) % span - range);
}

// Takes the smaller side of the action's size and the actual grid's, because a reused grid may
// differ from what the action asked for. A 15 x 10 action on a 10 x 12 grid gets 10 columns and 10
// rows. On false the outputs are left unwritten.
bool GridAction::gridExtent(int& columns, int& rows) const
{
    const GridBase* grid = targetGrid();
    if (!grid)
        return false;
    const Size& found = grid->getGridSize();
    columns = std::min(cells(_gridSize.width), cells(found.width));
    rows = std::min(cells(_gridSize.height), cells(found.height));
    return true;
}

void GridAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (!_gridNodeTarget)
        return;

    GridBase* newGrid = getGrid();
    GridBase* oldGrid = _gridNodeTarget->getGrid();

    // A positive reuse count keeps the old grid whether or not it matches; only an active grid of
    // exactly the same size has reuse() called, so the effect goes on from its present shape.
    if (oldGrid && oldGrid->getReuseGrid() > 0) {
        const Size& oldSize = oldGrid->getGridSize();
        if (oldGrid->isActive() && oldSize.width == _gridSize.width && oldSize.height == _gridSize.height)
            oldGrid->reuse();
        else
            log("GridAction: the grid to reuse is %s (%g x %g, not %g x %g); the effect runs on it unchanged",
                oldGrid->isActive() ? "of another size" : "inactive", oldSize.width, oldSize.height,
                _gridSize.width, _gridSize.height);
        return;
    }

    // A grid that cannot be made leaves the old one in place.
    if (!newGrid)
        return;
    // The old grid is switched off while the node still holds it, and the new one is switched on
    // only once installed.
    if (oldGrid && oldGrid->isActive())
        oldGrid->setActive(false);
    _gridNodeTarget->setGrid(newGrid);
    newGrid->setActive(true);
}

// ---- Grid3DAction -------------------------------------------------------------------------------

GridBase* Grid3DAction::getGrid()
{
    return Grid3D::create(_gridSize);
}

// The cast also fails when the node holds another kind of grid, such as a tiled one kept by reuse;
// the result is then the zero vector.
Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const
{
    auto* grid = dynamic_cast<Grid3D*>(targetGrid());
    return grid ? grid->getOriginalVertex(position) : Vec3::ZERO;
}

// Without a Grid3D on the target the write is dropped silently.
void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex)
{
    if (auto* grid = dynamic_cast<Grid3D*>(targetGrid()))
        grid->setVertex(position, vertex);
}

// ---- TiledGrid3DAction --------------------------------------------------------------------------

GridBase* TiledGrid3DAction::getGrid()
{
    return TiledGrid3D::create(_gridSize);
}

// Gives a zeroed quad when the target has no tiled grid.
Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const
{
    auto* grid = dynamic_cast<TiledGrid3D*>(targetGrid());
    return grid ? grid->getOriginalTile(position) : Quad3 {};
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& quad)
{
    if (auto* grid = dynamic_cast<TiledGrid3D*>(targetGrid()))
        grid->setTile(position, quad);
}

// ---- StopGrid -----------------------------------------------------------------------------------

StopGrid::StopGrid()
    : _gridNodeTarget(nullptr)
{
}

StopGrid::~StopGrid()
{
}

StopGrid* StopGrid::create()
{
    auto* action = new (std::nothrow) StopGrid();
    if (!action)
        return nullptr;
    action->autorelease();
    return action;
}

StopGrid* StopGrid::clone() const
{
    return StopGrid::create();
}

// Stopping has no opposite, so the reverse stops the grid as well.
StopGrid* StopGrid::reverse() const
{
    return clone();
}

// The grid stays attached to the node, merely inactive, so a later GridAction still finds it as
// the old grid.
void StopGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    if (grid && grid->isActive())
        grid->setActive(false);
}

// ---- ReuseGrid ----------------------------------------------------------------------------------

ReuseGrid::ReuseGrid()
    : _gridNodeTarget(nullptr)
    , _times(0)
{
}

ReuseGrid::~ReuseGrid()
{
}

ReuseGrid* ReuseGrid::create(int times)
{
    return createAutoreleased(new (std::nothrow) ReuseGrid(),
                              [&](ReuseGrid* action) { return action->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times)
{
    _times = times;
    return true;
}

ReuseGrid* ReuseGrid::clone() const
{
    return ReuseGrid::create(_times);
}

// The reverse adds the same count again; it does not take it back.
ReuseGrid* ReuseGrid::reverse() const
{
    return clone();
}

void ReuseGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    // An inactive grid gets no reuse count, so the next effect installs its own grid unless a
    // positive count was already there.
    if (!grid || !grid->isActive())
        return;
    // Held at the ends of the range instead of wrapping.
    const long long count = static_cast<long long>(grid->getReuseGrid()) + _times;
    // Adds to the count already there: 2 with _times 3 becomes 5, and INT_MAX with 1 stays
    // INT_MAX.
    grid->setReuseGrid(static_cast<int>(std::min<long long>(INT_MAX, std::max<long long>(INT_MIN, count))));
}

} // namespace kite
