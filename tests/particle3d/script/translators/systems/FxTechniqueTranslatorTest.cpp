// Particle scripts loaded from a bundle: the system translator names and
// scales the system, each technique becomes a named child system with its
// quotas, sizes and the blend of its material, loaded from the "materials"
// folder beside the script's folder before the script is translated.

#include "kite/particle3d/script/translators/systems/FxTechniqueTranslator.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/materials/FxMaterialCache.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/script/translators/systems/FxParticleSystem3DTranslator.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "kite/platform/FileUtils.h"
#include "tests/support/ScratchFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::test::ScratchFolder;

namespace {

// These cases turn particle scripts into live systems through FxParticleSystem3D::create and then
// read back the tree of child systems that results. The fixture first puts a scratch folder and
// the test data folder on the global search paths, so a case can name either a bundled script or
// one it has just written. Scratch files must therefore be written before the create call that
// names them. Materials are looked up by name in one shared cache, which is why the names in the
// scripts have to match those in the material files.
class FxTechniqueTranslatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        // The old list is kept untouched in the member, and only this copy is changed, so TearDown
        // can put back exactly what was there.
        std::vector<std::string> paths = _searchPaths;
        paths.insert(paths.begin(), KITE_TEST_DATA_DIR "/particle3d/");
        // Inserted last at the front, so the final order is scratch folder, test data, then the
        // earlier paths.
        paths.insert(paths.begin(), _scratch.path());
        FileUtils::getInstance()->setSearchPaths(paths);
    }
    // FileUtils is a shared instance, so without this the paths of one case would stay in force
    // for the tests that follow.
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(_searchPaths); }

    // Gives nullptr both for an index past the last child and for a child of another type, so
    // callers assert on the result before they read it.
    static FxParticleSystem3D* technique(FxParticleSystem3D* system, size_t index)
    {
        if (index >= static_cast<size_t>(system->getChildrenCount()))
            return nullptr;
        return dynamic_cast<FxParticleSystem3D*>(system->getChildren().at(index));
    }

    // The cases never release the systems they create. As the first member, the pool is built
    // before the others and destroyed after them, once TearDown has run.
    AutoreleasePool _pool {"FxTechniqueTranslatorTest"};
    ScratchFolder _scratch {"/tmp/kite-fxtechnique-XXXXXX"};
    std::vector<std::string> _searchPaths;
};

TEST_F(FxTechniqueTranslatorTest, ABundleScriptGivesNamedTechniquesWithQuotasAndTheirMaterialsBlend)
{
    FxParticleSystem3D* system = FxParticleSystem3D::create("bundle/scripts/campfire.pu");
    ASSERT_NE(nullptr, system);
    EXPECT_EQ("campfire", system->getName());
    // The three factors differ, so a swap of axes would show.
    EXPECT_EQ(2.f, system->getScaleX());
    EXPECT_EQ(3.f, system->getScaleY());
    EXPECT_EQ(4.f, system->getScaleZ());
    EXPECT_EQ(0.5f, system->getParticleSystemScaleVelocity());
    EXPECT_TRUE(system->isKeepLocal());

    // The materials folder was walked first, nested folder included.
    FxMaterial* flame = FxMaterialCache::Instance()->getMaterial("KiteTestFlame");
    ASSERT_NE(nullptr, flame);
    EXPECT_EQ("flame.png", flame->textureFile);
    EXPECT_EQ(GLenum(GL_REPEAT), flame->wrapMode);
    EXPECT_FALSE(flame->depthWrite);
    EXPECT_EQ(GLenum(GL_ONE), flame->blendFunc.dst) << "the later definition in the other file is dropped";
    EXPECT_NE(nullptr, FxMaterialCache::Instance()->getMaterial("KiteTestSmoke"));
    EXPECT_EQ(nullptr, FxMaterialCache::Instance()->getMaterial("KiteTestUpperCase"));

    // Three techniques in script order; the one nested in a technique is not
    // one of them.
    ASSERT_EQ(3, system->getChildrenCount());
    FxParticleSystem3D* flames = technique(system, 0);
    ASSERT_NE(nullptr, flames);
    EXPECT_EQ("flames", flames->getName());
    // The nested technique is not attached to its enclosing technique either.
    EXPECT_EQ(0, flames->getChildrenCount());
    EXPECT_EQ(120u, flames->getParticleQuota());
    EXPECT_EQ(7u, flames->getEmittedEmitterQuota());
    EXPECT_EQ(3u, flames->getEmittedSystemQuota());
    EXPECT_EQ("KiteTestFlame", flames->getMaterialName());
    // Matches the destination factor read from the cached material above, so the blend did travel
    // from material to technique.
    EXPECT_EQ(GLenum(GL_ONE), flames->getBlendFunc().src);
    EXPECT_EQ(GLenum(GL_ONE), flames->getBlendFunc().dst);
    EXPECT_EQ(11.f, flames->getDefaultWidth());
    EXPECT_EQ(12.f, flames->getDefaultHeight());
    EXPECT_EQ(13.f, flames->getDefaultDepth());
    EXPECT_EQ(250.f, flames->getMaxVelocity());
    EXPECT_EQ(Vec3(1, 2, 3), flames->getPosition3D()) << "the two-value position is skipped";
    EXPECT_FALSE(flames->isEnabled());
    EXPECT_TRUE(flames->isKeepLocal());

    FxParticleSystem3D* smoke = technique(system, 1);
    ASSERT_NE(nullptr, smoke);
    EXPECT_EQ("", smoke->getName()) << "a nameless technique is still made";
    EXPECT_EQ(40u, smoke->getParticleQuota());
    // These factors multiply the source with what is already drawn: 0.5 over 0.8 gives 0.5 * 0.8 +
    // 0 = 0.4. Both differ from the default pair checked on the sparks.
    EXPECT_EQ(GLenum(GL_DST_COLOR), smoke->getBlendFunc().src);
    EXPECT_EQ(GLenum(GL_ZERO), smoke->getBlendFunc().dst);

    // An unknown material keeps its name and the default blend; a quota
    // above the limit keeps the default.
    FxParticleSystem3D* sparks = technique(system, 2);
    ASSERT_NE(nullptr, sparks);
    EXPECT_EQ("KiteTestNoSuchMaterial", sparks->getMaterialName());
    EXPECT_EQ(GLenum(GL_SRC_ALPHA), sparks->getBlendFunc().src);
    EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), sparks->getBlendFunc().dst);
    // None of these equals the 120, 7 and 3 of the first technique, so a value carried over from
    // it would be noticed.
    EXPECT_EQ(500u, sparks->getParticleQuota());
    EXPECT_EQ(50u, sparks->getEmittedEmitterQuota());
    EXPECT_EQ(10u, sparks->getEmittedSystemQuota());
    EXPECT_EQ(9999.f, sparks->getMaxVelocity());

    // A second system from the same script reuses the compiled tree.
    FxParticleSystem3D* again = FxParticleSystem3D::create("bundle/scripts/campfire.pu");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(3, again->getChildrenCount());
    // Had the second run added its techniques to the first system, this count would be 6.
    EXPECT_EQ(3, system->getChildrenCount()) << "the first system keeps only its own techniques";
}

TEST_F(FxTechniqueTranslatorTest, TopLevelObjectsAreAppliedOnlyWhenNamed)
{
    // The scale of 5 is there to be ignored: the system must keep its factor of 1.
    _scratch.write("nameless.pu", "system\n{\n  scale 5 5 5\n  technique t\n  {\n  }\n}\n");
    // The trailing import names a file this case never writes, and the system is still expected to
    // be created.
    _scratch.write("other.pu", "effect fx\n{\n  scale_velocity 3\n  technique t\n  {\n  }\n}\n"
                               "import \"x.pu\"\n");
    _scratch.write("empty.pu", "// nothing here\n");

    FxParticleSystem3D* nameless = FxParticleSystem3D::create("nameless.pu");
    ASSERT_NE(nullptr, nameless);
    EXPECT_EQ(1.f, nameless->getScaleX());
    EXPECT_EQ(0, nameless->getChildrenCount());

    // Any class keyword names the system, but techniques need a "system".
    FxParticleSystem3D* other = FxParticleSystem3D::create("other.pu");
    ASSERT_NE(nullptr, other);
    EXPECT_EQ("fx", other->getName());
    EXPECT_EQ(3.f, other->getParticleSystemScaleVelocity());
    EXPECT_EQ(0, other->getChildrenCount());

    // A script with no objects fails just as a missing file does, while the nameless script above
    // still yields a system because it holds one object, even though that object is skipped.
    EXPECT_EQ(nullptr, FxParticleSystem3D::create("empty.pu"));
    EXPECT_EQ(nullptr, FxParticleSystem3D::create("missing.pu"));
}

TEST_F(FxTechniqueTranslatorTest, AnExplicitMaterialFileIsLoadedBeforeTheScript)
{
    _scratch.write("explicit.material", "material KiteTestExplicit\n{\n technique\n {\n  pass\n  {\n"
                                        "   scene_blend colour_blend\n  }\n }\n}\n");
    // The script refers to the material by name only; the file that defines it is passed to create
    // separately.
    _scratch.write("explicit.pu", "system e\n{\n  technique t\n  {\n    material KiteTestExplicit\n  }\n}\n");
    FxParticleSystem3D* system = FxParticleSystem3D::create("explicit.pu", "explicit.material");
    ASSERT_NE(nullptr, system);
    FxParticleSystem3D* t = technique(system, 0);
    ASSERT_NE(nullptr, t);
    // An unknown material would leave the default source alpha pair, so these colour factors show
    // that the material was in the cache before the technique was translated.
    EXPECT_EQ(GLenum(GL_SRC_COLOR), t->getBlendFunc().src);
    EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_COLOR), t->getBlendFunc().dst);
}

} // namespace
