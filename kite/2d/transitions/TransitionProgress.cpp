/*
 * Freezes one scene into a texture on entry and animates how much of that picture a progress node
 * shows above the live scenes. setupTransition() chooses the scene and the start and end
 * percentages, and progressTimerNodeWithRenderTexture() chooses the wipe's shape. onEnter() calls
 * the first before drawing the picture and the second after it, then starts the action that ends
 * in finish(); onExit() removes the node. A node's initial percentage has to equal _from, so that
 * the wipe starts without a jump.
 */
#include "kite/2d/transitions/TransitionProgress.h"

#include <new>

#include "kite/2d/actions/instant/CallFunc.h"
#include "kite/2d/actions/interval/DelayTime.h"
#include "kite/2d/actions/interval/ProgressFromTo.h"
#include "kite/2d/draw/ProgressTimer.h"
#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/NodeContext.h"

namespace kite {

namespace {

// Above both scenes, which the base draws in its own draw.
constexpr int kProgressNodeZOrder = 2;

// A progress node over the picture, centred on the window; the picture is
// upside down in its texture, so its sprite is flipped.
ProgressTimer* makeProgressNode(RenderTexture* texture, ProgressTimer::Type type, const Size& winSize)
{
    Sprite* sprite = texture ? texture->getSprite() : nullptr;
    if (!sprite)
        return nullptr;
    ProgressTimer* node = ProgressTimer::create(sprite);
    if (!node)
        return nullptr;
    sprite->setFlippedY(true);
    node->setType(type);
    node->setPosition(winSize.width / 2, winSize.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

} // namespace

// ---- the shared wipe ------------------------------------------------------------------

TransitionProgress::TransitionProgress()
    : _to(0.0f)
    , _from(0.0f)
    , _sceneToBeModified(nullptr)
{
}

TransitionProgress::~TransitionProgress()
{
}

TransitionProgress* TransitionProgress::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionProgress>(t, scene);
}

void TransitionProgress::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionProgress::setupTransition()
{
    _sceneToBeModified = _outScene;
    _from = 100;
    _to = 0;
}

ProgressTimer* TransitionProgress::progressTimerNodeWithRenderTexture(RenderTexture*)
{
    return nullptr;
}

void TransitionProgress::onEnter()
{
    TransitionScene::onEnter();
    // The base has entered the in scene by now, so a picture of it shows the state its onEnter()
    // set up.
    setupTransition();

    const Size size = _context->getWinSize();
    // The picture is taken once, now; it lives until the end of this frame,
    // after its drawing commands have run, and its texture as long as the
    // progress node's sprite holds it.
    RenderTexture* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                   Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8);
    if (texture) {
        texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
        texture->setPosition(size.width / 2, size.height / 2);
        texture->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Opaque black wherever the scene draws nothing, so the other scene does not show through
        // those parts of the picture.
        texture->beginWithClear(0, 0, 0, 1);
        // Must come before hideOutShowIn(): a hidden out scene would leave nothing but the clear
        // colour in the picture.
        _sceneToBeModified->visit();
        texture->end();
    }

    // With the out scene pictured, the live one has to go, or it would still cover the in scene
    // where the picture is wiped away. With the in scene pictured, the out scene stays visible as
    // the background the picture grows over.
    if (_sceneToBeModified == _outScene)
        hideOutShowIn();

    TransitionScene* self = this;
    CallFunc* finishCall = CallFunc::create([self]() { self->finish(); });
    ProgressTimer* node = texture ? progressTimerNodeWithRenderTexture(texture) : nullptr;
    if (!node) {
        // Nothing to wipe with: the in scene is shown and the transition
        // still ends after its duration, so the change happens and input
        // comes back.
        hideOutShowIn();
        runTransitionAction(this, Sequence::create(DelayTime::create(_duration), finishCall, nullptr));
        return;
    }
    runTransitionAction(node, Sequence::create(ProgressFromTo::create(_duration, _from, _to), finishCall, nullptr));
    addChild(node, kProgressNodeZOrder, kSceneRadial);
}

void TransitionProgress::onExit()
{
    // The base still calls stopAction() on this node afterwards; that works because
    // runTransitionAction() holds the node as well. After the delay-only path there is no child
    // with this tag.
    removeChildByTag(kSceneRadial, true);
    TransitionScene::onExit();
}

// ---- radial ---------------------------------------------------------------------------

TransitionProgressRadialCCW* TransitionProgressRadialCCW::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionProgressRadialCCW>(t, scene);
}

ProgressTimer* TransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = makeProgressNode(texture, ProgressTimer::Type::RADIAL, _context->getWinSize());
    if (!node)
        return nullptr;
    node->setReverseDirection(false);
    node->setPercentage(100);
    return node;
}

TransitionProgressRadialCW* TransitionProgressRadialCW::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionProgressRadialCW>(t, scene);
}

ProgressTimer* TransitionProgressRadialCW::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = makeProgressNode(texture, ProgressTimer::Type::RADIAL, _context->getWinSize());
    if (!node)
        return nullptr;
    node->setReverseDirection(true);
    node->setPercentage(100);
    return node;
}

// ---- bars -----------------------------------------------------------------------------

namespace {

ProgressTimer* makeBar(RenderTexture* texture, const Size& winSize, const Vec2& midpoint, const Vec2& changeRate,
                       float percentage)
{
    ProgressTimer* node = makeProgressNode(texture, ProgressTimer::Type::BAR, winSize);
    if (!node)
        return nullptr;
    // The midpoint is where the bar shrinks to or grows from. The change rate says for each axis
    // whether the percentage affects it: 1 scales that axis, 0 leaves it whole.
    node->setMidpoint(midpoint);
    node->setBarChangeRate(changeRate);
    node->setPercentage(percentage);
    return node;
}

} // namespace

TransitionProgressHorizontal* TransitionProgressHorizontal::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionProgressHorizontal>(t, scene);
}

ProgressTimer* TransitionProgressHorizontal::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    // Midpoint x of 1 is the right edge and rate (1, 0) touches the width alone, so at 25 percent
    // a 960-wide picture keeps its rightmost 240.
    return makeBar(texture, _context->getWinSize(), Vec2(1, 0), Vec2(1, 0), 100);
}

TransitionProgressVertical* TransitionProgressVertical::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionProgressVertical>(t, scene);
}

ProgressTimer* TransitionProgressVertical::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    return makeBar(texture, _context->getWinSize(), Vec2(0, 0), Vec2(0, 1), 100);
}

TransitionProgressInOut* TransitionProgressInOut::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionProgressInOut>(t, scene);
}

void TransitionProgressInOut::sceneOrder()
{
    // The live in scene must lie under the out scene, since both stay visible; on top it would
    // appear whole at once and spoil the growing picture.
    _isInSceneOnTop = false;
}

void TransitionProgressInOut::setupTransition()
{
    _sceneToBeModified = _inScene;
    _from = 0;
    _to = 100;
}

ProgressTimer* TransitionProgressInOut::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    // Starts at 0 to match _from; at 100 the whole in scene could flash up before the action's
    // first step.
    return makeBar(texture, _context->getWinSize(), Vec2(0.5f, 0.5f), Vec2(1, 1), 0);
}

TransitionProgressOutIn* TransitionProgressOutIn::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionProgressOutIn>(t, scene);
}

ProgressTimer* TransitionProgressOutIn::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    // The same centred shape as the in-out wipe, but setupTransition() is inherited, so it holds
    // the out scene's picture, starts whole and shrinks.
    return makeBar(texture, _context->getWinSize(), Vec2(0.5f, 0.5f), Vec2(1, 1), 100);
}

} // namespace kite
