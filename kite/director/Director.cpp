/*
 * Runs the engine frame by frame: a tick of the main loop first does the work queued by the
 * console, then purges, restarts or draws. A drawn frame measures the elapsed time, steps the
 * scheduler unless paused, swaps in a pending scene, renders and swaps the buffers. The scene
 * calls mostly edit a stack and name the next scene, while end() and restart() only raise flags,
 * so the real change waits for a fixed point of the loop. The managers made in init() must exist
 * before a view is set, because setting one computes the projection and prepares the renderer.
 */
#include "kite/director/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/actions/animation/AnimationCache.h"
#include "kite/2d/Camera.h"
#include "kite/2d/draw/DrawPrimitives.h"
#include "kite/2d/label/FontAtlasCache.h"
#include "kite/2d/label/FontFNT.h"
#include "kite/2d/label/FontFreeType.h"
#include "kite/2d/label/LabelAtlas.h"
#include "kite/2d/Scene.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/2d/transitions/TransitionScene.h"
#include "kite/3d/Light.h"
#include "kite/director/ktFPSImages.h"
#include "kite/physics/PhysicsNodeHook.h"
#include "kite/physics/PhysicsWorld.h"
#include "kite/base/AsyncTaskPool.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Console.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/FrameClock.h"
#include "kite/platform/GLView.h"
#include "kite/platform/Image.h"
#include "kite/platform/UserDefault.h"
#include "kite/platform/ApplicationProtocol.h"
#include "kite/platform/FrameDriver.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramStateCache.h"
#include "kite/renderer/MeshCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

// Set by the first getInstance() and cleared by the destructor, so a call after a purge has
// destroyed the Director builds a new one.
Director* s_sharedDirector = nullptr;

// The layers below reach the Director through their contexts: the first
// reach makes it, as the first getInstance does.
[[maybe_unused]] const bool s_directorIsContextMaker = (BaseContext::setMaker([] { Director::getInstance(); }), true);

const char* const kFPSImageKey = "/kt_fps_images";

// projection top x model-view top of the Director's stacks.
Mat4 GLToClipTransform()
{
    Director* director = Director::getInstance();
    return director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION)
        * director->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

} // namespace

const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

// The pointer is stored before init() runs, so code that init() reaches and that asks for the
// Director gets this object instead of starting a second one.
Director* Director::getInstance()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new DisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

// Only gives the members their start values; the managers stay null until init(). The stats labels
// start dirty so that the first showStats() builds them, and the previous delta starts at 0.016 so
// that the first frame rate is not a division by zero.
Director::Director()
    : _purgeInNextLoop(false)
    , _restartInNextLoop(false)
    , _drawingScene(false)
    , _scheduler(nullptr)
    , _actionManager(nullptr)
    , _eventDispatcher(nullptr)
    , _projectionChangedEvent(nullptr)
    , _afterDrawEvent(nullptr)
    , _afterVisitEvent(nullptr)
    , _afterUpdateEvent(nullptr)
    , _deltaTime(0.0f)
    , _openGLView(nullptr)
    , _textureCache(nullptr)
    , _animationInterval(1.0 / 60)
    , _savedAnimationInterval(1.0 / 60)
    , _displayStats(false)
    , _statsAccumulatedTime(0.0f)
    , _frameRate(0.0f)
    , _fpsLabel(nullptr)
    , _drawCallsLabel(nullptr)
    , _verticesLabel(nullptr)
    , _paused(false)
    , _totalFrames(0)
    , _secondsPerFrame(1.0f)
    , _runningScene(nullptr)
    , _nextScene(nullptr)
    , _sendCleanupToScene(false)
    , _frameClock(nullptr)
    , _lastUpdate(0)
    , _nextDeltaTimeZero(false)
    , _projection(Projection::DEFAULT)
    , _contentScaleFactor(1.0f)
    , _notificationNode(nullptr)
    , _renderer(nullptr)
    , _console(nullptr)
    , _statsLabelsDirty(true)
    , _statsPrevDeltaTime(0.016f)
    , _prevSecondsPerFrame(0.0f)
    , _prevDrawCalls(0)
    , _prevVertices(0)
{
}

// What the views and the platform send the Director: touches and device
// events go to its event dispatcher, the end of the window it shows ends it,
// a new design size is its window size in points, and the frame driver's
// ticks run its main loop.
class DirectorViewSink final : public GLView::Sink
{
public:
    void dispatchEvent(Event* event) override { Director::getInstance()->getEventDispatcher()->dispatchEvent(event); }

    // Returns false for a view other than the one shown, which leaves the Director running. For
    // the shown view, end() only raises a flag, so the view is still in use until the next main
    // loop tick.
    bool endFromView(GLView* view) override
    {
        Director* director = Director::getInstance();
        if (director->getOpenGLView() != view)
            return false;
        director->end();
        return true;
    }

    // The new size is stored first because setGLDefaultValues() recomputes viewport and projection
    // from it. The stats labels are placed relative to the visible origin, so they are rebuilt as
    // well.
    void designSizeChanged(GLView*, const Size& designSize) override
    {
        Director* director = Director::getInstance();
        director->_winSizeInPoints = designSize;
        director->setStatsLabelsDirty();
        director->setGLDefaultValues();
    }

    GLView* getShownView() override { return Director::getInstance()->getOpenGLView(); }

    void drawFrame() override { Director::getInstance()->drawScene(); }

    // The clock is handed over before the loop runs, so this tick is already measured with it.
    // Passing the same clock on each tick costs nothing, as setFrameClock() then returns at once.
    void mainLoop(FrameClock* clock) override
    {
        Director* director = Director::getInstance();
        director->setFrameClock(clock);
        director->mainLoop();
    }
};

namespace {
// Has no state of its own and looks the Director up on each call, so one static object serves
// successive Directors.
DirectorViewSink directorViewSink;
} // namespace

bool Director::init()
{
    // These installations and the configured defaults come before the early return below, so a
    // repeated init() renews them while it keeps the existing managers.
    GLView::setSink(&directorViewSink);
    NodeContext::install(this);
    // Scenes made with physics own a world; nodes carry bodies.
    if (!NodePhysicsHook::installed())
        NodePhysicsHook::install(PhysicsNodeHook::getInstance());
    setDefaultValues();

    _lastUpdate = frameClock()->getTicks();
    _secondsPerFrame = 1.0f;
    // No time has been taken yet: frames before the first start measure 0.
    _nextDeltaTimeZero = true;
    // Already initialised: replacing the managers would leave the running
    // nodes on the old ones and the renderer under their group ids.
    if (_scheduler)
        return true;

    _sceneStack.reserve(15);

    // The debug console stays idle until the scripts make it listen.
    _console = new Console();
    _scheduler = new Scheduler();
    // The action manager steps actions before every other per-frame update.
    _actionManager = new ActionManager();
    // The registration lives in the scheduler, so unscheduleAll() in reset() removes it and
    // restartDirector() has to make it again.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();

    // The frame events are made once and dispatched again in each frame, which saves an allocation
    // per frame. They are deleted in the destructor, and their user data is this Director.
    _afterDrawEvent = new EventCustom(EVENT_AFTER_DRAW);
    _afterDrawEvent->setUserData(this);
    _afterVisitEvent = new EventCustom(EVENT_AFTER_VISIT);
    _afterVisitEvent->setUserData(this);
    _afterUpdateEvent = new EventCustom(EVENT_AFTER_UPDATE);
    _afterUpdateEvent->setUserData(this);
    _projectionChangedEvent = new EventCustom(EVENT_PROJECTION_CHANGED);
    _projectionChangedEvent->setUserData(this);

    initTextureCache();
    initMatrixStack();
    _renderer = new Renderer();
    // What the renderer takes from the cameras: only the running scene's
    // default camera culls to the window (the window size in points).
    // The mesh commands are lit by the running scene's lights.
    MeshCommand::setLightSource([](std::vector<MeshLight>* lights) {
        // The scene is looked up when the lights are asked for, so a scene change needs no new
        // registration. Without a running scene the list is left as it came in.
        if (const Scene* scene = Director::getInstance()->getRunningScene()) {
            for (const BaseLight* light : scene->getLights())
                lights->push_back(light->getMeshLight());
        }
    });
    // Returning false tells the renderer not to cull to the window, which happens while a camera
    // other than the scene's default one is visiting. With no running scene the window size is
    // still given.
    _renderer->setCullsToWindow([](Size* window) {
        const Director* director = Director::getInstance();
        const Scene* scene = director->getRunningScene();
        if (scene && scene->getDefaultCamera() != Camera::getVisitingCamera())
            return false;
        *window = director->getWinSize();
        return true;
    });
    return true;
}

// After a purge several of these members are already null, which the release macros and
// destroyTextureCache() accept. The members are released while the shared pointer still names this
// object, so code reached from those releases finds this Director and does not make another.
Director::~Director()
{
    KT_SAFE_RELEASE(_fpsLabel);
    KT_SAFE_RELEASE(_drawCallsLabel);
    KT_SAFE_RELEASE(_verticesLabel);
    KT_SAFE_RELEASE(_runningScene);
    KT_SAFE_RELEASE(_notificationNode);
    KT_SAFE_RELEASE(_scheduler);
    KT_SAFE_RELEASE(_actionManager);

    delete _afterUpdateEvent;
    delete _afterVisitEvent;
    delete _afterDrawEvent;
    delete _projectionChangedEvent;

    // Nodes still alive (held by scripts or tests) release their group ids
    // into this renderer's manager, so the texture cache and renderer go last
    // among the managers they may reach.
    destroyTextureCache();
    delete _renderer;
    _renderer = nullptr;

    KT_SAFE_RELEASE(_console);
    KT_SAFE_RELEASE(_eventDispatcher);
    KT_SAFE_RELEASE(_openGLView);

    Configuration::destroyInstance();
    // The sink and the node context are withdrawn only by the shared instance, so destroying some
    // other Director leaves the installed ones in place.
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
        GLView::setSink(nullptr);
        NodeContext::install(nullptr);
    }
}

// Reads the configuration and falls back to the defaults given here. A value that matches no case
// leaves the setting as it was: an unknown projection name, for instance, keeps the current
// projection.
void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    const double fps = conf->getValue("kite.fps", Value(60)).asDouble();
    // Zero or a negative rate is ignored, which also avoids the division by zero. A value of 30
    // gives 1/30 s. The saved interval is set too, so that it agrees with the current one; the
    // application hears of it in startAnimation().
    if (fps > 0) {
        _animationInterval = 1.0 / fps;
        _savedAnimationInterval = _animationInterval;
    }

    _displayStats = conf->getValue("kite.display_fps", Value(false)).asBool();

    const std::string projection = conf->getValue("kite.gl.projection", Value("3d")).asString();
    if (projection == "3d")
        _projection = Projection::_3D;
    else if (projection == "2d")
        _projection = Projection::_2D;
    else if (projection == "custom")
        _projection = Projection::CUSTOM;

    const std::string pixelFormat = conf->getValue("kite.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    const bool pvrPremultiplied = conf->getValue("kite.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Image::setPVRImagesHavePremultipliedAlpha(pvrPremultiplied);
}

// ---- managers ---------------------------------------------------------------------

void Director::setScheduler(Scheduler* scheduler)
{
    if (_scheduler == scheduler)
        return;
    // The new object is retained before the old one is released, in case the old one holds the
    // last other reference to it. The two setters below and setNotificationNode() keep the same
    // order, and null is accepted.
    KT_SAFE_RETAIN(scheduler);
    KT_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager)
{
    if (_actionManager == actionManager)
        return;
    KT_SAFE_RETAIN(actionManager);
    KT_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (_eventDispatcher == dispatcher)
        return;
    KT_SAFE_RETAIN(dispatcher);
    KT_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Director::setNotificationNode(Node* node)
{
    if (_notificationNode == node)
        return;
    KT_SAFE_RETAIN(node);
    KT_SAFE_RELEASE(_notificationNode);
    _notificationNode = node;
}

void Director::initTextureCache()
{
    // Overwrites the pointer without releasing anything, so an earlier cache must have gone
    // through destroyTextureCache() first, as it does in a restart.
    _textureCache = new TextureCache();
}

// waitForQuit() comes before the release so that the cache has finished its own work before it may
// be deleted. The pointer is cleared, which turns the second call, from the destructor after a
// purge, into nothing.
void Director::destroyTextureCache()
{
    if (_textureCache) {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

void Director::setOpenGLView(GLView* openGLView)
{
    if (_openGLView == openGLView)
        return;

    Configuration::getInstance()->gatherGPUInfo();

    KT_SAFE_RETAIN(openGLView);
    KT_SAFE_RELEASE(_openGLView);
    _openGLView = openGLView;
    if (!_openGLView)
        return;

    // The size has to be known before setGLDefaultValues(), which derives the viewport and the
    // projection from it. From here on the renderer and the event dispatcher are used without a
    // check, so init() must have run.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _statsLabelsDirty = true;
    setGLDefaultValues();
    _renderer->initGLView();
    _renderer->setBatchSliceQuads(_openGLView->getBatchSliceQuads());
    _renderer->setBatchSliceQuadArea(_openGLView->getBatchSliceQuadArea());
    _eventDispatcher->setEnabled(true);
}

void Director::purgeCachedData()
{
    DrawPrimitives::free();
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    // Without a view the sprite frames and textures are left alone; the font and file caches are
    // emptied in both cases.
    if (_openGLView) {
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        _textureCache->removeUnusedTextures();
        log("%s\n", _textureCache->getCachedTextureInfo().c_str());
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

// ---- scenes ---------------------------------------------------------------------------

void Director::runWithScene(Scene* scene)
{
    if (!scene)
        return;
    // Nothing is entered here. The scene becomes the pending one, and the first frame after
    // startAnimation() enters it in setNextScene().
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene)
{
    if (!scene)
        return;
    // The scene being covered stays on the stack and will come back, so it is only exited in the
    // swap and keeps its actions and schedules: no cleanup is sent.
    _sendCleanupToScene = false;
    _sceneStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene)
{
    if (!scene)
        return;
    // Nothing to replace yet, so this is the same as running the first scene, including the start
    // of the animation.
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene)
        return;

    if (_nextScene) {
        // A pending next scene is dropped before it ever ran.
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    // This is the depth of the stack, so the top sits at index - 1. With scenes A and B stacked,
    // replacing by C takes depth 2, writes slot 1 and leaves A and C. The cleanup flag is set
    // because the replaced scene does not return.
    const ssize_t index = _sceneStack.size();
    _sendCleanupToScene = true;
    if (index == 0)
        _sceneStack.pushBack(scene);
    else
        _sceneStack.replace(index - 1, scene);
    _nextScene = scene;
}

// Popping the last scene asks for the end of the Director and names no next scene, so the running
// one stays until the purge. Otherwise the scene now on top becomes pending and the one left gets
// its cleanup. An empty stack is ignored.
void Director::popScene()
{
    if (_sceneStack.empty())
        return;
    _sceneStack.popBack();
    if (_sceneStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _sceneStack.back();
    }
}

void Director::popToRootScene()
{
    popToSceneStackLevel(1);
}

// The level is the number of scenes to keep. Zero ends the Director, while a negative level or one
// not below the current depth changes nothing; popToRootScene() with a single scene is such a
// case.
void Director::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    ssize_t depth = _sceneStack.size();
    if (level < 0 || level >= depth)
        return;

    // The running scene is only taken off the stack, because setNextScene() will exit and clean it
    // up, and it has a reference of its own until then. With A, B, C and D stacked, D running and
    // level 1, the loop below exits where needed and cleans C, then B, and A becomes the next
    // scene.
    Scene* top = _sceneStack.back();
    if (top == _runningScene) {
        _sceneStack.popBack();
        --depth;
    }
    while (depth > level) {
        Scene* current = _sceneStack.back();
        if (current->isRunning())
            current->onExit();
        current->cleanup();
        _sceneStack.popBack();
        --depth;
    }
    _nextScene = _sceneStack.back();
    _sendCleanupToScene = true;
}

// Only asks for the purge, so it can be called from inside a frame whose objects are still in use.
// The next tick of mainLoop() carries it out.
void Director::end()
{
    _purgeInNextLoop = true;
}

// Deferred in the same way as end(). When both were asked for, the purge is taken first.
void Director::restart()
{
    _restartInNextLoop = true;
}

void Director::setNextScene()
{
    // A transition gives the scenes it stands between their enter and exit
    // calls itself: the scene a new transition leaves is not exited here,
    // and the in scene a running transition entered is not entered again.
    auto* nextTransition = dynamic_cast<TransitionScene*>(_nextScene);
    auto* runningTransition = dynamic_cast<TransitionScene*>(_runningScene);
    // The incoming scene is the one this transition was leading to, so the transition is told that
    // the scene now belongs to the Director before it is exited below.
    if (runningTransition && runningTransition->getInScene() == _nextScene)
        runningTransition->_handedOver = true;

    // Skipped only when a new transition starts out from the running scene, as that scene must
    // stay alive on screen while it plays. In the other cases the exit calls come before cleanup,
    // which is sent only if the scene is not coming back.
    if (_runningScene && !(nextTransition && nextTransition->getOutScene() == _runningScene)) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene)
            _runningScene->cleanup();
    }
    // Only the running scene is retained here. The pending scene is a plain pointer, so something
    // else, such as the scene stack, must hold it until this swap.
    KT_SAFE_RELEASE(_runningScene);
    _runningScene = _nextScene;
    KT_SAFE_RETAIN(_runningScene);
    _nextScene = nullptr;

    // A scene that a transition has already entered is running by now and gets neither call. The
    // others get both at once, since no transition will report its end to them.
    if (_runningScene && !_runningScene->isRunning()) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---- frame control ------------------------------------------------------------------------

void Director::pause()
{
    // A second pause must not get further: it would save the slow interval as the normal one, and
    // resume() could not bring the old rate back.
    if (_paused)
        return;
    _savedAnimationInterval = _animationInterval;
    // Frames go on at four a second, so the screen is still drawn and events are still polled
    // while drawScene() leaves out the scheduler.
    setAnimationInterval(0.25);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    setAnimationInterval(_savedAnimationInterval);
    _paused = false;
    // The time since the last paused frame is not handed to the scheduler: the next frame measures
    // zero and counting starts from there.
    _deltaTime = 0.0f;
    _nextDeltaTimeZero = true;
}

// Readings of two clocks cannot be compared, so a change takes a new start reading and makes the
// next delta zero. Null goes back to the monotonic clock.
void Director::setFrameClock(FrameClock* clock)
{
    if (clock == _frameClock)
        return;
    _frameClock = clock;
    _lastUpdate = frameClock()->getTicks();
    _nextDeltaTimeZero = true;
}

FrameClock* Director::frameClock() const
{
    return _frameClock ? _frameClock : FrameClock::getMonotonic();
}

// Returns 0 when the clock stands still, runs backwards or gives no usable rate, so a delta is
// never negative. With 1000000 ticks a second, 16667 ticks give about 0.0167 s; the division is
// done in double and narrowed only at the end.
float Director::secondsSinceLastUpdate(int64_t now) const
{
    const int64_t rate = frameClock()->getTicksPerSecond();
    if (now <= _lastUpdate || rate < 1)
        return 0.0f;
    // Unsigned, so the difference of two far-apart readings cannot overflow.
    const uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(_lastUpdate);
    return static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(rate));
}

// The zero request holds for one frame only. The last reading is moved in both cases, so the frame
// after a zero one measures from here and not from before the stall.
void Director::calculateDeltaTime()
{
    const int64_t now = frameClock()->getTicks();
    if (_nextDeltaTimeZero) {
        _nextDeltaTimeZero = false;
        _deltaTime = 0.0f;
    } else {
        // No upper clamp: a long stall gives one large delta.
        _deltaTime = secondsSinceLastUpdate(now);
    }
    _lastUpdate = now;
}

// The flag keeps a frame from starting inside another, for example when a handler called during
// drawing asks for a frame. It is cleared only at the very end, after the buffer swap and the
// timing.
void Director::drawScene()
{
    if (_drawingScene)
        return;
    _drawingScene = true;
    calculateDeltaTime();

    // Events are taken in before the scheduler runs, so updates in this frame can already react to
    // them.
    if (_openGLView)
        _openGLView->pollEvents();

    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_afterUpdateEvent);
    }

    _renderer->clear();

    // The swap stands between updating and drawing: a scene asked for by an update in this frame
    // is entered and shown in the same frame, and the scene graph does not change hands while it
    // is being rendered.
    if (_nextScene)
        setNextScene();

    // Matched by the pop near the end, so what the frame does to the top of the model-view stack
    // does not carry over to the next one.
    pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);

    if (_runningScene) {
        // The world steps after the scheduler, also while paused.
        PhysicsWorld* world = _runningScene->getPhysicsWorld();
        if (world && world->isAutoStep())
            world->update(_deltaTime, false);
        _renderer->resetDrawCounters();
        _runningScene->render(_renderer);
        _eventDispatcher->dispatchEvent(_afterVisitEvent);
        runAfterVisitCallbacks();
    }

    if (_notificationNode)
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    // The counts are read before the labels are queued and before the render() call below, so the
    // labels do not appear in their own figures.
    if (_displayStats)
        showStats();

    // Draws what the notification node and the stats labels have queued since the scene was
    // rendered. The after-draw event and the callback follow while the buffers are not yet
    // swapped.
    _renderer->render();
    _eventDispatcher->dispatchEvent(_afterDrawEvent);
    if (_frameDrawnCallback)
        _frameDrawnCallback();

    popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);

    _totalFrames++;

    if (_openGLView)
        _openGLView->swapBuffers();

    // Measured after the swap, so the time shown also contains the wait for it.
    if (_displayStats)
        calculateMPF();
    _drawingScene = false;
}

// The list keeps only a weak reference to the function. The returned handle is what holds it, so
// the caller must keep the handle and takes the callback away by letting go of it.
Director::AfterVisitHandle Director::addAfterVisitCallback(int order, std::function<void()> callback)
{
    auto run = std::make_shared<std::function<void()>>(std::move(callback));
    // Finds the first entry with a greater order, so callbacks of equal order run in the order
    // they were added. Adding order 5 to 0, 5, 5, 9 inserts at index 3, just before the 9.
    const auto place = std::upper_bound(_afterVisitCallbacks.begin(), _afterVisitCallbacks.end(), order,
                                        [](int o, const AfterVisitCallback& c) { return o < c.order; });
    _afterVisitCallbacks.insert(place, AfterVisitCallback {order, run});
    return run;
}

void Director::runAfterVisitCallbacks()
{
    if (_afterVisitCallbacks.empty())
        return;
    _afterVisitCallbacks.erase(std::remove_if(_afterVisitCallbacks.begin(), _afterVisitCallbacks.end(),
                                              [](const AfterVisitCallback& c) { return c.run.expired(); }),
                               _afterVisitCallbacks.end());
    // A function may add or drop others: this frame runs those there now
    // that are still held when their turn comes.
    const std::vector<AfterVisitCallback> callbacks = _afterVisitCallbacks;
    for (const AfterVisitCallback& callback : callbacks) {
        // The locked pointer keeps the function alive until it returns, even when the function
        // drops its own handle.
        if (std::shared_ptr<std::function<void()>> run = callback.run.lock())
            (*run)();
    }
}

// Clears what a purge and a restart have in common. Listeners, schedules and callbacks are removed
// after the running scene has left, so the scene's exit and cleanup still find the managers
// working.
void Director::reset(bool purging)
{
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;
    // The callback runs at most once, on a purge but not on a restart, at a point where the scene
    // is gone and the caches still exist. It is moved out and the member emptied first, so it may
    // set a new callback without destroying the one that is running.
    if (purging && _purgeCallback) {
        const std::function<void()> callback = std::move(_purgeCallback);
        _purgeCallback = nullptr;
        callback();
    }

    _scheduler->unscheduleAll();
    if (_eventDispatcher)
        _eventDispatcher->removeAllEventListeners();
    _afterVisitCallbacks.clear();

    _sceneStack.clear();
    // Ticks draw nothing after this until startAnimation() is called again, for example through
    // runWithScene().
    stopAnimation();

    KT_SAFE_RELEASE_NULL(_fpsLabel);
    KT_SAFE_RELEASE_NULL(_drawCallsLabel);
    KT_SAFE_RELEASE_NULL(_verticesLabel);

    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    DrawPrimitives::free();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    AsyncTaskPool::destoryInstance();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();
    // The stats labels and the sprite frame cache are gone before the texture cache goes. The
    // pointer stays null after this until initTextureCache() makes another.
    destroyTextureCache();
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
}

void Director::purgeDirector()
{
    reset(true);
    if (_openGLView) {
        // end() stops the frame driver and gives up the reference the
        // Director held.
        GLView* view = _openGLView;
        // Cleared before end() is called, so the destructor does not release the view a second
        // time.
        _openGLView = nullptr;
        view->end();
    } else {
        // Without a view nothing else stops the driver, whose next tick would
        // make a new Director.
        FrameDriver::destroyInstance();
    }
    // Gives up the reference from creation, which normally destroys this object. No member may be
    // touched after it, here or in the caller.
    release();
}

// The scheduler, action manager, event dispatcher, renderer and view live on. Only what reset()
// took away and a new run needs at once is rebuilt here.
void Director::restartDirector()
{
    reset(false);
    initTextureCache();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    // Objects waiting for their release from the old run go now, before the script engine is told
    // to start over.
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Sent last, when the texture cache and the action updates are back. Frames stay stopped until
    // a scene is run, and without a script engine nothing more happens.
    ScriptEvent event(ScriptEventType::kRestartGame, nullptr);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->sendEvent(&event);
}

// ---- projection ---------------------------------------------------------------------------

float Director::getZEye() const
{
    // With the 60 degree view angle of the 3D projection, the plane z = 0 at this distance fills
    // almost exactly the window height: 640 points give about 553.3, and 2 * 553.3 * tan(30
    // degrees) is about 639.
    return _winSizeInPoints.height / 1.1566f;
}

void Director::setViewport()
{
    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

// Starts each built-in projection from the identity, so calling it again does not pile matrices
// up. The 3D case divides by the height, which must not be zero.
void Director::setProjection(Projection projection)
{
    const Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
    case Projection::_2D: {
        loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
        Mat4 orthoMatrix;
        // One unit is one point, with the origin at the lower left; depth does not change the size
        // on screen.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
        multiplyMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, orthoMatrix);
        loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
        break;
    }
    case Projection::_3D: {
        const float zeye = getZEye();
        Mat4 perspective;
        Mat4 lookAt;
        loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
        // The far plane lies half a window height behind z = 0. For a height of 640 the eye is at
        // 553.3 and the far plane 873.3 away, so nodes are cut off beyond z = -320, and in front
        // at about z = 543.
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
        multiplyMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, perspective);
        const Vec3 eye(size.width / 2, size.height / 2, zeye);
        const Vec3 center(size.width / 2, size.height / 2, 0.0f);
        const Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        // The camera is multiplied into the projection stack and not the model-view stack, which
        // can therefore start at the identity as in the 2D case.
        multiplyMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
        break;
    }
    // A custom projection keeps the matrices as they are. The event below is still sent, and a
    // listener can load its own matrices there.
    default:
        break;
    }

    // Stored before the event goes out, so a listener that asks for the projection sees the new
    // one.
    _projection = projection;
    GL::setProjectionMatrixDirty();
    _eventDispatcher->dispatchEvent(_projectionChangedEvent);
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

// The source factor is one, so colours are expected to be multiplied by their alpha already: half
// transparent white comes in as 0.5 and adds to half of what is behind it. Switched off, the
// source replaces the target.
void Director::setAlphaBlending(bool on)
{
    if (on)
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        GL::blendFunc(GL_ONE, GL_ZERO);
}

void Director::setDepthTest(bool on)
{
    _renderer->setDepthTest(on);
}

void Director::setClearColor(const Color4F& clearColor)
{
    _renderer->setClearColor(clearColor);
}

// ---- sizes and coordinates ----------------------------------------------------------------------

Size Director::getWinSizeInPixels() const
{
    // A window of 480 x 320 points with a scale factor of 2 gives 960 x 640 pixels.
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor == _contentScaleFactor)
        return;
    _contentScaleFactor = scaleFactor;
    // The labels' scale and line spacing are derived from this factor, so they are rebuilt at the
    // next showStats().
    _statsLabelsDirty = true;
}

Vec2 Director::convertToGL(const Vec2& uiPoint) const
{
    // Without a view there is no design size to map against.
    if (!_openGLView)
        return uiPoint;
    const Size glSize = _openGLView->getDesignResolutionSize();
    if (glSize.width <= 0 || glSize.height <= 0)
        return uiPoint;
    // The point of the z = 0 plane that projects onto the view point: with
    // clip = M (x, y, 0, 1), clip.xy = ndc * clip.w is two linear equations
    // in x and y, solved in double. Inverting a perspective matrix in float
    // instead is off by a fifth of a point.
    const Mat4 transform = GLToClipTransform();
    const float* m = transform.m;
    // Maps the view point to the range -1 to 1 and turns y over, as view points count downwards:
    // the upper left corner (0, 0) becomes (-1, 1).
    const double nx = 2.0 * uiPoint.x / glSize.width - 1.0;
    const double ny = 1.0 - 2.0 * uiPoint.y / glSize.height;
    // The unknown x and y are collected on the left and the constants on the right, then solved by
    // Cramer's rule. In the 2D projection at width 480, a view x of 120 gives nx = -0.5, a =
    // 1/240, b = 0 and e = 0.5, so x = e / a = 120.
    const double a = m[0] - nx * m[3], b = m[4] - nx * m[7], e = nx * m[15] - m[12];
    const double c = m[1] - ny * m[3], d = m[5] - ny * m[7], f = ny * m[15] - m[13];
    const double det = a * d - b * c;
    // Without a usable determinant the plane z = 0 has no single point under the view point, and
    // the input is returned unchanged.
    if (det == 0.0 || !std::isfinite(det))
        return uiPoint;
    return Vec2(static_cast<float>((e * d - b * f) / det), static_cast<float>((a * f - e * c) / det));
}

// The opposite of convertToGL(): projects a point of the plane z = 0, divides by w and maps -1 to
// 1 onto the design size. The sign of y is turned, so a clip y of 1 lands at 0, the top edge.
// Where w is 0 there is no projected point and the input comes back.
Vec2 Director::convertToUI(const Vec2& glPoint) const
{
    if (!_openGLView)
        return glPoint;
    const Mat4 transform = GLToClipTransform();
    Vec4 clipCoord;
    transform.transformVector(Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f), &clipCoord);
    if (clipCoord.w == 0.0f)
        return glPoint;
    const float factor = 1.0f / clipCoord.w;
    clipCoord.x *= factor;
    clipCoord.y *= factor;
    const Size glSize = _openGLView->getDesignResolutionSize();
    return Vec2(glSize.width * (clipCoord.x * 0.5f + 0.5f), glSize.height * (-clipCoord.y * 0.5f + 0.5f));
}

// ---- statistics ---------------------------------------------------------------------------------

void Director::showStats()
{
    // Building is put off until the labels are about to be drawn, so several changes of size or
    // scale between two frames cost one rebuild.
    if (_statsLabelsDirty) {
        createStatsLabel();
        _statsLabelsDirty = false;
    }

    _statsAccumulatedTime += _deltaTime;

    if (!_displayStats || !_fpsLabel || !_drawCallsLabel || !_verticesLabel)
        return;

    // A new delta counts for a tenth, which steadies the figure. After steady frames of 0.016 s,
    // one of 0.1 s gives 0.01 + 0.0144 = 0.0244 s, so about 41 is shown and not 10.
    const float dt = _deltaTime * 0.1f + _statsPrevDeltaTime * 0.9f;
    _statsPrevDeltaTime = dt;
    _frameRate = 1.0f / dt;

    // The smoothed rate is computed in each frame, but its text is set again only after more than
    // 0.1 s, so that it stays readable.
    if (_statsAccumulatedTime > 0.1f) {
        char buffer[30];
        snprintf(buffer, sizeof(buffer), "%.1f / %.3f", _frameRate, _secondsPerFrame);
        _fpsLabel->setString(buffer);
        _statsAccumulatedTime = 0.0f;
    }

    const auto drawCalls = static_cast<unsigned long>(_renderer->getDrawCallCount());
    const auto vertices = static_cast<unsigned long>(_renderer->getDrawnVertexCount());
    // The text is set only when the count has changed, which saves rebuilding the label in each
    // frame; the vertex count is treated the same way.
    if (drawCalls != _prevDrawCalls) {
        char buffer[30];
        snprintf(buffer, sizeof(buffer), "GL calls:%6lu", drawCalls);
        _drawCallsLabel->setString(buffer);
        _prevDrawCalls = drawCalls;
    }
    if (vertices != _prevVertices) {
        char buffer[30];
        snprintf(buffer, sizeof(buffer), "GL verts:%6lu", vertices);
        _verticesLabel->setString(buffer);
        _prevVertices = vertices;
    }

    const Mat4& identity = Mat4::IDENTITY;
    _verticesLabel->visit(_renderer, identity, 0);
    _drawCallsLabel->visit(_renderer, identity, 0);
    _fpsLabel->visit(_renderer, identity, 0);
}

void Director::calculateMPF()
{
    // The last reading was taken at the start of this frame, so this is the time the frame itself
    // took and not the gap between frames. The average starts at 0 and climbs: constant frames of
    // 0.010 s read 0.001, then 0.0019.
    const float elapsed = secondsSinceLastUpdate(frameClock()->getTicks());
    _secondsPerFrame = elapsed * 0.1f + _prevSecondsPerFrame * 0.9f;
    _prevSecondsPerFrame = _secondsPerFrame;
}

void Director::createStatsLabel()
{
    std::string fpsString = "00.0";
    std::string drawCallsString = "000";
    std::string verticesString = "00000";
    // The old texts are carried over because showStats() rewrites a count only when it changes;
    // fresh labels would otherwise show the placeholders until then.
    if (_fpsLabel && _drawCallsLabel && _verticesLabel) {
        fpsString = _fpsLabel->getString();
        drawCallsString = _drawCallsLabel->getString();
        verticesString = _verticesLabel->getString();
    }
    if (_fpsLabel || _drawCallsLabel || _verticesLabel) {
        KT_SAFE_RELEASE_NULL(_fpsLabel);
        KT_SAFE_RELEASE_NULL(_drawCallsLabel);
        KT_SAFE_RELEASE_NULL(_verticesLabel);
        // The key must be free before the image is added below, so that a texture is made from it
        // again and the old one is not handed back.
        _textureCache->removeTextureForKey(kFPSImageKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // The default format is global and is changed only for this texture. Both ways out from here,
    // with or without a texture, put the old value back.
    const Texture2D::PixelFormat currentFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    auto* image = new Image();
    const bool decoded = image->initWithImageData(kt_fps_images_png, kt_fps_images_len());
    Texture2D* texture = nullptr;
    if (decoded)
        texture = _textureCache->addImage(image, kFPSImageKey);
    image->release();

    // The labels stay null, and showStats() then draws nothing. The dirty flag is still cleared by
    // the caller, so a new attempt waits for the next change of size, scale or view.
    if (!texture) {
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }

    const float scaleFactor = 1.0f / _contentScaleFactor;
    // Each label is retained because it is kept in a member across frames, while the pool is
    // cleared after each one. Its own content scaling is switched off and replaced by 1 / factor,
    // so a glyph cell of 32 pixels covers 32 / factor points. A label that cannot be made comes
    // back as null.
    auto makeLabel = [&](const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        if (!label)
            return label;
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(scaleFactor);
        return label;
    };
    _fpsLabel = makeLabel(fpsString);
    _drawCallsLabel = makeLabel(drawCallsString);
    _verticesLabel = makeLabel(verticesString);

    Texture2D::setDefaultAlphaPixelFormat(currentFormat);

    // One glyph cell (32 pixels) per line, rounded up to whole points, so the
    // lines never overlap.
    const int spacing = static_cast<int>(std::ceil(32.0f / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    // The lines are stacked upwards from the visible origin: frame rate, draw calls, vertices.
    // With a scale factor of 1.5 a cell is 21.3 points high, so the spacing is 22 and the lines
    // sit at 0, 22 and 44.
    if (_verticesLabel)
        _verticesLabel->setPosition(Vec2(0, static_cast<float>(spacing * 2)) + origin);
    if (_drawCallsLabel)
        _drawCallsLabel->setPosition(Vec2(0, static_cast<float>(spacing)) + origin);
    if (_fpsLabel)
        _fpsLabel->setPosition(origin);
}

// ---- matrix stacks --------------------------------------------------------------------------------

void Director::initMatrixStack() { _matrixStacks.initMatrixStack(); }
void Director::resetMatrixStack() { _matrixStacks.resetMatrixStack(); }
void Director::pushMatrix(MATRIX_STACK_TYPE type) { _matrixStacks.pushMatrix(type); }
void Director::popMatrix(MATRIX_STACK_TYPE type) { _matrixStacks.popMatrix(type); }
void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) { _matrixStacks.loadIdentityMatrix(type); }
void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) { _matrixStacks.loadMatrix(type, mat); }
void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) { _matrixStacks.multiplyMatrix(type, mat); }
const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const { return _matrixStacks.getMatrix(type); }

// ---- DisplayLinkDirector ------------------------------------------------------------------------------

void DisplayLinkDirector::mainLoop()
{
    // A tick that arrives while a frame is being drawn is dropped whole, so neither console work
    // nor a purge can pull objects away from under that frame.
    if (_drawingScene)
        return;
    // Console commands that touch the engine run here on every tick, also
    // while paused or stopped (so "director start" can restart the frames).
    if (_console)
        _console->drainMainThreadQueue();

    if (_purgeInNextLoop) {
        // The flag is lowered before the call because the object may be gone when it returns;
        // nothing after purgeDirector() in this method touches a member.
        _purgeInNextLoop = false;
        purgeDirector();
    } else if (_restartInNextLoop) {
        _restartInNextLoop = false;
        restartDirector();
    } else if (!_animationStopped) {
        drawScene();
        // Objects put into the pool during the frame are released here, so they last until the
        // frame is completely drawn.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void DisplayLinkDirector::stopAnimation()
{
    // Only drawing stops. Ticks still come in, so console work, a purge and a restart are handled
    // as before.
    _animationStopped = true;
}

// The time spent stopped is not counted, as the first frame measures zero. Without an application
// object the interval is not passed on, but frames are enabled all the same.
void DisplayLinkDirector::startAnimation()
{
    _lastUpdate = frameClock()->getTicks();
    _animationStopped = false;
    if (ApplicationProtocol* application = ApplicationProtocol::getInstance())
        application->setAnimationInterval(_animationInterval);
    _nextDeltaTimeZero = true;
}

// While stopped, the value is only stored, and the next startAnimation() passes it on. While
// running, the stop and start hand it to the application at once, which also makes the delta of
// the next frame zero.
void DisplayLinkDirector::setAnimationInterval(double interval)
{
    _animationInterval = interval;
    if (!_animationStopped) {
        stopAnimation();
        startAnimation();
    }
}

} // namespace kite
