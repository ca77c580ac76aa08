// A running kite-app without a sound device: the background and foreground
// notifications reach the audio engine, which plays on a silent device, and
// the run ends cleanly with the engine. The sample game's music, mixed into
// openal-soft's wave-file writer, is heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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

TEST(AppAudio, SampleGameMusicReachesTheMix)
{
    TempFolder documents, settings;
    const std::string mix = settings.path() + "/mix.wav";
    const std::string conf = settings.write(
        "alsoft.conf", "[general]\nsample-type = int16\nchannels = stereo\n[wave]\nfile = " + mix + "\n");
    // About a second and a half of frames: the music starts with the title
    // screen, at the settings' volume.
    AppRun run = runApp({"--documents", documents.path(), "--frames", "90"},
                        {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf});
    ASSERT_EQ(0, run.status) << run.out << run.err;

    std::ifstream in(mix, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    ASSERT_NE(std::string::npos, data) << "no wave file written: " << run.out;
    int peak = 0;
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, 2);
        peak = std::max(peak, std::abs(int(sample)));
    }
    EXPECT_GT(bytes.size() - data, 44100u) << "under a quarter of a second mixed";
    EXPECT_GT(peak, 3000) << "the mix is silent";
}

// A wave of two frames a second decodes in whole frames: it plays, is
// uncached while it plays, starts decoding again and the engine ends, which
// waits for that decoding.
TEST(AppAudio, AWaveOfTwoFramesASecondPlaysAndTheEngineEnds)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::ifstream in(KITE_TEST_DATA_DIR "/audio/two_hertz.wav", std::ios::binary);
    bundle.write("res/two_hertz.wav", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    bundle.write("src/start/main.lua", R"(
        local engine, name = ktexp.AudioEngine, 'res/two_hertz.wav'
        local frame, id, ended = 0, nil, false
        local function endEngine(why)
            release_print(why)
            engine:play2d(name)
            engine['end'](engine)
            release_print('engine ended')
            ended = true
        end
        kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
            frame = frame + 1
            if ended then return end
            if frame == 1 then
                id = engine:play2d(name)
            elseif engine:getState(id) == 1 then
                engine:uncache(name)
                endEngine('playing')
            elseif frame == 200 then
                endEngine('never played')
            end
        end, 0, false)
    )");
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "210", "--fixed-dt"},
                          {"ALSOFT_DRIVERS=null"}));
    EXPECT_EQ(0, app.finish(20000)) << app.out() << app.err();
    EXPECT_NE(std::string::npos, app.out().find("[LUA-print] playing\n[LUA-print] engine ended\n")) << app.out();
}

} // namespace test
} // namespace kite
