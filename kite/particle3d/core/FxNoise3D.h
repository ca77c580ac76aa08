#pragma once
// Fractal noise: octaves of improved Perlin noise (quintic fade), each
// taken as its absolute value, at doubling frequencies and amplitudes
// scaled by the persistence.

namespace kite {

class FxNoise3D
{
public:
    FxNoise3D();
    virtual ~FxNoise3D();

    // Stores the settings and fills the permutation table.
    void initialise(unsigned short octaves, double frequency = 1.0, double amplitude = 1.0, double persistence = 1.0);
    // The sum over the octaves; 0 with no octave.
    double noise(double x, double y, double z) const;
    // One octave: |improved Perlin noise| at the point, 0 on lattice points.
    double genNoise(double x, double y, double z) const;

    unsigned short getOctaves() const { return _octaves; }
    double getFrequency() const { return _frequency; }
    double getAmplitude() const { return _amplitude; }
    double getPersistence() const { return _persistence; }

private:
    // The 256-entry table twice in a row, so that hashes need no wrap.
    int _p[512];
    unsigned short _octaves;
    double _frequency;
    double _amplitude;
    double _persistence;
};

} // namespace kite
