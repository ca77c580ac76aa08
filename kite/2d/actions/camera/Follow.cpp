/*
 * Moves the container opposite to the followed node, so that the node appears at the middle of the
 * screen. Initialisation turns the world rectangle into limits for the container's position, and
 * each step computes the wanted position and clamps it to them. The followed node is retained for
 * the action's lifetime, so isDone() can still ask it whether it is running.
 */
#include "kite/2d/actions/camera/Follow.h"

#include "kite/2d/Node.h"
#include "kite/2d/NodeContext.h"

#include <new>
#include <utility>

namespace kite {

namespace {

// The limits may come in either order; they are swapped when needed.
float clampBetween(float value, float low, float high)
{
    if (low > high)
        std::swap(low, high);
    if (value < low)
        return low;
    if (value < high)
        return value;
    return high;
}

} // namespace

Follow::Follow()
    : _followedNode(nullptr)
    , _boundarySet(false)
    , _boundaryFullyCovered(false)
    , _leftBoundary(0.0f)
    , _rightBoundary(0.0f)
    , _topBoundary(0.0f)
    , _bottomBoundary(0.0f)
{
}

Follow::~Follow()
{
    if (_followedNode)
        _followedNode->release();
}

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    if (!followedNode)
        return nullptr;
    auto* follow = new (std::nothrow) Follow();
    if (!follow)
        return nullptr;
    follow->initWithTarget(followedNode, rect);
    follow->autorelease();
    return follow;
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    // The new node is retained before the old one is released, so passing the same node twice
    // can't destroy it.
    followedNode->retain();
    if (_followedNode)
        _followedNode->release();
    _followedNode = followedNode;
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    const Size& winSize = NodeContext::current()->getWinSize();
    _fullScreenSize = Vec2(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;

    if (_boundarySet) {
        // The limits are container positions, hence the negated world edges. A world from x 0 to
        // 1000 on a screen 400 wide gives -600 to 0: at 0 the world's left edge meets the
        // screen's, at -600 the right edges meet.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);

        // A world narrower than the screen turns the limits round, and their average centres it. A
        // width of 300 on a 400 screen gives left 100 and right 0, so both become 50, an equal
        // margin on each side.
        if (_rightBoundary < _leftBoundary)
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2;
        if (_topBoundary < _bottomBoundary)
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2;

        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary)
            _boundaryFullyCovered = true;
    }
    return true;
}

Follow* Follow::clone() const
{
    return Follow::create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const
{
    return clone();
}

bool Follow::isDone() const
{
    return !_followedNode->isRunning();
}

void Follow::step(float)
{
    if (!_target)
        return;
    if (_boundarySet) {
        if (_boundaryFullyCovered)
            return;
        // With a half screen of 200, a node at x 500 asks for -300. At x 900 it asks for -700,
        // which limits of -600 to 0 hold at -600, so the node moves off centre near the world's
        // edge.
        Vec2 p = _halfScreenSize - _followedNode->getPosition();
        _target->setPosition(clampBetween(p.x, _leftBoundary, _rightBoundary),
                             clampBetween(p.y, _bottomBoundary, _topBoundary));
    } else {
        _target->setPosition(_halfScreenSize - _followedNode->getPosition());
    }
}

void Follow::stop()
{
    Action::stop();
}

} // namespace kite
