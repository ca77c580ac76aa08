// The life-cycle notifications reach a running kite-app as signals and are
// handled between frames on its main thread.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

// The frame count of a state line ("... frames=12").
unsigned long framesOf(const std::string& line)
{
    size_t at = line.find("frames=");
    return at == std::string::npos ? 0 : std::strtoul(line.c_str() + at + 7, nullptr, 10);
}

} // namespace

TEST(AppLifecycle, SignalsPauseResumeBackgroundForegroundAndTerminate)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
        kt.SwitchBackground:getInstance():addHandle(function() release_print("heard background") end,
                                                    function() release_print("heard foreground") end)
        kt.CachedTexture:getInstance():addMemoryWarningHandle(function() release_print("heard memory warning") end)
    )");
    AppProcess app;
    // Real time: the run lasts until it is told to end.
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"}));
    ASSERT_TRUE(app.waitForText("kite-app: frame loop started")) << app.out();

    std::string line;
    app.sendSignal(SIGRTMIN);
    ASSERT_TRUE(app.waitForText("applicationWillResignActive:", &line)) << app.out();
    EXPECT_NE(std::string::npos, line.find("paused=1 animation=running interval=0.2500")) << line;

    app.sendSignal(SIGRTMIN + 1);
    ASSERT_TRUE(app.waitForText("applicationDidBecomeActive:", &line)) << app.out();
    EXPECT_NE(std::string::npos, line.find("paused=0 animation=running interval=0.0167")) << line;

    app.sendSignal(SIGUSR1);
    ASSERT_TRUE(app.waitForText("[LUA-print] heard background")) << app.out();
    ASSERT_TRUE(app.waitForText("applicationDidEnterBackground:", &line)) << app.out();
    EXPECT_NE(std::string::npos, line.find("animation=stopped")) << line;
    const unsigned long framesInBackground = framesOf(line);

    // Nothing is drawn in the background, however long it lasts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    app.sendSignal(SIGRTMIN + 2);
    ASSERT_TRUE(app.waitForText("[LUA-print] heard memory warning")) << app.out();
    ASSERT_TRUE(app.waitForText("applicationDidReceiveMemoryWarning:", &line)) << app.out();
    EXPECT_EQ(framesInBackground, framesOf(line)) << line;

    app.sendSignal(SIGUSR2);
    // Notifications and badges are cleared before the game hears of it.
    ASSERT_TRUE(app.waitForText("ApplicationShell: cancelAllLocalNotifications")) << app.out();
    ASSERT_TRUE(app.waitForText("PushService: setBadge 0")) << app.out();
    ASSERT_TRUE(app.waitForText("[LUA-print] heard foreground")) << app.out();
    ASSERT_TRUE(app.waitForText("applicationWillEnterForeground:", &line)) << app.out();
    EXPECT_NE(std::string::npos, line.find("animation=running")) << line;

    // The frames come back.
    bool drawing = false;
    for (int i = 0; i < 100 && !drawing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        app.sendSignal(SIGRTMIN + 2);
        ASSERT_TRUE(app.waitForText("applicationDidReceiveMemoryWarning:", &line)) << app.out();
        drawing = framesOf(line) > framesInBackground;
    }
    EXPECT_TRUE(drawing) << app.out();

    app.sendSignal(SIGTERM);
    ASSERT_TRUE(app.waitForText("applicationWillTerminate:")) << app.out();
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
    EXPECT_NE(std::string::npos, app.out().find("frames drawn")) << app.out();
}

namespace {

// Starts a bundle whose start script never returns; true once it runs.
bool lifecycleStartLooping(AppProcess* app, const TempFolder& bundle, const TempFolder& documents, const char* jit)
{
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", "release_print('looping') while true do end\n");
    return app->start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "5", "--fixed-dt"},
                      {std::string("KITE_LUA_JIT=") + jit})
        && app->waitForText("[LUA-print] looping");
}

} // namespace

// The first SIGTERM or SIGINT stops an interpreted script that never returns,
// and the run ends through the normal shutdown.
TEST(AppLifecycle, TheFirstTerminateSignalStopsAScriptThatNeverReturns)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        TempFolder bundle, documents;
        AppProcess app;
        ASSERT_TRUE(lifecycleStartLooping(&app, bundle, documents, "off")) << app.out() << app.err();
        app.sendSignal(signalNumber);
        EXPECT_EQ(0, app.finish(10000)) << signalNumber << "\n"
                                        << app.out() << app.err();
        EXPECT_NE(std::string::npos, app.out().find("interrupted")) << app.out();
        EXPECT_NE(std::string::npos, app.out().find("applicationWillTerminate: ")) << app.out();
        EXPECT_NE(std::string::npos, app.out().find("kite-app: 0 frames drawn")) << app.out();
    }
}

// An object a stopped script made dies while the scripts are stopped (the
// frame's pool drains it): the engine still empties its box and forgets it.
// The script's handler of the scene's exit and cleanup, which runs at the
// shutdown, finds the box empty, and the run ends cleanly.
TEST(AppLifecycle, ObjectsThatDieWhileTheScriptsAreStoppedGetForgotten)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", R"(
            local director = kt.Director:getInstance()
            local scene = kt.Scene:create()
            director:runWithScene(scene)
            local held
            scene:registerScriptHandler(function(event)
                if event == 'exit' or event == 'cleanup' then
                    release_print('held at ' .. event .. ': ' .. tostring((pcall(held.getName, held))))
                end
            end)
            local scheduler = director:getScheduler()
            local entry
            entry = scheduler:scheduleScriptFunc(function()
                scheduler:unscheduleScriptEntry(entry)
                held = kt.Node:create()
                held:setName('held')
                release_print('looping')
                while true do end
            end, 0, false)
        )");
        AppProcess app;
        ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                              {"KITE_LUA_JIT=off"}));
        ASSERT_TRUE(app.waitForText("[LUA-print] looping")) << app.out() << app.err();
        app.sendSignal(signalNumber);
        EXPECT_EQ(0, app.finish(10000)) << signalNumber << "\n"
                                        << app.out() << app.err();
        EXPECT_NE(std::string::npos, app.out().find("interrupted")) << app.out();
        EXPECT_NE(std::string::npos, app.out().find("[LUA-print] held at exit: false\n")) << app.out();
        EXPECT_NE(std::string::npos, app.out().find("[LUA-print] held at cleanup: false\n")) << app.out();
        EXPECT_EQ(std::string::npos, app.err().find("runtime error:")) << app.err();
        EXPECT_EQ(std::string::npos, app.err().find("ERROR: AddressSanitizer")) << app.err();
    }
}

// Code compiled by the JIT never sees the interruption: the run is ended by
// the signal's default action once the grace time has passed.
TEST(AppLifecycle, AScriptStuckInCompiledCodeEndsByTheSignalAfterTheGraceTime)
{
    TempFolder bundle, documents;
    AppProcess app;
    ASSERT_TRUE(lifecycleStartLooping(&app, bundle, documents, "on")) << app.out() << app.err();
    // Long enough for the loop to be compiled.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto signalled = std::chrono::steady_clock::now();
    app.sendSignal(SIGTERM);
    EXPECT_EQ(-1, app.finish(10000)) << app.out() << app.err();
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(SIGTERM, app.endingSignal()) << app.err();
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(6));
    EXPECT_NE(std::string::npos, app.err().find("the run did not end within 2 s of SIGTERM")) << app.err();
}

} // namespace test
} // namespace kite
