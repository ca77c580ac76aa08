// The script classes "kt.Image" and "kt.RenderTexture": a script draws into
// a render texture that a running scene shows, saves it (the file decodes to
// what was drawn, and the script's callback runs once, after the file is
// written, at the next update), and reads it back as an image it owns and
// releases once; misuse raises the error texts (matched as the end of the
// message).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/2d/draw/RenderTexture.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kite {
namespace test {
namespace {

// Runs Lua chunks against a live Director and checks their effects from C++, through decoded
// files, pixels read from the view or from an image, and Lua expressions evaluated to text. The
// fixture builds one scene and leaves its target, strip and folder path in Lua globals, which the
// tests share with their scripts. Drawing and saving are only queued by the script, so a test must
// run frames before it looks at a file, a pixel or a callback's result. Objects made with new are
// released by hand, on the C++ side and in the scripts alike.
const std::array<uint8_t, 4> kTargetRed = {255, 0, 0, 255};
// Both colours have to match what kTargetScene draws: the clear to (1, 0, 0, 1) and the strip's
// (0, 0, 1, 1), scaled to bytes.
const std::array<uint8_t, 4> kTargetBlue = {0, 0, 255, 255};

// The RGBA pixel at column x of row y (top row 0) of a decoded RGBA8888 image.
std::array<uint8_t, 4> imagePixel(Image* image, int x, int y)
{
    // Four bytes a pixel, rows packed without padding: in a 32-wide image, column 16 of row 24
    // starts at byte (24 * 32 + 16) * 4 = 3136. Neither the format nor the range is checked, so
    // the caller must pass an RGBA image and a position inside it.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A black scene "scene" running with the 32 x 32 target "rt" in the middle
// of the view (from 112 to 144 on both axes), cleared red with a blue strip
// along its bottom eight rows, drawn before the first frame.
const char* kTargetScene = R"(
    d = kt.Director:getInstance()
    d:setClearColor({r = 0, g = 0, b = 0, a = 1})
    scene = kt.Scene:create()
    d:runWithScene(scene)
    rt = kt.RenderTexture:create(32, 32)
    rt:setPosition({x = 128, y = 128})
    scene:addChild(rt)
    strip = kt.DrawNode:create():drawSolidRect({x = 0, y = 0}, {x = 32, y = 8}, {r = 0, g = 0, b = 1, a = 1})
    strip:retain()
    rt:beginWithClear(1, 0, 0, 1)
    strip:visit()
    rt:endToLua()
)";

// Each test begins with the target's first pass recorded but no frame run, so a test that needs
// the pixels calls frames() first.
class LuaRenderTextureBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        // The base must come first: it provides the Lua state and the fresh Director that the rest
        // of this method uses.
        LuaSceneBindingFixture::SetUp();
        // A fatal assertion in the base only returns from the base's method, so it has to be asked
        // for here to stop the set-up.
        if (HasFatalFailure())
            return;
        // mkdtemp overwrites the six X's in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kite-lua-target-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        // The slash at the end lets file names be appended directly, here and in scripts through
        // W. It is set only once the folder exists, which TearDown relies on.
        writable = std::string(pattern) + "/";
        // Set before any script runs, because the scripts save under bare names such as 'shot.png'
        // and expect them in this folder.
        FileUtils::getInstance()->setWritablePath(writable);
        lua_pushstring(lua.state(), writable.c_str());
        lua_setglobal(lua.state(), "W");
        lua_pushstring(lua.state(), (std::string(KITE_TEST_DATA_DIR) + "/2d/tmx/tiles.png").c_str());
        lua_setglobal(lua.state(), "tilesImage");
        // Runs last, since it needs the Director and the view. An empty result means that the
        // chunk raised no error.
        ASSERT_EQ("", lua.run(kTargetScene));
    }

    void TearDown() override
    {
        // Balances the retain in kTargetScene, and needs the Lua state, so it goes before the
        // base's TearDown. The strip is never a child of the scene; without that retain the first
        // frame's pool drain would free it, and later passes could not visit it.
        lua.run("strip:release()");
        // Ends the Director while the folder still exists, so work left in the queue is dealt with
        // before the path is reset and the files are removed.
        LuaSceneBindingFixture::TearDown();
        FileUtils::getInstance()->setWritablePath("");
        // Still empty if the folder could not be made, and then there is nothing to remove.
        if (!writable.empty())
            std::filesystem::remove_all(writable);
    }

    // The saved file decoded, or null; the caller releases it.
    Image* decoded(const std::string& name)
    {
        // The new image starts with one reference, which passes to the caller on success and is
        // given up here when loading fails.
        Image* image = new Image();
        if (!image->initWithImageFile(writable + name)) {
            image->release();
            return nullptr;
        }
        return image;
    }

    // Absolute path of this test's own folder, ending in a slash.
    std::string writable;
};

TEST_F(LuaRenderTextureBindingsTest, ADrawnTargetShowsAndSavesWithOneCallbackAfterTheFileIsWritten)
{
    // The callback opens the file itself, so the 'true 32' in its record shows that the file was
    // complete when the script was called. The rawequal checks that it receives the very object
    // the script holds, not a second wrapper.
    ASSERT_EQ("", lua.run(R"(
        calls = {}
        saved = rt:saveToFile('shot.png', true, function(from, path)
            local image = kt.Image:new()
            calls[#calls + 1] = string.format('%s %s %s %d', tostring(rawequal(from, rt)), path,
                tostring(image:initWithImageFile(path)), image:getWidth())
        end)
    )"));
    // True says only that the save was accepted; the next check shows that no file exists yet.
    EXPECT_EQ("true", lua.eval("saved"));
    EXPECT_FALSE(std::filesystem::exists(writable + "shot.png")) << "written when the renderer runs";

    // The scheduler runs before rendering within a frame, so a file written by this frame's render
    // can be reported at the earliest in the next one.
    frames(1);
    // The frame wrote the file; the script hears of it at the next update.
    EXPECT_EQ("0", lua.eval("#calls"));
    Image* image = decoded("shot.png");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(32, image->getWidth());
    EXPECT_EQ(32, image->getHeight());
    EXPECT_EQ(kTargetRed, imagePixel(image, 16, 0));
    // Rows 23 and 24 are the two sides of the strip's edge: eight rows at the bottom of 32 are
    // rows 24 to 31. An image saved upside down would fail here.
    EXPECT_EQ(kTargetRed, imagePixel(image, 16, 23));
    EXPECT_EQ(kTargetBlue, imagePixel(image, 16, 24));
    EXPECT_EQ(kTargetBlue, imagePixel(image, 3, 31));
    image->release();
    // Written in place: nothing else in the folder.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(writable))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1, entries);

    // One frame would be enough for the callback; the extra ones would expose a callback that ran
    // again.
    frames(3);
    EXPECT_EQ("1", lua.eval("#calls"));
    // The script passed a bare name but is told the full path.
    EXPECT_EQ("true " + writable + "shot.png true 32", lua.eval("calls[1]"));

    // The scene shows the target upright: red above, the blue strip below.
    EXPECT_EQ((std::array<uint8_t, 3> {255, 0, 0}), rgbAt(128, 140));
    // View points count from the lower left, so the strip covers y from 112 to 120 and y = 115
    // falls in it, while y = 140 is in the red part and y = 100 is below the target, on the black
    // background.
    EXPECT_EQ((std::array<uint8_t, 3> {0, 0, 255}), rgbAt(128, 115));
    EXPECT_EQ((std::array<uint8_t, 3> {0, 0, 0}), rgbAt(128, 100));

    // Drawn each frame by itself: cleared green with its children.
    ASSERT_EQ("", lua.run("rt:setClearColor({r = 0, g = 1, b = 0, a = 1}):setClearFlags(16384):setAutoDraw(true)"));
    // The centre lies in the red part until now, so green there proves that the target was redrawn
    // without a begin and end from the script.
    frames(2);
    EXPECT_EQ((std::array<uint8_t, 3> {0, 255, 0}), rgbAt(128, 128));
}

// Covers lifetime: removing the target from its parent gives up the last ordinary reference, so
// the queued work has to keep it alive until the callback has run.
TEST_F(LuaRenderTextureBindingsTest, ATargetTheScriptDropsWithWorkQueuedStillDrawsSavesAndCallsBack)
{
    // After a frame the scene holds the target alone; the script queues a
    // pass and a save and drops it in the same update.
    frames(1);
    // Clears to green, not red, so that the saved file can be told apart from the pass already
    // drawn in the first frame.
    ASSERT_EQ("", lua.run(R"(
        heard = 'nothing'
        rt:beginWithClear(0, 1, 0, 1)
        strip:visit()
        rt:endToLua()
        rt:saveToFile('dropped.png', true, function(from, path) heard = tolua.type(from) .. ' ' .. path end)
        rt:removeFromParent()
    )"));
    // The first frame draws and writes the file, and the second one's update makes the call.
    frames(2);
    // The type name is read inside the callback, so it shows that the target was still a live
    // object at that moment.
    EXPECT_EQ("kt.RenderTexture " + writable + "dropped.png", lua.eval("heard"));
    Image* image = decoded("dropped.png");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ((std::array<uint8_t, 4> {0, 255, 0, 255}), imagePixel(image, 16, 0));
    EXPECT_EQ(kTargetBlue, imagePixel(image, 16, 31));
    image->release();
    // Gone once the script has been called back.
    frames(1);
    // The Lua variable rt outlives the object, and the binding then refuses it as an invalid
    // argument. The match drops whatever precedes the message, such as the chunk position.
    EXPECT_EQ("invalid arguments in function 'lua_kite_RenderTexture_isAutoDraw'",
              lua.eval("errorOf(function() rt:isAutoDraw() end):match('invalid.*')"));
}

// The accepted lists are the name alone, or followed by format; format and alpha; format, alpha
// and callback; alpha; or alpha and callback.
TEST_F(LuaRenderTextureBindingsTest, SaveToFileTriesItsSixArgumentListsInOrder)
{
    // A number second is the format (the member with a format), a boolean
    // the alpha flag (the other member); a function in the callback position
    // is called back, any other value is not read.
    ASSERT_EQ("", lua.run(R"(
        heard = {}
        function hear(from, path) heard[#heard + 1] = path:sub(#W + 1) end
        results = table.concat({
            tostring(rt:saveToFile('a.png', 1)),
            tostring(rt:saveToFile('b.png', 1, false)),
            tostring(rt:saveToFile('c.png', 1, false, hear)),
            tostring(rt:saveToFile('d.png')),
            tostring(rt:saveToFile('e.png', false)),
            tostring(rt:saveToFile('f.png', false, hear)),
            tostring(rt:saveToFile('g.png', true, 5)),
            tostring(rt:saveToFile('h.png', 1, true, 'not read')),
            tostring(rt:saveToFile('/tmp/absolute.png', true, hear)),
            tostring(rt:saveToFile('../up.png', true, hear)),
            tostring(rt:saveToFile('no-such-folder/x.png', true, hear)),
        }, ' ')
    )"));
    // An absolute path and one that climbs out with '..' are refused at once with false. The
    // missing folder still gives true, because that failure shows only when the file is written.
    EXPECT_EQ("true true true true true true true true false false true", lua.eval("results"));
    frames(2);
    EXPECT_EQ("c.png f.png", lua.eval("heard[1] .. ' ' .. heard[2]"));
    // Five calls passed hear, but the two refused ones never call it, which leaves c.png, f.png
    // and the failed write, in the order they were queued.
    EXPECT_EQ("3", lua.eval("#heard")) << "the failed write calls back too";
    EXPECT_EQ("", lua.eval("heard[3]")) << "with no path";
    struct Saved
    {
        const char* name;
        bool alpha;
    };
    // Files a and d give no alpha flag and keep their alpha, so the default is true; b, c, e and f
    // pass false and decode without it.
    for (const Saved& s : {Saved {"a.png", true}, Saved {"b.png", false}, Saved {"c.png", false}, Saved {"d.png", true},
                           Saved {"e.png", false}, Saved {"f.png", false}, Saved {"g.png", true},
                           Saved {"h.png", true}}) {
        Image* image = decoded(s.name);
        ASSERT_NE(nullptr, image) << s.name;
        EXPECT_EQ(s.alpha, image->hasAlpha()) << s.name;
        image->release();
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.png"));
}

TEST_F(LuaRenderTextureBindingsTest, NewImageHandsTheScriptItsOneReference)
{
    // Read back after the frame that drew the target.
    frames(1);
    // The two calls differ only in row order: without an argument the top row comes first, and
    // with false the bottom row does. Row 0 is therefore red in one and blue in the other.
    ASSERT_EQ("", lua.run("upright = rt:newImage() flipped = rt:newImage(false)"));
    Image* upright = global<Image>("upright", "kt.Image");
    Image* flipped = global<Image>("flipped", "kt.Image");
    ASSERT_NE(nullptr, upright);
    ASSERT_NE(nullptr, flipped);
    EXPECT_EQ(kTargetRed, imagePixel(upright, 16, 0));
    EXPECT_EQ(kTargetBlue, imagePixel(upright, 16, 31));
    EXPECT_EQ(kTargetBlue, imagePixel(flipped, 16, 0));
    EXPECT_EQ(kTargetRed, imagePixel(flipped, 16, 31));
    // Not in the pool: a frame's end keeps it, the script's release frees it.
    drainPool();
    // A count of 1 after the drain means that the script's reference is the only one. A target
    // that was never initialised has nothing to read and gives nil.
    expectValues({
        {"tolua.type(upright) .. ' ' .. upright:getWidth() .. 'x' .. upright:getHeight()", "kt.Image 32x32"},
        {"upright:getReferenceCount() .. ' ' .. flipped:getReferenceCount()", "1 1"},
        {"tostring(kt.RenderTexture:new():newImage())", "nil"},
    });
    // The retain and release pair on flipped leaves its count at 1, so the last release is the one
    // that frees it. From here on the C++ pointers upright and flipped dangle and must not be
    // used.
    ASSERT_EQ("", lua.run("upright:release() flipped:retain():release() flipped:release()"));
    // Gone: a second release finds no object to free.
    expectErrors({
        {"upright:release()", "invalid arguments in function 'lua_kite_Ref_release'"},
        {"flipped:getWidth()", "invalid arguments in function 'lua_kite_Image_getWidth'"},
    });
}

TEST_F(LuaRenderTextureBindingsTest, ImagesLoadAnswerAndSave)
{
    ASSERT_EQ("", lua.run("image = kt.Image:new() loaded = image:initWithImageFile(tilesImage)"));
    // The rows also write opaque.png and copy.png, which are decoded below, so they have to run
    // first. The two saves differ only in the second argument: false keeps the alpha channel, and
    // leaving it out drops it.
    expectValues({
        {"tolua.type(image) .. ' ' .. tostring(loaded)", "kt.Image true"},
        {"image:getWidth() .. 'x' .. image:getHeight()", "64x32"},
        {"image:getFileType() .. ' ' .. image:getRenderFormat() .. ' ' .. image:getBitPerPixel()", "1 2 32"},
        {"tostring(image:hasAlpha()) .. ' ' .. tostring(image:isCompressed())", "true false"},
        {"image:getNumberOfMipmaps() .. ' ' .. tostring(image:hasPremultipliedAlpha())", "0 true"},
        {"tostring(image:saveToFile(W .. 'opaque.png'))", "true"},
        {"tostring(image:saveToFile(W .. 'copy.png', false))", "true"},
        {"tostring(kt.Image:new():initWithImageFile(W .. 'missing.png'))", "false"},
        {"rawequal(kt.Image:setPVRImagesHavePremultipliedAlpha(false), kt.Image) and 'class'", "class"},
    });
    Image* copy = decoded("copy.png");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(64, copy->getWidth());
    EXPECT_TRUE(copy->hasAlpha());
    copy->release();
    Image* opaque = decoded("opaque.png");
    ASSERT_NE(nullptr, opaque);
    EXPECT_FALSE(opaque->hasAlpha()) << "by default saved as RGB";
    opaque->release();
}

TEST_F(LuaRenderTextureBindingsTest, RenderTexturesAnswerWhatTheScriptSet)
{
    // blank is made with new and not yet initialised, so it has no sprite until
    // initWithWidthAndHeight succeeds. No frame runs in this test, so the pool does not free other
    // before it is handed to setSprite.
    ASSERT_EQ("", lua.run("blank = kt.RenderTexture:new() other = kt.Sprite:create()"));
    // The rows run in order on the same rt and blank, and several read a value, change it and read
    // it again, so moving one can change what a later one sees. The first clear colour, 1 0 0 1,
    // is the one kTargetScene passed to beginWithClear. A second initialisation of blank returns
    // false. Since end is a reserved word in Lua, that member is reached as rt['end'] with the
    // target passed explicitly. The rawequal rows check that setters and passes return the object
    // itself, which is what makes chaining work.
    expectValues({
        {"tolua.type(blank) .. ' ' .. tolua.type(rt:getSprite())", "kt.RenderTexture kt.Sprite"},
        {"tostring(blank:getSprite())", "nil"},
        {"tostring(blank:initWithWidthAndHeight(16, 16, 2)) .. ' ' .. tostring(blank:initWithWidthAndHeight(16, 16, 2))",
         "true false"},
        {"tostring(kt.RenderTexture:new():initWithWidthAndHeight(8, 8, 2, 35056))", "true"},
        {"tolua.type(kt.RenderTexture:create(8, 8, 2)) .. ' ' .. tolua.type(kt.RenderTexture:create(8, 8, 2, 0))",
         "kt.RenderTexture kt.RenderTexture"},
        {"tostring(kt.RenderTexture:create(0, 8)) .. ' ' .. tostring(kt.RenderTexture:create(8, 8, 999))", "nil nil"},
        {"rawequal(rt:setSprite(other):getSprite(), other) and 'sprite'", "sprite"},
        {"string.format('%g %g %g %g', rt:getClearColor().r, rt:getClearColor().g, rt:getClearColor().b, "
         "rt:getClearColor().a)",
         "1 0 0 1"},
        {"colourText(rt:setClearColor({r = 0, g = 1, b = 0, a = 1}):getClearColor())", "0 1 0"},
        {"rt:getClearFlags() .. ' ' .. rt:setClearFlags(256):getClearFlags()", "16384 256"},
        {"rt:getClearDepth() .. ' ' .. rt:setClearDepth(0.5):getClearDepth()", "0 0.5"},
        {"rt:getClearStencil() .. ' ' .. rt:setClearStencil(3):getClearStencil()", "0 3"},
        {"tostring(rt:isAutoDraw()) .. ' ' .. tostring(rt:setAutoDraw(true):isAutoDraw())", "false true"},
        {"rawequal(rt:setKeepMatrix(false), rt) and 'self'", "self"},
        {"rawequal(rt:setVirtualViewport({x = 0, y = 0}, {x = 0, y = 0, width = 32, height = 32}, "
         "{x = 0, y = 0, width = 32, height = 32}), rt) and 'self'",
         "self"},
        {"rawequal(rt:begin():endToLua(), rt) and rawequal(rt['end'](rt:begin()), rt) and 'ended'", "ended"},
        {"rawequal(rt:beginWithClear(0, 0, 0, 1, 1):endToLua(), rt) and 'five'", "five"},
        {"rawequal(rt:beginWithClear(0, 0, 0, 1, 1, 0):endToLua(), rt) and 'six'", "six"},
        {"rawequal(rt:clear(0, 0, 0, 1):clearDepth(1):clearStencil(0), rt) and 'cleared'", "cleared"},
        {"rt:getClearDepth() .. ' ' .. rt:getClearStencil()", "1 0"},
    });
}

TEST_F(LuaRenderTextureBindingsTest, MisuseRaisesErrors)
{
    // node is a valid object of the wrong class, used to call members with a self they must
    // refuse.
    ASSERT_EQ("", lua.run("node = kt.Node:create() image = kt.Image:new()"));
    // The spaces and line breaks that end these texts are part of the match and differ between
    // members. Where a member has several argument lists, a wrong type can be reported as a wrong
    // count, which is why create(8, 'tall') reads '2, was expecting 2'. The path W ..
    // '../kite-outside.png' begins with the writable folder and is still refused, so comparing
    // prefixes alone would not satisfy that row.
    expectErrors({
        {"kt.Image:new(1)", "kt.Image:Image has wrong number of arguments: 1, was expecting 0 \n"},
        {"image:saveToFile()", "kt.Image:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"image:saveToFile('a.png', 5)", "invalid arguments in function 'lua_kite_Image_saveToFile'"},
        {"image:saveToFile(W .. 'a.png', true, 1)",
         "kt.Image:saveToFile has wrong number of arguments: 3, was expecting 1 \n"},
        {"kt.Image.saveToFile(node, W .. 'a.png')", "invalid arguments in function 'lua_kite_Image_saveToFile'"},
        // Only inside the writable folder.
        {"image:saveToFile('/tmp/kite-outside.png')",
         "kt.Image:saveToFile: '/tmp/kite-outside.png' is outside the writable folder"},
        {"image:saveToFile(W .. '../kite-outside.png', false)", "is outside the writable folder"},
        {"image:initWithImageFile({})", "invalid arguments in function 'lua_kite_Image_initWithImageFile'"},
        {"kt.Image:setPVRImagesHavePremultipliedAlpha()",
         "kt.Image:setPVRImagesHavePremultipliedAlpha has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.Image.getWidth(node)", "invalid arguments in function 'lua_kite_Image_getWidth'"},
        {"kt.RenderTexture:new(1)", "kt.RenderTexture:RenderTexture has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.RenderTexture:create(8)", "kt.RenderTexture:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.RenderTexture:create(8, 'tall')", "kt.RenderTexture:create has wrong number of arguments: 2, was expecting 2"},
        {"rt:initWithWidthAndHeight(8, 8)",
         "kt.RenderTexture:initWithWidthAndHeight has wrong number of arguments: 2, was expecting 3 \n"},
        {"rt:beginWithClear(1, 1, 1)", "kt.RenderTexture:beginWithClear has wrong number of arguments: 3, was expecting 6 \n"},
        {"rt:beginWithClear(1, 1, 1, 1, 1, 'x')",
         "kt.RenderTexture:beginWithClear has wrong number of arguments: 6, was expecting 6 \n"},
        {"rt:saveToFile()", "kt.RenderTexture:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"rt:saveToFile('a.png', 1, true, nil, 5)",
         "kt.RenderTexture:saveToFile has wrong number of arguments: 5, was expecting 1 \n"},
        {"rt:saveToFile('a.png', {})", "kt.RenderTexture:saveToFile has wrong number of arguments: 2, was expecting 1 \n"},
        {"rt:saveToFile('a.png', 1, 'x')",
         "kt.RenderTexture:saveToFile has wrong number of arguments: 3, was expecting 1 \n"},
        {"kt.RenderTexture.saveToFile(node, 'a.png')", "invalid arguments in function 'lua_kite_RenderTexture_saveToFile'"},
        {"rt:newImage('x')", "invalid arguments in function 'lua_kite_RenderTexture_newImage'"},
        {"rt:newImage(true, 1)", "kt.RenderTexture:newImage has wrong number of arguments: 2, was expecting 0 \n"},
        {"rt:setSprite(nil)", "invalid arguments in function 'lua_kite_RenderTexture_setSprite'"},
        {"rt:setSprite(node)", "invalid arguments in function 'lua_kite_RenderTexture_setSprite'"},
        {"rt:clear(1, 1, 1)", "kt.RenderTexture:clear has wrong number of arguments: 3, was expecting 4 \n"},
        {"rt:setClearColor(5)", "invalid arguments in function 'lua_kite_RenderTexture_setClearColor'"},
        {"rt:endToLua(1)", "kt.RenderTexture:endToLua has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.RenderTexture['end'](node)", "invalid arguments in function 'lua_kite_RenderTexture_end'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
