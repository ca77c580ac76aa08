// Video player: a video written at test time (solid colour pictures at 10
// a second, with a sound track) played at the fixed 1/60 s step: the
// pictures in the widget's rectangle at set frames, fit against fill and
// full screen, the events in their order (the playing notice with the
// first picture, completion once at the real end, none after a stop),
// pause and seek, sources that cannot be played, the sound's length, the
// player view's placement and clones with players of their own. URLs from
// loopback servers play as the file does, trusted as the HTTP client's
// requests are; a stream that breaks off stops with one log line, and a
// stalled one is stopped, replaced or destroyed at once.

#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/base/Log.h"
#include "kite/base/ObjectFactory.h"
#include "kite/network/HttpClient.h"
#include "kite/ui/UIVideoPlayer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestVideoWriter.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kite {
namespace test {
namespace {

using kite::experimental::ui::VideoPlayer;
typedef std::array<uint8_t, 3> UIVideoColour;

// One colour a picture, ten pictures: a second of video.
const std::vector<UIVideoColour> kUIVideoColours = {
    {255, 0, 0},
    {0, 255, 0},
    {0, 0, 255},
    {255, 255, 255},
    {255, 255, 0},
    {0, 255, 255},
    {255, 0, 255},
    {128, 128, 0},
    {0, 128, 128},
    {255, 128, 0},
};

class UIVideoPlayerTest : public UITestFixture
{
protected:
    void SetUp() override
    {
        // Fixed steps: each frame shows the pictures due at its time.
        savedClock = KTDirectorCaller::getClock();
        KTDirectorCaller::setClock(KTDirectorCaller::Clock::FIXED_STEP);
        UITestFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(scratch.path().empty());
        folder = scratch.path();
        movie = folder + "movie.avi";
        TestVideo video;
        video.path = movie;
        video.colours = kUIVideoColours;
        video.soundCodec = "pcm_s16le";
        ASSERT_EQ("", writeTestVideo(video));
    }

    void TearDown() override
    {
        UITestFixture::TearDown();
        KTDirectorCaller::setClock(savedClock);
    }

    // A player in the scene covering (0, 0) to size, its events appended to
    // events.
    VideoPlayer* recordingPlayer(const Size& size = Size(128, 96))
    {
        VideoPlayer* player = VideoPlayer::create();
        player->setAnchorPoint(Vec2::ZERO);
        player->setContentSize(size);
        scene->addChild(player);
        player->addEventListener(
            [this](Ref*, VideoPlayer::EventType event) { events.push_back(static_cast<int>(event)); });
        return player;
    }

    // Frames until events holds count entries, at most two seconds' worth.
    bool waitForEvents(size_t count)
    {
        for (int i = 0; i < 120 && events.size() < count; ++i)
            frame();
        return events.size() >= count;
    }

    static bool near(const std::array<uint8_t, 4>& pixel, const UIVideoColour& colour)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(static_cast<int>(pixel[i]) - colour[i]) > 16)
                return false;
        return true;
    }

    static std::string text(const std::array<uint8_t, 4>& pixel)
    {
        return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
    }

    // Silent, on the frame clock, whatever sound device the machine has: set
    // before the fixture's set-up, put back after its tear-down.
    ScopedEnv silent {"KITE_AUDIO_DEVICE", std::string("null")};
    ScratchFolder scratch {testing::TempDir() + "kite-video-XXXXXX"};
    std::string folder;
    std::string movie;
    std::vector<int> events;
    KTDirectorCaller::Clock savedClock = KTDirectorCaller::Clock::REAL_TIME;
};

TEST_F(UIVideoPlayerTest, PicturesShowInTheWidgetAtTheirTimes)
{
    VideoPlayer* player = recordingPlayer();
    player->setFileName(movie);
    frames(2);
    EXPECT_FALSE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[0])) << "nothing before play";
    player->play();
    EXPECT_FALSE(player->isPlaying()) << "until the playing notice";
    // Frames after play; the clock starts with the first picture, then moves
    // 1/60 s a frame: picture n shows from 6 n frames on.
    struct Case
    {
        int frame;
        size_t picture;
    };
    const Case cases[] = {{1, 0}, {3, 0}, {10, 1}, {16, 2}, {28, 4}, {40, 6}, {58, 9}};
    int done = 0;
    for (const Case& c : cases) {
        frames(c.frame - done);
        done = c.frame;
        EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[c.picture]))
            << "frame " << c.frame << ": " << text(pixelAt(Vec2(64, 48)));
        EXPECT_TRUE(near(pixelAt(Vec2(2, 2)), kUIVideoColours[c.picture])) << "frame " << c.frame;
        EXPECT_FALSE(near(pixelAt(Vec2(140, 48)), kUIVideoColours[c.picture])) << "outside the widget";
    }
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(std::vector<int> {0}, events);
    // Hidden, the widget shows nothing of it.
    player->setVisible(false);
    frame();
    EXPECT_FALSE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[9]));
}

TEST_F(UIVideoPlayerTest, TheEndCompletesOnceAndPlayStartsOver)
{
    VideoPlayer* player = recordingPlayer();
    player->setFileName(movie);
    player->play();
    ASSERT_TRUE(waitForEvents(1));
    // A second is 60 frames: the completion comes at the end, not before.
    frames(55);
    EXPECT_EQ(std::vector<int> {0}, events);
    ASSERT_TRUE(waitForEvents(2));
    frames(30);
    EXPECT_EQ((std::vector<int> {0, 3}), events);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(1.0, player->getNativePlayer().getSoundPlayed(), 0.05) << "the whole sound track went by";

    player->play();
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[0])) << text(pixelAt(Vec2(64, 48)));
    // A stop reports only the stopped event, and the end then never comes.
    player->stop();
    player->resume();
    frames(90);
    EXPECT_EQ((std::vector<int> {0, 3, 0, 2}), events);
}

// In real time a frame never waits for the decoding thread: the pictures
// come as they are decoded, and the video plays through to its end.
TEST_F(UIVideoPlayerTest, InRealTimeAVideoPlaysThroughWithoutHoldingFrames)
{
    KTDirectorCaller::setClock(KTDirectorCaller::Clock::REAL_TIME);
    VideoPlayer* player = recordingPlayer();
    player->setFileName(movie);
    player->play();
    for (int i = 0; i < 600 && events.size() < 2; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ((std::vector<int> {0, 3}), events);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(UIVideoPlayerTest, PauseHoldsThePictureAndSeekMovesIt)
{
    VideoPlayer* player = recordingPlayer();
    player->setFileName(movie);
    player->play();
    ASSERT_TRUE(waitForEvents(1));
    frames(15); // 0.25 s
    player->pause();
    frames(30);
    EXPECT_EQ((std::vector<int> {0, 1}), events);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[2])) << text(pixelAt(Vec2(64, 48)));
    EXPECT_NEAR(0.25, player->getNativePlayer().getPlaybackTime(), 1e-3);

    // Seeking while paused shows the picture at the new time.
    player->seekTo(0.75f);
    frame();
    EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[7])) << text(pixelAt(Vec2(64, 48)));
    player->resume();
    frames(7); // 0.85 s
    EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[8])) << text(pixelAt(Vec2(64, 48)));
    // Back to the start while playing.
    player->seekTo(0.15f);
    frame();
    EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[1])) << text(pixelAt(Vec2(64, 48)));
    EXPECT_EQ((std::vector<int> {0, 1, 0}), events);

    // Paused past the end, resumed: it plays and completes.
    player->pause();
    player->seekTo(5);
    player->resume();
    ASSERT_TRUE(waitForEvents(6));
    // Stopped, sought past the end and played: the same.
    player->seekTo(5);
    player->play();
    ASSERT_TRUE(waitForEvents(8));
    frames(5);
    EXPECT_EQ((std::vector<int> {0, 1, 0, 1, 0, 3, 0, 3}), events);
}

TEST_F(UIVideoPlayerTest, KeepAspectFitsFillStretchesAndFullScreenCoversTheView)
{
    // A 4:3 video in a 128 x 48 widget: fitted it is 64 wide in the middle.
    struct Case
    {
        const char* name;
        bool keepAspect;
        bool fullScreen;
        Vec2 inside;
        Vec2 outside;
    };
    const Case cases[] = {
        {"fill", false, false, Vec2(4, 24), Vec2(140, 24)},
        {"fit", true, false, Vec2(64, 24), Vec2(20, 24)},
        {"full screen", false, true, Vec2(200, 200), Vec2(-1, -1)},
        {"full screen fitted", true, true, Vec2(128, 200), Vec2(128, 10)},
    };
    for (const Case& c : cases) {
        events.clear();
        VideoPlayer* player = recordingPlayer(Size(128, 48));
        player->setKeepAspectRatioEnabled(c.keepAspect);
        player->setFileName(movie);
        player->setFullScreenEnabled(c.fullScreen);
        player->play();
        ASSERT_TRUE(waitForEvents(1)) << c.name;
        EXPECT_TRUE(near(pixelAt(c.inside), kUIVideoColours[0])) << c.name << ": " << text(pixelAt(c.inside));
        if (c.outside.x >= 0)
            EXPECT_FALSE(near(pixelAt(c.outside), kUIVideoColours[0])) << c.name << ": " << text(pixelAt(c.outside));
        player->removeFromParent();
    }
}

TEST_F(UIVideoPlayerTest, ASourceThatCannotPlayStopsAtOnceAndNeverPlays)
{
    // Files that are no playable video, made here; a URL nothing answers.
    const std::string notVideo = folder + "notes.mp4";
    std::ofstream(notVideo) << "-- a Lua file, not a video\nreturn {}\n";
    const std::string empty = folder + "empty.avi";
    std::ofstream(empty).close();
    const std::string truncated = folder + "truncated.avi";
    {
        std::ifstream in(movie, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 100);
    }
    const std::string huge = folder + "huge.avi";
    TestVideo wide;
    wide.path = huge;
    wide.width = 8208;
    wide.height = 16;
    wide.colours = {{0, 0, 255}};
    ASSERT_EQ("", writeTestVideo(wide));

    struct Case
    {
        std::string source;
        bool url;
    };
    const Case cases[] = {{notVideo, false}, {empty, false}, {truncated, false}, {huge, false}, {"no-such.mp4", false}, {"http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/movie.mp4", true}};
    for (const Case& c : cases) {
        events.clear();
        VideoPlayer* player = recordingPlayer();
        if (c.url)
            player->setURL(c.source);
        else
            player->setFileName(c.source);
        player->play();
        frames(5);
        EXPECT_EQ(std::vector<int> {2}, events) << c.source;
        EXPECT_FALSE(player->isPlaying()) << c.source;
        EXPECT_EQ(kite::NativeVideoPlayer::PlaybackState::STOPPED, player->getNativePlayer().getPlaybackState());
        player->removeFromParent();
    }
}

TEST_F(UIVideoPlayerTest, ANewSourceDropsTheOldPlayersNotices)
{
    VideoPlayer* player = recordingPlayer();
    player->setFileName(movie);
    player->play();
    player->pause();
    player->setFileName(movie);
    frames(3);
    EXPECT_TRUE(events.empty());
    player->play();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(std::vector<int> {0}, events);
    EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[0]));
    // A source that does not play shows nothing of the last one.
    player->setFileName("no-such.mp4");
    frame();
    EXPECT_FALSE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[0]));
}

TEST_F(UIVideoPlayerTest, LeavingTheScenePausesAndEnteringResumes)
{
    VideoPlayer* player = recordingPlayer();
    player->retain();
    player->setFileName(movie);
    player->play();
    ASSERT_TRUE(waitForEvents(1));
    player->removeFromParent();
    ASSERT_TRUE(waitForEvents(2));
    scene->addChild(player);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ((std::vector<int> {0, 1, 0}), events);
    player->release();
}

TEST_F(UIVideoPlayerTest, KeepRatioIsAppliedWhenThePlayerIsMade)
{
    VideoPlayer* player = VideoPlayer::create();
    player->setKeepAspectRatioEnabled(true);
    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isKeepAspectRatioEnabled());
    EXPECT_FALSE(player->getNativePlayer().isKeepRatioApplied());
    EXPECT_FALSE(player->isFullScreenEnabled()) << "no player yet";
    player->setFileName(movie);
    EXPECT_TRUE(player->getNativePlayer().isKeepRatioApplied());
    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isFullScreenEnabled());
    player->setKeepAspectRatioEnabled(false);
    EXPECT_FALSE(player->getNativePlayer().isKeepRatioApplied());
    player->setVisible(false);
    EXPECT_FALSE(player->getNativePlayer().isVisible());
}

TEST_F(UIVideoPlayerTest, ThePlayerViewFollowsTheWidgetOnlyWhenItMoves)
{
    VideoPlayer* player = VideoPlayer::create();
    player->setFileName(movie);
    player->setAnchorPoint(Vec2::ZERO);
    player->setContentSize(Size(64, 36));
    player->setPosition(Vec2(10.5f, 20));
    scene->addChild(player);
    frame();
    NativeVideoPlayer& native = player->getNativePlayer();
    EXPECT_EQ(1, native.getFrameCalls());
    EXPECT_EQ(10, native.getFrame().left);
    EXPECT_EQ(static_cast<int>(kViewSize) - 56, native.getFrame().top);
    EXPECT_EQ(64, native.getFrame().width);
    EXPECT_EQ(36, native.getFrame().height);
    frames(3);
    EXPECT_EQ(1, native.getFrameCalls());
    player->setPosition(Vec2(40, 20));
    frame();
    EXPECT_EQ(2, native.getFrameCalls());
    EXPECT_EQ(40, native.getFrame().left);
}

TEST_F(UIVideoPlayerTest, AClonePlaysItsOwnPlayer)
{
    VideoPlayer* player = recordingPlayer();
    player->setFileName(movie);
    player->setKeepAspectRatioEnabled(true);
    player->retain();
    auto* clone = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(nullptr, clone);
    clone->retain();
    EXPECT_NE(&player->getNativePlayer(), &clone->getNativePlayer());
    EXPECT_EQ(movie, clone->getFileName());
    EXPECT_TRUE(clone->isKeepAspectRatioEnabled());
    player->release();
    clone->play();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_TRUE(clone->isPlaying());
    clone->release();
    EXPECT_NE(nullptr, dynamic_cast<VideoPlayer*>(ObjectFactory::getInstance()->createObject("VideoPlayer")));
}

std::vector<std::string>* s_uiVideoLogLines = nullptr;

void uiVideoLogSink(const char* line)
{
    if (s_uiVideoLogLines)
        s_uiVideoLogLines->push_back(line);
}

// The engine's log lines that start with "video: ", while it lives.
class UIVideoLogLines
{
public:
    UIVideoLogLines()
        : _previous(getLogConsoleSink())
    {
        s_uiVideoLogLines = &_lines;
        setLogConsoleSink(&uiVideoLogSink);
    }
    ~UIVideoLogLines()
    {
        setLogConsoleSink(_previous);
        s_uiVideoLogLines = nullptr;
    }
    std::vector<std::string> videoLines() const
    {
        std::vector<std::string> found;
        for (const std::string& line : _lines)
            if (line.compare(0, 7, "video: ") == 0)
                found.push_back(line);
        return found;
    }

private:
    LogConsoleSink _previous;
    std::vector<std::string> _lines;
};

// The HTTP client's certificate authorities for a test, put back after it.
struct UIVideoHttpAuthorities
{
    explicit UIVideoHttpAuthorities(const std::string& caFile) { network::HttpClient::setSslCaFilename(caFile); }
    ~UIVideoHttpAuthorities() { network::HttpClient::setSslCaFilename(""); }
};

TEST_F(UIVideoPlayerTest, AURLPlaysAsTheFileDoesWhereItsServerIsTrusted)
{
    TestCertificates certificates("video-widget-tls", TestCertificates::Key::EC_P256, {{"server", "IP:127.0.0.1"}});
    ASSERT_TRUE(certificates.ready());
    LoopbackServer http("video_server.py", {folder});
    LoopbackServer https("video_server.py", {folder, certificates.path("server.pem"), certificates.path("server.key")});
    ASSERT_GT(http.port(), 0);
    ASSERT_GT(https.port(), 0);
    const std::string ca = certificates.path("ca.pem");

    struct Case
    {
        std::string url;
        // The HTTP client's authorities.
        std::string caFile;
        bool plays;
    };
    const Case cases[] = {
        {http.url("http", "/files/movie.avi"), "", true},
        {http.url("http", "/redirect/3/movie.avi"), "", true},
        {https.url("https", "/files/movie.avi"), ca, true},
        // The system's anchors know no test authority.
        {https.url("https", "/files/movie.avi"), "", false},
        {http.url("http", "/redirect/9/movie.avi"), "", false},
        {http.url("http", "/to-file/movie.avi"), "", false},
        // A file goes through setFileName and the search paths only.
        {movie, "", false},
        {"file://" + movie, "", false},
    };
    for (const Case& c : cases) {
        UIVideoHttpAuthorities authorities(c.caFile);
        UIVideoLogLines log;
        events.clear();
        VideoPlayer* player = recordingPlayer();
        player->setURL(c.url);
        EXPECT_EQ(c.url, player->getURL());
        player->play();
        if (!c.plays) {
            frames(5);
            EXPECT_EQ(std::vector<int> {2}, events) << c.url;
            ASSERT_EQ(1u, log.videoLines().size()) << c.url;
            EXPECT_EQ(0u, log.videoLines()[0].find("video: cannot open " + c.url + ": ")) << log.videoLines()[0];
            player->removeFromParent();
            continue;
        }
        // The pictures of the file at the same frames after play.
        struct Shown
        {
            int frame;
            size_t picture;
        };
        const Shown shown[] = {{1, 0}, {10, 1}, {28, 4}, {58, 9}};
        int done = 0;
        for (const Shown& at : shown) {
            frames(at.frame - done);
            done = at.frame;
            EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[at.picture]))
                << c.url << " frame " << at.frame << ": " << text(pixelAt(Vec2(64, 48)));
        }
        ASSERT_TRUE(waitForEvents(2)) << c.url;
        EXPECT_EQ((std::vector<int> {0, 3}), events) << c.url;
        // Played again, it starts over from the first picture.
        player->play();
        ASSERT_TRUE(waitForEvents(3)) << c.url;
        EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[0])) << c.url << ": " << text(pixelAt(Vec2(64, 48)));
        EXPECT_TRUE(log.videoLines().empty()) << c.url << ": " << log.videoLines()[0];
        player->removeFromParent();
    }
}

TEST_F(UIVideoPlayerTest, AStreamCutShortStopsAfterItsPicturesWithOneLogLine)
{
    LoopbackServer http("video_server.py", {folder});
    ASSERT_GT(http.port(), 0);
    UIVideoLogLines log;
    VideoPlayer* player = recordingPlayer();
    const std::string url = http.url("http", "/cut/movie.avi");
    player->setURL(url);
    player->play();
    frame();
    EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[0])) << text(pixelAt(Vec2(64, 48)));
    ASSERT_TRUE(waitForEvents(2));
    frames(30);
    EXPECT_EQ((std::vector<int> {0, 2}), events);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_EQ(1u, log.videoLines().size());
    EXPECT_EQ(0u, log.videoLines()[0].find("video: cannot stream " + url + ": reading broke off: ")) << log.videoLines()[0];
    // Stopped for good: play does nothing more.
    player->play();
    frames(5);
    EXPECT_EQ((std::vector<int> {0, 2}), events);
}

TEST_F(UIVideoPlayerTest, AStalledStreamIsStoppedReplacedOrDestroyedAtOnce)
{
    LoopbackServer http("video_server.py", {folder});
    ASSERT_GT(http.port(), 0);
    const std::string url = http.url("http", "/stall/movie.avi");
    enum class Then
    {
        STOP,
        NEW_SOURCE,
        REMOVE,
    };
    for (Then then : {Then::STOP, Then::NEW_SOURCE, Then::REMOVE}) {
        events.clear();
        VideoPlayer* player = recordingPlayer();
        player->setURL(url);
        player->play();
        ASSERT_TRUE(waitForEvents(1));
        // A third of the file came: its first pictures are shown (from
        // frame 12 on, each fixed-step frame waits half a second for the
        // next), and the reader waits on the server, for ten seconds
        // before it gives up.
        frames(15);
        EXPECT_EQ(std::vector<int> {0}, events);
        const auto start = std::chrono::steady_clock::now();
        switch (then) {
        case Then::STOP:
            player->stop();
            frames(3);
            EXPECT_EQ((std::vector<int> {0, 2}), events);
            player->removeFromParent();
            break;
        case Then::NEW_SOURCE:
            player->setFileName(movie);
            player->play();
            frames(3);
            EXPECT_EQ((std::vector<int> {0, 0}), events);
            EXPECT_TRUE(near(pixelAt(Vec2(64, 48)), kUIVideoColours[0])) << text(pixelAt(Vec2(64, 48)));
            player->removeFromParent();
            break;
        case Then::REMOVE:
            player->removeFromParent();
            frame();
            break;
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0)
            << static_cast<int>(then);
    }
}

} // namespace
} // namespace test
} // namespace kite
