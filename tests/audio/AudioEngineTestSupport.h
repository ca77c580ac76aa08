#pragma once
// Sound files written by the id-based engine's tests: 16-bit sine waves of a
// chosen length, in a folder removed at the end.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace kite::test {

class SoundFolder
{
public:
    SoundFolder()
    {
        char name[] = "/tmp/kite_audio2_XXXXXX";
        _path = mkdtemp(name);
    }
    ~SoundFolder() { std::system(("rm -rf " + _path).c_str()); }

    // A wave file of `frames` frames of a 440 Hz sine at half scale.
    std::string wave(const std::string& name, int rate, int channels, uint32_t frames) const
    {
        std::string path = _path + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        uint32_t dataSize = frames * uint32_t(channels) * 2;
        auto u32 = [file](uint32_t v) { fwrite(&v, 4, 1, file); };
        auto u16 = [file](uint16_t v) { fwrite(&v, 2, 1, file); };
        fwrite("RIFF", 1, 4, file);
        u32(36 + dataSize);
        fwrite("WAVEfmt ", 1, 8, file);
        u32(16);
        u16(1);
        u16(uint16_t(channels));
        u32(uint32_t(rate));
        u32(uint32_t(rate * channels * 2));
        u16(uint16_t(channels * 2));
        u16(16);
        fwrite("data", 1, 4, file);
        u32(dataSize);
        std::vector<int16_t> samples(size_t(frames) * size_t(channels));
        for (uint32_t i = 0; i < frames; ++i) {
            int16_t value = int16_t(std::sin(2 * M_PI * 440.0 * i / rate) * 16000);
            for (int c = 0; c < channels; ++c) {
                samples[size_t(i) * size_t(channels) + size_t(c)] = value;
            }
        }
        if (!samples.empty()) {
            fwrite(samples.data(), 2, samples.size(), file);
        }
        fclose(file);
        return path;
    }

    const std::string& path() const { return _path; }

private:
    std::string _path;
};

} // namespace kite::test
