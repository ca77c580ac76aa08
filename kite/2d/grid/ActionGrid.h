#pragma once
// What every grid effect shares: at start it installs a grid of its kind on
// its NodeGrid target (or continues on the grid a previous effect left, when
// the grid's reuse count allows), then its update reads original vertices
// or tiles and writes current ones. StopGrid switches a NodeGrid's grid off;
// ReuseGrid lets the next effects start from the current distorted picture.
// On a target that is not a NodeGrid an effect runs its time and changes
// nothing. Main thread only.

#include "kite/2d/actions/ActionInstant.h"
#include "kite/2d/actions/ActionInterval.h"
#include "kite/2d/grid/GridBase.h"

#include <cmath>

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

    // The shaking effects' random whole offset from -range to range - 1
    // (truncated remainder), from the program's one rand() generator; 0 for
    // a range of 0.
    static float randomOffset(int range);

protected:
    GridAction();

    // Whole cells of one side of a grid size: 0 for negative or NaN sides,
    // at most 65536.
    static int cells(float side);

    // Duration (0 becomes MIN_DURATION) and grid size; always true.
    bool initWithDuration(float duration, const Size& gridSize);

    // The target's grid at the moment of the call, or null.
    GridBase* targetGrid() const;
    // The columns and rows an update visits: the action's own grid size,
    // cut to the grid it finds on its target (writes past that grid are
    // ignored anyway), so that an absurd size costs nothing. False without
    // a grid.
    bool gridExtent(int& columns, int& rows) const;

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

    // For every vertex (i, j) of the grid extent, `inset` points in from each
    // edge: the original vertex, changed by fn(i, j, vertex), is stored.
    // False without a grid.
    template <class Fn>
    bool updateVertices(Fn fn, int inset = 0)
    {
        int w, h;
        if (!gridExtent(w, h))
            return false;
        for (int i = inset; i <= w - inset; ++i) {
            for (int j = inset; j <= h - inset; ++j) {
                const Vec2 position(static_cast<float>(i), static_cast<float>(j));
                Vec3 vertex = getOriginalVertex(position);
                fn(i, j, vertex);
                setVertex(position, vertex);
            }
        }
        return true;
    }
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

    // For every tile (i, j) of the grid extent: the original tile, changed by
    // fn(i, j, quad), is stored. False without a grid.
    template <class Fn>
    bool updateTiles(Fn fn)
    {
        int w, h;
        if (!gridExtent(w, h))
            return false;
        for (int i = 0; i < w; ++i) {
            for (int j = 0; j < h; ++j) {
                const Vec2 position(static_cast<float>(i), static_cast<float>(j));
                Quad3 quad = getOriginalTile(position);
                fn(i, j, quad);
                setTile(position, quad);
            }
        }
        return true;
    }
};

// An effect over Base (Grid3DAction or TiledGrid3DAction) with an amplitude
// and an amplitude rate. Values that are not finite numbers are refused by
// the initialiser and ignored by the setters: they would turn every vertex
// into a NaN.
template <class Base>
class GridAmplitudeAction : public Base
{
public:
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude)
    {
        if (std::isfinite(amplitude))
            _amplitude = amplitude;
    }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate)
    {
        if (std::isfinite(amplitudeRate))
            _amplitudeRate = amplitudeRate;
    }

protected:
    GridAmplitudeAction() = default;

    // Duration and grid size as GridAction takes them, the amplitude, rate 1.
    bool initWithAmplitude(float duration, const Size& gridSize, float amplitude)
    {
        if (!std::isfinite(amplitude) || !this->GridAction::initWithDuration(duration, gridSize))
            return false;
        _amplitude = amplitude;
        _amplitudeRate = 1.0f;
        return true;
    }

    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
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
