// Renderer and behaviour objects of a particle script: every render type is
// made from its renderer object with the properties the script gives, the
// technique's material texture found beside the script's folder and the
// material's depth flags; texture and model names outside the search paths
// are refused. Behaviour objects become the technique's templates.

#include "kite/particle3d/script/translators/renders/FxRendererTranslator.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/particle3d/renders/FxBeamRender.h"
#include "kite/particle3d/core/FxBehaviour.h"
#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"
#include "kite/particle3d/renders/FxParticle3DModelRender.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/renders/FxRibbonTrailRender.h"
#include "kite/particle3d/core/FxSlaveBehaviour.h"
#include "kite/particle3d/renders/FxSphereRender.h"
#include "kite/platform/FileUtils.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::test::techniqueNamed;

namespace {

// Each test loads a particle script, or calls the translator's static helpers, and compares the
// resulting objects with literal values or with objects made by a plain create(). SetUp() puts the
// test data folders in front of the search paths, which is what lets short names such as
// "renders/scripts/renders.pu" be found. The paths belong to a shared FileUtils instance, so
// TearDown() has to put the saved list back for the tests that follow.
class FxRendererTranslatorTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        // Saved before anything is added, so that TearDown() restores the list exactly as it was.
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        std::vector<std::string> paths = _searchPaths;
        paths.insert(paths.begin(), KITE_TEST_DATA_DIR "/");
        // Inserted last at the front, so it is searched first: particle3d/, then the data folder,
        // then the former paths. The path cases in TexturePathsAndModelNames expect names relative
        // to particle3d/.
        paths.insert(paths.begin(), KITE_TEST_DATA_DIR "/particle3d/");
        FileUtils::getInstance()->setSearchPaths(paths);
    }
    void TearDown() override
    {
        // Emptied by hand while the base fixture is still set up. Left to the member's destructor,
        // this would happen only after TearDown() had ended.
        _pool.clear();
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        GLTestFixture::TearDown();
    }

    // The technique of that name, or null.
    template <typename T>
    static T* renderOf(FxParticleSystem3D* system, const std::string& name)
    {
        FxParticleSystem3D* t = techniqueNamed(system, name);
        // Null has three causes here: no such technique, a technique without a render, or a render
        // of another class, since dynamic_cast gives null for both of the last two. Tests that
        // must tell them apart look the technique up themselves.
        return t ? dynamic_cast<T*>(t->getRender()) : nullptr;
    }

    // Built together with the fixture object, so it exists before SetUp() runs.
    AutoreleasePool _pool {"FxRendererTranslatorTest"};
    std::vector<std::string> _searchPaths;
};

TEST_F(FxRendererTranslatorTest, EveryRenderTypeIsMadeWithItsPropertiesTextureAndDepthFlags)
{
    FxParticleSystem3D* system = FxParticleSystem3D::create("renders/scripts/renders.pu");
    ASSERT_NE(nullptr, system);
    // Relative to a search path, like the script name: "renders/scripts/" gives way to its sibling
    // "renders/textures/".
    const std::string texture = "renders/textures/white.png";

    // The render type, its render-type string and the material's flags
    // (depth test off, depth write on) for each technique with a material.
    struct Case
    {
        const char* technique;
        const char* type;
    };
    // "billboard_bad_words" is listed too: property values that are refused must not cost the
    // technique its render, its type string or its material flags.
    const Case cases[] = {
        {"billboard", "Billboard"}, {"billboard_bad_words", "Billboard"}, {"entity", "Entity"}, {"box", "Box"},
        {"sphere", "Sphere"},       {"beam", "Beam"},                     {"ribbon", "RibbonTrail"},
    };
    for (const Case& c : cases) {
        FxParticleSystem3D* t = techniqueNamed(system, c.technique);
        ASSERT_NE(nullptr, t) << c.technique;
        // Cast only to the base class, so that one loop serves all the types; the concrete classes
        // are checked one by one below.
        auto* render = dynamic_cast<FxRender*>(t->getRender());
        ASSERT_NE(nullptr, render) << c.technique;
        EXPECT_EQ(c.type, render->getRenderType()) << c.technique;
        // Both flags are the reverse of what a render without a material has, as the "no_material"
        // technique shows in the next test. A render that kept its constructor's values would
        // therefore fail here.
        EXPECT_FALSE(render->isDepthTest()) << c.technique;
        EXPECT_TRUE(render->isDepthWrite()) << c.technique;
        EXPECT_EQ(t, render->getParticleSystem()) << c.technique;
    }
    EXPECT_NE(nullptr, renderOf<FxParticle3DBoxRender>(system, "box"));
    EXPECT_NE(nullptr, renderOf<FxSphereRender>(system, "sphere"));
    EXPECT_EQ(texture, renderOf<FxParticle3DBoxRender>(system, "box")->getTextureFile())
        << "the textures folder beside the script's folder, through the search paths";
    EXPECT_EQ(texture, renderOf<FxSphereRender>(system, "sphere")->getTextureFile());

    FxParticle3DQuadRender* quad = renderOf<FxParticle3DQuadRender>(system, "billboard");
    ASSERT_NE(nullptr, quad);
    EXPECT_EQ(texture, quad->getTextureFile());
    EXPECT_EQ(FxParticle3DQuadRender::ORIENTED_SELF, quad->getType());
    EXPECT_EQ(FxParticle3DQuadRender::BOTTOM_RIGHT, quad->getOrigin());
    EXPECT_EQ(Vec3(0, 1, 0), quad->getCommonDirection());
    EXPECT_EQ(Vec3(1, 0, 0), quad->getCommonUpVector());
    // 65537 is 65536 + 1, so its low 16 bits hold 1.
    EXPECT_EQ(1, quad->getTextureCoordsRows()) << "65537 cut to 16 bits";
    EXPECT_EQ(3, quad->getTextureCoordsColumns());
    EXPECT_EQ(FxParticle3DQuadRender::VERTEX, quad->getRotateType());

    // Words no table lists and values of the wrong form change nothing.
    FxParticle3DQuadRender* plain = renderOf<FxParticle3DQuadRender>(system, "billboard_bad_words");
    // A render made without any script supplies the expected defaults, so these checks go on
    // holding if a default changes. Only the type is compared with a fixed value, POINT.
    FxParticle3DQuadRender* fresh = FxParticle3DQuadRender::create();
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(FxParticle3DQuadRender::POINT, plain->getType());
    EXPECT_EQ(fresh->getOrigin(), plain->getOrigin());
    EXPECT_EQ(fresh->getCommonDirection(), plain->getCommonDirection());
    EXPECT_EQ(fresh->getRotateType(), plain->getRotateType());
    EXPECT_EQ(fresh->getTextureCoordsRows(), plain->getTextureCoordsRows());

    FxParticle3DModelRender* model = renderOf<FxParticle3DModelRender>(system, "entity");
    ASSERT_NE(nullptr, model);
    EXPECT_EQ("3d/cube.c3b", model->getModelFile()) << "the later mesh_name wins";
    EXPECT_EQ(texture, model->getTextureFile());

    FxBeamRender* beam = renderOf<FxBeamRender>(system, "beam");
    ASSERT_NE(nullptr, beam);
    // The float values in this test, such as 0.25, 5 and 40, have exact binary forms, so plain
    // equality works. A value like 0.1 would need care over float against double.
    EXPECT_EQ(0.25f, beam->getUpdateInterval());
    EXPECT_EQ(5.f, beam->getDeviation()) << "a property given twice takes its last value";
    EXPECT_EQ(4u, beam->getNumberOfSegments());
    EXPECT_TRUE(beam->isJump());
    EXPECT_EQ(FxBillboardChain::TCD_V, beam->getTexCoordDirection());
    EXPECT_TRUE(beam->isUseVertexColours());
    EXPECT_EQ(12u, beam->getMaxChainElements());
    EXPECT_EQ(texture, beam->getTextureFile());

    FxRibbonTrailRender* ribbon = renderOf<FxRibbonTrailRender>(system, "ribbon");
    // Reference for the colour change, which must stay at its default because the script's value
    // is refused.
    FxRibbonTrailRender* ribbonDefaults = FxRibbonTrailRender::create();
    ASSERT_NE(nullptr, ribbon);
    ASSERT_NE(nullptr, ribbonDefaults);
    EXPECT_FALSE(ribbon->isUseVertexColors());
    EXPECT_EQ(9u, ribbon->getMaxChainElements());
    EXPECT_EQ(40.f, ribbon->getTrailLength());
    EXPECT_EQ(6.f, ribbon->getTrailWidth());
    EXPECT_TRUE(ribbon->isRandomInitialColor());
    // Four numbers make a complete colour and are applied, in contrast to the three-number colour
    // change below.
    EXPECT_EQ(Vec4(1, 0, 0, 1), ribbon->getInitialColor());
    EXPECT_EQ(ribbonDefaults->getColorChange(), ribbon->getColorChange()) << "a three-number colour is not applied";
    EXPECT_EQ(texture, ribbon->getTextureFile());
}

TEST_F(FxRendererTranslatorTest, UnknownTypesMissingMaterialsAndNamesOutsideTheSearchPaths)
{
    FxParticleSystem3D* system = FxParticleSystem3D::create("renders/scripts/renders.pu");
    ASSERT_NE(nullptr, system);

    // An unknown type and an Entity whose mesh names leave the search paths
    // install no render.
    ASSERT_NE(nullptr, techniqueNamed(system, "quad"));
    // The technique is asserted first, so a null here means that it exists but has no render, and
    // not that the name was missing from the script.
    EXPECT_EQ(nullptr, techniqueNamed(system, "quad")->getRender());
    ASSERT_NE(nullptr, techniqueNamed(system, "entity_refused"));
    EXPECT_EQ(nullptr, techniqueNamed(system, "entity_refused")->getRender());

    // Without a material: the constructor's depth flags, no render-type
    // string and no texture.
    FxParticle3DBoxRender* bare = renderOf<FxParticle3DBoxRender>(system, "no_material");
    ASSERT_NE(nullptr, bare);
    // These are the constructor's values. The first test relies on them being the opposite of the
    // material's flags, so a change to either side weakens that check.
    EXPECT_TRUE(bare->isDepthTest());
    EXPECT_FALSE(bare->isDepthWrite());
    EXPECT_EQ("", bare->getRenderType());
    EXPECT_EQ("", bare->getTextureFile());

    // A material texture name with ".." parts gives the render no texture.
    FxSphereRender* escape = renderOf<FxSphereRender>(system, "escape");
    ASSERT_NE(nullptr, escape);
    // Only the texture is refused and the render itself stays, unlike "entity_refused" above,
    // where the refused mesh names leave no render at all.
    EXPECT_EQ("", escape->getTextureFile());
}

TEST_F(FxRendererTranslatorTest, TexturePathsAndModelNames)
{
    FxMaterial* material = FxMaterial::create();
    ASSERT_NE(nullptr, material);
    material->textureFile = "flare.png";
    struct Case
    {
        const char* script;
        const char* texture;
        // The expected result; an empty string means that the texture is refused or that there is
        // none.
        const char* path;
    };
    // For "a/b/c.pu" the file name and its folder "b" are dropped and "textures/flare.png" is
    // added to "a/". With no parent folder left, the result starts at "textures/". An absolute
    // script path is cut to the part below a search path, here particle3d/, and one outside them
    // all falls back to "textures/". Absolute texture names and names with ".." parts give an
    // empty path, and the last row shows that backslashes count as separators too.
    const Case cases[] = {
        {"a/b/c.pu", "flare.png", "a/textures/flare.png"},
        {"scripts/c.pu", "flare.png", "textures/flare.png"},
        {"c.pu", "flare.png", "textures/flare.png"},
        {"/nowhere/known/scripts/c.pu", "flare.png", "textures/flare.png"},
        {KITE_TEST_DATA_DIR "/particle3d/renders/scripts/c.pu", "flare.png", "renders/textures/flare.png"},
        {"a/b/c.pu", "", ""},
        {"a/b/c.pu", "/etc/flare.png", ""},
        {"a/b/c.pu", "../flare.png", ""},
        {"a/b/c.pu", "sub\\..\\..\\flare.png", ""},
    };
    for (const Case& c : cases) {
        // One material serves all rows, so its texture name must be set before each call.
        material->textureFile = c.texture;
        EXPECT_EQ(c.path, FxRendererTranslator::texturePath(c.script, material)) << c.script << " " << c.texture;
    }
    // A null material is accepted and gives the same empty path as a material without a texture.
    EXPECT_EQ("", FxRendererTranslator::texturePath("a/b/c.pu", nullptr));

    // The name is kept up to and including its last dot and "c3b" is added, so "a.b.mesh" keeps
    // "a.b.". Without a dot nothing of the name is kept, and "ship" gives just "c3b".
    EXPECT_EQ("ship.c3b", FxRendererTranslator::modelFileForMesh("ship.mesh"));
    EXPECT_EQ("a.b.c3b", FxRendererTranslator::modelFileForMesh("a.b.mesh"));
    EXPECT_EQ("c3b", FxRendererTranslator::modelFileForMesh("ship"));
}

TEST_F(FxRendererTranslatorTest, BehaviourObjectsOfAKnownTypeBecomeTemplates)
{
    FxParticleSystem3D* system = FxParticleSystem3D::create("renders/scripts/renders.pu");
    ASSERT_NE(nullptr, system);
    FxParticleSystem3D* t = techniqueNamed(system, "behaviours");
    ASSERT_NE(nullptr, t);
    // "Master" and the nameless behaviour make nothing.
    ASSERT_EQ(1u, t->getBehaviourTemplates().size());
    // front() needs a list that is not empty, which the assertion on the size has just made sure
    // of.
    FxBehaviour* behaviour = t->getBehaviourTemplates().front();
    // The class and the type string are checked separately, since a behaviour of the right class
    // could still carry a wrong string.
    EXPECT_NE(nullptr, dynamic_cast<FxSlaveBehaviour*>(behaviour));
    EXPECT_EQ("Slave", behaviour->getBehaviourType());
    EXPECT_EQ(t, behaviour->getParticleSystem());
}

} // namespace
