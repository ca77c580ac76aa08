#pragma once
// How a force field answers with the force at a point: the noise and its
// settings, and the scale that maps the field's box onto the unit cube.

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxNoise3D.h"

namespace kite {

class FxForceFieldCalculationFactory
{
public:
    static const Vec3 DEFAULT_WORLDSIZE;

    FxForceFieldCalculationFactory();
    virtual ~FxForceFieldCalculationFactory();

    virtual void generate(unsigned int forceFieldSize, unsigned short octaves, double frequency, double amplitude,
                          double persistence, const Vec3& worldSize) = 0;
    // position is relative to the field's corner; force is zero outside.
    virtual void determineForce(const Vec3& position, Vec3& force, float delta) = 0;

    // Each setter stores the value and regenerates.
    virtual unsigned short getOctaves() const;
    virtual void setOctaves(unsigned short octaves);
    virtual double getFrequency() const;
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const;
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const;
    virtual void setPersistence(double persistence);
    // 1: no grid is held. Setting a size regenerates (0 is ignored).
    virtual unsigned int getForceFieldSize() const;
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    // The zero vector is ignored.
    virtual Vec3 getWorldSize() const;
    virtual void setWorldSize(const Vec3& worldSize);

    const Vec3& getMapScale() const { return _mapScale; }
    const Vec3& getMappedPosition() const { return _mappedPosition; }
    const FxNoise3D& getNoise() const { return _noise3D; }

protected:
    FxNoise3D _noise3D;
    unsigned short _octaves;
    double _frequency;
    double _amplitude;
    double _persistence;
    Vec3 _mapScale;
    Vec3 _worldSize;
    Vec3 _mappedPosition;
};

} // namespace kite
