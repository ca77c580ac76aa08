/*
 * Keeps the noise settings shared by force calculations and has the derived class rebuild its
 * result whenever one changes. Each accepted change ends in generate, which receives the complete
 * set of settings, not just the new one.
 */
#include "kite/particle3d/affectors/FxForceFieldCalculationFactory.h"

namespace kite {

const Vec3 FxForceFieldCalculationFactory::DEFAULT_WORLDSIZE(500.f, 500.f, 500.f);

// Nothing is generated here, since generate is pure virtual and cannot be dispatched to a derived
// class during base construction.
FxForceFieldCalculationFactory::FxForceFieldCalculationFactory()
    : _octaves(2)
    , _frequency(1.0)
    , _amplitude(1.0)
    , _persistence(1.0)
    , _mapScale(0.f, 0.f, 0.f)
    , _worldSize(DEFAULT_WORLDSIZE)
    , _mappedPosition(0.f, 0.f, 0.f)
{
}

FxForceFieldCalculationFactory::~FxForceFieldCalculationFactory() {}

unsigned short FxForceFieldCalculationFactory::getOctaves() const
{
    return _octaves;
}

void FxForceFieldCalculationFactory::setOctaves(unsigned short octaves)
{
    _octaves = octaves;
    // The size comes from the virtual getter, so a subclass that overrides it regenerates with its
    // own size.
    generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

double FxForceFieldCalculationFactory::getFrequency() const
{
    return _frequency;
}

void FxForceFieldCalculationFactory::setFrequency(double frequency)
{
    _frequency = frequency;
    generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

double FxForceFieldCalculationFactory::getAmplitude() const
{
    return _amplitude;
}

void FxForceFieldCalculationFactory::setAmplitude(double amplitude)
{
    _amplitude = amplitude;
    generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

double FxForceFieldCalculationFactory::getPersistence() const
{
    return _persistence;
}

void FxForceFieldCalculationFactory::setPersistence(double persistence)
{
    _persistence = persistence;
    generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

unsigned int FxForceFieldCalculationFactory::getForceFieldSize() const
{
    return 1;
}

void FxForceFieldCalculationFactory::setForceFieldSize(unsigned int forceFieldSize)
{
    // The size is handed to generate but not stored here. With the base getter, a later setOctaves
    // therefore passes 1 again, even after a size of 64.
    if (forceFieldSize != 0)
        generate(forceFieldSize, _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

Vec3 FxForceFieldCalculationFactory::getWorldSize() const
{
    return _worldSize;
}

void FxForceFieldCalculationFactory::setWorldSize(const Vec3& worldSize)
{
    // Returning before the store keeps the previous size for later calls to generate.
    if (worldSize == Vec3(0.f, 0.f, 0.f))
        return;
    _worldSize = worldSize;
    generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

} // namespace kite
