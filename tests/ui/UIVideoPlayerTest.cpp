// Video player: commands that reach the widget's events only through the
// platform player's posted notices, completion versus an explicit stop, a
// file that resolves to nothing, the node's pause and resume, keep-ratio
// before and after a video, placement over the widget, and clones with
// players of their own.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIVideoPlayer.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

using kite::experimental::ui::VideoPlayer;

class UIVideoPlayerTest : public UITestFixture
{
protected:
    void SetUp() override
    {
        UITestFixture::SetUp();
        std::string pattern = testing::TempDir() + "kite-video-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern + "/";
        movie = folder + "movie.mp4";
        FILE* file = std::fopen(movie.c_str(), "w");
        ASSERT_NE(nullptr, file);
        std::fclose(file);
    }

    void TearDown() override
    {
        UITestFixture::TearDown();
        std::filesystem::remove_all(folder);
    }

    // A player in the scene whose events are appended to events.
    VideoPlayer* recordingPlayer()
    {
        VideoPlayer* player = VideoPlayer::create();
        scene->addChild(player);
        player->addEventListener(
            [this](Ref*, VideoPlayer::EventType event) { events.push_back(static_cast<int>(event)); });
        return player;
    }

    // Frames until events holds count entries, at most a second's worth.
    bool waitForEvents(size_t count)
    {
        for (int i = 0; i < 60 && events.size() < count; ++i)
            frame();
        return events.size() >= count;
    }

    std::string folder;
    std::string movie;
    std::vector<int> events;
};

TEST_F(UIVideoPlayerTest, CommandsReachTheListenerOnlyThroughTheNotices)
{
    VideoPlayer* player = recordingPlayer();
    player->play();
    player->seekTo(10);
    frame();
    EXPECT_TRUE(events.empty()) << "no video yet";
    EXPECT_FALSE(player->getNativePlayer().hasPlayer());

    player->setFileName(movie);
    player->play();
    EXPECT_FALSE(player->isPlaying()) << "until the playing notice";
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_TRUE(player->isPlaying());

    player->resume();
    player->pause();
    player->resume();
    player->seekTo(10);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_FLOAT_EQ(10, player->getNativePlayer().getPlaybackTime());

    // The end of the media while playing is a completion...
    player->getNativePlayer().finishPlayback();
    ASSERT_TRUE(waitForEvents(4));
    EXPECT_FALSE(player->isPlaying());
    // ...after a stop it is not; a stopped player does not resume.
    player->play();
    player->stop();
    player->resume();
    ASSERT_TRUE(waitForEvents(6));
    player->getNativePlayer().finishPlayback();
    frames(3);
    EXPECT_EQ((std::vector<int> {0, 1, 0, 3, 0, 2}), events);
}

TEST_F(UIVideoPlayerTest, ANewSourceDropsTheOldPlayersNoticesAndAnUnknownFileEndsStopped)
{
    VideoPlayer* player = recordingPlayer();
    player->setURL("http://example.com/stream.m3u8");
    EXPECT_EQ("http://example.com/stream.m3u8", player->getFileName());
    player->play();
    player->setFileName("no-such-movie.mp4");
    frames(3);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(kite::NativeVideoPlayer::PlaybackState::STOPPED, player->getNativePlayer().getPlaybackState());
    EXPECT_FALSE(player->isPlaying());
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

} // namespace
} // namespace test
} // namespace kite
