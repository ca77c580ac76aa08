// The sound files of tests/support/SoundFileCases.h through the decoder both
// sound engines read files with, and through the engines' whole-file
// readers: each has FFmpeg's length and FFmpeg's samples, read from the
// start in blocks and after seeks.
#include "kite/audio/AudioDecoder.h"
#include "kite/audio/openal/AudioCache.h"
#include "kite/audio/openal/CDOpenALSupport.h"
#include "tests/audio/AudioEngineTestSupport.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/FFmpegCommand.h"
#include "tests/support/SoundFileCases.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <AL/alc.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using kite::experimental::AudioDecoder;
using kite::test::SoundFileCase;

TEST(AudioDecoder, SoundFilesDecodeAsFFmpegDecodesThem)
{
    kite::test::SoundFolder folder;
    std::vector<SoundFileCase> cases;
    ASSERT_EQ(kite::test::writeSoundFileCases(folder.path(), &cases), "");
    kite::test::useNullAudioBackend();
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    for (const SoundFileCase& sound : cases) {
        SCOPED_TRACE(sound.name);
        AudioDecoder file;
        if (!file.open(sound.path)) {
            ADD_FAILURE() << "not opened";
            continue;
        }
        EXPECT_EQ(file.channels(), uint32_t(sound.channels));
        EXPECT_EQ(file.sampleRate(), sound.rate);
        EXPECT_EQ(file.frames(), sound.frames());
        // From the start in blocks of an odd size, to the length.
        std::vector<int16_t> whole;
        std::vector<int16_t> block(size_t(1777) * file.channels());
        while (uint32_t got = file.read(block.data(), 1777))
            whole.insert(whole.end(), block.begin(), block.begin() + got * file.channels());
        EXPECT_EQ(whole.size(), sound.reference.size());
        EXPECT_LE(kite::test::soundDifference(sound, 0, whole.data(), std::min(whole.size(), sound.reference.size()) / sound.channels), sound.tolerance);
        // After seeks, from their target on.
        for (uint64_t target : sound.seeks) {
            SCOPED_TRACE(target);
            EXPECT_TRUE(file.seek(target));
            std::vector<int16_t> after(size_t(3000) * file.channels());
            EXPECT_EQ(file.read(after.data(), 3000), 3000u);
            EXPECT_LE(kite::test::soundDifference(sound, target, after.data(), 3000), sound.tolerance);
        }
        // The simple engine's whole-file reader, and the id-based engine's
        // cache, give the same.
        int32_t size = 0, format = 0, rate = 0;
        void* data = kite::CDloadCafAudioData(sound.path, &size, &format, &rate);
        EXPECT_EQ(size_t(size), sound.reference.size() * 2);
        if (data) {
            const uint64_t frames = std::min(uint64_t(size) / 2, uint64_t(sound.reference.size())) / sound.channels;
            EXPECT_LE(kite::test::soundDifference(sound, 0, static_cast<int16_t*>(data), frames), sound.tolerance);
        }
        free(data);
        kite::experimental::AudioCache cache;
        cache.setFullPath(sound.path);
        cache.readDataTask();
        EXPECT_TRUE(cache.isReady());
        EXPECT_NEAR(cache.duration(), sound.seconds(), 1e-4);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

namespace {

// What the process has read from files and pipes so far.
uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

} // namespace

// A chain's last stream cut short has its frames counted by decoding once, at
// open: seeks into it, back and forth as a player's, read no more of the
// file than seeks into a whole stream whose header gives its length.
TEST(AudioDecoder, ChainedStreamOfUnknownLengthIsDecodedOnce)
{
    kite::test::SoundFolder folder;
    const std::string at = folder.path() + "/";
    ASSERT_EQ(kite::test::runFFmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a libvorbis '" + at + "first.ogg'"), "");
    ASSERT_EQ(kite::test::runFFmpeg("-f lavfi -i \"aevalsrc=exprs=0.5*sin(2*PI*(300*t+20*t*t)):s=48000:d=30\" -c:a libvorbis '" + at
                                    + "long.ogg'"),
              "");
    const std::string first = kite::test::readFile(at + "first.ogg");
    const std::string whole = kite::test::readFile(at + "long.ogg");
    const std::string cut = whole.substr(0, whole.size() * 3 / 4);
    std::vector<uint64_t> bytes;
    for (const std::string& last : {whole, cut}) {
        std::ofstream(at + "chained.ogg", std::ios::binary | std::ios::trunc) << first << last;
        AudioDecoder file;
        ASSERT_TRUE(file.open(at + "chained.ogg"));
        ASSERT_GT(file.frames(), uint64_t(48000 * 20));
        std::vector<int16_t> block(1000);
        const uint64_t before = bytesRead();
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(file.seek(48000 + 100));
            EXPECT_EQ(file.read(block.data(), 1000), 1000u);
            EXPECT_TRUE(file.seek(0));
            EXPECT_EQ(file.read(block.data(), 1000), 1000u);
        }
        bytes.push_back(bytesRead() - before);
    }
    // Decoded again at each seek into it, the cut stream read more than the
    // whole one by over its own size.
    EXPECT_LT(bytes[1], bytes[0] + cut.size()) << "whole " << bytes[0] << " bytes, cut " << bytes[1] << " bytes, the cut stream "
                                               << cut.size();
}
