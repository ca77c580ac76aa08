#pragma once
// The camera of a scrolling scene: keeps a followed node at the centre of
// the screen by moving the container the action runs on.

#include "kite/2d/actions/Action.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

namespace kite {

// Runs on the container (the layer holding the world) until the followed
// node leaves the running scene. With a world rectangle the container is
// clamped so that nothing outside the rectangle is shown; a world narrower
// or lower than the screen is held centred on that axis. The screen size is
// read once, when the action is initialised.
class Follow : public Action
{
public:
    // Null when the followed node is null. The zero rectangle means no
    // boundary.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);

    bool isBoundarySet() const { return _boundarySet; }
    // Switches clamping on or off without recomputing the boundaries.
    void setBoundarySet(bool value) { _boundarySet = value; }

    // A Follow of the same node and rectangle, the screen size read anew.
    Follow* clone() const override;
    // A clone.
    Follow* reverse() const override;
    // The followed node is no longer running.
    bool isDone() const override;
    // Moves the container; the delta time plays no part.
    void step(float dt) override;
    // Clears the target; the container stays where it is.
    void stop() override;

    ~Follow() override;

protected:
    Follow();

    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);

    // Retained.
    Node* _followedNode;
    bool _boundarySet;
    // The world fits inside the screen on both axes: the container never moves.
    bool _boundaryFullyCovered;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    // The ranges allowed for the container's x and y (top is the upper end).
    float _leftBoundary;
    float _rightBoundary;
    float _topBoundary;
    float _bottomBoundary;
    Rect _worldRect;
};

} // namespace kite
