/*
 * Computes smooth pseudo-random values in space by summing octaves of lattice gradient noise.
 * initialise stores the settings and fills the permutation table, and must run before noise is
 * useful: until then the table is all zeros and every lattice corner gets the same gradient. noise
 * then calls genNoise once per octave with rising frequency and changing weight.
 */
#include "kite/particle3d/core/FxNoise3D.h"

#include <cmath>

namespace kite {

namespace {

// The reference permutation of improved Perlin noise.
const int kFxNoise3DPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

inline double fxNoiseFade(double t)
{
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so neighbouring cells join
    // without visible creases.
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

inline double fxNoiseLerp(double t, double a, double b)
{
    return a + t * (b - a);
}

inline double fxNoiseGrad(int hash, double x, double y, double z)
{
    // The low four bits choose a gradient, and the result is its dot product with the offset from
    // the corner. Hash 20 gives h = 4, so u = x, v = z and the result is x + z; hash 3 gives -x -
    // y.
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

} // namespace

FxNoise3D::FxNoise3D()
    : _p()
    , _octaves(2)
    , _frequency(1.0)
    , _amplitude(1.0)
    , _persistence(1.0)
{
}

FxNoise3D::~FxNoise3D() {}

void FxNoise3D::initialise(unsigned short octaves, double frequency, double amplitude, double persistence)
{
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    for (int i = 0; i < 256; ++i) {
        _p[i] = kFxNoise3DPermutation[i];
        // The second copy spares a wrap on each nested lookup: an entry of at most 255 plus a
        // coordinate of at most 255, plus 1 for the next corner, reaches 511.
        _p[i + 256] = kFxNoise3DPermutation[i];
    }
}

double FxNoise3D::noise(double x, double y, double z) const
{
    double sum = 0.0;
    double frequency = _frequency;
    double amplitude = _amplitude;
    for (unsigned short i = 0; i < _octaves; ++i) {
        // Octaves whose frequency or weight overflowed add nothing (and no
        // infinity times 0).
        if (!std::isfinite(frequency) || !std::isfinite(amplitude))
            break;
        sum += amplitude * genNoise(frequency * x, frequency * y, frequency * z);
        // Each octave doubles the frequency and multiplies the weight by the persistence.
        // Frequency 1, amplitude 1 and persistence 0.5 give weights 1, 0.5, 0.25 at frequencies 1,
        // 2, 4. Zero octaves give 0.
        frequency *= 2.0;
        amplitude *= _persistence;
    }
    return sum;
}

double FxNoise3D::genNoise(double x, double y, double z) const
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double fz = std::floor(z);
    // Points beyond the int range (or NaN) have no lattice cell.
    if (!(std::fabs(fx) < 2147483647.0 && std::fabs(fy) < 2147483647.0 && std::fabs(fz) < 2147483647.0))
        return 0.0;
    // Masking makes the pattern repeat every 256 units. Using floor keeps negative input
    // continuous: -0.25 has floor -1, hence cell 255 and offset 0.75.
    const int X = static_cast<int>(fx) & 255;
    const int Y = static_cast<int>(fy) & 255;
    const int Z = static_cast<int>(fz) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fxNoiseFade(x);
    const double v = fxNoiseFade(y);
    const double w = fxNoiseFade(z);
    // Hashes x, then y, then z: the A values belong to the cell's lower x side and the B values to
    // the upper one. The +1 entries are the neighbours in y and later in z.
    const int A = _p[X] + Y;
    const int AA = _p[A] + Z;
    const int AB = _p[A + 1] + Z;
    const int B = _p[X + 1] + Y;
    const int BA = _p[B] + Z;
    const int BB = _p[B + 1] + Z;
    const double value = fxNoiseLerp(
        w,
        fxNoiseLerp(v, fxNoiseLerp(u, fxNoiseGrad(_p[AA], x, y, z), fxNoiseGrad(_p[BA], x - 1, y, z)),
                    fxNoiseLerp(u, fxNoiseGrad(_p[AB], x, y - 1, z), fxNoiseGrad(_p[BB], x - 1, y - 1, z))),
        fxNoiseLerp(v, fxNoiseLerp(u, fxNoiseGrad(_p[AA + 1], x, y, z - 1), fxNoiseGrad(_p[BA + 1], x - 1, y, z - 1)),
                    fxNoiseLerp(u, fxNoiseGrad(_p[AB + 1], x, y - 1, z - 1),
                                fxNoiseGrad(_p[BB + 1], x - 1, y - 1, z - 1))));
    // The absolute value folds negative noise upwards, per octave and before weighting. At
    // whole-number coordinates the offset is zero and so is the result.
    return std::fabs(value);
}

} // namespace kite
