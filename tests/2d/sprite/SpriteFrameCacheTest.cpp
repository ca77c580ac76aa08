// The sprite-frame cache: the four frame layouts of a sheet, aliases, the
// texture a sheet names, the record of loaded sheets, the remove operations
// and sheets that are broken in every way we could think of.

#include "kite/2d/sprite/SpriteFrameCache.h"

#include "tests/2d/sprite/SheetTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace kite;
using kite::test::SheetFixture;
using kite::test::simpleSheet;

namespace {

// The tests write small PNG and plist files through the fixture, load them into the one
// SpriteFrameCache and check which names resolve, what frame data they lead to and whether a plist
// name counts as loaded. Sheets are built as ValueMaps and go in either as a file or as XML text
// passed along with a texture. Frames, aliases and loaded names live in that shared instance, so
// the table-driven tests call removeSpriteFrames() before each case. Tests that count references,
// or expect unused frames to go, call drainPool() first, because the pool holds new frames too.
ValueMap sheet(const ValueMap& frames, const Value& format)
{
    ValueMap root {{"frames", Value(frames)}};
    // A null format leaves the metadata out altogether, which is a different input from Value(0),
    // where the metadata is there and says 0. Both must be read as format 0.
    if (!format.isNull())
        root["metadata"] = Value(ValueMap {{"format", format}});
    return root;
}

class SpriteFrameCacheTest : public SheetFixture
{
protected:
    // Asks for the instance on each call instead of keeping a pointer, so the same expression
    // still works after destroyInstance() has deleted the earlier cache.
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }

    // Gives the text form that the FileContent calls parse, so a case can run without a file on
    // disk and without leaving a loaded-file record.
    std::string xml(const ValueMap& root) { return PropertyList::toXml(root); }
};

// ---- Frame layouts ---------------------------------------------------------

TEST_F(SpriteFrameCacheTest, EachFormatReadsItsOwnKeysInPixels)
{
    // Each row pairs one frame dictionary with the pixel values it must produce. Keys are left out
    // on purpose in several rows to pin down their defaults.
    const struct
    {
        const char* what;
        Value format; // null: no "metadata" at all
        ValueMap frame;
        // In format 3 the position and the size come from different keys: textureRect
        // {{2,4},{99,99}} with spriteSize {10,12} must give (2, 4, 10, 12), so the 99s show up if
        // the wrong size is used.
        Rect rect;
        // The same flag is ignored by format 1 and honoured by formats 2 and 3. The string "false"
        // has to count as false, not as true for being a non-empty string.
        bool rotated;
        Vec2 offset;
        // Format 0 expects whole, non-negative original sizes: -40 gives 40 and 13.9 gives 13,
        // while the rectangle keeps its fractions, as y = 2.5 does. INT_MIN must give 2147483648,
        // one more than an int can hold, so its sign can't be dropped in int arithmetic.
        Size original;
    } cases[] = {
        {"format 0, no metadata",
         Value(),
         {{"x", Value(1)}, {"y", Value(2.5)}, {"width", Value(30)}, {"height", Value(40)}, {"offsetX", Value(-3)}, {"offsetY", Value(4)}, {"originalWidth", Value(-40)}, {"originalHeight", Value(44)}},
         Rect(1, 2.5f, 30, 40),
         false,
         Vec2(-3, 4),
         Size(40, 44)},
        {"format 0 reads numeric strings and booleans as numbers",
         Value(0),
         {{"x", Value("7")}, {"y", Value(true)}, {"width", Value("8.5")}, {"height", Value(9)}, {"originalWidth", Value("12")}, {"originalHeight", Value(13.9)}},
         Rect(7, 1, 8.5f, 9),
         false,
         Vec2(0, 0),
         Size(12, 13)},
        {"format 0 with the smallest integer as width",
         Value(0),
         {{"width", Value(4)}, {"height", Value(4)}, {"originalWidth", Value(INT_MIN)}},
         Rect(0, 0, 4, 4),
         false,
         Vec2(0, 0),
         Size(2147483648.0f, 0)},
        {"format 1 is never rotated",
         Value(1),
         {{"frame", Value("{{2,3},{10,11}}")}, {"rotated", Value(true)}, {"offset", Value("{1,-1}")}, {"sourceSize", Value("{12,13}")}},
         Rect(2, 3, 10, 11),
         false,
         Vec2(1, -1),
         Size(12, 13)},
        {"format 2 reads the rotated flag",
         Value(2),
         {{"frame", Value("{{2,3},{10,11}}")}, {"rotated", Value(true)}, {"offset", Value("{1,-1}")}, {"sourceSize", Value("{12,13}")}},
         Rect(2, 3, 10, 11),
         true,
         Vec2(1, -1),
         Size(12, 13)},
        {"format 2 with the string \"false\"",
         Value(2),
         {{"frame", Value("{{0,0},{5,5}}")}, {"rotated", Value("false")}},
         Rect(0, 0, 5, 5),
         false,
         Vec2(0, 0),
         Size(0, 0)},
        {"format 3 takes the size from spriteSize",
         Value(3),
         {{"textureRect", Value("{{2,4},{99,99}}")}, {"spriteSize", Value("{10,12}")}, {"spriteOffset", Value("{-2,3}")}, {"spriteSourceSize", Value("{14,16}")}, {"textureRotated", Value(true)}},
         Rect(2, 4, 10, 12),
         true,
         Vec2(-2, 3),
         Size(14, 16)},
        {"format 3 with the format as a string",
         Value("3"),
         {{"textureRect", Value("{{1,1},{0,0}}")}, {"spriteSize", Value("{3,3}")}},
         Rect(1, 1, 3, 3),
         false,
         Vec2(0, 0),
         Size(0, 0)},
        {"missing keys read as zero", Value(2), {}, Rect(0, 0, 0, 0), false, Vec2(0, 0), Size(0, 0)},
        {"malformed brace strings read as zero",
         Value(1),
         {{"frame", Value("{{2,3},{10")}, {"offset", Value("1,2")}, {"sourceSize", Value(7)}},
         Rect(0, 0, 0, 0),
         false,
         Vec2(0, 0),
         Size(0, 0)},
    };

    writePng("sheet.png");
    Texture2D* tex = texture("sheet.png");
    ASSERT_NE(nullptr, tex);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed because each row uses the name "f.png" and the frame loaded first wins: without
        // clearing, the second row would be checked against the first row's frame.
        cache()->removeSpriteFrames();
        cache()->addSpriteFramesWithFileContent(xml(sheet(ValueMap {{"f.png", Value(c.frame)}}, c.format)), tex);
        SpriteFrame* frame = cache()->getSpriteFrameByName("f.png");
        // Stops the whole test, not just this row, since the checks below dereference the frame.
        ASSERT_NE(nullptr, frame);
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
        EXPECT_EQ(c.rotated, frame->isRotated());
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset));
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.original));
        EXPECT_EQ(tex, frame->getTexture());
    }
}

// Tries the values just outside the range, 4 and -1, and one far away. The sheet is dropped as a
// whole, yet loading it by file still counts as done.
TEST_F(SpriteFrameCacheTest, AFormatOutsideZeroToThreeAddsNothingButTheFileIsRecorded)
{
    writePng("sheet.png");
    Texture2D* tex = texture("sheet.png");
    // Carries keys of format 0 as well as of formats 1 and 2, so a wrong fallback to one of those
    // would have something to read and would store "f".
    const ValueMap frame {{"frame", Value("{{0,0},{4,4}}")}, {"x", Value(1)}};
    for (const Value& format : {Value(4), Value(-1), Value(1000)}) {
        SCOPED_TRACE(format.asString());
        // Clears the loaded names as well as the frames. Otherwise "bad.plist" would count as
        // loaded from the second format on, and its new content would not be read.
        cache()->removeSpriteFrames();
        writePlist("bad.plist", sheet(ValueMap {{"f", Value(frame)}}, format));
        cache()->addSpriteFramesWithFile("bad.plist", tex);
        EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("f"));
        EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("bad.plist"));
        // The text variant parses the same sheet by a separate entry point and must refuse it too.
        cache()->addSpriteFramesWithFileContent(xml(sheet(ValueMap {{"f", Value(frame)}}, format)), tex);
        EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("f"));
    }
}

// ---- Aliases and which frame wins ------------------------------------------

TEST_F(SpriteFrameCacheTest, AliasesFindTheirFrameAndRemovingByAliasRemovesTheFrame)
{
    writePng("sheet.png");
    Texture2D* tex = texture("sheet.png");
    // The second frame gives its aliases as a plain string. That must cost it only the alias:
    // "other.png" itself still loads, and the string does not become a name.
    const ValueMap frames {
        {"hero.png",
         Value(ValueMap {{"textureRect", Value("{{2,4},{99,99}}")},
                         {"spriteSize", Value("{10,12}")},
                         {"aliases", Value(ValueVector {Value("hero_a"), Value("hero_b")})}})},
        {"other.png", Value(ValueMap {{"spriteSize", Value("{1,1}")}, {"aliases", Value("not-an-array")}})},
    };
    writePlist("hero.plist", sheet(frames, Value(3)));
    cache()->addSpriteFramesWithFile("hero.plist", tex);

    SpriteFrame* hero = cache()->getSpriteFrameByName("hero.png");
    ASSERT_NE(nullptr, hero);
    // Compares pointers: an alias leads to the very same frame object, not to a copy of it.
    EXPECT_EQ(hero, cache()->getSpriteFrameByName("hero_a"));
    EXPECT_EQ(hero, cache()->getSpriteFrameByName("hero_b"));
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName("other.png"));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("not-an-array"));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("neither stored nor aliased"));

    // The alias is resolved to "hero.png" first and that frame is removed, so the real name and
    // the other alias, "hero_b", stop resolving as well.
    cache()->removeSpriteFrameByName("hero_a");
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("hero.png"));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("hero_b"));
    // Removing one frame by name also forgets the loaded file. The reload below depends on this,
    // since a sheet still on record would be skipped and the frame could not come back.
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("hero.plist"));

    // The sheet read again brings the frame back, and the aliases still lead to it.
    cache()->addSpriteFramesWithFile("hero.plist", tex);
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName("hero_b"));
}

// Both sheets define "shared". The second sheet must not replace it or attach its own alias to it,
// but its unrelated frame "only_b" still has to load.
TEST_F(SpriteFrameCacheTest, TheFrameLoadedFirstWinsAndKeepsItsAliases)
{
    writePng("a.png");
    writePng("b.png");
    // Builds a format 3 frame. The rectangle's size can stay zero because spriteSize supplies it,
    // and the x origin of 1, 2 or 3 marks which entry a frame came from.
    auto aliased = [](const char* rect, const char* alias) {
        return Value(ValueMap {{"textureRect", Value(rect)},
                               {"spriteSize", Value("{4,4}")},
                               {"aliases", Value(ValueVector {Value(alias)})}});
    };
    writePlist("a.plist", sheet(ValueMap {{"shared", aliased("{{1,0},{0,0}}", "from_a")}}, Value(3)));
    writePlist("b.plist", sheet(ValueMap {{"shared", aliased("{{2,0},{0,0}}", "from_b")}, {"only_b", aliased("{{3,0},{0,0}}", "b_alias")}}, Value(3)));
    // The order decides the outcome: a.plist has to go first to own "shared". No texture is
    // passed, so each sheet finds the PNG that has its own base name.
    cache()->addSpriteFramesWithFile("a.plist");
    cache()->addSpriteFramesWithFile("b.plist");

    SpriteFrame* shared = cache()->getSpriteFrameByName("shared");
    ASSERT_NE(nullptr, shared);
    // An x of 2 here would mean that b.plist had overwritten the frame.
    EXPECT_EQ(1.0f, shared->getRectInPixels().origin.x);
    EXPECT_EQ(texture("a.png"), shared->getTexture());
    EXPECT_EQ(shared, cache()->getSpriteFrameByName("from_a"));
    // This alias was listed on the entry that lost, so it must lead nowhere rather than to the
    // frame from a.plist.
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("from_b"));
    ASSERT_NE(nullptr, cache()->getSpriteFrameByName("b_alias"));
    EXPECT_EQ(texture("b.png"), cache()->getSpriteFrameByName("b_alias")->getTexture());
}

// Checks replacement through reference counts, where the test holds one reference to each frame
// and the cache holds one to the frame it stores.
TEST_F(SpriteFrameCacheTest, AddSpriteFrameReplacesTheFrameUnderItsName)
{
    writePng("sheet.png");
    Texture2D* tex = texture("sheet.png");
    SpriteFrame* first = SpriteFrame::createWithTexture(tex, Rect(0, 0, 1, 1));
    SpriteFrame* second = SpriteFrame::createWithTexture(tex, Rect(0, 0, 2, 2));
    // Both frames are retained before the pool is drained, or draining would delete them.
    // Afterwards each count is exactly 1, the test's own.
    first->retain();
    second->retain();
    drainPool();

    cache()->addSpriteFrame(first, "f");
    // One reference from the test plus one from the cache.
    EXPECT_EQ(2u, first->getReferenceCount());
    // Adding the frame already stored must leave the count at 2. A missing release would make it
    // 3, and releasing before retaining could delete a frame that only the cache holds.
    cache()->addSpriteFrame(first, "f");
    EXPECT_EQ(2u, first->getReferenceCount());
    // A null frame is ignored; it does not clear the name.
    cache()->addSpriteFrame(nullptr, "f");
    EXPECT_EQ(first, cache()->getSpriteFrameByName("f"));

    cache()->addSpriteFrame(second, "f");
    EXPECT_EQ(second, cache()->getSpriteFrameByName("f"));
    // The cache gave up its reference to the replaced frame, so the count falls from 2 to 1.
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_EQ(2u, second->getReferenceCount());
    first->release();
    second->release();
}

// ---- The texture a sheet names and the loaded-file set ----------------------

TEST_F(SpriteFrameCacheTest, TheTexturePathComesFromTheMetadataOrThePlistName)
{
    // Without a texture name, or with an empty one, the text from the last dot on is replaced by
    // ".png", so "ui/atlas.plist" gives "ui/atlas.png". A given name is joined to the plist's
    // folder: "ui/hd.plist" with "atlas-hd.png" gives "ui/atlas-hd.png". In "pack.v2/sheet" the
    // last dot is in the folder, which leaves "pack" and gives "pack.png".
    const struct
    {
        const char* plist;
        const char* textureFileName; // null: no metadata
        const char* expectedTexture;
    } cases[] = {
        {"ui/atlas.plist", nullptr, "ui/atlas.png"},
        {"ui/atlas.plist", "", "ui/atlas.png"},
        {"ui/hd.plist", "atlas-hd.png", "ui/atlas-hd.png"},
        {"noext", nullptr, "noext.png"},
        // The last dot of the whole name, even in a folder name.
        {"pack.v2/sheet", nullptr, "pack.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plist);
        // The image has to exist before the sheet is loaded, because a sheet whose texture can't
        // be found adds no frames.
        writePng(c.expectedTexture, 16, 16);
        ValueMap metadata;
        if (c.textureFileName)
            metadata["textureFileName"] = Value(c.textureFileName);
        ValueMap root = simpleSheet({"frame"}, metadata);
        // Erasing the key makes sure the sheet has no metadata, whatever simpleSheet() put there
        // for an empty map.
        if (!c.textureFileName)
            root.erase("metadata");
        writePlist(c.plist, root);

        // The rows share the frame name, and the first two share the plist name as well, so a
        // leftover frame or record would hide what the current row does.
        cache()->removeSpriteFrames();
        cache()->addSpriteFramesWithFile(c.plist);
        SpriteFrame* frame = cache()->getSpriteFrameByName("frame");
        ASSERT_NE(nullptr, frame);
        // The path is checked through the texture object: the same path gives the same cached
        // texture, so equal pointers mean the expected file was chosen.
        EXPECT_EQ(texture(c.expectedTexture), frame->getTexture());
        EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(c.plist));
    }
}

// Uses a frame that is added to the file later, "two", to tell whether the file was read again.
TEST_F(SpriteFrameCacheTest, ASheetIsReadOnceUntilTheCacheForgetsIt)
{
    writePng("sheet.png");
    writePlist("sheet.plist", simpleSheet({"one"}));
    cache()->addSpriteFramesWithFile("sheet.plist");
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));
    // Only the exact name as given is recorded.
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(path("sheet.plist")));

    // The file changes on disk; a second load does not read it.
    writePlist("sheet.plist", simpleSheet({"one", "two"}));
    cache()->addSpriteFramesWithFile("sheet.plist");
    // The overload that takes a texture name must respect the record too, so neither call may
    // bring in "two".
    cache()->addSpriteFramesWithFile("sheet.plist", "sheet.png");
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("two"));

    // Clearing the frames also clears the record, which is what lets the next load see the changed
    // file.
    cache()->removeSpriteFrames();
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));
    cache()->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName("two"));
}

// A failed load must not be recorded. If it were, the later call would be skipped and the sheet
// would stay empty even with its texture in place.
TEST_F(SpriteFrameCacheTest, AMissingTextureLeavesTheSheetUnrecordedUntilItAppears)
{
    writePlist("late.plist", simpleSheet({"late"}));
    cache()->addSpriteFramesWithFile("late.plist");
    // Tried with the derived texture name and with an explicit one, as both overloads have to fail
    // in the same way.
    cache()->addSpriteFramesWithFile("late.plist", "late.png");
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("late"));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("late.plist"));

    // Only the image is added; the plist stays as it was, so the load that follows succeeds by
    // trying again.
    writePng("late.png");
    cache()->addSpriteFramesWithFile("late.plist");
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName("late"));
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("late.plist"));
}

// Sends each text through both ways of loading and both ways of removing, since the remove calls
// parse the same broken input again.
TEST_F(SpriteFrameCacheTest, BrokenSheetsLoadWhatTheyCanAndNeverCrash)
{
    writePng("sheet.png", 16, 16);
    Texture2D* tex = texture("sheet.png");
    // A valid sheet that the truncated rows are cut from. Its frame is called "good" so that one
    // check in the loop can prove no cut text yields a frame, not even the one that loses only
    // part of its closing tag.
    const std::string good = PropertyList::toXml(simpleSheet({"good"}));
    const ValueMap goodFrame {{"frame", Value("{{0,0},{8,8}}")}};
    const struct
    {
        const char* what;
        std::string text;
        // The names that must be found afterwards. An empty list asks only that the load survives
        // and that "good" is absent.
        std::vector<std::string> expectedFrames;
    } cases[] = {
        {"empty text", "", {}},
        {"not a property list", "this is not a plist", {}},
        {"truncated after the frames key", good.substr(0, good.find("<key>good</key>")), {}},
        {"truncated at a third", good.substr(0, good.size() / 3), {}},
        {"truncated inside the closing tag", good.substr(0, good.rfind("</plist>") + 5), {}},
        {"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>", {}},
        {"frames is an array", xml(ValueMap {{"frames", Value(ValueVector {Value(goodFrame)})}}), {}},
        {"metadata is a string",
         xml(ValueMap {{"frames", Value(ValueMap {{"kept", Value(goodFrame)}})}, {"metadata", Value("x")}}),
         {"kept"}},
        {"one frame entry is a string",
         xml(sheet(ValueMap {{"kept", Value(goodFrame)}, {"odd", Value("{{0,0},{8,8}}")}}, Value(1))),
         {"kept", "odd"}},
        {"rectangles outside the texture",
         xml(sheet(ValueMap {{"inside", Value(goodFrame)},
                             {"outside", Value(ValueMap {{"frame", Value("{{1000,-50},{4000,4000}}")}})},
                             {"negative", Value(ValueMap {{"frame", Value("{{4,4},{-8,-8}}")}})}},
                   Value(2))),
         {"inside", "outside", "negative"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cache()->removeSpriteFrames();
        cache()->addSpriteFramesWithFileContent(c.text, tex);
        writeText("broken.plist", c.text);
        cache()->addSpriteFramesWithFile("broken.plist", tex);
        // Even a text that gives no frames counts as loaded here: the file was found and the
        // texture was passed in, so only the content was at fault.
        EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("broken.plist"));
        for (const std::string& name : c.expectedFrames)
            EXPECT_NE(nullptr, cache()->getSpriteFrameByName(name)) << name;
        EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("good"));
        cache()->removeSpriteFramesFromFileContent(c.text);
        cache()->removeSpriteFramesFromFile("broken.plist");
    }
    // A frame entry that is no dictionary reads as one without keys.
    cache()->addSpriteFramesWithFileContent(cases[8].text, tex);
    // Index 8 is the row with the string entry, counted from zero, so a row inserted above it
    // shifts the index. That entry holds "{{0,0},{8,8}}", yet the rectangle must be zero: the
    // string is not taken as the frame's rectangle.
    EXPECT_TRUE(cache()->getSpriteFrameByName("odd")->getRectInPixels().equals(Rect::ZERO));

    // A sheet file found nowhere does nothing, whatever the variant.
    cache()->removeSpriteFrames();
    cache()->addSpriteFramesWithFile("absent.plist");
    // Unlike a broken file, one that is not there leaves no record.
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("absent.plist"));
    cache()->removeSpriteFramesFromFile("absent.plist");
}

// ---- Removing ----------------------------------------------------------------

TEST_F(SpriteFrameCacheTest, RemoveUnusedKeepsFramesHeldElsewhere)
{
    writePng("sheet.png");
    writePlist("sheet.plist", simpleSheet({"shown", "unshown"}));
    cache()->addSpriteFramesWithFile("sheet.plist");
    SpriteFrame* shown = cache()->getSpriteFrameByName("shown");
    ASSERT_NE(nullptr, shown);
    shown->retain(); // as a sprite showing it does

    // Right after loading the pool still holds each new frame once.
    cache()->removeUnusedSpriteFrames();
    // The pool's reference counts as use, so "unshown" survives although no sprite has it.
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName("unshown"));
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));

    // Now "unshown" is held by the cache alone, with a count of 1, while "shown" has 2 because of
    // the retain above. Only the first may go.
    drainPool();
    cache()->removeUnusedSpriteFrames();
    EXPECT_EQ(shown, cache()->getSpriteFrameByName("shown"));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("unshown"));
    // Dropping a frame here also forgets the file, so the load below reads it again instead of
    // being skipped.
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));

    // Reading the sheet again adds back only what is missing.
    cache()->addSpriteFramesWithFile("sheet.plist");
    // The same pointer as before: the reload must not swap a frame that is in use for a new
    // object.
    EXPECT_EQ(shown, cache()->getSpriteFrameByName("shown"));
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName("unshown"));
    shown->release();
}

// The Director's purge has to reach this cache as well, under the same rule as
// removeUnusedSpriteFrames().
TEST_F(SpriteFrameCacheTest, TheDirectorsPurgeDropsFramesNothingShows)
{
    writePng("sheet.png");
    writePlist("sheet.plist", simpleSheet({"shown", "unshown"}));
    cache()->addSpriteFramesWithFile("sheet.plist");
    SpriteFrame* shown = cache()->getSpriteFrameByName("shown");
    // Retained before the drain, so that after it this frame has two holders and "unshown" has
    // one. Without the drain both would look used.
    shown->retain();
    drainPool();
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(shown, cache()->getSpriteFrameByName("shown"));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("unshown"));
    // The texture is still used by the frame left.
    EXPECT_EQ(shown->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey("sheet.png"));
    shown->release();
}

TEST_F(SpriteFrameCacheTest, RemoveByFileContentAndTexture)
{
    writePng("a.png");
    writePng("b.png");
    // A texture with no frames, to show that removing by texture leaves the other textures' frames
    // alone.
    writePng("unused.png");
    writePlist("a.plist", simpleSheet({"a1", "a2"}));
    writePlist("b.plist", simpleSheet({"b1"}));
    cache()->addSpriteFramesWithFile("a.plist");
    cache()->addSpriteFramesWithFile("b.plist");
    // Created from a file name, so it can't be matched by a texture pointer it already holds,
    // unlike "b1" from the same image.
    cache()->addSpriteFrame(SpriteFrame::create("b.png", Rect(0, 0, 4, 4)), "b_file_backed");

    cache()->removeSpriteFramesFromTexture(texture("unused.png"));
    for (const char* name : {"a1", "a2", "b1", "b_file_backed"})
        EXPECT_NE(nullptr, cache()->getSpriteFrameByName(name)) << name;

    // A file-backed frame is asked for its texture.
    cache()->removeSpriteFramesFromTexture(texture("b.png"));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("b1"));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("b_file_backed"));
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName("a1"));

    // Only the frame names in the text matter. "a2" goes, "a1" is not listed and stays, and a name
    // the cache does not know is passed over.
    cache()->removeSpriteFramesFromFileContent(PropertyList::toXml(simpleSheet({"a2", "not-cached"})));
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("a2"));
    // Removing by text leaves the record in place, since the text doesn't say which file it
    // belongs to.
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("a.plist"));

    // Works although "a2" is gone already: it removes what is left of the sheet and forgets this
    // one file.
    cache()->removeSpriteFramesFromFile("a.plist");
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("a1"));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("a.plist"));
    // Still on record although its only frame was removed through the texture above, so that kind
    // of removal does not forget files.
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("b.plist"));

    // An empty name removes nothing and keeps the record.
    cache()->addSpriteFrame(SpriteFrame::create("a.png", Rect(0, 0, 1, 1)), "");
    cache()->removeSpriteFrameByName("");
    EXPECT_NE(nullptr, cache()->getSpriteFrameByName(""));
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("b.plist"));
}

// Checks that the old cache gives back its references and that the next getInstance() starts with
// no frames and no loaded files.
TEST_F(SpriteFrameCacheTest, DestroyInstanceReleasesEveryFrame)
{
    writePng("sheet.png");
    writePlist("sheet.plist", simpleSheet({"f"}));
    SpriteFrameCache* first = cache();
    first->addSpriteFramesWithFile("sheet.plist");
    SpriteFrame* frame = first->getSpriteFrameByName("f");
    ASSERT_NE(nullptr, frame);
    // After this only the cache holds the frame, so the retain that follows makes the count
    // exactly 2.
    drainPool();
    frame->retain();
    EXPECT_EQ(2u, frame->getReferenceCount());

    // From here on the pointer in first is dangling; the checks below go through cache(), which
    // gets a new instance.
    SpriteFrameCache::destroyInstance();
    // The count is down from 2 to 1. The frame outlives its cache because the test still holds it.
    EXPECT_EQ(1u, frame->getReferenceCount());
    frame->release();
    EXPECT_EQ(nullptr, cache()->getSpriteFrameByName("f"));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));
}

} // namespace
