// The translators of the force, scale, colour and texture affector types:
// their keywords and bad values, their dynamic-attribute sections, and a
// script whose colour and scale affectors drive a running technique.

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/affectors/FxColorAffector.h"
#include "kite/particle3d/core/FxDynamicAttribute.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/affectors/FxGeometryRotator.h"
#include "kite/particle3d/affectors/FxJetAffector.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/affectors/FxSineForceAffector.h"
#include "kite/particle3d/affectors/FxTextureAnimator.h"
#include "kite/particle3d/affectors/FxTextureRotator.h"
#include "kite/particle3d/affectors/FxVortexAffector.h"
#include "kite/particle3d/script/translators/FxScriptTranslator.h"
#include "tests/particle3d/Particle3DTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using kite::FxAbstractNode;
using kite::FxAffector;
using kite::FxDynamicAttribute;
using kite::FxObjectAbstractNode;
using kite::FxParticleSystem3D;
using kite::FxScriptTranslator;
using kite::Vec3;
using kite::Vec4;

// Gives two ways into the affector types' translators. compileSection turns one section into a
// node that a test hands to a type's translator itself, with an affector it made through the
// manager; writeScript only writes the file, for tests that have a whole particle system created
// from its path.
class FxAffectorTypeTranslatorTest : public kite::test::Particle3DFixture
{
protected:
    // A new number per call keeps the names apart. Compiled trees are cached by file name, so a
    // name used twice could bring back the tree of the earlier text.
    std::string writeScript(const std::string& text) { return _scratch.write("t" + std::to_string(_files++) + ".pu", text); }

    // The first top-level object of a script.
    FxObjectAbstractNode* compileSection(const std::string& text)
    {
        bool first = false;
        const kite::FxAbstractNodeList* nodes = kite::FxScriptCompiler::Instance()->compile(writeScript(text), first);
        // The node's type is tested before the cast below, because static_cast would turn a
        // property into an object pointer unchecked. Null stands for a failed compile, an empty
        // script and a first node of another type alike.
        if (!nodes || nodes->empty() || nodes->front()->type != kite::FxAbstractNodeType::Object)
            return nullptr;
        return static_cast<FxObjectAbstractNode*>(nodes->front());
    }

    kite::test::ScratchFolder _scratch {"/tmp/kite-fxafftype-XXXXXX"};
    int _files = 0;
};

// The fixed value an attribute holds, or NaN when it is not a fixed one.
float fxAffectorTypeFixed(const FxDynamicAttribute* attribute)
{
    // NaN is unequal to every number, so a missing or random attribute fails a comparison such as
    // == 4.f without a separate null check.
    if (!attribute || attribute->getType() != FxDynamicAttribute::FIXED)
        return NAN;
    // getValue cannot be called on a const attribute, hence the cast. The time passed does not
    // matter to a fixed value.
    return const_cast<FxDynamicAttribute*>(attribute)->getValue(0.f);
}

// Turns a check on one affector class into one on the base class, so rows for different types fit
// in one table. The affector is cast at run time, and one of another class fails the check instead
// of being misread.
template <typename T>
std::function<bool(FxAffector*)> fxAffectorTypeCheck(std::function<bool(T*)> check)
{
    // The check is captured by copy, as the parameter is gone by the time the table runs the
    // returned function.
    return [check](FxAffector* affector) {
        auto* typed = dynamic_cast<T*>(affector);
        return typed && check(typed);
    };
}

struct FxAffectorTypeCase
{
    const char* type;
    const char* line;
    // False is expected for an unknown keyword and for a bad value alike, so the return does not
    // tell them apart.
    bool handled;
    std::function<bool(FxAffector*)> check;
};

// Compiles each line in a section of its type, gives the section an affector from the manager and
// calls the type's translator, without the shared affector properties or a technique coming into
// play. After a refused line the check, where there is one, looks for the value the affector had
// from the start.
TEST_F(FxAffectorTypeTranslatorTest, KeywordsSetTheirValuesAndBadValuesChangeNothing)
{
    using kite::FxColorAffector;
    using kite::FxGeometryRotator;
    using kite::FxJetAffector;
    using kite::FxScaleAffector;
    using kite::FxSineForceAffector;
    using kite::FxTextureAnimator;
    using kite::FxTextureRotator;
    using kite::FxVortexAffector;
    using Sine = std::function<bool(FxSineForceAffector*)>;
    using Jet = std::function<bool(FxJetAffector*)>;
    using Vortex = std::function<bool(FxVortexAffector*)>;
    using Scale = std::function<bool(FxScaleAffector*)>;
    using Colour = std::function<bool(FxColorAffector*)>;
    using Animator = std::function<bool(FxTextureAnimator*)>;
    using TexRot = std::function<bool(FxTextureRotator*)>;
    using GeomRot = std::function<bool(FxGeometryRotator*)>;
    // Expects a single colour entry with this time and colour. The first number after time_colour
    // is the time and the rest the colour: "0.5 1 1 1" gives time 0.5 and colour 1, 1, 1 with the
    // missing fourth component 0. A colour word that is no number does not refuse the line but
    // leaves 0, so "0.25 1 red 1 1" gives 1, 0, 1, 1.
    auto onlyColour = [](float time, Vec4 colour) {
        return fxAffectorTypeCheck(Colour([time, colour](FxColorAffector* c) {
            return c->getTimeAndColor().size() == 1 && c->getTimeAndColor().begin()->first == time && c->getTimeAndColor().begin()->second == colour;
        }));
    };
    // For refused lines: with too few or too many colour numbers, or a time that does not read, no
    // entry may be added.
    auto noColour = fxAffectorTypeCheck(Colour([](FxColorAffector* c) { return c->getTimeAndColor().empty(); }));

    // Several types take two keywords for one value, and both get a row. Texture coordinate
    // indices wrap at 65536: 65541 is accepted and becomes 65541 - 65536 = 5. For SineForce the
    // frequency starts at 1, so a minimum of 5 lifts it to 5 while a minimum of 0.5 leaves it at
    // 1. The rows with nan, inf and -inf are refused and the old value stays.
    const FxAffectorTypeCase cases[] = {
        // A minimum above the maximum becomes the frequency; a maximum always does.
        {"SineForce", "min_frequency 5", true, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getFrequencyMin() == 5.f && s->getFrequency() == 5.f; }))},
        {"SineForce", "sinef_aff_frequency_min 0.5", true, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getFrequencyMin() == 0.5f && s->getFrequency() == 1.f; }))},
        {"SineForce", "max_frequency 3", true, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getFrequencyMax() == 3.f && s->getFrequency() == 3.f; }))},
        {"SineForce", "sinef_aff_frequency_max 3", true, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getFrequencyMax() == 3.f; }))},
        {"SineForce", "max_frequency fast", false, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getFrequencyMax() == 1.f; }))},
        {"SineForce", "min_frequency 1 2", false, nullptr},
        {"SineForce", "min_frequency nan", false, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getFrequencyMin() == 1.f; }))},
        {"SineForce", "max_frequency inf", false, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getFrequency() == 1.f; }))},
        {"SineForce", "force_vector 1 2 3", true, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getForceVector() == Vec3(1, 2, 3); }))},
        {"SineForce", "force_aff_application average", true, fxAffectorTypeCheck(Sine([](FxSineForceAffector* s) { return s->getForceApplication() == kite::FxBaseForceAffector::FA_AVERAGE; }))},
        {"SineForce", "gravity 1", false, nullptr},

        {"Jet", "acceleration 4", true, fxAffectorTypeCheck(Jet([](FxJetAffector* j) { return fxAffectorTypeFixed(j->getDynAcceleration()) == 4.f; }))},
        {"Jet", "jet_aff_accel -2", true, fxAffectorTypeCheck(Jet([](FxJetAffector* j) { return fxAffectorTypeFixed(j->getDynAcceleration()) == -2.f; }))},
        {"Jet", "acceleration", false, nullptr},
        {"Jet", "force_vector 1 2 3", false, nullptr},

        {"Vortex", "rotation_axis 0 1 0", true, fxAffectorTypeCheck(Vortex([](FxVortexAffector* v) { return v->getRotationVector() == Vec3(0, 1, 0); }))},
        {"Vortex", "vortex_aff_vector 1 0 0", true, fxAffectorTypeCheck(Vortex([](FxVortexAffector* v) { return v->getRotationVector() == Vec3(1, 0, 0); }))},
        {"Vortex", "rotation_axis 0 1", false, fxAffectorTypeCheck(Vortex([](FxVortexAffector* v) { return v->getRotationVector() == Vec3(0, 0, 0); }))},
        {"Vortex", "rotation_speed 2", true, fxAffectorTypeCheck(Vortex([](FxVortexAffector* v) { return fxAffectorTypeFixed(v->getRotationSpeed()) == 2.f; }))},
        {"Vortex", "vortex_aff_speed 3", true, fxAffectorTypeCheck(Vortex([](FxVortexAffector* v) { return fxAffectorTypeFixed(v->getRotationSpeed()) == 3.f; }))},
        {"Vortex", "rotation_speed -inf", false, fxAffectorTypeCheck(Vortex([](FxVortexAffector* v) { return fxAffectorTypeFixed(v->getRotationSpeed()) == 1.f; }))},

        {"Scale", "xyz_scale 5", true, fxAffectorTypeCheck(Scale([](FxScaleAffector* s) { return fxAffectorTypeFixed(s->getDynScaleXYZ()) == 5.f; }))},
        {"Scale", "x_scale 6", true, fxAffectorTypeCheck(Scale([](FxScaleAffector* s) { return fxAffectorTypeFixed(s->getDynScaleX()) == 6.f && fxAffectorTypeFixed(s->getDynScaleXYZ()) == 1.f; }))},
        {"Scale", "y_scale 7", true, fxAffectorTypeCheck(Scale([](FxScaleAffector* s) { return fxAffectorTypeFixed(s->getDynScaleY()) == 7.f; }))},
        {"Scale", "z_scale -8", true, fxAffectorTypeCheck(Scale([](FxScaleAffector* s) { return fxAffectorTypeFixed(s->getDynScaleZ()) == -8.f; }))},
        {"Scale", "since_start_system true", true, fxAffectorTypeCheck(Scale([](FxScaleAffector* s) { return s->isSinceStartSystem(); }))},
        {"Scale", "x_scale big", false, fxAffectorTypeCheck(Scale([](FxScaleAffector* s) { return fxAffectorTypeFixed(s->getDynScaleX()) == 1.f; }))},
        {"Scale", "scale 2", false, nullptr},

        {"Colour", "time_colour 0.5 1 1 1", true, onlyColour(0.5f, Vec4(1, 1, 1, 0))},
        {"Colour", "colour_aff_time_colour 0 1 0 0 1", true, onlyColour(0.f, Vec4(1, 0, 0, 1))},
        {"Colour", "time_colour 0.25 1 red 1 1", true, onlyColour(0.25f, Vec4(1, 0, 1, 1))},
        {"Colour", "time_colour 0.5 1 1", false, noColour},
        {"Colour", "time_colour 0 1 1 1 1 1", false, noColour},
        {"Colour", "time_colour soon 1 1 1", false, noColour},
        {"Colour", "colour_operation multiply", true, fxAffectorTypeCheck(Colour([](FxColorAffector* c) { return c->getColorOperation() == FxColorAffector::CAO_MULTIPLY; }))},
        {"Colour", "colour_operation set", true, fxAffectorTypeCheck(Colour([](FxColorAffector* c) { return c->getColorOperation() == FxColorAffector::CAO_SET; }))},
        {"Colour", "colour_operation add", false, fxAffectorTypeCheck(Colour([](FxColorAffector* c) { return c->getColorOperation() == FxColorAffector::CAO_SET; }))},

        {"TextureAnimator", "time_step 0.1", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getAnimationTimeStep() == 0.1f && a->isAnimationTimeStepSet(); }))},
        {"TextureAnimator", "time_step_animation 0.2", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getAnimationTimeStep() == 0.2f; }))},
        {"TextureAnimator", "time_step", false, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return !a->isAnimationTimeStepSet(); }))},
        {"TextureAnimator", "start_texture_coords_range 2", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureCoordsStart() == 2; }))},
        {"TextureAnimator", "texture_coords_start 3", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureCoordsStart() == 3; }))},
        {"TextureAnimator", "end_texture_coords_range 5", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureCoordsEnd() == 5; }))},
        {"TextureAnimator", "texture_coords_end 65541", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureCoordsEnd() == 5; }))},
        {"TextureAnimator", "texture_coords_end last", false, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureCoordsEnd() == 0; }))},
        {"TextureAnimator", "texture_animation_type up_down", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureAnimationType() == FxTextureAnimator::TAT_UP_DOWN; }))},
        {"TextureAnimator", "texture_animation_type random", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureAnimationType() == FxTextureAnimator::TAT_RANDOM; }))},
        {"TextureAnimator", "texture_animation_type loop", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureAnimationType() == FxTextureAnimator::TAT_LOOP; }))},
        {"TextureAnimator", "texture_animation_type pingpong", false, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return a->getTextureAnimationType() == FxTextureAnimator::TAT_LOOP; }))},
        {"TextureAnimator", "texture_start_random false", true, fxAffectorTypeCheck(Animator([](FxTextureAnimator* a) { return !a->isStartRandom(); }))},

        {"TextureRotator", "use_own_rotation true", true, fxAffectorTypeCheck(TexRot([](FxTextureRotator* r) { return r->useOwnRotationSpeed(); }))},
        {"TextureRotator", "tex_rot_use_own_rotation true", true, fxAffectorTypeCheck(TexRot([](FxTextureRotator* r) { return r->useOwnRotationSpeed(); }))},
        {"TextureRotator", "rotation_speed 3", true, fxAffectorTypeCheck(TexRot([](FxTextureRotator* r) { return fxAffectorTypeFixed(r->getRotationSpeed()) == 3.f; }))},
        {"TextureRotator", "tex_rot_speed 4", true, fxAffectorTypeCheck(TexRot([](FxTextureRotator* r) { return fxAffectorTypeFixed(r->getRotationSpeed()) == 4.f; }))},
        {"TextureRotator", "rotation 1.5", true, fxAffectorTypeCheck(TexRot([](FxTextureRotator* r) { return fxAffectorTypeFixed(r->getRotation()) == 1.5f && fxAffectorTypeFixed(r->getRotationSpeed()) == 10.f; }))},
        {"TextureRotator", "tex_rot_rotation 2.5", true, fxAffectorTypeCheck(TexRot([](FxTextureRotator* r) { return fxAffectorTypeFixed(r->getRotation()) == 2.5f; }))},
        {"TextureRotator", "rotation 1 2", false, fxAffectorTypeCheck(TexRot([](FxTextureRotator* r) { return fxAffectorTypeFixed(r->getRotation()) == 0.f; }))},

        {"GeometryRotator", "use_own_rotation true", true, fxAffectorTypeCheck(GeomRot([](FxGeometryRotator* r) { return r->useOwnRotationSpeed(); }))},
        {"GeometryRotator", "geom_rot_use_own_rotation true", true, fxAffectorTypeCheck(GeomRot([](FxGeometryRotator* r) { return r->useOwnRotationSpeed(); }))},
        {"GeometryRotator", "rotation_speed 2", true, fxAffectorTypeCheck(GeomRot([](FxGeometryRotator* r) { return fxAffectorTypeFixed(r->getRotationSpeed()) == 2.f; }))},
        {"GeometryRotator", "geom_rot_rotation_speed 3", true, fxAffectorTypeCheck(GeomRot([](FxGeometryRotator* r) { return fxAffectorTypeFixed(r->getRotationSpeed()) == 3.f; }))},
        {"GeometryRotator", "rotation_axis 0 0 1", true, fxAffectorTypeCheck(GeomRot([](FxGeometryRotator* r) { return r->getRotationAxis() == Vec3(0, 0, 1); }))},
        {"GeometryRotator", "geom_rot_axis 1 0 0", true, fxAffectorTypeCheck(GeomRot([](FxGeometryRotator* r) { return r->getRotationAxis() == Vec3(1, 0, 0); }))},
        {"GeometryRotator", "rotation_axis 1 2", false, fxAffectorTypeCheck(GeomRot([](FxGeometryRotator* r) { return r->getRotationAxis() == FxGeometryRotator::DEFAULT_ROTATION_AXIS; }))},
        {"GeometryRotator", "tex_rot_speed 2", false, nullptr},
    };

    for (const FxAffectorTypeCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.line);
        FxObjectAbstractNode* section = compileSection(std::string("affector ") + c.type + "\n{\n    " + c.line + "\n}\n");
        ASSERT_NE(nullptr, section);
        ASSERT_EQ(1u, section->children.size());
        // The affector and its translator are asked for under the same type name, which is what
        // makes them fit each other.
        FxAffector* affector = kite::FxAffectorManager::Instance()->createAffector(c.type);
        FxScriptTranslator* translator = kite::FxAffectorManager::Instance()->getTranslator(c.type);
        ASSERT_NE(nullptr, affector);
        ASSERT_NE(nullptr, translator);
        // The translator finds the affector to fill in the section's context, so this has to be
        // set before the call.
        section->context = affector;
        EXPECT_EQ(c.handled, translator->translateChildProperty(nullptr, section->children.front()));
        if (c.check)
            EXPECT_TRUE(c.check(affector));
        // Without the section's affector nothing is read.
        section->context = nullptr;
        // The same line that was just judged is refused now, whether it was good or not, because
        // there is no affector to set it on.
        EXPECT_FALSE(translator->translateChildProperty(nullptr, section->children.front()));
    }
}

// Tests attributes written as a section of their own instead of a number. For each keyword the
// section is refused without an affector, then offered again with one, and what was read must
// reach the matching getter. A section with an unknown name is refused, and so are the sections of
// types that take none.
TEST_F(FxAffectorTypeTranslatorTest, DynamicAttributeSectionsGoToTheirSetters)
{
    using Getter = std::function<FxDynamicAttribute*(FxAffector*)>;
    struct Row
    {
        const char* type;
        const char* keyword;
        Getter get; // null: the type takes no section
    };
    // These getters cast without a check, so a row must pair each with the affector type it is
    // written for.
    auto jet = [](FxAffector* a) { return static_cast<kite::FxJetAffector*>(a)->getDynAcceleration(); };
    auto vortex = [](FxAffector* a) { return static_cast<kite::FxVortexAffector*>(a)->getRotationSpeed(); };
    auto texSpeed = [](FxAffector* a) { return static_cast<kite::FxTextureRotator*>(a)->getRotationSpeed(); };
    auto texRotation = [](FxAffector* a) { return static_cast<kite::FxTextureRotator*>(a)->getRotation(); };
    auto geomSpeed = [](FxAffector* a) { return static_cast<kite::FxGeometryRotator*>(a)->getRotationSpeed(); };
    const Row rows[] = {
        {"Jet", "acceleration", jet},
        {"Jet", "jet_aff_accel", jet},
        {"Vortex", "rotation_speed", vortex},
        {"Vortex", "vortex_aff_speed", vortex},
        {"Scale", "xyz_scale", [](FxAffector* a) { return static_cast<kite::FxScaleAffector*>(a)->getDynScaleXYZ(); }},
        {"Scale", "x_scale", [](FxAffector* a) { return static_cast<kite::FxScaleAffector*>(a)->getDynScaleX(); }},
        {"Scale", "y_scale", [](FxAffector* a) { return static_cast<kite::FxScaleAffector*>(a)->getDynScaleY(); }},
        {"Scale", "z_scale", [](FxAffector* a) { return static_cast<kite::FxScaleAffector*>(a)->getDynScaleZ(); }},
        {"TextureRotator", "rotation_speed", texSpeed},
        {"TextureRotator", "tex_rot_speed", texSpeed},
        {"TextureRotator", "rotation", texRotation},
        {"TextureRotator", "tex_rot_rotation", texRotation},
        {"GeometryRotator", "rotation_speed", geomSpeed},
        {"GeometryRotator", "geom_rot_rotation_speed", geomSpeed},
        {"SineForce", "min_frequency", nullptr},
        {"Colour", "time_colour", nullptr},
        {"TextureAnimator", "time_step", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.keyword);
        // The first child is the attribute under test, with equal bounds so that its value is
        // known. The second, other_speed, has the same form but a name that no type in the table
        // reads.
        FxObjectAbstractNode* section = compileSection(std::string("affector ") + row.type + "\n{\n  " + row.keyword + " dyn_random\n  {\n    min 2\n    max 2\n  }\n  other_speed dyn_random\n  {\n  }\n}\n");
        ASSERT_NE(nullptr, section);
        ASSERT_EQ(2u, section->children.size());
        FxAffector* affector = kite::FxAffectorManager::Instance()->createAffector(row.type);
        FxScriptTranslator* translator = kite::FxAffectorManager::Instance()->getTranslator(row.type);
        ASSERT_NE(nullptr, affector);
        ASSERT_NE(nullptr, translator);
        FxAbstractNode* attribute = section->children.front();
        FxAbstractNode* other = section->children.back();
        // Without the section's affector no attribute is made.
        EXPECT_FALSE(translator->translateChildObject(nullptr, attribute));
        // Looked at before the affector is attached: once the section has been read, the
        // attribute's context may be set, and the refusal could no longer be told from it.
        EXPECT_EQ(nullptr, attribute->context);
        section->context = affector;
        // Rows without a getter expect a refusal here although the same keyword is valid as a
        // plain property line.
        EXPECT_EQ(row.get != nullptr, translator->translateChildObject(nullptr, attribute));
        EXPECT_FALSE(translator->translateChildObject(nullptr, other));
        EXPECT_FALSE(translator->translateChildProperty(nullptr, attribute)) << "a section is no property";
        if (!row.get)
            continue;
        FxDynamicAttribute* set = row.get(affector);
        ASSERT_NE(nullptr, set);
        // The type tells the section's attribute from a fixed one; with min and max both 2, the
        // draw cannot give another value.
        EXPECT_EQ(FxDynamicAttribute::RANDOM, set->getType());
        EXPECT_EQ(2.f, set->getValue(0.5f));
    }
}

// getFloat refuses texts that give no finite float and then leaves the result alone, so a
// translator needs no test of its own for NaN or infinity.
TEST_F(FxAffectorTypeTranslatorTest, RealsThatAreNotFiniteFailToRead)
{
    struct Row
    {
        const char* text;
        bool reads;
    };
    // "1e39" is a plain number but above the float maximum of about 3.4e38, so it would become
    // infinity and fails; "3e38" still fits. Trailing junk as in "4x" is no reason to refuse.
    const Row rows[] = {{"nan", false}, {"-nan", false}, {"inf", false}, {"-Infinity", false}, {"1e39", false}, {"3e38", true}, {"-2.5", true}, {"4x", true}};
    kite::FxAtomAbstractNode atom(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        atom.value = row.text;
        float value = 7.f;
        EXPECT_EQ(row.reads, FxScriptTranslator::getFloat(atom, &value));
        EXPECT_TRUE(std::isfinite(value));
        if (!row.reads)
            EXPECT_EQ(7.f, value);
    }
}

// An axis of length zero has no direction to turn about. A quaternion made from it would be
// (cos(a/2), 0, 0, 0), shorter than unit length for most angles, and multiplying by it frame after
// frame would shrink the orientation.
TEST_F(FxAffectorTypeTranslatorTest, AZeroGeometryAxisTurnsNothing)
{
    kite::FxGeometryRotator* rotator = kite::FxGeometryRotator::create();
    rotator->setRotationAxis(Vec3(0, 0, 0));
    rotator->setRotationSpeed(new kite::FxDynamicAttributeFixed(3.f));
    kite::FxParticle3D particle;
    particle.orientation = kite::Quaternion::identity();
    for (int frame = 0; frame < 20; ++frame)
        rotator->updateFxAffector(&particle, 0.1f);
    EXPECT_EQ(kite::Quaternion::identity(), particle.orientation);
}

// Runs frames of fixed length; false when a live particle of the technique
// holds a value that is not finite.
bool fxAffectorTypeFrames(kite::Scheduler* scheduler, FxParticleSystem3D* technique, int frames, float dt)
{
    // With no live particle there is nothing to look at and the result is true, so callers have to
    // emit first and check that particles are there.
    for (int frame = 0; frame < frames; ++frame) {
        scheduler->update(dt);
        // The list is fetched again after each update, since particles can expire in it and leave
        // the list.
        for (kite::Particle3D* particle : technique->getParticlePool().getActiveDataList()) {
            auto* p = static_cast<kite::FxParticle3D*>(particle);
            // Covers place, motion, colour, size and turning, which the affectors tested here work
            // on. Infinity fails as well as NaN.
            const float values[] = {p->position.x, p->position.y, p->position.z, p->direction.x, p->direction.y, p->direction.z,
                                    p->color.x, p->color.w, p->width, p->height, p->depth, p->zRotation,
                                    p->orientation.x, p->orientation.w};
            for (float value : values)
                if (!std::isfinite(value))
                    return false;
        }
    }
    return true;
}

// Follows one particle through eight frames and compares its colour and size with numbers worked
// out by hand. The script gives the technique and its affectors; the emitter is added in code so
// that its angle, lifetime and rate are fixed.
TEST_F(FxAffectorTypeTranslatorTest, AScriptedTechniqueChangesColourAndSizeFrameByFrame)
{
    const std::string path = writeScript("system fade\n{\n  technique t\n  {\n"
                                         "    affector Colour tint\n    {\n"
                                         "      time_colour 0 1 0 0 1\n      time_colour 1 0 0 1 1\n      colour_operation set\n    }\n"
                                         "    affector Scale grow\n    {\n      xyz_scale 20\n    }\n  }\n}\n");
    FxParticleSystem3D* system = FxParticleSystem3D::create(path);
    ASSERT_NE(nullptr, system);
    ASSERT_EQ(1, system->getChildrenCount());
    auto* technique = dynamic_cast<FxParticleSystem3D*>(system->getChildren().at(0));
    ASSERT_NE(nullptr, technique);
    ASSERT_EQ(2u, technique->getAffectors().size());
    // Each is found by the name in its section header, and the cast shows that the type word
    // picked the class.
    EXPECT_NE(nullptr, dynamic_cast<kite::FxColorAffector*>(technique->getAffector("tint")));
    EXPECT_NE(nullptr, dynamic_cast<kite::FxScaleAffector*>(technique->getAffector("grow")));

    kite::FxPositionEmitter* emitter = kite::FxPositionEmitter::create();
    emitter->addPosition(Vec3(0, 0, 0));
    emitter->setDynAngle(new kite::FxDynamicAttributeFixed(0.f));
    // A life of one second makes the age in seconds and the part of life gone by the same number,
    // so the expected colours follow from the frame count.
    emitter->setDynTotalTimeToLive(new kite::FxDynamicAttributeFixed(1.f));
    // With a rate of 0 the emitter makes nothing by itself; the one particle comes from
    // forceEmission and the pool holds no other.
    emitter->setDynEmissionRate(new kite::FxDynamicAttributeFixed(0.f));
    technique->addEmitter(emitter);
    onScheduler(technique);
    driven(system);
    system->startParticleSystem();
    // This frame passes before the particle exists and does not age it: after the first frame of
    // the loop timeToLive is 0.9.
    scheduler->update(0.1f);
    technique->forceEmission(emitter, 1);
    ASSERT_EQ(1u, technique->getParticlePool().getActiveDataList().size());
    // The pointer is kept across the loop. Eight frames of 0.1 end at 0.8 seconds, before the
    // one-second life is over, so the particle does not expire meanwhile.
    auto* p = static_cast<kite::FxParticle3D*>(technique->getParticlePool().getActiveDataList().front());

    // Red to blue over the one second of life, 50 wide growing 20 a second;
    // the colour is that of the age at the start of the frame.
    for (int frame = 1; frame <= 8; ++frame) {
        scheduler->update(0.1f);
        SCOPED_TRACE(frame);
        // Colour trails the other values by one frame. In frame 3, f is 0.2 and the colour is 0.8
        // red and 0.2 blue, while timeToLive is already 0.7 and the width 56.
        const float f = 0.1f * (frame - 1);
        EXPECT_NEAR(1.f - f, p->color.x, 1e-4f);
        EXPECT_NEAR(f, p->color.z, 1e-4f);
        EXPECT_EQ(1.f, p->color.w);
        EXPECT_NEAR(1.f - 0.1f * frame, p->timeToLive, 1e-4f);
        // The step is 20 a second times 0.1 seconds, 2 per frame, with the current frame counted
        // in. The tolerance allows for rounding in the repeated additions.
        EXPECT_NEAR(50.f + 2.f * frame, p->width, 1e-3f);
        EXPECT_NEAR(50.f + 2.f * frame, p->height, 1e-3f);
    }
}

// Puts the odd sections in one technique, so that the affectors also work on what the others have
// left in a particle, and then asks only whether the particle's numbers stay finite.
TEST_F(FxAffectorTypeTranslatorTest, HostileValuesKeepParticlesFinite)
{
    // Zero and reversed ranges, zero and negative times, zero axes, huge
    // and not-a-number rates and colour entries of one time, on every type
    // read here.
    const std::string path = writeScript(
        "system hostile\n{\n  technique t\n  {\n"
        "    affector TextureAnimator\n    {\n      time_step 0\n      texture_coords_start 3\n      texture_coords_end 3\n    }\n"
        "    affector TextureAnimator\n    {\n      texture_coords_start 9\n      texture_coords_end 2\n      texture_animation_type up_down\n    }\n"
        "    affector TextureAnimator\n    {\n      time_step -1\n      texture_animation_type random\n    }\n"
        "    affector TextureRotator\n    {\n      rotation_speed 3e38\n      rotation -3e38\n    }\n"
        "    affector GeometryRotator\n    {\n      rotation_axis 0 0 0\n      rotation_speed 3e38\n    }\n"
        "    affector GeometryRotator\n    {\n      use_own_rotation true\n    }\n"
        "    affector SineForce\n    {\n      min_frequency -5\n      max_frequency 0\n      force_vector 0 1 0\n    }\n"
        "    affector Vortex\n    {\n      rotation_axis 0 0 0\n      rotation_speed 1e30\n    }\n"
        "    affector Vortex\n    {\n      rotation_axis 0 1 0\n      rotation_speed nan\n      vortex_aff_speed inf\n    }\n"
        "    affector Jet\n    {\n      acceleration 0\n    }\n"
        "    affector Line\n    {\n      time_step 0\n      end 0 0 0\n    }\n"
        "    affector Line\n    {\n      time_step -0.5\n      drift 2\n    }\n"
        "    affector Colour\n    {\n      time_colour 0.5 1 1 1 1\n      time_colour 0.5 0 0 0 0\n      colour_operation multiply\n    }\n"
        "    affector Scale\n    {\n      x_scale -3e38\n      y_scale 0\n      since_start_system true\n    }\n"
        "    affector ScaleVelocity\n    {\n      velocity_scale -3e38\n      stop_at_flip true\n    }\n"
        "  }\n}\n");
    FxParticleSystem3D* system = FxParticleSystem3D::create(path);
    ASSERT_NE(nullptr, system);
    ASSERT_EQ(1, system->getChildrenCount());
    auto* technique = dynamic_cast<FxParticleSystem3D*>(system->getChildren().at(0));
    ASSERT_NE(nullptr, technique);
    // One affector per section, 15 in the script: a refused value such as "rotation_speed nan" is
    // dropped by itself and does not cost the affector.
    ASSERT_EQ(15u, technique->getAffectors().size());

    kite::FxPositionEmitter* emitter = kite::FxPositionEmitter::create();
    emitter->addPosition(Vec3(1, 2, 3));
    // Half a second outlives the 0.3 seconds of one burst's frames, so particles of one burst can
    // still be alive when the next is emitted, and older ones can expire beside newer ones.
    emitter->setDynTotalTimeToLive(new kite::FxDynamicAttributeFixed(0.5f));
    emitter->setDynEmissionRate(new kite::FxDynamicAttributeFixed(0.f));
    technique->addEmitter(emitter);
    onScheduler(technique);
    driven(system);
    system->startParticleSystem();
    scheduler->update(0.1f);
    for (int burst = 0; burst < 3; ++burst) {
        technique->forceEmission(emitter, 4);
        // Without live particles fxAffectorTypeFrames would return true for nothing. The count is
        // a lower bound because particles of the burst before may still be there.
        ASSERT_LE(4, technique->getAliveParticleCount()) << "burst " << burst;
        EXPECT_TRUE(fxAffectorTypeFrames(scheduler, technique, 3, 0.1f)) << "burst " << burst;
        // A frame of length 0 is where dividing by the frame time would give infinity or NaN.
        // These frames come after real ones, so the particles already carry what the affectors
        // did.
        EXPECT_TRUE(fxAffectorTypeFrames(scheduler, technique, 2, 0.f)) << "frames of no time, burst " << burst;
    }
}

} // namespace
