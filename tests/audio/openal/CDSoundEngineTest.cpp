#include "kite/audio/openal/CDSoundEngine.h"

#include "tests/audio/AudioTestSupport.h"
#include "kite/audio/CDNotificationCenter.h"
#include "kite/audio/openal/CDOpenALSupport.h"
#include "kite/audio/openal/CDSoundSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace kite;
using kite::test::audioFixture;
using kite::test::LoopbackAudio;

namespace {

class CDSoundEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(audio.available());
        engine = std::make_unique<CDSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        ASSERT_EQ(engine->sourceTotal(), CDSoundEngine::kMaxSources);
        ASSERT_TRUE(engine->loadBuffer(0, audioFixture("sine_16_mono.wav")));
    }

    ALint state(ALuint source)
    {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    }

    ALuint playLooping(int group = 0) { return engine->playSound(0, group, 1.0f, 0.0f, 1.0f, true); }

    LoopbackAudio audio;
    std::unique_ptr<CDSoundEngine> engine;
};

} // namespace

TEST_F(CDSoundEngineTest, RoundRobinStealsTheOldestSource)
{
    std::vector<ALuint> names;
    for (int i = 0; i < CDSoundEngine::kMaxSources; ++i) {
        names.push_back(playLooping());
        ASSERT_NE(names.back(), CDNoSourceSentinel);
    }
    EXPECT_EQ(std::set<ALuint>(names.begin(), names.end()).size(), names.size());
    // The 33rd takes the first source again, restarting it.
    EXPECT_EQ(playLooping(), names[0]);
    EXPECT_EQ(playLooping(), names[1]);
    EXPECT_EQ(state(names[2]), AL_PLAYING);
}

TEST_F(CDSoundEngineTest, NonInterruptibleGroupRefusesWhenFull)
{
    ASSERT_TRUE(engine->defineSourceGroups({2, 30}));
    engine->setSourceGroupNonInterruptible(0, true);
    ALuint a = playLooping();
    ALuint b = playLooping();
    ASSERT_NE(a, CDNoSourceSentinel);
    ASSERT_NE(b, CDNoSourceSentinel);
    EXPECT_EQ(playLooping(), CDNoSourceSentinel);
    EXPECT_EQ(state(a), AL_PLAYING);
    // The search starts where it was: with the second freed, it is the one found.
    engine->stopSound(b);
    EXPECT_EQ(playLooping(), b);
    // Group 1 holds the other sources.
    std::set<ALuint> others;
    for (int i = 0; i < 30; ++i) {
        others.insert(playLooping(1));
    }
    EXPECT_EQ(others.size(), 30u);
    EXPECT_EQ(others.count(a) + others.count(b), 0u);
}

TEST_F(CDSoundEngineTest, SourceGroupDefinitions)
{
    struct Case
    {
        std::vector<int> sizes;
        bool accepted;
    };
    const Case cases[] = {
        {{32}, true},
        {{8, 8, 16}, true},
        {{0, 32}, true},
        {{16, 17}, false}, // more than the sources there are
        {{33}, false},
        {{-1, 4}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->defineSourceGroups({4, 28}));
        EXPECT_EQ(engine->defineSourceGroups(c.sizes), c.accepted);
        EXPECT_EQ(engine->sourceGroupTotal(), c.accepted ? c.sizes.size() : 2u);
    }
    // A group without sources, and groups out of range, give no source.
    ASSERT_TRUE(engine->defineSourceGroups({0, 32}));
    EXPECT_EQ(playLooping(0), CDNoSourceSentinel);
    EXPECT_EQ(playLooping(2), CDNoSourceSentinel);
    EXPECT_EQ(playLooping(-1), CDNoSourceSentinel);
    EXPECT_NE(playLooping(1), CDNoSourceSentinel);
}

TEST_F(CDSoundEngineTest, RefusalsGiveTheMutedSentinel)
{
    EXPECT_EQ(engine->playSound(1, 0, 1, 0, 1, false), CDSoundMutedSentinel); // empty buffer
    EXPECT_EQ(engine->playSound(500, 0, 1, 0, 1, false), CDSoundMutedSentinel); // outside the table
    EXPECT_FALSE(engine->loadBuffer(2, audioFixture("sine_24_mono.wav")));
    EXPECT_FALSE(engine->loadBuffer(3, ""));
    EXPECT_EQ(engine->playSound(2, 0, 1, 0, 1, false), CDSoundMutedSentinel);
    engine->setEnabled(false);
    EXPECT_EQ(playLooping(), CDSoundMutedSentinel);
    engine->setEnabled(true);
    EXPECT_NE(playLooping(), CDSoundMutedSentinel);
}

TEST_F(CDSoundEngineTest, SilencedGroupStopsAndRefuses)
{
    ALuint source = playLooping();
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_FALSE(engine->sourceGroupEnabled(7));
    EXPECT_EQ(state(source), AL_STOPPED);
    EXPECT_EQ(playLooping(), CDSoundMutedSentinel);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(playLooping(), CDSoundMutedSentinel);
}

TEST_F(CDSoundEngineTest, BufferTableGrowsInSteps)
{
    char sample[4] = {0, 0, 0, 0};
    EXPECT_EQ(engine->bufferTotal(), 64);
    ASSERT_TRUE(engine->loadBufferFromData(64, sample, kCDFormatMono16, 4, 44100));
    EXPECT_EQ(engine->bufferTotal(), 80);
    ASSERT_TRUE(engine->loadBufferFromData(96, sample, kCDFormatMono16, 4, 44100));
    EXPECT_EQ(engine->bufferTotal(), 112);
    ASSERT_TRUE(engine->loadBufferFromData(112, sample, kCDFormatMono16, 4, 44100));
    EXPECT_EQ(engine->bufferTotal(), 128);
    EXPECT_FALSE(engine->loadBufferFromData(-1, sample, kCDFormatMono16, 4, 44100));
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, kCDFormatMono16, 4, 44100));
    EXPECT_FALSE(engine->validateBufferId(5));
}

TEST_F(CDSoundEngineTest, BufferQueries)
{
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(0), 88200);
    EXPECT_EQ(engine->bufferFrequencyInHertz(0), 44100);
    for (int id : {1, -1, 1000}) {
        EXPECT_EQ(engine->bufferDurationInSeconds(id), -1.0f);
        EXPECT_EQ(engine->bufferSizeInBytes(id), -1);
        EXPECT_EQ(engine->bufferFrequencyInHertz(id), -1);
    }
    ASSERT_TRUE(engine->loadBuffer(1, audioFixture("sine_8_stereo.wav")));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 0.1f);
}

TEST_F(CDSoundEngineTest, UnloadingStopsItsSourcesAndEmptiesTheBuffer)
{
    ALuint source = playLooping();
    ASSERT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(state(source), AL_STOPPED);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(playLooping(), CDSoundMutedSentinel);
    EXPECT_FALSE(engine->unloadBuffer(64));
    ASSERT_TRUE(engine->loadBuffer(0, audioFixture("sine_16_mono.wav")));
    EXPECT_NE(playLooping(), CDSoundMutedSentinel);
}

TEST_F(CDSoundEngineTest, PauseResumeStop)
{
    ALuint source = playLooping();
    engine->pauseSound(source);
    EXPECT_EQ(state(source), AL_PAUSED);
    engine->resumeSound(source);
    EXPECT_EQ(state(source), AL_PLAYING);
    engine->stopSound(source);
    engine->resumeSound(source); // a stopped source stays stopped
    EXPECT_EQ(state(source), AL_STOPPED);
    ALuint other = playLooping();
    engine->pauseAllSounds();
    EXPECT_EQ(state(other), AL_PAUSED);
    engine->resumeAllSounds();
    EXPECT_EQ(state(other), AL_PLAYING);
    EXPECT_EQ(state(source), AL_STOPPED);
    engine->stopAllSounds();
    EXPECT_EQ(state(other), AL_STOPPED);
    engine->stopSound(CDNoSourceSentinel); // not a source: ignored
    engine->resumeSound(CDSoundMutedSentinel);
}

TEST_F(CDSoundEngineTest, PlaysAudiblyAndPans)
{
    ALuint source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_NE(source, CDNoSourceSentinel);
    EXPECT_GT(audio.render(4410), 0.1f);
    engine->stopSound(source);
    EXPECT_EQ(audio.render(4410), 0.0f);
    // Hard left: the right channel is much quieter than the left.
    engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, true);
    float left = 0;
    float right = 0;
    audio.render(4410, &left, &right);
    EXPECT_GT(left, 2 * right);
}

TEST_F(CDSoundEngineTest, MuteKeepsTheGainToRestore)
{
    // Gain changes ramp in over a few hundred frames: each measure skips them.
    auto settled = [this]() {
        audio.render(1024);
        return audio.render(4410);
    };
    engine->setMasterGain(0.5f);
    engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    float loud = settled();
    ASSERT_GT(loud, 0.05f);
    engine->setMute(true);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    EXPECT_EQ(settled(), 0.0f);
    engine->setMasterGain(0.25f); // only remembered while muted
    EXPECT_EQ(settled(), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
    EXPECT_NEAR(settled(), loud / 2, loud * 0.1f);
}

TEST_F(CDSoundEngineTest, GainReadBackIsChecked)
{
    EXPECT_TRUE(engine->getGainWorks());
}

TEST_F(CDSoundEngineTest, AsynchronousLoadReportsProgressAndCompletion)
{
    std::atomic<int> completions {0};
    CDNotificationCenter::defaultCenter()->addObserver(this, kCDN_AsynchLoadComplete, [&]() { ++completions; });
    std::vector<CDBufferLoadRequest> requests;
    // 0 is reloaded under the sources playing it; 70 grows the table.
    for (int id : {0, 11, 12, 70}) {
        requests.emplace_back(id, audioFixture(id == 12 ? "sine_24_mono.wav" : "sine_8_mono.wav"));
    }
    engine->loadBuffersAsynchronously(requests);
    while (completions.load() == 0) {
        playLooping();
        EXPECT_LE(engine->asynchLoadProgress(), 1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(0));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_EQ(engine->bufferSizeInBytes(0), 2205); // the 8-bit file replaced the 16-bit one
    EXPECT_FALSE(engine->validateBufferId(12));
    engine->loadBuffersAsynchronously({});
    // The finished loader was joined by the next load: only the new one is left.
    EXPECT_EQ(1u, engine->loaderThreadCount());
    engine.reset(); // joins the loader
    EXPECT_EQ(completions.load(), 2);
    CDNotificationCenter::defaultCenter()->removeObserver(this);
}

TEST(CDSoundEngine, NoContextMeansNoSources)
{
    LoopbackAudio audio;
    // A loopback device without format attributes makes no context.
    CDSoundEngine::setDeviceOpener(
        []() {
            auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            return open(nullptr);
        },
        {});
    CDSoundEngine engine;
    EXPECT_TRUE(engine.functioning());
    EXPECT_EQ(engine.sourceTotal(), 0);
    EXPECT_EQ(engine.openALContext(), nullptr);
    EXPECT_EQ(engine.playSound(0, 0, 1, 0, 1, false), CDSoundMutedSentinel);
    char sample[2] = {0, 0};
    EXPECT_FALSE(engine.loadBufferFromData(0, sample, kCDFormatMono16, 2, 44100));
    EXPECT_EQ(engine.soundSourceForSound(0, 0), nullptr);
}

TEST(CDSoundEngine, OpensTheNullBackendByDefault)
{
    kite::test::useNullAudioBackend();
    CDSoundEngine engine;
    ASSERT_TRUE(engine.functioning());
    EXPECT_EQ(engine.sourceTotal(), CDSoundEngine::kMaxSources);
    ASSERT_TRUE(engine.loadBuffer(0, audioFixture("sine_8_mono.wav")));
    EXPECT_NE(engine.playSound(0, 0, 1, 0, 1, false), CDNoSourceSentinel);
}

TEST(CDSoundEngine, WithoutADeviceSoundsPlaySilentlyInRealTime)
{
    kite::test::useNullAudioBackend();
    CDSoundEngine::setDeviceOpener([]() { return static_cast<ALCdevice*>(nullptr); }, {});
    {
        CDSoundEngine engine;
        ASSERT_TRUE(engine.functioning());
        ASSERT_NE(engine.openALContext(), nullptr);
        EXPECT_TRUE(CDSoundEngine::isSilentDevice(alcGetContextsDevice(engine.openALContext())));
        EXPECT_EQ(engine.sourceTotal(), CDSoundEngine::kMaxSources);
        ASSERT_TRUE(engine.loadBuffer(0, audioFixture("sine_8_mono.wav"))); // 0.1 s
        auto started = std::chrono::steady_clock::now();
        ALuint source = engine.playSound(0, 0, 1, 0, 1, false);
        ASSERT_NE(source, CDNoSourceSentinel);
        ALint state = AL_PLAYING;
        while (state == AL_PLAYING && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            alGetSourcei(source, AL_SOURCE_STATE, &state);
        }
        // Mixed at the pace of a speaker: done after its 0.1 s, not at once.
        EXPECT_EQ(state, AL_STOPPED);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(80));
    }
    CDSoundEngine::setDeviceOpener(nullptr, {});
}
