#pragma once
// The effects that cut a NodeGrid's picture into independent tiles and move,
// shake, shuffle, shrink, switch off or slide them. Each update computes the
// tiles from their original quads. Tile (column, row) of a W x H grid is tile
// number column * H + row.
//
// The random effects draw from the program's one rand() generator;
// ShuffleTiles and TurnOffTiles reseed it with their seed at every start
// unless the seed is 4294967295, so a seeded effect repeats its order.
// Amplitudes that are not finite numbers are refused by create (null) and
// ignored by the setters (GridAmplitudeAction).

#include <vector>

#include "kite/2d/grid/ActionGrid.h"

namespace kite {

// Every tile jumps by random whole points, range either way, each frame.
class ShakyTiles3D : public TiledGrid3DAction
{
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    ShakyTiles3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

protected:
    ShakyTiles3D() = default;

    int _randrange = 0;
    bool _shakeZ = false;
};

// The tiles are thrown once, by the first update, and stay there.
class ShatteredTiles3D : public TiledGrid3DAction
{
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);

    // Not yet shattered.
    ShatteredTiles3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);

protected:
    ShatteredTiles3D() = default;

    int _randrange = 0;
    bool _once = false;
    bool _shatterZ = false;
};

// One tile of a ShuffleTiles: its current offset and its own cell, in cells,
// and the whole cells from its own cell to its target cell.
struct Tile
{
    Vec2 position;
    Vec2 startPosition;
    Size delta;
};

// Every tile glides, in whole points, from its own cell to the cell a random
// permutation gives it, arriving at the end.
class ShuffleTiles : public TiledGrid3DAction
{
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);

    // The cells from the tile at a position to its target; 0 x 0 before the
    // first start and for positions outside the grid.
    Size getDelta(const Size& pos) const;

    // Same seed; no order until it starts.
    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // The permutation made at the last start (tile numbers), for inspection.
    const std::vector<unsigned int>& getTilesOrder() const { return _tilesOrder; }

protected:
    ShuffleTiles() = default;

    // Fisher-Yates over rand(): exactly len draws.
    void shuffle(unsigned int* array, unsigned int len);
    void placeTile(const Vec2& pos, Tile* t);

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
    std::vector<Tile> _tiles;
};

// The tiles shrink towards their centres in a sweep from the bottom-left
// corner towards the top right; fully shrunk tiles are switched off.
class FadeOutTRTiles : public TiledGrid3DAction
{
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    // How whole the tile at pos is at time: 0 off, 1 or more whole.
    virtual float testFunc(const Size& pos, float time);
    // Shrinks the tile by 1 - distance of its half cell.
    virtual void transformTile(const Vec2& pos, float distance);
    void turnOnTile(const Vec2& pos);
    // A quad of zero corners, which draws nothing.
    void turnOffTile(const Vec2& pos);

    FadeOutTRTiles* clone() const override;
    void update(float time) override;

protected:
    FadeOutTRTiles() = default;
};

// From the top-right corner towards the bottom left; tile (0, 0) stays whole.
class FadeOutBLTiles : public FadeOutTRTiles
{
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;

protected:
    FadeOutBLTiles() = default;
};

// From the bottom row upwards; tiles shrink vertically.
class FadeOutUpTiles : public FadeOutTRTiles
{
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;

protected:
    FadeOutUpTiles() = default;
};

// From the top row downwards; row 0 stays whole.
class FadeOutDownTiles : public FadeOutUpTiles
{
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;

protected:
    FadeOutDownTiles() = default;
};

// The tiles switch off one by one in a random order: at progress t the first
// count * t of the order are off.
class TurnOffTiles : public TiledGrid3DAction
{
public:
    // Seed 0.
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);

    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    TurnOffTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    const std::vector<unsigned int>& getTilesOrder() const { return _tilesOrder; }

protected:
    TurnOffTiles() = default;

    void shuffle(unsigned int* array, unsigned int len);

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
};

// Every tile is set in depth to a sine of its bottom-left corner and time.
class WavesTiles3D : public GridAmplitudeAction<TiledGrid3DAction>
{
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    WavesTiles3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

protected:
    WavesTiles3D() = default;

    unsigned int _waves = 0;
};

// The tiles jump in depth, neighbours in opposite phase.
class JumpTiles3D : public GridAmplitudeAction<TiledGrid3DAction>
{
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

    JumpTiles3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

protected:
    JumpTiles3D() = default;

    unsigned int _jumps = 0;
};

// The picture's rows slide out sideways, odd rows right and even rows left,
// by the window's width.
class SplitRows : public TiledGrid3DAction
{
public:
    // Over a 1 x rows grid.
    static SplitRows* create(float duration, unsigned int rows);

    SplitRows* clone() const override;
    // Reads the window size in pixels.
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, unsigned int rows);

protected:
    SplitRows() = default;

    unsigned int _rows = 0;
    Size _winSize;
};

// The picture's columns slide out vertically, odd columns up and even ones
// down, by the window's height.
class SplitCols : public TiledGrid3DAction
{
public:
    // Over a cols x 1 grid.
    static SplitCols* create(float duration, unsigned int cols);

    SplitCols* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, unsigned int cols);

protected:
    SplitCols() = default;

    unsigned int _cols = 0;
    Size _winSize;
};

} // namespace kite
