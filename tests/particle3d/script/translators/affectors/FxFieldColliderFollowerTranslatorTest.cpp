// The type translators of the force field, the sphere and plane colliders
// and the flocking and following affectors: each keyword and its synonym,
// values of the wrong form or not finite, and the manager's table.

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/affectors/FxAlignAffector.h"
#include "kite/particle3d/affectors/FxBoxCollider.h"
#include "kite/particle3d/affectors/FxCollisionAvoidanceAffector.h"
#include "kite/particle3d/affectors/FxForceFieldAffector.h"
#include "kite/particle3d/affectors/FxParticleFollower.h"
#include "kite/particle3d/affectors/FxPathFollower.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/translators/FxScriptTranslator.h"
#include "kite/particle3d/affectors/FxSphereCollider.h"
#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"

#include "kite/base/AutoreleasePool.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using kite::FxAbstractNode;
using kite::FxAbstractNodeList;
using kite::FxAbstractNodeType;
using kite::FxObjectAbstractNode;
using kite::FxScriptTranslator;
using kite::Ref;
using kite::Vec3;

// Compiles short script sections written to scratch files, hands their properties one by one to
// the translator the affector manager gives for the type, and checks both the answers and the
// values the affector ends up with. A row of the case table names the type, the body, the expected
// answers and a check on the affector. The fixture's compile() turns type and body into a section
// node, and translate() puts the affector in that node's context before any property is
// translated, since a property without that object is refused. The last test goes on to prepare()
// the affector and compares its pushes with one set up in code.
struct FxFieldColliderCase
{
    // Serves as the section's type in the script and as the key for both createAffector() and
    // getTranslator(), so it has to be spelled exactly as the manager knows it.
    const char* type;
    const char* body; // one property a line
    // One answer per line of body, in script order. The whole vector is compared, so a missing or
    // extra entry fails the row. It must not be empty: the test reads the first entry to decide
    // whether the wrong-type check applies.
    std::vector<bool> answers;
    // Run on the affector after all properties were translated. Null where the answers alone are
    // tested, as for FlockCentering.
    std::function<bool(Ref*)> check;
};

// Turns a check on a concrete affector type into one on Ref*, so that rows for different types fit
// in one table. T is deduced from the std::function argument, which a bare lambda would not allow;
// that is why the table wraps each lambda in an alias such as Field or Sphere.
template <typename T>
std::function<bool(Ref*)> fxFieldColliderCheck(std::function<bool(T*)> check)
{
    // The check is captured by copy because the returned function outlives the parameter. An
    // object of another type makes the cast null and the answer false, so the row fails without
    // the check touching it.
    return [check](Ref* object) {
        auto* typed = dynamic_cast<T*>(object);
        return typed && check(typed);
    };
}

// Holds what the tests share: a scratch folder for the scripts, a running file number, and the two
// steps from script text to translator answers. Affectors and translators are fetched by the tests
// themselves, so a section can be tried with different objects.
class FxFieldColliderFollowerTranslatorTest : public ::testing::Test
{
protected:
    // The script's one affector section, compiled.
    FxObjectAbstractNode* compile(const std::string& type, const std::string& body)
    {
        // The counter gives each section its own file, s0.pu, then s1.pu and so on, so a test that
        // compiles many sections never writes over an earlier one. The line break after body ends
        // the last property before the closing brace.
        const std::string path = _scratch.write("s" + std::to_string(_files++) + ".pu", "affector " + type + "\n{\n" + body + "\n}\n");
        // Needed only because compile() takes the flag as an argument; its value is not read here.
        bool first = false;
        const FxAbstractNodeList* nodes = kite::FxScriptCompiler::Instance()->compile(path, first);
        // No list, an empty list and a first node that is not an object all come back as null,
        // which the callers assert on. The type test also has to precede the static_cast below,
        // which checks nothing at run time.
        if (!nodes || nodes->empty() || nodes->front()->type != FxAbstractNodeType::Object)
            return nullptr;
        return static_cast<FxObjectAbstractNode*>(nodes->front());
    }

    // Every property of the section handed to the type's translator with
    // object as the section's object; the answers in order.
    std::vector<bool> translate(FxObjectAbstractNode* section, Ref* object, FxScriptTranslator* translator)
    {
        std::vector<bool> answers;
        // Set before the loop, since the translators refuse a property whose section has no
        // object. It still points to the object on return, so callers reset it when they are done.
        section->context = object;
        for (FxAbstractNode* child : section->children)
            answers.push_back(translator->translateChildProperty(kite::FxScriptCompiler::Instance(), child));
        return answers;
    }

    // First of these members, so it is constructed before the others and destroyed after them, and
    // it spans the whole test body. The tests create affectors and never release them explicitly.
    kite::AutoreleasePool _pool {"FxFieldColliderFollowerTranslatorTest"};
    kite::test::ScratchFolder _scratch {"/tmp/kite-fxfieldcollider-XXXXXX"};
    // Starts at 0 in each test, because gtest builds a new fixture object for every one.
    int _files = 0;
};

// Runs each row through compile, translate and check, then repeats the row's section with no
// object and with an affector of another type, both of which must be refused.
TEST_F(FxFieldColliderFollowerTranslatorTest, KeywordsSynonymsAndBadValues)
{
    using kite::FxBaseCollider;
    using kite::FxForceField;
    using kite::FxForceFieldAffector;
    using kite::FxParticleFollower;
    using kite::FxPathFollower;
    using kite::FxPlaneCollider;
    using kite::FxSphereCollider;
    using Field = std::function<bool(FxForceFieldAffector*)>;
    using Sphere = std::function<bool(FxSphereCollider*)>;
    using Plane = std::function<bool(FxPlaneCollider*)>;
    using Follower = std::function<bool(FxParticleFollower*)>;
    using Path = std::function<bool(FxPathFollower*)>;
    using Align = std::function<bool(kite::FxAlignAffector*)>;
    using Avoidance = std::function<bool(kite::FxCollisionAvoidanceAffector*)>;
    using Matching = std::function<bool(kite::FxVelocityMatchingAffector*)>;
    using Box = std::function<bool(kite::FxBoxCollider*)>;

    // Some rows pin down conversions. Octaves keep 16 bits: 70000 is accepted and becomes 70000 -
    // 65536 = 4464. "octaves 1.5" is cut to 1, and the refused "octaves x" after it leaves that 1
    // in place. When a keyword or its synonym is repeated, the later accepted value wins. "yes" is
    // accepted as a flag value but ends up false. 1e39 is above the largest float, about 3.4e38,
    // and is refused like inf, even for frequency. Rows with refused values compare against the
    // affector's defaults, such as a radius of 100.
    const FxFieldColliderCase cases[] = {
        {"ForceField", "forcefield_type matrix", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getForceFieldType() == FxForceField::FF_MATRIX_CALC; }))},
        {"ForceField", "forcefield_type matrix\nforcefield_type realtime", {true, true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getForceFieldType() == FxForceField::FF_REALTIME_CALC; }))},
        {"ForceField", "forcefield_type grid", {false}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getForceFieldType() == FxForceField::FF_REALTIME_CALC; }))},
        {"ForceField", "delta 0.25", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getDelta() == 0.25f; }))},
        {"ForceField", "force 50", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getScaleForce() == 50.f; }))},
        {"ForceField", "octaves 70000", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getOctaves() == 70000 % 65536; }))},
        {"ForceField", "octaves 1.5\noctaves x", {true, false}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getOctaves() == 1; }))},
        {"ForceField", "frequency 3\namplitude 4\npersistence 0.5", {true, true, true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getFrequency() == 3.0 && f->getAmplitude() == 4.0 && f->getPersistence() == 0.5; }))},
        {"ForceField", "forcefield_size 16", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getForceFieldSize() == 16u; }))},
        {"ForceField", "worldsize 10 20 30", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getWorldSize() == Vec3(10, 20, 30); }))},
        {"ForceField", "worldsize 10 20\nworldsize 1 2 3 4", {false, false}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getWorldSize() == FxForceFieldAffector::DEFAULT_WORLDSIZE; }))},
        {"ForceField", "ignore_negative_x true\nignore_negative_y true\nignore_negative_z yes", {true, true, true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getIgnoreNegativeX() && f->getIgnoreNegativeY() && !f->getIgnoreNegativeZ(); }))},
        {"ForceField", "movement 0 5 0", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getMovement() == Vec3(0, 5, 0) && f->isMovementSet(); }))},
        {"ForceField", "movement_frequency 0", {true}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getMovementFrequency() == 0.f && !f->isMovementSet(); }))},
        // Values that are not finite numbers are refused.
        {"ForceField", "delta nan\nforce inf\nfrequency 1e39\nworldsize 1 nan 1\nmovement -inf 0 0", {false, false, false, false, false}, fxFieldColliderCheck(Field([](FxForceFieldAffector* f) { return f->getDelta() == 1.f && f->getScaleForce() == 400.f && f->getFrequency() == 1.0 && f->getWorldSize() == FxForceFieldAffector::DEFAULT_WORLDSIZE && f->getMovement() == FxForceFieldAffector::DEFAULT_MOVEMENT; }))},
        {"ForceField", "Delta 1\nradius 3", {false, false}, nullptr},

        {"SphereCollider", "radius 20", {true}, fxFieldColliderCheck(Sphere([](FxSphereCollider* s) { return s->getRadius() == 20.f && s->getSphere().getRadius() == 20.f; }))},
        {"SphereCollider", "sphere_collider_radius 0", {true}, fxFieldColliderCheck(Sphere([](FxSphereCollider* s) { return s->getRadius() == 0.f; }))},
        {"SphereCollider", "radius big\nradius 1 2\nradius nan", {false, false, false}, fxFieldColliderCheck(Sphere([](FxSphereCollider* s) { return s->getRadius() == 100.f; }))},
        {"SphereCollider", "inner_collision true", {true}, fxFieldColliderCheck(Sphere([](FxSphereCollider* s) { return s->isInnerCollision(); }))},
        {"SphereCollider", "inner_collision", {false}, fxFieldColliderCheck(Sphere([](FxSphereCollider* s) { return !s->isInnerCollision(); }))},
        // The shared collider properties go to the base collider translator.
        {"SphereCollider", "collision_friction 0.5\nbouncyness 0.25\nintersection box\ncollision_type flow", {true, true, true, true}, fxFieldColliderCheck(Sphere([](FxSphereCollider* s) { return s->getFriction() == 0.5f && s->getBouncyness() == 0.25f && s->getIntersectionType() == FxBaseCollider::IT_BOX && s->getCollisionType() == FxBaseCollider::CT_FLOW; }))},
        {"SphereCollider", "collision_type none\nfriction inf\nbox_width 3\nnormal 0 1 0", {false, false, false, false}, fxFieldColliderCheck(Sphere([](FxSphereCollider* s) { return s->getCollisionType() == FxBaseCollider::CT_BOUNCE && s->getFriction() == 0.f; }))},

        {"PlaneCollider", "normal 0 1 0", {true}, fxFieldColliderCheck(Plane([](FxPlaneCollider* p) { return p->getNormal() == Vec3(0, 1, 0); }))},
        // A normal is kept as a unit vector.
        {"PlaneCollider", "plane_collider_normal 0 0 -4", {true}, fxFieldColliderCheck(Plane([](FxPlaneCollider* p) { return p->getNormal() == Vec3(0, 0, -1); }))},
        {"PlaneCollider", "normal 0 1\nnormal 0 up 0\nnormal 0 nan 1", {false, false, false}, fxFieldColliderCheck(Plane([](FxPlaneCollider* p) { return p->getNormal() == Vec3(0, 0, 0); }))},
        {"PlaneCollider", "friction 0.75\ncollision_type flow\nradius 3", {true, true, false}, fxFieldColliderCheck(Plane([](FxPlaneCollider* p) { return p->getFriction() == 0.75f && p->getCollisionType() == FxBaseCollider::CT_FLOW; }))},

        {"BoxCollider", "box_width 1e39\nbouncyness nan", {false, false}, fxFieldColliderCheck(Box([](kite::FxBoxCollider* b) { return b->getWidth() == 100.f && b->getBouncyness() == 1.f; }))},

        {"Align", "resize true", {true}, fxFieldColliderCheck(Align([](kite::FxAlignAffector* a) { return a->isResize(); }))},
        {"Align", "resize true\nalign_aff_resize no", {true, true}, fxFieldColliderCheck(Align([](kite::FxAlignAffector* a) { return !a->isResize(); }))},
        {"Align", "resize\nradius 3", {false, false}, nullptr},

        {"CollisionAvoidance", "avoidance_radius 7", {true}, fxFieldColliderCheck(Avoidance([](kite::FxCollisionAvoidanceAffector* a) { return a->getRadius() == 7.f; }))},
        {"CollisionAvoidance", "radius 7\navoidance_radius wide", {false, false}, fxFieldColliderCheck(Avoidance([](kite::FxCollisionAvoidanceAffector* a) { return a->getRadius() == 100.f; }))},
        {"VelocityMatching", "radius 8", {true}, fxFieldColliderCheck(Matching([](kite::FxVelocityMatchingAffector* a) { return a->getRadius() == 8.f; }))},
        {"VelocityMatching", "velocity_matching_radius 9", {true}, fxFieldColliderCheck(Matching([](kite::FxVelocityMatchingAffector* a) { return a->getRadius() == 9.f; }))},
        {"VelocityMatching", "avoidance_radius 8\nradius inf", {false, false}, fxFieldColliderCheck(Matching([](kite::FxVelocityMatchingAffector* a) { return a->getRadius() == 100.f; }))},
        {"FlockCentering", "radius 8\nresize true", {false, false}, nullptr},

        {"ParticleFollower", "min_distance 2\nfollower_max_distance 30", {true, true}, fxFieldColliderCheck(Follower([](FxParticleFollower* f) { return f->getMinDistance() == 2.f && f->getMaxDistance() == 30.f; }))},
        {"ParticleFollower", "follower_min_distance 3\nmax_distance 40", {true, true}, fxFieldColliderCheck(Follower([](FxParticleFollower* f) { return f->getMinDistance() == 3.f && f->getMaxDistance() == 40.f; }))},
        {"ParticleFollower", "min_distance\nmax_distance 1 2\nmax_distance nan", {false, false, false}, fxFieldColliderCheck(Follower([](FxParticleFollower* f) { return f->getMinDistance() == 10.f && f->getMaxDistance() == FxParticleFollower::DEFAULT_MAX_DISTANCE; }))},

        // Each point is appended in script order; a malformed one is skipped.
        {"PathFollower", "path_follower_point 1 2 3\npath_follower_point 4 5\npath_follower_point 4 5 6\npath_follower_point inf 0 0\npoint 7 8 9", {true, false, true, false, false},
         fxFieldColliderCheck(Path([](FxPathFollower* p) { return p->getNumPoints() == 2 && p->getPoint(0) == Vec3(1, 2, 3) && p->getPoint(1) == Vec3(4, 5, 6); }))},
    };

    for (const FxFieldColliderCase& c : cases) {
        // Adds the type and body to any failure reported during this pass; without it, a failed
        // expectation would not tell which row it came from.
        SCOPED_TRACE(std::string(c.type) + ": " + c.body);
        FxObjectAbstractNode* section = compile(c.type, c.body);
        ASSERT_NE(nullptr, section);
        // Created anew for each row: the checks that a refused value leaves the default in place
        // would fail if settings carried over from an earlier row.
        Ref* object = kite::FxAffectorManager::Instance()->createAffector(c.type);
        FxScriptTranslator* translator = kite::FxAffectorManager::Instance()->getTranslator(c.type);
        // A failed ASSERT leaves the whole test, not just this row, which keeps the null pointer
        // from being used below.
        ASSERT_NE(nullptr, object);
        ASSERT_NE(nullptr, translator);
        // Has to come before the check, as translating is what stores the script's values in the
        // object. Comparing the vectors covers the number of properties as well as each answer.
        EXPECT_EQ(c.answers, translate(section, object, translator));
        // A row's nullptr makes an empty std::function, and calling one throws
        // std::bad_function_call.
        if (c.check)
            EXPECT_TRUE(c.check(object));
        // A section without an object, or with another type's, is left alone.
        EXPECT_FALSE(translator->translateChildObject(nullptr, section));
        // Takes away the object translate() left there, so even a property that was accepted a
        // moment ago must now be refused.
        section->context = nullptr;
        EXPECT_FALSE(translator->translateChildProperty(nullptr, section->children.front()));
        // Every type but Align is tried with an Align affector; Align itself gets a Jet, since its
        // own kind would be the right object.
        section->context = kite::FxAffectorManager::Instance()->createAffector(c.type == std::string("Align") ? "Jet" : "Align");
        // Only a property that was accepted with the right object says something here. For a row
        // starting with "radius big" the refusal would come from the value and prove nothing about
        // the object's type.
        if (c.answers.front())
            EXPECT_FALSE(translator->translateChildProperty(nullptr, section->children.front()));
        // Leaves the section without a pointer to this row's affector.
        section->context = nullptr;
    }
}

// Checks the manager's lookup from script type to translator: the class behind each name, the same
// object on repeated calls, and null for names it does not hold.
TEST_F(FxFieldColliderFollowerTranslatorTest, ManagerHasOneTranslatorPerType)
{
    // Script type on the left, translator class without its namespace on the right. The length of
    // the right-hand name goes into the expected mangled name, so it must match the class exactly.
    const std::pair<const char*, const char*> rows[] = {
        {"ForceField", "FxForceFieldAffectorTranslator"},
        {"SphereCollider", "FxSphereColliderTranslator"},
        {"PlaneCollider", "FxPlaneColliderTranslator"},
        {"BoxCollider", "FxBoxColliderTranslator"},
        {"Align", "FxAlignAffectorTranslator"},
        {"CollisionAvoidance", "FxCollisionAvoidanceAffectorTranslator"},
        {"VelocityMatching", "FxVelocityMatchingAffectorTranslator"},
        {"FlockCentering", "FxFlockCenteringAffectorTranslator"},
        {"ParticleFollower", "FxParticleFollowerTranslator"},
        {"PathFollower", "FxPathFollowerTranslator"},
    };
    auto* manager = kite::FxAffectorManager::Instance();
    for (const auto& row : rows) {
        FxScriptTranslator* translator = manager->getTranslator(row.first);
        ASSERT_NE(nullptr, translator) << row.first;
        // Asking twice must give the same pointer, so a type's translator is shared between calls
        // and not made for each one.
        EXPECT_EQ(translator, manager->getTranslator(row.first));
        // The mangled name of kite::<class>.
        const std::string mangled = "N4kite" + std::to_string(std::string(row.second).size()) + row.second + "E";
        // Dereferencing makes typeid report the object's real class, not the base class of the
        // pointer. The expected form is that of the Itanium C++ ABI used by GCC and Clang, with
        // each name preceded by its length: FxBoxColliderTranslator has 23 characters, giving
        // N4kite23FxBoxColliderTranslatorE. A compiler with another naming scheme would fail this
        // line.
        EXPECT_EQ(mangled, typeid(*translator).name()) << row.first;
    }
    // Lookup is by the exact name: neither a different case nor the first part of SphereCollider
    // finds a translator.
    EXPECT_EQ(nullptr, manager->getTranslator("forcefield"));
    EXPECT_EQ(nullptr, manager->getTranslator("Sphere"));
}

// The generation settings reach the field only when the affector is
// prepared, whatever the order of the properties, and the field then pushes
// exactly as a field made from the same values in code.
TEST_F(FxFieldColliderFollowerTranslatorTest, ForceFieldValuesReachTheFieldWhenPrepared)
{
    // The type line stands between the generation settings on purpose of the order check: nothing
    // may depend on it coming first or last. The five lines match the five answers expected below.
    FxObjectAbstractNode* section = compile("ForceField", "octaves 3\nforcefield_type realtime\nfrequency 2\namplitude 0.5\nworldsize 100 100 100");
    ASSERT_NE(nullptr, section);
    auto* scripted = kite::FxForceFieldAffector::create();
    EXPECT_EQ(std::vector<bool>(5, true), translate(section, scripted, kite::FxAffectorManager::Instance()->getTranslator("ForceField")));
    // From here on the affector is used directly and the section is no longer needed.
    section->context = nullptr;
    // Nothing was generated yet: the field keeps its own defaults.
    EXPECT_EQ(2, scripted->getForceField().getOctaves());
    // The script has already stored octaves 3 and frequency 2 in the affector; a translator that
    // wrote straight through to the field would be caught here.
    EXPECT_EQ(1.0, scripted->getForceField().getFrequency());

    // Gets the script's values through setters. The force field type is not set, because realtime,
    // which the script names, is already the default, as the refused "grid" row of the table
    // shows.
    auto* coded = kite::FxForceFieldAffector::create();
    coded->setOctaves(3);
    coded->setFrequency(2.0);
    coded->setAmplitude(0.5);
    coded->setWorldSize(Vec3(100, 100, 100));
    // Must follow all the setters and come before the first update, since this is the step that
    // passes the settings on to the field.
    scripted->prepare();
    coded->prepare();
    // Each coordinate is within 50 of the origin, half the world size of 100. Both particles are
    // new for every point, so a push at one point does not add to the next.
    for (const Vec3& at : {Vec3(10, -20, 5), Vec3(-31, 7, 44), Vec3(0, 0, 0)}) {
        kite::FxParticle3D a;
        kite::FxParticle3D b;
        a.position = b.position = at;
        scripted->updateFxAffector(&a, 0.1f);
        coded->updateFxAffector(&b, 0.1f);
        // Compared exactly, without a tolerance: equal settings, position and time step must lead
        // through the same arithmetic to the same result.
        EXPECT_EQ(b.direction, a.direction);
    }
    // The loop above would also pass if neither field pushed at all. Repeating its first point and
    // asking for a direction other than zero rules that out.
    kite::FxParticle3D moved;
    moved.position = Vec3(10, -20, 5);
    scripted->updateFxAffector(&moved, 0.1f);
    EXPECT_NE(Vec3(0, 0, 0), moved.direction) << "the field pushes inside its box";
}

} // namespace
