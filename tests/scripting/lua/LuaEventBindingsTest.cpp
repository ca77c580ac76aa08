// The script side of events, listeners and the event dispatcher: results and
// error texts of representative calls, the dispatcher's refusals, pausing by
// target, the mouse event's points, and the type maps.

#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventFocus.h"
#include "kite/base/events/EventListener.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/events/EventListenerFocus.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerMouse.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/EventMouse.h"
#include "tests/scripting/lua/LuaEventTestSupport.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"

#include <tolua++.h>

#include <typeinfo>
#include <vector>

using namespace kite;
using test::LuaCase;

namespace {

// Runs small Lua chunks against the event classes and compares the text each one yields with an
// expected string. A test first defines globals with lua->run, where an empty result means
// success, then hands a list of LuaCase pairs to expectLuaCases. The pairs run in order in one Lua
// state, so listeners, counters and globals left by one case are what the next one starts from.
// Native code steps in for the focus test, which supplies the widgets and the listener, and for
// the type-map test, which asks the C++ lookups directly.
class LuaEventBindingsTest : public test::LuaEventFixture
{
};

// addCustomEventListener registers what it returns: the function given hears
// every event of its name until the listener is removed or disabled.
TEST_F(LuaEventBindingsTest, CustomListenerAddedByTheDispatcherHearsItsEvents)
{
    // send returns the running total of heard, not the result of one dispatch, so the numbers
    // expected below grow from case to case. It can count right after dispatchEvent because the
    // listener's function has already run by then.
    ASSERT_EQ("", lua->run(R"lua(
        heard = {}
        l = disp:addCustomEventListener("ping", function(e) heard[#heard + 1] = e:getEventName() end)
        function send(name) disp:dispatchEvent(kt.EventCustom:new(name)) return #heard end
    )lua"));
    // The order matters. Two pings and a pong leave the total at 2; the ping sent while l is
    // disabled keeps it at 2, and the next one makes it 3. Once l is removed nothing adds to it,
    // so 3 stays to the end.
    const std::vector<LuaCase> cases = {
        {"return {send('ping'), send('pong'), send('ping'), heard[1]}", "{1,1,2,ping}"},
        {"l:setEnabled(false) local n = send('ping') l:setEnabled(true) return {n, send('ping')}", "{2,3}"},
        {"return disp:removeEventListener(l) == disp and send('ping')", "3"},
        // A second argument that is no function: registered, nothing to call.
        {"local q = disp:addCustomEventListener('ping', 5) return {q:getReferenceCount(), send('ping')}", "{2,3}"},
        {"return disp:removeCustomEventListeners('ping') == disp and send('ping')", "3"},
    };
    test::expectLuaCases(*lua, cases);
}

// Nil is not treated alike by all calls: removeEventListener and setPriority accept it and still
// return the dispatcher, while adding, pausing and dispatching raise an error. Keep that
// difference when changing an argument check.
TEST_F(LuaEventBindingsTest, DispatcherCallsAnswerAndRefuseAsBound)
{
    // f does nothing because these cases judge return values, reference counts and error texts.
    // allAtOnce makes a new listener on each call, so no count includes a hold from an earlier
    // case.
    ASSERT_EQ("", lua->run(R"lua(
        function f() end
        function allAtOnce() local l = kt.EventListenerTouchAllAtOnce:create() l:registerScriptHandler(f, 44) return l end
        node = kt.Node:create()
    )lua"));
    // Cases written as "call == disp and value" check chaining too: a wrong return value turns the
    // answer into false. In the removal case the count stays 2 through types 6, 0, 1, 3, 4 and 5
    // and drops to 1 only for type 2, which shows that the other types leave this listener alone.
    // The count in an arity text is not the sole accepted form: pauseEventListenersForTarget says
    // 1, yet the pausing test also passes two arguments.
    const std::vector<LuaCase> cases = {
        {"return tolua.type(disp) .. ' ' .. tostring(disp:isEnabled())", "kt.EventDispatcher true"},
        {"return tolua.type(kt.EventDispatcher:new()) .. ' ' .. tostring(kt.EventDispatcher:new():isEnabled())",
         "kt.EventDispatcher false"},
        {"local n = kt.EventDispatcher:new() return n:setEnabled(true) == n and n:isEnabled()", "true"},
        // The dispatcher holds what it registered: the counts show adds and removals.
        {R"(local n, l = kt.EventDispatcher:new(), allAtOnce()
            n:addEventListenerWithFixedPriority(l, 1)
            local counts = {l:getReferenceCount()}
            for _, type in ipairs({6, 0, 1, 3, 4, 5}) do n:removeEventListenersForType(type) end
            counts[2] = l:getReferenceCount()
            counts[3] = n:removeEventListenersForType(2) == n and l:getReferenceCount()
            return counts)",
         "{2,2,1}"},
        {R"(local n, a, b = kt.EventDispatcher:new(), allAtOnce(), allAtOnce()
            n:addEventListenerWithFixedPriority(a, -1):addEventListenerWithFixedPriority(b, 1)
            return {a:getReferenceCount(), b:getReferenceCount()})",
         "{2,2}"},
        {"return disp:addEventListenerWithFixedPriority(allAtOnce(), 0)",
         "error: invalid arguments in function 'lua_kite_EventDispatcher_addEventListenerWithFixedPriority'"},
        {"return disp:addEventListenerWithFixedPriority(nil, 1)",
         "error: invalid arguments in function 'lua_kite_EventDispatcher_addEventListenerWithFixedPriority'"},
        {"return disp:addEventListenerWithFixedPriority(allAtOnce())",
         "error: kt.EventDispatcher:addEventListenerWithFixedPriority has wrong number of arguments: 1, was "
         "expecting 2 \n"},
        {"return disp:addEventListenerWithSceneGraphPriority(allAtOnce(), nil)",
         "error: invalid arguments in function 'lua_kite_EventDispatcher_addEventListenerWithSceneGraphPriority'"},
        {"return disp:pauseEventListenersForTarget(nil)",
         "error: invalid arguments in function 'lua_kite_EventDispatcher_pauseEventListenersForTarget'"},
        {"return disp:pauseEventListenersForTarget(node, true, 1)",
         "error: kt.EventDispatcher:pauseEventListenersForTarget has wrong number of arguments: 3, was expecting 1 \n"},
        {"return disp:resumeEventListenersForTarget()",
         "error: kt.EventDispatcher:resumeEventListenersForTarget has wrong number of arguments: 0, was expecting 1 \n"},
        {"return disp:removeEventListenersForTarget(node) == disp", "true"},
        {"return disp:removeEventListener(nil) == disp and disp:setPriority(nil, 3) == disp", "true"},
        {"return disp:dispatchEvent(nil)", "error: invalid arguments in function 'lua_kite_EventDispatcher_dispatchEvent'"},
        // The listener returned is registered: the dispatcher holds it.
        {R"(local l = disp:addCustomEventListener("never", f)
            return tolua.type(l) .. ' ' .. l:getReferenceCount() .. ' ' .. tostring(l:checkAvailable()))",
         "kt.EventListenerCustom 2 true"},
        {"return disp:addCustomEventListener('never')",
         "error: kt.EventDispatcher:addCustomEventListener has wrong number of arguments: 1, was expecting 2 \n"},
        {"return disp:removeCustomEventListeners('never') == disp and disp:removeAllEventListeners() == disp", "true"},
        {"return kt.EventDispatcher:new(1)",
         "error: kt.EventDispatcher:EventDispatcher has wrong number of arguments: 1, was expecting 0 \n"},
        {"return kt.EventDispatcher.isEnabled(node)",
         "error: invalid arguments in function 'lua_kite_EventDispatcher_isEnabled'"},
    };
    test::expectLuaCases(*lua, cases);
}

// An argument that is present but nil differs from one that is absent: setSwallowTouches(nil)
// reads as false, while setEnabled() is an arity error. That error names kt.EventListener even on
// a mouse listener, since the method is bound on the base.
TEST_F(LuaEventBindingsTest, ListenerAndEventCallsAnswerAndRefuseAsBound)
{
    // In the cursor case the first call stores (10,20) as position and start; the second moves
    // (10,20) to the previous position and stores (15,25). The answer lists location, previous,
    // start, then x and y, each point as two numbers. An event name may be the number 12, which
    // Lua converts to a string, but not a table.
    const std::vector<LuaCase> cases = {
        {"local o = kt.EventListenerTouchOneByOne:create() return o:setSwallowTouches(true) == o and o:isSwallowTouches()",
         "true"},
        {"local o = kt.EventListenerTouchOneByOne:create() o:setSwallowTouches(true) o:setSwallowTouches(nil) "
         "return o:isSwallowTouches()",
         "false"},
        {"local k = kt.EventListenerKeyboard:create() return {k:isEnabled(), k:setEnabled(false):isEnabled()}",
         "{true,false}"},
        {"return kt.EventListenerMouse:create():checkAvailable()", "true"},
        // The engine's own clone keeps the dynamic type.
        {"return tolua.type(kt.EventListenerCustom:create('a', print):clone())", "kt.EventListenerCustom"},
        {"return kt.EventListener.setEnabled(kt.Node:create(), true)",
         "error: invalid arguments in function 'lua_kite_EventListener_setEnabled'"},
        {"return kt.EventListenerMouse:create():setEnabled()",
         "error: kt.EventListener:setEnabled has wrong number of arguments: 0, was expecting 1 \n"},
        {"local e = kt.EventCustom:new('abc') return tolua.type(e) .. ' ' .. e:getEventName()", "kt.EventCustom abc"},
        {"return kt.EventCustom:new(12):getEventName()", "12"},
        {"return kt.EventCustom:new()", "error: kt.EventCustom:EventCustom has wrong number of arguments: 0, was expecting 1 \n"},
        {"return kt.EventCustom:new({})", "error: invalid arguments in function 'lua_kite_EventCustom_constructor'"},
        {"return kt.EventCustom:new('a'):getType()", "6"},
        // Points are kept in view coordinates; only the first position sets the start.
        {R"(local m = kt.EventMouse:new(3)
            m:setCursorPosition(10, 20):setCursorPosition(15, 25)
            return {m:getLocationInView(), m:getPreviousLocationInView(), m:getStartLocationInView(), m:getCursorX(),
                    m:getCursorY()})",
         "{15,25,10,20,10,20,15,25}"},
        {"local m = kt.EventMouse:new(4) return {m:getMouseButton(), m:setMouseButton(2):getMouseButton()}", "{-1,2}"},
        {"local m = kt.EventMouse:new(4) m:setScrollData(1.5, -2) return {m:getScrollX(), m:getScrollY()}", "{1.5,-2}"},
        {"return kt.EventMouse:new()", "error: kt.EventMouse:EventMouse has wrong number of arguments: 0, was expecting 1 \n"},
        {"return kt.EventMouse:new(1):setCursorPosition(1)",
         "error: kt.EventMouse:setCursorPosition has wrong number of arguments: 1, was expecting 2 \n"},
    };
    test::expectLuaCases(*lua, cases);
}

TEST_F(LuaEventBindingsTest, PausingATargetSilencesItsListenersAndOptionallyItsDescendants)
{
    // The listener functions look up the global heard when they run, so tick can join the names
    // and then replace the table; each case sees the names from its own dispatch alone. The
    // parent's listener is added first on purpose of the comparison below, where the child still
    // hears first.
    ASSERT_EQ("", lua->run(R"lua(
        heard = {}
        parent, child = kt.Node:create(), kt.Node:create()
        parent:addChild(child)
        scene:addChild(parent)
        local function hear(name) return function() heard[#heard + 1] = name end end
        disp:addEventListenerWithSceneGraphPriority(kt.EventListenerCustom:create("tick", hear("parent")), parent)
        disp:addEventListenerWithSceneGraphPriority(kt.EventListenerCustom:create("tick", hear("child")), child)
        function tick() disp:dispatchEvent(kt.EventCustom:new("tick")) local s = table.concat(heard, " ") heard = {} return s end
    )lua"));
    // Each case builds on the pause state left before it. Pausing the parent alone leaves "child";
    // the second argument true extends the call to the child, so nobody hears and the joined text
    // is empty. Resuming with true restores both in the same order.
    const std::vector<LuaCase> cases = {
        {"return tick()", "child parent"},
        {"disp:pauseEventListenersForTarget(parent) return tick()", "child"},
        {"disp:pauseEventListenersForTarget(parent, true) return tick()", ""},
        {"disp:resumeEventListenersForTarget(parent, true) return tick()", "child parent"},
        {"disp:removeEventListenersForTarget(parent, true) return tick()", ""},
    };
    test::expectLuaCases(*lua, cases);
}

// A script builds a focus event from two widgets (either may be nil) and
// dispatches it; a focus listener hears the two in the order given.
TEST_F(LuaEventBindingsTest, FocusEventCarriesTheWidgetsItWasMadeFrom)
{
    lua_State* L = lua->state();
    // Two stand-ins boxed under the widget's Lua type: the event only keeps
    // the pointers, it never reads a widget.
    int lose = 0;
    // A second variable gives the second widget its own address, and addresses are all that the
    // final comparison looks at.
    int get = 0;
    // The type name has to be registered in this state before the pushes below, which look up its
    // metatable by that name.
    tolua_usertype(L, "ktui.Widget");
    // The box only borrows the address, so Lua never frees the variable. lua_setglobal then pops
    // the box and leaves the stack as it was.
    tolua_pushusertype(L, &lose, "ktui.Widget");
    lua_setglobal(L, "w1");
    tolua_pushusertype(L, &get, "ktui.Widget");
    lua_setglobal(L, "w2");
    std::vector<std::pair<void*, void*>> heard;
    // The listener is made in C++ because the Lua class has no create function, as the last test
    // of this file checks.
    auto* listener = EventListenerFocus::create();
    // Holds a reference to the local heard, so the listener must not stay registered after this
    // test body ends.
    listener->onFocusChanged = [&heard](ui::Widget* lost, ui::Widget* got) {
        heard.emplace_back(static_cast<void*>(lost), static_cast<void*>(got));
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // Only the first case dispatches, and it does so twice; the event it asks for its type is
    // never sent. Nil is a valid widget, but a node or a number is refused in the constructor, so
    // the other cases add nothing to heard.
    const std::vector<LuaCase> cases = {
        {"disp:dispatchEvent(kt.EventFocus:new(w1, w2)) disp:dispatchEvent(kt.EventFocus:new(nil, w1))"
         " return kt.Event.getType(kt.EventFocus:new(nil, nil))",
         "4"},
        {"return kt.EventFocus:new(w1)", "error: kt.EventFocus:EventFocus has wrong number of arguments: 1, was expecting 2 \n"},
        {"return kt.EventFocus:new(w1, kt.Node:create())", "error: invalid arguments in function 'lua_kite_EventFocus_constructor'"},
        {"return kt.EventFocus:new(3, nil)", "error: invalid arguments in function 'lua_kite_EventFocus_constructor'"},
    };
    test::expectLuaCases(*lua, cases);
    // Comes after the cases, which need the listener, and before heard goes out of scope, which
    // its function writes to.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    // One pair for each dispatch, in order: (w1, w2), then (nil, w1). Comparing whole vectors also
    // fails on an extra or a missing call.
    const std::vector<std::pair<void*, void*>> expected = {{&lose, &get}, {nullptr, &lose}};
    EXPECT_EQ(expected, heard);
}

TEST_F(LuaEventBindingsTest, ClassesAreRegisteredUnderTheirNamesAndBases)
{
    struct Entry
    {
        // The runtime type name, in the form typeid(T).name() gives; it is the key for
        // findLuaTypeForRtti.
        const char* rtti;
        const char* className;
    };
    // Two rows spell the runtime name out instead of using typeid, so they match only where the
    // compiler names types in that form.
    const Entry entries[] = {
        {typeid(EventListener).name(), "EventListener"},
        {typeid(EventDispatcher).name(), "EventDispatcher"},
        {typeid(EventListenerTouchOneByOne).name(), "EventListenerTouchOneByOne"},
        {typeid(EventListenerTouchAllAtOnce).name(), "EventListenerTouchAllAtOnce"},
        {typeid(EventListenerKeyboard).name(), "EventListenerKeyboard"},
        {"N4kite10EventMouseE", "EventMouse"},
        {typeid(EventListenerMouse).name(), "EventListenerMouse"},
        {typeid(EventAcceleration).name(), "EventAcceleration"},
        {typeid(EventListenerAcceleration).name(), "EventListenerAcceleration"},
        {typeid(EventCustom).name(), "EventCustom"},
        {typeid(EventListenerCustom).name(), "EventListenerCustom"},
        {typeid(EventFocus).name(), "EventFocus"},
        {"N4kite18EventListenerFocusE", "EventListenerFocus"},
    };
    // Both lookups must agree on the "kt." name, whether they start from the runtime name or from
    // the bare class name.
    for (const Entry& e : entries) {
        const std::string luaType = std::string("kt.") + e.className;
        EXPECT_EQ(luaType, findLuaTypeForRtti(e.rtti)) << e.className;
        EXPECT_EQ(luaType, findLuaTypeForClass(e.className)) << e.className;
    }
    // Calling a base method with a dot and passing the object as self works only if the object's
    // class is registered below that base. The listener given to kt.Event.isStopped shows the
    // reverse: the two families are kept apart.
    const std::vector<LuaCase> cases = {
        // Bases as registered: the listeners below kt.EventListener, the events below kt.Event.
        {R"(local all = {kt.EventListenerTouchOneByOne:create(), kt.EventListenerTouchAllAtOnce:create(),
                kt.EventListenerKeyboard:create(), kt.EventListenerMouse:create(),
                kt.EventListenerAcceleration:create(print), kt.EventListenerCustom:create("a", print)}
            local enabled = {}
            for i, l in ipairs(all) do enabled[i] = kt.EventListener.isEnabled(l) end
            return enabled)",
         "{true,true,true,true,true,true}"},
        {"return {kt.Event.getType(kt.EventMouse:new(1)), kt.Event.getType(kt.EventCustom:new('a'))}", "{3,6}"},
        {"return kt.Ref.getReferenceCount(kt.EventDispatcher:new())", "1"},
        {"return kt.Event.isStopped(kt.EventListenerMouse:create())",
         "error: invalid arguments in function 'lua_kite_Event_isStopped'"},
        // The focus listener registers its type; its functions come with the UI module.
        {"return {type(kt.EventListenerFocus), tostring(kt.EventListenerFocus.create)}", "{table,nil}"},
    };
    test::expectLuaCases(*lua, cases);
}

} // namespace
