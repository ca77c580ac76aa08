// The script classes "kt.AnimationCache", "kt.SpriteFrameCache",
// "kt.ParallaxNode", "kt.Component" and "kt.SpritePolygonCache": a script
// fills the caches from a sprite sheet and an animation list, reads frames
// and animations back and empties the caches again; a parallax node moves its
// children on screen by their ratios; components join nodes; misuse raises
// the error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/Component.h"
#include "kite/2d/Node.h"
#include "kite/2d/actions/animation/AnimationCache.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/2d/sprite/SpritePolygonCache.h"
#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// tiles-sheet.plist: frames red, green, blue, yellow (the top row of
// tmx/tiles.png, 16 x 16 each, from x = 0) and white (x = 16, second row).
// tiles-animations.plist: "cycle", red, green, blue of 1, 2, 1 units of
// 0.25 s, twice, from that sheet.
const std::string kCacheSheets = std::string(KITE_TEST_DATA_DIR) + "/2d/sprite/";
// A second image whose texture is 400 pixels wide where the sheet's own is 64, so the width alone
// tells a test which texture a frame was given.
const std::string kCacheDigits = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/digits.png";

// The three caches are singletons that outlive a test, so the fixture destroys them both before
// and after each one. Scripts find their input in the globals sheet, animations and digits, which
// hold file paths.
class LuaCacheParallaxBindingsTest : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: setText below needs the Lua state, and a fatal assertion in the
        // base's SetUp only leaves that function, so the failure has to be asked for here before
        // going on.
        LuaViewBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Whatever an earlier test in the same process loaded would otherwise still be found, and
        // the rows expecting nil for a missing frame or animation depend on a cache that starts
        // empty.
        SpriteFrameCache::destroyInstance();
        AnimationCache::destroyInstance();
        SpritePolygonCache::destroyInstance();
        // As globals the paths reach the scripts as plain values; spliced into Lua source, they
        // would need quoting and escaping.
        setText("sheet", kCacheSheets + "tiles-sheet.plist");
        setText("animations", kCacheSheets + "tiles-animations.plist");
        setText("digits", kCacheDigits);
    }

    // Undoes what a test did to objects shared by the whole process. GoogleTest calls it after a
    // fatal failure too, even one in SetUp, so it can't assume that the test body ran.
    void TearDown() override
    {
        // The parallax test draws with the 2D projection.
        Director::getInstance()->getRenderer()->clean();
        // The Director is shared between tests, so a projection left at _2D would carry over into
        // whichever test draws next.
        Director::getInstance()->setProjection(Director::Projection::DEFAULT);
        // The order counts from here on: first the caches let go of their animations and frames,
        // then the pool drops what was autoreleased, and the unused textures are swept last,
        // because a frame still alive would keep its texture in use.
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        SpritePolygonCache::destroyInstance();
        drainPool();
        Director::getInstance()->getTextureCache()->removeUnusedTextures();
        LuaViewBindingFixture::TearDown();
    }

    // Makes text a global string of the script. The text ends at its first zero byte, since it is
    // passed as a C string.
    void setText(const char* name, const std::string& text)
    {
        // Lua makes its own copy of the characters, so the temporary strings SetUp passes may go
        // at once; lua_setglobal then pops the value and leaves the stack as it was.
        lua_pushstring(lua.state(), text.c_str());
        lua_setglobal(lua.state(), name);
    }

    // destroyInstance of the class returns the class table; the statement,
    // a call through a box of the destroyed singleton, is refused.
    void expectRefusedAfterDestroy(const std::string& className, const std::string& statement,
                                   const std::string& binding)
    {
        // rawequal compares the tables themselves, without metamethods. For "AnimationCache" the
        // expression reads rawequal(kt.AnimationCache:destroyInstance(), kt.AnimationCache), and
        // evaluating it also does the destroying that the next check needs.
        EXPECT_EQ("true", lua.eval("rawequal(kt." + className + ":destroyInstance(), kt." + className + ")"));
        // The statement has to use a global filled before the call, such as cache or pc: fetching
        // the singleton anew would make a live instance, and nothing would be refused.
        expectErrors({{statement, "invalid arguments in function '" + binding + "'"}});
    }
};

// The rows share one cache and run in order, so many start from what the row before left loaded.
// Moving or dropping a row can change what later ones see.
TEST_F(LuaCacheParallaxBindingsTest, SpriteFrameCacheLoadsASheetByEachFormAndEmptiesAgain)
{
    // These names are globals because each later expression runs as a chunk of its own, where a
    // local of this chunk would be out of reach. frameTexture gives the pixel width of the texture
    // behind a named frame, and raises an error if there is no such frame.
    ASSERT_EQ("", lua.run(R"(
        cache = kt.SpriteFrameCache:getInstance()
        digitsTexture = kt.Sprite:create(digits):getTexture()
        function frameTexture(name) return cache:getSpriteFrame(name):getTexture():getPixelsWide() end
    )"));
    // The cache's methods return the cache, which allows the chains. In "... and 'red.png'" the
    // returned cache counts as true, so the expression yields the name, and frameTexture looks it
    // up after the sheet was loaded: 64 means the sheet's own texture, 400 the digits image.
    expectValues({
        {"tolua.type(cache)", "kt.SpriteFrameCache"},
        {"rawequal(kt.SpriteFrameCache:getInstance(), cache)", "true"},
        {"cache:init()", "true"},
        // The texture named inside the sheet, another file, a texture object.
        {"rawequal(cache:addSpriteFrames(sheet), cache) and cache:isSpriteFramesWithFileLoaded(sheet)", "true"},
        {"tolua.type(cache:getSpriteFrame('green.png'))", "kt.SpriteFrame"},
        {"rectText(cache:getSpriteFrame('green.png'):getRect())", "16 0 16 16"},
        {"rectText(cache:getSpriteFrame('white.png'):getRect())", "16 16 16 16"},
        {"frameTexture('green.png')", "64"},
        {"tostring(cache:getSpriteFrame('purple.png'))", "nil"},
        {"frameTexture(cache:removeSpriteFrames():addSpriteFrames(sheet, digits) and 'red.png')", "400"},
        {"rawequal(cache:removeSpriteFrames():addSpriteFrames(sheet, digitsTexture)"
         ":getSpriteFrame('red.png'):getTexture(), digitsTexture)",
         "true"},
        // A nil texture file name loads nothing.
        {"tostring(cache:removeSpriteFrames():addSpriteFrames(sheet, nil):getSpriteFrame('red.png'))", "nil"},
        {"cache:isSpriteFramesWithFileLoaded(sheet)", "false"},
        // The engine names of the renamed methods are not in the table.
        {"tostring(kt.SpriteFrameCache.getSpriteFrameByName) .. tostring(kt.SpriteFrameCache.addSpriteFramesWithFile)",
         "nilnil"},
    });

    // Removing by name, by file, by text and by texture.
    ASSERT_EQ("", lua.run(R"(
        text = kt.FileUtils:getInstance():getStringFromFile(sheet)
        cache:addSpriteFrames(sheet)
    )"));
    // Removing red.png leaves green.png, so one name takes one frame; removing by file takes the
    // rest and clears the loaded mark. Frames added from text set no such mark for the sheet's
    // path, and removing them needs the same text again, or the texture they were added with.
    expectValues({
        {"tostring(cache:removeSpriteFrameByName('red.png'):getSpriteFrame('red.png'))", "nil"},
        {"tolua.type(cache:getSpriteFrame('green.png'))", "kt.SpriteFrame"},
        {"tostring(cache:removeSpriteFramesFromFile(sheet):getSpriteFrame('green.png'))", "nil"},
        {"cache:isSpriteFramesWithFileLoaded(sheet)", "false"},
        {"frameTexture(cache:addSpriteFramesWithFileContent(text, digitsTexture) and 'blue.png')", "400"},
        {"cache:isSpriteFramesWithFileLoaded(sheet)", "false"},
        {"tostring(cache:removeSpriteFramesFromFileContent(text):getSpriteFrame('blue.png'))", "nil"},
        {"frameTexture(cache:addSpriteFramesWithFileContent(text, digitsTexture) and 'yellow.png')", "400"},
        {"tostring(cache:removeSpriteFramesFromTexture(digitsTexture):getSpriteFrame('yellow.png'))", "nil"},
    });

    // A frame the script holds survives removeUnusedSpriteFrames.
    ASSERT_EQ("", lua.run(R"(
        kept = kt.SpriteFrame:create(digits, {x = 0, y = 0, width = 8, height = 8}):retain()
        cache:addSpriteFrames(sheet):addSpriteFrame(kept, 'kept')
    )"));
    // Frames just made are also held by the autorelease pool.
    drainPool();
    // With the pool drained, red.png is held by the cache alone and goes, while kept has the
    // script's retain on top of the cache's own hold. Without the drain red.png would count as
    // used and the second row would fail.
    expectValues({
        {"rawequal(cache:getSpriteFrame('kept'), kept)", "true"},
        {"tostring(cache:removeUnusedSpriteFrames():getSpriteFrame('red.png'))", "nil"},
        {"rawequal(cache:getSpriteFrame('kept'), kept)", "true"},
    });
    // Balances the retain in the chunk above. The cache was still holding the frame under 'kept',
    // so its last reference goes with the cache, not here.
    ASSERT_EQ("", lua.run("kept:release()"));

    // The box of a destroyed cache is refused; getInstance makes a new one.
    expectRefusedAfterDestroy("SpriteFrameCache", "cache:init()", "lua_kite_SpriteFrameCache_init");
    EXPECT_EQ("nil", lua.eval("tostring(kt.SpriteFrameCache:getInstance():getSpriteFrame('green.png'))"));
}

// Works with two caches, the singleton and one made by new, to show that a list is loaded into the
// receiver of the call and not into the singleton behind its back.
TEST_F(LuaCacheParallaxBindingsTest, AnimationCacheLoadsAListIntoTheCacheItIsGiven)
{
    // cycle stays in a global, so the rows can go on reading the animation while the cache
    // changes.
    ASSERT_EQ("", lua.run(R"(
        cache = kt.AnimationCache:getInstance()
        cycle = cache:addAnimations(animations):getAnimation('cycle')
    )"));
    // The delay units add up to 1 + 2 + 1 = 4, at 0.25 s each one second per loop. Lua counts from
    // 1, so frame [2] is green with its 2 units and [3] is blue at x = 32. In the gsub pattern
    // '%-' stands for a plain hyphen, and the extra parentheses drop gsub's second result, the
    // number of replacements. The last row empties the singleton of cycle, which the rows on the
    // second cache rely on.
    expectValues({
        {"tolua.type(cache) .. ' ' .. tolua.type(cycle)", "kt.AnimationCache kt.Animation"},
        {"cache:init()", "true"},
        {"cycle:getLoops() .. ' ' .. cycle:getDelayPerUnit() .. ' ' .. cycle:getTotalDelayUnits()", "2 0.25 4"},
        {"#cycle:getFrames() .. ' ' .. cycle:getFrames()[2]:getDelayUnits()", "3 2"},
        {"rectText(cycle:getFrames()[3]:getSpriteFrame():getRect())", "32 0 16 16"},
        // The sheet the list names was loaded, relative to the list.
        {"kt.SpriteFrameCache:getInstance():isSpriteFramesWithFileLoaded((string.gsub(animations, "
         "'tiles%-animations', 'tiles-sheet')))",
         "true"},
        {"tostring(cache:getAnimation('walk'))", "nil"},
        {"tostring(cache:removeAnimation('cycle'):getAnimation('cycle'))", "nil"},
    });

    // A cache of its own keeps what is added to it, files too.
    ASSERT_EQ("", lua.run(R"(
        own = kt.AnimationCache:new()
        mine = kt.Animation:create()
        own:addAnimation(mine, 'mine')
        list = kt.FileUtils:getInstance():getValueMapFromFile(animations)
    )"));
    // The singleton lost cycle above, so finding it in own and still nil in cache proves the two
    // are separate. The dictionary row then puts cycle into the singleton from a table already
    // read, and that copy matters for the check after destroyInstance.
    expectValues({
        {"tolua.type(own) .. ' ' .. tostring(rawequal(own, cache))", "kt.AnimationCache false"},
        {"rawequal(own:getAnimation('mine'), mine)", "true"},
        {"tostring(cache:getAnimation('mine'))", "nil"},
        {"tolua.type(own:addAnimations(animations):getAnimation('cycle'))", "kt.Animation"},
        {"tostring(cache:getAnimation('cycle'))", "nil"},
        {"#cache:addAnimationsWithDictionary(list, animations):getAnimation('cycle'):getFrames()", "3"},
        // An empty list adds nothing.
        {"tostring(own:addAnimationsWithDictionary({}, ''):getAnimation('walk'))", "nil"},
    });

    expectRefusedAfterDestroy("AnimationCache", "cache:getAnimation('cycle')", "lua_kite_AnimationCache_getAnimation");
    // The destroyed cache did hold cycle, from the dictionary row above, so nil here shows that
    // the new instance took nothing over.
    EXPECT_EQ("nil", lua.eval("tostring(kt.AnimationCache:getInstance():getAnimation('cycle'))"));
}

// Two kinds of error are told apart: a wrong number of arguments, and a right number with a value
// or receiver of the wrong type. The texts carry the engine's names, so a failing getSpriteFrame
// reports getSpriteFrameByName.
TEST_F(LuaCacheParallaxBindingsTest, CacheMisuseRaisesErrors)
{
    // node is a live object of an unrelated class, for the rows that pass a wrong object or a
    // wrong receiver.
    ASSERT_EQ("", lua.run(R"(
        frames = kt.SpriteFrameCache:getInstance()
        anims = kt.AnimationCache:getInstance()
        node = kt.Node:create()
    )"));
    // The receiver is not counted as an argument, so a call with a dot and nothing in the
    // parentheses shows 0 - 1 = -1. The texts are compared to their last character: those of
    // static functions end in a newline and a blank, those of methods and constructors in a blank
    // and a newline.
    expectErrors({
        {"frames:getSpriteFrame()",
         "kt.SpriteFrameCache:getSpriteFrameByName has wrong number of arguments: 0, was expecting 1 \n"},
        {"frames:getSpriteFrame({})", "invalid arguments in function 'lua_kite_SpriteFrameCache_getSpriteFrameByName'"},
        // Every list of addSpriteFrames failed: the count shown is 2.
        {"frames:addSpriteFrames(sheet, {})",
         "kt.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 2, was expecting 2 \n"},
        {"frames:addSpriteFrames(true)",
         "kt.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 1, was expecting 2 \n"},
        {"frames:addSpriteFrames(sheet, digits, 1)",
         "kt.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 3, was expecting 2 \n"},
        {"frames:removeSpriteFrames(1)",
         "kt.SpriteFrameCache:removeSpriteFrames has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.SpriteFrameCache.getInstance()",
         "kt.SpriteFrameCache:getInstance has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.SpriteFrameCache:destroyInstance(1)",
         "kt.SpriteFrameCache:destroyInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.AnimationCache:new(1)", "kt.AnimationCache:AnimationCache has wrong number of arguments: 1, was expecting 0 \n"},
        {"anims:addAnimations()", "kt.AnimationCache:addAnimationsWithFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"anims:addAnimations({})", "invalid arguments in function 'lua_kite_AnimationCache_addAnimationsWithFile'"},
        {"anims:addAnimationsWithDictionary(5, sheet)",
         "invalid arguments in function 'lua_kite_AnimationCache_addAnimationsWithDictionary'"},
        {"anims:getAnimation('a', 'b')", "kt.AnimationCache:getAnimation has wrong number of arguments: 2, was expecting 1 \n"},
        {"kt.AnimationCache.getInstance()", "kt.AnimationCache:getInstance has wrong number of arguments: -1, was expecting 0\n "},
        // Nil, or an object of another class, where the caches take objects.
        {"anims:addAnimation(nil, 'x')", "invalid arguments in function 'lua_kite_AnimationCache_addAnimation'"},
        {"anims:addAnimation(node, 'x')", "invalid arguments in function 'lua_kite_AnimationCache_addAnimation'"},
        {"frames:addSpriteFrame(nil, 'x')", "invalid arguments in function 'lua_kite_SpriteFrameCache_addSpriteFrame'"},
        {"frames:addSpriteFramesWithFileContent('', nil)",
         "invalid arguments in function 'lua_kite_SpriteFrameCache_addSpriteFramesWithFileContent'"},
        {"frames:removeSpriteFramesFromTexture(nil)",
         "invalid arguments in function 'lua_kite_SpriteFrameCache_removeSpriteFramesFromTexture'"},
        // Receivers of another class, or none.
        {"kt.SpriteFrameCache.init(node)", "invalid arguments in function 'lua_kite_SpriteFrameCache_init'"},
        {"kt.AnimationCache.getAnimation(nil, 'x')", "invalid arguments in function 'lua_kite_AnimationCache_getAnimation'"},
        {"kt.AnimationCache.init(frames)", "invalid arguments in function 'lua_kite_AnimationCache_init'"},
    });
    // Lists of the wrong shapes add no frames (format 2 keeps an animation
    // whose frames were all missing).
    const LuaValueCase hostileLists[] = {
        {"{animations = 5}", "nil"},
        {"{animations = {walk = 5}}", "nil"},
        {"{animations = {walk = {frames = {1, 'two'}}}, properties = {format = 2}}", "0"},
        {"{animations = {walk = {frames = 'red.png', delay = {}}}}", "nil"},
        {"{animations = {}, properties = 7}", "nil"},
        {"{animations = {walk = {frames = {{spriteframe = {}}}}}, properties = {format = 2, spritesheets = {{}, 3}}}",
         "0"},
    };
    // "nil" means that no animation was made, "0" that walk exists with no frames: the 'and' stops
    // at a missing animation before its frames are counted. For {walk = {frames = {1, 'two'}}} in
    // format 2 the animation is there, and its count is 0.
    for (const LuaValueCase& c : hostileLists)
        EXPECT_EQ(c.expected, lua.eval("tostring(anims:removeAnimation('walk'):addAnimationsWithDictionary(" + c.expression + ", sheet):getAnimation('walk') and #anims:getAnimation('walk'):getFrames())"))
            << c.expression;
    // Hostile sheet text loads nothing.
    EXPECT_EQ("nil", lua.eval("tostring(frames:addSpriteFramesWithFileContent('<plist><dict><key>frames', "
                              "kt.Sprite:create(digits):getTexture()):getSpriteFrame('frames'))"));
}

// The nodes are drawn for real and judged by single pixels, since a child's place on screen is
// what the ratios decide.
TEST_F(LuaCacheParallaxBindingsTest, ParallaxChildrenMoveOnScreenByTheirRatios)
{
    Director* director = Director::getInstance();
    // With this projection the positions given to nodes can be used directly as pixel coordinates
    // in the reads below. TearDown puts the default back.
    director->setProjection(Director::Projection::_2D);
    // Three 16 x 16 sprites from the sheet, centred at offset + p * ratio
    // for the parallax position p: one at half the speed, one with the node,
    // one that stays.
    ASSERT_EQ("", lua.run(R"(
        kt.SpriteFrameCache:getInstance():addSpriteFrames(sheet)
        root = kt.Node:create()
        p = kt.ParallaxNode:create()
        function tile(name) return kt.Sprite:createWithSpriteFrameName(name) end
        added = p:addChild(tile('red.png'), 1, {x = 0.5, y = 0}, {x = 40, y = 40})
        p:addChild(tile('blue.png'), 2, {x = 1, y = 1}, {x = 40, y = 120})
        p:addChild(tile('green.png'), 3, {x = 0, y = 0}, {x = 40, y = 200})
        root:addChild(p)
    )"));
    // The script built the tree; the native side needs the pointer because it visits root itself,
    // outside any scene. The pointer isn't retained, so the autorelease pool must not be drained
    // before the last draw.
    Node* root = global<Node>("root", "kt.Node");
    ASSERT_NE(nullptr, root);
    // addChild gives back its receiver, so added is p itself, and all three tiles count as
    // children.
    EXPECT_EQ("true 3", lua.eval("tostring(rawequal(added, p)) .. ' ' .. p:getChildrenCount()"));
    Renderer* renderer = director->getRenderer();
    // The red, green and blue of one pixel.
    auto rgbAt = [](int x, int y) {
        const auto px = GLTestContext::readPixel(x, y);
        return std::to_string(px[0]) + " " + std::to_string(px[1]) + " " + std::to_string(px[2]);
    };
    // Clearing to opaque black makes every pixel that no sprite covers read "0 0 0". The dirty
    // flag has the transforms worked out again after a move, and visit must come before render,
    // which draws what the visit submitted.
    auto draw = [&] {
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clear();
        root->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    };
    // One move and the sprite centres expected after it. Red's y is fixed at 40 and green's at 200
    // in the checks, because both have a vertical ratio of 0; only blue needs a y of its own.
    struct Frame
    {
        const char* move;
        int redX, blueX, blueY, greenX;
    };
    // The moves add up, as p stays at (80, 0) when root moves. The last row thus has a parallax
    // position of (80 + 100, 0 + 10) = (180, 10): red at 40 + 180 * 0.5 = 130, blue at (40 + 180,
    // 120 + 10) = (220, 130), green still at (40, 200). A parent's movement counts like the node's
    // own.
    const Frame frames[] = {
        {"p:setPosition(0, 0)", 40, 40, 120, 40},
        {"p:setPosition(80, 0)", 80, 120, 120, 40},
        {"root:setPosition(100, 10)", 130, 220, 130, 40},
    };
    for (const Frame& f : frames) {
        // Names the move in any failure below, as the same checks run for each frame.
        SCOPED_TRACE(f.move);
        ASSERT_EQ("", lua.run(f.move));
        draw();
        EXPECT_EQ("255 0 0", rgbAt(f.redX, 40));
        EXPECT_EQ("0 0 255", rgbAt(f.blueX, f.blueY));
        EXPECT_EQ("0 255 0", rgbAt(f.greenX, 200));
        // A tile reaches 8 pixels to either side of its centre, so 12 to the right must be
        // background. This catches a sprite that is stretched or smeared, which the centre pixel
        // alone would not show.
        EXPECT_EQ("0 0 0", rgbAt(f.redX + 12, 40));
        EXPECT_EQ("0 0 0", rgbAt(f.greenX + 12, 200));
    }
    // The last frame moved red to 130 and blue to 220 from 40.
    EXPECT_EQ("0 0 0", rgbAt(40, 40));
    EXPECT_EQ("0 0 0", rgbAt(40, 120));

    expectValues({
        {"p:removeAllChildrenWithCleanup(true):getChildrenCount()", "0"},
        {"tolua.type(kt.ParallaxNode:create())", "kt.ParallaxNode"},
    });
    // The receiver in the last row is root, a plain kt.Node: a parallax node passes for a node,
    // but not the other way round, so the binding refuses it even with four good arguments.
    expectErrors({
        // The node's other addChild forms are hidden on a parallax node.
        {"p:addChild(kt.Node:create())", "kt.ParallaxNode:addChild has wrong number of arguments: 1, was expecting 4 \n"},
        {"p:addChild(nil, 0, {x = 1, y = 1}, {x = 0, y = 0})",
         "invalid arguments in function 'lua_kite_ParallaxNode_addChild'"},
        {"p:addChild(kt.Node:create(), 0, 'fast', {x = 0, y = 0})",
         "invalid arguments in function 'lua_kite_ParallaxNode_addChild'"},
        {"p:removeAllChildrenWithCleanup()",
         "kt.ParallaxNode:removeAllChildrenWithCleanup has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.ParallaxNode.create()", "kt.ParallaxNode:create has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.ParallaxNode.addChild(root, kt.Node:create(), 0, {x = 1, y = 1}, {x = 0, y = 0})",
         "invalid arguments in function 'lua_kite_ParallaxNode_addChild'"},
    });
}

// Counts the calls that reach its own overrides.
class LuaCacheCountingComponent : public Component
{
public:
    // Hands the base the opposite of what it was given, so the value read back shows that this
    // override ran: after setEnabled(true) the component is disabled.
    void setEnabled(bool enabled) override
    {
        ++setCalls;
        Component::setEnabled(!enabled);
    }
    bool isEnabled() const override
    {
        ++isCalls;
        return Component::isEnabled();
    }

    int setCalls = 0;
    // Mutable because isEnabled is const and still has to count its calls.
    mutable int isCalls = 0;
};

// Follows the owner of a component through adding, naming and removal. The binding accepts as
// owner nil or a node that already holds the component.
TEST_F(LuaCacheParallaxBindingsTest, ComponentsJoinNodesAndKeepTheirOwnerSound)
{
    // other is never given the component, which makes it the node that setOwner has to refuse.
    ASSERT_EQ("", lua.run(R"(
        c = kt.Component:create()
        node = kt.Node:create()
        sprite = kt.Sprite:create()
        other = kt.Node:create()
    )"));
    // Order matters again. c needs its name before it joins node, because getComponent and
    // removeComponent look it up by name, and setOwner(node) is accepted after setOwner(nil)
    // because node holds c all the while. The last row takes c out, which also clears its owner.
    expectValues({
        {"tolua.type(c) .. ' ' .. tostring(c:isEnabled()) .. ' ' .. tostring(c:init())", "kt.Component true true"},
        {"rawequal(c:setEnabled(false), c) and c:isEnabled()", "false"},
        {"c:setName('mover'):getName()", "mover"},
        {"tostring(c:getOwner())", "nil"},
        {"rawequal(c:update(0.5), c)", "true"},
        {"node:addComponent(c) and rawequal(c:getOwner(), node)", "true"},
        {"rawequal(node:getComponent('mover'), c)", "true"},
        // The owner comes under its own class.
        {"tolua.type(kt.Component:create():setName('s'):setOwner(nil):getOwner())", "nil"},
        {"sprite:addComponent(kt.Component:create():setName('s')) and tolua.type(sprite:getComponent('s'):getOwner())",
         "kt.Sprite"},
        // A node that holds the component may be named again, nil always.
        {"rawequal(c:setOwner(nil):setOwner(node):getOwner(), node)", "true"},
        {"node:removeComponent('mover') and tostring(c:getOwner())", "nil"},
    });
    expectErrors({
        // A node that does not hold the component would leave a dangling owner.
        {"c:setOwner(other)", "invalid arguments in function 'lua_kite_Component_setOwner'"},
        {"c:setOwner(5)", "invalid arguments in function 'lua_kite_Component_setOwner'"},
        {"c:setEnabled()", "kt.Component:setEnabled has wrong number of arguments: 0, was expecting 1 \n"},
        {"c:update('soon')", "invalid arguments in function 'lua_kite_Component_update'"},
        {"c:getName(1)", "kt.Component:getName has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.Component.create()", "kt.Component:create has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.Component.isEnabled(node)", "invalid arguments in function 'lua_kite_Component_isEnabled'"},
    });
    // The class table has no constructor entry; the scripts here make their components with
    // create.
    EXPECT_EQ("nil", lua.eval("tostring(kt.Component.new)"));

    // A subclass's own members are the ones called.
    auto* counting = new LuaCacheCountingComponent();
    // The pool takes over the reference that new gave, so there is no delete here. The object
    // lives until TearDown drains the pool, which keeps the counters readable after the script has
    // run.
    counting->autorelease();
    // Passed as a plain Component under the base's script class, as the subclass has none of its
    // own. The calls can reach the overrides only through virtual dispatch.
    setGlobal<Component>("counting", counting, "kt.Component");
    // true goes in, the override stores false, and the same chain reads it back. The counters then
    // show that each binding called its method exactly once.
    EXPECT_EQ("false", lua.eval("counting:setEnabled(true):isEnabled()"));
    EXPECT_EQ(1, counting->setCalls);
    EXPECT_EQ(1, counting->isCalls);
}

TEST_F(LuaCacheParallaxBindingsTest, SpritePolygonCacheAnswersAndRemovesByFile)
{
    // One mesh of one triangle for a file and rectangle.
    V3F_C4B_T2F verts[3] = {};
    // The vertices stay all zero because the test asks whether an entry exists, not what shape it
    // has.
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand::Triangles triangles;
    // Triangles points at the two local arrays instead of holding them, so they have to stay in
    // scope for both calls of addMesh.
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = 3;
    triangles.indexCount = 3;
    auto addMesh = [&] {
        // An ASSERT inside a lambda leaves the lambda and not the test, so after a failure here
        // the rows below still run and fail as well.
        ASSERT_NE(nullptr, SpritePolygonCache::getInstance()->addSpritePolygonCache("outline.png", Rect(0, 0, 8, 8), triangles));
    };
    // The mesh is added natively, to the same singleton that the script then fetches as pc.
    addMesh();
    ASSERT_EQ("", lua.run("pc = kt.SpritePolygonCache:getInstance() r = {x = 0, y = 0, width = 8, height = 8}"));
    // An entry is found by its file and its rectangle together: a width of 4 instead of 8 misses
    // it. Both forms of removeSpritePolygonCache, without a rectangle and with nil, leave the mesh
    // in place, which the next 'true' confirms; removeAllSpritePolygonCache then empties the
    // cache.
    expectValues({
        {"tolua.type(pc)", "kt.SpritePolygonCache"},
        {"pc:isSpritePolygonCachExist('outline.png', r)", "true"},
        {"pc:isSpritePolygonCachExist('outline.png', {x = 0, y = 0, width = 4, height = 8})", "false"},
        {"pc:isSpritePolygonCachExist('other.png', r)", "false"},
        // Without a rectangle nothing is removed.
        {"rawequal(pc:removeSpritePolygonCache('outline.png'), pc)", "true"},
        {"pc:removeSpritePolygonCache('outline.png', nil):isSpritePolygonCachExist('outline.png', r)", "true"},
        {"pc:removeAllSpritePolygonCache():isSpritePolygonCachExist('outline.png', r)", "false"},
    });
    // removeSpritePolygonCache takes a file name with or without a second argument, so 0 and 3
    // arguments give the count error, which names 1. As the second argument nil passes, but the
    // table r, which isSpritePolygonCachExist accepts, is refused.
    expectErrors({
        {"pc:removeSpritePolygonCache('outline.png', r)",
         "invalid arguments in function 'lua_kite_SpritePolygonCache_removeSpritePolygonCache'"},
        {"pc:removeSpritePolygonCache({})",
         "invalid arguments in function 'lua_kite_SpritePolygonCache_removeSpritePolygonCache'"},
        {"pc:removeSpritePolygonCache()",
         "kt.SpritePolygonCache:removeSpritePolygonCache has wrong number of arguments: 0, was expecting 1 \n"},
        {"pc:removeSpritePolygonCache('a', nil, nil)",
         "kt.SpritePolygonCache:removeSpritePolygonCache has wrong number of arguments: 3, was expecting 1 \n"},
        {"pc:isSpritePolygonCachExist('outline.png', 5)",
         "invalid arguments in function 'lua_kite_SpritePolygonCache_isSpritePolygonCachExist'"},
        {"pc:isSpritePolygonCachExist('outline.png')",
         "kt.SpritePolygonCache:isSpritePolygonCachExist has wrong number of arguments: 1, was expecting 2 \n"},
        // The polygon information has no Lua form.
        {"kt.SpritePolygonCache:printInfo(r)", "invalid arguments in function 'lua_kite_SpritePolygonCache_printInfo'"},
        {"kt.SpritePolygonCache:printInfo()",
         "kt.SpritePolygonCache:printInfo has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.SpritePolygonCache.getInstance()",
         "kt.SpritePolygonCache:getInstance has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.SpritePolygonCache.removeAllSpritePolygonCache(kt.Node:create())",
         "invalid arguments in function 'lua_kite_SpritePolygonCache_removeAllSpritePolygonCache'"},
    });

    // The box of a destroyed cache is refused.
    addMesh();
    expectRefusedAfterDestroy("SpritePolygonCache", "pc:removeAllSpritePolygonCache()",
                              "lua_kite_SpritePolygonCache_removeAllSpritePolygonCache");
    // The mesh was added again just before the cache was destroyed, so false means that it went
    // with the old instance. r is a plain Lua table and still usable.
    EXPECT_EQ("false", lua.eval("kt.SpritePolygonCache:getInstance():isSpritePolygonCachExist('outline.png', r)"));
}

} // namespace
} // namespace test
} // namespace kite
