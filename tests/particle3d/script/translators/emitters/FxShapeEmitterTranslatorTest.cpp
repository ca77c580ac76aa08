// The shape emitters' type translators: each keyword and its synonym sets
// the emitter it names; a value of the wrong form, an unknown keyword or a
// property whose section holds another emitter is not handled.

#include "kite/particle3d/emitters/FxCircleEmitter.h"
#include "kite/particle3d/script/translators/emitters/FxCircleEmitterTranslator.h"
#include "kite/particle3d/emitters/FxLineEmitter.h"
#include "kite/particle3d/script/translators/emitters/FxLineEmitterTranslator.h"
#include "kite/particle3d/emitters/FxPointEmitter.h"
#include "kite/particle3d/script/translators/emitters/FxPointEmitterTranslator.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/script/translators/emitters/FxPositionEmitterTranslator.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"
#include "kite/particle3d/script/translators/emitters/FxSphereSurfaceEmitterTranslator.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"
#include "kite/particle3d/script/translators/emitters/KTFxBoxEmitterTranslator.h"

#include "kite/base/AutoreleasePool.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kite;

namespace {

// One row of the table test. The script line goes through the translator of the given type, and
// the answer is compared with handled. The check then looks at the emitter whether the line was
// taken or refused, so a refused row can also show that a bad value left the default as it was.
struct FxShapeCase
{
    const char* type;
    const char* line;
    bool handled;
    // It takes a plain Ref so that rows for different emitter classes fit in one array;
    // fxShapeCheck narrows the pointer back.
    std::function<bool(Ref*)> check;
};

// Turns a check on one emitter class into a check on Ref. An object of another class, or none,
// gives false, so a mix-up in the table shows as a failed expectation and not as a bad cast. The
// rows have to name T themselves, because it can't be deduced from a bare lambda.
template <typename T>
std::function<bool(Ref*)> fxShapeCheck(std::function<bool(T*)> check)
{
    // The inner check is captured by value, since the returned function outlives the parameter.
    return [check](Ref* object) {
        auto* typed = dynamic_cast<T*>(object);
        return typed && check(typed);
    };
}

// A type name that isn't listed gives null, which the table test asserts on before it looks for a
// translator.
Ref* fxShapeCreate(const std::string& type)
{
    if (type == "Box")
        return KTFxBoxEmitter::create();
    if (type == "Circle")
        return FxCircleEmitter::create();
    if (type == "Line")
        return FxLineEmitter::create();
    if (type == "Point")
        return FxPointEmitter::create();
    if (type == "Position")
        return FxPositionEmitter::create();
    if (type == "SphereSurface")
        return FxSphereSurfaceEmitter::create();
    return nullptr;
}

// Builds the translator directly, without looking its type up by name, so a failure points at the
// translator itself.
std::unique_ptr<FxScriptTranslator> fxShapeTranslator(const std::string& type)
{
    if (type == "Box")
        return std::unique_ptr<FxScriptTranslator>(new KTFxBoxEmitterTranslator());
    if (type == "Circle")
        return std::unique_ptr<FxScriptTranslator>(new FxCircleEmitterTranslator());
    if (type == "Line")
        return std::unique_ptr<FxScriptTranslator>(new FxLineEmitterTranslator());
    if (type == "Point")
        return std::unique_ptr<FxScriptTranslator>(new FxPointEmitterTranslator());
    if (type == "Position")
        return std::unique_ptr<FxScriptTranslator>(new FxPositionEmitterTranslator());
    // There is no null answer here: a name that matches nothing above ends up with the sphere
    // surface translator. A misspelt type is stopped earlier, by fxShapeCreate.
    return std::unique_ptr<FxScriptTranslator>(new FxSphereSurfaceEmitterTranslator());
}

class FxShapeEmitterTranslatorTest : public ::testing::Test
{
protected:
    // The properties of a one-section script, each handed to the translator
    // with emitter as the section's object; the answers in order.
    std::vector<bool> translate(const std::string& body, Ref* emitter, FxScriptTranslator* translator)
    {
        // Compiled trees are cached by file name, so each call writes a file of its own: s0.pu,
        // s1.pu and so on.
        const std::string name = "s" + std::to_string(_files++) + ".pu";
        // The type E is a placeholder. Nothing looks it up, because the emitter and the translator
        // are both handed in. "box_width 10" thus becomes the one line between the braces.
        const std::string path = _scratch.write(name, "emitter E\n{\n" + body + "\n}\n");
        bool first = false;
        const FxAbstractNodeList* nodes = FxScriptCompiler::Instance()->compile(path, first);
        std::vector<bool> answers;
        // An empty answer means that the script gave no section, which callers can tell from a
        // refusal, {false}. The type test also has to come before the static_cast below.
        if (!nodes || nodes->empty() || nodes->front()->type != FxAbstractNodeType::Object)
            return answers;
        auto* section = static_cast<FxObjectAbstractNode*>(nodes->front());
        // The translator is handed nothing but the child node and the compiler, so the section's
        // context is its way to the emitter.
        section->context = emitter;
        for (FxAbstractNode* child : section->children)
            answers.push_back(translator->translateChildProperty(FxScriptCompiler::Instance(), child));
        // The tree stays with the compiler after this call, so it must not go on pointing at an
        // emitter that may be gone by then.
        section->context = nullptr;
        return answers;
    }

    // The first member is destroyed last, so autoreleased objects outlive the rest of the fixture.
    AutoreleasePool _pool {"FxShapeEmitterTranslatorTest"};
    kite::test::ScratchFolder _scratch {"/tmp/kite-fxshape-XXXXXX"};
    int _files = 0;
};

// A fresh emitter and translator for each row keep one row's values out of the next.
TEST_F(FxShapeEmitterTranslatorTest, KeywordsAndSynonymsSetTheirEmitter)
{
    // Refused rows compare with the defaults: "box_em_depth wide" leaves the depth at 100, and
    // "normal 0 1" leaves the zero vector because a vector needs three numbers. "box_depth 0"
    // shows that zero counts as a value and not as a missing one. The floats are compared exactly,
    // which works because 0.5 and the small whole numbers have exact binary forms.
    const FxShapeCase cases[] = {
        {"Box", "box_width 10", true, fxShapeCheck<KTFxBoxEmitter>([](KTFxBoxEmitter* e) { return e->getWidth() == 10; })},
        {"Box", "box_em_height 12", true, fxShapeCheck<KTFxBoxEmitter>([](KTFxBoxEmitter* e) { return e->getHeight() == 12; })},
        {"Box", "box_depth 0", true, fxShapeCheck<KTFxBoxEmitter>([](KTFxBoxEmitter* e) { return e->getDepth() == 0; })},
        {"Box", "box_em_depth wide", false, fxShapeCheck<KTFxBoxEmitter>([](KTFxBoxEmitter* e) { return e->getDepth() == 100; })},
        {"Box", "radius 3", false, fxShapeCheck<KTFxBoxEmitter>([](KTFxBoxEmitter* e) { return e->getWidth() == 100; })},
        {"Circle", "circle_em_radius 7", true, fxShapeCheck<FxCircleEmitter>([](FxCircleEmitter* e) { return e->getRadius() == 7; })},
        {"Circle", "step 0.5", true, fxShapeCheck<FxCircleEmitter>([](FxCircleEmitter* e) { return e->getStep() == 0.5f; })},
        {"Circle", "circle_em_angle 2", true, fxShapeCheck<FxCircleEmitter>([](FxCircleEmitter* e) { return e->getCircleAngle() == 2; })},
        {"Circle", "angle 2", false, fxShapeCheck<FxCircleEmitter>([](FxCircleEmitter* e) { return e->getCircleAngle() == 0; })},
        {"Circle", "emit_random false", true, fxShapeCheck<FxCircleEmitter>([](FxCircleEmitter* e) { return !e->isRandom(); })},
        {"Circle", "circle_em_normal 0 0 1", true, fxShapeCheck<FxCircleEmitter>([](FxCircleEmitter* e) { return e->getNormal() == Vec3(0, 0, 1); })},
        {"Circle", "normal 0 1", false, fxShapeCheck<FxCircleEmitter>([](FxCircleEmitter* e) { return e->getNormal() == Vec3(0, 0, 0); })},
        {"Line", "line_em_end 1 2 3", true, fxShapeCheck<FxLineEmitter>([](FxLineEmitter* e) { return e->getEnd() == Vec3(1, 2, 3); })},
        {"Line", "end 1 2", false, fxShapeCheck<FxLineEmitter>([](FxLineEmitter* e) { return e->getEnd() == Vec3(0, 0, 0); })},
        {"Line", "max_increment 4", true, fxShapeCheck<FxLineEmitter>([](FxLineEmitter* e) { return e->getMaxIncrement() == 4; })},
        {"Line", "line_em_min_increment 2", true, fxShapeCheck<FxLineEmitter>([](FxLineEmitter* e) { return e->getMinIncrement() == 2; })},
        {"Line", "max_deviation 5", true, fxShapeCheck<FxLineEmitter>([](FxLineEmitter* e) { return e->getMaxDeviation() == 5; })},
        {"Point", "box_width 10", false, fxShapeCheck<FxPointEmitter>([](FxPointEmitter*) { return true; })},
        {"Position", "random_position true", true, fxShapeCheck<FxPositionEmitter>([](FxPositionEmitter* e) { return e->isRandomized(); })},
        {"SphereSurface", "sphere_surface_em_radius 9", true, fxShapeCheck<FxSphereSurfaceEmitter>([](FxSphereSurfaceEmitter* e) { return e->getRadius() == 9; })},
        {"SphereSurface", "radius 1 2", false, fxShapeCheck<FxSphereSurfaceEmitter>([](FxSphereSurfaceEmitter* e) { return e->getRadius() != 1; })},
    };
    for (const FxShapeCase& c : cases) {
        Ref* emitter = fxShapeCreate(c.type);
        ASSERT_NE(nullptr, emitter) << c.type;
        std::unique_ptr<FxScriptTranslator> translator = fxShapeTranslator(c.type);
        const std::vector<bool> answers = translate(c.line, emitter, translator.get());
        // One line must give one answer. The assertion also guards answers[0], which would be out
        // of range if the section hadn't compiled.
        ASSERT_EQ(1u, answers.size()) << c.type << ": " << c.line;
        EXPECT_EQ(c.handled, answers[0]) << c.type << ": " << c.line;
        EXPECT_TRUE(c.check(emitter)) << c.type << ": " << c.line;
    }
}

// A line that is refused must neither add a position nor stop the lines after it.
TEST_F(FxShapeEmitterTranslatorTest, PositionsAppendInScriptOrderAndOtherEmittersAreLeftAlone)
{
    FxPositionEmitter* positions = FxPositionEmitter::create();
    ASSERT_NE(nullptr, positions);
    FxPositionEmitterTranslator translator;
    // The third line has one number where three are needed, so four answers go with three
    // positions. The extra parentheses keep the macro from splitting the braced list at its
    // commas.
    EXPECT_EQ((std::vector<bool> {true, true, false, true}),
              translate("add_position 1 2 3\nadd_position 4 5 6\nadd_position 7\nadd_position 7 8 9", positions, &translator));
    EXPECT_EQ((std::vector<Vec3> {Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9)}), positions->getPositions());

    // A circle property in a section whose object is a box is not handled.
    KTFxBoxEmitter* box = KTFxBoxEmitter::create();
    ASSERT_NE(nullptr, box);
    FxCircleEmitterTranslator circle;
    EXPECT_EQ(std::vector<bool> {false}, translate("radius 3", box, &circle));
    // A section without an object gets the same answer as one with the wrong object, so a null
    // context has to be survived too.
    EXPECT_EQ(std::vector<bool> {false}, translate("radius 3", nullptr, &circle));
}

} // namespace
