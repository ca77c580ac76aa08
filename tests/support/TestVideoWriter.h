#pragma once
// Writes small videos for the tests with FFmpeg's own encoders: every
// picture one solid colour from a list, optionally a sound track of a
// steady tone, so that what a player shows and plays can be checked.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kite {
namespace test {

struct TestVideo
{
    // The container follows the file's extension (.avi, .mkv, .mp4, ...).
    std::string path;
    // An FFmpeg encoder name: "mjpeg", "mpeg4", ...
    std::string codec = "mjpeg";
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    // One entry a picture, in order.
    std::vector<std::array<uint8_t, 3>> colours;
    // An FFmpeg sound encoder name ("pcm_s16le", "vorbis", ...); empty for none.
    std::string soundCodec;
};

// Returns "" on success, else what failed.
std::string writeTestVideo(const TestVideo& video);

} // namespace test
} // namespace kite
