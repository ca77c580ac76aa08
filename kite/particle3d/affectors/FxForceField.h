#pragma once
// A box of coherent noise forces placed in space: the corner with the
// smallest coordinates and a calculation that answers with the force at a
// point. Without a calculation every force is zero.

#include "kite/math/Vec3.h"

namespace kite {

class FxForceFieldCalculationFactory;

class FxForceField
{
public:
    enum ForceFieldType
    {
        FF_REALTIME_CALC = 0,
        FF_MATRIX_CALC = 1,
    };

    FxForceField();
    virtual ~FxForceField();
    FxForceField(const FxForceField&) = delete;
    FxForceField& operator=(const FxForceField&) = delete;

    // The box centred on position.
    virtual void initialise(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                            unsigned short octaves, double frequency, double amplitude, double persistence,
                            const Vec3& worldSize);
    // Makes the calculation for the type and generates it.
    virtual void initialise(ForceFieldType type, unsigned int forceFieldSize, unsigned short octaves,
                            double frequency, double amplitude, double persistence, const Vec3& worldSize);

    // Each setter stores the value and passes it to the calculation.
    virtual unsigned short getOctaves() const { return _octaves; }
    virtual void setOctaves(unsigned short octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return _forceFieldSize; }
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    virtual Vec3 getWorldSize() const { return _worldSize; }
    virtual void setWorldSize(const Vec3& worldSize);

    // The force at a world position; zero outside the box.
    void determineForce(const Vec3& position, Vec3& force, float delta);
    const Vec3& getForceFieldPositionBase() const { return _forceFieldPositionBase; }
    void setForceFieldPositionBase(const Vec3& base) { _forceFieldPositionBase = base; }
    ForceFieldType getForceFieldType() const { return _forceFieldType; }
    // Rebuilds the calculation when there is one.
    void setForceFieldType(const ForceFieldType& type);
    FxForceFieldCalculationFactory* getForceFieldCalculationFactory() const { return _forceFieldCalculationFactory; }

protected:
    // A new real-time calculation, or the present one for the matrix type
    // (which has no calculation of its own).
    FxForceFieldCalculationFactory* createForceFieldCalculationFactory(ForceFieldType type);

    unsigned short _octaves;
    double _frequency;
    double _amplitude;
    double _persistence;
    Vec3 _worldSize;
    unsigned int _forceFieldSize;
    FxForceFieldCalculationFactory* _forceFieldCalculationFactory;
    Vec3 _forceFieldPositionBase;
    ForceFieldType _forceFieldType;
};

} // namespace kite
