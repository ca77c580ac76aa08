#pragma once
// Sound files of the kinds games ship and meet, written by FFmpeg at test
// time, each with FFmpeg's own decode of it: what both sound engines must
// give, from the start and from the places a player seeks to. Float, 8-bit,
// 24-bit and ADPCM waves; AAC whose edit list starts inside a packet, with
// a long priming, with a long stretch of packets that do not decode, and in
// ADTS; chained Ogg Vorbis files (the second stream of one has 6 channels
// and is cut short: the sound is its first stream); Ogg Vorbis and Opus
// files cut short.
// Mono at 48 kHz, the rate Opus decodes at; a sweep, so that every block of
// a file differs from every other.

#include <cstdint>
#include <string>
#include <vector>

namespace kite {
namespace test {

struct SoundFileCase
{
    std::string name;
    std::string path;
    int rate = 48000;
    int channels = 1;
    // FFmpeg's decode, as long as the file's sound: an MPEG-4 file's ends
    // where its edit list says (FFmpeg decodes the encoder's padding after
    // it too); a chained file's is each stream's decode in turn.
    std::vector<int16_t> reference;
    // How far a sample may lie from FFmpeg's: decoders of lossy codecs other
    // than FFmpeg's round their own way.
    int tolerance = 0;
    // Frames a player seeks to, compared from there on; the last is past
    // what the engines once got wrong, where there is such a place.
    std::vector<uint64_t> seeks;

    uint64_t frames() const { return reference.size() / size_t(channels); }
    double seconds() const { return double(frames()) / rate; }
};

// Writes the files into the folder; "" when all were written, else what
// failed.
std::string writeSoundFileCases(const std::string& folder, std::vector<SoundFileCase>* cases);

// The largest difference of the samples from the reference's, from frame
// `at` on (INT_MAX when the reference has fewer).
int soundDifference(const SoundFileCase& sound, uint64_t at, const int16_t* samples, uint64_t frames);

} // namespace test
} // namespace kite
