// The script side of Scene, GLView and Director: results and error texts of
// representative calls, the "end" and "endToLua" names, the matrix stacks,
// the context attributes without a Lua form, and a script that runs a scene
// through the Director, replaces it, and reads a touch from the view.

#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Console.h"
#include "kite/director/Director.h"
#include "kite/base/events/Event.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/Scheduler.h"
#include "kite/base/events/Touch.h"
#include "kite/renderer/Texture2D.h"
#include "tests/scripting/lua/LuaBindingCases.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "tests/support/DirectorAccess.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kite;
using test::LuaCase;

namespace {

// Reads and clears the Director's pending end.
struct DirectorPeek : Director
{
    // Returns whether an end was waiting and cancels it, so that the next frame does not carry it
    // out. A test can thus check that a script asked for the end and go on with the same Director.
    static bool takePendingEnd()
    {
        // Naming the protected member through the derived class is what makes it accessible. The
        // pointer has the type of a Director member, so it applies to the plain Director object
        // without a cast.
        bool& pending = Director::getInstance()->*(&DirectorPeek::_purgeInNextLoop);
        const bool was = pending;
        pending = false;
        return was;
    }
};

// Takes the Director down completely. The call to end merely leaves a request, which the main loop
// then carries out; clearing the pool drops the objects left for release. Pointers to the old
// Director must not be used afterwards, and callers fetch the instance anew.
void purgeDirector()
{
    Director* director = Director::getInstance();
    director->end();
    static_cast<DisplayLinkDirector*>(director)->mainLoop();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Each test starts with a new Director, a new view and a new Lua state, so frame counts begin at 0
// and no scene is running. Scripts reach the Director as d and its view as v; the native side
// checks the same view through the member.
class LuaKiteAutoDirectorTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since purging the old Director and making a view both need the GL
        // context in place.
        GLTestFixture::SetUp();
        // A fresh Director with a 256 x 256 view, as a game starts.
        purgeDirector();
        view = TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, GLTestContext::kWidth,
                                  GLTestContext::kHeight);
        Director::getInstance()->setOpenGLView(view);
        lua = std::make_unique<test::LuaTestHarness>();
        test::defineLuaProbe(*lua);
        // Run after the view is set, or v would be nil. A failure here is fatal, and GoogleTest
        // then skips the test body.
        ASSERT_EQ("", lua->run("d = kt.Director:getInstance(); v = d:getOpenGLView()"));
    }

    // The reverse of SetUp: the Lua state closes while the Director and its objects still exist,
    // then the Director is purged while the GL context still exists.
    void TearDown() override
    {
        lua.reset();
        purgeDirector();
        GLTestFixture::TearDown();
    }

    // Borrowed, not owned: nothing in this class releases it. It is good for use while the
    // Director shows it, which ends with the purge in TearDown.
    TestGLView* view = nullptr;
    std::unique_ptr<test::LuaTestHarness> lua;
};

TEST_F(LuaKiteAutoDirectorTest, DirectorCallsAnswerAndRefuseAsBound)
{
    // No frame runs in this test, so the total stays 0. Under the flat projection of a 256-unit
    // window the first matrix entry is 2 / 256 = 0.0078125, and a view y of 20 becomes 256 - 20 =
    // 236 in GL coordinates. The row with setProjection must precede the conversions, which depend
    // on it.
    const std::vector<LuaCase> cases = {
        {"return d == kt.Director:getInstance() and tolua.type(d)", "kt.Director"},
        {"return kt.Director:getInstance(1)",
         "error: kt.Director:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"return kt.Director.getInstance()",
         "error: kt.Director:getInstance has wrong number of arguments: -1, was expecting 0\n "},
        {"return d:getRunningScene()", "nil"},
        {"return d:getWinSize()", "256x256"},
        {"return tolua.type(d:getConsole()) .. ' ' .. tolua.type(v)", "kt.Console kt.GLView"},
        // Required objects refuse nil and objects of other classes.
        {"return d:runWithScene(nil)", "error: invalid arguments in function 'lua_kite_Director_runWithScene'"},
        {"return d:replaceScene(nil)", "error: invalid arguments in function 'lua_kite_Director_replaceScene'"},
        {"return d:pushScene(kt.Node:create())", "error: invalid arguments in function 'lua_kite_Director_pushScene'"},
        {"return d:setScheduler(nil)", "error: invalid arguments in function 'lua_kite_Director_setScheduler'"},
        {"return d:setOpenGLView(nil)", "error: invalid arguments in function 'lua_kite_Director_setOpenGLView'"},
        {"return d:setActionManager(nil)",
         "error: invalid arguments in function 'lua_kite_Director_setActionManager'"},
        {"return d:setEventDispatcher(nil)",
         "error: invalid arguments in function 'lua_kite_Director_setEventDispatcher'"},
        {"return d:runWithScene()", "error: kt.Director:runWithScene has wrong number of arguments: 0, was expecting 1 \n"},
        // The notification node may be nil: that removes it.
        {"n = kt.Node:create(); return d:setNotificationNode(n):getNotificationNode() == n", "true"},
        {"return d:setNotificationNode(nil):getNotificationNode()", "nil"},
        // Frame control.
        {"return d:getAnimationInterval() == 1 / 60", "true"},
        {"return d:setAnimationInterval(0.1):getAnimationInterval()", "0.1"},
        {"return d:pause():isPaused()", "true"},
        {"return d:resume():isPaused()", "false"},
        {"return d:setDisplayStats(true):isDisplayStats()", "true"},
        {"return d:setDisplayStats(false):setNextDeltaTimeZero(true):isNextDeltaTimeZero()", "true"},
        {"return d:getTotalFrames()", "0"},
        {"return d:popScene() == d and d:popToSceneStackLevel(-3) == d and d:popToSceneStackLevel(4) == d", "true"},
        {"return d:setClearColor({r = 1, g = 0, b = 0, a = 1}) == d", "true"},
        {"return d:setClearColor(5)", "error: invalid arguments in function 'lua_kite_Director_setClearColor'"},
        // A second init keeps the managers the Director has.
        {"local c = d:getConsole(); return d:init() and d:getConsole() == c", "true"},
        // Coordinates under the two-dimensional projection.
        {"return d:setProjection(0):getMatrix(1)[1]", "0.0078125"},
        {"return d:convertToGL({x = 10, y = 20})", "10,236"},
        {"return d:convertToUI({x = 10, y = 236})", "10,20"},
        {"return d:convertToGL(1)", "error: invalid arguments in function 'lua_kite_Director_convertToGL'"},
    };
    test::expectLuaCases(*lua, cases);
    // The rows above pop scenes while none is running. This makes sure that those calls did not
    // leave a request to end, which the next main loop would carry out.
    EXPECT_FALSE(DirectorPeek::takePendingEnd());
}

// The word end is a keyword in Lua, so d:end() would not parse; the Director therefore offers
// endToLua. The view keeps the native name, which a script can reach only by index and with the
// receiver passed by hand, as in v['end'](v). Error texts use the native name for both.
TEST_F(LuaKiteAutoDirectorTest, EndIsEndToLuaOnTheDirectorAndEndOnTheView)
{
    const std::vector<LuaCase> cases = {
        {"return kt.Director['end'] == nil and kt.Director.endToLua ~= nil", "true"},
        {"return kt.GLView['end'] ~= nil and kt.GLView.endToLua == nil", "true"},
        {"return d:endToLua(1)", "error: kt.Director:end has wrong number of arguments: 1, was expecting 0 \n"},
        {"return kt.Director.endToLua(v)", "error: invalid arguments in function 'lua_kite_Director_end'"},
    };
    test::expectLuaCases(*lua, cases);
    // Neither refused call above may have reached the native function.
    EXPECT_FALSE(DirectorPeek::takePendingEnd());
    EXPECT_EQ("true", lua->eval("d:endToLua() == d"));
    // Taking the request also clears it, so the next check sees the effect of the view's call
    // alone.
    EXPECT_TRUE(DirectorPeek::takePendingEnd());

    // The view the Director shows is ended through the Director, never freed under it.
    EXPECT_EQ("true", lua->eval("v['end'](v) == v"));
    // Ending the view leaves its request with the Director, while the view itself stays open and
    // remains the one shown, as the next two checks confirm.
    EXPECT_TRUE(DirectorPeek::takePendingEnd());
    EXPECT_FALSE(view->ended);
    EXPECT_EQ(view, Director::getInstance()->getOpenGLView());
}

TEST_F(LuaKiteAutoDirectorTest, MatrixStacksTakeTheStackTypeAsANumber)
{
    // The rows build on one another: the matrix 1 to 16 loaded on stack 0 is what the later rows
    // read back. Lua counts from 1, so entry 16 is the last. Multiplying by the identity keeps
    // entry 4 at 4, and two pops on a stack with one matrix still leave that matrix. The reset at
    // the end brings back the identity, whose second entry is 0.
    const std::vector<LuaCase> cases = {
        {"d:loadIdentityMatrix(1); return d:getMatrix(1)", "{1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1}"},
        {"m = {}; for i = 1, 16 do m[i] = i end; d:loadMatrix(0, m); return d:getMatrix(0)",
         "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}"},
        // Unknown stack types: getMatrix answers the model-view top, the rest do nothing.
        {"return d:getMatrix(9)", "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}"},
        {"return d:pushMatrix(9) == d and d:loadIdentityMatrix(9) == d and d:popMatrix(9) == d", "true"},
        {"return d:getMatrix(0)[16]", "16"},
        // Fifteen entries are refused and change nothing; entries that are no number load as 0.
        {"return d:loadMatrix(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})",
         "error: invalid arguments in function 'lua_kite_Director_loadMatrix'"},
        {"return d:getMatrix(0)[15]", "15"},
        {"return d:loadMatrix(0, {1, 'x', {}, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}):getMatrix(0)",
         "{1,0,0,4,5,6,7,8,9,10,11,12,13,14,15,16}"},
        {"return d:multiplyMatrix(0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}):getMatrix(0)[4]", "4"},
        {"return d:getMatrix()", "error: kt.Director:getMatrix has wrong number of arguments: 0, was expecting 1 \n"},
        // Popping the last matrix of a stack leaves it in place.
        {"return d:popMatrix(0):popMatrix(0):getMatrix(0)[4]", "4"},
        {"return d:resetMatrixStack():getMatrix(0)[2]", "0"},
    };
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaKiteAutoDirectorTest, WindowSizeInPixelsFollowsTheContentScaleFactor)
{
    // Sets the window size directly, so that no view or resolution policy takes part: 480 x 320 at
    // a scale factor of 2 gives 960 x 640 pixels.
    DirectorAccess::setWinSize(Size(480, 320));
    EXPECT_EQ("960x640", lua->eval("probe('return d:setContentScaleFactor(2):getWinSizeInPixels()')"));
    EXPECT_EQ("2", lua->eval("d:getContentScaleFactor()"));
}

TEST_F(LuaKiteAutoDirectorTest, ViewCallsAnswerAndRefuseAsBound)
{
    // The design size of 960 x 640 is scaled alike on both axes; a viewport 256 wide means a
    // factor of 256 / 960. The zoom factor stays 1 after being set to 2, so this setter has no
    // effect on the test view. For the context attributes, select counts one returned value, and
    // that value is nil, which differs from returning nothing.
    const std::vector<LuaCase> cases = {
        {"return v:getFrameSize()", "256x256"},
        {"return v:setDesignResolutionSize(960, 640, 2) == v and v:getResolutionPolicy()", "2"},
        {"return {v:getDesignResolutionSize(), v:getVisibleSize(), d:getWinSize()}", "{960x640,960x640,960x640}"},
        {"return v:getScaleX() == v:getScaleY() and v:getViewPortRect().width", "256"},
        {"return v:getVisibleOrigin()", "0,0"},
        // The native answer, not the view.
        {"return v:setContentScaleFactor(2)", "false"},
        {"return v:getContentScaleFactor() .. ' ' .. v:getRetinaFactor() .. ' ' .. tostring(v:isRetinaDisplay())",
         "1 1 false"},
        {"return v:setViewName('main'):getViewName()", "main"},
        {"return v:setIMEKeyboardState(true):isOpenGLReady()", "true"},
        {"return v:swapBuffers():pollEvents():windowShouldClose()", "false"},
        {"return v:setFrameZoomFactor(2):getFrameZoomFactor()", "1"},
        {"return v:setCursorVisible(false) == v", "true"},
        {"return v:setFrameSize('a', 1)", "error: invalid arguments in function 'lua_kite_GLView_setFrameSize'"},
        {"return v:setScissorInPoints(0, 0, 10)",
         "error: kt.GLView:setScissorInPoints has wrong number of arguments: 3, was expecting 4 \n"},
        {"return kt.GLView.getFrameSize(d)", "error: invalid arguments in function 'lua_kite_GLView_getFrameSize'"},
        // The context attributes have no Lua form.
        {"return select('#', kt.GLView:getGLContextAttrs()) .. tostring(kt.GLView:getGLContextAttrs())", "1nil"},
        {"return kt.GLView:setGLContextAttrs({})",
         "error: invalid arguments in function 'lua_kite_GLView_setGLContextAttrs'"},
        {"return kt.GLView:setGLContextAttrs()",
         "error: kt.GLView:setGLContextAttrs has wrong number of arguments: 0, was expecting 1\n "},
    };
    test::expectLuaCases(*lua, cases);
    // The script side saw just the returned view, so these checks make sure that the keyboard,
    // swap and name calls reached the native object, the swap exactly once.
    EXPECT_TRUE(view->keyboardOpen);
    EXPECT_EQ(1, view->swaps);
    EXPECT_EQ("main", view->getViewName());
}

TEST_F(LuaKiteAutoDirectorTest, SceneCallsAnswerAndRefuseAsBound)
{
    // A scene made without a size takes the window size, 256 x 256 here. The two render rows show
    // that neither a nil renderer nor a receiver that is a plain node gets through to the native
    // call.
    const std::vector<LuaCase> cases = {
        {"s = kt.Scene:create(); return tolua.type(s)", "kt.Scene"},
        {"return s:getContentSize()", "256x256"},
        {"return kt.Scene:createWithSize({width = 10, height = 20}):getContentSize()", "10x20"},
        {"return kt.Scene:createWithSize()",
         "error: kt.Scene:createWithSize has wrong number of arguments: 0, was expecting 1\n "},
        {"return kt.Scene.create()", "error: kt.Scene:create has wrong number of arguments: -1, was expecting 0\n "},
        {"return kt.Scene:createWithSize(3)", "error: invalid arguments in function 'lua_kite_Scene_createWithSize'"},
        // No script can hold a renderer: render refuses nil.
        {"return s:render(nil)", "error: invalid arguments in function 'lua_kite_Scene_render'"},
        {"return kt.Scene.render(kt.Node:create(), nil)", "error: invalid arguments in function 'lua_kite_Scene_render'"},
    };
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaKiteAutoDirectorTest, AScriptRunsAndReplacesScenesAndReadsATouch)
{
    // Both scenes are retained because they must outlive the change of scenes: the script still
    // asks a whether it is running after b has replaced it. The single mainLoop at the end of the
    // chain starts the scene and draws one frame.
    ASSERT_EQ("", lua->run(R"lua(
        a = kt.Scene:create():retain()
        b = kt.Scene:create():retain()
        a:setName("A")
        b:setName("B")
        d:setClearColor({r = 1, g = 0, b = 0, a = 1}):runWithScene(a):mainLoop()
    )lua"));
    EXPECT_EQ("A true", lua->eval("d:getRunningScene():getName() .. ' ' .. tostring(a:isRunning())"));
    // The scenes are empty, so the middle of the view shows the clear colour itself: red at full
    // and blue at 0 in this frame, and the other way round after the replacement.
    auto pixel = GLTestContext::readPixel(GLTestContext::kWidth / 2, GLTestContext::kHeight / 2);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[2]);

    // The replacement is followed by a frame in the same chain, as the new scene takes over in the
    // main loop. After it b runs, a has stopped, and the Director has counted two frames.
    ASSERT_EQ("", lua->run("d:setClearColor({r = 0, g = 0, b = 1, a = 1}):replaceScene(b):mainLoop()"));
    EXPECT_EQ("B true false 2", lua->eval("d:getRunningScene():getName() .. ' ' .. tostring(b:isRunning()) .. ' ' "
                                          ".. tostring(a:isRunning()) .. ' ' .. d:getTotalFrames()"));
    pixel = GLTestContext::readPixel(GLTestContext::kWidth / 2, GLTestContext::kHeight / 2);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[2]);

    // A finger on the view reaches a listener of the running scene, which
    // hands the touch and its event to the script.
    ASSERT_EQ("", lua->run(R"lua(
        seen = {}
        function onTouch(touch, event)
            seen[#seen + 1] = show(touch:getLocation()) .. " " .. event:getEventCode() .. " "
                .. tostring(event:getCurrentTarget() == d:getRunningScene())
        end
    )lua"));
    lua_State* L = lua->state();
    auto* listener = EventListenerTouchOneByOne::create();
    // Asks for no result from the script, so a call that succeeds leaves the Lua stack as it was.
    // Returning true claims the touch for this listener.
    listener->onTouchBegan = [L](Touch* touch, Event* event) {
        lua_getglobal(L, "onTouch");
        object_to_luaval<Ref>(L, "kt.Touch", touch);
        object_to_luaval<Ref>(L, "kt.Event", event);
        EXPECT_EQ(0, lua_pcall(L, 2, 0, 0)) << lua_tostring(L, -1);
        return true;
    };
    Scene* running = Director::getInstance()->getRunningScene();
    // Bound to the running scene, which therefore becomes the event's current target; the script
    // compares the two.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, running);
    // One finger, so the three arrays have one entry to match the count of 1. The number 7 is the
    // platform's id for the finger, and the end call must repeat it to mean the same touch.
    intptr_t ids[] = {7};
    float xs[] = {10};
    float ys[] = {20};
    view->handleTouchesBegin(1, ids, xs, ys);
    view->handleTouchesEnd(1, ids, xs, ys);
    // The view point (10, 20) in GL coordinates of the three-dimensional projection.
    const Vec2 gl = Director::getInstance()->convertToGL(Vec2(10, 20));
    char expected[64];
    snprintf(expected, sizeof expected, "{%g,%g 0 true}", static_cast<double>(gl.x), static_cast<double>(gl.y));
    // The list must hold a single entry, since the listener reacts to the start of the touch and
    // not to its end. The 0 is the event code of the start.
    EXPECT_EQ(expected, lua->eval("show(seen)"));

    // Gives back the references taken by the two retain calls at the start.
    ASSERT_EQ("", lua->run("a:release(); b:release()"));
}

TEST_F(LuaKiteAutoDirectorTest, AFrameAskedForInsideAFrameIsIgnored)
{
    // Runs the first frame, so the frame count stands at 1 before the nested calls are tried.
    ASSERT_EQ("", lua->run("a = kt.Scene:create():retain(); d:runWithScene(a):mainLoop()"));
    Director* director = Director::getInstance();
    Scheduler* scheduler = director->getScheduler();
    // A script that an update calls asks for frames and even for the end.
    int calls = 0;
    // A start value that differs from the empty text of a successful run, so a callback that was
    // not called fails the check below.
    std::string error = "not called";
    // The nested script runs on the first call alone. If one of its frame calls did start a frame,
    // the scheduler would call this function again and the count would pass 1. The main loops
    // after endToLua must not carry out the end either, because the Director is still in the
    // middle of its own frame.
    scheduler->schedulePerFrame(
        [&](float) {
            if (calls++ == 0)
                error = lua->run("d:drawScene(); d:endToLua(); d:mainLoop(); d:mainLoop()");
        },
        &calls, 0, false);
    static_cast<DisplayLinkDirector*>(director)->mainLoop();
    // The callback refers to locals of this function, so it has to leave the scheduler before they
    // go out of scope.
    scheduler->unscheduleUpdate(&calls);
    EXPECT_EQ("", error);
    EXPECT_EQ(director, Director::getInstance());
    // One frame from the start and one from the outer main loop; the nested drawScene and mainLoop
    // calls add none.
    EXPECT_EQ(2u, director->getTotalFrames());
    EXPECT_EQ(1, calls);
    // The request to end is kept although no nested loop acted on it. It is cleared here, so the
    // Director stays as it is until TearDown purges it.
    EXPECT_TRUE(DirectorPeek::takePendingEnd());
    ASSERT_EQ("", lua->run("a:release()"));
}

// Looks up each class by its type_info name and by its plain name, and expects the same Lua type
// from both. The script rows then test the bases by calling inherited functions.
TEST_F(LuaKiteAutoDirectorTest, ClassesAreRegisteredUnderTheirNamesAndBases)
{
    struct Entry
    {
        const char* rtti;
        const char* className;
        const char* luaType;
    };
    // Three type_info names are written out with their length prefixes, as in 5 for Scene and 8
    // for Director. This is the naming scheme of GCC and Clang, and these rows hold only under it.
    const Entry entries[] = {
        {typeid(Console).name(), "Console", "kt.Console"},
        {typeid(Texture2D).name(), "Texture2D", "kt.Texture2D"},
        {typeid(Touch).name(), "Touch", "kt.Touch"},
        {typeid(Event).name(), "Event", "kt.Event"},
        {typeid(EventTouch).name(), "EventTouch", "kt.EventTouch"},
        {typeid(EventKeyboard).name(), "EventKeyboard", "kt.EventKeyboard"},
        {"N4kite5SceneE", "Scene", "kt.Scene"},
        {"N4kite6GLViewE", "GLView", "kt.GLView"},
        {"N4kite8DirectorE", "Director", "kt.Director"},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.luaType, findLuaTypeForRtti(e.rtti)) << e.className;
        EXPECT_EQ(e.luaType, findLuaTypeForClass(e.className)) << e.className;
    }
    // Calling a base function through its class table shows whether an object counts as that base.
    // The view passes as a kt.Ref and the Director does not, so scripts cannot ask the Director
    // for a reference count. A touch event is likewise refused as a kt.Node.
    const std::vector<LuaCase> cases = {
        // Bases as registered: the events below kt.Event, the scene below kt.Node, the Director below nothing.
        {"return kt.EventKeyboard:new(6, false):stopPropagation():isStopped()", "true"},
        {"return kt.Scene:create():getReferenceCount() > 0", "true"},
        {"return kt.Ref.getReferenceCount(d)", "error: invalid arguments in function 'lua_kite_Ref_getReferenceCount'"},
        {"return kt.Ref.getReferenceCount(v) > 0", "true"},
        {"return kt.Node.getTag(kt.EventTouch:new())", "error: invalid arguments in function 'lua_kite_Node_getTag'"},
    };
    test::expectLuaCases(*lua, cases);
}

} // namespace
