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

    void setForceVector(const Vec3& forceVector) { _forceVector = forceVector; }
    const Vec3& getForceVector() const { return _forceVector; }
    void setForceApplication(ForceApplication forceApplication) { _forceApplication = forceApplication; }
    ForceApplication getForceApplication() const { return _forceApplication; }

    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxBaseForceAffector();
    ~FxBaseForceAffector() override;

    Vec3 _forceVector;
    Vec3 _scaledVector;
    ForceApplication _forceApplication;
};

} // namespace kite
