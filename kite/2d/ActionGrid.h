#pragma once
// What every grid effect shares: at start it installs a grid of its kind on
// its NodeGrid target (or continues on the grid a previous effect left, when
// the grid's reuse count allows), then its update reads original vertices
// or tiles and writes current ones. StopGrid switches a NodeGrid's grid off;
// ReuseGrid lets the next effects start from the current distorted picture.
// On a target that is not a NodeGrid an effect runs its time and changes
// nothing. Main thread only.

#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/GridBase.h"

namespace kite {

class NodeGrid;

class GridAction : public ActionInterval
{
public:
    // Null: each concrete effect clones itself.
    GridAction* clone() const override;
    // The effect with time running from 1 to 0.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

    // A new grid of the kind this action needs, autoreleased and inactive;
    // null here.
    virtual GridBase* getGrid();

    const Size& getGridSize() const { return _gridSize; }

protected:
    GridAction();

    // Duration (0 becomes MIN_DURATION) and grid size; always true.
    bool initWithDuration(float duration, const Size& gridSize);

    // The target's grid at the moment of the call, or null.
    GridBase* targetGrid() const;

    Size _gridSize;
    // The target seen as a NodeGrid; not retained.
    NodeGrid* _gridNodeTarget;
};

class Grid3DAction : public GridAction
{
public:
    // A Grid3D of the action's grid size.
    GridBase* getGrid() override;

    // Forwarded to the target's grid when it is a Grid3D; otherwise reads
    // give the zero vector and writes do nothing.
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);

protected:
    Grid3DAction() = default;
};

class TiledGrid3DAction : public GridAction
{
public:
    // A TiledGrid3D of the action's grid size.
    GridBase* getGrid() override;

    // Forwarded to the target's grid when it is a TiledGrid3D; otherwise
    // reads give a zero quad and writes do nothing.
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& quad);

protected:
    TiledGrid3DAction() = default;
};

// Deactivates the target's grid; the grid stays on the node.
class StopGrid : public ActionInstant
{
public:
    static StopGrid* create();

    StopGrid* clone() const override;
    StopGrid* reverse() const override;
    void startWithTarget(Node* target) override;

    ~StopGrid() override;

protected:
    StopGrid();

    NodeGrid* _gridNodeTarget;
};

// Adds `times` to the reuse count of the target's active grid.
class ReuseGrid : public ActionInstant
{
public:
    static ReuseGrid* create(int times);

    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;
    void startWithTarget(Node* target) override;

    bool initWithTimes(int times);

    ~ReuseGrid() override;

protected:
    ReuseGrid();

    NodeGrid* _gridNodeTarget;
    int _times;
};

} // namespace kite
