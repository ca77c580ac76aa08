/*
 * Bends the picture of a grid by recomputing mesh vertices at each progress value. A create
 * function allocates without throwing and initialises the effect, and clone goes back through
 * create, so state that create takes no argument for, such as the amplitude rate, starts again at
 * its default. Updates pass a formula to updateVertices, which feeds it original vertices and
 * stores the results; the two flips address the four corners of their single cell through flipGrid
 * instead. Lens3D also keeps a dirty flag and leaves the stored vertices alone while it is clear.
 */
#include "kite/2d/grid/ActionGrid3D.h"
#include "kite/math/MathBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "kite/2d/grid/Grid3D.h"

namespace kite {

namespace {

bool finite(float v)
{
    return std::isfinite(v);
}

bool finite(const Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Half a turn of the 1 x 1 grid over the duration: about its vertical axis
// (axis 0, the vertices move in x) or its horizontal one (axis 1, in y). The
// near side swings out towards the viewer, the far side away.
void flipGrid(Grid3DAction* effect, float time, int axis)
{
    // Over the duration mz rises from 0 to 1 and falls back to 0, which drives the depth, while m
    // falls from 1 to 0, which drives the sideways travel. Halfway through, mz is 1 and m about
    // 0.707.
    const float angle = kPi * time;
    const float mz = std::sin(angle);
    const float m = std::cos(angle / 2);
    // Grid position of (along the axis, across it), and a vertex's coordinate along it.
    const auto at = [axis](int along, int across) {
        return axis == 0 ? Vec2(static_cast<float>(along), static_cast<float>(across))
                         : Vec2(static_cast<float>(across), static_cast<float>(along));
    };
    const auto coordinate = [axis](Vec3& v) -> float& { return axis == 0 ? v.x : v.y; };

    Vec3 p = effect->getOriginalVertex(Vec2(1, 1));
    // Two opposite corners are enough to learn both the extent and the orientation of the picture
    // along the chosen axis.
    Vec3 q = effect->getOriginalVertex(Vec2(0, 0));
    // Mirrored by an earlier flip and reused: the sides have changed places.
    const bool mirrored = !(coordinate(p) > coordinate(q));
    const int nearSide = mirrored ? 1 : 0;
    const float extent = mirrored ? coordinate(q) : coordinate(p);
    // The distance travelled grows from 0 to the whole extent. With an extent of 480 it is about
    // 140.6 at half time and 480 at the end, when the two sides have changed places.
    const float d = extent - extent * m;
    // The depth swing peaks at a quarter of the extent, in whole units: 120 for an extent of 480
    // at half time.
    const float dz = std::fabs(std::floor(extent * mz / 4));

    for (int across = 0; across <= 1; ++across) {
        Vec3 v = effect->getOriginalVertex(at(nearSide, across));
        // The near side is placed at d outright, which takes its original coordinate to be 0,
        // whereas the far side below is moved by d from where it was. Only the coordinate along
        // the axis and the depth change.
        coordinate(v) = d;
        v.z += dz;
        effect->setVertex(at(nearSide, across), v);
    }
    for (int across = 0; across <= 1; ++across) {
        Vec3 v = effect->getOriginalVertex(at(1 - nearSide, across));
        coordinate(v) -= d;
        v.z -= dz;
        effect->setVertex(at(1 - nearSide, across), v);
    }
}

} // namespace

// ---- waves 3D -------------------------------------------------------------------------

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    // A failed allocation gives null here, and the && then keeps the initialiser from being called
    // through it. The other create functions follow the same pattern.
    auto* effect = new (std::nothrow) Waves3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, waves, amplitude));
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    // Runs first because it checks the amplitude and sets the rate back to 1; on a refusal the
    // wave count is left as it was.
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    return true;
}

Waves3D* Waves3D::clone() const
{
    return Waves3D::create(_duration, _gridSize, _waves, _amplitude);
}

void Waves3D::update(float time)
{
    updateVertices([&](int, int, Vec3& v) {
        // The time term runs through _waves full cycles over the duration, so the last frame
        // matches the first. The position term makes the crests run diagonally, one cycle for
        // about 628 units of x + y.
        v.z += std::sin(time * kPi * _waves * 2 + (v.y + v.x) * 0.01f) * _amplitude * _amplitudeRate;
    });
}

// ---- flips ----------------------------------------------------------------------------

FlipX3D* FlipX3D::create(float duration)
{
    auto* effect = new (std::nothrow) FlipX3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithSize(Size(1, 1), duration));
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration)
{
    // flipGrid addresses the vertices from (0, 0) to (1, 1) and nothing else, so a finer mesh
    // would keep its other vertices unmoved. FlipY3D is initialised through this check too.
    if (gridSize.width != 1 || gridSize.height != 1)
        return false;
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const
{
    return FlipX3D::create(_duration);
}

void FlipX3D::update(float time)
{
    flipGrid(this, time, 0);
}

FlipY3D* FlipY3D::create(float duration)
{
    auto* effect = new (std::nothrow) FlipY3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithSize(Size(1, 1), duration));
}

FlipY3D* FlipY3D::clone() const
{
    return FlipY3D::create(_duration);
}

void FlipY3D::update(float time)
{
    flipGrid(this, time, 1);
}

// ---- lens -----------------------------------------------------------------------------

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    auto* effect = new (std::nothrow) Lens3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, position, radius));
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    if (!finite(position) || !finite(radius) || !GridAction::initWithDuration(duration, gridSize))
        return false;
    // Gives setPosition a known value to compare with. If the requested position is itself (-1,
    // -1), setPosition returns early, but the right value is already stored and the dirty flag is
    // set below.
    _position = Vec2(-1, -1);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    _dirty = true;
    return true;
}

void Lens3D::setLensEffect(float lensEffect)
{
    if (finite(lensEffect))
        _lensEffect = lensEffect;
}

void Lens3D::setPosition(const Vec2& position)
{
    if (!finite(position) || position == _position)
        return;
    _position = position;
    _dirty = true;
}

Lens3D* Lens3D::clone() const
{
    return Lens3D::create(_duration, _gridSize, _position, _radius);
}

void Lens3D::update(float /*time*/)
{
    // The grid keeps the vertices written earlier, so an unmoved lens costs nothing per frame.
    if (!_dirty)
        return;
    const bool updated = updateVertices([&](int, int, Vec3& v) {
        Vec2 d = _position - Vec2(v.x, v.y);
        const float r = d.length();
        // With a zero or negative radius no vertex passes this test, so the division below cannot
        // meet a zero radius.
        if (r < _radius) {
            float pre = (_radius - r) / _radius;
            // Rounding could bring the ratio down to 0 just inside the rim, and the logarithm of 0
            // is minus infinity.
            if (pre == 0.0f)
                pre = 0.001f;
            // The logarithm and exponential together raise pre to the power _lensEffect. With
            // radius 100, r 50 and effect 0.7, pre is 0.5, newR about 61.6, and the vertex moves
            // about 43.1 in depth.
            const float l = std::log(pre) * _lensEffect;
            const float newR = std::exp(l) * _radius;
            // A vertex exactly at the centre has no direction to normalise and keeps its original
            // depth.
            if (r > 0.0f) {
                d.normalize();
                const Vec2 lens = d * newR;
                v.z += (_concave ? -1.0f : 1.0f) * lens.length() * _lensEffect;
            }
        }
    });
    // The flag is cleared only when there was a grid to write to; otherwise the next update tries
    // again.
    if (updated)
        _dirty = false;
}

// ---- ripple ---------------------------------------------------------------------------

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude)
{
    auto* effect = new (std::nothrow) Ripple3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, position, radius, waves, amplitude));
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude)
{
    if (!finite(position) || !finite(radius) || !initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    return true;
}

void Ripple3D::setPosition(const Vec2& position)
{
    if (finite(position))
        _position = position;
}

Ripple3D* Ripple3D::clone() const
{
    // The current position is passed on, so a move made with setPosition carries over to the copy.
    return Ripple3D::create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

void Ripple3D::update(float time)
{
    updateVertices([&](int, int, Vec3& v) {
        const float r = (_position - Vec2(v.x, v.y)).length();
        // Vertices on or outside the rim keep their original depth, and a radius of zero or less
        // selects none, so s / _radius is never a division by zero.
        if (r < _radius) {
            const float s = _radius - r;
            // A quadratic fade, 1 at the centre and 0 at the rim. With radius 200 and a vertex 50
            // from the centre, s is 150 and the rate 0.5625.
            const float rate = std::pow(s / _radius, 2.0f);
            // Since s shrinks outwards while the time term grows, the rings travel from the centre
            // to the rim, about 63 units apart.
            v.z += std::sin(s * 0.1f + time * kPi * _waves * 2) * _amplitude * _amplitudeRate * rate;
        }
    });
}

// ---- shaky ----------------------------------------------------------------------------

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    auto* effect = new (std::nothrow) Shaky3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, range, shakeZ));
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const
{
    return Shaky3D::create(_duration, _gridSize, _randrange, _shakeZ);
}

void Shaky3D::update(float /*time*/)
{
    updateVertices([&](int, int, Vec3& v) {
        // Each coordinate takes its own offset, added to the original vertex, so the shake does
        // not drift over the frames. Neighbouring cells share the vertex, so no gaps open between
        // them.
        v.x += randomOffset(_randrange);
        v.y += randomOffset(_randrange);
        if (_shakeZ)
            v.z += randomOffset(_randrange);
    });
}

// ---- liquid ---------------------------------------------------------------------------

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    auto* effect = new (std::nothrow) Liquid();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, waves, amplitude));
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    return true;
}

Liquid* Liquid::clone() const
{
    return Liquid::create(_duration, _gridSize, _waves, _amplitude);
}

// The inset of 1 leaves out the first and last vertex of each row and column: on a 4 x 3 grid the
// six vertices (1..3, 1..2) move out of twenty. A grid one cell wide or high has no interior, and
// nothing moves.
void Liquid::update(float time)
{
    const float a = _amplitude * _amplitudeRate;
    // The border stays put.
    updateVertices(
        [&](int, int, Vec3& v) {
            const Vec3 o = v;
            // Each coordinate is shifted by a sine of itself, so the picture is stretched and
            // squeezed along each axis separately instead of being sheared.
            v.x = o.x + std::sin(time * kPi * _waves * 2 + o.x * 0.01f) * a;
            v.y = o.y + std::sin(time * kPi * _waves * 2 + o.y * 0.01f) * a;
        },
        1);
}

// ---- waves ----------------------------------------------------------------------------

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical)
{
    auto* effect = new (std::nothrow) Waves();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical));
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool horizontal, bool vertical)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const
{
    return Waves::create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical);
}

void Waves::update(float time)
{
    const float a = _amplitude * _amplitudeRate;
    updateVertices([&](int, int, Vec3& v) {
        // The order of the two steps matters: with both directions on, the second sine reads the x
        // already moved by the first. Swapping them would change the picture.
        if (_vertical)
            v.x += std::sin(v.y * 0.01f + time * kPi * _waves * 2) * a;
        if (_horizontal)
            v.y += std::sin(v.x * 0.01f + time * kPi * _waves * 2) * a;
    });
}

// ---- twirl ----------------------------------------------------------------------------

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                     float amplitude)
{
    auto* effect = new (std::nothrow) Twirl();
    return ktAutoreleaseIfInitialised(effect, effect && effect->initWithDuration(duration, gridSize, position, twirls, amplitude));
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                             float amplitude)
{
    if (!finite(position) || !initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _position = position;
    _twirls = twirls;
    return true;
}

void Twirl::setPosition(const Vec2& position)
{
    if (finite(position))
        _position = position;
}

Twirl* Twirl::clone() const
{
    return Twirl::create(_duration, _gridSize, _position, _twirls, _amplitude);
}

void Twirl::update(float time)
{
    const Vec2 c = _position;
    updateVertices([&](int i, int j, Vec3& v) {
        // The distance is counted in cells from the middle of the action's own grid, not from
        // _position. On a 12 x 8 grid vertex (0, 0) gives (-6, -4), so r is about 7.21.
        const Vec2 avg(i - _gridSize.width / 2.0f, j - _gridSize.height / 2.0f);
        const float r = avg.length();
        const float amp = 0.1f * _amplitude * _amplitudeRate;
        // The added quarter turn makes the cosine a negated sine, so the angle is practically 0 at
        // the start and again at the end. With amplitude 1, rate 1, one twirl and r 7.21, the
        // angle at time 0.25 is about -0.72 radians.
        const float angle = amp * (r * std::cos(time * kPi * _twirls * 2 + 1.5707964f));
        const float dx = v.x - c.x;
        const float dy = v.y - c.y;
        // A plain rotation about c, which keeps the vertex's distance from it. dx and dy were
        // taken beforehand because v.x is overwritten before v.y is computed.
        v.x = c.x + (std::sin(angle) * dy + std::cos(angle) * dx);
        v.y = c.y + (std::cos(angle) * dy - std::sin(angle) * dx);
    });
}

// ---- page turn ------------------------------------------------------------------------

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize)
{
    auto* effect = new (std::nothrow) PageTurn3D();
    return ktAutoreleaseIfInitialised(effect, effect && effect->GridAction::initWithDuration(duration, gridSize));
}

PageTurn3D* PageTurn3D::clone() const
{
    return PageTurn3D::create(_duration, _gridSize);
}

// The curled part lies over the flat part of the same mesh, so the depth test has to decide which
// of them is seen.
GridBase* PageTurn3D::getGrid()
{
    Grid3D* grid = Grid3D::create(_gridSize);
    if (grid)
        grid->setNeedDepthTestForBlit(true);
    return grid;
}

void PageTurn3D::update(float time)
{
    // The apex of the cone rests at y = -100 for the first quarter, then slides down ever faster,
    // reaching -381.25 at time 1.
    const float tt = std::max(0.0f, time - 0.25f);
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;

    // The square root closes the cone quickly at first: the angle falls from a quarter turn to
    // half of that by time 0.25, and reaches 0 at time 1. At time 0 the sine is 1 and the formulas
    // below give back the original x and y, a flat page.
    const float deltaTheta = std::sqrt(time);
    const float angle = deltaTheta * (-kPi / 2) + kPi / 2;
    const float sinTheta = std::sin(angle);
    const float cosTheta = std::cos(angle);

    updateVertices([&](int, int, Vec3& p) {
        // R is the vertex's distance from the apex at (0, ay), and r the radius of the cone's
        // circle at that distance.
        const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
        const float r = R * sinTheta;
        // Rounding could push the quotient just past 1, where the arcsine is NaN; a vertex on the
        // apex itself avoids 0 / 0.
        const float ratio = R > 0.0f ? std::max(-1.0f, std::min(1.0f, p.x / R)) : 0.0f;
        const float alpha = std::asin(ratio);
        if (sinTheta == 0.0f) {
            // The cone has closed: the whole page lies rolled onto its
            // left edge, the limit of the curl, instead of 0 / 0.
            p.x = 0.0f;
            p.y = R + ay;
            p.z = 0.5f;
        } else {
            // Wrapping keeps the arc length, as r * beta equals R * alpha, so the paper does not
            // stretch. A narrower cone gives a larger beta.
            const float beta = alpha / sinTheta;
            const float cosBeta = std::cos(beta);
            // Past half a turn the sine would be negative and put the vertex left of the page's
            // edge, so x is held at 0. The comparison is made in double because pi rounded to
            // float is slightly larger than pi and must count as past it.
            p.x = static_cast<double>(beta) <= 3.141592653589793 ? r * std::sin(beta) : 0.0f;
            p.y = R + ay - sinTheta * (r * (1 - cosBeta));
            p.z = cosTheta * (r * (1 - cosBeta)) / 7;
            // A common floor for the depth, the same value the closed cone uses, so the flat part
            // does not lie below it.
            if (p.z < 0.5f)
                p.z = 0.5f;
        }
    });
}

} // namespace kite
