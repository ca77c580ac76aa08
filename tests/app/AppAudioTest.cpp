// A running kite-app without a sound device: the background and foreground
// notifications reach the audio engine, which plays on a silent device, and
// the run ends cleanly with the engine.

#include <gtest/gtest.h>

#include <csignal>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

TEST(AppAudio, LifecycleReachesTheAudioEngineWithoutASoundDevice)
{
    TempFolder bundle, documents, settings;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
        kt.SwitchBackground:getInstance():addHandle(function() release_print("heard background") end,
                                                    function() release_print("heard foreground") end)
    )");
    // No device opens: openal-soft may use ALSA only, aimed at a device that
    // does not exist.
    std::string conf = settings.write("alsoft.conf", "[alsa]\ndevice = kite_no_such_device\n");
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                          {"ALSOFT_DRIVERS=alsa", "ALSOFT_CONF=" + conf}));
    ASSERT_TRUE(app.waitForText("kite-app: frame loop started")) << app.out();

    // The background pauses the music: the engine is made for it.
    app.sendSignal(SIGUSR1);
    ASSERT_TRUE(app.waitForText("CDSoundEngine: no sound device: sounds play silently")) << app.out();
    ASSERT_TRUE(app.waitForText("[LUA-print] heard background")) << app.out();
    app.sendSignal(SIGUSR2);
    ASSERT_TRUE(app.waitForText("[LUA-print] heard foreground")) << app.out();

    app.sendSignal(SIGTERM);
    ASSERT_TRUE(app.waitForText("applicationWillTerminate:")) << app.out();
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
    EXPECT_EQ(std::string::npos, app.out().find("no audio engine yet")) << app.out();
}

} // namespace test
} // namespace kite
