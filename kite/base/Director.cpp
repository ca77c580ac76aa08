#include "base/Director.h"

#include "2d/ActionManager.h"
#include "base/EventDispatcher.h"
#include "base/Macros.h"
#include "base/Scheduler.h"

namespace kite {

static Director* s_sharedDirector = nullptr;

Director* Director::getInstance()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new Director();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director()
    : _scheduler(nullptr)
    , _actionManager(nullptr)
    , _eventDispatcher(nullptr)
    , _animationInterval(1.0 / 60)
    , _totalFrames(0)
{
}

Director::~Director()
{
    KT_SAFE_RELEASE(_scheduler);
    KT_SAFE_RELEASE(_actionManager);
    KT_SAFE_RELEASE(_eventDispatcher);
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

bool Director::init()
{
    _scheduler = new Scheduler();
    // The action manager steps actions before every other per-frame update.
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();
    _matrixStacks.initMatrixStack();
    return true;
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
