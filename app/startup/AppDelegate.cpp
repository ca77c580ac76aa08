#include "app/startup/AppDelegate.h"

#include <cstdio>
#include <string>

#include "app/platform/AppSettings.h"
#include "app/startup/LifecycleSignals.h"
#include "app/updater/UpdateFolder.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "app/dare/MainThreadTask.h"
#include "app/lua/ScriptExit.h"
#include "app/lua/lua_module_register.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/FrameDriver.h"
#include "kite/platform/GLView.h"
#include "app/startup/LifecycleHooks.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

bool s_startScriptRanToEnd = false;

// The timer's target: the Scheduler's timers fire selectors on objects, and
// the application object is not one.
class PushLuaTimer : public Ref
{
public:
    explicit PushLuaTimer(AppDelegate* application)
        : _application(application)
    {
    }
    void fire(float dt) { _application->_pushLua(dt); }

private:
    AppDelegate* _application;
};

} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    LifecycleHooks::endAudio();
}

void AppDelegate::initGLContextAttrs()
{
    GLContextAttrs attributes = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attributes);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);

    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine || !engine->getLuaStack()) {
        log("kite-app: the Lua engine could not be started");
        FrameDriver::getInstance()->stopMainLoop();
        return false;
    }
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    // The first SIGTERM or SIGINT stops the scripts this stack runs.
    LifecycleSignals::setInterruptibleStack(stack);
    // os.exit of the main state and of the workers ends the run.
    setScriptExitHandler(&LifecycleSignals::requestExit);
    stack->callProtected([engine](lua_State* L) {
        lua_module_register(L);
        register_all_quick_manual(L);
        lua_module_register_proj(L);
        lua_module_register_kiv(L, engine);
        replaceScriptExit(L);
        lua_pushinteger(L, 1);
        lua_setglobal(L, "__IS64BIT__");
    });

    // Timers do not keep their target: this one lives as long as the process.
    static PushLuaTimer* timer = new PushLuaTimer(this);
    director->getScheduler()->schedule(static_cast<SEL_SCHEDULE>(&PushLuaTimer::fire), timer, 0.016666668f,
                                       KT_REPEAT_FOREVER, 0.0f, false);

    const std::string key = AppSettings::scriptKey();
    stack->setXXTEAKeyAndSign(key.data(), static_cast<int>(key.size()), kScriptSign, 5);

    std::printf("lua jit version:%s%s\n", "2.1.0-beta1", "Lua 5.1");
    std::printf("os bits(__arm64__:64\n");
    std::printf("os bits(__LP64__:64\n");
    std::printf("os bits(__SIZEOF_POINTER__:64\n");
    std::printf("os bits sizeof(long):64\n");
    std::fflush(stdout);

    int result = 0;
    FileUtils* files = FileUtils::getInstance();
    if (files->isFileExist("src/NO_UPDATE/NO_UPDATE")) {
        result = engine->executeScriptFile("src/start/main.lua");
    } else {
        UpdateFolder::loadStartArchive(files->getWritablePath(), [stack](const std::string& archive) {
            return stack->loadChunksFromZIP(archive.c_str());
        });
        result = engine->executeString("require 'start.main'");
    }
    s_startScriptRanToEnd = stack->lastChunkRanToEnd();

    if (result != 0) {
        // The interval set above already started the frame driver: stop it,
        // so that a start script that asks for no frames gets none.
        FrameDriver::getInstance()->stopMainLoop();
        return false;
    }
    return true;
}

bool AppDelegate::startScriptRanToEnd()
{
    return s_startScriptRanToEnd;
}

void AppDelegate::applicationDidEnterBackground()
{
    Director::getInstance()->stopAnimation();
    LifecycleHooks::pauseBackgroundMusic();
    LifecycleHooks::callBackground();
}

void AppDelegate::applicationWillEnterForeground()
{
    Director::getInstance()->startAnimation();
    LifecycleHooks::resumeBackgroundMusic();
    LifecycleHooks::callForeground();
}

void AppDelegate::_pushLua(float dt)
{
    LifecycleHooks::pushReceivedMessages();
    // Data messages to the main state (thread 1) and replies to what it sent.
    MainThreadTask::getInstance()->doTask();
}

} // namespace kite
