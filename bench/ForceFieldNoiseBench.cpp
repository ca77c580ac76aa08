// Noise of the force field, ns per call: the engine's one-octave noise
// (FxNoise3D::genNoise, improved Perlin noise taken as its absolute value)
// and its two-octave sum (FxNoise3D::noise, the force field's default),
// against the floor measured in the same run: a plain improved-Perlin
// function written here, called once and twice in the same way. The points
// are the same 4096 pseudo-random points for all. Times are CPU times of the
// calling thread; compare the ratios BM_FxNoise3D_* / BM_PlainPerlin_*.

#include <benchmark/benchmark.h>

#include "kite/particle3d/core/FxNoise3D.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace kite;

namespace {

const int kNoiseBenchPoints = 4096;

struct NoiseBenchPoint
{
    double x, y, z;
};

const std::vector<NoiseBenchPoint>& noiseBenchPoints()
{
    static const std::vector<NoiseBenchPoint> points = [] {
        std::vector<NoiseBenchPoint> list;
        std::srand(7);
        for (int i = 0; i < kNoiseBenchPoints; ++i) {
            const double x = std::rand() / static_cast<double>(RAND_MAX) * 8.0 - 4.0;
            const double y = std::rand() / static_cast<double>(RAND_MAX) * 8.0 - 4.0;
            const double z = std::rand() / static_cast<double>(RAND_MAX) * 8.0 - 4.0;
            list.push_back({x, y, z});
        }
        return list;
    }();
    return points;
}

// The floor: the textbook improved noise, with its own permutation table
// (a shuffle of 0..255 doubled) and the absolute value at the end.
class PlainPerlin
{
public:
    PlainPerlin()
    {
        std::srand(3);
        for (int i = 0; i < 256; ++i)
            p[i] = i;
        for (int i = 255; i > 0; --i) {
            const int j = std::rand() % (i + 1);
            const int t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
        for (int i = 0; i < 256; ++i)
            p[256 + i] = p[i];
    }

    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double lerp(double t, double a, double b) { return a + t * (b - a); }
    static double grad(int hash, double x, double y, double z)
    {
        const int h = hash & 15;
        const double u = h < 8 ? x : y;
        const double v = h < 4 ? y : h == 12 || h == 14 ? x : z;
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    }

    double noise(double x, double y, double z) const
    {
        const int X = static_cast<int>(std::floor(x)) & 255;
        const int Y = static_cast<int>(std::floor(y)) & 255;
        const int Z = static_cast<int>(std::floor(z)) & 255;
        x -= std::floor(x);
        y -= std::floor(y);
        z -= std::floor(z);
        const double u = fade(x), v = fade(y), w = fade(z);
        const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
        const int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
        return std::fabs(
            lerp(w,
                 lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                      lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                 lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                      lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1)))));
    }

private:
    int p[512];
};

void BM_FxNoise3D_OneOctave(benchmark::State& state)
{
    FxNoise3D noise;
    noise.initialise(1);
    const std::vector<NoiseBenchPoint>& points = noiseBenchPoints();
    for (auto _ : state) {
        double sum = 0.0;
        for (const NoiseBenchPoint& q : points)
            sum += noise.genNoise(q.x, q.y, q.z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNoiseBenchPoints);
}
BENCHMARK(BM_FxNoise3D_OneOctave);

void BM_PlainPerlin_OneOctave(benchmark::State& state)
{
    const PlainPerlin perlin;
    const std::vector<NoiseBenchPoint>& points = noiseBenchPoints();
    for (auto _ : state) {
        double sum = 0.0;
        for (const NoiseBenchPoint& q : points)
            sum += perlin.noise(q.x, q.y, q.z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNoiseBenchPoints);
}
BENCHMARK(BM_PlainPerlin_OneOctave);

void BM_FxNoise3D_TwoOctaves(benchmark::State& state)
{
    FxNoise3D noise;
    noise.initialise(2, 1.0, 1.0, 3.0);
    const std::vector<NoiseBenchPoint>& points = noiseBenchPoints();
    for (auto _ : state) {
        double sum = 0.0;
        for (const NoiseBenchPoint& q : points)
            sum += noise.noise(q.x, q.y, q.z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNoiseBenchPoints);
}
BENCHMARK(BM_FxNoise3D_TwoOctaves);

void BM_PlainPerlin_TwoOctaves(benchmark::State& state)
{
    const PlainPerlin perlin;
    const std::vector<NoiseBenchPoint>& points = noiseBenchPoints();
    for (auto _ : state) {
        double sum = 0.0;
        for (const NoiseBenchPoint& q : points)
            sum += perlin.noise(q.x, q.y, q.z) + 3.0 * perlin.noise(2 * q.x, 2 * q.y, 2 * q.z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNoiseBenchPoints);
}
BENCHMARK(BM_PlainPerlin_TwoOctaves);

} // namespace
