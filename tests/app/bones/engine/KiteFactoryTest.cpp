// The factory: its registries (replacing a record frees the old one), the
// choice of data an armature is built from, image displays cut from atlas
// regions, child armatures (one shown inside itself stays empty), and
// loading from files and folders, where atlas image paths and folders that
// leave the search paths are refused.

#include "app/bones/runtime/Animation.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/KiteArmatureNode.h"
#include "app/bones/engine/KiteFactory.h"
#include "app/bones/engine/KiteSlot.h"
#include "app/bones/engine/KiteTextureAtlas.h"
#include "app/bones/data/TextureAtlasData.h"
#include "app/bones/data/TextureData.h"
#include "app/bones/parse/XMLDataParser.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/platform/FileUtils.h"
#include "tests/app/AppProcess.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/LuaScriptFiles.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bones {
namespace {

// Builds armatures from small skeleton documents written as strings and from the hero files on
// disk, and checks what the factory keeps, finds and refuses. Records are parsed first, then
// handed to a factory, and armatures, displays and lookups are asked of that factory by name. The
// fixture gives its tests an engine view and puts the shared search paths back afterwards. The
// last test needs no fixture, as it runs the app in a process of its own and judges it by one
// printed line.
const std::string kFactoryHero = KITE_TEST_DATA_DIR "/app/bones/hero/";

// A skeleton document of one armature whose only slot shows `display`.
std::string factorySkeleton(const std::string& name, const std::string& armature, const std::string& display, const std::string& type = "image")
{
    // The names go into the XML unescaped, so they must hold no quotes, ampersands or angle
    // brackets. The document has one bone, "root", and no clips, which the bone count and the
    // hasBones checks below rely on.
    return "<bones name=\"" + name + "\" version=\"2.3\" frameRate=\"10\"><armature name=\"" + armature + "\"><bone name=\"root\"><transform x=\"0\" y=\"0\" skX=\"0\" skY=\"0\" scX=\"1\" scY=\"1\"/></bone>"
                                                                                                          "<skin name=\"\"><slot name=\"s\" parent=\"root\" z=\"0\"><display name=\""
        + display + "\" type=\"" + type + "\"><transform x=\"0\" y=\"0\" skX=\"0\" skY=\"0\" scX=\"1\" scY=\"1\"/></display></slot>"
                                          "<slot name=\"orphan\" parent=\"nobody\" z=\"1\"/></skin></armature></bones>";
}

// Returns a raw record that belongs to the caller until it is given to a factory with
// addBonesData. It has to stand on its own, because the parser ends with this call and the text is
// usually a temporary.
BonesData* factoryRead(const std::string& xml)
{
    XMLDataParser parser;
    return parser.parseBonesDocument(xml.data(), xml.size(), 1.f);
}

class KiteFactoryTest : public kite::GLTestFixture
{
protected:
    void SetUp() override
    {
        kite::GLTestFixture::SetUp();
        kite::ensureDirectorHasTestView();
        // FileUtils is shared by the whole process, so the paths are kept here for TearDown to put
        // back.
        savedPaths = kite::FileUtils::getInstance()->getSearchPaths();
    }
    void TearDown() override
    {
        kite::FileUtils::getInstance()->setSearchPaths(savedPaths);
        // Files already looked up may be remembered under a test's own search paths. Without the
        // purge a later test could be given those results.
        kite::FileUtils::getInstance()->purgeCachedEntries();
        // Runs the pending releases before the base fixture takes its part down, so that no
        // autoreleased object of this test waits into the next.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        kite::GLTestFixture::TearDown();
    }

    // gtest makes a new fixture object for each test, so the registries start empty. This factory
    // is separate from the one getInstance returns.
    KiteFactory factory;
    std::vector<std::string> savedPaths;
};

TEST_F(KiteFactoryTest, RegistriesReplaceAndChooseTheirData)
{
    // A record added over another of that name frees the old one (the
    // sanitizer tree finds the leak otherwise).
    factory.addBonesData(factoryRead(factorySkeleton("b", "walker", "x")));
    BonesData* second = factoryRead(factorySkeleton("b", "walker", "x"));
    factory.addBonesData(second);
    factory.addBonesData(second, "b"); // the same record again: kept
    // A null record makes no entry, even under a name of its own. With "b" replaced rather than
    // doubled, the map therefore holds exactly one record.
    factory.addBonesData(nullptr, "c");
    EXPECT_EQ(second, factory.getBonesData("b"));
    EXPECT_EQ(1u, factory.bonesDataMap.size());
    // "a" is added after "b", so the check on the chosen name below tells sorting by name from
    // order of insertion.
    factory.addBonesData(factoryRead(factorySkeleton("a", "walker", "x")));
    // Removing a name that was never registered does nothing.
    factory.removeBonesData("none");

    // No name: the record whose name sorts first.
    std::unique_ptr<Armature> walker(factory.buildArmature("walker"));
    ASSERT_NE(nullptr, walker);
    // The build leaves the name of the record it chose here, which shows which of the two "walker"
    // armatures was taken.
    EXPECT_EQ("a", factory.currentBonesDataName);
    EXPECT_EQ(nullptr, walker->getSlot("orphan")); // its bone does not exist
    EXPECT_NE(nullptr, walker->getSlot("s"));
    EXPECT_EQ(nullptr, std::unique_ptr<Armature>(factory.buildArmature("nobody")));
    // With two arguments the second names the record. "walker" exists in both records, but a named
    // record that is missing gives null and does not fall back on the others.
    EXPECT_EQ(nullptr, std::unique_ptr<Armature>(factory.buildArmature("walker", "none")));
    // A skin no skin has: bones without slots.
    std::unique_ptr<Armature> bare(factory.buildArmature("walker", "nope", "", "b", ""));
    ASSERT_NE(nullptr, bare);
    EXPECT_TRUE(bare->getSlots().empty());
    // The bones come from the armature itself and not from the skin, so "root" is built all the
    // same.
    EXPECT_EQ(1u, bare->getBones().size());

    EXPECT_TRUE(factory.hasBones("a"));
    // Without an armature name the clip name is not looked at. With one, as in the last check of
    // this group, a missing clip gives false.
    EXPECT_TRUE(factory.hasBones("a", "", "whatever"));
    EXPECT_FALSE(factory.hasBones("z"));
    EXPECT_FALSE(factory.hasBones("a", "runner"));
    EXPECT_TRUE(factory.hasBones("a", "walker"));
    EXPECT_FALSE(factory.hasBones("a", "walker", "run"));

    KiteFactory::getInstance()->addBonesData(factoryRead(factorySkeleton("a", "walker", "x")));
    KiteFactory::destroyInstance();
    // This getInstance call makes a new, empty instance after the destroy, so a second destroy is
    // needed to leave none behind for other tests.
    EXPECT_TRUE(KiteFactory::getInstance()->bonesDataMap.empty());
    KiteFactory::destroyInstance();
}

TEST_F(KiteFactoryTest, AnArmatureShownInsideItselfIsBuiltOnce)
{
    // The slot of armature "loop" shows a child armature that is also "loop". Building the child
    // in full would meet the same slot again without end.
    factory.addBonesData(factoryRead(factorySkeleton("loop", "loop", "loop", "armature")));
    std::unique_ptr<Armature> armature(factory.buildArmature("loop", "loop"));
    ASSERT_NE(nullptr, armature);
    Slot* slot = armature->getSlot("s");
    ASSERT_NE(nullptr, slot);
    // The display keeps its entry in the list with a null in it, so the positions of displays in a
    // list do not shift when one can't be built.
    ASSERT_EQ(1u, slot->getDisplayList().size());
    EXPECT_EQ(nullptr, slot->getDisplayList()[0].first);
}

TEST_F(KiteFactoryTest, ImageDisplaysAreCutFromTheirRegion)
{
    // The textures and the frame go to the atlas data, the data to the atlas and the atlas to the
    // factory. Nothing is deleted here, while the DisplayData further down stays on the stack and
    // is only lent to the calls.
    auto* atlasData = new TextureAtlasData();
    atlasData->name = "cuts";
    atlasData->imagePath = kFactoryHero + "texture.png";
    auto addTexture = [atlasData](const char* name, float w, float h, bool rotated, Rectangle* frame) {
        auto* texture = new TextureData();
        texture->name = name;
        texture->region.width = w;
        texture->region.height = h;
        texture->rotated = rotated;
        texture->frame = frame;
        atlasData->textureDataList.push_back(texture);
    };
    // A negative frame position says how far inside the untrimmed image the region begins. Here
    // the 80 x 60 region starts 10 from the left and 5 from the top of a 100 x 80 image.
    auto* frame = new Rectangle();
    frame->x = -10.f;
    frame->y = -5.f;
    frame->width = 100.f;
    frame->height = 80.f;
    addTexture("plain", 100.f, 50.f, false, nullptr);
    addTexture("turned", 100.f, 50.f, true, nullptr);
    addTexture("trimmed", 80.f, 60.f, false, frame);
    factory.addTextureAtlas(new KiteTextureAtlas(atlasData));
    DisplayData display;
    display.pivot.x = 25.f;
    display.pivot.y = 10.f;

    struct Case
    {
        const char* name;
        float anchorX, anchorY, width, height;
    };
    // The pivot (25, 10) is measured from the top left and the anchor from the bottom left, as
    // parts of the full size. Plain gives 25 / 100 = 0.25 and 1 - 10 / 50 = 0.8. Turned swaps the
    // sides to 50 x 100, so 25 / 50 = 0.5 and 1 - 10 / 100 = 0.9. Trimmed divides by its frame and
    // not its region: 0.25 and 1 - 10 / 80 = 0.875.
    const Case cases[] = {{"plain", 0.25f, 0.8f, 100.f, 50.f}, {"turned", 0.5f, 0.9f, 50.f, 100.f}, {"trimmed", 0.25f, 0.875f, 100.f, 80.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* sprite = static_cast<kite::Sprite*>(factory.getTextureDisplay(c.name, "cuts", &display));
        ASSERT_NE(nullptr, sprite);
        EXPECT_FLOAT_EQ(c.anchorX, sprite->getAnchorPoint().x);
        EXPECT_FLOAT_EQ(c.anchorY, sprite->getAnchorPoint().y);
        EXPECT_FLOAT_EQ(c.width, sprite->getContentSize().width);
        EXPECT_FLOAT_EQ(c.height, sprite->getContentSize().height);
        if (std::string(c.name) == "trimmed") {
            // (80 - 100) / 2 + 10 and -5 + (80 - 60) / 2.
            EXPECT_EQ(kite::Vec2(0.f, 5.f), sprite->getSpriteFrame()->getOffset());
        }
        // The display comes with a reference that the caller owns, so it is given back here and
        // not left to the pool.
        sprite->release();
    }
    // A missing region in a known atlas and a missing atlas both give null.
    EXPECT_EQ(nullptr, factory.getTextureDisplay("absent", "cuts"));
    EXPECT_EQ(nullptr, factory.getTextureDisplay("plain", "elsewhere"));
}

TEST_F(KiteFactoryTest, FilesAndFoldersLoadThroughTheSearchPaths)
{
    kite::test::LuaScriptFiles files;
    const std::string png = kite::test::LuaScriptFiles::readFile(kFactoryHero + "texture.png");
    files.write("chars/texture.png", png);
    files.write("chars/sub/x.png", png);
    auto atlasXml = [](const std::string& image) {
        return "<TextureAtlas name=\"hero\" imagePath=\"" + image + "\"><SubTexture name=\"hero/body\" x=\"0\" y=\"0\" width=\"24\" height=\"40\"/></TextureAtlas>";
    };
    struct Case
    {
        const char* image;
        bool loads;
        std::string stored;
    };
    // Image paths are taken from the folder of the XML file, and the atlas stores the joined path.
    // The refused ones are absolute, begin with "..", climb out after entering a subfolder, or
    // name a drive.
    const Case cases[] = {
        {"texture.png", true, files.path("chars/texture.png")},
        {"sub/x.png", true, files.path("chars/sub/x.png")},
        {"/etc/passwd", false, ""},
        {"../texture.png", false, ""},
        {"sub/../../texture.png", false, ""},
        {"C:/texture.png", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The same file is rewritten for each case under the same document name, so the atlas must
        // be unloaded at the end of each round. Otherwise the next load could meet the entry of
        // the case before.
        files.write("chars/texture.xml", atlasXml(c.image));
        ITextureAtlas* atlas = factory.loadTextureAtlas(files.path("chars/texture.xml"));
        ASSERT_EQ(c.loads, atlas != nullptr);
        if (atlas) {
            EXPECT_EQ(c.stored, atlas->textureAtlasData->imagePath);
            EXPECT_NE(nullptr, atlas->getTexture());
        }
        // Registered under the document's name: a second load returns it.
        EXPECT_EQ(atlas, factory.loadTextureAtlas("absent.xml", "hero"));
        factory.unloadTextureAtlas("hero");
        // The name is already gone the second time, and unloading it again must do no harm.
        factory.unloadTextureAtlas("hero");
    }

    // Folders: found through the search paths; absolute ones and ".." parts load nothing.
    kite::FileUtils::getInstance()->setSearchPaths({KITE_TEST_DATA_DIR "/app/bones"});
    // Apart from the empty one, these lead to the real hero folder, so it is the form of the path
    // that is refused and not a missing file. The last one shows that backslashes do not hide a
    // ".." part.
    for (const char* folder : {"/" KITE_TEST_DATA_DIR "/app/bones/hero", KITE_TEST_DATA_DIR "/app/bones/hero", "hero/../hero", "", "..\\bones\\hero"}) {
        SCOPED_TRACE(folder);
        factory.loadDataByDir(folder, "hero", "hero");
        EXPECT_EQ(nullptr, factory.getBonesData("hero"));
        EXPECT_EQ(nullptr, factory.getTextureAtlas("hero"));
    }
    // A trailing backslash is accepted as a separator, and the folder is then found through the
    // search path set above.
    factory.loadDataByDir("hero\\", "hero", "hero");
    EXPECT_NE(nullptr, factory.getBonesData("hero"));
    EXPECT_NE(nullptr, factory.getTextureAtlas("hero"));
    std::unique_ptr<KiteArmature> armature(factory.buildArmature("hero", "hero"));
    ASSERT_NE(nullptr, armature);
    EXPECT_NE(nullptr, armature->getKTSlot("body")->getKTDisplay());
    // The armature built above is still alive here and ends only with the test, after its data has
    // been unloaded.
    EXPECT_TRUE(factory.unloadData("hero", "hero"));
    EXPECT_EQ(nullptr, factory.getBonesData("hero"));

    // A missing skeleton loads no atlas either.
    EXPECT_FALSE(factory.loadData("hero/none.xml", "hero/texture.xml"));
    EXPECT_EQ(nullptr, factory.getTextureAtlas("hero"));

    std::string skeleton = "x", texture;
    // The paths are appended to what the strings already hold, which is why "x" stays in front and
    // why both are cleared before the next call. Backslashes become slashes.
    KiteFactory::parseXMLByDir("a\\b", skeleton, texture);
    EXPECT_EQ("xa/b/skeleton.xml", skeleton);
    EXPECT_EQ("a/b/texture.xml", texture);
    skeleton.clear();
    texture.clear();
    // An empty folder still gets its slash, which turns the result into an absolute path.
    // loadDataByDir above loads nothing for such a folder.
    KiteFactory::parseXMLByDir("", skeleton, texture);
    EXPECT_EQ("/skeleton.xml", skeleton);
    EXPECT_EQ("/texture.xml", texture);
}

// In kite-app: an armature built with the clips of another document's
// armature goes on walking by them after the game unloads that document.
// Freed memory is overwritten (MALLOC_PERTURB_), so clips read after their
// release show.
TEST(KiteFactoryAppTest, ClipsOfUnloadedDataStayWithTheArmaturesPlayingThem)
{
    kite::test::TempFolder bundle, documents;
    for (const char* file : {"skeleton.xml", "texture.xml", "texture.png"})
        bundle.copy(std::string("res/bones/hero/") + file, kFactoryHero + file);
    // The hero's bones and displays without clips of its own.
    bundle.write("res/bones/statue/skeleton.xml", R"(<bones name="statue" frameRate="10"><armature name="statue">
 <bone name="body"><transform x="0" y="0" skX="0" skY="0" scX="1" scY="1"/></bone>
 <bone name="arm" parent="body"><transform x="4" y="-32" skX="0" skY="0" scX="1" scY="1"/></bone>
 <skin name=""><slot name="body" parent="body" z="0"><display name="hero/body" type="image"><transform x="0" y="0" skX="0" skY="0" scX="1" scY="1"/></display></slot>
 <slot name="arm" parent="arm" z="1"><display name="hero/arm" type="image"><transform x="0" y="0" skX="0" skY="0" scX="1" scY="1"/></display></slot></skin>
</armature></bones>)");
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // The node takes its bones from "statue" and its clips and images from "hero". The walk is
    // started before the unload and again at frame 40, so both a clip already playing and one
    // looked up by name afterwards are put to the test. The farthest position is a running
    // maximum, printed once at frame 60 with the names of the clips.
    bundle.write("src/start/main.lua", R"(
local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir("res/bones/hero", "hero", "hero")
factory:loadBonesData("res/bones/statue/skeleton.xml", "statue")
local node = factory:buildArmatureNode("statue", "", "hero", "statue", "hero")
local scene = kt.Scene:create()
scene:addChild(node)
kt.Director:getInstance():runWithScene(scene)
node:getAnimation():gotoAndPlay("walk", 0)
factory:unloadData("hero", "")
local farthest, frames = 0, 0
scene:scheduleUpdateWithPriorityLua(function()
    frames = frames + 1
    farthest = math.max(farthest, node:getKTSlot("body"):getKTDisplay():getPositionX())
    if frames == 40 then
        node:getAnimation():gotoAndPlay("walk", 0)
    elseif frames == 60 then
        release_print(string.format("walked %d %.1f %s", frames, farthest, table.concat(node:getAnimation():getAnimationList(), ",")))
    end
end, 0)
)");
    // A process of its own is needed because the allocator reads MALLOC_PERTURB_ when the program
    // starts. The run of 62 frames leaves room for the line printed at frame 60, and the fixed
    // step makes the distance the same on each run.
    kite::test::AppRun run = kite::test::runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "62", "--fixed-dt"}, {"MALLOC_PERTURB_=165"});
    // A crash of the app shows here as a status other than 0, with its output in the message.
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The walk takes the body 40 to the right and back, twice.
    EXPECT_GE(kite::test::lineIndex(run.lines, "[LUA-print] walked 60 40.0 walk"), 0) << run.out;
}

} // namespace
} // namespace bones
