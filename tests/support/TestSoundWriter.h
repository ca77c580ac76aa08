#pragma once
// Writes small sound files for the tests with FFmpeg's own encoders: a sine
// tone of a chosen length, so that what a decoder gives and what a player
// plays can be checked against it.

#include <cstdint>
#include <string>
#include <vector>

namespace kite {
namespace test {

struct TestSound
{
    // The container follows the file's extension: .m4a, .mp4, .caf, .aac
    // (ADTS frames), .wav, ...
    std::string path;
    // An FFmpeg encoder name: "aac" (libavcodec's own), "pcm_s16le", ...
    std::string codec = "aac";
    int rate = 44100;
    int channels = 1;
    double seconds = 0.5;
    double frequency = 440;
    // Of full scale.
    double level = 0.5;
    // MPEG-4 files: the sample tables ahead of the samples, as streaming
    // writers put them, instead of after them.
    bool tablesFirst = false;
    // CAF files: the decoder configuration (an MPEG-4 AudioSpecificConfig)
    // written in place of the encoder's, for the tests of damaged ones.
    std::vector<uint8_t> cafConfig;
    // AAC: the encoder's noise substitution, whose bands decode from a
    // random seed; off, the same packets decode to the same samples.
    bool noiseSubstitution = true;
};

// Returns "" on success, else what failed.
std::string writeTestSound(const TestSound& sound);

// Where a packet of the file's first sound stream lies, as FFmpeg's reader
// of its container finds it.
struct TestSoundPacket
{
    int64_t offset = 0;
    int size = 0;
};

// The packets in file order; empty when the file cannot be read.
std::vector<TestSoundPacket> testSoundPackets(const std::string& path);

} // namespace test
} // namespace kite
