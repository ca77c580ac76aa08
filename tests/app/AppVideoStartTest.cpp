// A game in kite-app playing the videos FFmpeg writes whose first picture
// comes after time 0: WebM with Vorbis or Opus sound (Matroska puts the first
// picture a few milliseconds in), an MP4 with B-frames and no edit list, an
// MP4 whose pictures and sound start at half a second. Each plays in a
// ktexp.VideoPlayer from its bundle-relative name and from a loopback URL, at
// the fixed step and in real time: the playing event comes with the first
// picture, the pictures show in turn over the view, and the completed event
// comes as long after the playing one as the clip lasts (in real time, give or
// take the frames the machine stalled). Through a sound device the sound heard
// is the sound from the first picture on. A clip whose sound starts after its
// first picture (an MP4, and Theora in Ogg, their sound from 1 s) shows the
// pictures before the sound at their times, and the sound starts at its own.
// A paused clip played again goes on from its next picture.

#include <gtest/gtest.h>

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
#include "tests/support/LoopbackServer.h"

namespace kite {
namespace test {
namespace {

// Every clip: 0.8 s of red pictures, then 0.8 s of blue ones, ten a second.
constexpr double kAppVideoStartLength = 1.6;

// Plays KITE_TEST_VIDEO (a URL, or with KITE_TEST_VIDEO_FILE=1 a file name)
// over the whole 480 x 320 view and prints its events, each with the frame
// time summed since the playing event and the part of it spent in stalled
// frames (over 0.1 s each: a machine too busy to draw, a capture waiting on
// the disk); captures the screen 0.2 s and 1.2 s into the playing
// ("early.png", "late.png"; a frame apart where a stalled frame passed both
// times), each printed with the stalled time before it.
// With KITE_TEST_PAUSE=1 it pauses 0.4 s in and is played again (not
// resumed) 0.2 s later. Ends the run once the clip completed and both
// captures are written, at a stopped event, or after 6 s of frame time.
const char* const kAppVideoStartScript = R"(
local played, completed, waited, pausedAt, stalled = nil, false, 0, nil, 0
local shots, written = {}, 0
local function shoot(name)
    shots[name] = true
    local before = stalled
    kt.utils:captureScreen(function(saved)
        release_print(string.format('captured %s %s, stalled %.3f', name, tostring(saved), before))
        written = written + 1
    end, name .. '.png')
end
video:addEventListener(function(sender, event)
    release_print(string.format('video event %d at %.3f, stalled %.3f, frame %d', event, played or -1, stalled,
        director:getTotalFrames()))
    if event == 0 and not played then
        played = 0
    elseif event == 3 then
        completed = true
    elseif event == 2 then
        os.exit(0)
    end
end)
if os.getenv('KITE_TEST_VIDEO_FILE') == '1' then
    video:setFileName(os.getenv('KITE_TEST_VIDEO'))
else
    video:setURL(os.getenv('KITE_TEST_VIDEO'))
end
scene:addChild(video)
video:play()
director:getScheduler():scheduleScriptFunc(function(dt)
    waited = waited + dt
    if played and not completed then
        played = played + dt
        if dt > 0.1 then stalled = stalled + dt end
        -- One a frame: only the last request of a frame hears its capture.
        if played >= 0.2 and not shots.early then
            shoot('early')
        elseif played >= 1.2 and not shots.late then
            shoot('late')
        end
        if os.getenv('KITE_TEST_PAUSE') == '1' then
            if played >= 0.4 and not pausedAt then
                pausedAt = played
                video:pause()
            elseif pausedAt and pausedAt >= 0 and played >= pausedAt + 0.2 then
                pausedAt = -1
                video:play()
            end
        end
    end
    if completed and written == 2 then
        os.exit(0)
    end
    if waited > 6 then
        release_print('gave up')
        os.exit(0)
    end
end, 0, false)
)";

// The colour at the middle and near the top left corner of a 480 x 320
// screenshot, or -1s.
std::array<int, 6> appVideoStartPixels(const std::string& path)
{
    Image* image = new Image();
    std::array<int, 6> colours = {-1, -1, -1, -1, -1, -1};
    if (image->initWithImageFile(path) && image->getWidth() == 480 && image->getHeight() == 320) {
        const int bytes = image->hasAlpha() ? 4 : 3;
        const unsigned char* middle = image->getData() + (160 * 480 + 240) * bytes;
        const unsigned char* corner = image->getData() + (2 * 480 + 2) * bytes;
        colours = {middle[0], middle[1], middle[2], corner[0], corner[1], corner[2]};
    }
    image->release();
    return colours;
}

bool appVideoStartShows(const std::array<int, 6>& colours, const std::array<int, 3>& expected)
{
    for (int i = 0; i < 6; ++i)
        if (std::abs(colours[i] - expected[i % 3]) > 24)
            return false;
    return true;
}

// The sound of a 16-bit stereo wave file at 44100 Hz: the seconds of frames
// louder than a few steps of a sample (silence before, between and after
// left out), and the seconds of silence before the first of them; -1s when
// there is no such file.
struct AppVideoStartSound
{
    double sounding = -1;
    double silenceBefore = -1;
};

AppVideoStartSound appVideoStartHeard(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    AppVideoStartSound heard;
    if (data == std::string::npos)
        return heard;
    size_t sounding = 0, before = 0;
    for (size_t i = data + 8; i + 3 < bytes.size(); i += 4) {
        int16_t left = 0, right = 0;
        std::memcpy(&left, bytes.data() + i, 2);
        std::memcpy(&right, bytes.data() + i + 2, 2);
        if (std::abs(int(left)) > 64 || std::abs(int(right)) > 64)
            ++sounding;
        else if (sounding == 0)
            ++before;
    }
    heard.sounding = static_cast<double>(sounding) / 44100;
    heard.silenceBefore = static_cast<double>(before) / 44100;
    return heard;
}

std::string appVideoStartText(const std::array<int, 6>& colours)
{
    char text[64];
    snprintf(text, sizeof(text), "(%d,%d,%d) (%d,%d,%d)", colours[0], colours[1], colours[2], colours[3], colours[4],
             colours[5]);
    return text;
}

// Writes res/NAME in the bundle with the ffmpeg command line: the red and
// blue pictures (64 x 48), from delay seconds on, and a tone beside them
// when sound names an encoder, from soundDelay seconds on to 1.6 s; more
// sets the codecs and the container.
std::string appVideoStartEncode(const std::string& bundle, const std::string& name, const std::string& sound,
                                const std::string& more, double delay = 0, double soundDelay = 0)
{
    std::string command = "-f lavfi -i color=c=red:s=64x48:r=10:d=0.8 -f lavfi -i color=c=blue:s=64x48:r=10:d=0.8";
    std::string filter = "[0:v][1:v]concat=n=2:v=1:a=0[v]";
    std::string maps = " -map [v]";
    if (delay > 0) {
        // Kept where it is: no copies of the first picture fill the start.
        filter = "[0:v][1:v]concat=n=2:v=1:a=0,setpts=PTS+" + std::to_string(delay) + "/TB[v]";
        maps += " -fps_mode passthrough";
    }
    if (!sound.empty() && soundDelay > 0) {
        command += " -f lavfi -i sine=f=440:r=44100:d=" + std::to_string(kAppVideoStartLength - soundDelay);
        filter += ";[2:a]asetpts=PTS+" + std::to_string(soundDelay) + "/TB[a]";
        maps += " -map [a] -c:a " + sound;
    } else if (!sound.empty()) {
        command += " -f lavfi -i sine=f=440:r=44100:d=1.6";
        maps += " -map 2:a -c:a " + sound;
    }
    command += " -filter_complex \"" + filter + "\"" + maps + " " + more + " " + bundle + "/res/" + name;
    return runFFmpeg(command);
}

TEST(AppVideoStart, ClipsWhoseFirstPictureIsLatePlayTheirWholeLength)
{
    TempFolder bundle;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kAppVideoScene) + kAppVideoStartScript);
    bundle.write("res/.keep", "");
    // The first picture at 3 ms (Vorbis) and 7 ms (Opus, its sound at -7 ms),
    // at 0.2 s (two B-frames' delay; the sound moves with it), and at 0.5 s,
    // half a second after the sound.
    ASSERT_EQ("", appVideoStartEncode(bundle.path(), "vorbis.webm", "libvorbis", "-c:v libvpx -b:v 1M"));
    ASSERT_EQ("", appVideoStartEncode(bundle.path(), "opus.webm", "libopus", "-c:v libvpx -b:v 1M"));
    ASSERT_EQ("", appVideoStartEncode(bundle.path(), "bframes.mp4", "aac", "-c:v libx264 -bf 2 -pix_fmt yuv420p -use_editlist 0"));
    ASSERT_EQ("", appVideoStartEncode(bundle.path(), "late.mp4", "aac", "-c:v libx264 -pix_fmt yuv420p", 0.5));
    // The pictures from 0, the sound from 1 s: an MP4's edit list starts it
    // there, Ogg's granule positions do (on pages of a tenth of a second: a
    // sound all on its last page is read as starting at 0).
    ASSERT_EQ("", appVideoStartEncode(bundle.path(), "latesound.mp4", "aac", "-c:v libx264 -pix_fmt yuv420p", 0, 1.0));
    ASSERT_EQ("", appVideoStartEncode(bundle.path(), "latesound.ogv", "libvorbis", "-c:v libtheora -q:v 7 -page_duration 100000", 0, 1.0));
    LoopbackServer http("video_server.py", {bundle.path() + "/res"});
    ASSERT_GT(http.port(), 0);

    struct Case
    {
        std::string clip;
        bool file;
        bool fixedStep;
        // Seconds of sound a device hears; 0: no device (the clock runs
        // on the frame time).
        double heard = 0;
        // Paused for 0.2 s, then played again.
        bool pause = false;
    };
    const Case cases[] = {
        {"vorbis.webm", true, true},
        {"vorbis.webm", false, true},
        {"opus.webm", true, true},
        {"opus.webm", false, true},
        {"bframes.mp4", true, true},
        {"bframes.mp4", false, true},
        {"late.mp4", true, true},
        {"late.mp4", false, true},
        {"vorbis.webm", true, false},
        {"opus.webm", false, false},
        {"bframes.mp4", true, false},
        {"late.mp4", false, false},
        // Its sound from 0.2 s (a first piece at 0), its pictures too: all
        // of it; the sound from 0, the pictures from 0.5 s: what follows.
        {"bframes.mp4", true, false, 1.6},
        {"late.mp4", false, false, 1.1},
        {"vorbis.webm", true, true, 0, true},
        {"late.mp4", false, true, 0, true},
        // The pictures from 0, the sound from 1 s: the sound heard from the
        // second on, after the silence FFmpeg's own decode puts before it.
        {"latesound.mp4", true, true},
        {"latesound.mp4", true, false, 0.6},
        {"latesound.ogv", true, false, 0.6},
        {"latesound.ogv", false, false, 0.6},
    };
    const std::string kEvent = "[LUA-print] video event ";
    for (const Case& c : cases) {
        const std::string video = c.file ? "res/" + c.clip : http.url("http", "/files/" + c.clip);
        const std::string what = video + (c.fixedStep ? " at the fixed step" : " in real time")
            + (c.heard > 0 ? " through a sound device" : "") + (c.pause ? ", paused" : "");
        TempFolder documents, settings;
        const std::string mix = settings.path() + "/mix.wav";
        const std::string conf = settings.write(
            "alsoft.conf", "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n[wave]\nfile = " + mix + "\n");
        std::vector<std::string> args = {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000"};
        if (c.fixedStep)
            args.push_back("--fixed-dt");
        std::vector<std::string> environment = {"KITE_TEST_VIDEO=" + video,
                                                std::string("KITE_TEST_VIDEO_FILE=") + (c.file ? "1" : "0"),
                                                std::string("KITE_TEST_PAUSE=") + (c.pause ? "1" : "0")};
        if (c.heard > 0) {
            environment.push_back("ALSOFT_DRIVERS=wave");
            environment.push_back("ALSOFT_CONF=" + conf);
        } else {
            environment.push_back("KITE_AUDIO_DEVICE=null");
        }
        AppRun run = runApp(args, environment);
        ASSERT_EQ(0, run.status) << what << "\n"
                                 << run.out << run.err;
        // The events, the frame time from the playing one to each and the
        // stalled part of it.
        std::vector<int> events;
        std::vector<double> times, stalls;
        for (const std::string& line : run.lines) {
            int event = -1;
            double at = 0, stalled = 0;
            if (line.compare(0, kEvent.size(), kEvent) == 0
                && sscanf(line.c_str() + kEvent.size(), "%d at %lf, stalled %lf", &event, &at, &stalled) == 3) {
                events.push_back(event);
                times.push_back(at);
                stalls.push_back(stalled);
            }
        }
        EXPECT_EQ(c.pause ? std::vector<int>({0, 1, 0, 3}) : std::vector<int>({0, 3}), events) << what << "\n"
                                                                                               << run.out;
        // A frame or two of the notices' way, in real time a few more, and
        // through a device what its buffers hold. A stalled frame in real
        // time moves the clock past pictures not yet decoded (a few wait
        // ahead) and lets a device run dry; the catching up after it takes
        // a few frames more. The fixed step never stalls.
        const double length = kAppVideoStartLength + (c.pause ? 0.2 : 0);
        const double slack = c.heard > 0 ? 0.35 : c.fixedStep ? 0.05
                                                              : 0.15;
        if (times.size() == (c.pause ? 4u : 2u)) {
            EXPECT_GE(times.back(), length - slack) << what << "\n"
                                                    << run.out;
            EXPECT_LE(times.back(), length + slack + 2 * stalls.back()) << what << "\n"
                                                                        << run.out;
        }
        // The picture at each capture, unless a frame stalled before it.
        const struct
        {
            const char* name;
            std::array<int, 3> colour;
        } shots[] = {{"early", {255, 0, 0}}, {"late", {0, 0, 255}}};
        for (const auto& shot : shots) {
            const std::string captured = std::string("[LUA-print] captured ") + shot.name + " true, stalled ";
            const int line = lineIndex(run.lines, captured);
            EXPECT_NE(-1, line) << what << ", " << shot.name << "\n"
                                << run.out;
            if (line == -1 || std::atof(run.lines[static_cast<size_t>(line)].c_str() + captured.size()) > 0)
                continue;
            const std::array<int, 6> colours = appVideoStartPixels(documents.path() + "/" + shot.name + ".png");
            EXPECT_TRUE(appVideoStartShows(colours, shot.colour)) << what << ", " << shot.name << ": " << appVideoStartText(colours);
        }
        if (c.heard > 0) {
            const AppVideoStartSound heard = appVideoStartHeard(mix);
            EXPECT_NEAR(c.heard, heard.sounding, 0.08) << what;
            // The device plays from a frame or two before the first picture
            // is shown, a stalled frame later; FFmpeg's decode of the sound
            // from the pictures' start.
            if (c.clip.compare(0, 9, "latesound") == 0) {
                const std::string decoded = settings.path() + "/decoded.wav";
                ASSERT_EQ("", runFFmpeg("-i " + bundle.path() + "/res/" + c.clip + " -map 0:a -af aresample=async=1:first_pts=0 -ac 2 -ar 44100 -c:a pcm_s16le " + decoded));
                const double before = appVideoStartHeard(decoded).silenceBefore;
                EXPECT_NEAR(1.0, before, 0.03) << what << ": FFmpeg's decode";
                EXPECT_GE(heard.silenceBefore, before - 0.02) << what;
                EXPECT_LE(heard.silenceBefore, before + 0.25 + (stalls.empty() ? 0 : stalls.back())) << what;
            }
        }
    }
}

} // namespace
} // namespace test
} // namespace kite
