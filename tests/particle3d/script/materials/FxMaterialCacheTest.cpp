// Material scripts: what a pass, its texture unit and the scene blend set
// (a table of scripts), the first definition of a name winning, and the
// folder walk: nested folders, the case-sensitive suffix, what it reports,
// and that it stays inside the search paths and within its bounds.

#include "kite/particle3d/script/materials/FxMaterialCache.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/materials/FxMaterialTokens.h"
#include "kite/platform/FileUtils.h"
#include "tests/support/ScratchFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace kite;
using kite::test::ScratchFolder;

namespace {

// Writes material scripts to a scratch folder, loads them through FxMaterialCache and checks the
// materials and reported paths. This helper wraps the lines of one pass in the material and
// technique blocks around it, so a test states only what matters to it. Single scripts are loaded
// by path, while the folder walk first needs the scratch folder set as a search path. Those paths
// belong to the shared FileUtils instance, so the fixture saves them before a test and puts them
// back afterwards.
std::string fxMaterialScript(const std::string& name, const std::string& pass)
{
    return "material " + name + "\n{\n  technique\n  {\n    pass\n    {\n" + pass + "\n    }\n  }\n}\n";
}

// A test that calls searchInScratch() changes state shared by the whole process; TearDown() undoes
// it even when the test has failed.
class FxMaterialCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { _searchPaths = FileUtils::getInstance()->getSearchPaths(); }
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(_searchPaths); }

    // The scratch folder becomes the only search path besides the root.
    void searchInScratch()
    {
        std::vector<std::string> paths {_scratch.path()};
        FileUtils::getInstance()->setSearchPaths(paths);
    }

    // The name may contain folders, which are created first. It is appended to the scratch path
    // without a separator, as that path already ends in a slash.
    std::string write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(_scratch.path() + name).parent_path());
        return _scratch.write(name, text);
    }

    // Members are destroyed in reverse order, so the pool goes last, after the scratch folder.
    AutoreleasePool _pool {"FxMaterialCacheTest"};
    ScratchFolder _scratch {"/tmp/kite-fxmaterial-XXXXXX"};
    std::vector<std::string> _searchPaths;
};

TEST_F(FxMaterialCacheTest, TheKeywordTableHoldsTheMaterialWordsInOrder)
{
    EXPECT_EQ("technique", matToken[MAT_TOKEN_TECHNIQUE]);
    EXPECT_EQ("scene_blend", matToken[MAT_TOKEN_SCENE_BLEND]);
    EXPECT_EQ("tex_address_mode", matToken[MAT_TOKEN_TEX_ADDRESS_MODE]);
    EXPECT_EQ("mirror", matToken[MAT_TOKEN_MIRROR]);
    // Pins the size of the table: adding or removing a word means changing this number too.
    EXPECT_EQ(27, MAT_TOKEN_COUNT);
}

TEST_F(FxMaterialCacheTest, PassPropertiesSetTheMaterialAsTheTableSays)
{
    // One row: the lines inside the pass, and a check that receives the finished material.
    struct Case
    {
        const char* pass;
        std::function<void(const FxMaterial&)> check;
    };
    // An untouched material, for rows in which a rejected line must leave the initial value in
    // place.
    const FxMaterial defaults;
    const Case cases[] = {
        {"", [&](const FxMaterial& m) {
             // An empty pass shows the starting values that the later rows build on.
             EXPECT_TRUE(m.isEnabledLight);
             EXPECT_EQ(Vec4(1, 1, 1, 1), m.ambientColor);
             EXPECT_EQ(Vec4(0, 0, 0, 0), m.specularColor);
             EXPECT_EQ(GLenum(GL_ONE), m.blendFunc.src);
             EXPECT_EQ(GLenum(GL_ZERO), m.blendFunc.dst);
             EXPECT_TRUE(m.depthTest);
             EXPECT_TRUE(m.depthWrite);
             EXPECT_EQ(GLenum(GL_CLAMP_TO_EDGE), m.wrapMode);
         }},
        {"lighting off\ndepth_check off\ndepth_write off", [](const FxMaterial& m) {
             // All three flags start as true, so "off" is the value that proves a line was read.
             EXPECT_FALSE(m.isEnabledLight);
             EXPECT_FALSE(m.depthTest);
             EXPECT_FALSE(m.depthWrite);
         }},
        {"lighting Off\ndepth_check maybe\ndepth_write on off", [](const FxMaterial& m) {
             EXPECT_TRUE(m.isEnabledLight) << "words are case-sensitive";
             EXPECT_TRUE(m.depthTest);
             EXPECT_TRUE(m.depthWrite) << "two values fail validation";
         }},
        {"ambient 0.1 0.2 0.3 0.4\ndiffuse 0.5 0.6 0.7 0.8\nemissive 1 0 1 0", [](const FxMaterial& m) {
             EXPECT_EQ(Vec4(0.1f, 0.2f, 0.3f, 0.4f), m.ambientColor);
             EXPECT_EQ(Vec4(0.5f, 0.6f, 0.7f, 0.8f), m.diffuseColor);
             EXPECT_EQ(Vec4(1, 0, 1, 0), m.emissiveColor);
         }},
        {"ambient 0.1 0.2 0.3\ndiffuse 0.1 0.2 x 0.4", [&](const FxMaterial& m) {
             // A colour is taken as a whole or not at all: one bad value among four leaves even
             // the valid numbers unused.
             EXPECT_EQ(defaults.ambientColor, m.ambientColor) << "three values";
             EXPECT_EQ(defaults.diffuseColor, m.diffuseColor) << "a word among them";
         }},
        {"specular 0.1 0.2 0.3 0.4 12 99", [](const FxMaterial& m) {
             // Four values fill the colour, the fifth is the shininess, and the sixth is ignored.
             EXPECT_EQ(Vec4(0.1f, 0.2f, 0.3f, 0.4f), m.specularColor);
             EXPECT_EQ(12.f, m.shininess);
         }},
        {"specular 0.5 shiny 0.7", [](const FxMaterial& m) {
             // Unlike the other colours, specular accepts a short or mixed list. "shiny" takes up
             // the second place and leaves it 0, so 0.7 lands in the third, and with no fifth
             // value the shininess is 0.
             EXPECT_EQ(Vec4(0.5f, 0.f, 0.7f, 0.f), m.specularColor) << "the word keeps its place";
             EXPECT_EQ(0.f, m.shininess);
         }},
        {"scene_blend alpha_blend\nscene_blend one zero", [](const FxMaterial& m) {
             // The source still holds what alpha_blend set, because the second line doesn't
             // replace it.
             EXPECT_EQ(GLenum(GL_SRC_ALPHA), m.blendFunc.src) << "\"one\" is no first value";
             EXPECT_EQ(GLenum(GL_ZERO), m.blendFunc.dst);
         }},
        {"scene_blend src_colour one", [](const FxMaterial& m) {
             EXPECT_EQ(GLenum(GL_SRC_COLOR), m.blendFunc.src);
             EXPECT_EQ(GLenum(GL_ONE), m.blendFunc.dst);
         }},
        {"scene_blend colour_blend", [](const FxMaterial& m) {
             // A single blend word sets source and destination together.
             EXPECT_EQ(GLenum(GL_SRC_COLOR), m.blendFunc.src);
             EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_COLOR), m.blendFunc.dst);
         }},
        {"scene_blend add\nscene_blend dest_colour src_colour extra", [](const FxMaterial& m) {
             // Three values are given, so the first replaces the source but the destination keeps
             // GL_ONE from the "add" line.
             EXPECT_EQ(GLenum(GL_DST_COLOR), m.blendFunc.src);
             EXPECT_EQ(GLenum(GL_ONE), m.blendFunc.dst) << "only a pair sets the destination";
         }},
        {"texture_unit\n{\n texture fire.png other\n tex_address_mode mirror\n}", [](const FxMaterial& m) {
             // Only the first of the two values is used as the file name.
             EXPECT_EQ("fire.png", m.textureFile);
             EXPECT_EQ(GLenum(GL_MIRRORED_REPEAT), m.wrapMode);
         }},
        {"texture_unit\n{\n tex_address_mode repeat\n tex_address_mode wrap\n}", [](const FxMaterial& m) {
             // "wrap" is not a known mode, so GL_REPEAT from the line before it stays.
             EXPECT_EQ(GLenum(GL_REPEAT), m.wrapMode) << "an unknown mode leaves it";
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        // A new cache per row keeps the count below at one and lets no material carry over.
        FxMaterialCache cache;
        const std::string name = "case" + std::to_string(index);
        // A fatal check ends the whole test, not just this row; the trace above names the pass
        // that was being tried.
        ASSERT_TRUE(cache.loadMaterials(write(name + ".material", fxMaterialScript(name, c.pass))));
        ASSERT_EQ(1u, cache.getMaterialCount());
        FxMaterial* material = cache.getMaterial(name);
        ASSERT_NE(nullptr, material);
        EXPECT_EQ(_scratch.path() + name + ".material", material->fileName);
        c.check(*material);
        ++index;
    }
}

TEST_F(FxMaterialCacheTest, LaterPassesOverwriteAndTheFirstDefinitionOfANameWins)
{
    FxMaterialCache cache;
    // M has three passes in two techniques, and all of them write to the same material. Other has
    // an empty body and still counts as a material.
    const std::string first = write("a.material", "material M\n{\n technique\n {\n  pass\n  {\n   scene_blend add\n  }\n"
                                                  "  pass\n  {\n   depth_write off\n  }\n }\n"
                                                  " technique\n {\n  pass\n  {\n   scene_blend modulate\n  }\n }\n}\n"
                                                  "material Other\n{\n}\n");
    // Defines M again with different settings, none of which may reach the first M.
    const std::string second = write("b.material", fxMaterialScript("M", "scene_blend replace\nlighting off"));
    ASSERT_TRUE(cache.loadMaterials(first));
    ASSERT_TRUE(cache.loadMaterials(second));
    EXPECT_EQ(2u, cache.getMaterialCount());
    FxMaterial* material = cache.getMaterial("M");
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(first, material->fileName);
    // "modulate" in the second technique replaced "add" from the first pass.
    EXPECT_EQ(GLenum(GL_DST_COLOR), material->blendFunc.src);
    // Set by the second pass and kept, since the third doesn't mention depth_write: a pass changes
    // only what it names.
    EXPECT_FALSE(material->depthWrite);
    EXPECT_TRUE(material->isEnabledLight) << "the second definition was dropped";
    EXPECT_NE(nullptr, cache.getMaterial("Other"));
    // Names are matched with their case, so "m" doesn't find "M".
    EXPECT_EQ(nullptr, cache.getMaterial("m"));

    // Loading a script again translates nothing new; a missing or empty one
    // gives false.
    EXPECT_TRUE(cache.loadMaterials(first));
    // The repeated load gives true although nothing was added, so the result doesn't tell whether
    // materials are new.
    EXPECT_EQ(2u, cache.getMaterialCount());
    EXPECT_FALSE(cache.loadMaterials(_scratch.path() + "missing.material"));
    EXPECT_FALSE(cache.loadMaterials(write("empty.material", "// nothing\n")));
}

TEST_F(FxMaterialCacheTest, TheWalkLoadsNestedScriptsAndReportsThem)
{
    write("bundle/materials/b.material", fxMaterialScript("WalkB", ""));
    write("bundle/materials/deep/er/a.material", fxMaterialScript("WalkA", ""));
    // The suffix is compared with its case, so this file is passed over, as is the text file
    // below.
    write("bundle/materials/UPPER.MATERIAL", fxMaterialScript("WalkUpper", ""));
    write("bundle/materials/.material", fxMaterialScript("WalkBare", ""));
    write("bundle/materials/notes.txt", fxMaterialScript("WalkText", ""));
    // Ends with two blocks still open. The walk must load it and go on to the other files.
    write("bundle/materials/broken.material", "material WalkBroken\n{\n technique\n");
    searchInScratch();

    FxMaterialCache walked;
    FxMaterialCache* cache = &walked;
    std::vector<std::string> loaded;
    EXPECT_TRUE(cache->loadMaterialsFromSearchPaths("bundle/materials", &loaded));
    // The walk reports resolved paths. If the temporary folder is itself reached through a link,
    // the plain scratch path would not match them.
    const std::string root = std::filesystem::canonical(_scratch.path()).string() + "/bundle/materials/";
    // Sorted by path; the suffix test reads the whole path, so a file named
    // just ".material" counts; a truncated script still gives what it holds.
    EXPECT_EQ((std::vector<std::string> {root + ".material", root + "b.material", root + "broken.material",
                                         root + "deep/er/a.material"}),
              loaded);
    EXPECT_NE(nullptr, cache->getMaterial("WalkA"));
    EXPECT_NE(nullptr, cache->getMaterial("WalkB"));
    EXPECT_NE(nullptr, cache->getMaterial("WalkBare"));
    for (const char* name : {"WalkUpper", "WalkText"})
        EXPECT_EQ(nullptr, cache->getMaterial(name)) << name;

    // The same folder by its absolute path: already loaded, still reported.
    loaded.clear();
    // An absolute folder is accepted here because it lies inside a search path.
    EXPECT_TRUE(cache->loadMaterialsFromSearchPaths(root, &loaded));
    // The list names the scripts that were found and loaded, not just the new ones, so all four
    // appear again.
    EXPECT_EQ(4u, loaded.size());
    EXPECT_FALSE(cache->loadMaterialsFromSearchPaths("bundle/none"));
    EXPECT_FALSE(cache->loadMaterialsFromSearchPaths(""));
}

TEST_F(FxMaterialCacheTest, TheWalkStaysInsideTheSearchPathsAndItsBounds)
{
    // A second folder that is in no search path; the links below point into it.
    ScratchFolder outside {"/tmp/kite-fxmaterial-out-XXXXXX"};
    outside.write("escaped.material", fxMaterialScript("WalkEscaped", ""));
    namespace fs = std::filesystem;
    write("inside/keep.material", fxMaterialScript("WalkInside", ""));
    // One link leads to a file and the next to a folder, so both ways out of the search path are
    // tried.
    fs::create_symlink(outside.path() + "escaped.material", _scratch.path() + "inside/link.material");
    fs::create_symlink(outside.path(), _scratch.path() + "inside/linked-folder");
    // Just within the depth bound, and one below it.
    std::string deep = "inside";
    // The starting folder counts as the first level, so the loop adds one "/d" fewer than the
    // bound. With a bound of 3, the path would be "inside/d/d".
    for (int level = 1; level < FxMaterialCache::MAX_FOLDER_DEPTH; ++level)
        deep += "/d";
    write(deep + "/edge.material", fxMaterialScript("WalkEdge", ""));
    // One folder deeper than the bound, so the walk must not reach it.
    write(deep + "/d/below.material", fxMaterialScript("WalkBelow", ""));
    searchInScratch();

    FxMaterialCache walked;
    FxMaterialCache* cache = &walked;
    std::vector<std::string> loaded;
    EXPECT_TRUE(cache->loadMaterialsFromSearchPaths("inside", &loaded));
    // Just the keep and edge scripts. The links and the deeper file are left out without turning
    // the result to false.
    EXPECT_EQ(2u, loaded.size());
    EXPECT_NE(nullptr, cache->getMaterial("WalkInside"));
    EXPECT_NE(nullptr, cache->getMaterial("WalkEdge"));
    EXPECT_EQ(nullptr, cache->getMaterial("WalkBelow")) << "below the depth bound";
    EXPECT_EQ(nullptr, cache->getMaterial("WalkEscaped")) << "a link out of the search path";

    // Folders outside every search path, by name or through "..".
    const std::string up = "../" + fs::path(outside.path()).parent_path().filename().string();
    // The three ways are an absolute path, a relative path to the neighbouring folder, and a path
    // that enters "inside" and then climbs above the search path.
    for (const std::string& folder : {outside.path(), up, std::string("inside/../..")}) {
        SCOPED_TRACE(folder);
        // Emptied for each folder, since the walk above has already filled it and the check
        // expects no entry.
        loaded.clear();
        EXPECT_FALSE(cache->loadMaterialsFromSearchPaths(folder, &loaded));
        EXPECT_TRUE(loaded.empty());
    }
    EXPECT_EQ(nullptr, cache->getMaterial("WalkEscaped"));
}

TEST_F(FxMaterialCacheTest, AFolderOfTooManyEntriesIsCutShort)
{
    // 20 files more than the bound, so a walk without a limit would give a different count.
    const int total = FxMaterialCache::MAX_FOLDER_ENTRIES + 20;
    for (int i = 0; i < total; ++i) {
        const std::string name = "Many" + std::to_string(i);
        write("many/" + name + ".material", "material " + name + "\n{\n}\n");
    }
    searchInScratch();
    FxMaterialCache cache;
    std::vector<std::string> loaded;
    // Reaching the bound is not a failure: the walk gives true and keeps what it loaded up to
    // there.
    EXPECT_TRUE(cache.loadMaterialsFromSearchPaths("many", &loaded));
    EXPECT_EQ(size_t(FxMaterialCache::MAX_FOLDER_ENTRIES), loaded.size());
    // Each file holds one material with its own name, so the number of materials must equal the
    // number of reported scripts.
    EXPECT_EQ(size_t(FxMaterialCache::MAX_FOLDER_ENTRIES), cache.getMaterialCount());
}

} // namespace
