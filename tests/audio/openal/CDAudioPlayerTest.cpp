#include "kite/audio/openal/CDAudioPlayer.h"

#include "tests/audio/AudioEngineTestSupport.h"
#include "tests/audio/AudioTestSupport.h"
#include "kite/audio/openal/CDSoundEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace kite;
using kite::test::LoopbackAudio;
using kite::test::SoundFolder;

namespace {

class CDAudioPlayerTest : public ::testing::Test, public CDAudioPlayerDelegate
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(audio.available());
        engine = std::make_unique<CDSoundEngine>(); // its loopback context is current
        ASSERT_NE(engine->openALContext(), nullptr);
    }
    void TearDown() override
    {
        player.reset();
        engine.reset();
    }

    void audioPlayerDidFinishPlaying(CDAudioPlayer*, bool) override { ++finished; }
    void audioPlayerBeginInterruption(CDAudioPlayer*) override {}
    void audioPlayerEndInterruption(CDAudioPlayer*) override {}

    // A streamed file: 192 kHz stereo, so that 1.4 s pass 1 MiB of PCM and a
    // 0.1 s block is one 4410-frame render of the 44.1 kHz mix.
    std::unique_ptr<CDAudioPlayer> streamedTone(double seconds)
    {
        std::string path = folder.path() + "/music.flac";
        EXPECT_TRUE(kite::test::writeSine(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 192000, 2, seconds));
        auto made = CDAudioPlayer::createWithContentsOfFile(path);
        EXPECT_TRUE(made && made->streamed());
        if (made) {
            made->setDelegate(this);
        }
        return made;
    }

    // Mixes the next block once the refill thread has given back every
    // buffer the last one played (at most a second), or the source ended.
    float nextBlock()
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        bool refilled = false;
        while (!refilled && std::chrono::steady_clock::now() < until) {
            ALint processed = 1;
            ALint state = AL_PLAYING;
            alGetSourcei(player->source(), AL_BUFFERS_PROCESSED, &processed);
            alGetSourcei(player->source(), AL_SOURCE_STATE, &state);
            refilled = processed == 0 || state == AL_STOPPED;
            if (!refilled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        EXPECT_TRUE(refilled);
        return audio.render(4410);
    }

    bool silent()
    {
        audio.render(1024);
        return audio.render(4410) == 0.0f;
    }

    static long residentKiB()
    {
        long pages = 0;
        long resident = 0;
        std::ifstream("/proc/self/statm") >> pages >> resident;
        return resident * (sysconf(_SC_PAGESIZE) / 1024);
    }

    LoopbackAudio audio;
    std::unique_ptr<CDSoundEngine> engine;
    std::unique_ptr<CDAudioPlayer> player;
    SoundFolder folder;
    int finished = 0;
};

} // namespace

TEST_F(CDAudioPlayerTest, StreamsOnlyPastOneMebibyteOfPcm)
{
    struct Case
    {
        uint32_t frames;
        bool streamed;
    };
    const Case cases[] = {
        {262144, false}, // exactly 1 MiB at 44.1 kHz stereo
        {260190, false}, // 5.9 s
        {262145, true},
        {264600, true}, // 6 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        player = CDAudioPlayer::createWithContentsOfFile(folder.wave("music.wav", 44100, 2, c.frames));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->streamed(), c.streamed);
        EXPECT_NEAR(player->duration(), c.frames / 44100.0, 1e-6);
        EXPECT_TRUE(player->play());
        EXPECT_GT(audio.render(4410), 0.2f);
    }
}

TEST_F(CDAudioPlayerTest, TenMinuteTrackStartsAtOnceInBoundedMemory)
{
    // Ten minutes of 44.1 kHz stereo (106 MB of PCM): one second of tone,
    // then a hole the file system keeps sparse.
    const uint32_t frames = 600 * 44100;
    std::string path = folder.wave("long.wav", 44100, 2, 44100);
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint32_t dataSize = frames * 4;
    uint32_t riffSize = 36 + dataSize;
    ASSERT_EQ(pwrite(fd, &riffSize, 4, 4), 4);
    ASSERT_EQ(pwrite(fd, &dataSize, 4, 40), 4);
    ASSERT_EQ(ftruncate(fd, off_t(44 + dataSize)), 0);
    close(fd);

    const long before = residentKiB();
    auto started = std::chrono::steady_clock::now();
    player = CDAudioPlayer::createWithContentsOfFile(path);
    ASSERT_NE(player, nullptr);
    player->setDelegate(this);
    EXPECT_TRUE(player->play());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_TRUE(player->streamed());
    EXPECT_NEAR(player->duration(), 600.0, 1e-6);
    // The first block sounds at once; a second of blocks is queued, no more
    // (the refill thread may be between taking the played block off and
    // queueing it again, with two queued for that moment).
    EXPECT_GT(audio.render(4410), 0.2f);
    ALint queued = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        alGetSourcei(player->source(), AL_BUFFERS_QUEUED, &queued);
        ASSERT_LE(queued, CDAudioPlayer::kQueuedBlocks);
        if (queued == CDAudioPlayer::kQueuedBlocks)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(queued, CDAudioPlayer::kQueuedBlocks);
    EXPECT_LT(residentKiB() - before, 16 * 1024);
    EXPECT_TRUE(player->isPlaying());
    player->update();
    EXPECT_EQ(finished, 0);
}

TEST_F(CDAudioPlayerTest, StreamedMusicPlaysEveryPassThenTellsTheEnd)
{
    player = streamedTone(1.4);
    ASSERT_NE(player, nullptr);
    player->setNumberOfLoops(1); // two passes: 2.8 s
    ASSERT_TRUE(player->play());
    int sounding = 0;
    for (int i = 0; i < 40 && player->isPlaying(); ++i) {
        player->update();
        EXPECT_EQ(finished, 0);
        sounding += nextBlock() > 0.2f;
    }
    EXPECT_NEAR(sounding, 28, 1);
    player->update();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->isPlaying());
    player->update();
    EXPECT_EQ(finished, 1);
    // Played again, it starts from the beginning.
    ASSERT_TRUE(player->play());
    EXPECT_NEAR(player->currentTime(), 0.0, 0.01);
    EXPECT_GT(audio.render(4410), 0.2f);
}

// A busy machine's mixer can take a long stretch at once: the stream keeps
// enough queued that the music sounds right through it.
TEST_F(CDAudioPlayerTest, StreamedMusicSoundsThroughALongMixAtOnce)
{
    player = streamedTone(3.0);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->play());
    const int frames = LoopbackAudio::kRate * 9 / 10;
    EXPECT_GT(audio.sounding(frames), frames * 97 / 100);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(CDAudioPlayerTest, StreamedMusicPausesSeeksStopsAndResumes)
{
    player = streamedTone(1.4);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->play());
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(nextBlock(), 0.2f);
    }
    EXPECT_NEAR(player->currentTime(), 0.5, 0.01);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(silent());
    EXPECT_NEAR(player->currentTime(), 0.5, 0.01);
    player->setCurrentTime(1.2); // while paused: still paused, at 1.2 s
    EXPECT_NEAR(player->currentTime(), 1.2, 0.01);
    EXPECT_TRUE(silent());
    ASSERT_TRUE(player->play());
    EXPECT_GT(nextBlock(), 0.2f);
    EXPECT_NEAR(player->currentTime(), 1.3, 0.01);
    player->stop(); // keeps the place
    EXPECT_TRUE(silent());
    EXPECT_NEAR(player->currentTime(), 1.3, 0.01);
    ASSERT_TRUE(player->play());
    EXPECT_GT(nextBlock(), 0.2f); // the last 0.1 s
    EXPECT_TRUE(silent());
    player->update();
    EXPECT_EQ(finished, 1);
    // A seek while playing goes on from there.
    ASSERT_TRUE(player->play());
    player->setCurrentTime(0.7);
    EXPECT_NEAR(player->currentTime(), 0.7, 0.01);
    EXPECT_GT(nextBlock(), 0.2f);
    EXPECT_NEAR(player->currentTime(), 0.8, 0.01);
}
