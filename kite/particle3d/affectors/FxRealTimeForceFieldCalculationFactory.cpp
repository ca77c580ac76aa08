#include "kite/particle3d/affectors/FxRealTimeForceFieldCalculationFactory.h"

#include <cmath>
#include <limits>

namespace kite {

FxRealTimeForceFieldCalculationFactory::FxRealTimeForceFieldCalculationFactory() {}

FxRealTimeForceFieldCalculationFactory::~FxRealTimeForceFieldCalculationFactory() {}

void FxRealTimeForceFieldCalculationFactory::generate(unsigned int /*forceFieldSize*/, unsigned short octaves,
                                                      double frequency, double amplitude, double persistence,
                                                      const Vec3& worldSize)
{
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    _worldSize = worldSize;
    _noise3D.initialise(octaves, frequency, amplitude, persistence);
    // A zero size keeps the previous scale. A zero component alone maps
    // that axis to the box's corner rather than dividing by zero.
    if (worldSize == Vec3(0.f, 0.f, 0.f))
        return;
    _mapScale.set(worldSize.x != 0.f ? 1.f / worldSize.x : 0.f, worldSize.y != 0.f ? 1.f / worldSize.y : 0.f,
                  worldSize.z != 0.f ? 1.f / worldSize.z : 0.f);
}

void FxRealTimeForceFieldCalculationFactory::determineForce(const Vec3& position, Vec3& force, float delta)
{
    _mappedPosition.set(_mapScale.x * position.x, _mapScale.y * position.y, _mapScale.z * position.z);
    const Vec3& m = _mappedPosition;
    // Outside the box (NaN included): no force.
    if (!(m.x >= 0.f && m.x <= 1.f && m.y >= 0.f && m.y <= 1.f && m.z >= 0.f && m.z <= 1.f))
        return;
    const double x = m.x;
    const double y = m.y;
    const double z = m.z;
    const double fx = _noise3D.noise(m.x + delta, y, z) - _noise3D.noise(m.x - delta, y, z);
    const double fy = _noise3D.noise(x, m.y + delta, z) - _noise3D.noise(x, m.y - delta, z);
    const double fz = _noise3D.noise(x, y, m.z + delta) - _noise3D.noise(x, y, m.z - delta);
    // Settings so large that the noise overflows a float give no force
    // rather than an infinite or NaN one.
    const double limit = std::numeric_limits<float>::max();
    if (!(std::fabs(fx) <= limit && std::fabs(fy) <= limit && std::fabs(fz) <= limit))
        return;
    force.x = static_cast<float>(fx);
    force.y = static_cast<float>(fy);
    force.z = static_cast<float>(fz);
}

} // namespace kite
