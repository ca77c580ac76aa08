#include "kite/2d/transitions/TransitionScene.h"

#include <cmath>
#include <new>

#include "kite/2d/actions/Action.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/Log.h"

namespace kite {

TransitionScene::TransitionScene()
    : _inScene(nullptr)
    , _outScene(nullptr)
    , _duration(0.0f)
    , _isInSceneOnTop(false)
    , _isSendCleanupToScene(false)
    , _handedOver(false)
    , _finished(false)
{
}

TransitionScene::~TransitionScene()
{
    stopTransitionActions();
    KT_SAFE_RELEASE(_inScene);
    KT_SAFE_RELEASE(_outScene);
}

TransitionScene* TransitionScene::create(float t, Scene* scene)
{
    return createAutoreleased(new (std::nothrow) TransitionScene(),
                              [&](TransitionScene* transition) { return transition->initWithDuration(t, scene); });
}

bool TransitionScene::initWithDuration(float t, Scene* scene)
{
    if (!scene) {
        log("TransitionScene: no scene to change to");
        return false;
    }
    NodeContext* context = NodeContext::current();
    Scene* running = context->getRunningScene();
    if (scene == running) {
        log("TransitionScene: the scene to change to is the running scene");
        return false;
    }
    if (!Scene::init())
        return false;
    Scene* outScene = running ? running : Scene::create();
    if (!outScene)
        return false;

    _duration = (t > 0.0f) ? t : 0.0f; // also turns NaN into 0
    // Initialised again: the scenes of the last initialisation are let go.
    scene->retain();
    outScene->retain();
    KT_SAFE_RELEASE(_inScene);
    KT_SAFE_RELEASE(_outScene);
    _inScene = scene;
    _outScene = outScene;
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

Action* TransitionScene::runTransitionAction(Node* node, Action* action)
{
    if (!node || !action)
        return nullptr;
    _transitionActions.pushBack(action);
    _transitionTargets.pushBack(node);
    return node->runAction(action);
}

void TransitionScene::stopTransitionActions()
{
    // A finished action is in no list any more; removing it again does nothing.
    for (ssize_t i = 0; i < _transitionActions.size(); ++i)
        _transitionTargets.at(i)->stopAction(_transitionActions.at(i));
    _transitionActions.clear();
    _transitionTargets.clear();
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outScene->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outScene->visit(renderer, transform, flags);
    }
}

void TransitionScene::resetScenes(bool outVisible)
{
    _inScene->setVisible(true);
    _inScene->setPosition(0.0f, 0.0f);
    _inScene->setScale(1.0f);
    _inScene->setRotation(0.0f);
    _inScene->setAdditionalTransform(nullptr);

    _outScene->setVisible(outVisible);
    _outScene->setPosition(0.0f, 0.0f);
    _outScene->setScale(1.0f);
    _outScene->setRotation(0.0f);
    _outScene->setAdditionalTransform(nullptr);
}

void TransitionScene::finish()
{
    _finished = true;
    resetScenes(false);
    schedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::setNewScene(float /*dt*/)
{
    // Not the Director's scene (yet): this transition is the in scene of
    // another one still running, or was replaced and leaves with the scene
    // that took its place. The timer asks again each frame until this
    // transition runs or exits.
    if (_context->getRunningScene() != this)
        return;
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene));
    // True when installed by replaceScene, false by pushScene.
    _isSendCleanupToScene = _context->isSendCleanupToScene();
    _context->replaceScene(_inScene);
    _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // Until this transition is cleaned up, an exit without hand-over cleans
    // the out scene up only when it is off the scene stack.
    _isSendCleanupToScene = _context->isSendCleanupToScene();
    _handedOver = false;
    _finished = false;
    _eventDispatcher->setEnabled(false);
    _outScene->onExitTransitionDidStart();
    if (!_inScene->isRunning())
        _inScene->onEnter();
}

void TransitionScene::onExit()
{
    Scene::onExit();
    _eventDispatcher->setEnabled(true);
    stopTransitionActions();
    // Left before its effect ended (another scene replaced or popped this
    // transition): both scenes come to rest and shown, and unless the
    // Director takes the in scene, it leaves with the transition.
    if (!_finished || !_handedOver)
        resetScenes(true);
    if (_outScene->isRunning())
        _outScene->onExit();
    if (_handedOver)
        _inScene->onEnterTransitionDidFinish();
    else if (_inScene->isRunning())
        _inScene->onExit();
    // Handed over to another transition: events stay off until it ends.
    if (_handedOver && dynamic_cast<TransitionScene*>(_inScene))
        _eventDispatcher->setEnabled(false);
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    if (_isSendCleanupToScene)
        _outScene->cleanup();
    if (!_handedOver)
        _inScene->cleanup();
}

// ---- oriented --------------------------------------------------------------------

TransitionSceneOriented::TransitionSceneOriented()
    : _orientation(Orientation::LEFT_OVER)
{
}

TransitionSceneOriented::~TransitionSceneOriented()
{
}

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation)
{
    return createAutoreleased(new (std::nothrow) TransitionSceneOriented(),
                              [&](TransitionSceneOriented* transition) { return transition->initWithDuration(t, scene, orientation); });
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation)
{
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    _orientation = orientation;
    return true;
}

} // namespace kite
