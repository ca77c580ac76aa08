#pragma once
// Base of the affectors that push particles with a force vector, added to
// the direction or averaged with it.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxBaseForceAffector : public FxAffector
{
public:
    enum ForceApplication
    {
        FA_AVERAGE = 0,
        FA_ADD = 1,
    };

    static const Vec3 DEFAULT_FORCE_VECTOR;

    void setForceVector(const Vec3& forceVector) { _forceAttributes.forceVector = forceVector; }
    const Vec3& getForceVector() const { return _forceAttributes.forceVector; }
    void setForceApplication(ForceApplication forceApplication) { _forceAttributes.forceApplication = forceApplication; }
    ForceApplication getForceApplication() const { return _forceAttributes.forceApplication; }

    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxBaseForceAffector();
    ~FxBaseForceAffector() override;

    // What a script sets on a force affector, copied whole to its copies. A
    // member rather than a base: it needs the affector's own ForceApplication.
    struct ForceAttributes
    {
        Vec3 forceVector {DEFAULT_FORCE_VECTOR};
        ForceApplication forceApplication = FA_ADD;
    };
    ForceAttributes _forceAttributes;
    Vec3 _scaledVector;
};

} // namespace kite
