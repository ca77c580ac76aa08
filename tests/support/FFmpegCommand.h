#pragma once
// FFmpeg's command line at test time: it writes the media files the tests
// read, and its decode of a sound file, by FFmpeg's own decoders, is what a
// decoder of ours is checked against.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kite {
namespace test {

// What the shell command prints, and whether it succeeded.
inline bool commandText(const std::string& command, std::string* said)
{
    said->clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe))
        *said += buffer;
    return pclose(pipe) == 0;
}

// Runs ffmpeg quietly with the arguments; "" when it succeeded, else what it
// said.
inline std::string runFFmpeg(const std::string& arguments)
{
    std::string said;
    return commandText("ffmpeg -nostdin -v error -y " + arguments + " 2>&1", &said) ? "" : "ffmpeg " + arguments + ": " + said;
}

// FFmpeg's decode of the file's sound as interleaved 16-bit samples at the
// file's own rate and channel count, after the filters (`-af`) when given;
// "" when it succeeded, else what failed.
inline std::string ffmpegDecode(const std::string& path, std::vector<int16_t>* samples, const std::string& filters = "")
{
    samples->clear();
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' " + (filters.empty() ? "" : "-af " + filters + " ")
        + "-f s16le - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "cannot run ffmpeg";
    int16_t block[4096];
    for (size_t got; (got = fread(block, sizeof(int16_t), 4096, pipe)) > 0;)
        samples->insert(samples->end(), block, block + got);
    return pclose(pipe) == 0 ? "" : "ffmpeg cannot decode " + path;
}

// What ffprobe tells of the file's first sound stream (an entry such as
// "duration"); "" when it tells nothing.
inline std::string ffprobeSound(const std::string& path, const std::string& entry)
{
    std::string said;
    commandText("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry
                    + " -of default=noprint_wrappers=1:nokey=1 '" + path + "' 2>/dev/null",
                &said);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    return said;
}

} // namespace test
} // namespace kite
