// A game in kite-app playing a video from a URL, as a game's script does
// (ktexp.VideoPlayer filling the view): a clip served over http by a
// loopback server plays to its end and is seen on the screen, as the same
// clip does by its bundle-relative name; the bundle name given as a URL, an
// https server the system does not trust and a server that stalls each stop
// the video with one log line, and the run ends cleanly.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "kite/platform/Image.h"
#include "tests/app/AppProcess.h"
#include "tests/app/AppVideoClips.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestVideoWriter.h"

namespace kite {
namespace test {
namespace {

// The clip's one colour, two seconds of it, and a tone the null sound
// device does not play.
const std::array<uint8_t, 3> kAppVideoOrange = {255, 128, 0};

// Plays KITE_TEST_VIDEO (a URL, or with KITE_TEST_VIDEO_FILE=1 a file name)
// over the whole 480 x 320 view, prints its events and captures the screen
// 30 frames after the playing event; ends the run at the stopped or
// completed event.
const char* const kAppVideoScript = R"(
local playingAt
video:addEventListener(function(sender, event)
    release_print('video event ' .. event)
    if event == 0 then
        playingAt = director:getTotalFrames()
    elseif event == 2 or event == 3 then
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
director:getScheduler():scheduleScriptFunc(function()
    if playingAt and director:getTotalFrames() == playingAt + 30 then
        kt.utils:captureScreen(function(saved) release_print('captured ' .. tostring(saved)) end, 'playing.png')
    end
end, 0, false)
)";

// The colour at a point of a 480 x 320 screenshot, or -1s.
std::array<int, 3> appVideoPixel(const std::string& path, int x, int y)
{
    Image* image = new Image();
    std::array<int, 3> colour = {-1, -1, -1};
    if (image->initWithImageFile(path) && image->getWidth() == 480 && image->getHeight() == 320) {
        const int bytes = image->hasAlpha() ? 4 : 3;
        const unsigned char* p = image->getData() + (y * 480 + x) * bytes;
        colour = {p[0], p[1], p[2]};
    }
    image->release();
    return colour;
}

bool appVideoOrange(const std::array<int, 3>& colour)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(colour[i] - kAppVideoOrange[i]) > 16)
            return false;
    return true;
}

TEST(AppVideoStream, AServedClipPlaysAsItsFileDoesAndAStreamThatCannotPlayStops)
{
    TempFolder bundle;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kAppVideoScene) + kAppVideoScript);
    const std::string res = bundle.write("res/clip.avi", "");
    TestVideo clip;
    clip.path = res;
    clip.colours.assign(20, kAppVideoOrange);
    // Its sound makes a third of the file hold the header and a few pictures.
    clip.soundCodec = "pcm_s16le";
    ASSERT_EQ("", writeTestVideo(clip));
    const std::string served = bundle.path() + "/res";
    TestCertificates certificates("app-video-tls", TestCertificates::Key::EC_P256, {{"server", "IP:127.0.0.1"}});
    ASSERT_TRUE(certificates.ready());
    LoopbackServer http("video_server.py", {served});
    LoopbackServer https("video_server.py", {served, certificates.path("server.pem"), certificates.path("server.key")});
    ASSERT_GT(http.port(), 0);
    ASSERT_GT(https.port(), 0);

    struct Case
    {
        std::string video;
        bool file;
        // The events, and the log line of a video that stops.
        std::vector<std::string> events;
        std::string logged;
    };
    const Case cases[] = {
        {http.url("http", "/files/clip.avi"), false, {"0", "3"}, ""},
        {"res/clip.avi", true, {"0", "3"}, ""},
        {"res/clip.avi", false, {"2"}, "video: cannot open res/clip.avi: not an http or https URL"},
        {https.url("https", "/files/clip.avi"), false, {"2"}, "video: cannot open " + https.url("https", "/files/clip.avi") + ": Input/output error (Peer certificate failed verification)"},
        // Its first third plays, then nothing comes for the ten seconds a
        // read may wait.
        {http.url("http", "/stall/clip.avi"), false, {"0", "2"}, "video: cannot stream " + http.url("http", "/stall/clip.avi") + ": reading broke off: Connection timed out"},
    };
    for (const Case& c : cases) {
        TempFolder documents;
        const auto start = std::chrono::steady_clock::now();
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "3000", "--fixed-dt"},
                            {"KITE_AUDIO_DEVICE=null", "KITE_TEST_VIDEO=" + c.video,
                             std::string("KITE_TEST_VIDEO_FILE=") + (c.file ? "1" : "0")});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(0, run.status) << c.video << "\n"
                                 << run.out << run.err;
        std::vector<std::string> events;
        std::vector<std::string> logged;
        const std::string kEvent = "[LUA-print] video event ";
        for (const std::string& line : run.lines) {
            if (line.compare(0, kEvent.size(), kEvent) == 0)
                events.push_back(line.substr(kEvent.size()));
            if (line.compare(0, 7, "video: ") == 0)
                logged.push_back(line);
        }
        EXPECT_EQ(c.events, events) << c.video << "\n"
                                    << run.out;
        EXPECT_EQ(c.logged.empty() ? std::vector<std::string>() : std::vector<std::string> {c.logged}, logged)
            << c.video;
        EXPECT_LT(seconds, 30.0) << c.video;
        if (c.events.back() == "3") {
            // Seen over the whole view, under its top left and in its middle.
            EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] captured true")) << c.video << "\n"
                                                                             << run.out;
            const std::string shot = documents.path() + "/playing.png";
            EXPECT_TRUE(appVideoOrange(appVideoPixel(shot, 240, 160))) << c.video;
            EXPECT_TRUE(appVideoOrange(appVideoPixel(shot, 2, 2))) << c.video;
        }
    }
}

} // namespace
} // namespace test
} // namespace kite
