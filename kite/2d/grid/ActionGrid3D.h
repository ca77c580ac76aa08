#pragma once
// The effects that bend a NodeGrid's picture through a mesh of shared
// vertices: waves in depth, flips, a lens, ripples, a random shake, liquid
// and planar waves, a twirl and a page curl. Each update recomputes the
// vertices from the original ones, so the picture at a given progress does
// not depend on earlier frames (the shake apart from its random draws).
//
// Amplitudes (GridAmplitudeAction), radii and positions that are not finite
// numbers are refused by create (null) and ignored by the setters: they
// would turn every vertex into a NaN.

#include "kite/2d/grid/ActionGrid.h"
#include "kite/math/Vec2.h"

namespace kite {

class GridBase;

// Every vertex moves in depth by a sine of its position and of time.
class Waves3D : public GridAmplitudeAction<Grid3DAction>
{
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    // Same duration, grid size, waves and amplitude; amplitude rate 1.
    Waves3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

protected:
    Waves3D() = default;

    unsigned int _waves = 0;
};

// The picture turns about its vertical axis, once over the duration.
class FlipX3D : public Grid3DAction
{
public:
    // Always over a 1 x 1 grid.
    static FlipX3D* create(float duration);

    FlipX3D* clone() const override;
    void update(float time) override;

    // False for any grid size other than 1 x 1.
    virtual bool initWithSize(const Size& gridSize, float duration);

protected:
    FlipX3D() = default;
};

// The picture turns about its horizontal axis.
class FlipY3D : public FlipX3D
{
public:
    static FlipY3D* create(float duration);

    FlipY3D* clone() const override;
    void update(float time) override;

protected:
    FlipY3D() = default;
};

// A lens bulging (or, concave, dimpling) the picture in depth inside a
// circle. Computed once after creation and again only after the lens moves.
class Lens3D : public Grid3DAction
{
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);

    float getLensEffect() const { return _lensEffect; }
    // Takes effect at the next recomputation (after a move).
    void setLensEffect(float lensEffect);
    void setConcave(bool concave) { _concave = concave; }
    const Vec2& getPosition() const { return _position; }
    // Marks the lens for recomputation only when the position changes.
    void setPosition(const Vec2& position);

    // Lens effect 0.7 and convex again, whatever this one has.
    Lens3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

protected:
    Lens3D() = default;

    Vec2 _position;
    float _radius = 0.0f;
    float _lensEffect = 0.7f;
    bool _concave = false;
    bool _dirty = true;
};

// Circular waves in depth around a point, fading towards the radius.
class Ripple3D : public GridAmplitudeAction<Grid3DAction>
{
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position);

    Ripple3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);

protected:
    Ripple3D() = default;

    Vec2 _position;
    float _radius = 0.0f;
    unsigned int _waves = 0;
};

// Every vertex jumps by random whole points, range either way, each frame.
// Draws from the program's one rand() generator.
class Shaky3D : public Grid3DAction
{
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    Shaky3D* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

protected:
    Shaky3D() = default;

    int _randrange = 0;
    bool _shakeZ = false;
};

// The interior vertices wobble in the plane; the border stays put.
class Liquid : public GridAmplitudeAction<Grid3DAction>
{
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    Liquid* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

protected:
    Liquid() = default;

    unsigned int _waves = 0;
};

// Waves in the plane: vertical moves x by a sine of y, horizontal y by a
// sine of x.
class Waves : public GridAmplitudeAction<Grid3DAction>
{
public:
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                         bool horizontal, bool vertical);

    Waves* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);

protected:
    Waves() = default;

    unsigned int _waves = 0;
    bool _vertical = false;
    bool _horizontal = false;
};

// The picture twists about a point, more the farther a vertex is from the
// grid's centre.
class Twirl : public GridAmplitudeAction<Grid3DAction>
{
public:
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                         float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position);

    Twirl* clone() const override;
    void update(float time) override;

    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                          float amplitude);

protected:
    Twirl() = default;

    Vec2 _position;
    unsigned int _twirls = 0;
};

// A page curling from its right edge around a cone whose apex slides down,
// drawn with depth testing. At the end the page lies rolled up on its left
// edge (x = 0) instead of dividing by a zero cone angle.
class PageTurn3D : public Grid3DAction
{
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    PageTurn3D* clone() const override;
    void update(float time) override;
    // A Grid3D that blits with depth testing; null when it cannot be made.
    GridBase* getGrid() override;

protected:
    PageTurn3D() = default;
};

} // namespace kite
