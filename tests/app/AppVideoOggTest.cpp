// A game in kite-app playing, in a ktexp.VideoPlayer, the Ogg files FFmpeg
// writes with Theora pictures and Vorbis sound. Ogg puts each second's sound
// after that second's pictures, and Theora stores a still picture once,
// however long it shows. A seek into a still picture shows it at once. Through
// a sound device the clip plays in its own time, from its start or from a
// seek, and its sound is heard whole and without a gap, also when one frame of
// the game takes 0.6 s (as it does in a WebM file, whose sound comes with its
// pictures). A frame of 1.5 s outlasts the second of sound the device holds:
// the sound goes on after what was heard, half a second later.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/platform/Image.h"
#include "tests/app/AppProcess.h"
#include "tests/app/AppVideoClips.h"

namespace kite {
namespace test {
namespace {

// Plays KITE_TEST_VIDEO and prints its events, each with the frame time
// summed since the playing event and the part of it spent in stalled frames
// (over 0.1 s each, the hitch left out). With KITE_TEST_SEEK ("at to") it
// seeks that far into the playing and captures the screen two frames later
// ("sought.png"); with KITE_TEST_HITCH ("at [length]") the frame at that
// time into the playing takes length seconds (0.6 unless given). Ends the run
// at the completed or stopped event, or after 10 s of frame time.
const char* const kAppVideoOggStart = R"(
local socket = require('socket')
local played, waited, stalled, shotIn = nil, 0, 0, nil
local seekAt, seekTo = string.match(os.getenv('KITE_TEST_SEEK') or '', '(%S+) (%S+)')
seekAt, seekTo = tonumber(seekAt), tonumber(seekTo)
local hitchAt, hitchLength = string.match(os.getenv('KITE_TEST_HITCH') or '', '(%S+) ?(%S*)')
hitchAt, hitchLength = tonumber(hitchAt), tonumber(hitchLength) or 0.6
local hitching = false
video:addEventListener(function(sender, event)
    release_print(string.format('video event %d at %.3f, stalled %.3f', event, played or -1, stalled))
    if event == 0 and not played then
        played = 0
    elseif event == 2 or event == 3 then
        os.exit(0)
    end
end)
)";

// Its frames, after kAppVideoPlayFile.
const char* const kAppVideoOggFrames = R"(
director:getScheduler():scheduleScriptFunc(function(dt)
    waited = waited + dt
    if played then
        played = played + dt
        if dt > 0.1 and not hitching then stalled = stalled + dt end
        hitching = false
        if seekAt and played >= seekAt then
            seekAt = nil
            release_print(string.format('seek at %.3f', played))
            video:seekTo(seekTo)
            shotIn = 2
        elseif shotIn then
            shotIn = shotIn - 1
            if shotIn == 0 then
                shotIn = nil
                kt.utils:captureScreen(function(saved) release_print('captured ' .. tostring(saved)) end, 'sought.png')
            end
        end
        if hitchAt and played >= hitchAt then
            hitchAt = nil
            hitching = true
            socket.sleep(hitchLength)
        end
    end
    if waited > 10 then
        release_print('gave up')
        os.exit(0)
    end
end, 0, false)
)";

typedef AppVideoColour AppVideoOggColour;

// A 16-bit stereo wave file's sound: the seconds of frames louder than a few
// steps of a sample, the longest silence between the first and the last of
// them, and the seconds sounding after that silence where it lasts over
// 10 ms (else all of them); -1s when there is no such file.
struct AppVideoOggHeard
{
    double sounding = -1;
    double longestGap = -1;
    double afterGap = -1;
};

AppVideoOggHeard appVideoOggHeard(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    AppVideoOggHeard heard;
    if (data == std::string::npos)
        return heard;
    size_t sounding = 0, silent = 0, longest = 0, beforeLongest = 0;
    for (size_t i = data + 8; i + 3 < bytes.size(); i += 4) {
        int16_t left = 0, right = 0;
        std::memcpy(&left, bytes.data() + i, 2);
        std::memcpy(&right, bytes.data() + i + 2, 2);
        if (std::abs(int(left)) > 64 || std::abs(int(right)) > 64) {
            if (sounding > 0 && silent > longest) {
                longest = silent;
                beforeLongest = sounding;
            }
            ++sounding;
            silent = 0;
        } else {
            ++silent;
        }
    }
    heard.sounding = static_cast<double>(sounding) / 44100;
    heard.longestGap = static_cast<double>(longest) / 44100;
    heard.afterGap = static_cast<double>(longest > 441 ? sounding - beforeLongest : sounding) / 44100;
    return heard;
}

// The events of a run: each one's number, its frame time since the playing
// event and the stalled part of it.
struct AppVideoOggEvents
{
    std::vector<int> events;
    std::vector<double> times, stalls;
};

AppVideoOggEvents appVideoOggEvents(const AppRun& run)
{
    const std::string kEvent = "[LUA-print] video event ";
    AppVideoOggEvents read;
    for (const std::string& line : run.lines) {
        int event = -1;
        double at = 0, stalled = 0;
        if (line.compare(0, kEvent.size(), kEvent) == 0
            && sscanf(line.c_str() + kEvent.size(), "%d at %lf, stalled %lf", &event, &at, &stalled) == 3) {
            read.events.push_back(event);
            read.times.push_back(at);
            read.stalls.push_back(stalled);
        }
    }
    return read;
}

class AppVideoOgg : public testing::Test
{
protected:
    void SetUp() override
    {
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", std::string(kAppVideoScene) + kAppVideoOggStart + kAppVideoPlayFile + kAppVideoOggFrames);
        bundle.write("res/.keep", "");
    }

    // Runs the game on clip with the settings ("KITE_TEST_SEEK=..."), at the
    // fixed step on the null sound device, or in real time on a device that
    // writes what it plays to mix.wav in settings.
    AppRun play(const std::string& clip, std::vector<std::string> environment, bool device)
    {
        std::vector<std::string> args = {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2000"};
        environment.push_back("KITE_TEST_VIDEO=res/" + clip);
        if (device) {
            const std::string conf = settings.write("alsoft.conf",
                                                    "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                                                    "[wave]\nfile = "
                                                        + mix() + "\n");
            environment.push_back("ALSOFT_DRIVERS=wave");
            environment.push_back("ALSOFT_CONF=" + conf);
        } else {
            args.push_back("--fixed-dt");
            environment.push_back("KITE_AUDIO_DEVICE=null");
        }
        std::remove(mix().c_str());
        std::remove((documents.path() + "/sought.png").c_str());
        return runApp(args, environment);
    }

    std::string mix() const { return settings.path() + "/mix.wav"; }

    TempFolder bundle, documents, settings;
};

// Theora at 30 pictures a second stores each of these colours once a
// keyframe, every 0.4 s: pictures at 0, 0.4, 0.8 (red), 1.0, 1.4, 1.8
// (blue), 2.0, 2.4, 2.8 (green), each packet a thirtieth of a second long.
TEST_F(AppVideoOgg, ASeekIntoAStillPictureShowsItAtOnce)
{
    ASSERT_EQ("", runFFmpeg("-f lavfi -i color=c=red:s=64x48:r=30:d=1 -f lavfi -i color=c=blue:s=64x48:r=30:d=1"
                            " -f lavfi -i color=c=lime:s=64x48:r=30:d=1 -filter_complex"
                            " \"[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]\" -map [v] -c:v libtheora -q:v 7 "
                            + bundle.path() + "/res/still.ogv"));
    const AppVideoOggColour kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kGreen = {0, 255, 0};
    const struct
    {
        const char* seek;
        AppVideoOggColour shown;
    } cases[] = {
        // Onward into the picture at 1.0, from red; into the one at 2.0.
        {"0.3 1.1", kBlue},
        {"0.3 2.3", kGreen},
        // Back from green into the picture at 0.4.
        {"2.1 0.5", kRed},
    };
    for (const auto& c : cases) {
        AppRun run = play("still.ogv", {std::string("KITE_TEST_SEEK=") + c.seek}, false);
        ASSERT_EQ(0, run.status) << c.seek << "\n"
                                 << run.out << run.err;
        ASSERT_NE(-1, lineIndex(run.lines, "[LUA-print] captured true")) << c.seek << "\n"
                                                                         << run.out;
        const AppVideoOggColour seen = appVideoMiddle(documents.path() + "/sought.png");
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.shown[static_cast<size_t>(i)], seen[static_cast<size_t>(i)], 24)
                << c.seek << ": (" << seen[0] << "," << seen[1] << "," << seen[2] << ")";
    }
}

// Three seconds of moving pictures, 30 a second, and a tone beside them.
TEST_F(AppVideoOgg, ThroughASoundDeviceTheClipPlaysInItsTimeAndItsSoundWithoutAGap)
{
    for (const char* clip : {"moving.ogv", "moving.webm"}) {
        const std::string codecs = std::string(clip) == "moving.ogv" ? "-c:v libtheora -q:v 7 -c:a libvorbis"
                                                                     : "-c:v libvpx -b:v 1M -c:a libvorbis";
        ASSERT_EQ("", runFFmpeg("-f lavfi -i testsrc2=s=64x48:r=30:d=3 -f lavfi -i sine=f=440:r=44100:d=3"
                                " -map 0:v -map 1:a "
                                + codecs + " " + bundle.path() + "/res/" + clip));
    }
    const struct
    {
        const char* clip;
        std::string setting;
        // Frame time from the playing event (or the seek) to the completed
        // one, seconds of sound heard (after the seek), and the longest
        // silence within it.
        double length, heard, gap;
    } cases[] = {
        {"moving.ogv", "", 3.0, 3.0, 0.02},
        // Half a second played, then the last second; the seek drops what
        // the device held, a short gap.
        {"moving.ogv", "KITE_TEST_SEEK=0.5 2.0", 1.0, 1.0, 0.1},
        {"moving.ogv", "KITE_TEST_HITCH=1.0", 3.0, 3.0, 0.02},
        {"moving.webm", "KITE_TEST_HITCH=1.0", 3.0, 3.0, 0.02},
        {"moving.ogv", "KITE_TEST_HITCH=1.0 1.5", 3.5, 3.0, 0.6},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.clip) + " " + c.setting;
        AppRun run = play(c.clip, c.setting.empty() ? std::vector<std::string>() : std::vector<std::string> {c.setting}, true);
        ASSERT_EQ(0, run.status) << what << "\n"
                                 << run.out << run.err;
        const AppVideoOggEvents read = appVideoOggEvents(run);
        ASSERT_EQ(std::vector<int>({0, 3}), read.events) << what << "\n"
                                                         << run.out;
        const bool sought = c.setting.compare(0, 14, "KITE_TEST_SEEK") == 0;
        double from = 0;
        if (sought) {
            const std::string kSeek = "[LUA-print] seek at ";
            const int line = lineIndex(run.lines, kSeek);
            ASSERT_NE(-1, line) << what << "\n"
                                << run.out;
            from = std::atof(run.lines[static_cast<size_t>(line)].c_str() + kSeek.size());
        }
        // What the device's buffers hold comes after; a stalled frame may
        // move the end by its length.
        const double stalled = read.stalls.back();
        EXPECT_GE(read.times.back() - from, c.length - 0.05) << what << "\n"
                                                             << run.out;
        EXPECT_LE(read.times.back() - from, c.length + 0.35 + 2 * stalled) << what << "\n"
                                                                           << run.out;
        // Compressed sound may lose a block at its end.
        const AppVideoOggHeard heard = appVideoOggHeard(mix());
        EXPECT_NEAR(c.heard, sought ? heard.afterGap : heard.sounding, stalled > 0 ? 0.3 : 0.08) << what;
        if (stalled == 0) {
            EXPECT_LT(heard.longestGap, c.gap) << what;
        }
    }
}

} // namespace
} // namespace test
} // namespace kite
