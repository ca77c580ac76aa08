/*
 * Moves, shrinks, hides or reorders the separate tiles of a grid, each a quad with four corners of
 * its own. Updates start from the original tile and store a changed copy, so progress can also run
 * backwards. The shuffling and turning-off effects draw a random order in startWithTarget, and
 * their updates do nothing while that order is empty; tile number k stands for column k / rows and
 * row k % rows throughout. The fading effects differ mainly in testFunc, which tells the shared
 * update how much of a tile is left. The split effects take the window size at their start.
 */
#include "kite/2d/grid/ActionTiledGrid.h"
#include "kite/math/MathBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "kite/2d/grid/TiledGrid3D.h"
#include "kite/2d/NodeContext.h"

namespace kite {

namespace {

// The most tiles a tiled grid holds (16-bit indices, four vertices a tile):
// the random effects make no order for a larger grid, which is refused.
constexpr unsigned int kMaxTiles = 16384;
// Leaves the generator as it is.
constexpr unsigned int kNoReseed = 4294967295u;

// The number of tiles of a grid size the random effects order: 0 for a size
// no tiled grid takes.
unsigned int tileCount(const Size& gridSize)
{
    if (!GridBase::isValidGridSize(gridSize))
        return 0;
    // Multiplied in double so that the limit is tested on the exact product. A 128 x 128 grid
    // gives 16384 and is accepted; 129 x 128 gives 16512 and yields 0, which leaves the effect
    // without an order.
    const double count = static_cast<double>(gridSize.width) * gridSize.height;
    return count <= kMaxTiles ? static_cast<unsigned int>(count) : 0;
}

Vec2 at(int i, int j)
{
    return Vec2(static_cast<float>(i), static_cast<float>(j));
}

// Adds random offsets to the corners: all x, then all y, then (with z) all z.
void shakeTile(Quad3& q, int range, bool z)
{
    // The corners belong to this tile alone and move independently, so the tile is deformed and
    // gaps open towards its neighbours. Keep the order of the loops: with a seeded generator it
    // decides which corner gets which offset.
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr})
        corner->x += GridAction::randomOffset(range);
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr})
        corner->y += GridAction::randomOffset(range);
    if (z) {
        for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr})
            corner->z += GridAction::randomOffset(range);
    }
}

// A Fisher-Yates shuffle from the last element down, swapping each with one at or below it. The
// loop test decrements after comparing, so the unsigned index ends cleanly at 0 and a length of 0
// touches nothing. One number is drawn per element, even for the last, whose result is fixed.
void shuffleOrder(unsigned int* array, unsigned int len)
{
    for (unsigned int i = len; i-- > 0;) {
        const unsigned int j = static_cast<unsigned int>(std::rand()) % (i + 1);
        std::swap(array[i], array[j]);
    }
}

// Reseeds (unless told not to) and makes a shuffled identity order.
std::vector<unsigned int> makeOrder(unsigned int seed, unsigned int count)
{
    // This sets the state of the whole program's rand(), so whatever else draws from it is
    // affected as well.
    if (seed != kNoReseed)
        std::srand(seed);
    std::vector<unsigned int> order(count);
    // The order is still the identity here; the callers hand it to their shuffle next, which draws
    // from the seed just set.
    for (unsigned int i = 0; i < count; ++i)
        order[i] = i;
    return order;
}

void addToZ(Quad3& q, float z)
{
    q.bl.z += z;
    q.br.z += z;
    q.tl.z += z;
    q.tr.z += z;
}

} // namespace

// ---- shaky tiles ----------------------------------------------------------------------

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    auto* effect = new (std::nothrow) ShakyTiles3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, range, shakeZ));
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const
{
    return ShakyTiles3D::create(_duration, _gridSize, _randrange, _shakeZ);
}

void ShakyTiles3D::update(float /*time*/)
{
    // Fresh offsets are drawn each frame and applied to the original tile, so the tiles tremble
    // around their places instead of wandering off.
    updateTiles([&](int, int, Quad3& q) { shakeTile(q, _randrange, _shakeZ); });
}

// ---- shattered tiles ------------------------------------------------------------------

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ)
{
    auto* effect = new (std::nothrow) ShatteredTiles3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, range, shatterZ));
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    // Lets an effect that is initialised again shatter anew at its next update.
    _once = false;
    _randrange = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const
{
    return ShatteredTiles3D::create(_duration, _gridSize, _randrange, _shatterZ);
}

void ShatteredTiles3D::update(float /*time*/)
{
    // The offsets are random, so a second pass would move the pieces again. Skipping it leaves the
    // tiles stored by the first update as they are.
    if (_once)
        return;
    updateTiles([&](int, int, Quad3& q) { shakeTile(q, _randrange, _shatterZ); });
    _once = true;
}

// ---- shuffle tiles --------------------------------------------------------------------

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    auto* effect = new (std::nothrow) ShuffleTiles();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, seed));
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    // Old orders may not fit the new grid size. Until startWithTarget fills both lists, update
    // finds them empty and returns.
    _tilesOrder.clear();
    _tiles.clear();
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const
{
    return ShuffleTiles::create(_duration, _gridSize, _seed);
}

void ShuffleTiles::shuffle(unsigned int* array, unsigned int len)
{
    shuffleOrder(array, len);
}

// Tells how many columns and rows the tile at pos has to travel to reach the cell the shuffled
// order gives it; (0, 0) without an order or outside the grid.
Size ShuffleTiles::getDelta(const Size& pos) const
{
    const int w = cells(_gridSize.width);
    const int h = cells(_gridSize.height);
    // Written as a negated range so that NaN coordinates are refused too. Passing it also means
    // there is at least one row, so the divisions by rows below are sound.
    if (_tilesOrder.empty() || !(pos.width >= 0 && pos.width < w && pos.height >= 0 && pos.height < h))
        return Size(0, 0);
    // Tiles are numbered column by column. On a 4 x 3 grid position (2, 1) is tile 7; if the order
    // holds 5 there, the target cell is (1, 2) and the result (-1, 1).
    const unsigned int k = static_cast<unsigned int>(pos.width * _gridSize.height + pos.height);
    if (k >= _tilesOrder.size())
        return Size(0, 0);
    const unsigned int target = _tilesOrder[k];
    const unsigned int rows = static_cast<unsigned int>(h);
    const Vec2 cell(static_cast<float>(target / rows), static_cast<float>(target % rows));
    return Size(static_cast<float>(static_cast<int>(cell.x - pos.width)),
                static_cast<float>(static_cast<int>(cell.y - pos.height)));
}

// The steps depend on each other: the order must be made and shuffled before getDelta reads it for
// each tile. A restart rebuilds everything, and with a real seed it draws the same order again.
void ShuffleTiles::startWithTarget(Node* target)
{
    GridAction::startWithTarget(target);

    _tilesCount = tileCount(_gridSize);
    _tilesOrder = makeOrder(_seed, _tilesCount);
    shuffle(_tilesOrder.data(), _tilesCount);

    _tiles.assign(_tilesCount, Tile());
    const int w = cells(_gridSize.width);
    const int h = cells(_gridSize.height);
    Tile* tile = _tiles.data();
    // The test on the count keeps the loop from writing through the pointer of an empty list when
    // the grid size was refused.
    for (int i = 0; i < w && _tilesCount > 0; ++i) {
        // The rows run in the inner loop, so the pointer advances in the same column-by-column
        // numbering as the order.
        for (int j = 0; j < h; ++j, ++tile) {
            tile->position = at(i, j);
            tile->startPosition = at(i, j);
            tile->delta = getDelta(Size(static_cast<float>(i), static_cast<float>(j)));
        }
    }
}

// Here the tile's position is an offset in cells from its home, not a place on the grid. It is
// scaled by the grid's step and cut to whole units towards zero: 0.4 cells of 32 units give 12.8,
// hence 12.
void ShuffleTiles::placeTile(const Vec2& pos, Tile* t)
{
    const GridBase* grid = targetGrid();
    if (!grid)
        return;
    Quad3 q = getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    const float dx = static_cast<float>(static_cast<int>(step.x * t->position.x));
    const float dy = static_cast<float>(static_cast<int>(step.y * t->position.y));
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr}) {
        corner->x += dx;
        corner->y += dy;
    }
    setTile(pos, q);
}

void ShuffleTiles::update(float time)
{
    if (_tiles.empty())
        return;
    // The loops use the action's own size, not the extent cut to the target's grid, because the
    // tile pointer must step through the list exactly as startWithTarget filled it.
    const int w = cells(_gridSize.width);
    const int h = cells(_gridSize.height);
    Tile* tile = _tiles.data();
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j, ++tile) {
            // Computed from the full journey each time and not accumulated: no offset at time 0,
            // the whole delta at time 1.
            tile->position = Vec2(tile->delta.width * time, tile->delta.height * time);
            placeTile(at(i, j), tile);
        }
    }
}

// ---- fading tiles ---------------------------------------------------------------------

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize)
{
    auto* effect = new (std::nothrow) FadeOutTRTiles();
    return ktAutoreleaseIfInitialised(effect, effect && effect->GridAction::initWithDuration(duration, gridSize));
}

FadeOutTRTiles* FadeOutTRTiles::clone() const
{
    return FadeOutTRTiles::create(_duration, _gridSize);
}

// Gives the share of a tile that is left: 0 for gone, below 1 for shrunk, 1 or more for whole. The
// front passes through column + row = (width + height) * time. On a 10 x 10 grid at time 0.5 that
// is 10, so tile (2, 3) keeps about 0.016, tile (4, 5) about 0.53, and tile (6, 6) is whole.
float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * time;
    // At time 0 the front has not started and the divisor would be 0, so each tile counts as
    // whole.
    if ((n.x + n.y) == 0.0f)
        return 1.0f;
    return std::pow((pos.width + pos.height) / (n.x + n.y), 6);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos)
{
    // All four corners fall on one point, so the tile has no area and nothing of it is drawn.
    setTile(pos, Quad3());
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    const GridBase* grid = targetGrid();
    if (!grid)
        return;
    Quad3 q = getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    // Each side moves in by half of what is missing, so the tile shrinks about its centre. With a
    // step of 32 and a distance of 0.25, dx is 12 and 8 units of width remain, a quarter.
    const float dx = (1.0f - distance) * (step.x * 0.5f);
    const float dy = (1.0f - distance) * (step.y * 0.5f);
    q.bl.x += dx;
    q.bl.y += dy;
    q.br.x -= dx;
    q.br.y += dy;
    q.tl.x += dx;
    q.tl.y -= dy;
    q.tr.x -= dx;
    q.tr.y -= dy;
    setTile(pos, q);
}

void FadeOutTRTiles::update(float time)
{
    int w, h;
    if (!gridExtent(w, h))
        return;
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            const float distance = testFunc(Size(static_cast<float>(i), static_cast<float>(j)), time);
            // A whole tile is written back as well, since the grid keeps what an earlier frame
            // stored; without that, tiles would stay shrunk when progress runs backwards.
            if (distance == 0.0f)
                turnOffTile(at(i, j));
            else if (distance < 1.0f)
                transformTile(at(i, j), distance);
            else
                turnOnTile(at(i, j));
        }
    }
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize)
{
    auto* effect = new (std::nothrow) FadeOutBLTiles();
    return ktAutoreleaseIfInitialised(effect, effect && effect->GridAction::initWithDuration(duration, gridSize));
}

FadeOutBLTiles* FadeOutBLTiles::clone() const
{
    return FadeOutBLTiles::create(_duration, _gridSize);
}

// The quotient is turned over, so the tiles farthest from (0, 0) go first. On a 10 x 10 grid at
// time 0.5, tile (9, 9) gives (10 / 18)^6, about 0.03, while tile (2, 3) gives 64 and is whole.
float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * (1.0f - time);
    // Tile (0, 0) would divide by zero; it counts as whole at any time.
    if ((pos.width + pos.height) == 0.0f)
        return 1.0f;
    return std::pow((n.x + n.y) / (pos.width + pos.height), 6);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize)
{
    auto* effect = new (std::nothrow) FadeOutUpTiles();
    return ktAutoreleaseIfInitialised(effect, effect && effect->GridAction::initWithDuration(duration, gridSize));
}

FadeOutUpTiles* FadeOutUpTiles::clone() const
{
    return FadeOutUpTiles::create(_duration, _gridSize);
}

float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    const float n = _gridSize.height * time;
    if (n == 0.0f)
        return 1.0f;
    return std::pow(pos.height / n, 6);
}

// Only the height shrinks, so a fading row turns into thinner and thinner strips about the middle
// of its tiles, with no gaps opening sideways.
void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    const GridBase* grid = targetGrid();
    if (!grid)
        return;
    Quad3 q = getOriginalTile(pos);
    const float dy = (1.0f - distance) * (grid->getStep().y * 0.5f);
    q.bl.y += dy;
    q.br.y += dy;
    q.tl.y -= dy;
    q.tr.y -= dy;
    setTile(pos, q);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize)
{
    auto* effect = new (std::nothrow) FadeOutDownTiles();
    return ktAutoreleaseIfInitialised(effect, effect && effect->GridAction::initWithDuration(duration, gridSize));
}

FadeOutDownTiles* FadeOutDownTiles::clone() const
{
    return FadeOutDownTiles::create(_duration, _gridSize);
}

// Rows fade from the highest down. With 8 rows at time 0.5, row 7 keeps about 0.035, row 5 about
// 0.26, and row 4 is whole. Row 0 would be a zero divisor and counts as whole.
float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    if (pos.height == 0.0f)
        return 1.0f;
    return std::pow(_gridSize.height * (1.0f - time) / pos.height, 6);
}

// ---- turn off tiles -------------------------------------------------------------------

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize)
{
    // Seed 0 is a seed like any other: the generator is reseeded at each start, so the tiles go
    // off in the same order every time.
    return TurnOffTiles::create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    auto* effect = new (std::nothrow) TurnOffTiles();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, seed));
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    _tilesOrder.clear();
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const
{
    return TurnOffTiles::create(_duration, _gridSize, _seed);
}

void TurnOffTiles::shuffle(unsigned int* array, unsigned int len)
{
    shuffleOrder(array, len);
}

void TurnOffTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos)
{
    setTile(pos, Quad3());
}

// The base call comes first and puts the grid in place; the order is then drawn anew for this run.
// For a grid size that tileCount refuses the order stays empty.
void TurnOffTiles::startWithTarget(Node* target)
{
    GridAction::startWithTarget(target);
    _tilesCount = tileCount(_gridSize);
    _tilesOrder = makeOrder(_seed, _tilesCount);
    shuffle(_tilesOrder.data(), _tilesCount);
}

void TurnOffTiles::update(float time)
{
    if (_tilesOrder.empty())
        return;
    const unsigned int rows = static_cast<unsigned int>(cells(_gridSize.height));
    // The first l entries of the shuffled order are off. With 100 tiles at time 0.25 that is 25
    // tiles; as the product is cut down to a whole number, the last one goes off only when time
    // reaches 1.
    const unsigned int l = static_cast<unsigned int>(_tilesCount * time);
    // All tiles are written, not just the newly hidden ones, so those beyond l come back when time
    // runs backwards.
    for (unsigned int i = 0; i < _tilesCount; ++i) {
        const unsigned int k = _tilesOrder[i];
        const Vec2 pos(static_cast<float>(k / rows), static_cast<float>(k % rows));
        if (i < l)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}

// ---- waves tiles ----------------------------------------------------------------------

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    auto* effect = new (std::nothrow) WavesTiles3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, waves, amplitude));
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const
{
    return WavesTiles3D::create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float time)
{
    updateTiles([&](int, int, Quad3& q) {
        // One depth is worked out from the bottom left corner and given to all four, so a tile
        // stays flat and moves as a piece. It replaces the original depth instead of being added
        // to it.
        const float z = std::sin(time * kPi * _waves * 2 + (q.bl.y + q.bl.x) * 0.01f) * _amplitude * _amplitudeRate;
        q.bl.z = z;
        q.br.z = z;
        q.tl.z = z;
        q.tr.z = z;
    });
}

// ---- jump tiles -----------------------------------------------------------------------

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    auto* effect = new (std::nothrow) JumpTiles3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, numberOfJumps, amplitude));
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                   float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _jumps = numberOfJumps;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const
{
    return JumpTiles3D::create(_duration, _gridSize, _jumps, _amplitude);
}

void JumpTiles3D::update(float time)
{
    const float sinz = std::sin(time * kPi * _jumps * 2) * _amplitude * _amplitudeRate;
    // Half a turn ahead of sinz, so the two groups move in opposite directions. With one jump,
    // amplitude 20 and rate 1, at time 0.25 sinz is 20 and sinz2 is -20.
    const float sinz2 = _amplitudeRate * (_amplitude * std::sin((_jumps * time * 2 + 1) * kPi));
    // The parity of i + j splits the tiles like the squares of a chessboard, so tiles that share a
    // side jump opposite ways.
    updateTiles([&](int i, int j, Quad3& q) { addToZ(q, ((i + j) % 2 == 0) ? sinz : sinz2); });
}

// ---- split rows and columns -----------------------------------------------------------

SplitRows* SplitRows::create(float duration, unsigned int rows)
{
    auto* effect = new (std::nothrow) SplitRows();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, rows));
}

bool SplitRows::initWithDuration(float duration, unsigned int rows)
{
    _rows = rows;
    // A single column makes each tile a strip across the full width of the grid.
    return GridAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const
{
    return SplitRows::create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target)
{
    GridAction::startWithTarget(target);
    // Read once per start, so a window resized during the effect does not change the distance. A
    // current NodeContext must exist at this point, as the result is used directly.
    _winSize = NodeContext::current()->getWinSizeInPixels();
}

void SplitRows::update(float time)
{
    int w, h;
    // The loop addresses column 0 without a further check, so a grid without columns has to stop
    // here.
    if (!gridExtent(w, h) || w < 1)
        return;
    for (int j = 0; j < h; ++j) {
        Quad3 q = getOriginalTile(at(0, j));
        // Even rows move towards negative x and odd rows towards positive x. With a window 960
        // wide, at time 0.5 row 0 is shifted by -480 and row 1 by 480; at the end each has
        // travelled a full window width.
        const float direction = (j % 2 == 1) ? 1.0f : -1.0f;
        const float dx = direction * _winSize.width * time;
        q.bl.x += dx;
        q.br.x += dx;
        q.tl.x += dx;
        q.tr.x += dx;
        setTile(at(0, j), q);
    }
}

SplitCols* SplitCols::create(float duration, unsigned int cols)
{
    auto* effect = new (std::nothrow) SplitCols();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, cols));
}

bool SplitCols::initWithDuration(float duration, unsigned int cols)
{
    _cols = cols;
    // The counterpart of SplitRows: a single row, so each tile is a strip over the full height of
    // the grid.
    return GridAction::initWithDuration(duration, Size(static_cast<float>(cols), 1));
}

SplitCols* SplitCols::clone() const
{
    return SplitCols::create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target)
{
    GridAction::startWithTarget(target);
    _winSize = NodeContext::current()->getWinSizeInPixels();
}

void SplitCols::update(float time)
{
    int w, h;
    if (!gridExtent(w, h) || h < 1)
        return;
    for (int i = 0; i < w; ++i) {
        Quad3 q = getOriginalTile(at(i, 0));
        // Even columns move towards negative y and odd ones towards positive y, by a full window
        // height at time 1. The shift is added to the original tile, so at time 0 the picture is
        // whole.
        const float direction = (i % 2 == 1) ? 1.0f : -1.0f;
        const float dy = direction * _winSize.height * time;
        q.bl.y += dy;
        q.br.y += dy;
        q.tl.y += dy;
        q.tr.y += dy;
        setTile(at(i, 0), q);
    }
}

} // namespace kite
