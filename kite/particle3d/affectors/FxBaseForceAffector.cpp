#include "kite/particle3d/affectors/FxBaseForceAffector.h"

namespace kite {

const Vec3 FxBaseForceAffector::DEFAULT_FORCE_VECTOR(0.f, 0.f, 0.f);

FxBaseForceAffector::FxBaseForceAffector()
    : _forceVector(DEFAULT_FORCE_VECTOR)
    , _scaledVector(0.f, 0.f, 0.f)
    , _forceApplication(FA_ADD)
{
}

FxBaseForceAffector::~FxBaseForceAffector() {}

void FxBaseForceAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* force = static_cast<FxBaseForceAffector*>(affector);
    force->_forceVector = _forceVector;
    force->_forceApplication = _forceApplication;
}

} // namespace kite
