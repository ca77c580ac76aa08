// Emitter sections of particle scripts: the manager's eight type names, the
// properties and dynamic attributes every emitter has (and their bad
// values), sections the translator drops, clones that keep their emitters,
// the mesh-surface type's properties and a slave that follows its master
// technique, all from script text.

#include "kite/particle3d/emitters/FxEmitterManager.h"
#include "kite/particle3d/script/translators/emitters/FxEmitterTranslator.h"

#include "kite/particle3d/emitters/FxCircleEmitter.h"
#include "kite/particle3d/core/FxDynamicAttribute.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/FxLineEmitter.h"
#include "kite/particle3d/emitters/FxMeshSurfaceEmitter.h"
#include "kite/particle3d/emitters/FxPointEmitter.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/emitters/FxSlaveEmitter.h"
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"
#include "kite/platform/FileUtils.h"
#include "tests/particle3d/Particle3DTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Reads the attribute at time 0, which is enough for fixed values. A null attribute reads as -1, a
// number no case expects, so a missing attribute shows up as a failed comparison instead of a
// crash.
float fxEmitterTestValue(FxDynamicAttribute* attribute)
{
    return attribute ? attribute->getValue(0.f) : -1.f;
}

// Each test writes its particle script into a scratch folder, loads it by bare file name and looks
// at the emitters that come out. The order is load, then start, then emitOne: load alone is enough
// for checking properties held by the emitter, while particles are asked for only after start.
class FxEmitterTranslatorTest : public Particle3DFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and, in TearDown, taken down last, so the search paths
        // are changed and put back while it is still in place.
        Particle3DFixture::SetUp();
        // FileUtils is one shared instance, so a changed path list would outlive this test. The
        // list is kept as it was found, and the new one is built from a copy.
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        std::vector<std::string> paths = _searchPaths;
        // The scratch folder goes to the front, ahead of the paths that were already there, so a
        // short name such as e0.pu is looked for in it first.
        paths.insert(paths.begin(), _scratch.path());
        FileUtils::getInstance()->setSearchPaths(paths);
    }

    void TearDown() override
    {
        // The folder itself is removed no earlier than the fixture's destruction, which gtest does
        // after TearDown, so the shared list no longer names it by then.
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        Particle3DFixture::TearDown();
    }

    // A system loaded from the script text, under a name of its own.
    FxParticleSystem3D* load(const std::string& text)
    {
        // The counter gives e0.pu, then e1.pu, so a second load in one test does not overwrite the
        // first file. gtest makes a new fixture object for each test, so the count begins again at
        // 0 there.
        const std::string name = "e" + std::to_string(_files++) + ".pu";
        _scratch.write(name, text);
        return FxParticleSystem3D::create(name);
    }


    // Starts the system and lets its techniques prepare without a particle
    // emitted at the default rate.
    void start(FxParticleSystem3D* system)
    {
        // The system's children are its techniques. They are handed over one by one before the
        // system itself, and all of this comes before startParticleSystem, so the update below
        // reaches them.
        for (Node* child : system->getChildren())
            onScheduler(child);
        driven(system);
        system->startParticleSystem();
        // At the default rate of 10 a second this step is worth 10 * 0.001 = 0.01 of a particle,
        // well short of a whole one. Counts taken afterwards therefore begin at zero, and a larger
        // step could upset the tests that expect exact numbers.
        scheduler->update(0.001f);
    }

    // One particle forced out of the emitter: its newest in the technique.
    static FxParticle3D* emitOne(FxParticleSystem3D* system, FxEmitter* emitter)
    {
        // Forced emission does not wait for the emitter's rate, so it works even where the script
        // sets the rate to 0. The system passed in has to be the technique that owns the emitter,
        // since it is that technique's pool which is searched next.
        system->forceEmission(emitter, 1);
        // New particles are at the end of the active list, hence the walk from the back. The test
        // on parentEmitter is needed because one technique can hold particles of several emitters:
        // when a slave sits beside its master, one forced particle adds a follower to the same
        // list. Null comes back if the emitter has nothing alive.
        const auto& active = system->getParticlePool().getActiveDataList();
        for (auto p = active.rbegin(); p != active.rend(); ++p)
            if (static_cast<FxParticle3D*>(*p)->parentEmitter == emitter)
                return static_cast<FxParticle3D*>(*p);
        return nullptr;
    }

    // Passed to the checks of emitters that emit other emitters or systems, where no visual
    // particle exists. Those checks read the emitter and ignore this argument, so its contents do
    // not matter.
    FxParticle3D _unused;
    ScratchFolder _scratch {"/tmp/kite-fxemitter-XXXXXX"};
    std::vector<std::string> _searchPaths;
    int _files = 0;
};

// For each type name the manager has to give an emitter of the right class and a translator of its
// own. Names that differ even slightly must give null from both calls.
TEST_F(FxEmitterTranslatorTest, TheManagerKnowsEightExactTypeNames)
{
    struct Case
    {
        const char* type;
        // A function for each row, because dynamic_cast needs its class at compile time and so
        // cannot take it from the table.
        std::function<bool(FxEmitter*)> isClass;
    };
    const Case cases[] = {
        {"Box", [](FxEmitter* e) { return dynamic_cast<KTFxBoxEmitter*>(e) != nullptr; }},
        {"Circle", [](FxEmitter* e) { return dynamic_cast<FxCircleEmitter*>(e) != nullptr; }},
        {"Line", [](FxEmitter* e) { return dynamic_cast<FxLineEmitter*>(e) != nullptr; }},
        {"MeshSurface", [](FxEmitter* e) { return dynamic_cast<FxMeshSurfaceEmitter*>(e) != nullptr; }},
        {"Point", [](FxEmitter* e) { return dynamic_cast<FxPointEmitter*>(e) != nullptr; }},
        {"Position", [](FxEmitter* e) { return dynamic_cast<FxPositionEmitter*>(e) != nullptr; }},
        {"Slave", [](FxEmitter* e) { return dynamic_cast<FxSlaveEmitter*>(e) != nullptr; }},
        {"SphereSurface", [](FxEmitter* e) { return dynamic_cast<FxSphereSurfaceEmitter*>(e) != nullptr; }},
    };
    FxEmitterManager* manager = FxEmitterManager::Instance();
    EXPECT_EQ(manager, FxEmitterManager::Instance());
    std::vector<FxScriptTranslator*> translators;
    for (const Case& c : cases) {
        FxEmitter* emitter = manager->createEmitter(c.type);
        ASSERT_NE(nullptr, emitter) << c.type;
        EXPECT_TRUE(c.isClass(emitter)) << c.type;
        EXPECT_EQ(c.type, emitter->getEmitterType());
        EXPECT_EQ(1u, emitter->getReferenceCount()) << "autoreleased";
        FxScriptTranslator* translator = manager->getTranslator(c.type);
        ASSERT_NE(nullptr, translator) << c.type;
        EXPECT_EQ(translator, manager->getTranslator(c.type)) << "kept, not made anew";
        // With both arguments null the translator has to answer false, so it must look at them
        // before it uses them.
        EXPECT_FALSE(translator->translateChildObject(nullptr, nullptr)) << c.type;
        // Each translator is compared with those of the earlier rows, so every pair among the
        // eight is covered: 0 + 1 + ... + 7 = 28 comparisons. Two types sharing one translator
        // would fail here.
        for (FxScriptTranslator* other : translators)
            EXPECT_NE(other, translator) << c.type;
        translators.push_back(translator);
    }
    // Near misses: wrong case, no text, the first half of a real name and a trailing blank. They
    // show that names are matched whole, with no trimming, case folding or prefix match.
    for (const char* unknown : {"box", "", "Sphere", "Box ", "Dummy"}) {
        EXPECT_EQ(nullptr, manager->createEmitter(unknown)) << unknown;
        EXPECT_EQ(nullptr, manager->getTranslator(unknown)) << unknown;
    }
}

// One script holds a technique for each row, so the whole table costs a single load and start.
// Each row's lines are put inside a Point emitter named e, and the row's check then judges the
// result.
TEST_F(FxEmitterTranslatorTest, CommonPropertiesAndTheirBadValues)
{
    using Check = std::function<bool(FxEmitter*, FxParticle3D*)>;
    struct Case
    {
        // May hold several lines and even nested sections, since the text is pasted unchanged
        // between the emitter's braces.
        const char* lines;
        // Gets both objects because some properties can be read back from the emitter, while
        // others, such as colour or mass, are checked by their effect on an emitted particle.
        Check check;
    };
    // A wrong count or a non-number leaves the default: "emission_rate 4 5" still reads 10. Flags
    // differ, as a single unknown word reads as false, so "enabled maybe" disables, while "enabled
    // true false" has one value too many and changes nothing. When a property is given twice, the
    // later good value wins. Orientation is written w first: "0 1 0 0" gives w 0 and x 1. Range
    // rows use equal ends, so whatever lies between them is known. Texture coordinates wrap at 16
    // bits: 70000 - 65536 = 4464.
    const Case cases[] = {
        {"enabled false", [](FxEmitter* e, FxParticle3D*) { return !e->isEnabled(); }},
        {"enabled maybe", [](FxEmitter* e, FxParticle3D*) { return !e->isEnabled(); }},
        {"enabled true false", [](FxEmitter* e, FxParticle3D*) { return e->isEnabled(); }},
        {"position 1 2 3", [](FxEmitter* e, FxParticle3D* p) { return e->getLocalPosition() == Vec3(1, 2, 3) && p->position == Vec3(1, 2, 3); }},
        {"position 1 2", [](FxEmitter* e, FxParticle3D*) { return e->getLocalPosition() == Vec3(0, 0, 0); }},
        {"position 1 two 3", [](FxEmitter* e, FxParticle3D*) { return e->getLocalPosition() == Vec3(0, 0, 0); }},
        {"direction 0 0 1", [](FxEmitter* e, FxParticle3D*) { return e->getParticleDirectionAsSet() == Vec3(0, 0, 1); }},
        {"direction 0 0 1 0", [](FxEmitter* e, FxParticle3D*) { return e->getParticleDirectionAsSet() == Vec3(0, 1, 0); }},
        {"orientation 0 1 0 0", [](FxEmitter*, FxParticle3D* p) { return p->orientation.x == 1.f && p->orientation.w == 0.f; }},
        {"orientation 0 1 0 0\norientation 1 0 0 0", [](FxEmitter*, FxParticle3D* p) { return p->orientation.w == 1.f && p->orientation.x == 0.f; }},
        {"orientation 0 1 0", [](FxEmitter*, FxParticle3D* p) { return p->orientation.w == 1.f; }},
        {"range_start_orientation 0 0 0 1\nend_orientation_range 0 0 0 1",
         [](FxEmitter*, FxParticle3D* p) { return p->orientation.z == 1.f && p->orientation.w == 0.f; }},
        {"start_orientation_range 0 0 1 0\nrange_end_orientation 0 0 1 0", [](FxEmitter*, FxParticle3D* p) { return p->orientation.y == 1.f; }},
        {"emission_rate 4", [](FxEmitter* e, FxParticle3D*) { return fxEmitterTestValue(e->getDynEmissionRate()) == 4.f; }},
        {"emission_rate fast", [](FxEmitter* e, FxParticle3D*) { return fxEmitterTestValue(e->getDynEmissionRate()) == 10.f; }},
        {"emission_rate 4 5", [](FxEmitter* e, FxParticle3D*) { return fxEmitterTestValue(e->getDynEmissionRate()) == 10.f; }},
        {"time_to_live 7", [](FxEmitter*, FxParticle3D* p) { return p->totalTimeToLive == 7.f; }},
        {"mass 2", [](FxEmitter*, FxParticle3D* p) { return p->mass == 2.f; }},
        {"velocity 3", [](FxEmitter* e, FxParticle3D*) { return fxEmitterTestValue(e->getDynVelocity()) == 3.f; }},
        {"duration 5", [](FxEmitter* e, FxParticle3D*) { return fxEmitterTestValue(e->getDynDuration()) == 5.f; }},
        {"repeat_delay 2", [](FxEmitter* e, FxParticle3D*) { return fxEmitterTestValue(e->getDynRepeatDelay()) == 2.f; }},
        {"angle 30", [](FxEmitter* e, FxParticle3D*) { return fxEmitterTestValue(e->getDynAngle()) == 30.f; }},
        {"all_particle_dimensions 9", [](FxEmitter*, FxParticle3D* p) { return p->width == 9.f && p->height == 9.f && p->depth == 9.f; }},
        {"particle_width 7\nparticle_height 6\nparticle_depth 5",
         [](FxEmitter*, FxParticle3D* p) { return p->width == 7.f && p->height == 6.f && p->depth == 5.f; }},
        {"particle_width wide", [](FxEmitter*, FxParticle3D* p) { return p->width == 50.f; }},
        {"texture_coords 70000", [](FxEmitter*, FxParticle3D* p) { return p->textureCoordsCurrent == 70000 % 65536; }},
        {"texture_coords many", [](FxEmitter*, FxParticle3D* p) { return p->textureCoordsCurrent == 0; }},
        {"start_texture_coords 3\nend_texture_coords_range 3", [](FxEmitter*, FxParticle3D* p) { return p->textureCoordsCurrent == 3; }},
        {"start_texture_coords_range 4\nend_texture_coords 4", [](FxEmitter*, FxParticle3D* p) { return p->textureCoordsCurrent == 4; }},
        {"colour 0 1 0 0.5", [](FxEmitter*, FxParticle3D* p) { return p->color == Vec4(0, 1, 0, 0.5f); }},
        {"colour 0 1 0", [](FxEmitter*, FxParticle3D* p) { return p->color == Vec4(1, 1, 1, 1); }},
        {"colour 0 1 0 x", [](FxEmitter*, FxParticle3D* p) { return p->color == Vec4(1, 1, 1, 1); }},
        {"start_colour_range 0 0 1 1\nend_colour_range 0 0 1 1", [](FxEmitter*, FxParticle3D* p) { return p->color == Vec4(0, 0, 1, 1); }},
        {"auto_direction true\nkeep_local true\nforce_emission true",
         [](FxEmitter* e, FxParticle3D*) { return e->isAutoDirection() && e->isKeepLocal() && e->isForceEmission(); }},
        {"keep_local yes", [](FxEmitter* e, FxParticle3D*) { return !e->isKeepLocal(); }},
        {"emits emitter_particle sparks",
         [](FxEmitter* e, FxParticle3D*) { return e->getEmitsType() == FxParticle3D::PT_EMITTER && e->getEmitsName() == "sparks"; }},
        {"emits system_particle",
         [](FxEmitter* e, FxParticle3D*) { return e->getEmitsType() == FxParticle3D::PT_SYSTEM && e->getEmitsName().empty(); }},
        {"emits sparkles sparks",
         [](FxEmitter* e, FxParticle3D*) { return e->getEmitsType() == FxParticle3D::PT_VISUAL && e->getEmitsName() == "sparks"; }},
        {"emits technique_particle a b",
         [](FxEmitter* e, FxParticle3D*) { return e->getEmitsType() == FxParticle3D::PT_VISUAL && e->getEmitsName().empty(); }},
        {"emission_rate 4\nemission_rate dyn_random\n{\nmin 1\nmax 2\n}",
         [](FxEmitter* e, FxParticle3D*) { return e->getDynEmissionRate()->getType() == FxDynamicAttribute::RANDOM; }},
        {"emission_rate dyn_random\n{\nmin 1\nmax 2\n}\nemission_rate 4",
         [](FxEmitter* e, FxParticle3D*) { return e->getDynEmissionRate()->getType() == FxDynamicAttribute::FIXED && fxEmitterTestValue(e->getDynEmissionRate()) == 4.f; }},
        {"time_to_live dyn_curved_linear\n{\ncontrol_point 0 8\ncontrol_point 1 8\n}", [](FxEmitter*, FxParticle3D* p) { return p->totalTimeToLive == 8.f; }},
        {"velocity dyn_oscillate\n{\n}\nduration dyn_random\n{\n}\nrepeat_delay dyn_curved_spline\n{\n}",
         [](FxEmitter* e, FxParticle3D*) {
             // Empty sections still replace the attribute with one of the kind they name; the
             // numbers inside are optional. Both curve keywords give the same CURVED type, so this
             // cannot tell a spline from a linear curve.
             return e->getDynVelocity()->getType() == FxDynamicAttribute::OSCILLATE && e->getDynDuration()->getType() == FxDynamicAttribute::RANDOM
                    && e->getDynRepeatDelay()->getType() == FxDynamicAttribute::CURVED;
         }},
        {"mass something\n{\n}\nangle\n{\n}", [](FxEmitter* e, FxParticle3D* p) { return p->mass == 0.f && fxEmitterTestValue(e->getDynAngle()) == 0.f; }},
        {"camera_dependency distance\n{\nno_such_keyword 1\n}\nno_such_keyword 2\nno_such_section\n{\n}",
         [](FxEmitter* e, FxParticle3D*) { return e->isEnabled() && fxEmitterTestValue(e->getDynEmissionRate()) == 10.f; }},
    };
    // The row's index goes into the technique's name, which ties a result to its row: row 3,
    // "position 1 2 3", lands in technique c3. Each emitter can be called e because it is looked
    // up within its own technique.
    std::string text = "system s\n{\n";
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        text += "technique c" + std::to_string(i) + "\n{\nemitter Point e\n{\n" + cases[i].lines + "\n}\n}\n";
    text += "}\n";
    FxParticleSystem3D* system = load(text);
    ASSERT_NE(nullptr, system);
    // Needed before any emitOne call. The tiny step leaves the techniques prepared but without
    // particles.
    start(system);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // Looked up by name and not by position, so a technique lost in loading fails at its own
        // row instead of shifting the later ones.
        FxParticleSystem3D* t = techniqueNamed(system, "c" + std::to_string(i));
        ASSERT_NE(nullptr, t) << cases[i].lines;
        FxEmitter* emitter = t->getEmitter("e");
        ASSERT_NE(nullptr, emitter) << cases[i].lines;
        // An emitter of emitters or systems puts out no visual particle.
        FxParticle3D* particle = emitter->getEmitsType() == FxParticle3D::PT_VISUAL ? emitOne(t, emitter) : &_unused;
        ASSERT_NE(nullptr, particle) << cases[i].lines;
        EXPECT_TRUE(cases[i].check(emitter, particle)) << cases[i].lines;
    }
}

// One script mixes emitters that must survive with ones that must vanish without spoiling the
// rest. Technique t keeps Circle, Box and Line, in that order. The lower-case type, the section
// with no type, and those inside the alias or the Line emitter are dropped, as are the two outside
// the technique.
TEST_F(FxEmitterTranslatorTest, TypesNamesAndDroppedSections)
{
    FxParticleSystem3D* system = load("emitter Box top\n{\n}\n"
                                      "system s\n{\n"
                                      "  emitter Box in_system\n  {\n  }\n"
                                      "  technique t\n  {\n"
                                      "    emitter box lower\n    {\n    }\n"
                                      "    emitter\n    {\n      emission_rate 3\n    }\n"
                                      "    emitter Circle\n    {\n      angle 45\n      circle_em_radius 7\n    }\n"
                                      "    emitter Box first second\n    {\n      box_width 5\n      box_em_height 6 7\n    }\n"
                                      "    alias a\n    {\n      emitter Point in_alias\n      {\n      }\n    }\n"
                                      "    emitter Line line\n    {\n      emitter Point nested\n      {\n      }\n    }\n"
                                      "  }\n}\n");
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(0u, system->getEmitters().size()) << "no emitter outside a technique";
    FxParticleSystem3D* t = techniqueNamed(system, "t");
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(3u, t->getEmitters().size()) << "a lower-case or missing type drops the section";

    // Reached by index because it has no name to search for. The dropped sections leave no gaps,
    // so the first kept emitter is at 0 although two sections stand before it in the script.
    auto* circle = dynamic_cast<FxCircleEmitter*>(t->getEmitters()[0]);
    ASSERT_NE(nullptr, circle);
    EXPECT_EQ("", circle->getName()) << "no value, no name";
    EXPECT_EQ("Circle", circle->getEmitterType());
    EXPECT_EQ(45.f, fxEmitterTestValue(circle->getDynAngle())) << "the spread angle";
    EXPECT_EQ(0.f, circle->getCircleAngle()) << "not the circle's";
    EXPECT_EQ(7.f, circle->getRadius()) << "the type's own keyword";
    EXPECT_EQ(t, circle->getParticleSystem());

    // The section's second value, "second", is ignored. Too many values in the header are thus
    // tolerated, unlike too many values in a property, where box_em_height below is refused.
    auto* box = dynamic_cast<KTFxBoxEmitter*>(t->getEmitters()[1]);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("first", box->getName()) << "the first value names it";
    EXPECT_EQ(5.f, box->getWidth());
    EXPECT_EQ(100.f, box->getHeight()) << "a bad value keeps the default";

    // The Line emitter itself survives the emitter nested in it: the inner section is skipped and
    // the outer one goes on.
    FxEmitter* line = t->getEmitters()[2];
    EXPECT_NE(nullptr, dynamic_cast<FxLineEmitter*>(line));
    EXPECT_EQ(nullptr, t->getEmitter("nested")) << "an emitter inside an emitter is skipped";
    EXPECT_EQ(nullptr, t->getEmitter("in_alias"));
}

// Covers both ways an emitter can come to be, from script and from code, then compares original
// and clone pair by pair. Only the clone is started, so whatever its slave follows has to be found
// inside the clone.
TEST_F(FxEmitterTranslatorTest, AClonedSystemKeepsItsEmittersTypesAndProperties)
{
    FxParticleSystem3D* system = load("system s\n{\n  technique t\n  {\n"
                                      "    emitter Box b\n    {\n      box_width 5\n      emission_rate 4\n      position 1 2 3\n"
                                      "      colour 0 1 0 1\n      direction 0 0 1\n    }\n"
                                      "    emitter MeshSurface m\n    {\n      mesh_name meshes/rock.mesh\n"
                                      "      mesh_surface_distribution edge\n      mesh_surface_scale 2 3 4\n"
                                      "      time_to_live dyn_random\n      {\n        min 1\n        max 2\n      }\n    }\n"
                                      "    emitter Slave s\n    {\n      master_technique_name t\n      master_emitter_name b\n    }\n"
                                      "  }\n}\n");
    ASSERT_NE(nullptr, system);
    FxParticleSystem3D* original = techniqueNamed(system, "t");
    ASSERT_NE(nullptr, original);
    // Emitters made in code under no type name, or under another class's,
    // copy themselves.
    for (const char* type : {"", "Box"}) {
        FxPointEmitter* code = FxPointEmitter::create();
        // Gives the names "code" and "codeBox", which keep the two apart when the clone is
        // searched later.
        code->setName(std::string("code") + type);
        // The type text is set against the real class on purpose. A copy made just by asking the
        // manager for this name would get null for the empty one and a box emitter for "Box",
        // while the object is a point emitter.
        code->setEmitterType(type);
        code->setDynVelocity(new FxDynamicAttributeFixed(9.f));
        original->addEmitter(code);
    }
    FxParticleSystem3D* copy = system->clone();
    ASSERT_NE(nullptr, copy);
    FxParticleSystem3D* cloned = techniqueNamed(copy, "t");
    ASSERT_NE(nullptr, cloned);
    // Three from the script and two from code. The sizes are asserted, not just expected, because
    // the loop indexes both lists with the same counter.
    ASSERT_EQ(5u, original->getEmitters().size());
    ASSERT_EQ(original->getEmitters().size(), cloned->getEmitters().size());
    for (size_t i = 0; i < original->getEmitters().size(); ++i) {
        FxEmitter* a = original->getEmitters()[i];
        FxEmitter* b = cloned->getEmitters()[i];
        EXPECT_NE(a, b);
        // typeid on the dereferenced pointers compares the real classes, so a clone built from its
        // type name alone would be caught for "codeBox".
        EXPECT_EQ(typeid(*a), typeid(*b)) << a->getName();
        EXPECT_EQ(a->getEmitterType(), b->getEmitterType());
        EXPECT_EQ(a->getName(), b->getName());
        // The copy must belong to the cloned technique; a pointer carried over from the original
        // would still name the old one.
        EXPECT_EQ(cloned, b->getParticleSystem());
    }
    EXPECT_EQ(9.f, fxEmitterTestValue(cloned->getEmitter("codeBox")->getDynVelocity()));
    auto* box = dynamic_cast<KTFxBoxEmitter*>(cloned->getEmitter("b"));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(5.f, box->getWidth());
    EXPECT_EQ(4.f, fxEmitterTestValue(box->getDynEmissionRate()));
    // The values are equal but the objects must differ, so that changing the rate on one emitter
    // leaves the other alone.
    EXPECT_NE(original->getEmitter("b")->getDynEmissionRate(), box->getDynEmissionRate()) << "its own attribute";
    EXPECT_EQ(Vec3(1, 2, 3), box->getLocalPosition());
    EXPECT_EQ(Vec3(0, 0, 1), box->getParticleDirectionAsSet());
    auto* mesh = dynamic_cast<FxMeshSurfaceEmitter*>(cloned->getEmitter("m"));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ("meshes/rock.mesh", mesh->getMeshName());
    EXPECT_EQ(MeshInfo::MSD_EDGE, mesh->getDistribution());
    EXPECT_EQ(Vec3(2, 3, 4), mesh->getScale());
    EXPECT_EQ(FxDynamicAttribute::RANDOM, mesh->getDynTotalTimeToLive()->getType());
    auto* slave = dynamic_cast<FxSlaveEmitter*>(cloned->getEmitter("s"));
    ASSERT_NE(nullptr, slave);
    EXPECT_EQ("t", slave->getMasterTechniqueName());
    EXPECT_EQ("b", slave->getMasterEmitterName());
    EXPECT_TRUE(slave->isMasterEmitterNameSet());

    // The clone's particles come out as the script's: green, and its slave
    // follows the clone's own box.
    start(copy);
    // The forced particle also makes the slave add a follower to the same technique. emitOne picks
    // by parentEmitter, so it returns the box's green particle and not the follower.
    FxParticle3D* particle = emitOne(cloned, box);
    ASSERT_NE(nullptr, particle);
    EXPECT_EQ(Vec4(0, 1, 0, 1), particle->color);
    // Both techniques are called t, so the name alone does not settle it: the slave must have
    // resolved it among the clone's own techniques.
    EXPECT_EQ(cloned, slave->getMasterTechnique());
    EXPECT_EQ(2, cloned->getAliveParticleCount()) << "the box's particle and its follower";
}

// Properties are checked straight after loading, without a start, since they are all held by the
// emitter. Only the last part needs the system running.
TEST_F(FxEmitterTranslatorTest, MeshSurfacePropertiesAndNamesOutsideTheSearchPaths)
{
    struct Case
    {
        const char* lines;
        const char* mesh;
        MeshInfo::MeshSurfaceDistribution distribution;
        Vec3 scale;
    };
    // A bad value leaves what an earlier line set: after "2 3 4", the two-number scale "5 6"
    // changes nothing, and the unknown word "vertex" leaves heterogeneous_1. Mesh names that begin
    // with a slash, climb with ".." in either slash style, or come as two values are refused, and
    // the name stays empty.
    const Case cases[] = {
        {"mesh_name rock.mesh", "rock.mesh", MeshInfo::MSD_HOMOGENEOUS, Vec3(1, 1, 1)},
        {"mesh_surface_mesh_name a/b.mesh\nmesh_surface_distribution heterogeneous_2", "a/b.mesh", MeshInfo::MSD_HETEROGENEOUS_2, Vec3(1, 1, 1)},
        {"mesh_surface_distribution heterogeneous_1\nmesh_surface_distribution vertex", "", MeshInfo::MSD_HETEROGENEOUS_1, Vec3(1, 1, 1)},
        {"mesh_surface_distribution edge\nmesh_surface_distribution homogeneous", "", MeshInfo::MSD_HOMOGENEOUS, Vec3(1, 1, 1)},
        {"mesh_surface_scale 2 3 4\nmesh_surface_scale 5 6", "", MeshInfo::MSD_HOMOGENEOUS, Vec3(2, 3, 4)},
        {"mesh_name ../secret.mesh", "", MeshInfo::MSD_HOMOGENEOUS, Vec3(1, 1, 1)},
        {"mesh_name /etc/rock.mesh", "", MeshInfo::MSD_HOMOGENEOUS, Vec3(1, 1, 1)},
        {"mesh_name a\\..\\..\\rock.mesh\nmesh_name rock.mesh two", "", MeshInfo::MSD_HOMOGENEOUS, Vec3(1, 1, 1)},
    };
    std::string text = "system s\n{\n";
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        text += "technique c" + std::to_string(i) + "\n{\nemitter MeshSurface e\n{\n" + cases[i].lines + "\n}\n}\n";
    text += "}\n";
    FxParticleSystem3D* system = load(text);
    ASSERT_NE(nullptr, system);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        FxParticleSystem3D* t = techniqueNamed(system, "c" + std::to_string(i));
        ASSERT_NE(nullptr, t);
        auto* emitter = dynamic_cast<FxMeshSurfaceEmitter*>(t->getEmitter("e"));
        ASSERT_NE(nullptr, emitter) << cases[i].lines;
        EXPECT_EQ(cases[i].mesh, emitter->getMeshName()) << cases[i].lines;
        // An emitter has mesh info exactly when it has a mesh name: the first character of the
        // expected name tells which of the two the row wants.
        EXPECT_EQ(cases[i].mesh[0] != 0, emitter->getMeshInfo() != nullptr) << cases[i].lines;
        EXPECT_EQ(cases[i].distribution, emitter->getDistribution()) << cases[i].lines;
        EXPECT_EQ(cases[i].scale, emitter->getScale()) << cases[i].lines;
    }
    // Without a mesh it asks for nothing; with one, at its rate.
    start(system);
    // Ten steps of 0.1 make one second, time for the rate to produce particles. Row 0 has a mesh
    // and must emit; row 5 had its name refused and must stay at zero over the same time.
    for (int frame = 0; frame < 10; ++frame)
        scheduler->update(0.1f);
    EXPECT_GT(techniqueNamed(system, "c0")->getAliveParticleCount(), 0);
    EXPECT_EQ(0, techniqueNamed(system, "c5")->getAliveParticleCount());
}

// The two master emitters sit on opposite sides and point opposite ways, so a follower of the
// wrong one would show in both position and direction. Their rate is 0, which leaves the forced
// particles as the only ones and makes the counts exact.
TEST_F(FxEmitterTranslatorTest, AScriptSlaveFollowsItsMasterTechniquesParticles)
{
    FxParticleSystem3D* system = load("system s\n{\n"
                                      "  technique master\n  {\n"
                                      "    emitter Point left\n    {\n      position -5 0 0\n      direction -1 0 0\n"
                                      "      angle 0\n      emission_rate 0\n      time_to_live 10\n    }\n"
                                      "    emitter Point right\n    {\n      position 5 0 0\n      direction 1 0 0\n"
                                      "      angle 0\n      emission_rate 0\n      time_to_live 10\n    }\n"
                                      "  }\n"
                                      "  technique slaves\n  {\n"
                                      "    emitter Slave follower\n    {\n      master_technique_name master\n"
                                      "      master_emitter_name right\n      velocity 1\n      time_to_live 10\n    }\n"
                                      "  }\n}\n");
    ASSERT_NE(nullptr, system);
    FxParticleSystem3D* master = techniqueNamed(system, "master");
    FxParticleSystem3D* slaves = techniqueNamed(system, "slaves");
    ASSERT_NE(nullptr, master);
    ASSERT_NE(nullptr, slaves);
    auto* slave = dynamic_cast<FxSlaveEmitter*>(slaves->getEmitter("follower"));
    ASSERT_NE(nullptr, slave);
    start(system);
    // Checked after the start, when the name from the script has been turned into the technique
    // itself. The slave is in another technique, so the search has to reach beyond its own.
    EXPECT_EQ(master, slave->getMasterTechnique());
    // A started slave is disabled: it does not emit by its own rate, but its followers below still
    // appear when the master emits.
    EXPECT_FALSE(slave->isEnabled());

    // The order matters. The two left particles are emitted first and take places 0 and 1 of the
    // master's active list, and the three right ones take 2 to 4, which the iterator below relies
    // on.
    master->forceEmission(master->getEmitter("left"), 2);
    master->forceEmission(master->getEmitter("right"), 3);
    ASSERT_EQ(5, master->getAliveParticleCount());
    ASSERT_EQ(3, slaves->getAliveParticleCount()) << "one for each particle of the named emitter";
    const auto& followers = slaves->getParticlePool().getActiveDataList();
    const auto& masters = master->getParticlePool().getActiveDataList();
    // Skips the two left particles and stops at the first right one. The asserted counts, 5 and 3,
    // guarantee that three masters remain for the three followers, so the iterator never goes past
    // the end.
    auto m = std::next(masters.begin(), 2);
    for (Particle3D* p : followers) {
        auto* follower = static_cast<FxParticle3D*>(p);
        auto* leader = static_cast<FxParticle3D*>(*m++);
        // Compared before any further update, while both particles still stand where they were
        // emitted; the follower takes its place from the leader and not from its own emitter's
        // position.
        EXPECT_EQ(leader->position, follower->position);
        EXPECT_EQ(Vec3(5, 0, 0), follower->position);
        EXPECT_EQ(leader->direction, follower->direction);
        EXPECT_EQ(slave, follower->parentEmitter);
    }
    // Five steps of 0.1 are half a second, far below the 10 second lifetime, so no follower can
    // expire and hide a newly emitted one. A count of 3 therefore means that nothing was added.
    for (int frame = 0; frame < 5; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(3, slaves->getAliveParticleCount()) << "and none on its own";
}

} // namespace
