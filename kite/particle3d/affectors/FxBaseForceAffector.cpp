/*
 * Keeps the force vector and how it is applied for the derived affectors; copying casts without a
 * check, so the target must be a force affector.
 */
#include "kite/particle3d/affectors/FxBaseForceAffector.h"

namespace kite {

const Vec3 FxBaseForceAffector::DEFAULT_FORCE_VECTOR(0.f, 0.f, 0.f);

FxBaseForceAffector::FxBaseForceAffector()
    : _scaledVector(0.f, 0.f, 0.f)
{
}

FxBaseForceAffector::~FxBaseForceAffector() {}

void FxBaseForceAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    static_cast<FxBaseForceAffector*>(affector)->_forceAttributes = _forceAttributes;
}

} // namespace kite
