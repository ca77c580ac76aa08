// The id-based audio engine: time from play2d of a file not yet decoded to
// its first sound, and decoding throughput of a 60-second file against
// libsndfile's read of the same file and a plain read of its bytes (the
// floors), in the same run.
#include "kite/audio/AudioDecoder.h"
#include "kite/audio/AudioEngine.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kite::experimental::AudioDecoder;
using kite::experimental::AudioEngine;

std::string writeSine(const std::string& name, uint32_t frames)
{
    std::string path = "/tmp/kite_bench_" + std::to_string(getpid()) + "_" + name;
    FILE* file = fopen(path.c_str(), "wb");
    uint32_t dataSize = frames * 4;
    uint32_t header[] = {0x46464952, 36 + dataSize, 0x45564157, 0x20746d66, 16, 0x00020001, 44100, 44100 * 4,
                         0x00100004, 0x61746164, dataSize};
    fwrite(header, sizeof(header), 1, file);
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = int16_t(std::sin(double(i / 2) * 0.0627) * 16000);
    }
    fwrite(samples.data(), 2, samples.size(), file);
    fclose(file);
    return path;
}

void BM_AudioTimeToFirstSound(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string path = writeSine("first.wav", 262144); // 1 MiB of PCM
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    for (auto _ : state) {
        int id = AudioEngine::play2d(path);
        while (AudioEngine::getState(id) != AudioEngine::AudioInstancePlaying) {
            scheduler->update(0.0f);
        }
        state.PauseTiming();
        AudioEngine::uncache(path);
        state.ResumeTiming();
    }
    AudioEngine::end();
    std::remove(path.c_str());
}
BENCHMARK(BM_AudioTimeToFirstSound)->Unit(benchmark::kMillisecond);

const uint32_t kSixtySeconds = 44100 * 60;

void BM_AudioDecode60s(benchmark::State& state)
{
    std::string path = writeSine("decode.wav", kSixtySeconds);
    std::vector<int16_t> block(4410 * 2);
    for (auto _ : state) {
        AudioDecoder file;
        file.open(path);
        while (file.read(block.data(), 4410) != 0) {
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSixtySeconds * 4);
    std::remove(path.c_str());
}
BENCHMARK(BM_AudioDecode60s)->Unit(benchmark::kMillisecond);

// The floor: the same file's bytes read in the same block size.
void BM_AudioDecode60sFloorPlainRead(benchmark::State& state)
{
    std::string path = writeSine("floor.wav", kSixtySeconds);
    std::vector<char> block(4410 * 4);
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "rb");
        while (fread(block.data(), 1, block.size(), file) != 0) {
        }
        fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSixtySeconds * 4);
    std::remove(path.c_str());
}
BENCHMARK(BM_AudioDecode60sFloorPlainRead)->Unit(benchmark::kMillisecond);

// libsndfile reading the same file as 16-bit samples in the same block size.
void BM_AudioDecode60sSndfile(benchmark::State& state)
{
    std::string path = writeSine("sndfile.wav", kSixtySeconds);
    std::vector<short> block(4410 * 2);
    for (auto _ : state) {
        SF_INFO info {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("libsndfile cannot open the file");
            break;
        }
        while (sf_readf_short(file, block.data(), 4410) > 0) {
        }
        sf_close(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSixtySeconds * 4);
    std::remove(path.c_str());
}
BENCHMARK(BM_AudioDecode60sSndfile)->Unit(benchmark::kMillisecond);

} // namespace
