// The type translators: every property form they read, from scripts compiled
// into abstract nodes, the managers' translator tables, and the dynamic
// attributes built from sub-sections.

#include "tests/particle3d/Particle3DTestSupport.h"

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/affectors/FxBaseForceAffector.h"
#include "kite/particle3d/script/translators/affectors/FxBaseForceAffectorTranslator.h"
#include "kite/particle3d/core/FxBehaviourManager.h"
#include "kite/particle3d/script/translators/events/FxDoExpireEventHandlerTranslator.h"
#include "kite/particle3d/core/FxDynamicAttributeCurved.h"
#include "kite/particle3d/core/FxDynamicAttributeOscillate.h"
#include "kite/particle3d/core/FxDynamicAttributeRandom.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/events/FxEventHandlerManager.h"
#include "kite/particle3d/affectors/FxGravityAffector.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/events/FxOnCountObserver.h"
#include "kite/particle3d/events/FxOnRandomObserver.h"
#include "kite/particle3d/affectors/FxParticle3DInterParticleCollider.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"
#include "kite/particle3d/affectors/FxRandomiser.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/translators/behaviours/FxSlaveBehaviourTranslator.h"
#if __has_include("kite/particle3d/affectors/FxLineAffector.h")
#include "kite/particle3d/affectors/FxLineAffector.h"
// Defined when the header exists in the source tree, which compiles the Line rows into the
// property table further down. Without it those rows drop out and the rest of the table still
// builds, so a row that names kite::FxLineAffector has to stay inside the matching #ifdef.
#define KITE_TEST_FX_LINE_AFFECTOR 1
#endif
#if __has_include("kite/particle3d/affectors/FxScaleVelocityAffector.h")
#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"
// This switch guards a whole test as well as table rows: ScaleVelocityTakesItsDynamicScale at the
// end of the file is compiled only when it is set.
#define KITE_TEST_FX_SCALE_VELOCITY_AFFECTOR 1
#endif
#if __has_include("kite/particle3d/affectors/FxBoxCollider.h")
#include "kite/particle3d/affectors/FxBoxCollider.h"
#define KITE_TEST_FX_BOX_COLLIDER 1
#endif
#if __has_include("kite/particle3d/emitters/FxSlaveEmitter.h")
#include "kite/particle3d/emitters/FxSlaveEmitter.h"
#include "kite/particle3d/script/translators/emitters/FxSlaveEmitterTranslator.h"
// Besides its table rows, this switch enables the "emitter" branches of the create and translator
// helpers. Without it both helpers answer null for an emitter, so emitter rows must stay behind
// the same switch.
#define KITE_TEST_FX_SLAVE_EMITTER 1
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

using kite::FxAbstractNode;
using kite::FxAbstractNodeList;
using kite::FxAbstractNodeType;
using kite::FxObjectAbstractNode;
using kite::FxScriptTranslator;
using kite::Ref;

// Gives each test a scratch folder for its script files and two helpers: compile() turns script
// text into a node tree, translate() runs a translator over the tree's properties. GoogleTest
// builds a new fixture object per test, so the folder and the file counter start afresh each time.
class FxTypeTranslatorTest : public kite::test::Particle3DFixture
{
protected:
    // The base fixture is set up first and torn down last, so the folder exists only while the
    // base fixture is active. If mkdtemp fails, the fatal assertion leaves SetUp with dir still
    // empty and GoogleTest skips the test body.
    void SetUp() override
    {
        Particle3DFixture::SetUp();
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a pointer to a string literal. The finished name is then copied
        // into dir.
        char pattern[] = "/tmp/kite-fxtranslator-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override
    {
        // The single quotes keep the path one shell word; they suffice because the pattern in
        // SetUp contains no quote character. A result of 0 means that the shell started and rm
        // succeeded. The command removes the folder with every script the test wrote.
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
        Particle3DFixture::TearDown();
    }

    // The first top-level object of a script (compiled trees are cached by
    // file name, so every script gets a file of its own).
    FxObjectAbstractNode* compile(const std::string& text)
    {
        // The counter yields s0.pu, s1.pu and so on within a test. It restarts at 0 for the next
        // test, where the new folder name keeps the full path different. Reusing a path would risk
        // getting the cached tree of an earlier script back.
        const std::string path = dir + "/s" + std::to_string(files++) + ".pu";
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the file before compile() reads it. Giving it a name would leave the text
        // possibly still buffered at that point.
        std::ofstream(path, std::ios::binary) << text;
        // Needed for the compiler's second parameter; the helper does not look at it afterwards.
        bool first = false;
        const FxAbstractNodeList* nodes = kite::FxScriptCompiler::Instance()->compile(path, first);
        // Three outcomes give null: no list, an empty list, or a first node that is not an object.
        // The type check also has to come before the static_cast below, which performs no check of
        // its own. Callers assert on the result, so a script that fails to compile shows up as a
        // test failure.
        if (!nodes || nodes->empty() || nodes->front()->type != FxAbstractNodeType::Object)
            return nullptr;
        // The caller gets a pointer into the compiler's tree and does not free it. Further
        // top-level nodes in the script are ignored.
        return static_cast<FxObjectAbstractNode*>(nodes->front());
    }

    // Makes the section's object as its section translator would, leaves it
    // in the node's context and hands every child that is not an object to
    // the type's translator (a keyword alone on its line is no property);
    // the answers in order.
    std::vector<bool> translate(FxObjectAbstractNode* section, Ref* object, FxScriptTranslator* translator)
    {
        // One entry per non-object child, so the size matters as well as the values: a section
        // with one property gives one answer, and an empty section gives an empty vector, which is
        // not equal to {false}.
        std::vector<bool> answers;
        // The translator is handed only the child node, so the object to change has to be found
        // through the section's context, and this must be set before the loop. The pointer stays
        // in the tree after the return; a caller that wants the section without an object clears
        // it itself.
        section->context = object;
        for (FxAbstractNode* child : section->children)
            if (child->type != FxAbstractNodeType::Object)
                answers.push_back(translator->translateChildProperty(kite::FxScriptCompiler::Instance(), child));
        return answers;
    }

    // Scratch folder without a trailing slash; empty until mkdtemp has succeeded.
    std::string dir;
    int files = 0;
};

// One row of the table: which object to make, the single property line to put in its section, the
// answer expected from the translator, and what the object must look like afterwards.
struct FxTypeTranslatorCase
{
    // Both the first word of the generated script and the key by which the helpers below pick a
    // manager. A word they don't know yields null and stops the test at its assertions.
    const char* cls; // "affector", "observer", "emitter"
    const char* type;
    const char* line;
    // The expected return value of translateChildProperty. It is independent of check: a row may
    // expect false and still examine the object, to pin down what a refused line leaves behind.
    bool handled;
    // Takes the common base Ref so that rows for different classes fit in one array. A nullptr
    // here makes an empty function, which the loop tests for and skips; calling it would throw
    // std::bad_function_call.
    std::function<bool(Ref*)> check;
};

// Wraps a check on a concrete class as a check on Ref. The dynamic_cast turns an object of the
// wrong class into a failed check instead of an invalid access. T cannot be deduced from a bare
// lambda, so rows first convert theirs to a std::function, through aliases such as Randomiser or
// by spelling the type out. The inner function is captured by value because the parameter is gone
// once the wrapper is returned.
template <typename T>
std::function<bool(Ref*)> fxTypeTranslatorCheck(std::function<bool(T*)> check)
{
    return [check](Ref* object) {
        auto* typed = dynamic_cast<T*>(object);
        return typed && check(typed);
    };
}

// Makes the object a row asks for. Affectors and observers come from their managers by type name,
// while the slave emitter is created directly. An unknown class falls through to null, which the
// loop reports through ASSERT_NE.
Ref* fxTypeTranslatorTestCreate(const std::string& cls, const std::string& type)
{
    if (cls == "affector")
        return kite::FxAffectorManager::Instance()->createAffector(type);
    if (cls == "observer")
        return kite::FxObserverManager::Instance()->createObserver(type);
#ifdef KITE_TEST_FX_SLAVE_EMITTER
    if (cls == "emitter" && type == "Slave")
        return kite::FxSlaveEmitter::create();
#endif
    return nullptr;
}

// Finds the translator that belongs to the object made by the function above, so the two must
// accept the same class and type pairs. The caller does not own the result.
FxScriptTranslator* fxTypeTranslatorTestTranslator(const std::string& cls, const std::string& type)
{
    // A plane collider is read by the base collider translator, registered under "Dummy02",
    // because its rows cover only the properties shared by colliders. Other affectors use their
    // own type name as the key.
    if (cls == "affector")
        return kite::FxAffectorManager::Instance()->getTranslator(type == "PlaneCollider" ? "Dummy02" : type);
    if (cls == "observer")
        return kite::FxObserverManager::Instance()->getTranslator(type);
#ifdef KITE_TEST_FX_SLAVE_EMITTER
    // Being static, it outlives the call, so its address can be returned; a plain local would
    // leave the caller with a dangling pointer.
    static kite::FxSlaveEmitterTranslator slave;
    if (cls == "emitter" && type == "Slave")
        return &slave;
#endif
    return nullptr;
}

// Runs the table below row by row. Each row gets its own script file and a newly created object,
// so a value set by one row cannot make a later one pass, and rows can be added or reordered
// freely.
TEST_F(FxTypeTranslatorTest, ReadsEveryPropertyForm)
{
    using kite::FxBaseCollider;
    using kite::FxBaseForceAffector;
    using kite::FxOnCountObserver;
    using kite::FxParticle3DInterParticleCollider;
    using kite::FxRandomiser;
    using Randomiser = std::function<bool(FxRandomiser*)>;
    using Force = std::function<bool(FxBaseForceAffector*)>;
    using Collider = std::function<bool(FxBaseCollider*)>;
    using IPCollider = std::function<bool(FxParticle3DInterParticleCollider*)>;
    using Count = std::function<bool(FxOnCountObserver*)>;

    // Refused lines differ in what they leave behind. "force_vector 1 two 3" keeps the vector at 0
    // 0 0, but "count_threshold greater_than many" has already stored the comparison when the
    // number fails. An unknown comparison word is no failure: "above 5" is handled and gives
    // CO_LESS_THAN with 5. Two keywords set the same flag in opposite senses: "use_direction yes"
    // turns random direction off, "rand_aff_direction true" turns it on. Keywords and enum words
    // are case-sensitive, as Max_Deviation_X and Average show. Floats are compared exactly, so the
    // parsed value must equal the literal.
    const FxTypeTranslatorCase cases[] = {
        {"affector", "Randomiser", "max_deviation_x 3", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getMaxDeviationX() == 3.f; }))},
        {"affector", "Randomiser", "rand_aff_max_deviation_x 3", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getMaxDeviationX() == 3.f; }))},
        {"affector", "Randomiser", "max_deviation_y 4", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getMaxDeviationY() == 4.f; }))},
        {"affector", "Randomiser", "rand_aff_max_deviation_y 4", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getMaxDeviationY() == 4.f; }))},
        {"affector", "Randomiser", "max_deviation_z 5", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getMaxDeviationZ() == 5.f; }))},
        {"affector", "Randomiser", "rand_aff_max_deviation_z 5", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getMaxDeviationZ() == 5.f; }))},
        {"affector", "Randomiser", "time_step 0.5", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getTimeStep() == 0.5f; }))},
        {"affector", "Randomiser", "rand_aff_time_step 0.5", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getTimeStep() == 0.5f; }))},
        {"affector", "Randomiser", "use_direction yes", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return !r->isRandomDirection(); }))},
        {"affector", "Randomiser", "rand_aff_direction true", true, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->isRandomDirection(); }))},
        {"affector", "Randomiser", "max_deviation_x wide", false, fxTypeTranslatorCheck(Randomiser([](FxRandomiser* r) { return r->getMaxDeviationX() != 3.f; }))},
        {"affector", "Randomiser", "max_deviation_x 1 2", false, nullptr},
        {"affector", "Randomiser", "max_deviation_x", false, nullptr},
        {"affector", "Randomiser", "Max_Deviation_X 1", false, nullptr},
        {"affector", "Randomiser", "gravity 1", false, nullptr},

        {"affector", "LinearForce", "force_vector 1 2 3", true, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceVector() == kite::Vec3(1.f, 2.f, 3.f); }))},
        {"affector", "LinearForce", "force_aff_vector 1 2 3", true, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceVector() == kite::Vec3(1.f, 2.f, 3.f); }))},
        {"affector", "LinearForce", "force_vector 1 2", false, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceVector() == kite::Vec3(0.f, 0.f, 0.f); }))},
        {"affector", "LinearForce", "force_vector 1 two 3", false, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceVector() == kite::Vec3(0.f, 0.f, 0.f); }))},
        {"affector", "LinearForce", "force_application average", true, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceApplication() == FxBaseForceAffector::FA_AVERAGE; }))},
        {"affector", "LinearForce", "force_aff_application average", true, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceApplication() == FxBaseForceAffector::FA_AVERAGE; }))},
        {"affector", "LinearForce", "force_application Average", false, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceApplication() == FxBaseForceAffector::FA_ADD; }))},
        {"affector", "LinearForce", "force_application add", true, fxTypeTranslatorCheck(Force([](FxBaseForceAffector* f) { return f->getForceApplication() == FxBaseForceAffector::FA_ADD; }))},

        {"affector", "Gravity", "gravity 9.5", true, fxTypeTranslatorCheck(std::function<bool(kite::FxGravityAffector*)>([](kite::FxGravityAffector* g) { return g->getGravity() == 9.5f; }))},
        {"affector", "Gravity", "gravity 1 2", false, nullptr},

        {"affector", "InterParticleCollider", "adjustment 2", true, fxTypeTranslatorCheck(IPCollider([](FxParticle3DInterParticleCollider* c) { return c->getAdjustment() == 2.f; }))},
        {"affector", "InterParticleCollider", "ip_adjustment 3", true, fxTypeTranslatorCheck(IPCollider([](FxParticle3DInterParticleCollider* c) { return c->getAdjustment() == 3.f; }))},
        {"affector", "InterParticleCollider", "collision_response angle_based_velocity", true, fxTypeTranslatorCheck(IPCollider([](FxParticle3DInterParticleCollider* c) { return c->getInterParticleCollisionResponse() == FxParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY; }))},
        {"affector", "InterParticleCollider", "ip_collision_response angle_based_velocity", true, fxTypeTranslatorCheck(IPCollider([](FxParticle3DInterParticleCollider* c) { return c->getInterParticleCollisionResponse() == FxParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY; }))},
        {"affector", "InterParticleCollider", "collision_response bounce", false, fxTypeTranslatorCheck(IPCollider([](FxParticle3DInterParticleCollider* c) { return c->getInterParticleCollisionResponse() == FxParticle3DInterParticleCollider::IPCR_AVERAGE_VELOCITY; }))},

        // The shared collider properties, on a plane collider.
        {"affector", "PlaneCollider", "friction 0.3", true, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getFriction() == 0.3f; }))},
        {"affector", "PlaneCollider", "collision_friction 0.3", true, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getFriction() == 0.3f; }))},
        {"affector", "PlaneCollider", "bouncyness 0.5", true, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getBouncyness() == 0.5f; }))},
        {"affector", "PlaneCollider", "collision_bouncyness 0.5", true, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getBouncyness() == 0.5f; }))},
        {"affector", "PlaneCollider", "intersection box", true, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getIntersectionType() == FxBaseCollider::IT_BOX; }))},
        {"affector", "PlaneCollider", "collision_intersection box", true, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getIntersectionType() == FxBaseCollider::IT_BOX; }))},
        {"affector", "PlaneCollider", "intersection sphere", false, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getIntersectionType() == FxBaseCollider::IT_POINT; }))},
        {"affector", "PlaneCollider", "collision_type flow", true, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getCollisionType() == FxBaseCollider::CT_FLOW; }))},
        {"affector", "PlaneCollider", "collision_type stick", false, fxTypeTranslatorCheck(Collider([](FxBaseCollider* c) { return c->getCollisionType() == FxBaseCollider::CT_BOUNCE; }))},

        {"observer", "OnRandom", "random_threshold 0.25", true, fxTypeTranslatorCheck(std::function<bool(kite::FxOnRandomObserver*)>([](kite::FxOnRandomObserver* o) { return o->getThreshold() == 0.25f; }))},
        {"observer", "OnRandom", "random_threshold", false, nullptr},

        {"observer", "OnCount", "count_threshold greater_than 5", true, fxTypeTranslatorCheck(Count([](FxOnCountObserver* o) { return o->getCompare() == FxOnCountObserver::CO_GREATER_THAN && o->getThreshold() == 5u; }))},
        {"observer", "OnCount", "count_threshold equals 2", true, fxTypeTranslatorCheck(Count([](FxOnCountObserver* o) { return o->getCompare() == FxOnCountObserver::CO_EQUALS && o->getThreshold() == 2u; }))},
        {"observer", "OnCount", "count_threshold above 5", true, fxTypeTranslatorCheck(Count([](FxOnCountObserver* o) { return o->getCompare() == FxOnCountObserver::CO_LESS_THAN && o->getThreshold() == 5u; }))},
        // One value: only that one is read, and the property fails.
        {"observer", "OnCount", "count_threshold equals", false, fxTypeTranslatorCheck(Count([](FxOnCountObserver* o) { return o->getCompare() == FxOnCountObserver::CO_EQUALS && o->getThreshold() == 0u; }))},
        {"observer", "OnCount", "count_threshold 7", false, fxTypeTranslatorCheck(Count([](FxOnCountObserver* o) { return o->getThreshold() == 0u && o->getCompare() == FxOnCountObserver::CO_LESS_THAN; }))},
        {"observer", "OnCount", "count_threshold", false, nullptr},
        {"observer", "OnCount", "count_threshold equals 3 9", false, fxTypeTranslatorCheck(Count([](FxOnCountObserver* o) { return o->getThreshold() == 0u; }))},
        {"observer", "OnCount", "count_threshold greater_than many", false, fxTypeTranslatorCheck(Count([](FxOnCountObserver* o) { return o->getCompare() == FxOnCountObserver::CO_GREATER_THAN; }))},

#ifdef KITE_TEST_FX_LINE_AFFECTOR
        {"affector", "Line", "max_deviation 2", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getMaxDeviation() == 2.f; }))},
        {"affector", "Line", "line_aff_max_deviation 2", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getMaxDeviation() == 2.f; }))},
        {"affector", "Line", "time_step 0.25", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getTimeStep() == 0.25f; }))},
        {"affector", "Line", "line_aff_time_step 0.25", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getTimeStep() == 0.25f; }))},
        {"affector", "Line", "end 1 2 3", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getEnd() == kite::Vec3(1.f, 2.f, 3.f); }))},
        {"affector", "Line", "line_aff_end 1 2 3", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getEnd() == kite::Vec3(1.f, 2.f, 3.f); }))},
        {"affector", "Line", "end 1 2", false, nullptr},
        {"affector", "Line", "drift 0.75", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getDrift() == 0.75f; }))},
        {"affector", "Line", "line_aff_drift 0.75", true, fxTypeTranslatorCheck(std::function<bool(kite::FxLineAffector*)>([](kite::FxLineAffector* l) { return l->getDrift() == 0.75f; }))},
#endif
#ifdef KITE_TEST_FX_SCALE_VELOCITY_AFFECTOR
        {"affector", "ScaleVelocity", "velocity_scale 2", true, fxTypeTranslatorCheck(std::function<bool(kite::FxScaleVelocityAffector*)>([](kite::FxScaleVelocityAffector* a) { return a->getDynScaleVelocity() && a->getDynScaleVelocity()->getType() == kite::FxDynamicAttribute::FIXED && a->getDynScaleVelocity()->getValue(9.f) == 2.f; }))},
        {"affector", "ScaleVelocity", "since_start_system true", true, fxTypeTranslatorCheck(std::function<bool(kite::FxScaleVelocityAffector*)>([](kite::FxScaleVelocityAffector* a) { return a->isSinceStartSystem(); }))},
        {"affector", "ScaleVelocity", "stop_at_flip true", true, fxTypeTranslatorCheck(std::function<bool(kite::FxScaleVelocityAffector*)>([](kite::FxScaleVelocityAffector* a) { return a->isStopAtFlip(); }))},
        {"affector", "ScaleVelocity", "velocity_scale fast", false, nullptr},
#endif
#ifdef KITE_TEST_FX_BOX_COLLIDER
        {"affector", "BoxCollider", "box_width 4", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getWidth() == 4.f; }))},
        {"affector", "BoxCollider", "box_collider_width 4", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getWidth() == 4.f; }))},
        {"affector", "BoxCollider", "box_height 5", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getHeight() == 5.f; }))},
        {"affector", "BoxCollider", "box_collider_height 5", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getHeight() == 5.f; }))},
        {"affector", "BoxCollider", "box_depth 6", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getDepth() == 6.f; }))},
        {"affector", "BoxCollider", "box_collider_depth 6", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getDepth() == 6.f; }))},
        {"affector", "BoxCollider", "inner_collision true", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->isInnerCollision(); }))},
        {"affector", "BoxCollider", "friction 0.3", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getFriction() == 0.3f; }))},
        {"affector", "BoxCollider", "collision_type flow", true, fxTypeTranslatorCheck(std::function<bool(kite::FxBoxCollider*)>([](kite::FxBoxCollider* b) { return b->getCollisionType() == FxBaseCollider::CT_FLOW; }))},
        {"affector", "BoxCollider", "box_width", false, nullptr},
#endif
#ifdef KITE_TEST_FX_SLAVE_EMITTER
        {"emitter", "Slave", "master_technique_name fire", true, fxTypeTranslatorCheck(std::function<bool(kite::FxSlaveEmitter*)>([](kite::FxSlaveEmitter* e) { return e->getMasterTechniqueName() == "fire"; }))},
        {"emitter", "Slave", "master_emitter_name sparks", true, fxTypeTranslatorCheck(std::function<bool(kite::FxSlaveEmitter*)>([](kite::FxSlaveEmitter* e) { return e->getMasterEmitterName() == "sparks"; }))},
        {"emitter", "Slave", "master_emitter_name a b", false, nullptr},
#endif
    };

    // The assertions that end the test are those on null pointers, since the following lines would
    // use them; a wrong answer or value is recorded and the loop goes on to the next row.
    for (const FxTypeTranslatorCase& c : cases) {
        // Every row fails at the same source lines, so the trace names the type and the property
        // text to tell which row it was.
        SCOPED_TRACE(std::string(c.type) + ": " + c.line);
        // For the first row this builds "affector Randomiser", an opening brace, the indented line
        // "max_deviation_x 3" and a closing brace, each on its own line.
        FxObjectAbstractNode* section = compile(std::string(c.cls) + " " + c.type + "\n{\n    " + c.line + "\n}\n");
        ASSERT_NE(nullptr, section);
        Ref* object = fxTypeTranslatorTestCreate(c.cls, c.type);
        FxScriptTranslator* translator = fxTypeTranslatorTestTranslator(c.cls, c.type);
        ASSERT_NE(nullptr, object);
        ASSERT_NE(nullptr, translator);
        // Comparing with a one-element vector checks two things at once: the line compiled to
        // exactly one non-object child, and the translator gave the expected answer for it. It
        // also leaves the object in the section's context, with the property applied, ready for
        // the check that follows.
        EXPECT_EQ(std::vector<bool> {c.handled}, translate(section, object, translator));
        if (c.check)
            EXPECT_TRUE(c.check(object));
        // Another section's object, or none, is left alone.
        section->context = nullptr;
        // With the context cleared the translator has no object to write to and must answer false,
        // even for a line it handled a moment ago. No compiler is passed either, so the refusal
        // must not depend on one.
        EXPECT_FALSE(translator->translateChildProperty(nullptr, section->children.front()));
        // The rows contain no nested section, so the section itself serves as the object node for
        // this call.
        EXPECT_FALSE(translator->translateChildObject(nullptr, section));
    }
}

// Checks the managers' lookup by name: the class of translator behind each key, that repeated
// lookups give the same instance, and that unknown or differently capitalised names give null.
TEST_F(FxTypeTranslatorTest, ManagersKeepOneTranslatorPerType)
{
    // Pairs the translator found under a key with the class name it should have. The pointers are
    // fetched while the array is built, so a missing entry is noticed in the loop and not at the
    // lookup.
    struct Row
    {
        FxScriptTranslator* translator;
        const char* typeName;
    };
    auto* affectors = kite::FxAffectorManager::Instance();
    // "Dummy01" and "Dummy02" are the keys of the two base translators, for forces and for
    // colliders. They can be looked up here like the others although no affector can be created
    // under those names.
    const Row rows[] = {
        {affectors->getTranslator("Randomiser"), "FxRandomiserTranslator"},
        {affectors->getTranslator("Dummy01"), "FxBaseForceAffectorTranslator"},
        {affectors->getTranslator("Dummy02"), "FxBaseColliderTranslator"},
        {affectors->getTranslator("BoxCollider"), "FxBoxColliderTranslator"},
        {affectors->getTranslator("Gravity"), "FxGravityAffectorTranslator"},
        {affectors->getTranslator("InterParticleCollider"), "FxInterParticleColliderTranslator"},
        {affectors->getTranslator("Line"), "FxLineAffectorTranslator"},
        {affectors->getTranslator("LinearForce"), "FxLinearForceAffectorTranslator"},
        {affectors->getTranslator("ScaleVelocity"), "FxScaleVelocityAffectorTranslator"},
        {kite::FxObserverManager::Instance()->getTranslator("OnCount"), "FxOnCountObserverTranslator"},
        {kite::FxObserverManager::Instance()->getTranslator("OnRandom"), "FxOnRandomObserverTranslator"},
        {kite::FxEventHandlerManager::Instance()->getTranslator("DoExpire"), "FxDoExpireEventHandlerTranslator"},
        {kite::FxBehaviourManager::Instance()->getTranslator("Slave"), "FxSlaveBehaviourTranslator"},
    };
    for (const Row& row : rows) {
        // This has to stop the test on null: typeid applied to a dereferenced null pointer of a
        // polymorphic class throws std::bad_typeid.
        ASSERT_NE(nullptr, row.translator) << row.typeName;
        // Dereferencing makes typeid report the object's actual class rather than
        // FxScriptTranslator. What name() returns is up to the implementation and is often a
        // mangled form with the namespace in it, so the class name is searched for as a substring
        // and not compared for equality.
        EXPECT_NE(std::string::npos, std::string(typeid(*row.translator).name()).find(row.typeName)) << row.typeName;
    }
    // Compares addresses: a manager that built a translator for each request would fail here.
    EXPECT_EQ(affectors->getTranslator("Gravity"), affectors->getTranslator("Gravity"));
    EXPECT_EQ(nullptr, affectors->getTranslator("gravity"));
    EXPECT_EQ(nullptr, affectors->getTranslator(""));
    EXPECT_EQ(nullptr, kite::FxObserverManager::Instance()->getTranslator("OnSomething"));
    EXPECT_EQ(nullptr, kite::FxEventHandlerManager::Instance()->getTranslator("doExpire"));
    EXPECT_EQ(nullptr, kite::FxBehaviourManager::Instance()->getTranslator("Master"));
    // No affector is made for the base translators' names.
    EXPECT_EQ(nullptr, affectors->createAffector("Dummy01"));
    EXPECT_EQ(nullptr, affectors->createAffector("Dummy02"));

    // Translators without keywords handle nothing.
    FxObjectAbstractNode* section = compile("handler DoExpire\n{\n    anything 1\n    nested thing\n    {\n    }\n}\n");
    ASSERT_NE(nullptr, section);
    kite::FxDoExpireEventHandlerTranslator expire;
    kite::FxSlaveBehaviourTranslator slave;
    // The section holds one property and one nested object, and both nodes go to both methods. So
    // each method also meets the kind of node it isn't meant for and must still answer false. No
    // context was set on the section and no compiler is passed.
    for (FxAbstractNode* child : section->children) {
        EXPECT_FALSE(expire.translateChildProperty(nullptr, child));
        EXPECT_FALSE(expire.translateChildObject(nullptr, child));
        EXPECT_FALSE(slave.translateChildProperty(nullptr, child));
        EXPECT_FALSE(slave.translateChildObject(nullptr, child));
    }
}

// Translates whole sub-sections into dynamic attributes and checks the kind chosen by the header
// word, the values read from the body and what becomes of lines that don't fit.
TEST_F(FxTypeTranslatorTest, DynamicAttributeSections)
{
    using kite::FxDynamicAttribute;
    using kite::FxDynamicAttributeCurved;
    using kite::FxDynamicAttributeOscillate;
    using kite::FxDynamicAttributeRandom;

    // Compiles a section, translates it with a short-lived translator and returns the attribute,
    // which outlives the translator; the caller releases it once when done. Null means the script
    // did not compile to an object, and callers assert on that. Inside a lambda that returns a
    // value only EXPECT macros can be used, since the ASSERT ones contain a plain return.
    auto build = [this](const std::string& text) -> FxDynamicAttribute* {
        FxObjectAbstractNode* node = compile(text);
        if (!node)
            return nullptr;
        kite::FxDynamicAttributeTranslator translator;
        translator.translate(nullptr, node);
        // The translator publishes its result in two places, its own member and the node's
        // context, and both must be the same attribute.
        EXPECT_EQ(node->context, translator.dynamicAttribute);
        return translator.dynamicAttribute;
    };

    // The "min" line belongs to the random kind; it must neither disturb the oscillation nor
    // change its type.
    FxDynamicAttribute* square = build("velocity_scale dyn_oscillate\n{\n  oscillate_type square\n  oscillate_amplitude 2\n  min 7\n}\n");
    ASSERT_NE(nullptr, square);
    // Must hold before the static_cast on the next line, which would otherwise treat some other
    // attribute class as an oscillation.
    ASSERT_EQ(FxDynamicAttribute::OSCILLATE, square->getType());
    auto* oscillate = static_cast<FxDynamicAttributeOscillate*>(square);
    EXPECT_EQ(FxDynamicAttributeOscillate::OSCT_SQUARE, oscillate->getOscillationType());
    EXPECT_EQ(2.f, oscillate->getAmplitude());
    // With an amplitude of 2 the square wave starts on its low side, hence -2 at time 0.
    EXPECT_EQ(-2.f, oscillate->getValue(0.f));
    // The variable oscillate points to the same object, so it must not be read again until it is
    // reassigned below.
    square->release();

    FxDynamicAttribute* wave = build("velocity_scale dyn_oscillate\n{\n  oscillate_frequency 2\n  oscillate_phase 0.5\n"
                                     "  oscillate_base 1\n  oscillate_type triangle\n  oscillate_amplitude many\n}\n");
    ASSERT_NE(nullptr, wave);
    oscillate = static_cast<FxDynamicAttributeOscillate*>(wave);
    // "triangle" is not a known wave type, so the type stays at sine.
    EXPECT_EQ(FxDynamicAttributeOscillate::OSCT_SINE, oscillate->getOscillationType());
    EXPECT_EQ(2.f, oscillate->getFrequency());
    EXPECT_EQ(0.5f, oscillate->getPhase());
    EXPECT_EQ(1.f, oscillate->getBase());
    // "many" is no number, so the amplitude keeps its default of 1, while the frequency, phase and
    // base given in the same section are taken over.
    EXPECT_EQ(1.f, oscillate->getAmplitude());
    wave->release();

    // Keywords of another kind are ignored.
    FxDynamicAttribute* random = build("velocity_scale dyn_random\n{\n  min 1\n  max 3\n  oscillate_amplitude 5\n  control_point 0 1\n}\n");
    ASSERT_NE(nullptr, random);
    ASSERT_EQ(FxDynamicAttribute::RANDOM, random->getType());
    EXPECT_EQ(1.f, static_cast<FxDynamicAttributeRandom*>(random)->getMin());
    EXPECT_EQ(3.f, static_cast<FxDynamicAttributeRandom*>(random)->getMax());
    random->release();

    // Both curve kinds pass through their points; points come sorted, and
    // ill-formed ones are skipped.
    for (const char* kind : {"dyn_curved_linear", "dyn_curved_spline"}) {
        SCOPED_TRACE(kind);
        // Of the five points two are well formed, 1 3 and 0 1. The others have one value, three
        // values, or a word where a number is needed. The good ones are written in descending
        // order on purpose, to show the sorting.
        FxDynamicAttribute* curve = build(std::string("velocity_scale ") + kind +
                                          "\n{\n  control_point 1 3\n  control_point 0 1\n  control_point 5\n  control_point 1 2 3\n  control_point x 1\n}\n");
        ASSERT_NE(nullptr, curve);
        ASSERT_EQ(FxDynamicAttribute::CURVED, curve->getType());
        auto* curved = static_cast<FxDynamicAttributeCurved*>(curve);
        // Fatal on purpose: front() below needs a point to be there.
        ASSERT_EQ(2u, curved->getControlPoints().size());
        // The first point is the one at x = 0, although the script lists x = 1 first.
        EXPECT_EQ(0.f, curved->getControlPoints().front().x);
        // EXPECT_FLOAT_EQ allows a few units of rounding in the last place, which interpolated
        // values may need even at a control point.
        EXPECT_FLOAT_EQ(1.f, curve->getValue(0.f));
        EXPECT_FLOAT_EQ(3.f, curve->getValue(1.f));
        // Comparing through std::string compares the text; kind is a plain char pointer, and == on
        // it would compare addresses. The flag selects the expected value at -3: the line through
        // (0, 1) and (1, 3) has slope 2, so extending it gives 1 + 2 * -3 = -5, while the spline
        // stays at the first point's 1.
        const bool spline = std::string(kind) == "dyn_curved_spline";
        // Below the first point a line is extended, a spline starts.
        EXPECT_FLOAT_EQ(spline ? 1.f : -5.f, curve->getValue(-3.f));
        EXPECT_EQ(spline ? FxDynamicAttributeCurved::IT_SPLINE : FxDynamicAttributeCurved::IT_LINEAR, curved->getInterpolationType());
        curve->release();
    }

    // Any other kind, or none, is a fixed 0; nested sections are skipped.
    for (const char* header : {"velocity_scale dyn_wobble", "velocity_scale", "velocity_scale Dyn_Random"}) {
        SCOPED_TRACE(header);
        // The body offers two values that could leak into the result, 3 from the outer "min" and 4
        // from the nested section. A fixed attribute that reads 0 shows that neither was used.
        // "Dyn_Random" lands here too because the kind words are case-sensitive.
        FxDynamicAttribute* fixed = build(std::string(header) + "\n{\n  min 3\n  inner dyn_random\n  {\n    min 4\n  }\n}\n");
        ASSERT_NE(nullptr, fixed);
        EXPECT_EQ(FxDynamicAttribute::FIXED, fixed->getType());
        EXPECT_EQ(0.f, fixed->getValue(1.f));
        fixed->release();
    }
}

#ifdef KITE_TEST_FX_SCALE_VELOCITY_AFFECTOR
// Covers the nested form of velocity_scale, where the value is a sub-section and not a number, so
// the work goes through translateChildObject instead of translateChildProperty.
TEST_F(FxTypeTranslatorTest, ScaleVelocityTakesItsDynamicScale)
{
    // Equal limits of 2 and 2 make the random attribute predictable, so its value can be compared
    // exactly further down. The second section uses the same dyn_random kind under a keyword the
    // translator doesn't know.
    FxObjectAbstractNode* section = compile("affector ScaleVelocity\n{\n  velocity_scale dyn_random\n  {\n    min 2\n    max 2\n  }\n"
                                            "  other_scale dyn_random\n  {\n  }\n}\n");
    ASSERT_NE(nullptr, section);
    auto* affector = static_cast<kite::FxScaleVelocityAffector*>(kite::FxAffectorManager::Instance()->createAffector("ScaleVelocity"));
    ASSERT_NE(nullptr, affector);
    FxScriptTranslator* translator = kite::FxAffectorManager::Instance()->getTranslator("ScaleVelocity");
    // The affector is placed on the outer section, not on the nested nodes; the translator has to
    // reach it from the child it is given.
    section->context = affector;
    // front() and back() rely on the order in the script: velocity_scale first, other_scale last.
    FxAbstractNode* scale = section->children.front();
    FxAbstractNode* other = section->children.back();
    // The compiled tree is shared by every system of the script: each
    // translation makes an attribute of its own.
    for (int round = 0; round < 2; ++round) {
        // The same node is translated in both rounds, and its context may still hold the attribute
        // from the first. The second round must succeed again and leave the affector with a usable
        // random attribute.
        EXPECT_TRUE(translator->translateChildObject(nullptr, scale));
        ASSERT_NE(nullptr, affector->getDynScaleVelocity());
        EXPECT_EQ(kite::FxDynamicAttribute::RANDOM, affector->getDynScaleVelocity()->getType());
        EXPECT_EQ(2.f, affector->getDynScaleVelocity()->getValue(0.f));
    }
    // Remembered by address, because the type would prove nothing: other_scale is a dyn_random
    // section as well, so an attribute wrongly taken from it would also report RANDOM. Only the
    // same pointer shows that the refused section changed nothing.
    kite::FxDynamicAttribute* kept = affector->getDynScaleVelocity();
    EXPECT_FALSE(translator->translateChildObject(nullptr, other));
    EXPECT_EQ(kept, affector->getDynScaleVelocity());
}
#endif

} // namespace
