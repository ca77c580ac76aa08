// The script classes "kt.ClippingNode", "kt.ClippingRectangleNode",
// "kt.MotionStreak" and "kt.ProgressTimer": a script builds them, reads back
// what it set, and runs a scene whose frames show what each draws; misuse,
// nil objects included, raises the error texts (matched as the end of the
// message).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/draw/MotionStreak.h"
#include "kite/2d/draw/ProgressTimer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace kite {
namespace test {
namespace {

// Checks the Lua side of four drawing classes in two ways. The value tests build objects in one
// script chunk, keep them in Lua globals and compare the text of expressions on them. The drawing
// tests hang nodes on the running scene, let frames pass and compare single pixels. The fixture
// must be set up first, because it leaves the globals d, scene and white that the tests build on.
// Scene and globals outlive a chunk, so later stages of a test start from what earlier ones left.
const std::array<uint8_t, 3> kClipBlack = {0, 0, 0};
// Colours are compared for exact equality, with no tolerance, so the tests sample points well
// inside or well outside a shape and not on its edges.
const std::array<uint8_t, 3> kClipWhite = {255, 255, 255};
const std::array<uint8_t, 3> kClipBlue = {0, 0, 255};
const std::array<uint8_t, 3> kClipGreen = {0, 255, 0};

// A black scene "scene" running; white(w, h) makes a white sprite of that size.
const char* kClipScene = R"(
    d = kt.Director:getInstance()
    d:setClearColor({r = 0, g = 0, b = 0, a = 1})
    scene = kt.Scene:create()
    d:runWithScene(scene)
    function white(w, h)
        return kt.Sprite:createWithTexture(nil, {x = 0, y = 0, width = w, height = h})
    end
)";

class LuaClippingBindingsTest : public LuaSceneBindingFixture
{
protected:
    // Runs before each test body and leaves d, scene and white as Lua globals for it.
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        // A fatal assertion in the base set-up ends only that function, not this one. Without this
        // check the scene chunk would run on a half-built fixture and bury the real failure under
        // a second one.
        if (HasFatalFailure())
            return;
        // An empty string means the chunk ran without an error; otherwise the text is shown in the
        // failure. Being fatal, a failure here also keeps the test body from running.
        ASSERT_EQ("", lua.run(kClipScene));
    }

    // Each {x, y} point shows the colour given.
    struct ClipPixel
    {
        // The origin is the lower left corner and y grows upwards: the upper right quarter of the
        // radial timer is sampled at (160, 160).
        int x, y;
        std::array<uint8_t, 3> colour;
    };
    // Callers let frames pass first, since a change made by a script shows only once the scene is
    // drawn again. The label tells the stages of one test apart in a failure.
    void expectPixels(const char* what, std::initializer_list<ClipPixel> pixels)
    {
        // The check is not fatal, so one run reports each wrong point, which shows the shape of a
        // drawing error better than the first miss alone.
        for (const ClipPixel& p : pixels)
            EXPECT_EQ(p.colour, rgbAt(p.x, p.y)) << what << " at " << p.x << ", " << p.y;
    }
};

// Reads defaults and then set values through the script alone; no frame is run here.
TEST_F(LuaClippingBindingsTest, ClippingNodesAnswerWhatTheScriptSet)
{
    // The variables are deliberately not local: the rows below run as separate expressions and
    // find the objects as globals.
    ASSERT_EQ("", lua.run(R"(
        stencil = kt.DrawNode:create()
        c = kt.ClippingNode:create(stencil)
        empty = kt.ClippingNode:create()
        r = kt.ClippingRectangleNode:create({x = 1, y = 2, width = 30, height = 40})
        z = kt.ClippingRectangleNode:create()
    )"));
    // The rows share objects, so their order matters: hasContent must be read as false before the
    // next row adds a child. Setters return their object, which lets a row set and read back in
    // one chain. rawequal ignores metamethods, so it proves that the very same Lua value comes
    // back, and yields the word only then.
    expectValues({
        {"tolua.type(c) .. ' ' .. tolua.type(r)", "kt.ClippingNode kt.ClippingRectangleNode"},
        {"rawequal(c:getStencil(), stencil) and 'stencil'", "stencil"},
        {"tostring(empty:getStencil())", "nil"},
        {"tostring(c:hasContent())", "false"},
        {"tostring(c:addChild(kt.Node:create()) and c:hasContent())", "true"},
        {"c:getAlphaThreshold()", "1"},
        {"c:setAlphaThreshold(0.25):getAlphaThreshold()", "0.25"},
        {"tostring(c:isInverted()) .. ' ' .. tostring(c:setInverted(true):isInverted())", "false true"},
        {"rawequal(empty:setStencil(stencil):getStencil(), stencil) and 'replaced'", "replaced"},
        {"rectText(r:getClippingRegion())", "1 2 30 40"},
        {"rectText(z:getClippingRegion())", "0 0 0 0"},
        {"rectText(z:setClippingRegion({x = 5, y = 6, width = 7, height = 8}):getClippingRegion())", "5 6 7 8"},
        {"tostring(r:isClippingEnabled()) .. ' ' .. tostring(r:setClippingEnabled(false):isClippingEnabled())",
         "true false"},
    });
}

// Three stages on the same two clipping nodes: plain, then inverted and switched off, then with
// another stencil.
TEST_F(LuaClippingBindingsTest, AStencilClipsALayerAndARectangleClipsItsChildren)
{
    // A blue layer over the whole view seen through a square stencil from
    // (64, 64) to (192, 192); a green layer seen through the rectangle from
    // the origin to (32, 32).
    ASSERT_EQ("", lua.run(R"(
        stencil = kt.DrawNode:create():drawSolidRect({x = 64, y = 64}, {x = 192, y = 192}, {r = 1, g = 1, b = 1, a = 1})
        clip = kt.ClippingNode:create(stencil)
        clip:addChild(kt.LayerColor:create({r = 0, g = 0, b = 255, a = 255}))
        scene:addChild(clip)
        rect = kt.ClippingRectangleNode:create({x = 0, y = 0, width = 32, height = 32})
        rect:addChild(kt.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 64, 64))
        scene:addChild(rect)
    )"));
    frames(2);
    // (70, 180) lies just inside the corner of the square, 6 points from its left edge and 12
    // below its top. (48, 16) and (16, 48) lie within the 64 x 64 green layer but past 32 on one
    // axis, so black there proves the rectangle cuts, and not that the layer ends.
    expectPixels("stencil",
                 {{128, 128, kClipBlue}, {70, 180, kClipBlue}, {30, 128, kClipBlack}, {220, 220, kClipBlack}, {16, 16, kClipGreen}, {48, 16, kClipBlack}, {16, 48, kClipBlack}});

    ASSERT_EQ("", lua.run("clip:setInverted(true) rect:setClippingEnabled(false)"));
    frames(2);
    // Inside and outside of the square change places. With its clipping off, the green layer shows
    // to its full 64 x 64, so (48, 48) is green. Blue now reaches that corner too, and green wins
    // because rect was added to the scene after clip.
    expectPixels("inverted", {{128, 128, kClipBlack}, {30, 128, kClipBlue}, {220, 220, kClipBlue}, {16, 16, kClipGreen}, {48, 48, kClipGreen}});

    // The stencil swapped from the script: a strip along the left edge.
    ASSERT_EQ("", lua.run(R"(
        clip:setInverted(false):setStencil(kt.DrawNode:create():drawSolidRect({x = 0, y = 0}, {x = 40, y = 256}, {r = 1, g = 1, b = 1, a = 1}))
        rect:removeFromParent()
    )"));
    frames(2);
    // The two points catch either change going missing. With the old square still in use, (128,
    // 128) would be blue; with the new strip still inverted, (20, 128) would be black.
    expectPixels("new stencil", {{20, 128, kClipBlue}, {128, 128, kClipBlack}});
}

// One timer passes through all stages, so each one also shows that the timer redraws after a
// change and does not keep its earlier shape.
TEST_F(LuaClippingBindingsTest, AScriptDrivesAProgressTimer)
{
    // A white 128 x 128 timer in the middle of the view; radial from 12
    // o'clock clockwise: 25 % shows the upper right quarter.
    ASSERT_EQ("", lua.run(R"(
        timer = kt.ProgressTimer:create(white(128, 128))
        timer:setPosition({x = 128, y = 128})
        scene:addChild(timer)
        timer:setPercentage(25)
    )"));
    frames(2);
    // The timer covers 64 to 192 on both axes. 96 and 160 are 32 points either side of its centre
    // at 128, so the four pairs fall in the middle of its four quarters.
    const int lo = 96, hi = 160;
    // 25 % of a full turn is 90 degrees, from 12 to 3 o'clock.
    expectPixels("radial 25", {{hi, hi, kClipWhite}, {lo, hi, kClipBlack}, {lo, lo, kClipBlack}, {hi, lo, kClipBlack}});

    ASSERT_EQ("", lua.run("timer:setPercentage(75)"));
    frames(2);
    // 75 % is 270 degrees, up to 9 o'clock, which leaves only the upper left quarter empty.
    expectPixels("radial 75", {{hi, hi, kClipWhite}, {hi, lo, kClipWhite}, {lo, lo, kClipWhite}, {lo, hi, kClipBlack}});

    // Reversed, 25 % is the upper left quarter.
    ASSERT_EQ("", lua.run("timer:setReverseDirection(true):setPercentage(25)"));
    frames(2);
    // The same 90 degrees are swept the other way from 12 o'clock, so the two upper quarters swap.
    expectPixels("reversed 25", {{lo, hi, kClipWhite}, {hi, hi, kClipBlack}});

    // A bar growing from the left edge, along x only: half of it shown.
    ASSERT_EQ("", lua.run(R"(
        timer:setReverseDirection(false):setType(1):setMidpoint({x = 0, y = 0.5}):setBarChangeRate({x = 1, y = 0})
        timer:setPercentage(50)
    )"));
    frames(2);
    // The reverse flag is put back before the type changes. A midpoint x of 0 fixes the bar to the
    // left edge, and a change rate of (1, 0) leaves its height whole. Half of 128 is 64, so the
    // bar spans x from 64 to 128: 96 is inside at both heights, 160 is not.
    expectPixels("bar 50", {{lo, lo, kClipWhite}, {lo, hi, kClipWhite}, {hi, lo, kClipBlack}, {hi, hi, kClipBlack}});

    // A tinted sprite tints the timer.
    ASSERT_EQ("", lua.run("timer:setPercentage(100) timer:getSprite():setColor({r = 0, g = 0, b = 255}) "
                          "timer:setPercentage(99.9)"));
    frames(2);
    // Only the sprite is given a colour, never the timer itself, and the percentage then moves to
    // a new value. At 99.9 % the bar is about 127.9 of 128 points wide, so the sampled point is
    // well within it.
    expectPixels("tinted", {{lo, lo, kClipBlue}});
}

// Covers defaults, limits and how incomplete tables and nil are read; no frame is run here.
TEST_F(LuaClippingBindingsTest, ProgressTimersAnswerWhatTheScriptSet)
{
    ASSERT_EQ("", lua.run("s = white(10, 10) t = kt.ProgressTimer:create(s) other = white(20, 30)"));
    // Values are held to their range: 140 % becomes 100, and a midpoint of (2, -1) becomes (1, 0).
    // A field missing from a point table counts as 0, so {x = 0.25} gives (0.25, 0). The nil row
    // must follow the one that sets the flag to true, or its false would prove nothing. The last
    // row shows the timer taking over the size of its new sprite.
    expectValues({
        {"tolua.type(t)", "kt.ProgressTimer"},
        {"rawequal(t:getSprite(), s) and 'sprite'", "sprite"},
        {"t:getType() .. ' ' .. t:setType(1):getType()", "0 1"},
        {"t:getPercentage() .. ' ' .. t:setPercentage(40):getPercentage()", "0 40"},
        {"t:setPercentage(140):getPercentage()", "100"},
        {"pointText(t:getMidpoint())", "0.5 0.5"},
        {"pointText(t:setMidpoint({x = 0.25}):getMidpoint())", "0.25 0"},
        {"pointText(t:setMidpoint({x = 2, y = -1}):getMidpoint())", "1 0"},
        {"pointText(t:getBarChangeRate())", "1 1"},
        {"pointText(t:setBarChangeRate({x = 0, y = 1}):getBarChangeRate())", "0 1"},
        {"tostring(t:isReverseDirection())", "false"},
        {"rawequal(t:setReverseDirection(true), t) and tostring(t:isReverseDirection())", "true"},
        {"tostring(t:setReverseDirection(nil):isReverseDirection())", "false"},
        {"rawequal(t:setSprite(other):getSprite(), other) and sizeText(t:getContentSize())", "20 30"},
    });
}

// The streak grows only as its node moves, so the test needs a scheduled function and not just one
// position.
TEST_F(LuaClippingBindingsTest, AScriptDrivesAMotionStreak)
{
    // A red streak 16 points wide, drawn by a per-frame script function
    // that moves it up the middle of the view.
    ASSERT_EQ("", lua.run(R"(
        streak = kt.MotionStreak:create(30, 1, 16, {r = 255, g = 0, b = 0}, white(4, 4):getTexture())
        streak:setBlendFunc({src = 1, dst = 0})
        scene:addChild(streak)
        y = 40
        streak:setPosition({x = 128, y = y})
        entry = d:getScheduler():scheduleScriptFunc(function()
            y = math.min(y + 30, 220)
            streak:setPosition({x = 128, y = y})
        end, 0, false)
    )"));
    // From 40 in steps of 30, y reaches its cap of 220 after six calls, so eight frames leave some
    // to spare. The streak is 16 wide around x = 128, from 120 to 136, so 60 and 200 lie clearly
    // beside it.
    frames(8);
    expectPixels("streak", {{128, 100, {255, 0, 0}}, {128, 160, {255, 0, 0}}, {60, 128, kClipBlack}, {200, 128, kClipBlack}});

    // tint recolours the points it keeps; reset forgets them.
    ASSERT_EQ("", lua.run("d:getScheduler():unscheduleScriptEntry(entry) streak:tintWithColor({r = 0, g = 255, b = 0})"));
    frames(2);
    // This point was laid down in red and the node has long passed it, so green here means that
    // old points were recoloured, not only new ones.
    expectPixels("tinted", {{128, 100, kClipGreen}});
    ASSERT_EQ("", lua.run("streak:reset()"));
    frames(2);
    // The streak is still a child of the scene but rests at the end of its path, so nothing lays
    // the middle points again.
    expectPixels("reset", {{128, 100, kClipBlack}, {128, 160, kClipBlack}});
}

// Also pins what the creator accepts in place of a texture: a file that cannot be found gives a
// streak without one, not an error.
TEST_F(LuaClippingBindingsTest, MotionStreaksAnswerWhatTheScriptSet)
{
    ASSERT_EQ("", lua.run(R"(
        texture = white(4, 4):getTexture()
        m = kt.MotionStreak:create(1, -1, 10, {r = 1, g = 2, b = 3}, texture)
        byName = kt.MotionStreak:create(1, 2, 3, {r = 0, g = 0, b = 0}, 'no such picture.png')
    )"));
    // The minimum segment is read in C++, so the object behind the Lua global is fetched first.
    // The null check is fatal because the next line dereferences the pointer.
    MotionStreak* m = global<MotionStreak>("m", "kt.MotionStreak");
    ASSERT_NE(nullptr, m);
    // The stroke is 10, a fifth of it is 2, and 2 squared is 4.
    EXPECT_FLOAT_EQ(4.0f, m->getMinSegment()) << "-1 is a fifth of the stroke, squared";
    // Here too the order counts: byName must be seen without a texture before a later row gives it
    // one, and each default is read ahead of the setter in its row.
    expectValues({
        {"tolua.type(m) .. ' ' .. tolua.type(byName)", "kt.MotionStreak kt.MotionStreak"},
        {"rawequal(m:getTexture(), texture) and 'texture'", "texture"},
        {"tostring(byName:getTexture())", "nil"},
        // nil reads as the file name "": a streak without a texture.
        {"tostring(kt.MotionStreak:create(1, 1, 1, {r = 0, g = 0, b = 0}, nil):getTexture())", "nil"},
        {"rawequal(byName:setTexture(texture):getTexture(), texture) and 'set'", "set"},
        {"m:getStroke() .. ' ' .. m:setStroke(7.5):getStroke()", "10 7.5"},
        {"tostring(m:isFastMode()) .. ' ' .. tostring(m:setFastMode(false):isFastMode())", "true false"},
        {"tostring(m:isStartingPositionInitialized()) .. ' ' .. "
         "tostring(m:setStartingPositionInitialized(true):isStartingPositionInitialized())",
         "false true"},
        {"blendText(m:getBlendFunc())", "770 771"},
        {"blendText(m:setBlendFunc({src = 1, dst = 771}):getBlendFunc())", "1 771"},
        {"colourText(m:tintWithColor({r = 9, g = 8, b = 7}):getColor())", "9 8 7"},
        {"rawequal(m:reset(), m) and 'self'", "self"},
    });
}

// Each row pairs a faulty call with the end of the message it must raise.
TEST_F(LuaClippingBindingsTest, MisuseAndNilObjectsRaiseErrors)
{
    // One object of each class serves all rows; calls written with a dot pass one of another class
    // as self.
    ASSERT_EQ("", lua.run(R"(
        node = kt.Node:create()
        c = kt.ClippingNode:create()
        r = kt.ClippingRectangleNode:create()
        t = kt.ProgressTimer:create(white(4, 4))
        m = kt.MotionStreak:create(1, 1, 1, {r = 0, g = 0, b = 0}, white(4, 4):getTexture())
        red = {r = 255, g = 0, b = 0}
    )"));
    // Closing spaces and newlines belong to the match, and they differ between methods, so copy a
    // message exactly. A wrong kind of argument may be reported as a wrong count, as in create(5)
    // on the rectangle node. In the ancestor row addChild returns its node, so c ends up a
    // grandchild of node and stays there for the rows after it.
    expectErrors({
        // Clipping nodes. A stencil must be given.
        {"c:setInverted()", "kt.ClippingNode:setInverted has wrong number of arguments: 0, was expecting 1 \n"},
        {"c:setAlphaThreshold('high')", "invalid arguments in function 'lua_kite_ClippingNode_setAlphaThreshold'"},
        {"c:setStencil(nil)", "invalid arguments in function 'lua_kite_ClippingNode_setStencil'"},
        {"c:setStencil(kt.Texture2D:new())", "invalid arguments in function 'lua_kite_ClippingNode_setStencil'"},
        // Its own stencil, or an ancestor's, would be visited without end.
        {"c:setStencil(c)", "invalid arguments in function 'lua_kite_ClippingNode_setStencil'"},
        {"node:addChild(kt.Node:create():addChild(c)) c:setStencil(node)",
         "invalid arguments in function 'lua_kite_ClippingNode_setStencil'"},
        {"kt.ClippingNode:create(node, node)", "kt.ClippingNode:create has wrong number of arguments: 2, was expecting 0"},
        {"kt.ClippingNode:create(nil)", "kt.ClippingNode:create has wrong number of arguments: 1, was expecting 0"},
        {"kt.ClippingNode.isInverted(node)", "invalid arguments in function 'lua_kite_ClippingNode_isInverted'"},
        {"kt.ClippingRectangleNode:create(5)",
         "kt.ClippingRectangleNode:create has wrong number of arguments: 1, was expecting 1"},
        {"r:setClippingRegion(5)", "invalid arguments in function 'lua_kite_ClippingRectangleNode_setClippingRegion'"},
        {"r:getClippingRegion(1)",
         "kt.ClippingRectangleNode:getClippingRegion has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.ClippingRectangleNode.isClippingEnabled(c)",
         "invalid arguments in function 'lua_kite_ClippingRectangleNode_isClippingEnabled'"},
        // Progress timers. A sprite must be given.
        {"kt.ProgressTimer:create()", "kt.ProgressTimer:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.ProgressTimer:create(nil)", "invalid arguments in function 'lua_kite_ProgressTimer_create'"},
        {"kt.ProgressTimer:create(node)", "invalid arguments in function 'lua_kite_ProgressTimer_create'"},
        {"t:setSprite(nil)", "invalid arguments in function 'lua_kite_ProgressTimer_setSprite'"},
        {"t:setReverseDirection('yes')",
         "kt.ProgressTimer:setReverseProgress has wrong number of arguments: 1, was expecting 1 \n"},
        {"t:setReverseDirection()",
         "kt.ProgressTimer:setReverseProgress has wrong number of arguments: 0, was expecting 1 \n"},
        {"t:setType('bar')", "invalid arguments in function 'lua_kite_ProgressTimer_setType'"},
        {"t:setMidpoint(1)", "invalid arguments in function 'lua_kite_ProgressTimer_setMidpoint'"},
        {"kt.ProgressTimer.getPercentage(node)", "invalid arguments in function 'lua_kite_ProgressTimer_getPercentage'"},
        // Motion streaks. A texture must be given.
        {"kt.MotionStreak:create(1, 1, 1, red)", "kt.MotionStreak:create has wrong number of arguments: 4, was expecting 5"},
        {"kt.MotionStreak:create(1, 1, 1, red, {})",
         "kt.MotionStreak:create has wrong number of arguments: 5, was expecting 5"},
        {"m:setTexture(nil)", "invalid arguments in function 'lua_kite_MotionStreak_setTexture'"},
        {"m:setBlendFunc(1)", "invalid arguments in function 'lua_kite_MotionStreak_setBlendFunc'"},
        {"m:setBlendFunc()", "kt.MotionStreak:setBlendFunc has wrong number of arguments: 0, was expecting 1 \n"},
        {"m:tintWithColor('red')", "invalid arguments in function 'lua_kite_MotionStreak_tintWithColor'"},
        {"kt.MotionStreak.reset(t)", "invalid arguments in function 'lua_kite_MotionStreak_reset'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
