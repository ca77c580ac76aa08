// The script class "kt.Sprite": its creators and overloads, the nil and
// number readings of its overloaded setters, its tables, its error texts;
// scripts that build sprites, run interval actions on them through the
// action manager for some frames, and draw them.

#include "kite/scripting/lua/convert/tolua_fix.h"
#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/actions/animation/Animation.h"
#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/actions/animation/AnimationCache.h"
#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/renderer/TextureAtlas.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>
#include <tolua++.h>

namespace kite {
namespace test {
namespace {

// The shared stage of these tests. SetUp publishes one 16 x 8 picture to Lua as a file path, a
// texture, two sprite frames and a cached animation, plus an entered root node for the sprites
// whose actions must run. The tests then evaluate Lua expressions and compare their text, or fetch
// native objects by global name and compare those.
class LuaSpriteBindingsTest : public LuaBindingFixtureOn<SpriteFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<SpriteFixture>::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be looked at
        // here. Otherwise the lines below would go on with a fixture that is not fully built.
        if (HasFatalFailure())
            return;
        // Has to come before the first setGlobal that names "kt.Texture2D".
        standInForTextures();
        // A 16 x 8 picture: red, green over blue, yellow.
        setText("picture", quadrantFile("upright.png", 16, 8, kUpright));
        // Each quadrant is 8 x 4 and y runs down from the picture's top, so Rect(8, 4, 8, 4) cuts
        // out the lower right quadrant and Rect(8, 0, 8, 4) the upper right one.
        Texture2D* texture = quadrantTexture(16, 8, kUpright);
        yellow = SpriteFrame::createWithTexture(texture, Rect(8, 4, 8, 4));
        green = SpriteFrame::createWithTexture(texture, Rect(8, 0, 8, 4));
        // Only yellow gets a name in the frame cache. Scripts reach green as an object or through
        // the animation.
        SpriteFrameCache::getInstance()->addSpriteFrame(yellow, "yellow.png");
        Animation* walk = Animation::create();
        // The order counts: index 0 shows green, index 1 yellow, and there is no index 2. The
        // setDisplayFrameWithAnimationName rows rely on all three.
        walk->addSpriteFrame(green);
        walk->addSpriteFrame(yellow);
        AnimationCache::getInstance()->addAnimation(walk, "walk");
        setGlobal("texture", texture, "kt.Texture2D");
        setGlobal("yellow", yellow, "kt.SpriteFrame");
        setGlobal("green", green, "kt.SpriteFrame");
        // An ordinary node, passed later as a receiver of the wrong class to a kt.Sprite method.
        plain = Node::create();
        setGlobal("plain", plain, "kt.Node");
        root = Node::create();
        // No parent holds root, so the fixture takes a reference of its own and gives it back in
        // TearDown.
        root->retain();
        // Entered by hand because root is not put into a scene; TearDown makes the matching onExit
        // call.
        root->onEnter();
        setGlobal("root", root, "kt.Node");
    }

    // GoogleTest calls this even when SetUp stopped early. In that case root is still null and
    // there is nothing to exit or release.
    void TearDown() override
    {
        if (root) {
            // Leaves first, then cleans up, and releases last, since the pointer must not be used
            // once the reference is given back.
            root->onExit();
            root->cleanup();
            root->release();
        }
        // The frame and the animation sit in caches reached through getInstance, outside the
        // fixture, so they are taken out under the same keys that SetUp used.
        SpriteFrameCache::getInstance()->removeSpriteFrameByName("yellow.png");
        AnimationCache::getInstance()->removeAnimation("walk");
        LuaBindingFixtureOn<SpriteFixture>::TearDown();
    }

    // "kt.Texture2D" is registered with the core classes' section; where a
    // tree has not bound it yet, a bare type of that name stands in for it.
    void standInForTextures()
    {
        // luaL_getmetatable pushes the registry entry of that name: a table if the type is
        // registered, nil if not. One value is pushed either way, so a single pop restores the
        // stack.
        lua_State* L = lua.state();
        luaL_getmetatable(L, "kt.Texture2D");
        const bool registered = lua_istable(L, -1);
        lua_pop(L, 1);
        if (registered)
            return;
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_usertype(L, "kt.Texture2D");
        toluafix_cclass(L, "kt.Texture2D", "kt.Texture2D", "kt.Ref", nullptr);
        tolua_endmodule(L);
        // Drops whatever the registration left behind. It would also drop values of a caller, so
        // this function expects to start with nothing of use on the stack.
        lua_settop(L, 0);
    }

    // lua_pushstring makes Lua's own copy, up to the first zero byte, so the text may be a
    // temporary.
    void setText(const char* name, const std::string& text)
    {
        lua_pushstring(lua.state(), text.c_str());
        lua_setglobal(lua.state(), name);
    }

    Sprite* sprite(const char* name) { return global<Sprite>(name, "kt.Sprite"); }

    // Plain pointers, filled by SetUp. Of the four, only root carries a reference taken by the
    // fixture itself.
    SpriteFrame* yellow = nullptr;
    SpriteFrame* green = nullptr;
    Node* plain = nullptr;
    Node* root = nullptr;
};

// Each row pairs a Lua expression with the text of its value. A missing image, a nil texture or an
// unknown frame name makes a creator answer nil; errors are kept for calls whose arguments fit no
// form.
TEST_F(LuaSpriteBindingsTest, CreatorsAndTheirOverloads)
{
    // The third argument of createWithTexture may be left out or nil, and both mean not rotated.
    // In the last row the missing image adds no frame, so the list holds one frame that covers the
    // whole 16 x 8 picture.
    expectValues({
        {"tolua.type(kt.Sprite:create())", "kt.Sprite"},
        {"rectText(kt.Sprite:create():getTextureRect())", "0 0 0 0"},
        {"rectText(kt.Sprite:create(picture):getTextureRect())", "0 0 16 8"},
        {"rectText(kt.Sprite:create(picture, {x = 8, y = 0, width = 8, height = 4}):getTextureRect())", "8 0 8 4"},
        {"kt.Sprite:create(picture .. '.missing')", "nil"},
        {"kt.Sprite:create(picture .. '.missing', {width = 1, height = 1})", "nil"},
        {"rectText(kt.Sprite:createWithTexture(texture):getTextureRect())", "0 0 16 8"},
        {"kt.Sprite:createWithTexture(texture, {width = 4, height = 4}):isTextureRectRotated()", "false"},
        {"kt.Sprite:createWithTexture(texture, {width = 4, height = 4}, true):isTextureRectRotated()", "true"},
        {"kt.Sprite:createWithTexture(texture, {width = 4, height = 4}, nil):isTextureRectRotated()", "false"},
        {"rawequal(kt.Sprite:createWithTexture(texture):getTexture(), texture)", "true"},
        {"kt.Sprite:createWithTexture(nil)", "nil"},
        {"rectText(kt.Sprite:createWithSpriteFrameName('yellow.png'):getTextureRect())", "8 4 8 4"},
        {"kt.Sprite:createWithSpriteFrameName('missing.png')", "nil"},
        {"rectText(kt.Sprite:createWithSpriteFrame(green):getTextureRect())", "8 0 8 4"},
        {"kt.Sprite:createWithSpriteFrame(nil)", "nil"},
        // Frames and animation frames read from image files.
        {"(function() local f = kt.SpriteFrame:create(picture, {x = 8, y = 0, width = 8, height = 4}) return tolua.type(f:getTexture()) .. ' ' .. rectText(f:getRect()) end)()",
         "kt.Texture2D 8 0 8 4"},
        {"(function() local f = kt.SpriteFrame:create(picture, {width = 4, height = 8}, true, {x = 1, y = 2}, {width = 6, height = 10}) return tostring(f:isRotated()) .. ' ' .. pointText(f:getOffset()) .. ' ' .. sizeText(f:getOriginalSize()) end)()",
         "true 1 2 6 10"},
        // The image is read when the texture is first asked for.
        {"kt.SpriteFrame:create(picture .. '.missing', {width = 1, height = 1}):getTexture()", "nil"},
        {"rawequal(kt.SpriteFrame:createWithTexture(texture, {width = 2, height = 2}):getTexture(), texture)", "true"},
        {"(function() local a = kt.Animation:create():addSpriteFrameWithFile(picture):addSpriteFrameWithFile(picture .. '.missing') return #a:getFrames() .. ' ' .. rectText(a:getFrames()[1]:getSpriteFrame():getRect()) end)()",
         "1 0 0 16 8"},
    });
    // For create and createWithTexture a wrong type ends in the wrong-number text even when the
    // count is right: create(picture, picture) reports 2 while expecting 2. createWithSpriteFrame
    // answers a texture in the frame's place with the invalid-arguments text instead.
    expectErrors({
        {"kt.Sprite:create(picture, {}, 3)", "kt.Sprite:create has wrong number of arguments: 3, was expecting 2"},
        {"kt.Sprite:create(picture, picture)", "kt.Sprite:create has wrong number of arguments: 2, was expecting 2"},
        {"kt.Sprite:create({})", "kt.Sprite:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.Sprite:createWithTexture()", "kt.Sprite:createWithTexture has wrong number of arguments: 0, was expecting 1"},
        {"kt.Sprite:createWithTexture(texture, 5)",
         "kt.Sprite:createWithTexture has wrong number of arguments: 2, was expecting 1"},
        {"kt.Sprite:createWithTexture(texture, {}, {}, 1)",
         "kt.Sprite:createWithTexture has wrong number of arguments: 4, was expecting 1"},
        {"kt.Sprite:createWithSpriteFrameName()",
         "kt.Sprite:createWithSpriteFrameName has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.Sprite:createWithSpriteFrame(texture)", "invalid arguments in function 'lua_kite_Sprite_createWithSpriteFrame'"},
    });
}

// The rows work on the one global s, and what a row sets is still there in the next. Rows that
// check that nothing changed depend on the rows before them, so their order has to stay.
TEST_F(LuaSpriteBindingsTest, MethodsAndTheirReadings)
{
    ASSERT_EQ("", lua.run("s = kt.Sprite:create(picture)"));
    // Some rows traced: 5 passes for the name '5', which no cached frame has, so yellow stays at 8
    // 4 8 4. The string '1' reads as index 1, while 2 and -1 both lie outside the two frames. A 4
    // x 4 rectangle within an original size of 8 x 8 starts at (8 - 4) / 2 = 2 on both axes. A
    // blend table without dst reads it as 0.
    expectValues({
        // Frames by object and by name; nil and unknown names change nothing.
        {"tolua.type(s:setSpriteFrame(yellow))", "kt.Sprite"},
        {"s:isFrameDisplayed(yellow) and not s:isFrameDisplayed(green)", "true"},
        {"rectText(s:setSpriteFrame(green):setSpriteFrame(nil):getTextureRect())", "8 0 8 4"},
        {"rectText(s:setSpriteFrame('yellow.png'):setSpriteFrame(5):getTextureRect())", "8 4 8 4"},
        {"s:isFrameDisplayed(nil)", "false"},
        {"(function() local f = s:getSpriteFrame() return tolua.type(f) .. ' ' .. rectText(f:getRect()) end)()",
         "kt.SpriteFrame 8 4 8 4"},
        // Frames of a cached animation, by index from 0; others do nothing.
        {"s:setDisplayFrameWithAnimationName('walk', 0):isFrameDisplayed(green)", "true"},
        {"s:setDisplayFrameWithAnimationName('walk', '1'):isFrameDisplayed(yellow)", "true"},
        {"s:setDisplayFrameWithAnimationName('walk', 2):setDisplayFrameWithAnimationName('walk', -1):isFrameDisplayed(yellow)",
         "true"},
        {"s:setDisplayFrameWithAnimationName('run', 0):isFrameDisplayed(yellow)", "true"},
        // A texture by object or file name; nil gives the shared white one.
        {"rawequal(s:setTexture(texture):getTexture(), texture)", "true"},
        {"rectText(s:setTexture(picture):getTextureRect())", "0 0 16 8"},
        {"rawequal(s:setTexture(nil):getTexture(), kt.Sprite:create():getTexture())", "true"},
        {"rawequal(s:setTexture(5):getTexture(), kt.Sprite:create():getTexture())", "true"},
        {"s:setFlippedX(true):isFlippedX()", "true"},
        {"s:setFlippedX(nil):isFlippedX()", "false"},
        {"s:setFlippedY(true):isFlippedY()", "true"},
        {"rectText(s:setTextureRect({x = 1, y = 2, width = 4, height = 3}):getTextureRect())", "1 2 4 3"},
        {"s:setTextureRect({width = 4, height = 4}, true, {width = 8, height = 8}):isTextureRectRotated()", "true"},
        {"pointText(s:setTextureRect({width = 4, height = 4}, false, {width = 8, height = 8}):getOffsetPosition())",
         "2 2"},
        {"blendText(kt.Sprite:create():getBlendFunc())", "770 771"},
        {"blendText(s:setBlendFunc({src = 1, dst = 771}):getBlendFunc())", "1 771"},
        {"blendText(s:setBlendFunc({src = 1}):getBlendFunc())", "1 0"},
        {"s:getBatchNode()", "nil"},
        {"s:getTextureAtlas()", "nil"},
        {"s:getAtlasIndex()", "-1"},
        {"s:setBatchNode(nil):setTextureAtlas(nil):getBatchNode()", "nil"},
        {"s:setDirty(true):isDirty()", "true"},
        {"tolua.type(s:setVertexRect({width = 2, height = 2}):removeAllChildrenWithCleanup(true))", "kt.Sprite"},
    });
    // The overloaded setters report the count even when only a type is wrong, as in
    // setTexture({}). setTextureRect takes one argument or three, so two fit neither form. The
    // last two rows use the dot call to pass the receiver by hand: a Node and a SpriteFrame,
    // neither of which is a kt.Sprite.
    expectErrors({
        {"s:setSpriteFrame(true)", "kt.Sprite:setSpriteFrame has wrong number of arguments: 1, was expecting 1 \n"},
        {"s:setSpriteFrame()", "kt.Sprite:setSpriteFrame has wrong number of arguments: 0, was expecting 1 \n"},
        {"s:setTexture({})", "kt.Sprite:setTexture has wrong number of arguments: 1, was expecting 1 \n"},
        {"s:setTextureRect(5)", "kt.Sprite:setTextureRect has wrong number of arguments: 1, was expecting 1 \n"},
        {"s:setTextureRect({}, true)", "kt.Sprite:setTextureRect has wrong number of arguments: 2, was expecting 1 \n"},
        {"s:setTextureRect({}, true, 5)", "kt.Sprite:setTextureRect has wrong number of arguments: 3, was expecting 1 \n"},
        {"s:setBlendFunc(5)", "invalid arguments in function 'lua_kite_Sprite_setBlendFunc'"},
        {"s:setBlendFunc(1, 771, 3)", "kt.Sprite:setBlendFunc has wrong number of arguments: 3, was expecting 1 \n"},
        {"s:setDisplayFrameWithAnimationName('walk')",
         "kt.Sprite:setDisplayFrameWithAnimationName has wrong number of arguments: 1, was expecting 2 \n"},
        {"s:setDisplayFrameWithAnimationName('walk', 'first')",
         "invalid arguments in function 'lua_kite_Sprite_setDisplayFrameWithAnimationName'"},
        {"s:isFrameDisplayed(texture)", "invalid arguments in function 'lua_kite_Sprite_isFrameDisplayed'"},
        {"s:setAtlasIndex({})", "invalid arguments in function 'lua_kite_Sprite_setAtlasIndex'"},
        {"kt.Sprite.setFlippedX(plain, true)", "invalid arguments in function 'lua_kite_Sprite_setFlippedX'"},
        {"kt.Sprite.getTexture(yellow)", "invalid arguments in function 'lua_kite_Sprite_getTexture'"},
    });
}

// Module "kt" has no class for texture atlases: their getters give nil
// (never the receiver), the sprite's setter takes only nil and the atlas
// node's, which must keep its atlas, takes nothing.
TEST_F(LuaSpriteBindingsTest, TextureAtlasesHaveNoLuaTypeGettersGiveNilSettersRefuseObjects)
{
    // Joining a batch node is what gives the sprite an atlas on the native side.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(quadrantTexture(16, 8, kUpright));
    Sprite* batched = Sprite::createWithTexture(batch->getTexture());
    batched->setBatchNode(batch);
    // Without an atlas here, the nil that the script reads below would prove nothing about the
    // binding.
    ASSERT_NE(nullptr, batched->getTextureAtlas());
    setGlobal("batched", batched, "kt.Sprite");
    setText("cells", quadrantFile("cells.png", 16, 8, kUpright));
    ASSERT_EQ("", lua.run("a = kt.AtlasNode:create(cells, 8, 4, 3)"));
    AtlasNode* atlasNode = global<AtlasNode>("a", "kt.AtlasNode");
    ASSERT_NE(nullptr, atlasNode);
    // Remembered before the refused calls, so that the last check can tell this very atlas from
    // some other one.
    TextureAtlas* atlas = atlasNode->getTextureAtlas();
    // select('#', ...) counts the returned values, so "1nil" stands for exactly one nil. A getter
    // that returned nothing would fail in tostring, and one that returned its receiver would print
    // that object.
    expectValues({
        {"select('#', batched:getTextureAtlas()) .. tostring(batched:getTextureAtlas())", "1nil"},
        {"select('#', a:getTextureAtlas()) .. tostring(a:getTextureAtlas())", "1nil"},
    });
    // The atlas node refuses nil as well, whereas the sprite's setter accepts it, as the row with
    // setBatchNode(nil) in the test before shows.
    expectErrors({
        {"batched:setTextureAtlas(batched)", "invalid arguments in function 'lua_kite_Sprite_setTextureAtlas'"},
        {"batched:setTextureAtlas(texture)", "invalid arguments in function 'lua_kite_Sprite_setTextureAtlas'"},
        {"batched:setTextureAtlas(5)", "invalid arguments in function 'lua_kite_Sprite_setTextureAtlas'"},
        {"batched:setTextureAtlas({})", "invalid arguments in function 'lua_kite_Sprite_setTextureAtlas'"},
        {"a:setTextureAtlas(nil)", "invalid arguments in function 'lua_kite_AtlasNode_setTextureAtlas'"},
        {"a:setTextureAtlas(a)", "invalid arguments in function 'lua_kite_AtlasNode_setTextureAtlas'"},
        {"a:setTextureAtlas('atlas')", "invalid arguments in function 'lua_kite_AtlasNode_setTextureAtlas'"},
    });
    // A refused call must stop before the native setter, so both objects still hold the atlas they
    // had.
    EXPECT_EQ(batch->getTextureAtlas(), batched->getTextureAtlas());
    EXPECT_EQ(atlas, atlasNode->getTextureAtlas());
}

// Steps time by hand and compares the sprites with a table of expected states. a runs a sequence,
// b two actions at once, c a repeated sequence, and d an animation with gaps in it.
TEST_F(LuaSpriteBindingsTest, IntervalActionsRunOnSpritesFrameByFrame)
{
    // Each frame is 0.25 s; the first step of an action counts no time.
    ASSERT_EQ("", lua.run(R"(
        a = kt.Sprite:create(picture)
        b = kt.Sprite:create(picture)
        c = kt.Sprite:create(picture)
        root:addChild(a) root:addChild(b) root:addChild(c)
        a:runAction(makeSequence({kt.MoveBy:create(0.5, {x = 40}), kt.MoveBy:create(0.5, {y = 20})}))
        b:runAction(makeSpawn({kt.MoveTo:create(1, {x = 100, y = 50}), kt.FadeTo:create(1, 55)}))
        c:runAction(kt.Repeat:create(makeSequence({kt.MoveBy:create(0.25, {x = 10}), kt.MoveBy:create(0.25, {x = -10})}), 2))
        -- An animation may hold frames without a sprite frame: the sprite keeps what it shows.
        d = kt.Sprite:create(picture)
        root:addChild(d)
        d:runAction(kt.Animate:create(kt.Animation:create():addSpriteFrame(nil):addSpriteFrame(yellow):addSpriteFrame(nil):setDelayPerUnit(0.25)))
    )"));
    Sprite* a = sprite("a");
    Sprite* b = sprite("b");
    Sprite* c = sprite("c");
    // The loop below dereferences all three, so a missing sprite has to end the test here.
    ASSERT_TRUE(a && b && c);

    // The expected state after one step. c moves along x only, so its y is left out.
    struct Frame
    {
        Vec2 a, b;
        uint8_t bOpacity;
        float cX;
    };
    // Worked for 0.25 s: a has done half of its first move, 40 / 2 = 20. b has done a quarter of
    // its 1 s: x is 100 / 4 = 25, y is 50 / 4 = 12.5 and the opacity 255 - (255 - 55) / 4 = 205. c
    // is 10 out, and back at 0 by 0.5 s. The sixth row checks that finished actions move nothing
    // further.
    const Frame frames[] = {
        {{0, 0}, {0, 0}, 255, 0}, // 0 s
        {{20, 0}, {25, 12.5f}, 205, 10}, // 0.25 s
        {{40, 0}, {50, 25}, 155, 0}, // 0.5 s: c's first run has ended
        {{40, 10}, {75, 37.5f}, 105, 10},
        {{40, 20}, {100, 50}, 55, 0}, // 1 s: every action is done
        {{40, 20}, {100, 50}, 55, 0},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        // One step for each row, taken before the comparison. As the first step counts no time,
        // row i stands for i * 0.25 s.
        lua.stepFrames(1, 0.25f);
        const Frame& f = frames[i];
        EXPECT_NEAR(f.a.x, a->getPositionX(), 1e-3);
        EXPECT_NEAR(f.a.y, a->getPositionY(), 1e-3);
        EXPECT_NEAR(f.b.x, b->getPositionX(), 1e-3);
        EXPECT_NEAR(f.b.y, b->getPositionY(), 1e-3);
        // Opacity is a whole number, so rounding may put it one off the interpolated value.
        EXPECT_NEAR(f.bOpacity, b->getOpacity(), 1);
        EXPECT_NEAR(f.cX, c->getPositionX(), 1e-3);
    }
    // A finished action has to leave the manager, not merely stand still at its end value.
    EXPECT_EQ(0, Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(c));
    // The third animation frame holds no sprite frame, so yellow from the second one is still
    // shown after the end.
    EXPECT_EQ("true", lua.eval("d:isFrameDisplayed(yellow)"));
}

// Reads pixels instead of getters, once while actions are under way and once after they have
// ended. The sprite still has no action and serves as the control in both pictures.
TEST_F(LuaSpriteBindingsTest, ScriptBuiltSceneDrawsWhatItsActionsLeft)
{
    // Four times the picture's size: 64 x 32 on screen.
    ASSERT_EQ("", lua.run(R"(
        local still = kt.Sprite:create(picture)
        still:setScale(4) still:setPosition(64, 64)
        local mirrored = kt.Sprite:create(picture):setFlippedX(true)
        mirrored:setScale(4)
        mirrored:runAction(kt.MoveTo:create(1, {x = 192, y = 192}))
        local faded = kt.Sprite:create(picture)
        faded:setScale(4) faded:setPosition(192, 64)
        faded:runAction(makeSequence({kt.DelayTime:create(0.5), kt.FadeOut:create(0.5)}))
        local framed = kt.Sprite:create(picture)
        framed:setScale(4) framed:setPosition(64, 192)
        framed:runAction(kt.Animate:create(kt.Animation:createWithSpriteFrames({green, yellow}, 0.25)))
        root:addChild(still) root:addChild(mirrored) root:addChild(faded) root:addChild(framed)
    )"));
    // Three steps count as two times 0.25 s. The mirrored sprite is then halfway from (0, 0) to
    // (192, 192), which is (96, 96).
    lua.stepFrames(3, 0.25f); // 0.5 s: halfway, the fade not begun, the second frame shown
    drawFrame(root);
    EXPECT_EQ("RG/BY", quadrantsOnScreen(64, 64, 64, 32));
    // Flipping along x swaps the columns and leaves the rows: RG/BY becomes GR/YB.
    EXPECT_EQ("GR/YB", quadrantsOnScreen(96, 96, 64, 32));
    EXPECT_EQ("RG/BY", quadrantsOnScreen(192, 64, 64, 32));
    // Scaled by 4, the 8 x 4 frame covers 32 x 16 on screen, and as it has one colour it fills all
    // four quadrants.
    EXPECT_EQ("YY/YY", quadrantsOnScreen(64, 192, 32, 16)) << "the yellow frame, 8 x 4 points";

    // Six steps in all now, which count as 1.25 s. That is past the 1 s that both the move and the
    // delay with its fade take.
    lua.stepFrames(3, 0.25f);
    drawFrame(root);
    EXPECT_EQ("RG/BY", quadrantsOnScreen(64, 64, 64, 32));
    EXPECT_EQ("GR/YB", quadrantsOnScreen(192, 192, 64, 32));
    EXPECT_EQ("KK/KK", quadrantsOnScreen(192, 64, 64, 32)) << "faded out";
    // (96, 96) was the middle of the mirrored sprite in the first picture, so black here also
    // shows that the old picture was cleared.
    EXPECT_EQ('K', letterAt(96, 96)) << "nothing left where the mirrored sprite passed";
}

} // namespace
} // namespace test
} // namespace kite
