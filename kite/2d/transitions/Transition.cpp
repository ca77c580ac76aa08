/*
 * Animates the change from an outgoing scene to an incoming one, as zooms, moves, slides, fades
 * and flips. In each effect onEnter calls the base first, puts the scenes in their starting pose
 * and then runs timed action chains on the scenes or on a layer above them. Exactly one chain of a
 * run ends with finishCall, placed so that it fires when the full duration is over. The fades and
 * the cross-fade also swap the scenes' visibility through hideOutShowIn, at the moment the swap
 * cannot be seen or, without pictures, as a plain cut.
 */
#include "kite/2d/transitions/Transition.h"

#include <new>

#include "kite/2d/actions/ActionInterval.h"
#include "kite/2d/actions/instant/CallFunc.h"
#include "kite/2d/transitions/TransitionSupport.h"
#include "kite/2d/actions/interval/DelayTime.h"
#include "kite/2d/actions/ease/EaseRateAction.h"
#include "kite/2d/actions/interval/FadeIn.h"
#include "kite/2d/actions/interval/FadeOut.h"
#include "kite/2d/actions/interval/FadeTo.h"
#include "kite/2d/actions/instant/Hide.h"
#include "kite/2d/actions/interval/JumpBy.h"
#include "kite/2d/Layer.h"
#include "kite/2d/actions/interval/MoveBy.h"
#include "kite/2d/actions/interval/MoveTo.h"
#include "kite/2d/actions/camera/OrbitCamera.h"
#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/actions/interval/RotateBy.h"
#include "kite/2d/actions/interval/ScaleBy.h"
#include "kite/2d/actions/interval/ScaleTo.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/instant/Show.h"
#include "kite/2d/actions/composite/Spawn.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/NodeContext.h"

namespace kite {

using transition::finishCall;

namespace {

// The colour layer of the fade and the cross-fade, drawn over both scenes.
const int kSceneFade = static_cast<int>(0xFADEFADEu);
constexpr int kFadeLayerZOrder = 2;

// The two scenes overlap by this much while sliding, so no seam shows.
constexpr float kSlideAdjustment = 0.5f;

// The callback keeps a plain pointer and does not retain the transition, so it must not outlive
// it.
CallFunc* hideOutShowInCall(TransitionScene* transition)
{
    return CallFunc::create([transition]() { transition->hideOutShowIn(); });
}

} // namespace

// ---- roto zoom ------------------------------------------------------------------------

TransitionRotoZoom* TransitionRotoZoom::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionRotoZoom>(t, scene);
}

// The out scene shrinks and spins away in the first half, and the in scene plays the same motion
// backwards in the second. For a duration of 2 seconds each motion takes 1 second.
void TransitionRotoZoom::onEnter()
{
    TransitionScene::onEnter();

    // Small but not zero: the in scene grows by multiplication, and 0.001 * 1000 is 1, while zero
    // would stay zero.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // Centre anchors make both scenes scale and spin about their middle instead of a corner.
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    const float half = _duration / 2;
    ActionInterval* rotoZoom = Sequence::create(
        Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 720.0f), nullptr),
        DelayTime::create(half), nullptr);

    runTransitionAction(_outScene, rotoZoom);
    // Reversing the sequence puts its delay first, so the in scene waits out the first half and
    // then grows. The finish call comes after both, at the full duration.
    runTransitionAction(_inScene, Sequence::create(rotoZoom->reverse(), finishCall(this), nullptr));
}

// ---- jump zoom ------------------------------------------------------------------------

TransitionJumpZoom* TransitionJumpZoom::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionJumpZoom>(t, scene);
}

// Four equal quarters: the out scene shrinks, the out scene jumps off to the left, the in scene
// jumps in from the right, the in scene grows. At 4 seconds each step takes 1 second.
void TransitionJumpZoom::onEnter()
{
    TransitionScene::onEnter();

    const Size size = _context->getWinSize();
    _inScene->setScale(0.5f);
    // Parked one window width to the right, exactly the distance the jump covers to the left, so
    // the in scene lands at x 0.
    _inScene->setPosition(size.width, 0.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    const float quarter = _duration / 4;
    // Two hops with a height of a quarter of the window width: a 960-wide window gives a move of
    // -960 and hops 240 high.
    ActionInterval* jump = JumpBy::create(quarter, Vec2(-size.width, 0.0f), size.width / 4, 2);
    ActionInterval* scaleIn = ScaleTo::create(quarter, 1.0f);
    ActionInterval* scaleOut = ScaleTo::create(quarter, 0.5f);

    // Each scene jumps with its own action: the frame's order of targets in
    // the action manager must not decide which scene a shared one moves.
    runTransitionAction(_outScene, Sequence::create(scaleOut, jump, nullptr));
    // The delay equals the out scene's two quarters, so this scene starts to move when the other
    // has left.
    runTransitionAction(_inScene, Sequence::create(DelayTime::create(_duration / 2), Sequence::create(jump->clone(), scaleIn, nullptr), finishCall(this), nullptr));
}

// ---- move in --------------------------------------------------------------------------

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionMoveInL>(t, scene);
}

// Shared course of the move-in effects: initScenes chooses the side to come from, action gives the
// movement and easeActionWithAction its pace. Only the in scene moves; the out scene stays in
// place until it is covered. The right, top and bottom forms below differ here in initScenes
// alone.
void TransitionMoveInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    // The finish call sits outside the easing, so it runs once the eased move has ended.
    runTransitionAction(_inScene, Sequence::create(easeActionWithAction(action()), finishCall(this), nullptr));
}

ActionInterval* TransitionMoveInL::action()
{
    // An absolute target, so the same action serves whichever side initScenes picked.
    return MoveTo::create(_duration, Vec2(0.0f, 0.0f));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

// Puts the in scene one full window width to the left, just out of view.
void TransitionMoveInL::initScenes()
{
    _inScene->setPosition(-_context->getWinSize().width, 0.0f);
}

TransitionMoveInR* TransitionMoveInR::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionMoveInR>(t, scene);
}

// The mirror image of the left form: the scene waits past the right edge.
void TransitionMoveInR::initScenes()
{
    _inScene->setPosition(_context->getWinSize().width, 0.0f);
}

TransitionMoveInT* TransitionMoveInT::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionMoveInT>(t, scene);
}

// y grows upwards, so plus one window height is above the top edge.
void TransitionMoveInT::initScenes()
{
    _inScene->setPosition(0.0f, _context->getWinSize().height);
}

TransitionMoveInB* TransitionMoveInB::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionMoveInB>(t, scene);
}

// Minus one window height is below the bottom edge.
void TransitionMoveInB::initScenes()
{
    _inScene->setPosition(0.0f, -_context->getWinSize().height);
}

// ---- slide in -------------------------------------------------------------------------

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionSlideInL>(t, scene);
}

// Both scenes travel together by the same offset, so the in scene seems to push the out scene
// away. The action is built twice because each scene needs an instance of its own. Both last the
// full duration, which lets the out scene's chain carry the finish call.
void TransitionSlideInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    ActionInterval* inAction = easeActionWithAction(action());
    ActionInterval* outAction = Sequence::create(easeActionWithAction(action()), finishCall(this), nullptr);
    runTransitionAction(_inScene, inAction);
    runTransitionAction(_outScene, outAction);
}

// With the in scene below, the out scene covers the half-unit strip where the two overlap.
void TransitionSlideInL::sceneOrder()
{
    _isInSceneOnTop = false;
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

// Relative, since one action must fit two scenes with different starting points. In a 960-wide
// window the in scene goes from -959.5 to 0 and the out scene from 0 to 959.5.
ActionInterval* TransitionSlideInL::action()
{
    return MoveBy::create(_duration, Vec2(_context->getWinSize().width - kSlideAdjustment, 0.0f));
}

// The start must be the exact opposite of the offset in action, or the in scene would not end at
// the origin.
void TransitionSlideInL::initScenes()
{
    _inScene->setPosition(-(_context->getWinSize().width - kSlideAdjustment), 0.0f);
}

TransitionSlideInR* TransitionSlideInR::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionSlideInR>(t, scene);
}

// For this direction the in scene covers the overlap strip instead.
void TransitionSlideInR::sceneOrder()
{
    _isInSceneOnTop = true;
}

// Leftwards, by the distance initScenes places the in scene to the right.
ActionInterval* TransitionSlideInR::action()
{
    return MoveBy::create(_duration, Vec2(-(_context->getWinSize().width - kSlideAdjustment), 0.0f));
}

// The left edge of the in scene starts half a unit inside the window, over the out scene's right
// edge.
void TransitionSlideInR::initScenes()
{
    _inScene->setPosition(_context->getWinSize().width - kSlideAdjustment, 0.0f);
}

TransitionSlideInT* TransitionSlideInT::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionSlideInT>(t, scene);
}

// As for the left form, the out scene stays above the overlap.
void TransitionSlideInT::sceneOrder()
{
    _isInSceneOnTop = false;
}

// Downwards: at a window height of 640 both scenes move by -639.5, bringing the in scene from
// 639.5 to 0.
ActionInterval* TransitionSlideInT::action()
{
    return MoveBy::create(_duration, Vec2(0.0f, -(_context->getWinSize().height - kSlideAdjustment)));
}

// Starts above the window, overlapping the top edge by half a unit.
void TransitionSlideInT::initScenes()
{
    _inScene->setPosition(0.0f, _context->getWinSize().height - kSlideAdjustment);
}

TransitionSlideInB* TransitionSlideInB::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionSlideInB>(t, scene);
}

// As for the right form, the in scene lies above the overlap.
void TransitionSlideInB::sceneOrder()
{
    _isInSceneOnTop = true;
}

// Upwards, matching the negative start set in initScenes.
ActionInterval* TransitionSlideInB::action()
{
    return MoveBy::create(_duration, Vec2(0.0f, _context->getWinSize().height - kSlideAdjustment));
}

// Starts below the window, overlapping the bottom edge by half a unit.
void TransitionSlideInB::initScenes()
{
    _inScene->setPosition(0.0f, -(_context->getWinSize().height - kSlideAdjustment));
}

// ---- shrink and grow ------------------------------------------------------------------

TransitionShrinkGrow* TransitionShrinkGrow::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionShrinkGrow>(t, scene);
}

// The two scenes change size at the same time, one growing while the other shrinks, about
// different points so that they seem to pass each other.
void TransitionShrinkGrow::onEnter()
{
    TransitionScene::onEnter();

    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // The float divisor matters, as 2 / 3 in integers is 0. In a 960-wide window the in scene
    // grows around x 640 and the out scene shrinks towards x 320.
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));

    // Both scalings last the full duration, so the finish call can follow either one; it follows
    // the shrinking.
    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
    runTransitionAction(_inScene, easeActionWithAction(scaleIn));
    runTransitionAction(_outScene, Sequence::create(easeActionWithAction(scaleOut), finishCall(this), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

// ---- fade -----------------------------------------------------------------------------

TransitionFade::TransitionFade()
    : _color(0, 0, 0, 0)
{
}

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B::BLACK);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    return createAutoreleased(new (std::nothrow) TransitionFade(),
                              [&](TransitionFade* transition) { return transition->initWithDuration(duration, scene, color); });
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    // Alpha starts at 0, so the layer is invisible when added and the fade-in raises it from
    // there.
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

// Covers the out scene with a colour, swaps the scenes behind it and uncovers the in scene.
void TransitionFade::onEnter()
{
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(_color);
    // Hidden until hideOutShowIn runs, or the in scene could show through the half-transparent
    // layer.
    _inScene->setVisible(false);
    addChild(layer, kFadeLayerZOrder, kSceneFade);
    Node* fadeLayer = getChildByTag(kSceneFade);
    const float half = _duration / 2;
    // At 2 seconds: one second up to the full colour, the swap while nothing behind it can be
    // seen, one second back to clear, then the finish.
    runTransitionAction(fadeLayer, Sequence::create(FadeIn::create(half), hideOutShowInCall(this), FadeOut::create(half), finishCall(this), nullptr));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    // The layer is found by its tag, which is why no member keeps it; false asks for removal
    // without cleanup.
    removeChildByTag(kSceneFade, false);
}

// ---- cross-fade -----------------------------------------------------------------------

TransitionCrossFade::TransitionCrossFade()
    : _hasPictures(false)
{
}

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene)
{
    return ktCreateTransition<TransitionCrossFade>(t, scene);
}

// While the pictures exist they stand in for both scenes, so drawing the live scenes beneath them
// is skipped. Without pictures the base draws as usual.
void TransitionCrossFade::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_hasPictures)
        TransitionScene::draw(renderer, transform, flags);
}

// Renders each scene once into a texture, then fades the out picture away over the in picture. The
// pictures are stills, so scene animation does not show during the fade.
void TransitionCrossFade::onEnter()
{
    TransitionScene::onEnter();

    const Size size = _context->getWinSize();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    // A still picture of a scene as it is now, centred on the window.
    NodeContext* context = _context;
    // The scene is visited between begin and end, which sends its drawing into the texture instead
    // of the window. The dirty flag makes the visit recompute transforms rather than reuse those
    // from earlier drawing.
    auto takePicture = [&size, context](Scene* scene) -> RenderTexture* {
        RenderTexture* picture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                       Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8);
        if (!picture)
            return nullptr;
        picture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
        picture->setPosition(size.width / 2, size.height / 2);
        picture->setAnchorPoint(Vec2(0.5f, 0.5f));
        picture->begin();
        scene->visit(context->getRenderer(), context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW),
                     Node::VISIT_TRANSFORM_DIRTY);
        picture->end();
        return picture;
    };
    // Each step runs only if the one before it succeeded, so a non-null outTexture proves that the
    // layer and both pictures exist. The code after the early return relies on that.
    RenderTexture* inTexture = layer ? takePicture(_inScene) : nullptr;
    RenderTexture* outTexture = inTexture ? takePicture(_outScene) : nullptr;
    _hasPictures = outTexture != nullptr;
    if (!_hasPictures) {
        // No pictures: the out scene stays for the duration, then a cut, so
        // the change still happens and input comes back.
        _inScene->setVisible(false);
        // On this path the layer is not added to the transition, and the finish still comes after
        // the full duration.
        runTransitionAction(_outScene, Sequence::create(DelayTime::create(_duration), hideOutShowInCall(this), finishCall(this), nullptr));
        return;
    }

    // The in picture is added to what lies below; the out picture is then mixed over it by its
    // alpha. At opacity 128 about half of each is seen, at 0 only the in picture.
    inTexture->getSprite()->setBlendFunc(BlendFunc {GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(BlendFunc {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // The in picture is added first so that the out picture is drawn over it; in the other order
    // the fade would be hidden.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    // Only the out picture needs an action, as the in picture stays at full opacity beneath it.
    // The real scenes are swapped once the fade is complete, when the in picture already fills the
    // view.
    runTransitionAction(outTexture->getSprite(), Sequence::create(FadeTo::create(_duration, 0), hideOutShowInCall(this), finishCall(this), nullptr));
    addChild(layer, kFadeLayerZOrder, kSceneFade);
}

void TransitionCrossFade::onExit()
{
    // After the fallback path there is no child with this tag, since that path returns before
    // adding the layer.
    removeChildByTag(kSceneFade, false);
    TransitionScene::onExit();
}

// ---- flips ----------------------------------------------------------------------------

namespace {

// The chains of a flip: the out scene turns away in the first half and is
// hidden, the in scene is shown and turns towards the viewer in the second.
// Angle set A turns in from 270 degrees by +90 and out by +90, set B from 90
// by -90 and out by -90.
void makeFlip(TransitionScene* transition, bool setA, float outAngleX, float inAngleX, bool zoom,
              ActionInterval** inAction, ActionInterval** outAction)
{
    // Each chain fills both halves, one by turning and the other by waiting, so both last the full
    // duration.
    const float half = transition->getDuration() / 2;
    // Set A brings the in scene from 270 to 360 degrees, facing the viewer; set B brings it from
    // 90 to 0. The out scene leaves from 0 to 90 or to -90, so the swap happens when both are
    // edge-on.
    const float inAngleZ = setA ? 270.0f : 90.0f;
    const float inDeltaZ = setA ? 90.0f : -90.0f;
    const float outDeltaZ = setA ? 90.0f : -90.0f;
    OrbitCamera* inCamera = OrbitCamera::create(half, 1, 0, inAngleZ, inDeltaZ, inAngleX, 0);
    OrbitCamera* outCamera = OrbitCamera::create(half, 1, 0, 0, outDeltaZ, outAngleX, 0);

    // With zoom the out scene also shrinks to half size and the in scene grows back to 1. Show
    // sits inside the spawn there, so it takes effect as the turn begins, just as it does in the
    // plain sequence.
    if (zoom) {
        *inAction = Sequence::create(DelayTime::create(half),
                                     Spawn::create(inCamera, ScaleTo::create(half, 1.0f), Show::create(), nullptr),
                                     finishCall(transition), nullptr);
        *outAction = Sequence::create(Spawn::create(outCamera, ScaleTo::create(half, 0.5f), nullptr),
                                      Hide::create(), DelayTime::create(half), nullptr);
    } else {
        *inAction = Sequence::create(DelayTime::create(half), Show::create(), inCamera, finishCall(transition),
                                     nullptr);
        *outAction = Sequence::create(outCamera, Hide::create(), DelayTime::create(half), nullptr);
    }
}

} // namespace

// Generates both create functions and onEnter for a flip class. The short create passes the
// orientation that selects angle set A, so it is the default; another value selects set B.
// TransitionFlipX names 1, so orientation 1 turns with set A and 0 with set B. onEnter hides the
// in scene until its chain shows it at half time, and with zoom starts it at scale 0.5, the size
// the out scene shrinks to. A failed creation returns null before the orientation is stored.
#define KT_FLIP_TRANSITION(Class, setAOrientation, outAngleX, inAngleX, zoom)                        \
    Class* Class::create(float t, Scene* scene, Orientation orientation)                             \
    {                                                                                                \
        Class* transition = ktCreateTransition<Class>(t, scene);                                     \
        if (transition)                                                                              \
            transition->_orientation = orientation;                                                  \
        return transition;                                                                           \
    }                                                                                                \
    Class* Class::create(float t, Scene* scene)                                                      \
    {                                                                                                \
        return create(t, scene, static_cast<Orientation>(setAOrientation));                          \
    }                                                                                                \
    void Class::onEnter()                                                                            \
    {                                                                                                \
        TransitionScene::onEnter();                                                                  \
        _inScene->setVisible(false);                                                                 \
        ActionInterval* inAction = nullptr;                                                          \
        ActionInterval* outAction = nullptr;                                                         \
        makeFlip(this, static_cast<int32_t>(_orientation) == (setAOrientation), outAngleX, inAngleX, \
                 zoom, &inAction, &outAction);                                                       \
        if (zoom)                                                                                    \
            _inScene->setScale(0.5f);                                                                \
        runTransitionAction(_inScene, inAction);                                                     \
        runTransitionAction(_outScene, outAction);                                                   \
    }

// class, orientation giving angle set A, out angle X, in angle X, zoom
KT_FLIP_TRANSITION(TransitionFlipX, 1, 0.0f, 0.0f, false)
KT_FLIP_TRANSITION(TransitionFlipY, 0, 90.0f, 90.0f, false)
KT_FLIP_TRANSITION(TransitionFlipAngular, 1, 45.0f, -45.0f, false)
KT_FLIP_TRANSITION(TransitionZoomFlipX, 1, 0.0f, 0.0f, true)
KT_FLIP_TRANSITION(TransitionZoomFlipY, 0, 90.0f, 90.0f, true)
KT_FLIP_TRANSITION(TransitionZoomFlipAngular, 1, 45.0f, -45.0f, true)

#undef KT_FLIP_TRANSITION

} // namespace kite
