/*
 * Builds the shared Director on first request, sets up the managers it owns and takes them down
 * again in its destructor. Construction has two stages: the constructor only nulls the pointers,
 * and init then creates the objects, so the manager getters answer null until init has reached
 * them. The matrix calls pass straight through to the Director's own MatrixStacks.
 */
#include "base/Director.h"

#include "2d/ActionManager.h"
#include "2d/Camera.h"
#include "base/EventDispatcher.h"
#include "base/Macros.h"
#include "base/Scheduler.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

namespace kite {

static Director* s_sharedDirector = nullptr;

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

Director* Director::getInstance()
{
    if (!s_sharedDirector) {
        // The pointer is stored before init runs, so a getInstance call made from within init gets
        // this same object, still partly built, instead of creating a second one.
        s_sharedDirector = new Director();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director()
    : _scheduler(nullptr)
    , _actionManager(nullptr)
    , _eventDispatcher(nullptr)
    , _textureCache(nullptr)
    , _renderer(nullptr)
    , _animationInterval(1.0 / 60)
    , _totalFrames(0)
{
}

Director::~Director()
{
    // The cache is told to wait for its quit while this reference is still held; releasing first
    // could leave the call without an object.
    if (_textureCache) {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
    delete _renderer;
    _renderer = nullptr;
    KT_SAFE_RELEASE(_scheduler);
    KT_SAFE_RELEASE(_actionManager);
    KT_SAFE_RELEASE(_eventDispatcher);
    // Clears the shared pointer only for the shared object, so that a later getInstance does not
    // return a destroyed Director.
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

// Run once per object, since the pointers are assigned without releasing earlier values. The
// Scheduler comes first because the action manager is registered with it.
bool Director::init()
{
    _scheduler = new Scheduler();
    // The action manager steps actions before every other per-frame update.
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();
    _textureCache = new TextureCache();
    _renderer = new Renderer();
    _matrixStacks.initMatrixStack();
    return true;
}

const Size& Director::getWinSize() const
{
    return Camera::getWindowSize();
}

void Director::initMatrixStack() { _matrixStacks.initMatrixStack(); }
void Director::resetMatrixStack() { _matrixStacks.resetMatrixStack(); }
void Director::pushMatrix(MATRIX_STACK_TYPE type) { _matrixStacks.pushMatrix(type); }
void Director::popMatrix(MATRIX_STACK_TYPE type) { _matrixStacks.popMatrix(type); }
void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) { _matrixStacks.loadIdentityMatrix(type); }
void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) { _matrixStacks.loadMatrix(type, mat); }
void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) { _matrixStacks.multiplyMatrix(type, mat); }
const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const { return _matrixStacks.getMatrix(type); }

} // namespace kite
