// A game in kite-app calling a ktexp.VideoPlayer's setFileName, seekTo, play,
// pause and stop in the orders a game may, in the same frame or frames apart:
// each order ends playing to the clip's end or stopped, with the events of
// what it did, and a seek made before play is where it plays from. Run at the
// fixed step without a sound device, and in real time through one.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/app/AppVideoClips.h"

namespace kite {
namespace test {
namespace {

// Runs the calls of KITE_TEST_CALLS: the frames' calls split by "|", the
// first frame's in the script's own run, each frame's in the order written
// ("file": setFileName of KITE_TEST_VIDEO, "seek:S", "play", "pause",
// "stop"). Prints each event with the frame it came in and captures the
// screen at each playing event ("playing1.png", "playing2.png"...). Ends
// the run two frames after the completed event or 3 s of frame time after
// the last call, printing which and whether the player plays.
const char* const kAppVideoOrderScript = R"(
local frames = {}
for calls in string.gmatch(os.getenv('KITE_TEST_CALLS') .. '|', '([^|]*)|') do
    frames[#frames + 1] = calls
end
local frame, playings, endIn, idle = 1, 0, nil, 0
local function run(calls)
    for call in string.gmatch(calls, '%S+') do
        local seek = string.match(call, '^seek:(.+)$')
        if call == 'file' then
            video:setFileName(os.getenv('KITE_TEST_VIDEO'))
        elseif seek then
            video:seekTo(tonumber(seek))
        else
            video[call](video)
        end
    end
end
video:addEventListener(function(sender, event)
    release_print(string.format('video event %d in frame %d', event, frame))
    if event == 0 then
        playings = playings + 1
        kt.utils:captureScreen(function(saved) release_print('captured ' .. tostring(saved)) end,
            'playing' .. playings .. '.png')
    elseif event == 3 then
        endIn = 2
    end
end)
scene:addChild(video)
run(frames[1])
director:getScheduler():scheduleScriptFunc(function(dt)
    frame = frame + 1
    if frames[frame] then
        run(frames[frame])
    else
        idle = idle + dt
    end
    if endIn then
        endIn = endIn - 1
    end
    if endIn == 0 or idle > 3 then
        release_print('ended ' .. (endIn == 0 and 'completed' or 'idle') .. ', playing ' .. tostring(video:isPlaying()))
        os.exit(0)
    end
end, 0, false)
)";

TEST(AppVideoOrder, EveryOrderOfCallsEndsPlayingOrStoppedWithItsEvents)
{
    TempFolder bundle;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kAppVideoScene) + kAppVideoOrderScript);
    bundle.write("res/.keep", "");
    // 0.8 s of red pictures, then 0.8 s of blue ones, ten a second, and a
    // tone beside them.
    ASSERT_EQ("", runFFmpeg("-f lavfi -i color=c=red:s=64x48:r=10:d=0.8 -f lavfi -i color=c=blue:s=64x48:r=10:d=0.8"
                            " -f lavfi -i sine=f=440:r=44100:d=1.6 -filter_complex \"[0:v][1:v]concat=n=2:v=1:a=0[v]\""
                            " -map [v] -map 2:a -c:v libx264 -pix_fmt yuv420p -c:a aac "
                            + bundle.path() + "/res/clip.mp4"));
    const AppVideoColour kRed = {255, 0, 0}, kBlue = {0, 0, 255};

    struct Case
    {
        const char* calls;
        std::vector<int> events;
        // The picture at each playing event.
        std::vector<AppVideoColour> shown;
        // Also in real time through a sound device.
        bool device;
    };
    const Case cases[] = {
        // A seek before play, in setFileName's frame or later: played from
        // the picture at the seek.
        {"file seek:1 | | play", {0, 3}, {kBlue}, true},
        {"file seek:1 | | | | play", {0, 3}, {kBlue}, false},
        {"file | | seek:1 | | play", {0, 3}, {kBlue}, true},
        {"file | | seek:1 play", {0, 3}, {kBlue}, false},
        {"file seek:1 play", {0, 3}, {kBlue}, false},
        {"file play seek:1", {0, 3}, {kBlue}, false},
        // Past the end: the last picture shows, and the clip ends.
        {"file seek:5 | | play", {0, 3}, {kBlue}, false},
        // Pause and stop before playing do nothing.
        {"file seek:1 | pause | stop | play", {0, 3}, {kBlue}, true},
        // Paused or stopped, sought, played again: on from the seek; stopped
        // and played again: from the start.
        {"file | play | | | | pause | seek:1 | | play", {0, 1, 0, 3}, {kRed, kBlue}, false},
        {"file | play | | | | stop | seek:1 | | play", {0, 2, 0, 3}, {kRed, kBlue}, true},
        {"file | play | | | | stop | | play", {0, 2, 0, 3}, {kRed, kRed}, false},
        // Paused before its first picture, then played.
        {"file play pause | | play", {1, 0, 3}, {kRed}, false},
        {"file seek:1 | | play pause | | play", {1, 0, 3}, {kBlue}, true},
        // Stopped in the frame it was played: it rests stopped.
        {"file play stop", {2}, {}, false},
        {"file seek:1 | | play stop", {2}, {}, false},
    };
    const std::string kEvent = "[LUA-print] video event ";
    for (const Case& c : cases) {
        for (bool device : {false, true}) {
            if (device && !c.device)
                continue;
            const std::string what = std::string(c.calls) + (device ? " in real time through a sound device" : " at the fixed step");
            TempFolder documents, settings;
            std::vector<std::string> args = {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000"};
            std::vector<std::string> environment = {"KITE_TEST_VIDEO=res/clip.mp4", std::string("KITE_TEST_CALLS=") + c.calls};
            if (device) {
                const std::string conf = settings.write("alsoft.conf",
                                                        "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                                                        "[wave]\nfile = "
                                                            + settings.path() + "/mix.wav\n");
                environment.push_back("ALSOFT_DRIVERS=wave");
                environment.push_back("ALSOFT_CONF=" + conf);
            } else {
                args.push_back("--fixed-dt");
                environment.push_back("KITE_AUDIO_DEVICE=null");
            }
            AppRun run = runApp(args, environment);
            ASSERT_EQ(0, run.status) << what << "\n"
                                     << run.out << run.err;
            std::vector<int> events;
            for (const std::string& line : run.lines) {
                int event = -1;
                if (line.compare(0, kEvent.size(), kEvent) == 0 && sscanf(line.c_str() + kEvent.size(), "%d", &event) == 1)
                    events.push_back(event);
            }
            EXPECT_EQ(c.events, events) << what << "\n"
                                        << run.out;
            const bool completes = !c.events.empty() && c.events.back() == 3;
            EXPECT_NE(-1, lineIndex(run.lines, std::string("[LUA-print] ended ") + (completes ? "completed" : "idle") + ", playing false"))
                << what << "\n"
                << run.out;
            for (size_t i = 0; i < c.shown.size(); ++i) {
                const AppVideoColour seen = appVideoMiddle(documents.path() + "/playing" + std::to_string(i + 1) + ".png");
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(c.shown[i][static_cast<size_t>(k)], seen[static_cast<size_t>(k)], 24)
                        << what << ", playing " << i + 1 << ": (" << seen[0] << "," << seen[1] << "," << seen[2] << ")";
            }
        }
    }
}

} // namespace
} // namespace test
} // namespace kite
