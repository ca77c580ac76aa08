/*
 * Runs transitions by handing a scene to a NodeGrid proxy, running a grid action on that proxy and
 * drawing the proxy by hand. Two bases carry the flow: one plays a single tiled action on the out
 * scene above the in scene, the other plays a split forwards on the out scene and then backwards
 * on the in scene. Subclasses supply only the action, through a virtual that the base's onEnter
 * calls. The proxy is created in the constructor, checked in initWithDuration, entered in onEnter,
 * left in onExit and released in the destructor.
 */
#include "kite/2d/transitions/TransitionGrid.h"

#include <cmath>
#include <new>

#include "kite/2d/grid/ActionGrid.h"
#include "kite/2d/grid/ActionTiledGrid.h"
#include "kite/2d/actions/instant/CallFunc.h"
#include "kite/2d/transitions/TransitionSupport.h"
#include "kite/2d/actions/ease/EaseRateAction.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/NodeContext.h"

namespace kite {

using transition::exitProxy;
using transition::finishCall;
using transition::makeProxy;

namespace {

constexpr float kTileRows = 12.0f;
// 1365 x 12 tiles is the widest grid a tiled grid holds.
constexpr float kMaxTileColumns = 1365.0f;

// The proxy draws the scene from the transition's onEnter to its onExit.
void enterProxy(NodeGrid* proxy, Scene* target)
{
    proxy->setTarget(target);
    proxy->onEnter();
}

} // namespace

// A 480 x 320 window gives 1.5 * 12 = 18 columns; 1920 x 1080 gives 21.33, truncated to 21. The
// negated comparison also catches NaN from a 0 x 0 window, and isfinite catches the infinity from
// a zero height alone.
Size transitionTileGridSize(const Size& winSize)
{
    const float columns = (winSize.width / winSize.height) * kTileRows;
    // A window without height (or width) still gets one column.
    if (!(columns >= 1.0f) || !std::isfinite(columns))
        return Size(1.0f, kTileRows);
    // Capping comes before truncation, so a 20000 x 100 strip, at 2400 columns, ends up with 1365.
    return Size(std::trunc(std::fmin(columns, kMaxTileColumns)), kTileRows);
}

// ---- the out scene's tiles over the in scene ------------------------------------------

TransitionOutSceneTiles::TransitionOutSceneTiles()
    : _outSceneProxy(makeProxy())
{
}

TransitionOutSceneTiles::~TransitionOutSceneTiles()
{
    KT_SAFE_RELEASE(_outSceneProxy);
}

bool TransitionOutSceneTiles::initWithDuration(float t, Scene* scene)
{
    // Failing here on a null proxy is what lets onEnter, onExit and draw use it without a check.
    return _outSceneProxy && TransitionScene::initWithDuration(t, scene);
}

void TransitionOutSceneTiles::sceneOrder()
{
    // draw() reads this flag to choose which scene it visits last, and so which one covers the
    // other.
    _isInSceneOnTop = false;
}

void TransitionOutSceneTiles::onEnter()
{
    TransitionScene::onEnter();
    enterProxy(_outSceneProxy, _outScene);

    const Size size = transitionTileGridSize(_context->getWinSize());
    ActionInterval* action = easeActionWithAction(actionWithSize(size));
    // The sequence runs on the proxy, not on the scene, so the grid effect and StopGrid act on the
    // same node. Finishing comes after the action has played its full duration.
    runTransitionAction(_outSceneProxy, Sequence::create(action, finishCall(this), StopGrid::create(), nullptr));
}

void TransitionOutSceneTiles::onExit()
{
    // Undoes onEnter in reverse: the proxy was entered after the base class, so it leaves before
    // it.
    exitProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionOutSceneTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outSceneProxy->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outSceneProxy->visit(renderer, transform, flags);
    }
}

ActionInterval* TransitionOutSceneTiles::easeActionWithAction(ActionInterval* action)
{
    return action;
}

// ---- turn off tiles -------------------------------------------------------------------

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionTurnOffTiles>(t, scene);
}

ActionInterval* TransitionTurnOffTiles::actionWithSize(const Size& size)
{
    return TurnOffTiles::create(_duration, size);
}

// ---- split columns and rows -----------------------------------------------------------

TransitionSplitCols::TransitionSplitCols()
    : _gridProxy(makeProxy())
{
}

TransitionSplitCols::~TransitionSplitCols()
{
    KT_SAFE_RELEASE(_gridProxy);
}

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionSplitCols>(t, scene);
}

bool TransitionSplitCols::initWithDuration(float t, Scene* scene)
{
    return _gridProxy && TransitionScene::initWithDuration(t, scene);
}

ActionInterval* TransitionSplitCols::action()
{
    // Half the duration, because onEnter plays this action and then its reverse: a 2 second
    // transition splits for 1 second and closes for 1 second.
    return SplitCols::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action)
{
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::switchTargetToInscene()
{
    // Only the target changes; the proxy and the action running on it carry on, so the reversed
    // split now moves the in scene.
    _gridProxy->setTarget(_inScene);
}

void TransitionSplitCols::onEnter()
{
    TransitionScene::onEnter();
    enterProxy(_gridProxy, _outScene);

    // The call is virtual, so the row variant reuses this whole method by overriding action()
    // alone.
    ActionInterval* split = action();
    ActionInterval* seq = Sequence::create(split, CallFunc::create([this]() { switchTargetToInscene(); }),
                                           split->reverse(), nullptr);
    // The easing wraps split, switch and reverse as one action, so speed is shaped across the
    // whole transition rather than within each half. Finishing and stopping the grid stay outside
    // it.
    runTransitionAction(_gridProxy, Sequence::create(easeActionWithAction(seq), finishCall(this), StopGrid::create(), nullptr));
}

void TransitionSplitCols::onExit()
{
    exitProxy(_gridProxy);
    TransitionScene::onExit();
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    _gridProxy->visit(renderer, transform, flags);
}

TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionSplitRows>(t, scene);
}

ActionInterval* TransitionSplitRows::action()
{
    return SplitRows::create(_duration / 2.0f, 3);
}

// ---- fading tiles ---------------------------------------------------------------------

TransitionFadeTR* TransitionFadeTR::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionFadeTR>(t, scene);
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size)
{
    return FadeOutTRTiles::create(_duration, size);
}

TransitionFadeBL* TransitionFadeBL::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionFadeBL>(t, scene);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size)
{
    return FadeOutBLTiles::create(_duration, size);
}

TransitionFadeUp* TransitionFadeUp::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionFadeUp>(t, scene);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size)
{
    return FadeOutUpTiles::create(_duration, size);
}

TransitionFadeDown* TransitionFadeDown::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionFadeDown>(t, scene);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(_duration, size);
}

} // namespace kite
