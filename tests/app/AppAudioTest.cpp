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
#include <utility>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/support/TestSoundWriter.h"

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

// AAC sounds of a game's bundle, written by FFmpeg's encoder and named as
// the game names them (through its search path): the id-based engine plays
// an effect and streamed music with their lengths and finish callbacks, the
// simple engine an effect and streamed music to its end, and a cut file is
// refused with one line by each engine and finished in Lua.
TEST(AppAudio, AacSoundsPlayOnBothEnginesByTheirBundleNames)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    struct Sound
    {
        const char* name;
        int rate;
        int channels;
        double seconds;
    };
    for (const Sound& sound : {Sound {"effect.m4a", 44100, 1, 0.25}, Sound {"music.caf", 96000, 2, 3.0},
                               Sound {"click.aac", 44100, 1, 0.25}, Sound {"theme.mp4", 96000, 2, 3.0},
                               Sound {"whole.m4a", 44100, 2, 0.5}}) {
        TestSound written;
        written.path = bundle.write(std::string("res/sounds/") + sound.name, "");
        written.rate = sound.rate;
        written.channels = sound.channels;
        written.seconds = sound.seconds;
        ASSERT_EQ(writeTestSound(written), "") << sound.name;
    }
    // Cut inside its samples, the sample tables (after them) gone.
    std::ifstream in(bundle.path() + "/res/sounds/whole.m4a", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bundle.write("res/sounds/cut.m4a", whole.substr(0, whole.size() / 2));
    bundle.write("src/start/main.lua", R"(
        kt.FileUtils:getInstance():addSearchPath("res/")
        local audio, simple = ktexp.AudioEngine, kt.SimpleAudioEngine:getInstance()
        local socket = require("socket")
        local started = socket.gettime()
        local waiting, ids = 0, {}
        local function play(name)
            local id = audio:play2d("sounds/" .. name)
            waiting = waiting + 1
            ids[id] = name
            audio:setFinishCallback(id, function(_, path)
                release_print("finished " .. path)
                waiting = waiting - 1
            end)
        end
        play("effect.m4a")
        play("music.caf")
        play("cut.m4a")
        -- The simple engine once the id-based one is done: both act on the
        -- OpenAL context made current last.
        local musicPlaying, musicStarted = false, nil
        local function playSimple()
            -- The id the simple engine gives for a sound it does not play.
            local muted = 0xFEEDBAB
            release_print("simple click played " .. tostring(simple:playEffect("sounds/click.aac") ~= muted))
            release_print("simple cut played " .. tostring(simple:playEffect("sounds/cut.m4a") ~= muted))
            simple:playMusic("sounds/theme.mp4", false)
            musicPlaying, musicStarted = simple:isMusicPlaying(), socket.gettime()
            release_print("simple music playing " .. tostring(musicPlaying))
        end
        kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
            for id, name in pairs(ids) do
                if audio:getState(id) == 1 then
                    release_print(string.format("duration %s %.4f", name, audio:getDuration(id)))
                    ids[id] = nil
                end
            end
            if waiting == 0 and not musicStarted then
                playSimple()
            elseif musicPlaying and not simple:isMusicPlaying() then
                release_print(string.format("simple music ended after %.2f s", socket.gettime() - musicStarted))
                musicPlaying = false
            elseif musicStarted and not musicPlaying then
                os.exit(0)
            end
            if socket.gettime() - started > 20 then
                release_print("timed out")
                os.exit(1)
            end
            socket.sleep(0.002)
        end, 0, false)
    )");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000", "--fixed-dt"},
                        {"ALSOFT_DRIVERS=null"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const std::string sounds = bundle.path() + "/res/sounds/";
    for (const char* line : {"[LUA-print] duration effect.m4a 0.2500", "[LUA-print] duration music.caf 3.0000",
                             "[LUA-print] simple click played true",
                             "[LUA-print] simple cut played false", "[LUA-print] simple music playing true"}) {
        EXPECT_NE(lineIndex(run.lines, line), -1) << line << "\n"
                                                  << run.out;
    }
    for (const char* name : {"effect.m4a", "music.caf", "cut.m4a"}) {
        EXPECT_NE(lineIndex(run.lines, std::string("[LUA-print] finished sounds/") + name), -1) << name << "\n"
                                                                                                << run.out;
    }
    // The cut file starts no sound: no length, one line from each engine.
    EXPECT_EQ(lineIndex(run.lines, "duration cut.m4a"), -1) << run.out;
    int refusals = 0;
    for (const std::string& line : run.lines) {
        refusals += line.find("ExtAudioFileOpenURL FAILED") != std::string::npos;
        refusals += line.find("CDSoundEngine: " + sounds + "cut.m4a is not a sound file it can read") != std::string::npos;
    }
    EXPECT_EQ(refusals, 2) << run.out;
    EXPECT_EQ(run.err.find("moov"), std::string::npos) << run.err;
    // The streamed music plays its three seconds before it ends.
    const int ended = lineIndex(run.lines, "[LUA-print] simple music ended after ");
    ASSERT_NE(ended, -1) << run.out;
    const double seconds = std::atof(run.lines[size_t(ended)].c_str() + strlen("[LUA-print] simple music ended after "));
    EXPECT_GE(seconds, 2.9);
    EXPECT_LT(seconds, 6.0);
}

// A game's AAC effect whose 41st packet does not decode (its bytes all
// 0xff), played by its bundle name into openal-soft's wave-file writer: the
// tone after it keeps its place, so the mix holds the packet's 1,024 frames
// of silence between the tone before and after it, and the whole two
// seconds of the tone.
TEST(AppAudio, AnAacPacketThatDoesNotDecodeIsHeardAsSilenceInItsPlace)
{
    TempFolder bundle, documents, settings;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    TestSound tone;
    tone.path = bundle.write("res/sounds/damaged.m4a", "");
    tone.seconds = 2.0;
    tone.noiseSubstitution = false;
    ASSERT_EQ(writeTestSound(tone), "");
    const std::vector<TestSoundPacket> packets = testSoundPackets(tone.path);
    ASSERT_GT(packets.size(), 80u);
    std::ifstream in(tone.path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_LE(size_t(packets[40].offset + packets[40].size), bytes.size());
    bytes.replace(size_t(packets[40].offset), size_t(packets[40].size), size_t(packets[40].size), '\xff');
    bundle.write("res/sounds/damaged.m4a", bytes);
    bundle.write("src/start/main.lua", R"(
        local socket = require("socket")
        local simple = kt.SimpleAudioEngine:getInstance()
        simple:playEffect("res/sounds/damaged.m4a")
        local started = socket.gettime()
        kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
            if socket.gettime() - started > 2.6 then
                os.exit(0)
            end
        end, 0, false)
    )");
    const std::string mix = settings.path() + "/mix.wav";
    const std::string conf = settings.write("alsoft.conf", "[general]\nsample-type = int16\nchannels = mono\nfrequency = 44100\n"
                                                           "dither = false\n[wave]\nfile = "
                                                + mix + "\n");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                        {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf});
    ASSERT_EQ(0, run.status) << run.out << run.err;

    std::ifstream written(mix, std::ios::binary);
    const std::string wave((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    const size_t data = wave.find("data");
    ASSERT_NE(std::string::npos, data) << "no wave file written: " << run.out;
    std::vector<int> samples;
    for (size_t i = data + 8; i + 1 < wave.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, wave.data() + i, 2);
        samples.push_back(sample);
    }
    // The stretches of the mix louder than a hundredth of full scale, and
    // the quiet between them: a sine's own crossings last a frame or two.
    std::vector<std::pair<size_t, size_t>> loud; // first, end
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 328)
            continue;
        if (!loud.empty() && i - loud.back().second < 64)
            loud.back().second = i + 1;
        else
            loud.push_back({i, i + 1});
    }
    ASSERT_EQ(2u, loud.size()) << "stretches of tone";
    // The tone's first 39 packets after the priming, then the missing one's
    // place (the frames on each side fade into it), then the rest.
    EXPECT_NEAR(double(loud[0].second - loud[0].first), 39 * 1024, 64);
    EXPECT_NEAR(double(loud[1].first - loud[0].second), 1024, 64);
    EXPECT_NEAR(double(loud[1].second - loud[0].first), 88200, 64);
}

} // namespace test
} // namespace kite
