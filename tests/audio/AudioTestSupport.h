#pragma once
// Sound tests run without a sound card: engines open openal-soft's null
// backend, or a loopback device whose mix the test renders and measures.
#include "kite/audio/openal/CDSoundEngine.h"

#include <AL/alext.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace kite::test {

inline std::string audioFixture(const char* name)
{
    return std::string(KITE_TEST_DATA_DIR) + "/audio/" + name;
}

// Writes `seconds` of a 440 Hz sine at half scale through libsndfile, in a
// major | sub format such as SF_FORMAT_OGG | SF_FORMAT_VORBIS (given as
// floats: its MP3 writer takes those only).
inline bool writeSine(const std::string& path, int format, int rate, int channels, double seconds)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    const sf_count_t frames = sf_count_t(rate * seconds);
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        float value = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
        for (int c = 0; c < channels; ++c) {
            samples[size_t(i) * size_t(channels) + size_t(c)] = value;
        }
    }
    bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// Call before the first OpenAL device opens.
inline void useNullAudioBackend()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
}

// Engines created while it lives open a loopback device; render() mixes the
// next frames as stereo floats and gives the loudest sample, sounding() how
// many of them sound.
class LoopbackAudio
{
public:
    static constexpr int kRate = 44100;

    LoopbackAudio()
    {
        useNullAudioBackend();
        _open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        _render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        CDSoundEngine::setDeviceOpener(
            [this]() {
                _device = _open ? _open(nullptr) : nullptr;
                return _device;
            },
            {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, kRate, 0});
    }
    ~LoopbackAudio() { CDSoundEngine::setDeviceOpener(nullptr, {}); }

    bool available() const { return _open && _render; }

    // Mixes the next frames in short slices; gives the frames of the slices
    // louder than the level. A stream that runs dry for a moment adds no
    // length.
    int soundingFrames(int frames, float level)
    {
        constexpr int kSlice = 147;
        int sounding = 0;
        for (int done = 0; done < frames; done += kSlice) {
            const int slice = frames - done < kSlice ? frames - done : kSlice;
            sounding += render(slice) > level ? slice : 0;
        }
        return sounding;
    }

    // The loudest sample of the next frames (both channels), and the loudest
    // of each channel.
    float render(int frames, float* left = nullptr, float* right = nullptr)
    {
        std::vector<float> samples(size_t(frames) * 2);
        _render(_device, samples.data(), frames);
        float peak[2] = {0, 0};
        for (size_t i = 0; i < samples.size(); ++i) {
            peak[i & 1] = std::fmax(peak[i & 1], std::fabs(samples[i]));
        }
        if (left) {
            *left = peak[0];
        }
        if (right) {
            *right = peak[1];
        }
        return std::fmax(peak[0], peak[1]);
    }

    // Mixes the next frames in one update, as a late mixer catching up does,
    // and counts those louder than a hundredth of full scale.
    int sounding(int frames)
    {
        std::vector<float> samples(size_t(frames) * 2);
        _render(_device, samples.data(), frames);
        int loud = 0;
        for (size_t i = 0; i < samples.size(); i += 2) {
            loud += std::fmax(std::fabs(samples[i]), std::fabs(samples[i + 1])) > 0.01f;
        }
        return loud;
    }

private:
    LPALCLOOPBACKOPENDEVICESOFT _open = nullptr;
    LPALCRENDERSAMPLESSOFT _render = nullptr;
    ALCdevice* _device = nullptr;
};

} // namespace kite::test
