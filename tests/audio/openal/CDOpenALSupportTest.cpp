#include "kite/audio/openal/CDOpenALSupport.h"
#include "kite/audio/AudioDecoder.h"
#include "kite/audio/CDUtilities.h"
#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

using namespace kite;
using kite::test::audioFixture;

namespace {

struct Decoded
{
    std::unique_ptr<void, decltype(&free)> data {nullptr, &free};
    int32_t size = -1;
    int32_t format = -1;
    int32_t rate = -1;
};

using Decoder = void* (*)(const std::string&, int32_t*, int32_t*, int32_t*);

Decoded decode(Decoder decoder, const std::string& path)
{
    Decoded out;
    out.data.reset(decoder(path, &out.size, &out.format, &out.rate));
    return out;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CDOpenALSupportTempFolder
{
public:
    CDOpenALSupportTempFolder()
    {
        char name[] = "/tmp/kite_audio_XXXXXX";
        _path = mkdtemp(name);
    }
    ~CDOpenALSupportTempFolder() { std::system(("rm -rf " + _path).c_str()); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::string path = _path + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

} // namespace

TEST(CDOpenALSupport, DecodesTheFormatsItTakes)
{
    struct Case
    {
        Decoder decoder;
        const char* file;
        int32_t format;
        int32_t rate;
        int32_t size;
    };
    const Case cases[] = {
        {CDloadWaveAudioData, "sine_8_mono.wav", kCDFormatMono8, 22050, 2205},
        {CDloadWaveAudioData, "sine_8_stereo.wav", kCDFormatStereo8, 22050, 4410},
        {CDloadWaveAudioData, "sine_16_mono.wav", kCDFormatMono16, 44100, 88200},
        {CDloadWaveAudioData, "sine_16_stereo.wav", kCDFormatStereo16, 22050, 8820},
        // The converting decoder gives 16 bits whatever it reads.
        {CDloadCafAudioData, "sine_8_mono.wav", kCDFormatMono16, 22050, 4410},
        {CDloadCafAudioData, "sine_16_stereo.caf", kCDFormatStereo16, 22050, 8820},
        {CDloadCafAudioData, "sine_24_mono.wav", kCDFormatMono16, 22050, 4410},
        {CDloadCafAudioData, "big_endian.wav", kCDFormatMono16, 22050, 4410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Decoded d = decode(c.decoder, audioFixture(c.file));
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.size, c.size);
    }
}

TEST(CDOpenALSupport, WaveDecoderKeepsBytesAndConverterMatchesThem)
{
    std::string file = readAll(audioFixture("sine_8_mono.wav"));
    Decoded kept = decode(CDloadWaveAudioData, audioFixture("sine_8_mono.wav"));
    Decoded converted = decode(CDloadCafAudioData, audioFixture("sine_8_mono.wav"));
    ASSERT_NE(kept.data, nullptr);
    ASSERT_NE(converted.data, nullptr);
    // The samples are the file's last bytes.
    EXPECT_EQ(0, memcmp(kept.data.get(), file.data() + file.size() - size_t(kept.size), size_t(kept.size)));
    const uint8_t* bytes = static_cast<const uint8_t*>(kept.data.get());
    const int16_t* wide = static_cast<const int16_t*>(converted.data.get());
    for (int i = 0; i < kept.size; ++i) {
        ASSERT_EQ(wide[i], int16_t((int(bytes[i]) - 128) * 256)) << i;
    }
    // A big-endian CAF converts to the same native samples as the wave file.
    Decoded wav = decode(CDloadWaveAudioData, audioFixture("sine_16_stereo.wav"));
    Decoded caf = decode(CDloadCafAudioData, audioFixture("sine_16_stereo.caf"));
    ASSERT_EQ(wav.size, caf.size);
    EXPECT_EQ(0, memcmp(wav.data.get(), caf.data.get(), size_t(wav.size)));
}

TEST(CDOpenALSupport, RefusesWhatItCannotTake)
{
    struct Case
    {
        Decoder decoder;
        const char* file;
    };
    const Case cases[] = {
        {CDloadWaveAudioData, "sine_24_mono.wav"},
        {CDloadWaveAudioData, "big_endian.wav"},
        {CDloadWaveAudioData, "float_tag.wav"},
        {CDloadWaveAudioData, "sine_16_3ch.wav"},
        {CDloadCafAudioData, "sine_16_3ch.wav"},
        {CDloadCafAudioData, "sine_16_3ch.caf"},
        {CDloadCafAudioData, "float_tag.wav"},
        {CDloadWaveAudioData, "data_past_end.wav"},
        {CDloadCafAudioData, "data_past_end.wav"},
        {CDloadCafAudioData, "data_past_end.caf"},
        {CDloadWaveAudioData, "short_fmt.wav"},
        {CDloadCafAudioData, "not_audio.mp3"},
        {CDloadWaveAudioData, "sine_16_stereo.caf"},
        {CDloadWaveAudioData, "missing.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Decoded d = decode(c.decoder, audioFixture(c.file));
        EXPECT_EQ(d.data, nullptr);
        EXPECT_EQ(d.size, -1); // outputs untouched
        EXPECT_EQ(d.format, -1);
    }
}

TEST(CDOpenALSupport, ConvertingDecoderReadsCompressedFormats)
{
    struct Case
    {
        const char* name;
        int format;
        int rate;
    };
    const Case cases[] = {
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050},
        {"tone.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 44100},
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050},
    };
    CDOpenALSupportTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.path() + "/" + c.name;
        ASSERT_TRUE(kite::test::writeSine(path, c.format, c.rate, 2, 0.5));
        Decoded d = decode(CDloadCafAudioData, path);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, kCDFormatStereo16);
        EXPECT_EQ(d.rate, c.rate);
        // ADPCM and MP3 end on whole blocks.
        const int frames = d.size / 4;
        EXPECT_GE(frames, c.rate / 2 - c.rate / 50);
        EXPECT_LE(frames, c.rate / 2 + 2048);
        // The tone itself: half scale, 440 Hz (220 rising zero crossings in 0.5 s).
        const int16_t* samples = static_cast<const int16_t*>(d.data.get());
        int peak = 0;
        int rises = 0;
        for (int i = 0; i < std::min(frames, c.rate / 2); ++i) {
            peak = std::max(peak, std::abs(int(samples[2 * i])));
            rises += i > 0 && samples[2 * i - 2] < 0 && samples[2 * i] >= 0;
        }
        EXPECT_NEAR(peak, 16384, 2500);
        EXPECT_NEAR(rises, 220, 6);
        // The block decoder of the id-based engine reads the same samples.
        experimental::AudioDecoder file;
        ASSERT_TRUE(file.open(path));
        std::vector<int16_t> blocks(size_t(frames) * 2);
        size_t at = 0;
        while (uint32_t got = file.read(blocks.data() + at, uint32_t(std::min<size_t>(777, blocks.size() / 2 - at / 2)))) {
            at += 2 * size_t(got);
        }
        ASSERT_EQ(at, blocks.size());
        EXPECT_EQ(0, memcmp(blocks.data(), samples, size_t(d.size)));
    }
    // A file that only starts like MPEG-4 audio (its type box, no sample
    // tables) is refused, the outputs untouched.
    std::string m4a = folder.write("tone.m4a", std::string("\0\0\0\x18"
                                                           "ftypM4A \0\0\0\0M4A isom",
                                                           24)
                                       + std::string(64, '\0'));
    EXPECT_EQ(decode(CDGetOpenALAudioData, m4a).size, -1);
}

TEST(CDOpenALSupport, TruncatedFilesFailCleanly)
{
    CDOpenALSupportTempFolder folder;
    for (const char* name : {"sine_16_stereo.wav", "sine_16_stereo.caf"}) {
        std::string bytes = readAll(audioFixture(name));
        // Cut inside the magic, the header, the format chunk and the samples.
        for (size_t cut : {size_t(0), size_t(3), size_t(11), size_t(20), size_t(40), size_t(60), bytes.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            std::string path = folder.write(name, bytes.substr(0, cut));
            Decoded wave = decode(CDloadWaveAudioData, path);
            Decoded converted = decode(CDloadCafAudioData, path);
            EXPECT_EQ(wave.data, nullptr);
            EXPECT_EQ(converted.data, nullptr);
        }
    }
}

TEST(CDOpenALSupport, ChoosesTheDecoderByExtension)
{
    CDOpenALSupportTempFolder folder;
    std::string bytes = readAll(audioFixture("sine_8_mono.wav"));
    struct Case
    {
        const char* name;
        int32_t format;
    };
    const Case cases[] = {
        {"a.WAV", kCDFormatMono8},
        {"a", kCDFormatMono8},
        {"a.caf", kCDFormatMono16},
        {"a.mp3", kCDFormatMono16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(CDGetOpenALAudioData, folder.write(c.name, bytes));
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, c.format);
    }
    // A dot in a folder name is no extension.
    ASSERT_EQ(0, system(("mkdir -p " + folder.path() + "/x.caf").c_str()));
    Decoded d = decode(CDGetOpenALAudioData, folder.write("x.caf/b", bytes));
    EXPECT_EQ(d.format, kCDFormatMono8);
}

TEST(CDUtilities, ResolvesAgainstTheBundle)
{
    CDOpenALSupportTempFolder folder;
    ASSERT_EQ(0, system(("mkdir -p " + folder.path() + "/sounds").c_str()));
    std::string click = folder.write("sounds/click.wav", "x");
    folder.write("top.wav", "x");
    CDUtilities::setBundlePath(folder.path());
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/click.wav"), click);
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("top.wav"), folder.path() + "/top.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/missing.wav"), "sounds/missing.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds"), "sounds"); // a folder is no resource
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/tmp/a.wav"), "/tmp/a.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath(""), "");
    CDUtilities::setBundlePath("");
}
