// kite-app on the null audio device (KITE_AUDIO_DEVICE=null): what the
// scripts and the life cycle ask of both audio engines is recorded in order,
// with the sounds' names and ids, and the run needs no mixer.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

// The "NullAudio: " lines of a run, without the prefix.
std::vector<std::string> recorded(const std::vector<std::string>& lines)
{
    // Searched for anywhere in the line, so text in front of it does no harm. The order of the
    // lines is kept, which lets the tests compare whole sequences.
    const std::string prefix = "NullAudio: ";
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        size_t at = line.find(prefix);
        if (at != std::string::npos) {
            found.push_back(line.substr(at + prefix.size()));
        }
    }
    return found;
}

void writeBundle(const TempFolder& bundle, const std::string& script)
{
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // The null device reads no sound: the engines only ask that the files exist.
    bundle.write("res/sounds/effect.wav", "RIFF");
    // Four bytes are enough for a file that is looked for but not decoded.
    bundle.write("res/sounds/music.ogg", "OggS");
    bundle.write("src/start/main.lua", script);
}

} // namespace

TEST(NullAudioEngine, RecordsTheAudioEngineCallsOfAScript)
{
    TempFolder bundle, documents;
    writeBundle(bundle, R"(
        local audio = ktexp.AudioEngine
        local effect = audio:play2d("res/sounds/effect.wav", false, 0.5)
        audio:setVolume(effect, 0.25)
        local music = audio:play2d("res/sounds/music.ogg", true)
        audio:pause(music)
        audio:resume(music)
        audio:stop(effect)
        release_print("ids " .. effect .. " " .. music .. ", states " .. audio:getState(effect) .. " "
                      .. audio:getState(music))
        audio:uncache("res/sounds/music.ogg")
    )");
    // The run ends by itself after three frames, so its output can be read in one piece
    // afterwards.
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "3", "--fixed-dt"},
                        {"KITE_AUDIO_DEVICE=null"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The script itself stops just id 0. "stop 1" comes from uncache, which stops the music still
    // playing from that file before dropping it. Ids count from 0 in the order of the play2d
    // calls, and a volume left out is recorded as 1.00.
    const std::vector<std::string> expected = {
        "open",
        "play2d 0 res/sounds/effect.wav loop 0 volume 0.50",
        "volume 0 0.25",
        "play2d 1 res/sounds/music.ogg loop 1 volume 1.00",
        "pause 1",
        "resume 1",
        "stop 0",
        "stop 1",
        "uncache res/sounds/music.ogg",
    };
    // The lists are compared whole, so a call that is missing, extra or out of order fails the
    // test.
    EXPECT_EQ(expected, recorded(run.lines)) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] ids 0 1, states -1 1\n"))
        << run.out;
}

TEST(NullAudioEngine, RecordsTheSimpleAudioEngineCallsOfAScriptAndTheLifeCycle)
{
    TempFolder bundle, documents;
    writeBundle(bundle, R"(
        local engine = kt.SimpleAudioEngine:getInstance()
        engine:preloadEffect("res/sounds/effect.wav")
        local first = engine:playEffect("res/sounds/effect.wav")
        local second = engine:playEffect("res/sounds/effect.wav", true, 1.5, -0.5, 0.75)
        engine:setEffectsVolume(0.5)
        engine:stopEffect(first)
        engine:playMusic("res/sounds/music.ogg", true)
        engine:setMusicVolume(2)
        release_print("effects " .. first .. " " .. second .. ", music " .. tostring(engine:isMusicPlaying()))
    )");
    // Started as a process the test can talk to, since the signals must reach it while it runs.
    // The large frame count keeps it from finishing before they do.
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                          {"KITE_AUDIO_DEVICE=null"}));
    // The default action of SIGUSR1 is to kill the process, so the signal waits until the app is
    // running its frames.
    ASSERT_TRUE(app.waitForText("kite-app: frame loop started")) << app.out();
    // The background pauses the music and the foreground resumes it.
    app.sendSignal(SIGUSR1);
    ASSERT_TRUE(app.waitForText("NullAudio: music pause")) << app.out();
    // Sent once the pause has been recorded, so that the two signals cannot be handled in the
    // other order.
    app.sendSignal(SIGUSR2);
    ASSERT_TRUE(app.waitForText("NullAudio: music resume")) << app.out();
    app.sendSignal(SIGTERM);
    // SIGTERM has to lead to an orderly exit with status 0, not to a death by the signal.
    ASSERT_EQ(0, app.finish()) << app.out() << app.err();

    // This engine records full paths, where the other one records the path as the script gave it.
    const std::string res = bundle.path() + "/res/sounds/";
    // Effect ids count from 1 here, not from 0. The script's music volume of 2 is recorded as
    // 1.00, while pitch 1.5, pan -0.5 and gain 0.75 arrive unchanged. The last two entries come
    // from the signals, not from the script.
    const std::vector<std::string> expected = {
        "open simple",
        "effect preload " + res + "effect.wav",
        "effect play 1 " + res + "effect.wav loop 0 pitch 1.00 pan 0.00 gain 1.00",
        "effect play 2 " + res + "effect.wav loop 1 pitch 1.50 pan -0.50 gain 0.75",
        "effects volume 0.50",
        "effect stop 1",
        "music play " + res + "music.ogg loop 1",
        "music volume 1.00",
        "music pause",
        "music resume",
    };
    EXPECT_EQ(expected, recorded(app.outLines())) << app.out();
    EXPECT_NE(std::string::npos, app.out().find("[LUA-print] effects 1 2, music true\n")) << app.out();
}

} // namespace test
} // namespace kite
