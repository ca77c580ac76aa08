/*
 * Stores the noise settings and the box's corner, and owns the calculation object that yields the
 * forces. initialise obtains a calculation and generates it with the settings passed in;
 * determineForce then shifts a world position into the box's own coordinates and asks that
 * calculation. Until a calculation exists, the setters change stored values alone.
 */
#include "kite/particle3d/affectors/FxForceField.h"

#include "kite/particle3d/affectors/FxRealTimeForceFieldCalculationFactory.h"

#include <new>

namespace kite {

FxForceField::FxForceField()
    : _octaves(2)
    , _frequency(1.0)
    , _amplitude(1.0)
    , _persistence(1.0)
    , _worldSize(FxForceFieldCalculationFactory::DEFAULT_WORLDSIZE)
    , _forceFieldSize(64)
    , _forceFieldCalculationFactory(nullptr)
    , _forceFieldPositionBase(0.f, 0.f, 0.f)
    , _forceFieldType(FF_REALTIME_CALC)
{
}

FxForceField::~FxForceField()
{
    delete _forceFieldCalculationFactory;
}

void FxForceField::initialise(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                              unsigned short octaves, double frequency, double amplitude, double persistence,
                              const Vec3& worldSize)
{
    initialise(type, forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
    // The corner lies half a box below the centre on each axis: a centre at the origin and a world
    // size of 500 give a corner at -250 on all three.
    _forceFieldPositionBase = position - worldSize * 0.5f;
}

void FxForceField::initialise(ForceFieldType type, unsigned int forceFieldSize, unsigned short octaves,
                              double frequency, double amplitude, double persistence, const Vec3& worldSize)
{
    _forceFieldCalculationFactory = createForceFieldCalculationFactory(type);
    // The matrix type without a calculation in place yields null here, so nothing is generated and
    // forces stay zero.
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->generate(forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
}

FxForceFieldCalculationFactory* FxForceField::createForceFieldCalculationFactory(ForceFieldType type)
{
    _forceFieldType = type;
    if (type == FF_MATRIX_CALC)
        return _forceFieldCalculationFactory;
    auto* factory = new (std::nothrow) FxRealTimeForceFieldCalculationFactory();
    if (!factory)
        return _forceFieldCalculationFactory;
    // The old calculation goes only once its replacement exists, so a failed allocation leaves the
    // field working with the old one and the member never points at a deleted object.
    delete _forceFieldCalculationFactory;
    _forceFieldCalculationFactory = factory;
    return factory;
}

void FxForceField::determineForce(const Vec3& position, Vec3& force, float delta)
{
    // Cleared first, so that the caller gets a zero force rather than its previous value when
    // there is no calculation.
    force.set(0.f, 0.f, 0.f);
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->determineForce(position - _forceFieldPositionBase, force, delta);
}

void FxForceField::setForceFieldType(const ForceFieldType& type)
{
    _forceFieldType = type;
    // Before the first initialise only the type is recorded. Later, the real-time type builds a
    // new calculation, while the matrix type regenerates the present one.
    if (_forceFieldCalculationFactory)
        initialise(type, _forceFieldSize, _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

void FxForceField::setOctaves(unsigned short octaves)
{
    _octaves = octaves;
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->setOctaves(octaves);
}

void FxForceField::setFrequency(double frequency)
{
    _frequency = frequency;
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->setFrequency(frequency);
}

void FxForceField::setAmplitude(double amplitude)
{
    _amplitude = amplitude;
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->setAmplitude(amplitude);
}

void FxForceField::setPersistence(double persistence)
{
    _persistence = persistence;
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->setPersistence(persistence);
}

void FxForceField::setForceFieldSize(unsigned int forceFieldSize)
{
    _forceFieldSize = forceFieldSize;
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->setForceFieldSize(forceFieldSize);
}

void FxForceField::setWorldSize(const Vec3& worldSize)
{
    _worldSize = worldSize;
    if (_forceFieldCalculationFactory)
        _forceFieldCalculationFactory->setWorldSize(worldSize);
}

} // namespace kite
