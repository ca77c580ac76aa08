/*
 * Finds the script translator that reads the properties of a given affector type. The single
 * method keeps one translator object for each type and a table that pairs type names with them,
 * then searches the table from the top. Objects and table live in the function itself, so they are
 * made at the first call and shared by later calls, whichever manager asks. A type is known here
 * only if it has both an object and a row.
 */
#include "kite/particle3d/affectors/FxAffectorManager.h"

// The translators of the affector types' own properties, by type name.
#include "kite/particle3d/script/FxBaseColliderTranslator.h"
#include "kite/particle3d/script/FxBaseForceAffectorTranslator.h"
#include "kite/particle3d/script/FxBoxColliderTranslator.h"
#include "kite/particle3d/script/FxAlignAffectorTranslator.h"
#include "kite/particle3d/script/FxCollisionAvoidanceAffectorTranslator.h"
#include "kite/particle3d/script/FxFlockCenteringAffectorTranslator.h"
#include "kite/particle3d/script/FxForceFieldAffectorTranslator.h"
#include "kite/particle3d/script/FxParticleFollowerTranslator.h"
#include "kite/particle3d/script/FxPathFollowerTranslator.h"
#include "kite/particle3d/script/FxPlaneColliderTranslator.h"
#include "kite/particle3d/script/FxSphereColliderTranslator.h"
#include "kite/particle3d/script/FxVelocityMatchingAffectorTranslator.h"
#include "kite/particle3d/script/FxGravityAffectorTranslator.h"
#include "kite/particle3d/script/FxInterParticleColliderTranslator.h"
#include "kite/particle3d/script/FxLineAffectorTranslator.h"
#include "kite/particle3d/script/FxLinearForceAffectorTranslator.h"
#include "kite/particle3d/script/FxRandomiserTranslator.h"
#include "kite/particle3d/script/FxScaleVelocityAffectorTranslator.h"
#include "kite/particle3d/script/FxColorAffectorTranslator.h"
#include "kite/particle3d/script/FxGeometryRotatorTranslator.h"
#include "kite/particle3d/script/FxJetAffectorTranslator.h"
#include "kite/particle3d/script/FxScaleAffectorTranslator.h"
#include "kite/particle3d/script/FxSineForceAffectorTranslator.h"
#include "kite/particle3d/script/FxTextureAnimatorTranslator.h"
#include "kite/particle3d/script/FxTextureRotatorTranslator.h"
#include "kite/particle3d/script/FxVortexAffectorTranslator.h"

#include <utility>

namespace kite {

// The returned pointer refers to an object owned by this function: a caller must not delete it,
// and may keep it until the program's statics are destroyed. Two requests for the same type get
// the same object, so anything a translator stores in itself carries over from one use to the
// next.
FxScriptTranslator* FxAffectorManager::getTranslator(const std::string& type) const
{
    // Being local statics, the translators are constructed in this order when control first passes
    // here, not at program start. The language makes that first construction happen once even if
    // several threads arrive together.
    static FxRandomiserTranslator randomiser;
    static FxBaseForceAffectorTranslator baseForce;
    static FxBaseColliderTranslator baseCollider;
    static FxBoxColliderTranslator boxCollider;
    static FxAlignAffectorTranslator align;
    static FxCollisionAvoidanceAffectorTranslator collisionAvoidance;
    static FxFlockCenteringAffectorTranslator flockCentering;
    static FxForceFieldAffectorTranslator forceField;
    static FxParticleFollowerTranslator particleFollower;
    static FxPathFollowerTranslator pathFollower;
    static FxPlaneColliderTranslator planeCollider;
    static FxSphereColliderTranslator sphereCollider;
    static FxVelocityMatchingAffectorTranslator velocityMatching;
    static FxGravityAffectorTranslator gravity;
    static FxInterParticleColliderTranslator interParticleCollider;
    static FxLineAffectorTranslator line;
    static FxLinearForceAffectorTranslator linearForce;
    static FxScaleVelocityAffectorTranslator scaleVelocity;
    static FxSineForceAffectorTranslator sineForce;
    static FxJetAffectorTranslator jet;
    static FxVortexAffectorTranslator vortex;
    static FxScaleAffectorTranslator scale;
    static FxColorAffectorTranslator colour;
    static FxTextureAnimatorTranslator textureAnimator;
    static FxTextureRotatorTranslator textureRotator;
    static FxGeometryRotatorTranslator geometryRotator;
    // The strings are the names that callers must pass, and they need not match the class names:
    // the two base translators answer to Dummy01 and Dummy02, and the colour one to Colour, though
    // its class spells it Color. A new type needs a static above and a row here; an object without
    // a row is never found.
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"Randomiser", &randomiser},
        {"Dummy01", &baseForce},
        {"Dummy02", &baseCollider},
        {"BoxCollider", &boxCollider},
        {"Align", &align},
        {"CollisionAvoidance", &collisionAvoidance},
        {"FlockCentering", &flockCentering},
        {"ForceField", &forceField},
        {"ParticleFollower", &particleFollower},
        {"PathFollower", &pathFollower},
        {"PlaneCollider", &planeCollider},
        {"SphereCollider", &sphereCollider},
        {"VelocityMatching", &velocityMatching},
        {"Gravity", &gravity},
        {"InterParticleCollider", &interParticleCollider},
        {"Line", &line},
        {"LinearForce", &linearForce},
        {"ScaleVelocity", &scaleVelocity},
        {"SineForce", &sineForce},
        {"Jet", &jet},
        {"Vortex", &vortex},
        {"Scale", &scale},
        {"Colour", &colour},
        {"TextureAnimator", &textureAnimator},
        {"TextureRotator", &textureRotator},
        {"GeometryRotator", &geometryRotator},
    };
    // The comparison is of whole strings and heeds case, so Scale does not catch ScaleVelocity,
    // and gravity does not find Gravity. The first matching row wins, so a repeated name further
    // down would have no effect.
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    // An unlisted type is not an error here; the caller gets null and must test for it before
    // using the result.
    return nullptr;
}

} // namespace kite
