// AAC files, which libsndfile cannot read, written at test time by FFmpeg's
// own encoder in the containers a phone game ships them in: the decoder
// both sound engines use reads them to their length, seeks in them, and
// refuses cut and damaged ones.
#include "kite/audio/AudioDecoder.h"
#include "kite/audio/openal/AudioCache.h"
#include "kite/audio/openal/CDAudioPlayer.h"
#include "kite/audio/openal/CDOpenALSupport.h"
#include "tests/audio/AudioEngineTestSupport.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSoundWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

using kite::experimental::AudioDecoder;
using kite::test::SoundFolder;
using kite::test::TestSound;

namespace {

// Writes the tone; "" when the writer failed (the test then fails).
std::string aacTone(const SoundFolder& folder, const std::string& name, int rate, int channels, double seconds,
                    bool tablesFirst = false)
{
    TestSound sound;
    sound.path = folder.path() + "/" + name;
    sound.rate = rate;
    sound.channels = channels;
    sound.seconds = seconds;
    sound.tablesFirst = tablesFirst;
    const std::string error = kite::test::writeTestSound(sound);
    EXPECT_EQ(error, "") << name;
    return error.empty() ? sound.path : "";
}

// A tone of two seconds whose packets decode to the same samples each time
// (noise substitution off), and where its packets lie; "" when the writer
// failed.
std::string steadyTone(const SoundFolder& folder, const std::string& name, int rate,
                       std::vector<kite::test::TestSoundPacket>* packets)
{
    TestSound tone;
    tone.path = folder.path() + "/" + name;
    tone.rate = rate;
    tone.seconds = 2.0;
    tone.noiseSubstitution = false;
    const std::string error = kite::test::writeTestSound(tone);
    EXPECT_EQ(error, "") << name;
    *packets = kite::test::testSoundPackets(tone.path);
    return error.empty() ? tone.path : "";
}

// Every frame of the file, read in blocks of `block` frames.
std::vector<int16_t> readAllFrames(AudioDecoder& file, uint32_t block)
{
    std::vector<int16_t> all;
    std::vector<int16_t> chunk(size_t(block) * file.channels());
    while (uint32_t got = file.read(chunk.data(), block)) {
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * file.channels());
    }
    return all;
}

} // namespace

TEST(FFmpegAudioDecoder, AacFilesDecodeToTheirLength)
{
    struct Case
    {
        const char* name;
        int rate;
        int channels;
        bool tablesFirst;
        // Frames of the encoder's priming and padding the container keeps.
        int extra;
    };
    const Case cases[] = {
        {"mono.m4a", 44100, 1, false, 0},
        {"stereo.m4a", 44100, 2, true, 0},
        {"stereo.mp4", 22050, 2, false, 0},
        {"mono.caf", 44100, 1, false, 0},
        {"stereo.caf", 48000, 2, false, 0},
        // ADTS frames say nothing of priming: 23 whole packets, the priming first.
        {"stereo.aac", 44100, 2, false, 23 * 1024 - 22050},
    };
    SoundFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = aacTone(folder, c.name, c.rate, c.channels, 0.5, c.tablesFirst);
        const uint64_t tone = uint64_t(c.rate / 2);
        AudioDecoder file;
        ASSERT_TRUE(file.open(path));
        EXPECT_EQ(file.channels(), uint32_t(c.channels));
        EXPECT_EQ(file.sampleRate(), c.rate);
        EXPECT_EQ(file.frames(), tone + uint64_t(c.extra));
        const std::vector<int16_t> samples = readAllFrames(file, 777);
        ASSERT_EQ(samples.size(), file.frames() * file.channels());
        // The tone itself, in its place: half scale, 440 Hz.
        double error = 0;
        int peak = 0;
        const int skip = c.extra ? 1024 : 0;
        for (uint64_t i = 1024; i + 1024 < tone; ++i) {
            const double expected = 16383.5 * std::sin(2 * M_PI * 440.0 * double(i) / c.rate);
            for (int channel = 0; channel < c.channels; ++channel) {
                const int value = samples[size_t(i + skip) * c.channels + channel];
                error = std::max(error, std::fabs(value - expected));
                peak = std::max(peak, std::abs(value));
            }
        }
        EXPECT_NEAR(peak, 16384, 1000);
        EXPECT_LT(error, 2000);
        // The whole-file decoder of the simple engine, chosen by the
        // extension, gives the same samples.
        int32_t size = 0, format = 0, rate = 0;
        void* whole = kite::CDGetOpenALAudioData(path, &size, &format, &rate);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(format, c.channels == 2 ? kite::kCDFormatStereo16 : kite::kCDFormatMono16);
        EXPECT_EQ(rate, c.rate);
        ASSERT_EQ(size_t(size), samples.size() * 2);
        EXPECT_EQ(memcmp(whole, samples.data(), size_t(size)), 0);
        free(whole);
    }
    // A click of two ADTS frames, too few for FFmpeg to tell the stream by
    // its content.
    AudioDecoder click;
    ASSERT_TRUE(click.open(aacTone(folder, "click.aac", 8000, 1, 0.05)));
    EXPECT_EQ(click.frames(), 2048u);
    EXPECT_EQ(readAllFrames(click, 500).size(), 2048u);
}

TEST(FFmpegAudioDecoder, SeeksLandOnTheSamplesReadingOnGives)
{
    SoundFolder folder;
    for (const char* name : {"seek.m4a", "seek.caf", "seek.aac"}) {
        SCOPED_TRACE(name);
        const std::string path = aacTone(folder, name, 44100, 2, 1.0);
        AudioDecoder file;
        ASSERT_TRUE(file.open(path));
        const std::vector<int16_t> whole = readAllFrames(file, 4096);
        ASSERT_EQ(whole.size(), file.frames() * 2);
        const uint64_t end = file.frames();
        for (uint64_t target : {uint64_t(30000), uint64_t(0), uint64_t(1), uint64_t(1023), uint64_t(1024), uint64_t(5000),
                                uint64_t(5100), uint64_t(20000), end - 100, end, end + 500}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(file.seek(target));
            std::vector<int16_t> block(3000 * 2);
            const uint32_t got = file.read(block.data(), 3000);
            const uint64_t expected = std::min<uint64_t>(3000, end - std::min(target, end));
            ASSERT_EQ(got, expected);
            int differ = 0;
            for (uint32_t i = 0; i < got * 2; ++i) {
                differ = std::max(differ, std::abs(block[i] - whole[size_t(target) * 2 + i]));
            }
            // The encoder's noise bands decode from a random seed: the
            // samples come close, not bit for bit. One frame off would be
            // a thousand steps.
            EXPECT_LE(differ, 64);
        }
    }
}

// A packet in the middle of a tone that does not decode (its bytes all
// 0xff) is silence in its place: the samples after it stay where the
// intact file has them, reading from the start ends at the file's length,
// and seeks land on the samples reading on gives. Noise substitution off:
// the same packets then decode to the same samples.
TEST(FFmpegAudioDecoder, APacketThatDoesNotDecodeIsSilenceInItsPlace)
{
    SoundFolder folder;
    for (const char* name : {"damaged.m4a", "damaged.caf"}) {
        SCOPED_TRACE(name);
        std::vector<kite::test::TestSoundPacket> packets;
        const std::string intactPath = steadyTone(folder, std::string("intact-") + name, 44100, &packets);
        ASSERT_GT(packets.size(), 80u);
        std::string bytes = kite::test::readFile(intactPath);
        const kite::test::TestSoundPacket damaged = packets[40];
        ASSERT_LE(size_t(damaged.offset + damaged.size), bytes.size());
        bytes.replace(size_t(damaged.offset), size_t(damaged.size), size_t(damaged.size), '\xff');
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;

        AudioDecoder intactFile, file;
        ASSERT_TRUE(intactFile.open(intactPath));
        ASSERT_TRUE(file.open(path));
        const std::vector<int16_t> intact = readAllFrames(intactFile, 4096);
        EXPECT_EQ(file.frames(), intactFile.frames());
        const std::vector<int16_t> whole = readAllFrames(file, 4096);
        ASSERT_EQ(whole.size(), file.frames());
        // The 41st packet's frames, after the first packet's priming.
        const size_t gap = 39 * 1024;
        for (size_t i = 0; i < whole.size(); ++i) {
            // The frames of the packets on each side are made with the
            // missing one's overlap; the others are the intact file's.
            if (i + 1024 < gap || i >= gap + 2 * 1024) {
                ASSERT_EQ(whole[i], intact[i]) << "frame " << i;
            } else if (i >= gap && i < gap + 1024) {
                ASSERT_EQ(whole[i], 0) << "frame " << i;
            }
        }
        for (uint64_t target : {uint64_t(0), uint64_t(gap - 500), uint64_t(gap + 100), uint64_t(gap + 5000),
                                uint64_t(60000), file.frames() - 3000}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(file.seek(target));
            std::vector<int16_t> block(3000);
            ASSERT_EQ(file.read(block.data(), 3000), 3000u);
            EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.begin() + std::ptrdiff_t(target)));
        }
    }
}

// The last packets of a tone do not decode (their sound bytes all 0xff; an
// ADTS frame keeps its header, so the stream keeps its packets): the sound
// keeps its length, silence in the damaged packets' place, and a seek, also
// one to the start, gives the samples reading from the start gives. The CAF
// file's one packet that decodes is all encoder priming: every frame read is
// silence.
TEST(FFmpegAudioDecoder, LastPacketsThatDoNotDecodeAreSilenceToTheEnd)
{
    struct Case
    {
        const char* name;
        int rate;
        size_t damaged;
        // The bytes of each packet ahead of its sound, left as they are.
        size_t header;
        // The frames of encoder priming the container leaves out.
        size_t priming;
    };
    const Case cases[] = {
        {"tail.m4a", 44100, 2, 0, 1024},
        {"tail.caf", 44100, 3, 0, 1024},
        {"tail.aac", 44100, 2, 7, 0},
        {"first-only.caf", 8000, 2, 0, 1024},
    };
    SoundFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSound tone;
        tone.path = folder.path() + "/intact-" + c.name;
        tone.rate = c.rate;
        tone.seconds = 0.25;
        tone.noiseSubstitution = false;
        ASSERT_EQ(kite::test::writeTestSound(tone), "");
        const std::vector<kite::test::TestSoundPacket> packets = kite::test::testSoundPackets(tone.path);
        ASSERT_GT(packets.size(), c.damaged);
        std::string bytes = kite::test::readFile(tone.path);
        for (size_t i = packets.size() - c.damaged; i < packets.size(); ++i) {
            ASSERT_GT(size_t(packets[i].size), c.header);
            ASSERT_LE(size_t(packets[i].offset + packets[i].size), bytes.size());
            bytes.replace(size_t(packets[i].offset) + c.header, size_t(packets[i].size) - c.header,
                          size_t(packets[i].size) - c.header, '\xff');
        }
        const std::string path = folder.path() + "/" + c.name;
        std::ofstream(path, std::ios::binary) << bytes;

        AudioDecoder intactFile, file;
        ASSERT_TRUE(intactFile.open(tone.path));
        ASSERT_TRUE(file.open(path));
        EXPECT_EQ(file.frames(), intactFile.frames());
        const std::vector<int16_t> intact = readAllFrames(intactFile, 777);
        const std::vector<int16_t> whole = readAllFrames(file, 777);
        ASSERT_EQ(whole.size(), file.frames());
        // Where the first damaged packet's frames start; the packet before
        // it is made with that one's overlap.
        const size_t silence = (packets.size() - c.damaged) * 1024 - c.priming;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i + 1024 < silence) {
                ASSERT_EQ(whole[i], intact[i]) << "frame " << i;
            } else if (i >= silence) {
                ASSERT_EQ(whole[i], 0) << "frame " << i;
            }
        }
        for (uint64_t target : {uint64_t(0), uint64_t(1000), uint64_t(silence / 2), uint64_t(silence + 100), file.frames() - 300}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(file.seek(target));
            std::vector<int16_t> block(2000);
            const uint32_t got = file.read(block.data(), 2000);
            ASSERT_EQ(got, std::min<uint64_t>(2000, file.frames() - target));
            EXPECT_TRUE(std::equal(block.begin(), block.begin() + got, whole.begin() + std::ptrdiff_t(target)));
        }
    }
}

// An ADTS packet whose header says another rate (its sampling index
// damaged, 48 kHz to 32 kHz) decodes to a frame of another form: it is
// silence in its place, the sound goes on after it, and seeks anywhere give
// the samples reading from the start gives.
TEST(FFmpegAudioDecoder, AnAdtsFrameOfAnotherRateIsSilenceInItsPlace)
{
    SoundFolder folder;
    std::vector<kite::test::TestSoundPacket> packets;
    const std::string intactPath = steadyTone(folder, "intact.aac", 48000, &packets);
    ASSERT_GT(packets.size(), 80u);
    std::string bytes = kite::test::readFile(intactPath);
    const size_t header = size_t(packets[40].offset);
    ASSERT_EQ((uint8_t(bytes[header + 2]) >> 2) & 0xf, 3) << "48 kHz";
    bytes[header + 2] = char((uint8_t(bytes[header + 2]) & ~0x3c) | 5 << 2);
    const std::string path = folder.path() + "/rate.aac";
    std::ofstream(path, std::ios::binary) << bytes;

    AudioDecoder intactFile, file;
    ASSERT_TRUE(intactFile.open(intactPath));
    ASSERT_TRUE(file.open(path));
    const std::vector<int16_t> intact = readAllFrames(intactFile, 4096);
    const std::vector<int16_t> whole = readAllFrames(file, 4096);
    ASSERT_EQ(whole.size(), file.frames());
    // Before the packet, the intact file's samples; after it, the intact
    // file's sound where the packet's own length at its rate moves it.
    const size_t gap = 40 * 1024;
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + std::ptrdiff_t(gap - 1024), intact.begin()));
    EXPECT_TRUE(std::all_of(whole.begin() + std::ptrdiff_t(gap + 100), whole.begin() + std::ptrdiff_t(gap + 900),
                            [](int16_t sample) { return sample == 0; }));
    const size_t after = 50 * 1024;
    bool heard = false;
    for (size_t shift = 0; shift <= 2048 && !heard; ++shift)
        heard = std::equal(whole.begin() + std::ptrdiff_t(after), whole.begin() + std::ptrdiff_t(after + 4096),
                           intact.begin() + std::ptrdiff_t(after - shift));
    EXPECT_TRUE(heard) << "the sound after the packet";
    for (int k = 0; k < 13; ++k) {
        const uint64_t target = file.frames() * uint64_t(k) / 13;
        SCOPED_TRACE(target);
        ASSERT_TRUE(file.seek(target));
        std::vector<int16_t> block(2000);
        ASSERT_EQ(file.read(block.data(), 2000), 2000u);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.begin() + std::ptrdiff_t(target)));
    }
}

namespace {

// Where the first MPEG-4 box of the type starts (at its size); npos when
// there is none.
size_t ffmpegTestBox(const std::string& bytes, const char* type)
{
    const size_t at = bytes.find(type);
    return at == std::string::npos || at < 4 ? std::string::npos : at - 4;
}

uint32_t ffmpegTestBE32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::string ffmpegTestWithBytes(std::string bytes, size_t at, const std::string& replacement)
{
    return at == std::string::npos || at + replacement.size() > bytes.size() ? std::string() : bytes.replace(at, replacement.size(), replacement);
}

// What an engine printed while it was given a file: its standard output and
// error together.
class FFmpegTestOutput
{
public:
    FFmpegTestOutput()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    std::string lines()
    {
        std::string out = testing::internal::GetCapturedStdout();
        return out + testing::internal::GetCapturedStderr();
    }
};

} // namespace

std::string ffmpegTestBE32Bytes(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A sample table that claims an hour of sound over half a second of packets:
// the length is what the packets hold, and the id-based engine keeps the file
// in one buffer as the short effect it is instead of streaming an hour.
TEST(FFmpegAudioDecoder, ATableThatClaimsAnHourGivesWhatItsPacketsHold)
{
    SoundFolder folder;
    std::string bytes = kite::test::readFile(aacTone(folder, "hour.m4a", 44100, 2, 0.5));
    // The samples' lengths: the first 22 packets claim 160 s each (at
    // 44.1 kHz) instead of 1024 frames; the movie's, the track's and the
    // edit's lengths (in thousandths of a second) and the track's (at its
    // rate) say an hour.
    const size_t lengths = bytes.find("stts");
    ASSERT_NE(lengths, std::string::npos);
    ASSERT_EQ(ffmpegTestBE32(bytes, lengths + 12), 22u);
    ASSERT_EQ(ffmpegTestBE32(bytes, lengths + 16), 1024u);
    bytes = ffmpegTestWithBytes(bytes, lengths + 16, ffmpegTestBE32Bytes(160 * 44100));
    for (const auto& [box, at, value] : {std::make_tuple("mvhd", 16, 3600000u), std::make_tuple("tkhd", 20, 3600000u),
                                         std::make_tuple("elst", 8, 3600000u), std::make_tuple("mdhd", 16, 3600u * 44100u)}) {
        const size_t found = bytes.find(box);
        ASSERT_NE(found, std::string::npos) << box;
        bytes = ffmpegTestWithBytes(bytes, found + 4 + size_t(at), ffmpegTestBE32Bytes(value));
    }
    const std::string path = folder.path() + "/claims.m4a";
    std::ofstream(path, std::ios::binary) << bytes;
    AudioDecoder file;
    ASSERT_TRUE(file.open(path));
    EXPECT_GE(file.frames(), 22050u);
    EXPECT_LE(file.frames(), 23u * 1024u);
    EXPECT_LE(readAllFrames(file, 4096).size(), file.frames() * 2);

    kite::test::useNullAudioBackend();
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    {
        kite::experimental::AudioCache cache;
        cache.setFullPath(path);
        cache.readDataTask();
        EXPECT_TRUE(cache.isReady());
        EXPECT_FALSE(cache.isStreamed());
        EXPECT_NEAR(cache.duration(), 0.5, 0.05);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// Every engine that decodes a file refuses a cut or damaged one with one line
// and nothing of FFmpeg's own, while the intact file plays.
TEST(FFmpegAudioDecoder, CutAndDamagedFilesAreRefusedWithOneLine)
{
    kite::test::useNullAudioBackend();
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);

    SoundFolder folder;
    const std::string last = kite::test::readFile(aacTone(folder, "last.m4a", 44100, 2, 0.5));
    const std::string first = kite::test::readFile(aacTone(folder, "first.m4a", 44100, 2, 0.5, true));
    const std::string caf = kite::test::readFile(aacTone(folder, "tone.caf", 44100, 2, 0.5));
    ASSERT_FALSE(last.empty() || first.empty() || caf.empty());
    const size_t lastData = ffmpegTestBox(last, "mdat"), lastTables = ffmpegTestBox(last, "moov");
    const size_t firstData = ffmpegTestBox(first, "mdat"), sizes = ffmpegTestBox(first, "stsz");
    // The decoder configuration's descriptor: its tag, its length in four
    // bytes, then the configuration (low complexity, 44.1 kHz, stereo).
    const size_t config = first.find(std::string("\x05\x80\x80\x80\x05\x12\x10", 7));
    const size_t table = caf.find("pakt");
    ASSERT_NE(lastData, std::string::npos);
    ASSERT_NE(lastTables, std::string::npos);
    ASSERT_NE(firstData, std::string::npos);
    ASSERT_NE(sizes, std::string::npos);
    ASSERT_NE(config, std::string::npos);
    ASSERT_NE(table, std::string::npos);
    TestSound outOfBounds;
    outOfBounds.path = folder.path() + "/rate.caf";
    outOfBounds.channels = 2;
    // An AAC configuration whose own rate (12 MHz) stands in for the table's.
    outOfBounds.cafConfig = {0x17, 0xdb, 0x8d, 0x80, 0x10};
    ASSERT_EQ(kite::test::writeTestSound(outOfBounds), "");

    struct Case
    {
        const char* what;
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"samples cut, tables after them", "a.m4a", last.substr(0, lastData + ffmpegTestBE32(last, lastData) / 2)},
        {"tables cut", "b.m4a", last.substr(0, lastTables + ffmpegTestBE32(last, lastTables) / 2)},
        {"samples cut, tables ahead", "c.m4a", first.substr(0, firstData + ffmpegTestBE32(first, firstData) / 2)},
        {"the last sample's last byte cut", "d.mp4", first.substr(0, first.size() - 1)},
        {"a sample that runs past the end", "e.m4a", ffmpegTestWithBytes(first, sizes + 20, std::string("\x01\0\0\0", 4))},
        {"no AAC object in the configuration", "f.m4a", ffmpegTestWithBytes(first, config + 5, std::string("\x02", 1))},
        {"header only", "h.m4a", first.substr(0, 40)},
        {"CAF samples cut", "i.caf", caf.substr(0, caf.size() - 100)},
        {"CAF packet table cut", "j.caf", caf.substr(0, table + 40)},
        {"CAF table of more packets than it lists", "k.caf", ffmpegTestWithBytes(caf, table + 12, std::string("\0\0\0\0\0\x10\0\0", 8))},
        {"CAF table of more frames than its packets", "l.caf", ffmpegTestWithBytes(caf, table + 20, std::string("\0\0\0\0\x10\0\0\0", 8))},
        {"CAF configuration at 12 MHz", "rate.caf", kite::test::readFile(outOfBounds.path)},
        // The format's rate (after the file header and the format's chunk
        // header) a tiny fraction of a hertz, and one the sound has not.
        {"CAF format at 1e-300 Hz", "m.caf", ffmpegTestWithBytes(caf, 20, std::string("\x01\xa5\x6e\x1f\xc2\xf8\xf3\x59", 8))},
        {"CAF format at 30 kHz", "n.caf", ffmpegTestWithBytes(caf, 20, std::string("\x40\xdd\x4c\x00\x00\x00\x00\x00", 8))},
    };
    auto intact = [&](const std::string& name, const std::string& bytes) {
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // The intact files play on both engines.
    for (const auto& [name, bytes] : {std::make_pair("last.m4a", last), std::make_pair("first.m4a", first), std::make_pair("tone.caf", caf)}) {
        SCOPED_TRACE(name);
        kite::experimental::AudioCache cache;
        cache.setFullPath(intact(name, bytes));
        cache.readDataTask();
        EXPECT_TRUE(cache.isReady());
        int32_t size = 0, format = 0, rate = 0;
        void* data = kite::CDGetOpenALAudioData(folder.path() + "/" + name, &size, &format, &rate);
        EXPECT_EQ(size, 22050 * 4);
        free(data);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const std::string path = intact(c.name, c.bytes);
        AudioDecoder file;
        EXPECT_FALSE(file.open(path));
        {
            FFmpegTestOutput output;
            kite::experimental::AudioCache cache;
            cache.setFullPath(path);
            cache.readDataTask();
            EXPECT_FALSE(cache.isReady());
            EXPECT_EQ(output.lines(), "void kite::experimental::AudioCache::readDataTask(): ExtAudioFileOpenURL FAILED, Error = -1\n");
        }
        {
            FFmpegTestOutput output;
            int32_t size = -1, format = -1, rate = -1;
            EXPECT_EQ(kite::CDGetOpenALAudioData(path, &size, &format, &rate), nullptr);
            EXPECT_EQ(size, -1);
            EXPECT_EQ(output.lines(), "CDSoundEngine: " + path + " is not a sound file it can read\n");
        }
        {
            FFmpegTestOutput output;
            EXPECT_EQ(kite::CDAudioPlayer::createWithContentsOfFile(path), nullptr);
            EXPECT_EQ(output.lines(), "CDLongAudioSource: cannot play " + path + "\n");
        }
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
