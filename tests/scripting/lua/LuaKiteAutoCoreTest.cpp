// The script side of Console, Texture2D, Touch and the events: what each call
// returns, the error each bad call raises, the renamed touch-id getter, text
// textures drawn from a script, and an event read by a script during its
// dispatch.

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/events/Touch.h"
#include "kite/renderer/Texture2D.h"
#include "tests/scripting/lua/LuaBindingCases.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kite;
using test::LuaCase;

namespace {

// Gives each test a GL context, a Director with a view, and its own Lua state. Script globals
// therefore last from row to row within a test but not into the next test, while the Director and
// the texture default are shared by the process and need care.
class LuaKiteAutoCoreTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        // Saved before a script can run, because the default alpha format is a static of Texture2D
        // that the texture test changes several times. TearDown puts it back, so that text
        // rendered by later tests is not affected.
        savedFormat = Texture2D::getDefaultAlphaPixelFormat();
        lua = std::make_unique<test::LuaTestHarness>();
        test::defineLuaProbe(*lua);
    }

    // The Lua state goes first, then the pool drops the objects that the scripts and the test left
    // in it. The base fixture comes last, so textures destroyed by these two steps still have
    // their GL context.
    void TearDown() override
    {
        lua.reset();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Texture2D::setDefaultAlphaPixelFormat(savedFormat);
        GLTestFixture::TearDown();
    }

    // Writes a point the way the script side shows one, for example "10,20", so that values
    // computed natively can be compared with script results as text.
    static std::string point(const Vec2& p)
    {
        char text[64];
        snprintf(text, sizeof text, "%g,%g", static_cast<double>(p.x), static_cast<double>(p.y));
        return text;
    }

    Texture2D::PixelFormat savedFormat = Texture2D::PixelFormat::AUTOMATIC;
    std::unique_ptr<test::LuaTestHarness> lua;
};

TEST_F(LuaKiteAutoCoreTest, TextureCallsAnswerAndRefuseAsBound)
{
    // The texture is kept in a global because the rows below work on the same object. They must
    // run in the listed order, as setters change what later rows read.
    ASSERT_EQ("", lua->run("t = kt.Texture2D:new()"));
    // A row such as "setMaxS(0.5) == t and t:getMaxS()" checks two things: it yields 0.5 only if
    // the setter returned its receiver, and false otherwise. For overloaded functions the error
    // names one expected count even when another form exists, so a text in place of a format
    // number reads "1, was expecting 0". Rows that set the default format change process state,
    // which the fixture restores.
    const std::vector<LuaCase> cases = {
        // An empty texture: no GL name, no size, no program, no format name.
        {"return t:getName()", "0"},
        {"return t:getPixelsWide() + t:getPixelsHigh()", "0"},
        {"return t:getGLProgram()", "nil"},
        {"return t:getStringForFormat()", "nil"},
        {"return t:getContentSize()", "0x0"},
        // Bits per pixel: the texture's own format (automatic), a named one, and numbers naming none.
        {"return t:getBitsPerPixelForFormat()", "0"},
        {"return t:getBitsPerPixelForFormat(2)", "32"},
        {"return t:getBitsPerPixelForFormat(0)", "0"},
        {"return t:getBitsPerPixelForFormat(-1)", "0"},
        {"return t:getBitsPerPixelForFormat(4000)", "0"},
        {"return t:getBitsPerPixelForFormat('x')",
         "error: kt.Texture2D:getBitsPerPixelForFormat has wrong number of arguments: 1, was expecting 0 \n"},
        {"return t:getBitsPerPixelForFormat(1, 2)",
         "error: kt.Texture2D:getBitsPerPixelForFormat has wrong number of arguments: 2, was expecting 0 \n"},
        // A nil image is a failed init, not an error; anything else that is no image matches no candidate.
        {"return t:initWithImage(nil)", "false"},
        {"return t:initWithImage(nil, 2)", "false"},
        {"return t:initWithImage()",
         "error: kt.Texture2D:initWithImage has wrong number of arguments: 0, was expecting 1 \n"},
        {"return t:initWithImage(t, 2)",
         "error: kt.Texture2D:initWithImage has wrong number of arguments: 2, was expecting 1 \n"},
        {"return t:initWithString('x')",
         "error: kt.Texture2D:initWithString has wrong number of arguments: 1, was expecting 3 \n"},
        {"return t:initWithString('x', 'DejaVuSans', {})",
         "error: kt.Texture2D:initWithString has wrong number of arguments: 3, was expecting 3 \n"},
        {"return t:initWithString('x', 'DejaVuSans', 12, {}, 1, 0, 0)",
         "error: kt.Texture2D:initWithString has wrong number of arguments: 7, was expecting 3 \n"},
        {"return t:initWithString('', 'DejaVuSans', 12)", "false"},
        // Setters return the texture.
        {"return t:setMaxS(0.5) == t and t:getMaxS()", "0.5"},
        {"return t:setMaxT('1.25'):getMaxT()", "1.25"},
        {"return t:setMaxT('x')", "error: invalid arguments in function 'lua_kite_Texture2D_setMaxT'"},
        {"return t:setGLProgram(nil) == t", "true"},
        {"return t:setGLProgram(kt.Touch:new())",
         "error: invalid arguments in function 'lua_kite_Texture2D_setGLProgram'"},
        {"return t:drawInRect({x = 0, y = 0, width = 8, height = 8}) == t", "true"},
        {"return t:drawAtPoint(5)", "error: invalid arguments in function 'lua_kite_Texture2D_drawAtPoint'"},
        {"return kt.Texture2D.getName(kt.Touch:new())",
         "error: invalid arguments in function 'lua_kite_Texture2D_getName'"},
        {"return kt.Texture2D:new(1)", "error: kt.Texture2D:Texture2D has wrong number of arguments: 1, was expecting 0 \n"},
        // Statics on the class table: a void one returns the table, so calls chain.
        {"return kt.Texture2D:setDefaultAlphaPixelFormat(8):getDefaultAlphaPixelFormat()", "8"},
        {"return kt.Texture2D:setDefaultAlphaPixelFormat(2) == kt.Texture2D", "true"},
        // Formats no converter makes leave text in the format it was rendered in.
        {"kt.Texture2D:setDefaultAlphaPixelFormat(9999); local u = kt.Texture2D:new(); "
         "return tostring(u:initWithString('x', 'DejaVuSans', 12)) .. ' ' .. u:getPixelFormat()",
         "true 2"},
        {"kt.Texture2D:setDefaultAlphaPixelFormat(10); local u = kt.Texture2D:new(); "
         "return tostring(u:initWithString('x', 'DejaVuSans', 12)) .. ' ' .. u:getPixelFormat()",
         "true 2"},
        {"return kt.Texture2D:setDefaultAlphaPixelFormat()",
         "error: kt.Texture2D:setDefaultAlphaPixelFormat has wrong number of arguments: 0, was expecting 1\n "},
    };
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaKiteAutoCoreTest, AnEmptyTextureDrawsNothingAndATextTextureDrawsWhereAligned)
{
    // Viewport and projection together make one unit equal one pixel, with the origin at the lower
    // left. A texture of 128 x 64 drawn at (0, 0) thus covers columns 0 to 127 and rows 0 to 63,
    // the area that ink reads.
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    Director* director = Director::getInstance();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1, 1, &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    // With these factors the source replaces what is in the frame buffer, so the colours of the
    // text are not mixed with the background.
    GL::blendFunc(GL_ONE, GL_ZERO);

    // The rows of the 128 x 64 box that hold ink, bottom-up, and its columns.
    auto ink = [] {
        // Four bytes per pixel, so the red byte of column 3 in row 2 is at (2 * 128 + 3) * 4 =
        // 1036. The limit of 128 leaves out the faint edge pixels of the glyphs.
        const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, 128, 64);
        // The start values lie outside the box on the far side, so the first inked pixel replaces
        // all four. If nothing was drawn they stay as they are, and a right edge of -1 means no
        // ink.
        int left = 999, right = -1, bottom = 999, top = -1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                if (pixels[(static_cast<size_t>(y) * 128 + x) * 4] > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::min(bottom, y);
                    top = std::max(top, y);
                }
        return std::array<int, 4> {left, right, bottom, top};
    };
    // Clears to black and lets a script make a texture, run the given init expression on it and
    // draw it at the origin. The result is the init's answer and the size, such as "true 128x64".
    // The inner script stands in long brackets, so init may hold quotes but not two closing square
    // brackets in a row.
    auto draw = [&](const std::string& init) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return lua->eval("probe([[local t = kt.Texture2D:new(); local ok = " + init
                         + "; t:drawAtPoint({x = 0, y = 0}); return tostring(ok) .. ' ' .. show(t:getContentSize())]])");
    };

    EXPECT_EQ("nil 0x0", draw("nil"));
    EXPECT_EQ(-1, ink()[1]) << "an empty texture drew";

    // Three arguments: fitted to the text, as the native call with its defaults.
    Texture2D native;
    // The size of fitted text depends on the font rasteriser, so the expected value is measured
    // with a native call instead of being written down.
    ASSERT_TRUE(native.initWithString("Kite", "DejaVuSans", 20));
    char fitted[64];
    snprintf(fitted, sizeof fitted, "true %dx%d", native.getPixelsWide(), native.getPixelsHigh());
    EXPECT_EQ(fitted, draw("t:initWithString('Kite', 'DejaVuSans', 20)"));

    // Four: the box, text centred across and at the top; six: right and bottom.
    EXPECT_EQ("true 128x64", draw("t:initWithString('Kite', 'DejaVuSans', 20, {width = 128, height = 64})"));
    const auto centreTop = ink();
    // Stops the test if there is no ink, since the start values would give a meaningless middle of
    // (999 - 1) / 2 = 499.
    ASSERT_GE(centreTop[1], 0);
    // Half of the 128 columns is 64; the tolerance of 4 allows for uneven glyph margins. The next
    // check wants the highest ink in row 52 or above, that is, within the top 12 of the 64 rows.
    EXPECT_NEAR(64, (centreTop[0] + centreTop[1]) / 2.0, 4);
    EXPECT_GE(centreTop[3], 52);
    EXPECT_EQ("true 128x64", draw("t:initWithString('Kite', 'DejaVuSans', 20, {width = 128, height = 64}, 2, 2)"));
    const auto rightBottom = ink();
    // The same text must now reach column 118 or beyond out of 127, and row 12 or below. The
    // limits leave room for the space that a font keeps around its glyphs.
    EXPECT_GE(rightBottom[1], 118);
    EXPECT_LE(rightBottom[2], 12);
    EXPECT_EQ("true 128x64", draw("t:initWithString('Kite', 'DejaVuSans', 20, {width = 128, height = 64}, 0)"));
    const auto leftTop = ink();
    EXPECT_LE(leftTop[0], 6);
    EXPECT_GE(leftTop[3], 52);

    // A live texture: named, described, and back to no name once released.
    const std::vector<LuaCase> cases = {
        {"u = kt.Texture2D:new(); return u:initWithString('Kite', {fontName = 'DejaVuSans', fontSize = 20})", "true"},
        {"return u:getName() > 0", "true"},
        {"return u:getStringForFormat() .. ' ' .. u:getBitsPerPixelForFormat()", "RGBA8888 32"},
        {"return u:hasPremultipliedAlpha() and not u:hasMipmaps()", "true"},
        {"return type(u:getDescription())", "string"},
        {"return u:releaseGLTexture():getName()", "0"},
    };
    // The global u keeps the same texture through these rows. The release has to stay last, as it
    // takes away the GL name that the second row checks for.
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaKiteAutoCoreTest, TouchReportsItsPointsAndIsReadByGetIdOnly)
{
    Director* director = Director::getInstance();
    // Expected values come from the Director's own conversion, because the result depends on its
    // projection and window size. The delta is the difference of two converted points, 5 units
    // apart in view coordinates.
    const std::string delta = point(director->convertToGL(Vec2(15, 20)) - director->convertToGL(Vec2(10, 20)));
    const std::string glStart = point(director->convertToGL(Vec2(10, 20)));
    // The first setTouchInfo makes current, previous and start point the same, so the delta is
    // 0,0. The second moves the current point to 15,20, turns 10,20 into the previous one and
    // leaves the start untouched. Errors still name the getter getID, although scripts have to
    // call it getId.
    const std::vector<LuaCase> cases = {
        {"t = kt.Touch:new(); return t:getId()", "0"},
        {"return t:getLocationInView()", "0,0"},
        {"return t:setTouchInfo(1, 10, 20) == t", "true"},
        {"return {t:getId(), t:getLocationInView(), t:getPreviousLocationInView(), t:getStartLocationInView(), "
         "t:getDelta()}",
         "{1,10,20,10,20,10,20,0,0}"},
        {"t:setTouchInfo(1, 15, 20); return {t:getLocationInView(), t:getPreviousLocationInView(), "
         "t:getStartLocationInView()}",
         "{15,20,10,20,10,20}"},
        {"return t:getDelta()", delta},
        {"return t:getStartLocation()", glStart},
        // The native name of the id getter is not in the class table.
        {"return kt.Touch.getID == nil and t.getID == nil and kt.Touch.getId ~= nil", "true"},
        {"return t:getId(5)", "error: kt.Touch:getID has wrong number of arguments: 1, was expecting 0 \n"},
        {"return t:setTouchInfo(1, 2)", "error: kt.Touch:setTouchInfo has wrong number of arguments: 2, was expecting 3 \n"},
        {"return t:setTouchInfo('a', 1, 2)", "error: invalid arguments in function 'lua_kite_Touch_setTouchInfo'"},
        {"return kt.Touch.getLocation(kt.EventTouch:new())",
         "error: invalid arguments in function 'lua_kite_Touch_getLocation'"},
    };
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaKiteAutoCoreTest, EventsCarryTypeStopAndCodes)
{
    // The first row expects two entries from three calls, because a current target of nil adds
    // nothing at the end of a Lua table. The stopped flag and the event code are kept in e from
    // row to row.
    const std::vector<LuaCase> cases = {
        {"e = kt.EventTouch:new(); return {e:getType(), e:getEventCode(), e:getCurrentTarget()}", "{0,0}"},
        {"return e:isStopped()", "false"},
        {"return e:stopPropagation() == e and e:isStopped()", "true"},
        {"return e:setEventCode(3):getEventCode()", "3"},
        // Numbers for enumerations pass on as they are.
        {"return e:setEventCode(77):getEventCode()", "77"},
        {"return e:setEventCode('x')", "error: invalid arguments in function 'lua_kite_EventTouch_setEventCode'"},
        {"return kt.EventKeyboard:new(6, true):getType()", "1"},
        {"return kt.EventKeyboard:new(6)",
         "error: kt.EventKeyboard:EventKeyboard has wrong number of arguments: 1, was expecting 2 \n"},
        {"return kt.Event.new == nil and kt.Event.isStopped ~= nil", "true"},
        {"return kt.Event.isStopped(kt.Touch:new())", "error: invalid arguments in function 'lua_kite_Event_isStopped'"},
        {"return kt.EventTouch:new(1)", "error: kt.EventTouch:EventTouch has wrong number of arguments: 1, was expecting 0 \n"},
    };
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaKiteAutoCoreTest, AScriptReadsTheTouchAndTheEventBeingDispatched)
{
    // A native listener hands each touch and its event to the script, which
    // reads them and stops the event, so the listener after it sees nothing.
    ASSERT_EQ("", lua->run(R"lua(
        seen = {}
        function onTouch(touch, event)
            seen[#seen + 1] = string.format("%d %s %d %s", touch:getId(), show(touch:getLocationInView()),
                event:getEventCode(), tostring(event:getCurrentTarget() == target))
            event:stopPropagation()
            return true
        end
    )lua"));
    Node* node = Node::create();
    lua_State* L = lua->state();
    // Pushes the node onto the Lua stack; the next call pops it again into the global that onTouch
    // compares with the event's target.
    object_to_luaval<Node>(L, "kt.Node", node);
    lua_setglobal(L, "target");

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    auto* forward = EventListenerTouchOneByOne::create();
    // Calls the script function with the touch and its event, and passes on its result as the
    // claim on the touch. The event is pushed under the base name kt.Event, yet the script calls
    // getEventCode, a function of kt.EventTouch, so the push has to find the object's actual
    // class.
    forward->onTouchBegan = [L](Touch* touch, Event* event) {
        lua_getglobal(L, "onTouch");
        object_to_luaval<Ref>(L, "kt.Touch", touch);
        object_to_luaval<Ref>(L, "kt.Event", event);
        // The call pops the function and both arguments and leaves one value: the result, or the
        // error text if the script failed. The message prints that text, and the single pop below
        // balances the stack in either case.
        EXPECT_EQ(0, lua_pcall(L, 2, 1, 0)) << lua_tostring(L, -1);
        const bool claimed = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return claimed;
    };
    // Counts the touches that reach the second listener. The listener holds a reference to this
    // local, so it has to be removed before the test returns.
    int later = 0;
    auto* after = EventListenerTouchOneByOne::create();
    after->onTouchBegan = [&later](Touch*, Event*) { return ++later > 0; };
    // Added first on purpose of the order check: its positive priority still places it behind the
    // scene-graph listener, so a count of 0 shows that the event was stopped.
    dispatcher->addEventListenerWithFixedPriority(after, 10);
    dispatcher->addEventListenerWithSceneGraphPriority(forward, node);
    // The node belongs to no scene that would enter it, so the test does this by hand to let its
    // listener take part, and undoes it with onExit below.
    node->onEnter();

    // Made with new, so the test owns one reference. It is given up at the very end, after the
    // dispatch and the removal of the listeners.
    auto* touch = new Touch();
    touch->setTouchInfo(3, 40, 50);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({touch});
    dispatcher->dispatchEvent(&event);

    // One entry for one touch: id 3, the view point 40,50, event code 0 for BEGAN, and true for
    // the node as current target.
    EXPECT_EQ("{3 40,50 0 true}", lua->eval("show(seen)"));
    EXPECT_EQ(0, later);

    // The dispatcher belongs to the Director and outlives this test. The listeners must go now,
    // because one uses the Lua state that TearDown closes and the other a local of this function.
    node->onExit();
    dispatcher->removeEventListener(after);
    dispatcher->removeEventListenersForTarget(node);
    touch->release();
}

TEST_F(LuaKiteAutoCoreTest, ReleasedObjectsFailEveryReceiverTest)
{
    // The added retain gives each object a reference held for the script besides the one in the
    // pool. Otherwise clearing the pool would already destroy them.
    ASSERT_EQ("", lua->run("t = kt.Touch:new():retain(); e = kt.EventTouch:new():retain()"));
    // Only the scripts' references are left once the pool lets go.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The count of 1 shows that the script's reference is the last one, so the release in the
    // second row destroys both objects while t and e still exist in Lua. The later rows then use
    // these emptied boxes as receivers. The errors name the class that declares the function, so
    // isStopped on a touch event reports kt.Event's function.
    const std::vector<LuaCase> cases = {
        {"return t:getReferenceCount()", "1"},
        {"t:release(); e:release(); return boxIsNull(t) and boxIsNull(e)", "true"},
        {"return t:getId()", "error: invalid arguments in function 'lua_kite_Touch_getID'"},
        {"return t:setTouchInfo(1, 2, 3)", "error: invalid arguments in function 'lua_kite_Touch_setTouchInfo'"},
        {"return e:isStopped()", "error: invalid arguments in function 'lua_kite_Event_isStopped'"},
        {"return e:getEventCode()", "error: invalid arguments in function 'lua_kite_EventTouch_getEventCode'"},
    };
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaKiteAutoCoreTest, ConsoleListensStopsAndRefusesBadArguments)
{
    // The order matters: a bad bind address makes listening fail, a loopback address lets it
    // succeed, and a second call is refused because the console already listens. Port 0 asks the
    // system for a free port, so the test does not collide with other programs. The stop must come
    // before the descriptor rows, which would otherwise meet a console that is still listening.
    const std::vector<LuaCase> cases = {
        {"c = kt.Director:getInstance():getConsole(); return tolua.type(c)", "kt.Console"},
        {"return c:setBindAddress('not an address'):listenOnTCP(0)", "false"},
        {"return c:setBindAddress('127.0.0.1'):listenOnTCP(0)", "true"},
        {"return c:listenOnTCP(0)", "false"},
        {"return c:log('hello') == c", "true"},
        {"return c:stop() == c", "true"},
        {"return c:listenOnFileDescriptor(-1)", "false"},
        // Standard input is no listening socket: refused, not served.
        {"return c:listenOnFileDescriptor(0)", "false"},
        {"return c:listenOnTCP('x')", "error: invalid arguments in function 'lua_kite_Console_listenOnTCP'"},
        {"return c:setBindAddress()", "error: kt.Console:setBindAddress has wrong number of arguments: 0, was expecting 1 \n"},
        {"return c:log({})", "error: invalid arguments in function 'lua_kite_Console_log'"},
    };
    test::expectLuaCases(*lua, cases);
}

} // namespace
