// The sound files of tests/support/SoundFileCases.h that the engines once got
// wrong, in a game's bundle, named as the game names them and played by
// kite-app on both engines into openal-soft's wave-file writer (mono at the
// files' rate, so the mix holds their samples as they are): each has its
// length in Lua, plays to its end and is heard as FFmpeg decodes it, from
// the start and, on the id-based engine, after a seek.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/support/SoundFileCases.h"
#include "tests/support/TestFiles.h"

namespace kite {
namespace test {

namespace {

// One after another with a pause between: on the id-based engine
// (ktexp.AudioEngine) each sound, its length told once it plays, then each
// again with a seek once it plays; on the simple engine each as music, its
// time by the clock.
const char* const kPlayEach = R"(
kt.FileUtils:getInstance():addSearchPath("res/")
local socket = require("socket")
local audio, simple = ktexp.AudioEngine, kt.SimpleAudioEngine:getInstance()
local byId = os.getenv("KITE_TEST_ENGINE") == "id"
local plays = {}
for _, sound in ipairs(sounds) do plays[#plays + 1] = {name = sound[1]} end
if byId then
    for _, sound in ipairs(sounds) do plays[#plays + 1] = {name = sound[1], seek = sound[2]} end
end
local started = socket.gettime()
local at, play, id, state, since = 0, nil, nil, "pause", started
local function finished()
    state, since = "pause", socket.gettime()
end
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    local now = socket.gettime()
    if state == "pause" and now - since > 0.4 then
        at = at + 1
        play = plays[at]
        if not play then
            release_print("all played")
            os.exit(0)
        end
        if byId then
            id, state = audio:play2d("sounds/" .. play.name), "loading"
            if id < 0 then
                release_print("refused " .. play.name)
                finished()
            else
                audio:setFinishCallback(id, function()
                    release_print("finished " .. play.name)
                    finished()
                end)
            end
        else
            simple:playMusic("sounds/" .. play.name, false)
            state, since = "music", now
        end
    elseif state == "loading" and audio:getState(id) == 1 then
        if play.seek then
            release_print(string.format("seek %s %s", play.name, tostring(audio:setCurrentTime(id, play.seek))))
        else
            release_print(string.format("duration %s %.4f", play.name, audio:getDuration(id)))
        end
        state = "playing"
    elseif state == "music" and not simple:isMusicPlaying() then
        release_print(string.format("music %s ended after %.3f s", play.name, now - since))
        finished()
    end
    if now - started > 100 then
        release_print("timed out")
        os.exit(1)
    end
end, 0, false)
)";

// The mix's 16-bit samples; empty when it was not written.
std::vector<int16_t> readMix(const std::string& path)
{
    const std::string bytes = readFile(path);
    const size_t data = bytes.find("data");
    std::vector<int16_t> samples;
    if (data == std::string::npos)
        return samples;
    samples.resize((bytes.size() - data - 8) / 2);
    memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
    return samples;
}

// Where the frames of the sound from `frame` on (1,024 of them, fewer at its
// end) are heard in the mix at `from` or after it: the first place whose
// samples all lie within the sound's tolerance; npos when none. The sweep
// gives every block of a file its own samples.
size_t findBlock(const std::vector<int16_t>& mix, size_t from, const SoundFileCase& sound, uint64_t frame)
{
    const size_t count = size_t(std::min<uint64_t>(1024, sound.frames() - frame));
    const int16_t* block = sound.reference.data() + frame;
    const int tolerance = sound.tolerance + 1;
    for (size_t at = from; at + count <= mix.size(); ++at) {
        size_t i = 0;
        while (i < count && std::abs(int(mix[at + i]) - int(block[i])) <= tolerance)
            ++i;
        if (i == count)
            return at;
    }
    return std::string::npos;
}

// Where the id-based engine seeks to: a whole frame in seconds as a float
// gives it (a 128th of a second is 375 frames at 48 kHz), so that the mixer
// plays the samples as they are instead of between them.
uint64_t seekTarget(const SoundFileCase& sound)
{
    return sound.seeks.back() / 375 * 375;
}

// The first sample louder than silence at `from` or after it.
size_t firstSound(const std::vector<int16_t>& mix, size_t from)
{
    while (from < mix.size() && std::abs(int(mix[from])) <= 64)
        ++from;
    return from;
}

} // namespace

TEST(AppSoundFiles, EachPlaysOnBothEnginesAsFFmpegDecodesIt)
{
    TempFolder bundle, documents, idSettings, simpleSettings;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::vector<SoundFileCase> written;
    bundle.write("res/sounds/.folder", ""); // made for the writers
    ASSERT_EQ(writeSoundFileCases(bundle.path() + "/res/sounds", &written), "");
    // Where the engines went wrong: float waves, AAC with its edit list
    // inside a packet, with a long priming and with a long stretch that
    // does not decode, a chained Ogg file, cut Ogg files.
    std::vector<SoundFileCase> cases;
    std::string list = "sounds = {\n";
    for (const char* name : {"float32.wav", "float64.wav", "trimmed.m4a", "priming.m4a", "damaged.m4a", "chained.ogg", "cut.ogg",
                             "cut.opus"}) {
        for (const SoundFileCase& sound : written) {
            if (sound.name == name) {
                cases.push_back(sound);
                char line[128];
                snprintf(line, sizeof(line), "    {\"%s\", %.7f},\n", name, double(seekTarget(sound)) / sound.rate);
                list += line;
            }
        }
    }
    ASSERT_EQ(cases.size(), 8u);
    bundle.write("src/start/main.lua", list + "}\n" + kPlayEach);

    auto run = [&](const char* engine, const TempFolder& settings) {
        const std::string conf = settings.write("alsoft.conf", "[general]\nsample-type = int16\nchannels = mono\nfrequency = 48000\n"
                                                               "dither = false\n[wave]\nfile = "
                                                    + settings.path() + "/mix.wav\n");
        return runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                      {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, std::string("KITE_TEST_ENGINE=") + engine});
    };
    auto idRun = std::async(std::launch::async, run, "id", std::cref(idSettings));
    auto simpleRun = std::async(std::launch::async, run, "simple", std::cref(simpleSettings));
    const AppRun byId = idRun.get();
    const AppRun simple = simpleRun.get();
    ASSERT_EQ(0, byId.status) << byId.out << byId.err;
    ASSERT_EQ(0, simple.status) << simple.out << simple.err;

    for (const SoundFileCase& sound : cases) {
        SCOPED_TRACE(sound.name);
        char duration[128];
        snprintf(duration, sizeof(duration), "[LUA-print] duration %s %.4f", sound.name.c_str(), sound.seconds());
        EXPECT_NE(lineIndex(byId.lines, duration), -1) << duration << "\n"
                                                       << byId.out;
        EXPECT_NE(lineIndex(byId.lines, "[LUA-print] seek " + sound.name + " true"), -1) << byId.out;
        const int ended = lineIndex(simple.lines, "[LUA-print] music " + sound.name + " ended after ");
        ASSERT_NE(ended, -1) << simple.out;
        const double seconds = std::atof(simple.lines[size_t(ended)].c_str() + strlen("[LUA-print] music  ended after ") + sound.name.size());
        EXPECT_GE(seconds, sound.seconds() - 0.05) << simple.out;
        EXPECT_LT(seconds, sound.seconds() + 1.0) << simple.out;
    }

    // Each sound's blocks in the mix, in order: from the start, at the
    // places the seeks go to (past a stretch that does not decode, in the
    // second stream of the chained file) and at the end.
    for (const auto& [engine, settings] : {std::make_pair("id", &idSettings), std::make_pair("simple", &simpleSettings)}) {
        SCOPED_TRACE(engine);
        const std::vector<int16_t> mix = readMix(settings->path() + "/mix.wav");
        ASSERT_FALSE(mix.empty()) << "no mix written";
        size_t from = 0;
        for (const SoundFileCase& sound : cases) {
            SCOPED_TRACE(sound.name);
            std::vector<uint64_t> frames = sound.seeks;
            frames.push_back(0);
            frames.push_back(sound.frames() - 1024);
            std::sort(frames.begin(), frames.end());
            for (uint64_t frame : frames) {
                const size_t found = findBlock(mix, from, sound, frame);
                EXPECT_NE(found, std::string::npos) << "frame " << frame << " not heard";
                from = found == std::string::npos ? from : found + 1;
            }
            from += 1023; // past the last block, the sound's end
        }
        if (std::string(engine) != "id")
            continue;
        // Played again, a seek once each plays: the sound from its target
        // on follows its start sooner than playing on would reach it.
        for (const SoundFileCase& sound : cases) {
            SCOPED_TRACE(sound.name);
            const size_t start = firstSound(mix, from);
            const uint64_t target = seekTarget(sound);
            const size_t found = findBlock(mix, start, sound, target);
            if (found == std::string::npos) {
                ADD_FAILURE() << "frame " << target << " not heard after the seek";
                continue;
            }
            EXPECT_LT(found - start, target - 1024) << "the seek to " << target << " is not heard";
            const size_t last = findBlock(mix, found, sound, sound.frames() - 1024);
            EXPECT_NE(last, std::string::npos) << "the end not heard after the seek";
            from = last == std::string::npos ? found + 1 : last + 1024;
        }
    }
}

} // namespace test
} // namespace kite
