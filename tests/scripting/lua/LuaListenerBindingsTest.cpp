// Script event listeners driven frame by frame: keys dispatched through the
// Director's dispatcher, touches injected through the view, mouse, custom
// and acceleration events; clones and the lifetimes of listeners and of
// their Lua functions.

#include "kite/base/AutoreleasePool.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventCustom.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventListener.h"
#include "kite/scripting/lua/events/LuaEventListenerCustom.h"
#include "tests/scripting/lua/LuaEventTestSupport.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace kite;
using test::LuaCase;

namespace {

using HT = ScriptHandlerMgr::HandlerType;

// Adds to the event fixture a log kept in Lua and helpers that look at both sides of a listener:
// the handler id stored for the native object, and the function the Lua state keeps under that id.
// A test reads an id with handlerOf while the listener lives and can ask hasFunction about it
// later, when the listener is gone.
class LuaListenerBindingsTest : public test::LuaEventFixture
{
protected:
    void SetUp() override
    {
        test::LuaEventFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be tested here before lua is used.
        if (HasFatalFailure())
            return;
        // note(...) records one line of what the handlers saw; heard() takes them.
        ASSERT_EQ("", lua->run(R"lua(
            notes = {}
            function note(...) notes[#notes + 1] = table.concat({...}, " ") end
            function heard() local s = table.concat(notes, "; ") notes = {} return s end
        )lua"));
    }

    // The handler id registered for the listener a global holds.
    int handlerOf(const char* global, HT type)
    {
        // The global must still hold a living object, so ids are read before the frame that frees
        // the listener. An object without a function of this type gives 0.
        return ScriptHandlerMgr::getInstance()->getObjectHandler(this->global<Ref>(global, "kt.Ref"), type);
    }

    // Whether a handler id still stands for a function.
    bool hasFunction(int handler)
    {
        lua_State* L = lua->state();
        // Leaves one value on the stack whether or not the id is known, so the single pop below
        // restores the stack in both cases.
        toluafix_get_function_by_refid(L, handler);
        const bool found = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return found;
    }

    // How many functions the state holds under handler ids.
    int functionCount()
    {
        lua_State* L = lua->state();
        lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
        // Replaces the name just pushed by the table stored under it, so one slot is in use when
        // the walk starts.
        lua_rawget(L, LUA_REGISTRYINDEX);
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            // Only the value is popped: lua_next needs the key to find the next entry. After the
            // last entry it has taken the key too, and just the table is left for the final pop.
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return count;
    }

    // Sends the press to all listeners before the release, so with two listeners the log shows
    // both presses and then both releases. The events are stack objects and end with this call.
    static void pressKey(EventKeyboard::KeyCode code)
    {
        EventKeyboard down(code, true);
        EventKeyboard up(code, false);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&down);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&up);
    }

    // One finger put on the view at (x, y), moved by one point and lifted.
    void tap(float x, float y)
    {
        // The finger id handed to the view is 1, but it is not the id scripts read: the touch test
        // expects touch:getId() to be 0.
        intptr_t ids[] = {1};
        float xs[] = {x};
        float ys[] = {y};
        view->handleTouchesBegin(1, ids, xs, ys);
        // The move and the lift share the shifted x: tap(10, 20) begins at (10, 20), then moves to
        // and ends at (11, 20).
        xs[0] += 1;
        view->handleTouchesMove(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
    }
};

// Runs small scripts against the binding functions themselves: the classes they create, the
// results they return and the errors they raise for a wrong count or a wrong object. No event is
// dispatched here.
TEST_F(LuaListenerBindingsTest, FunctionsAnswerAndRefuseAsWritten)
{
    ASSERT_EQ("", lua->run("function f() end"));
    // Each case pairs a script with the text of its result, where a raised error reads as "error:
    // " and its message. The counts in the messages leave out the object before the colon, so
    // registerScriptHandler(f) counts as 1. One function is enough for checkAvailable: the
    // listener given only type 39 clones to an available one.
    const std::vector<LuaCase> cases = {
        {R"(return {tolua.type(kt.EventListenerKeyboard:create()), tolua.type(kt.EventListenerTouchOneByOne:create()),
                    tolua.type(kt.EventListenerTouchAllAtOnce:create()), tolua.type(kt.EventListenerMouse:create()),
                    tolua.type(kt.EventListenerCustom:create("a", f)), tolua.type(kt.EventListenerAcceleration:create(f))})",
         "{kt.EventListenerKeyboard,kt.EventListenerTouchOneByOne,kt.EventListenerTouchAllAtOnce,kt.EventListenerMouse,"
         "kt.EventListenerCustom,kt.EventListenerAcceleration}"},
        {"return select('#', kt.EventListenerKeyboard:create():registerScriptHandler(f, 38))", "0"},
        {"return tolua.type(kt.EventListenerMouse:create():clone())", "kt.EventListenerMouse"},
        // A clone of a listener without functions has no callbacks.
        {R"(return {kt.EventListenerKeyboard:create():clone():checkAvailable(),
                    kt.EventListenerTouchOneByOne:create():clone():checkAvailable(),
                    kt.EventListenerTouchAllAtOnce:create():clone():checkAvailable()})",
         "{false,false,false}"},
        {"local k = kt.EventListenerKeyboard:create() k:registerScriptHandler(f, 39) return k:clone():checkAvailable()",
         "true"},
        // A type of another class sets nothing.
        {"local k = kt.EventListenerKeyboard:create() k:registerScriptHandler(f, 40) return k:checkAvailable()", "false"},
        {"return kt.EventListenerKeyboard:create(1)",
         "error: kt.EventListenerKeyboard:create has wrong number of arguments: 1, was expecting 0\n"},
        {"return kt.EventListenerTouchOneByOne:create():registerScriptHandler(f)",
         "error: kt.EventListenerTouchOneByOne:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n"},
        {"return kt.EventListenerTouchAllAtOnce:create():clone(f)",
         "error: kt.EventListenerTouchAllAtOnce:clone has wrong number of arguments: 1, was expecting 0\n"},
        {"return kt.EventListenerMouse:create():registerScriptHandler(f, 48, 1)",
         "error: kt.EventListenerMouse:registerScriptHandler has wrong number of arguments: 3, was expecting 2\n"},
        {"return kt.EventListenerCustom:create('a')",
         "error: kt.EventListenerCustom:create has wrong number of arguments: 1, was expecting 2\n"},
        {"return kt.EventListenerAcceleration:create()",
         "error: kt.EventListenerAcceleration:create has wrong number of arguments: 0, was expecting 1\n"},
        {"return kt.EventListenerKeyboard.registerScriptHandler(kt.EventListenerMouse:create(), f, 38)",
         "error: invalid arguments in function 'tolua_kite_EventListenerKeyboard_registerScriptHandler'"},
        {"return kt.EventListenerTouchOneByOne.clone(kt.EventListenerTouchAllAtOnce:create())",
         "error: invalid arguments in function 'tolua_kite_EventListenerTouchOneByOne_clone'"},
        // Hostile arguments read as the defaults.
        {"return kt.EventListenerCustom:create({}, f):checkAvailable()", "true"},
        {"local m = kt.EventListenerMouse:create() m:registerScriptHandler(f, 0/0) m:registerScriptHandler(f, 1e300) "
         "return 'no crash'",
         "no crash"},
    };
    test::expectLuaCases(*lua, cases);

    // A type of another class keeps no function.
    const int before = functionCount();
    // Types 40 and 38 are served by the touch and keyboard listeners in the tests below. If the
    // mouse listener stored the function before refusing the type, an entry would stay in the
    // mapping and raise the count.
    ASSERT_EQ("", lua->run("local m = kt.EventListenerMouse:create() m:registerScriptHandler(f, 40) "
                           "m:registerScriptHandler(f, 38) m:registerScriptHandler(f, 52)"));
    // No frame runs between the two counts, so a function kept by the listener could not have been
    // released again unnoticed.
    EXPECT_EQ(before, functionCount());
}

// Follows a listener and its clone through four stages: both called, the source freed, the clone
// called alone, and one of the clone's functions replaced.
TEST_F(LuaListenerBindingsTest, AKeyboardCloneCallsTheSameFunctionsAndOutlivesItsSource)
{
    // Type 38 notes a press and 39 a release. The source has priority 1 and the clone 2, and both
    // note the same text, so a doubled entry means that both were called.
    ASSERT_EQ("", lua->run(R"lua(
        k = kt.EventListenerKeyboard:create()
        k:registerScriptHandler(function(code, event) note("pressed", code, tolua.type(event)) end, 38)
        k:registerScriptHandler(function(code, event) note("released", code) end, 39)
        c = k:clone()
        disp:addEventListenerWithFixedPriority(k, 1):addEventListenerWithFixedPriority(c, 2)
    )lua"));
    // Scripts receive the key code as a plain number, so the expected text is built from the
    // number and not from the enumerator's name.
    const int a = static_cast<int>(EventKeyboard::KeyCode::KEY_A);
    const std::string pressedA = "pressed " + std::to_string(a) + " kt.EventKeyboard";
    const std::string releasedA = "released " + std::to_string(a);
    pressKey(EventKeyboard::KeyCode::KEY_A);
    EXPECT_EQ(pressedA + "; " + pressedA + "; " + releasedA + "; " + releasedA, lua->eval("heard()"));

    // The clone owns its own ids for the same functions.
    const int sourcePressed = handlerOf("k", HT::EVENT_KEYBOARD_PRESSED);
    const int clonePressed = handlerOf("c", HT::EVENT_KEYBOARD_PRESSED);
    // Zero would mean that the clone had no function registered under its own object.
    EXPECT_NE(0, clonePressed);
    // With a shared id, freeing the source would release the function the clone still needs.
    EXPECT_NE(sourcePressed, clonePressed);

    // The source leaves the dispatcher and dies at the end of the frame; its
    // box is emptied and its ids released.
    ASSERT_EQ("", lua->run("disp:removeEventListener(k)"));
    // Ends the frame, which drops the reference create left in the autorelease pool. The
    // dispatcher has already let go of the source, so nothing else keeps it alive.
    frame();
    EXPECT_EQ("true", lua->eval("boxIsNull(k)"));
    EXPECT_FALSE(hasFunction(sourcePressed));
    // The function itself is the same for both ids; releasing one id must not take it away from
    // the other.
    EXPECT_TRUE(hasFunction(clonePressed));
    pressKey(EventKeyboard::KeyCode::KEY_A);
    // One press and one release instead of two of each: only the clone is left to answer.
    EXPECT_EQ(pressedA + "; " + releasedA, lua->eval("heard()"));

    // A second function for a type releases the first.
    ASSERT_EQ("", lua->run("c:registerScriptHandler(function(code) note('again', code) end, 38)"));
    // The old id is released by the registration itself; no frame has to pass first.
    EXPECT_FALSE(hasFunction(clonePressed));
    pressKey(EventKeyboard::KeyCode::KEY_A);
    // Only type 38 was replaced, so the release still comes from the function copied from the
    // source.
    EXPECT_EQ("again " + std::to_string(a) + "; " + releasedA, lua->eval("heard()"));
    ASSERT_EQ("", lua->run("disp:removeEventListener(c)"));
}

// Covers how the two kinds of touch listener share a touch. What the began function returns
// decides whether the one-by-one listener gets the rest of the touch, and the swallow flag decides
// whether the other listener sees it at all.
TEST_F(LuaListenerBindingsTest, TouchesReachOneByOneAndAllAtOnceListenersAsTheirResultsSay)
{
    // The first function for type 40 is replaced at once and must never show up in the log. The
    // second returns the global claim, read at the time of the touch, so the test can switch
    // between refusing and claiming without registering again.
    ASSERT_EQ("", lua->run(R"lua(
        one = kt.EventListenerTouchOneByOne:create()
        one:setSwallowTouches(true)
        one:registerScriptHandler(function() note("replaced") return true end, 40)
        one:registerScriptHandler(function(touch, event) note("began", tolua.type(touch), tolua.type(event)) return claim end, 40)
        one:registerScriptHandler(function(touch) note("moved") end, 41)
        one:registerScriptHandler(function(touch) note("ended", touch:getId()) end, 42)
        all = kt.EventListenerTouchAllAtOnce:create()
        all:registerScriptHandler(function(touches, event) note("all began", #touches, tolua.type(touches[1])) end, 44)
        all:registerScriptHandler(function(touches) note("all moved", #touches) end, 45)
        all:registerScriptHandler(function(touches) note("all ended", #touches) end, 46)
        disp:addEventListenerWithSceneGraphPriority(one, scene)
        disp:addEventListenerWithFixedPriority(all, 1)
    )lua"));
    // A function that returns nothing does not claim: the touch goes on and
    // its end does not come back.
    ASSERT_EQ("", lua->run("claim = nil"));
    tap(10, 20);
    // The one-by-one listener is asked first and notes only its began. The other listener then
    // gets each phase as a table holding the one touch.
    EXPECT_EQ("began kt.Touch kt.EventTouch; all began 1 kt.Touch; all moved 1; all ended 1", lua->eval("heard()"));

    // Claimed and swallowed: the all-at-once listener sees nothing.
    ASSERT_EQ("", lua->run("claim = true"));
    tap(10, 20);
    // Claiming brings the move and the end as well, and swallowing keeps the whole touch from the
    // second listener, which is still registered.
    EXPECT_EQ("began kt.Touch kt.EventTouch; moved; ended 0", lua->eval("heard()"));

    // The clone of a swallowing listener swallows, with the same functions.
    ASSERT_EQ("", lua->run(R"lua(
        copy = one:clone()
        disp:removeEventListener(one)
        disp:addEventListenerWithFixedPriority(copy, -1)
    )lua"));
    EXPECT_EQ("true", lua->eval("copy:isSwallowTouches()"));
    // Frees the removed source before the next tap, so the copy has to work with its own ids and
    // its own flag. The global claim is still true here.
    frame();
    tap(30, 40);
    EXPECT_EQ("began kt.Touch kt.EventTouch; moved; ended 0", lua->eval("heard()"));
    // The Director's dispatcher would otherwise go on holding both listeners after the test body.
    ASSERT_EQ("", lua->run("disp:removeEventListener(copy); disp:removeEventListener(all)"));
}

// Sends mouse and custom events from Lua and an acceleration event from C++, and checks the
// arguments each function receives.
TEST_F(LuaListenerBindingsTest, MouseCustomAndAccelerationListenersGetTheirEvents)
{
    // The third mouse function has a type the mouse listener does not serve, so neither its note
    // nor its result may have an effect. All three listeners can share priority 1, because each
    // answers a different kind of event.
    ASSERT_EQ("", lua->run(R"lua(
        mouse = kt.EventListenerMouse:create()
        mouse:registerScriptHandler(function(event) note("down", tolua.type(event), event:getMouseButton()) end, 48)
        mouse:registerScriptHandler(function(event) note("scroll", event:getScrollY()) end, 51)
        mouse:registerScriptHandler(function() note("not a mouse type") return true end, 40)
        ping = kt.EventListenerCustom:create("ping", function(event) note(tolua.type(event), event:getEventName()) end)
        acc = kt.EventListenerAcceleration:create(function(event, x, y, z, t) note(tolua.type(event), x, y, z, t) end)
        disp:addEventListenerWithFixedPriority(mouse, 1)
        disp:addEventListenerWithFixedPriority(ping, 1)
        disp:addEventListenerWithFixedPriority(acc, 1)
    )lua"));
    // Zero shows that the refused function was not merely left uncalled but never stored.
    EXPECT_EQ(0, handlerOf("mouse", HT::EVENT_TOUCH_BEGAN));
    // EventMouse:new(1) reaches the function for type 48 and new(4) the one for type 51. new(2)
    // finds no function and passes silently. The custom function returns nothing, and
    // dispatchEvent must still answer disp for a name with a listener as well as for one without.
    const std::vector<LuaCase> cases = {
        {"disp:dispatchEvent(kt.EventMouse:new(1):setMouseButton(2)) return heard()", "down kt.EventMouse 2"},
        {"local m = kt.EventMouse:new(4) m:setScrollData(0, -3) disp:dispatchEvent(m) return heard()", "scroll -3"},
        {"disp:dispatchEvent(kt.EventMouse:new(2)) return heard()", ""},
        // Only events of its name, once each; the dispatch keeps its own result.
        {R"(local results = {disp:dispatchEvent(kt.EventCustom:new("ping")) == disp,
                             disp:dispatchEvent(kt.EventCustom:new("pong")) == disp}
            return heard() .. " " .. tostring(results[1] and results[2]))",
         "kt.EventCustom ping true"},
    };
    test::expectLuaCases(*lua, cases);

    // The values have exact binary forms, so Lua prints them as written here and the text can be
    // compared without rounding.
    Acceleration sample;
    sample.x = 0.25;
    sample.y = -0.5;
    sample.z = 1;
    sample.timestamp = 12.125;
    EventAcceleration event(sample);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_EQ("kt.EventAcceleration 0.25 -0.5 1 12.125", lua->eval("heard()"));
    ASSERT_EQ("", lua->run("disp:removeEventListener(mouse); disp:removeEventListener(ping); disp:removeEventListener(acc)"));
}

// The generic clone of a custom listener copies its forwarding callback, which
// names the source. Once the source is gone the copy calls nothing, also when
// a new script listener is made at the source's address.
TEST_F(LuaListenerBindingsTest, AGenericCopyOfACustomListenerNeverCallsALaterListenerAtItsSourcesAddress)
{
    // The dot call picks the base class's clone instead of one belonging to the source's own
    // class. Both objects are retained, since the test clears the pool next and decides itself
    // when the source dies.
    ASSERT_EQ("", lua->run(R"lua(
        source = kt.EventListenerCustom:create("x", function() note("source") end):retain()
        copy = kt.EventListener.clone(source):retain()
    )lua"));
    // Drops the references held by the pool, so the retain in the script is the last one and the
    // later release really destroys the source.
    PoolManager::getInstance()->getCurrentPool()->clear();
    auto* copy = global<EventListenerCustom>("copy", "kt.EventListenerCustom");
    // Kept only to be compared with later addresses; it is not followed once the source is gone.
    void* sourceAddress = global<Ref>("source", "kt.Ref");
    ASSERT_NE(nullptr, copy);
    EventCustom event("x");
    // The copy is called directly and not through the dispatcher, so it never has to be
    // registered. This first call shows that the forwarding works while the source lives.
    copy->onCustomEvent(&event);
    EXPECT_EQ("source", lua->eval("heard()"));

    // Destroys the source while the copy's callback still names it.
    ASSERT_EQ("", lua->run("source:release() source = nil"));
    copy->onCustomEvent(&event);
    EXPECT_EQ("", lua->eval("heard()"));

    // Listeners made afterwards, one of which usually lands at the freed address
    // (the sanitizer build never reuses it; the copy must stay silent either way).
    lua_State* L = lua->state();
    std::vector<EventListenerCustom*> later;
    for (int i = 0; i < 64; ++i) {
        EventListenerCustom* listener = LuaEventListenerCustom::create("x");
        // Keeps each listener alive and its memory in use, so the next one gets another address
        // and the search moves on.
        listener->retain();
        later.push_back(listener);
        // Running the statement again makes a new function each time, so each listener is given
        // one of its own.
        ASSERT_EQ("", lua->run("function later() note('later') end"));
        lua_getglobal(L, "later");
        // Takes the function by its stack index, here the top. The id keeps the function reachable
        // after the pop.
        const int handler = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_pop(L, 1);
        ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, HT::EVENT_CUSTIOM);
        // The loop stops at the first reuse, so in that case the last listener in the list is the
        // one at the source's address. Without a reuse all 64 are made and the checks below still
        // hold.
        if (static_cast<void*>(listener) == sourceAddress)
            break;
    }
    // If the copy looked up its function by address alone, it would find the new listener's and
    // note "later".
    copy->onCustomEvent(&event);
    EXPECT_EQ("", lua->eval("heard()"));
    // Shows that the last listener does have a working function, so the silence of the copy was
    // not caused by a failed setup.
    later.back()->onCustomEvent(&event);
    EXPECT_EQ("later", lua->eval("heard()"));
    // Balances the retain made for each listener in the loop.
    for (EventListenerCustom* listener : later)
        listener->release();
    ASSERT_EQ("", lua->run("copy:release() copy = nil"));
}

// Without a dispatcher holding them, the listeners live only as long as the pool does, and each
// must take its function ids with it.
TEST_F(LuaListenerBindingsTest, AListenerNeverAddedIsFreedWithItsFunctionsAtTheEndOfTheFrame)
{
    ASSERT_EQ("", lua->run(R"lua(
        lone = kt.EventListenerCustom:create("lone", print)
        keys = kt.EventListenerKeyboard:create()
        keys:registerScriptHandler(print, 38)
        copy = keys:clone()
    )lua"));
    // Read before the frame, because afterwards the boxes no longer lead to an object. All three
    // ids stand for print, which is never called here.
    const int handlers[] = {handlerOf("lone", HT::EVENT_CUSTIOM), handlerOf("keys", HT::EVENT_KEYBOARD_PRESSED),
                            handlerOf("copy", HT::EVENT_KEYBOARD_PRESSED)};
    for (int handler : handlers)
        EXPECT_TRUE(hasFunction(handler)) << handler;
    frame();
    // The globals still hold the boxes, but the objects behind them are gone.
    EXPECT_EQ("true true true", lua->eval("tostring(boxIsNull(lone)) .. ' ' .. tostring(boxIsNull(keys)) .. ' ' .. "
                                          "tostring(boxIsNull(copy))"));
    for (int handler : handlers)
        EXPECT_FALSE(hasFunction(handler)) << handler;
}

// Changes the listeners from inside their own handlers: one removes itself, one replaces the
// function that is running, and one destroys the node it hangs on.
TEST_F(LuaListenerBindingsTest, AHandlerMayRemoveItsListenerOrDestroyItsNodeDuringDispatch)
{
    // The priorities fix the order as quitter, stayer, swapper. The swapper releases the id of the
    // function it is in, which must still run to its end. The script drops its touch variable, so
    // that listener is left to the dispatcher.
    ASSERT_EQ("", lua->run(R"lua(
        quitter = kt.EventListenerKeyboard:create()
        quitter:registerScriptHandler(function() note("quitter") disp:removeEventListener(quitter) end, 38)
        -- A function that replaces itself while it runs.
        swapper = kt.EventListenerKeyboard:create()
        swapper:registerScriptHandler(function()
            note("first")
            swapper:registerScriptHandler(function() note("second") end, 38)
        end, 38)
        disp:addEventListenerWithFixedPriority(swapper, 3)
        stayer = kt.EventListenerKeyboard:create()
        stayer:registerScriptHandler(function() note("stayer") end, 38)
        disp:addEventListenerWithFixedPriority(quitter, 1):addEventListenerWithFixedPriority(stayer, 2)

        -- A node held only by the scene, destroyed by its own touch handler.
        doomed = kt.Node:create()
        scene:addChild(doomed)
        touch = kt.EventListenerTouchOneByOne:create()
        touch:registerScriptHandler(function() note("doomed began") doomed:removeFromParent() return true end, 40)
        touch:registerScriptHandler(function() note("doomed moved") end, 41)
        touch:registerScriptHandler(function() note("doomed ended") end, 42)
        disp:addEventListenerWithSceneGraphPriority(touch, doomed)
        touch = nil
    )lua"));
    pressKey(EventKeyboard::KeyCode::KEY_B);
    pressKey(EventKeyboard::KeyCode::KEY_B);
    // The first press gives "quitter; stayer; first", so removing the quitter does not make the
    // dispatcher skip the next listener. The second gives "stayer; second". Releases add nothing,
    // since no listener here has a function for type 39.
    EXPECT_EQ("quitter; stayer; first; stayer; second", lua->eval("heard()"));
    // The frame's end frees the quitter and leaves the node to the scene alone.
    frame();
    EXPECT_EQ("true", lua->eval("boxIsNull(quitter)"));

    tap(50, 60);
    // The began function claims the touch by returning true, yet its move and end are not
    // delivered, because the listener left with the node.
    EXPECT_EQ("doomed began", lua->eval("heard()")) << "its listener went with it";
    // Already true before the next frame: the scene held the last reference, so the node died
    // during the tap itself.
    EXPECT_EQ("true", lua->eval("boxIsNull(doomed)"));
    frame();
    tap(50, 60);
    // A second tap at the same point finds no trace of the node's listener.
    EXPECT_EQ("", lua->eval("heard()"));
    ASSERT_EQ("", lua->run("disp:removeEventListener(stayer); disp:removeEventListener(swapper)"));
}

} // namespace
