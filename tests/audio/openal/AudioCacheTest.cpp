#include "kite/audio/openal/AudioCache.h"

#include "kite/audio/AudioDecoder.h"
#include "tests/audio/AudioEngineTestSupport.h"
#include "kite/audio/openal/AudioPlayer.h"
#include "tests/audio/AudioTestSupport.h"
#include "kite/audio/openal/CDOpenALSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using kite::experimental::AudioCache;
using kite::experimental::AudioDecoder;
using kite::experimental::AudioPlayer;
using kite::test::audioFixture;
using kite::test::LoopbackAudio;
using kite::test::SoundFolder;

namespace {

// A loopback device and context of the test's own, current while it lives.
class AudioCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(audio.available());
        std::vector<ALCint> attributes;
        device = kite::CDSoundEngine::openDevice(attributes);
        ASSERT_NE(device, nullptr);
        context = alcCreateContext(device, attributes.data());
        alcMakeContextCurrent(context);
        alGenSources(1, &source);
    }
    void TearDown() override
    {
        alDeleteSources(1, &source);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    std::unique_ptr<AudioCache> decoded(const std::string& path)
    {
        auto cache = std::make_unique<AudioCache>();
        cache->setFullPath(path);
        cache->readDataTask();
        return cache;
    }

    LoopbackAudio audio;
    SoundFolder folder;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
};

// The block reader gives the same samples as the whole-file converting decoder.
TEST_F(AudioCacheTest, DecoderMatchesTheWholeFileDecoder)
{
    for (const char* name : {"sine_16_mono.wav", "sine_16_stereo.wav", "sine_8_stereo.wav", "sine_24_mono.wav",
                             "sine_16_stereo.caf", "big_endian.wav"}) {
        SCOPED_TRACE(name);
        int32_t size = 0, format = 0, rate = 0;
        void* whole = kite::CDloadCafAudioData(audioFixture(name), &size, &format, &rate);
        ASSERT_NE(whole, nullptr);
        AudioDecoder file;
        ASSERT_TRUE(file.open(audioFixture(name)));
        EXPECT_EQ(int32_t(file.sampleRate()), rate);
        EXPECT_EQ(file.channels(), format == kite::kCDFormatStereo16 ? 2u : 1u);
        std::vector<int16_t> blocks(size_t(size) / 2 + 64);
        size_t at = 0;
        while (uint32_t got = file.read(blocks.data() + at, 1000)) { // odd block size across the data
            at += size_t(got) * file.channels();
        }
        EXPECT_EQ(at * 2, size_t(size));
        EXPECT_EQ(memcmp(blocks.data(), whole, size_t(size)), 0);
        free(whole);
    }
}

TEST_F(AudioCacheTest, BadFilesNeitherOpenNorBecomeReady)
{
    for (const char* name : {"data_past_end.wav", "data_past_end.caf", "short_fmt.wav", "float_tag.wav", "not_audio.mp3", "missing.wav",
                             "sine_16_3ch.wav"}) {
        SCOPED_TRACE(name);
        int runs = 0;
        auto cache = std::make_unique<AudioCache>();
        cache->setFullPath(audioFixture(name));
        cache->addCallbacks([&runs] { ++runs; });
        testing::internal::CaptureStdout();
        cache->readDataTask();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(cache->isReady());
        EXPECT_EQ(runs, 1);
        // A callback added after the failure still runs, at once.
        cache->addCallbacks([&runs] { ++runs; });
        EXPECT_EQ(runs, 2);
        if (std::string(name) == "sine_16_3ch.wav") {
            EXPECT_NE(out.find("void kite::experimental::AudioCache::readDataTask(): Unsupported Format, channel count "
                               "is greater than stereo\n"),
                      std::string::npos);
        } else {
            EXPECT_NE(out.find("ExtAudioFileOpenURL FAILED"), std::string::npos);
        }
    }
}

TEST_F(AudioCacheTest, StreamsAboveOneMebibyteOfPcm)
{
    struct Case
    {
        int rate, channels;
        uint32_t frames;
        bool streamed;
    } cases[] = {
        {44100, 2, 260190, false}, // 5.9 s
        {44100, 2, 262144, false}, // exactly 1,048,576 bytes
        {44100, 2, 262145, true},
        {44100, 2, 264600, true}, // 6 s, 1,058,400 bytes
        {22050, 1, 4000, false}, // shorter than the first 0.3 s read
        {8000, 1, 0, false}, // no frames at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        auto cache = decoded(folder.wave("f.wav", c.rate, c.channels, c.frames));
        ASSERT_TRUE(cache->isReady());
        EXPECT_EQ(cache->isStreamed(), c.streamed);
        EXPECT_EQ(cache->pcmSize(), int32_t(c.frames) * 2 * c.channels);
        EXPECT_EQ(cache->alFormat(), c.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
        EXPECT_FLOAT_EQ(cache->duration(), float(c.frames) / float(c.rate));
        if (c.streamed) {
            EXPECT_EQ(cache->streamFrames(), uint32_t(c.rate / 10));
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(cache->streamBufferSize(i), int32_t(cache->streamBytes()));
            }
        } else {
            EXPECT_EQ(cache->decodedBytes(), cache->pcmSize());
            ALint size = -1;
            alGetBufferi(cache->alBuffer(), AL_SIZE, &size);
            EXPECT_EQ(size, cache->pcmSize());
        }
    }
}

// The decoding task outlives its cache without touching it, whether it had
// not started yet or was running when the cache went.
TEST_F(AudioCacheTest, DestroyedCacheIsNeverTouchedByItsTask)
{
    std::string path = folder.wave("f.wav", 44100, 2, 200000);
    // A task queued before its cache went runs nothing: no decoding, so no
    // callback of the cache's.
    std::atomic<int> calls {0};
    std::function<void()> queued;
    {
        AudioCache cache;
        cache.setFullPath(path);
        cache.addCallbacks([&calls]() { ++calls; });
        queued = cache.decodingTask();
    }
    queued();
    EXPECT_EQ(calls.load(), 0);

    // Destroyed at any moment of its decoding: the cache waits for a running
    // one to stop, and a task that starts later leaves it alone.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        std::atomic<int> ready {0};
        auto cache = std::make_unique<AudioCache>();
        cache->setFullPath(path);
        cache->addCallbacks([&ready]() { ++ready; });
        std::thread worker(cache->decodingTask());
        std::this_thread::sleep_for(std::chrono::microseconds(200 * i));
        cache.reset();
        const int atDestruction = ready.load();
        worker.join();
        EXPECT_LE(atDestruction, 1);
        EXPECT_EQ(ready.load(), atDestruction);
    }
}

// A streamed file played to its end: the mix holds the whole file (within
// one block), the thread ends, and the stream then refuses loop and seek.
TEST_F(AudioCacheTest, StreamPlaysToItsEnd)
{
    const uint32_t frames = 264600 + 1234;
    auto cache = decoded(folder.wave("long.wav", LoopbackAudio::kRate, 2, frames));
    ASSERT_TRUE(cache->isStreamed());
    std::shared_ptr<AudioCache> shared(std::move(cache));
    AudioPlayer player(source, false, 1.0f);
    EXPECT_FALSE(player.setTime(shared->duration()));
    ASSERT_TRUE(player.play2d(shared));
    EXPECT_FALSE(player.setTime(shared->duration()));
    EXPECT_FALSE(player.setTime(-1.0f));

    const int step = 2205; // half a block: at most one buffer drains between refills
    uint64_t rendered = 0;
    uint64_t lastSound = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            break;
        }
        // Let the refill thread put back what the last render used.
        for (int wait = 0; wait < 400 && !player.refillEnded(); ++wait) {
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            if (processed == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (audio.render(step) > 0.05f) {
            lastSound = rendered + step;
        }
        rendered += step;
    }
    EXPECT_NEAR(double(lastSound), double(frames), 4410.0);
    for (int wait = 0; wait < 1000 && !player.refillEnded(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(player.refillEnded());
    EXPECT_FALSE(player.setLoop(true));
    EXPECT_FALSE(player.setTime(0.0f));
}

TEST_F(AudioCacheTest, StreamSeeksAtTheNextRefill)
{
    auto cache = decoded(folder.wave("long.wav", LoopbackAudio::kRate, 2, 264600));
    std::shared_ptr<AudioCache> shared(std::move(cache));
    AudioPlayer player(source, true, 1.0f);
    ASSERT_TRUE(player.play2d(shared));
    audio.render(4410 * 2);
    ASSERT_TRUE(player.setTime(0.0f));
    EXPECT_FLOAT_EQ(player.position(), 0.0f);
    EXPECT_TRUE(player.setLoop(false));
}

} // namespace
