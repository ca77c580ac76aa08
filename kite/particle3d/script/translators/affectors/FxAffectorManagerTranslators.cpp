/*
 * Finds the translator that reads an affector type's own properties, given the type name from a
 * script. One shared instance of each translator class lives inside the lookup function, and a
 * constant table ties names to those instances. The table is searched from the top, and a name
 * without a row yields null. Because repeated lookups of one name return the same object, anything
 * a translator stores in itself is shared by all the sections it handles.
 */
#include "kite/particle3d/affectors/FxAffectorManager.h"

// The translators of the affector types' own properties, by type name.
#include "kite/particle3d/script/translators/affectors/FxBaseColliderTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxBaseForceAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxBoxColliderTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxAlignAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxCollisionAvoidanceAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxFlockCenteringAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxForceFieldAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxParticleFollowerTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxPathFollowerTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxPlaneColliderTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxSphereColliderTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxVelocityMatchingAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxGravityAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxInterParticleColliderTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxLineAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxLinearForceAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxRandomiserTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxScaleVelocityAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxColorAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxGeometryRotatorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxJetAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxScaleAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxSineForceAffectorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxTextureAnimatorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxTextureRotatorTranslator.h"
#include "kite/particle3d/script/translators/affectors/FxVortexAffectorTranslator.h"

#include <utility>

namespace kite {

// The result does not depend on the manager object it is called on. The returned pointer refers to
// a static, so the caller must not delete it and may keep it until the program shuts down.
FxScriptTranslator* FxAffectorManager::getTranslator(const std::string& type) const
{
    // These statics are constructed on the first call, in the order written and before the table
    // that points at them. The language guarantees that this happens once, even if several threads
    // make the first call together.
    static FxRandomiserTranslator randomiser;
    // Found under the key "Dummy01", not under a name resembling its class; the base collider
    // translator below is likewise keyed "Dummy02".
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
    // The key follows this variable's spelling and not the class's: "Colour" finds it, while
    // "Color" matches no row and gives null.
    static FxColorAffectorTranslator colour;
    static FxTextureAnimatorTranslator textureAnimator;
    static FxTextureRotatorTranslator textureRotator;
    static FxGeometryRotatorTranslator geometryRotator;
    // A new affector type needs both a static above and a row here; without the row its translator
    // can never be returned. The keys are what scripts must spell, so renaming one stops existing
    // scripts from finding that translator.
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
    // std::string's == compares the characters, not the pointers, and is case-sensitive: "Gravity"
    // is found, "gravity" is not. The first match wins, so a second row with the same key would
    // never be reached.
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    // Callers need to test for this before passing the result to translateSectionChildren, which
    // calls its type translator without a null check.
    return nullptr;
}

} // namespace kite
