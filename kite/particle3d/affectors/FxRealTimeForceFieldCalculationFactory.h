#pragma once
// The force field calculation that evaluates the noise at every request:
// the force is the noise's central difference at the mapped point.

#include "kite/particle3d/affectors/FxForceFieldCalculationFactory.h"

namespace kite {

class FxRealTimeForceFieldCalculationFactory : public FxForceFieldCalculationFactory
{
public:
    FxRealTimeForceFieldCalculationFactory();
    ~FxRealTimeForceFieldCalculationFactory() override;

    void generate(unsigned int forceFieldSize, unsigned short octaves, double frequency, double amplitude,
                  double persistence, const Vec3& worldSize) override;
    void determineForce(const Vec3& position, Vec3& force, float delta) override;
};

} // namespace kite
