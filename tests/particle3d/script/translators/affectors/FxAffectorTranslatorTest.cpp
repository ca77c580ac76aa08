// Affector sections of particle scripts: the type picks the affector and its
// translator, the affector joins the technique, and the properties every
// affector shares are read before the type's own.

#include "kite/particle3d/script/translators/affectors/FxAffectorTranslator.h"

#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/core/FxDynamicAttribute.h"
#include "kite/particle3d/affectors/FxGravityAffector.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "tests/particle3d/Particle3DTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kite::FxAffector;
using kite::FxParticleSystem3D;

// Takes an affector script from text to the objects it makes. compileScript writes the text to a
// file and compiles it, translateTechnique wraps the body in a system with one technique and has
// the manager translate the nodes, and firstTechnique digs out the technique whose affectors the
// tests look at. A failed compile comes out as null and is passed on, so a test needs to check
// only the last result.
class FxAffectorTranslatorTest : public kite::test::Particle3DFixture
{
protected:
    // The compiled top-level nodes of a script (trees are cached by file
    // name, so every script gets a file of its own).
    const kite::FxAbstractNodeList* compileScript(const std::string& text)
    {
        const std::string path = _scratch.write("a" + std::to_string(_files++) + ".pu", text);
        bool first = false;
        return kite::FxScriptCompiler::Instance()->compile(path, first);
    }

    // A system translated from a script of one technique holding `body`.
    FxParticleSystem3D* translateTechnique(const std::string& body)
    {
        const kite::FxAbstractNodeList* nodes = compileScript("system s\n{\n  technique t\n  {\n" + body + "\n  }\n}\n");
        if (!nodes)
            return nullptr;
        FxParticleSystem3D* system = FxParticleSystem3D::create();
        kite::FxTranslateManager::Instance()->translateParticleSystem(system, nodes);
        return system;
    }

    // Also returns null when the system has no child or when the first one is no particle system;
    // callers assert on the result before using it.
    static FxParticleSystem3D* firstTechnique(FxParticleSystem3D* system)
    {
        if (!system || system->getChildrenCount() == 0)
            return nullptr;
        return dynamic_cast<FxParticleSystem3D*>(system->getChildren().at(0));
    }

    kite::test::ScratchFolder _scratch {"/tmp/kite-fxafftr-XXXXXX"};
    // Starts again at 0 in each test, because GoogleTest makes a new fixture object per test;
    // within a test no two scripts share a file name.
    int _files = 0;
};

struct FxAffectorTranslatorCase
{
    const char* what;
    const char* body;
    // Compared before the row's check runs, which lets the check index the list up to this count.
    size_t affectors;
    // Empty for rows that expect no affector.
    std::function<void(FxParticleSystem3D*)> check;
};

FxAffector* fxAffectorTranslatorAt(FxParticleSystem3D* technique, size_t index)
{
    return dynamic_cast<FxAffector*>(technique->getAffectors().at(index));
}

TEST_F(FxAffectorTranslatorTest, SectionsMakeAffectorsWithTheSharedProperties)
{
    using kite::Vec3;
    // The first three rows expect no affector: a type that is known but makes none, an unknown
    // type, and one with the wrong case, since "gravity" is not "Gravity". In each the technique
    // itself must still be there.
    const FxAffectorTranslatorCase cases[] = {
        {"a type with a translator but no affector", "affector Dummy01 d\n{\n  enabled false\n  position 1 2 3\n}", 0, nullptr},
        {"an unknown type", "affector Wobble\n{\n  mass_affector 3\n}", 0, nullptr},
        {"a type that differs in case", "affector gravity\n{\n}", 0, nullptr},
        {"no name", "affector Gravity\n{\n}", 1,
         [](FxParticleSystem3D* t) {
             FxAffector* a = fxAffectorTranslatorAt(t, 0);
             EXPECT_EQ("", a->getName());
             EXPECT_EQ("Gravity", a->getAffectorType());
             EXPECT_EQ(t, a->getParticleSystem());
             // With an empty section these are the values an affector keeps when no shared
             // property is read.
             EXPECT_TRUE(a->isEnabled());
             EXPECT_EQ(1.f, a->getMass());
             EXPECT_EQ(FxAffector::AFSP_DEFAULT, a->getAffectSpecialisation());
             EXPECT_EQ(t->getAffector(""), a);
         }},
        {"a name", "affector Gravity pull\n{\n}", 1,
         [](FxParticleSystem3D* t) {
             EXPECT_EQ("pull", fxAffectorTranslatorAt(t, 0)->getName());
             EXPECT_EQ(fxAffectorTranslatorAt(t, 0), t->getAffector("pull"));
         }},
        {"excluded emitters", "affector Gravity\n{\n  exclude_emitter smoke fire smoke\n  exclude_emitter sparks fire\n  exclude_emitter\n}", 1,
         [](FxParticleSystem3D* t) {
             // The names gather over the lines, keep the order in which they first appear and are
             // listed once: smoke, fire, smoke, then sparks, fire gives smoke, fire, sparks. The
             // line without a name adds nothing.
             EXPECT_EQ((std::vector<std::string> {"smoke", "fire", "sparks"}), fxAffectorTranslatorAt(t, 0)->getEmittersToExclude());
         }},
        {"an unknown specialisation keeps the last", "affector Gravity\n{\n  affect_specialisation special_ttl_increase\n  affect_specialisation special_sometimes\n}", 1,
         [](FxParticleSystem3D* t) { EXPECT_EQ(FxAffector::AFSP_TTL_INCREASE, fxAffectorTranslatorAt(t, 0)->getAffectSpecialisation()); }},
        {"every specialisation word", "affector Gravity\n{\n  affect_specialisation special_ttl_decrease\n}\naffector Gravity\n{\n  affect_specialisation special_ttl_increase\n  affect_specialisation special_default\n  affect_specialisation special_ttl_decrease special_ttl_increase\n}", 2,
         [](FxParticleSystem3D* t) {
             EXPECT_EQ(FxAffector::AFSP_TTL_DECREASE, fxAffectorTranslatorAt(t, 0)->getAffectSpecialisation());
             // The second section goes to increase, back to default, and stays there, as a line
             // with two words is not read.
             EXPECT_EQ(FxAffector::AFSP_DEFAULT, fxAffectorTranslatorAt(t, 1)->getAffectSpecialisation()) << "two words are skipped";
         }},
        {"positions of three numbers only", "affector Gravity\n{\n  position 1 2 3\n  position 4 5\n  position 6 7 8 9\n  position 1 two 3\n}", 1,
         [](FxParticleSystem3D* t) { EXPECT_EQ(Vec3(1, 2, 3), fxAffectorTranslatorAt(t, 0)->getLocalPosition()); }},
        {"unknown properties do not stop the next", "affector Gravity\n{\n  wobble 3\n  gravity 9.5\n  mass_affector heavy\n  mass_affector 2.5\n  enabled yes\n}", 1,
         [](FxParticleSystem3D* t) {
             // The shared mass_affector and enabled and the type's own gravity are mixed here.
             // "wobble 3" and the mass "heavy" are passed over, and the lines after them still
             // count.
             auto* g = dynamic_cast<kite::FxGravityAffector*>(fxAffectorTranslatorAt(t, 0));
             ASSERT_NE(nullptr, g);
             EXPECT_EQ(9.5f, g->getGravity());
             EXPECT_EQ(2.5f, g->getMass());
             EXPECT_FALSE(g->isEnabled()) << "any word but true";
         }},
        {"enabled true and a bad enabled", "affector Gravity\n{\n  enabled false\n  enabled true\n  enabled true false\n}", 1,
         [](FxParticleSystem3D* t) { EXPECT_TRUE(fxAffectorTranslatorAt(t, 0)->isEnabled()); }},
        {"child objects go to the type, then to their own class", "affector ScaleVelocity\n{\n  velocity_scale dyn_random\n  {\n    min 3\n    max 3\n  }\n"
                                                                  "  technique inner\n  {\n  }\n  gravity 4\n  stop_at_flip true\n}",
         1,
         [](FxParticleSystem3D* t) {
             auto* s = dynamic_cast<kite::FxScaleVelocityAffector*>(fxAffectorTranslatorAt(t, 0));
             ASSERT_NE(nullptr, s);
             ASSERT_NE(nullptr, s->getDynScaleVelocity());
             // With min and max both 3 the random attribute can give nothing but 3, so the exact
             // comparison holds.
             EXPECT_EQ(3.f, s->getDynScaleVelocity()->getValue(0.5f));
             // The flag stands after the skipped technique and the unknown gravity line, so this
             // shows that neither ended the section.
             EXPECT_TRUE(s->isStopAtFlip());
             EXPECT_EQ(0, t->getChildrenCount()) << "a technique in an affector is skipped";
         }},
        {"several in script order", "affector Gravity one\n{\n}\naffector Dummy02\n{\n}\naffector LinearForce two\n{\n}", 2,
         [](FxParticleSystem3D* t) {
             EXPECT_EQ("one", fxAffectorTranslatorAt(t, 0)->getName());
             // Dummy02 makes no affector and leaves no gap, so the third section is found at index
             // 1.
             EXPECT_EQ("LinearForce", fxAffectorTranslatorAt(t, 1)->getAffectorType());
         }},
    };
    for (const FxAffectorTranslatorCase& c : cases) {
        SCOPED_TRACE(c.what);
        FxParticleSystem3D* technique = firstTechnique(translateTechnique(c.body));
        ASSERT_NE(nullptr, technique);
        ASSERT_EQ(c.affectors, technique->getAffectors().size());
        if (c.check)
            c.check(technique);
    }
}

// Calls the translator directly instead of going through the manager, on a node that has no parent
// object to take a system from.
TEST_F(FxAffectorTranslatorTest, AnAffectorOutsideATechniqueIsMadeButBelongsToNoSystem)
{
    const kite::FxAbstractNodeList* nodes = compileScript("affector Gravity loose\n{\n  gravity 2\n  position 1 2 3\n}\naffector Dummy01\n{\n}\n");
    ASSERT_NE(nullptr, nodes);
    ASSERT_EQ(2u, nodes->size());
    kite::FxAffectorTranslator translator;
    EXPECT_EQ(nullptr, translator.getAffector());
    translator.translate(nullptr, nodes->front());
    auto* gravity = dynamic_cast<kite::FxGravityAffector*>(translator.getAffector());
    ASSERT_NE(nullptr, gravity);
    // The node's context is where the affector is kept for the translators of its children, so it
    // must be the same object.
    EXPECT_EQ(gravity, nodes->front()->context);
    EXPECT_EQ(nullptr, gravity->getParticleSystem());
    EXPECT_EQ("loose", gravity->getName());
    EXPECT_EQ(2.f, gravity->getGravity());
    EXPECT_EQ(kite::Vec3(1, 2, 3), gravity->getLocalPosition());

    // A type without an affector leaves the node alone.
    translator.translate(nullptr, nodes->back());
    // The translator still held the Gravity affector before this call, so null shows that it was
    // cleared and not left over.
    EXPECT_EQ(nullptr, translator.getAffector());
    EXPECT_EQ(nullptr, nodes->back()->context);
    // Nothing but an object is translated.
    translator.translate(nullptr, nullptr);
    EXPECT_EQ(nullptr, translator.getAffector());
}

} // namespace
