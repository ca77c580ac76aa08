/*
 * Plays a page curl by running a PageTurn3D grid action on one of two proxies instead of on the
 * scenes themselves. create() sets the direction before the base initialisation, which picks the
 * draw order from it. onEnter() then points the proxies at the scenes and starts the curl, draw()
 * visits the proxies in that order, and finish() ends the effect. onExit() detaches the proxies
 * before the base lets the scenes leave.
 */
#include "kite/2d/transitions/TransitionPageTurn.h"

#include <new>

#include "kite/2d/grid/ActionGrid.h"
#include "kite/2d/grid/ActionGrid3D.h"
#include "kite/2d/actions/instant/CallFunc.h"
#include "kite/2d/transitions/TransitionSupport.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/actions/composite/ReverseTime.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/instant/Show.h"
#include "kite/2d/NodeContext.h"

namespace kite {

using transition::exitProxy;
using transition::finishCall;
using transition::makeProxy;

TransitionPageTurn::TransitionPageTurn()
    : _inSceneProxy(makeProxy())
    , _outSceneProxy(makeProxy())
    , _back(false)
{
}

TransitionPageTurn::~TransitionPageTurn()
{
    KT_SAFE_RELEASE(_inSceneProxy);
    KT_SAFE_RELEASE(_outSceneProxy);
}

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards)
{
    return createAutoreleased(new (std::nothrow) TransitionPageTurn(),
                              [&](TransitionPageTurn* transition) { return transition->initWithDuration(t, scene, backwards); });
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards)
{
    // The base initialisation reads the direction (sceneOrder); a failed one
    // leaves the page turn as it was.
    const bool previous = _back;
    _back = backwards;
    // Either proxy may have failed to be made in the constructor; this check turns that into a
    // failed initialisation, so the later methods use both without testing them.
    if (_inSceneProxy && _outSceneProxy && TransitionScene::initWithDuration(t, scene))
        return true;
    _back = previous;
    return false;
}

void TransitionPageTurn::sceneOrder()
{
    _isInSceneOnTop = _back;
}

Size TransitionPageTurn::gridSizeForWindow(const Size& winSize)
{
    // A square window counts as portrait: 960 x 640 gives 16 x 12, while 640 x 960 and 800 x 800
    // give 12 x 16.
    return winSize.width > winSize.height ? Size(16, 12) : Size(12, 16);
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& gridSize)
{
    PageTurn3D* turn = PageTurn3D::create(_duration, gridSize);
    if (_back)
        return ReverseTime::create(turn);
    return turn;
}

void TransitionPageTurn::onEnter()
{
    TransitionScene::onEnter();

    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();

    ActionInterval* action = actionWithSize(gridSizeForWindow(_context->getWinSize()));
    TransitionScene* self = this;
    CallFunc* finishCall = CallFunc::create([self]() { self->finish(); });
    if (!_back) {
        // The out scene, on top, curls away and uncovers the in scene.
        runTransitionAction(_outSceneProxy, Sequence::create(action, finishCall, StopGrid::create(), nullptr));
    } else {
        // The in scene, on top, is hidden until the curl begins and then
        // uncurls over the out scene.
        _inSceneProxy->setVisible(false);
        // Show is required: finish() resets the visibility of the scenes, not of the proxies, so
        // without it the uncurling page would stay hidden throughout.
        runTransitionAction(_inSceneProxy,
                            Sequence::create(Show::create(), action, finishCall, StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::onExit()
{
    exitProxy(_outSceneProxy);
    exitProxy(_inSceneProxy);
    TransitionScene::onExit();
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Node::draw, not TransitionScene::draw, which would also visit both scenes directly and draw
    // them a second time outside the grid effect.
    Node::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outSceneProxy->visit(renderer, transform, flags);
        _inSceneProxy->visit(renderer, transform, flags);
    } else {
        _inSceneProxy->visit(renderer, transform, flags);
        _outSceneProxy->visit(renderer, transform, flags);
    }
}

} // namespace kite
