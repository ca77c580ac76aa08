// The script classes of the scene transitions ("kt.TransitionScene" and its
// families): a script makes a transition with the scene to enter and hands
// it to the Director, the test steps the frames (1/64 second each) and reads
// the pixels back on a 256 x 256 window; the creators, the actions the
// transitions make, a page turn set up anew and the misuses are checked from
// the script.

#include "tests/2d/transitions/TransitionTestSupport.h"
#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/Scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kite {
namespace test {
namespace {

class LuaTransitionBindingsTest : public LuaBindingFixtureOn<TransitionFixture>
{
protected:
    // The script's scenes, each filled by one colour layer: A (red, running
    // after the first frame), B (blue) and C (green), held by the script
    // across the frames' pool drains. director is the Director.
    void SetUp() override
    {
        LuaBindingFixtureOn<TransitionFixture>::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run(R"(
            director = kt.Director:getInstance()
            function makeScene(r, g, b)
                local scene = kt.Scene:create()
                scene:addChild(kt.LayerColor:create({r = r, g = g, b = b, a = 255}))
                return scene:retain()
            end
            A = makeScene(255, 0, 0)
            B = makeScene(0, 0, 255)
            C = makeScene(0, 255, 0)
            director:runWithScene(A)
        )"));
        frame();
    }

    void TearDown() override
    {
        lua.run("A:release() B:release() C:release()");
        LuaBindingFixtureOn<TransitionFixture>::TearDown();
    }

    // Runs the script that hands a transition to the Director, then the frame
    // in which it starts (as install does).
    void installFromScript(const std::string& code)
    {
        ASSERT_EQ("", lua.run(code));
        frame();
        effectFrames = 0;
    }

    Scene* scene(const char* name) { return global<Scene>(name, "kt.Scene"); }

    static void expectPixelNear(const std::array<uint8_t, 4>& expected, const std::array<uint8_t, 4>& seen,
                                int tolerance, const char* when)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(int(expected[i]) - int(seen[i])), tolerance)
                << when << ": channel " << i << " is " << int(seen[i]) << ", wanted " << int(expected[i]);
    }
};

TEST_F(LuaTransitionBindingsTest, ScriptedTransitionsBlendTheScenesFrameByFrame)
{
    const std::array<uint8_t, 4> red {255, 0, 0, 255}, blue {0, 0, 255, 255};
    // Each case: the transition to B over one second, the centre pixel a
    // quarter and half of the way through.
    const struct
    {
        const char* create;
        std::array<uint8_t, 4> quarter, halfway;
    } cases[] = {
        {"kt.TransitionCrossFade:create(1, B)", {191, 0, 64, 255}, {128, 0, 128, 255}},
        {"kt.TransitionFade:create(1, B)", {128, 0, 0, 255}, {0, 0, 0, 255}},
        {"kt.TransitionFade:create(1, B, {r = 0, g = 255, b = 0})", {128, 127, 0, 255}, {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        installFromScript(std::string("t = ") + c.create + " director:replaceScene(t)");
        expectPixelNear(red, pixel(128, 128), 0, "start");
        advanceTo(0.25f);
        expectPixelNear(c.quarter, pixel(128, 128), 4, "a quarter");
        advanceTo(0.5f);
        expectPixelNear(c.halfway, pixel(128, 128), 4, "halfway");
        EXPECT_EQ("true", lua.eval("rawequal(director:getRunningScene(), t)"));
        ASSERT_GT(framesUntilRunning(scene("B"), 40), 0);
        expectPixelNear(blue, pixel(128, 128), 0, "end");
        EXPECT_EQ("true", lua.eval("rawequal(director:getRunningScene(), B)"));
        // Back to A without a transition for the next case.
        ASSERT_EQ("", lua.run("director:replaceScene(A)"));
        frame();
    }

    // Moving in from the left, half way: the in scene covers the left side.
    installFromScript("director:replaceScene(kt.TransitionMoveInL:create(1, B))");
    advanceTo(0.5f);
    expectPixelNear(blue, pixel(10, 128), 0, "left");
    expectPixelNear(red, pixel(250, 128), 0, "right");
    EXPECT_GT(framesUntilRunning(scene("B"), 40), 0);
}

TEST_F(LuaTransitionBindingsTest, CreatorsAndWhatTheyGive)
{
    // Every creatable class gives an object of its own type holding B.
    ASSERT_EQ("", lua.run(R"(
        function madeRight()
            local twoArguments = {'TransitionScene', 'TransitionRotoZoom', 'TransitionJumpZoom',
                'TransitionMoveInL', 'TransitionMoveInR', 'TransitionMoveInT', 'TransitionMoveInB',
                'TransitionSlideInL', 'TransitionSlideInR', 'TransitionSlideInB', 'TransitionSlideInT',
                'TransitionShrinkGrow', 'TransitionFlipX', 'TransitionFlipY', 'TransitionFlipAngular',
                'TransitionZoomFlipX', 'TransitionZoomFlipY', 'TransitionZoomFlipAngular', 'TransitionFade',
                'TransitionCrossFade', 'TransitionTurnOffTiles', 'TransitionSplitCols', 'TransitionSplitRows',
                'TransitionFadeTR', 'TransitionFadeBL', 'TransitionFadeUp', 'TransitionFadeDown',
                'TransitionProgress', 'TransitionProgressRadialCCW', 'TransitionProgressRadialCW',
                'TransitionProgressHorizontal', 'TransitionProgressVertical', 'TransitionProgressInOut',
                'TransitionProgressOutIn'}
            local made = {}
            for _, name in ipairs(twoArguments) do made[name] = kt[name]:create(0.5, B) end
            made.TransitionSceneOriented = kt.TransitionSceneOriented:create(0.5, B, 1)
            made.TransitionPageTurn = kt.TransitionPageTurn:create(0.5, B, false)
            local wrong, count = {}, 0
            for name, t in pairs(made) do
                count = count + 1
                if tolua.type(t) ~= 'kt.' .. name or not rawequal(t:getInScene(), B) or t:getDuration() ~= 0.5 then
                    wrong[#wrong + 1] = name
                end
            end
            return count .. ' made, wrong: ' .. table.concat(wrong, ' ')
        end
        -- Where an action ends when it runs on a node at (0, 0).
        function endOf(action)
            local node = kt.Node:create()
            action:startWithTarget(node)
            action:update(1)
            return node:getPositionX() .. ' ' .. node:getPositionY()
        end
        node = kt.Node:create()
        fade = kt.TransitionFade:create(2, B)
        slideR = kt.TransitionSlideInR:create(1, B)
        moveR = kt.TransitionMoveInR:create(1, B)
        fadeBL = kt.TransitionFadeBL:create(1, B)
        rows = kt.TransitionSplitRows:create(1, B)
        tiles = kt.TransitionTurnOffTiles:create(1, B)
        shrink = kt.TransitionShrinkGrow:create(1, B)
        page = kt.TransitionPageTurn:create(1, B, false)
        back = kt.TransitionPageTurn:create(1, B, true)
        move = kt.MoveBy:create(1, {x = 3, y = 4})
    )"));
    expectValues({
        {"madeRight()", "36 made, wrong: "},
        // The running scene cannot be entered from itself; a duration below 0
        // counts as 0.
        {"kt.TransitionFade:create(1, A)", "nil"},
        {"kt.TransitionFlipX:create(1, A, 1)", "nil"},
        {"kt.TransitionScene:create(-3, B):getDuration()", "0"},
        {"fade:getDuration() .. ' ' .. tostring(rawequal(fade:getInScene(), B))", "2 true"},
        // Members without result give the transition back.
        {"rawequal(fade:hideOutShowIn(), fade) and tostring(B:isVisible())", "true"},
        {"tolua.type(kt.TransitionFlipX:create(1, B, 0)) .. ' ' .. tolua.type(kt.TransitionZoomFlipY:create(1, B))",
         "kt.TransitionFlipX kt.TransitionZoomFlipY"},
        // The actions: the subclass's own member runs through its base's table,
        // and each action reaches the script under its own type.
        {"tolua.type(moveR:action()) .. ' ' .. endOf(moveR:action())", "kt.MoveTo 0 0"},
        {"endOf(kt.TransitionSlideInL:create(1, B):action()) .. ' / ' .. endOf(slideR:action())",
         "255.5 0 / -255.5 0"},
        {"tolua.type(rows:action()) .. ' ' .. tolua.type(kt.TransitionSplitCols:create(1, B):action())",
         "kt.SplitRows kt.SplitCols"},
        {"tolua.type(moveR:easeActionWithAction(move)) .. ' ' .. tolua.type(shrink:easeActionWithAction(move))",
         "kt.EaseOut kt.EaseOut"},
        {"tolua.type(rows:easeActionWithAction(move)) .. ' ' .. tolua.type(slideR:easeActionWithAction(move))",
         "kt.EaseInOut kt.EaseOut"},
        // The tile transitions ease nothing: the action itself comes back.
        {"rawequal(tiles:easeActionWithAction(move), move) and rawequal(fadeBL:easeActionWithAction(move), move)",
         "true"},
        {"tostring(moveR:easeActionWithAction(nil)) .. ' ' .. tostring(tiles:easeActionWithAction(nil))", "nil nil"},
        {"tolua.type(kt.TransitionFadeTR:create(1, B):actionWithSize({width = 4, height = 3})) .. ' ' .. "
         "tolua.type(fadeBL:actionWithSize({width = 4, height = 3}))",
         "kt.FadeOutTRTiles kt.FadeOutBLTiles"},
        {"tolua.type(kt.TransitionFadeUp:create(1, B):actionWithSize({width = 4, height = 3})) .. ' ' .. "
         "tolua.type(kt.TransitionFadeDown:create(1, B):actionWithSize({width = 4, height = 3}))",
         "kt.FadeOutUpTiles kt.FadeOutDownTiles"},
        {"tolua.type(page:actionWithSize({width = 4, height = 3})) .. ' ' .. "
         "page:actionWithSize({width = 4, height = 3}):getDuration()",
         "kt.PageTurn3D 1"},
        {"tolua.type(back:actionWithSize({width = 4, height = 3}))", "kt.ActionInterval"},
        // Set up anew: the new scene and duration; the running scene is refused.
        {"tostring(page:initWithDuration(3, C, true)) .. ' ' .. page:getDuration() .. ' ' .. "
         "tostring(rawequal(page:getInScene(), C))",
         "true 3 true"},
        {"tostring(page:initWithDuration(1, A, false)) .. ' ' .. page:getDuration()", "false 3"},
    });
}

TEST_F(LuaTransitionBindingsTest, PageTurnSetUpAnewOnlyOffStageAndWithoutItself)
{
    ASSERT_EQ("", lua.run(R"(
        page = kt.TransitionPageTurn:create(1, B, false):retain()
        fade = kt.TransitionFade:create(1, page):retain()
        before = B:getReferenceCount()
    )"));
    // The page turn's scenes change hands: B is let go as C is taken.
    expectValues({
        {"tostring(page:initWithDuration(1, C, false)) .. ' ' .. before - B:getReferenceCount()", "true 1"},
        {"page:initWithDuration(1, B, false)", "true"},
    });
    // Itself, or a transition whose in scene is the page turn, would draw the
    // page turn inside itself.
    const std::string refused = "invalid arguments in function 'lua_kite_TransitionPageTurn_initWithDuration'";
    expectErrors({{"page:initWithDuration(1, page, false)", refused}, {"page:initWithDuration(1, fade, true)", refused}});
    EXPECT_EQ("true", lua.eval("rawequal(page:getInScene(), B)"));

    // On stage its scenes stay as they are, and it ends with B.
    installFromScript("director:replaceScene(page)");
    advanceTo(0.25f);
    expectErrors({{"page:initWithDuration(1, C, false)", refused}});
    EXPECT_EQ("true", lua.eval("rawequal(page:getInScene(), B)"));
    EXPECT_GT(framesUntilRunning(scene("B"), 80), 0);
    expectPixelNear({0, 0, 255, 255}, pixel(128, 128), 0, "end");
    ASSERT_EQ("", lua.run("page:release() fade:release()"));
}

TEST_F(LuaTransitionBindingsTest, Misuses)
{
    // Only the pool held it: it is destroyed.
    ASSERT_EQ("", lua.run("gone = kt.TransitionCrossFade:create(1, B)"));
    drainPool();
    ASSERT_EQ("", lua.run(R"(
        node = kt.Node:create()
        fade = kt.TransitionFade:create(1, B)
        moveIn = kt.TransitionMoveInL:create(1, B)
        slideIn = kt.TransitionSlideInL:create(1, B)
        fadeTR = kt.TransitionFadeTR:create(1, B)
        page = kt.TransitionPageTurn:create(1, B, false)
    )"));
    expectErrors({
        {"kt.TransitionScene:create(1)", "kt.TransitionScene:create has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.TransitionScene.create()", "kt.TransitionScene:create has wrong number of arguments: -1, was expecting 2\n "},
        {"kt.TransitionScene:create('long', B)", "invalid arguments in function 'lua_kite_TransitionScene_create'"},
        // Never without an in scene, nor with a node that is no scene.
        {"kt.TransitionScene:create(1, nil)", "invalid arguments in function 'lua_kite_TransitionScene_create'"},
        {"kt.TransitionCrossFade:create(1, node)", "invalid arguments in function 'lua_kite_TransitionCrossFade_create'"},
        {"kt.TransitionSceneOriented:create(1, B)",
         "kt.TransitionSceneOriented:create has wrong number of arguments: 2, was expecting 3\n "},
        {"kt.TransitionSceneOriented:create(1, B, 'left')",
         "invalid arguments in function 'lua_kite_TransitionSceneOriented_create'"},
        {"kt.TransitionPageTurn:create(1, B)", "kt.TransitionPageTurn:create has wrong number of arguments: 2, was expecting 3\n "},
        // The overloaded creators: every failure is the wrong-number error.
        {"kt.TransitionFade:create(1, B, 5)", "kt.TransitionFade:create has wrong number of arguments: 3, was expecting 3"},
        {"kt.TransitionFade:create(1)", "kt.TransitionFade:create has wrong number of arguments: 1, was expecting 3"},
        {"kt.TransitionFlipX:create(1, B, 0, 0)", "kt.TransitionFlipX:create has wrong number of arguments: 4, was expecting 3"},
        {"kt.TransitionZoomFlipAngular:create(1, nil)",
         "kt.TransitionZoomFlipAngular:create has wrong number of arguments: 2, was expecting 3"},
        // Instance methods.
        {"fade:getDuration(1)", "kt.TransitionScene:getDuration has wrong number of arguments: 1, was expecting 0 \n"},
        {"fade:finish(true)", "kt.TransitionScene:finish has wrong number of arguments: 1, was expecting 0 \n"},
        {"moveIn:action(1)", "kt.TransitionMoveInL:action has wrong number of arguments: 1, was expecting 0 \n"},
        {"moveIn:easeActionWithAction()",
         "kt.TransitionMoveInL:easeActionWithAction has wrong number of arguments: 0, was expecting 1 \n"},
        {"moveIn:easeActionWithAction(B)", "invalid arguments in function 'lua_kite_TransitionMoveInL_easeActionWithAction'"},
        {"fadeTR:actionWithSize(3)", "invalid arguments in function 'lua_kite_TransitionFadeTR_actionWithSize'"},
        {"page:initWithDuration(1, B)",
         "kt.TransitionPageTurn:initWithDuration has wrong number of arguments: 2, was expecting 3 \n"},
        {"page:initWithDuration(1, nil, true)", "invalid arguments in function 'lua_kite_TransitionPageTurn_initWithDuration'"},
        // Receivers of another class, none, or destroyed.
        {"kt.TransitionScene.getDuration(B)", "invalid arguments in function 'lua_kite_TransitionScene_getDuration'"},
        {"kt.TransitionMoveInL.action(slideIn)", "invalid arguments in function 'lua_kite_TransitionMoveInL_action'"},
        {"kt.TransitionScene.finish(nil)", "invalid arguments in function 'lua_kite_TransitionScene_finish'"},
        {"gone:getInScene()", "invalid arguments in function 'lua_kite_TransitionScene_getInScene'"},
        // No push gives the ease root's type: a transition is no receiver of it.
        {"kt.TransitionEaseScene.easeActionWithAction(moveIn, kt.MoveBy:create(1, {x = 1, y = 0}))",
         "invalid arguments in function 'lua_kite_TransitionEaseScene_easeActionWithAction'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
