/*
 * Sends native events through the Lua engine a test harness owns and checks what reaches the
 * script side: which handler runs, the arguments it gets, the number that comes back and the depth
 * of the Lua stack. The fixture installs a recording function, tests register it for a node in
 * ScriptHandlerMgr, and each event's data leads the engine from the node, or from a handler id, to
 * that function. The recorded calls are then read back as text. Registration has to come before
 * the event, and before a test pushes stack values it wants to keep, because making a recorder
 * clears the stack. The remaining tests cover errors in handlers and finalizers, the end of the
 * engine, and the handler table by itself.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/2d/Node.h"
#include "kite/director/Director.h"
#include "kite/base/events/Event.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventCustom.h"
#include "kite/base/Log.h"
#include "kite/base/legacy/NotificationCenter.h"
#include "kite/base/events/Touch.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaEventData.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kite {
namespace {

using HT = ScriptHandlerMgr::HandlerType;

// For handler types the tests reach by number: the control types, counted as 7 plus a bit, and the
// custom types the manager hands out itself.
HT typeAt(int value)
{
    return static_cast<HT>(value);
}

// Adds nothing to Node. Lua sees one under the class name its route pushes, so the same kind of
// object appears below as kt.Node, kt.Ref or kt.MenuItem.
class RouteNode : public Node
{
};

// Each handler appends its arguments to the Lua list calls ("a b c" per call,
// userdata by type name, tables as {x,y,...}) and returns the value of answer.
class LuaEngineRoutes : public ::testing::Test
{
protected:
    LuaEngineRoutes()
    {
        // Arguments are joined by spaces and calls by semicolons, so two calls with (1, 2) and (3)
        // read "1 2;3". A call without arguments leaves the same empty text as no call at all; the
        // tests tell the two apart by the result, which is answer (1 unless changed) when the
        // handler ran and 0 when nothing did. Reading the list empties it, so each check sees just
        // the calls made since the one before.
        EXPECT_EQ(lua.run(R"(
            calls = {}
            answer = 1
            function record(...)
                local parts = {}
                for i = 1, select('#', ...) do
                    local v = select(i, ...)
                    if type(v) == 'userdata' then v = tolua.type(v)
                    elseif type(v) == 'table' then
                        local items = {}
                        for j, item in ipairs(v) do
                            items[j] = type(item) == 'userdata' and tolua.type(item) or tostring(item)
                        end
                        v = '{' .. table.concat(items, ',') .. '}'
                    end
                    parts[#parts + 1] = tostring(v)
                end
                calls[#calls + 1] = table.concat(parts, ' ')
                return answer
            end
            function calledWith() local s = table.concat(calls, ';') calls = {} return s end
        )"),
                  "");
        // The fixture owns the one reference made here. The tag is what the menu route passes
        // ahead of the object, hence the 77 in its expected text.
        node = new RouteNode();
        node->setTag(77);
    }

    ~LuaEngineRoutes() override
    {
        // The handlers go first, while the node still exists; the harness is a member, so its Lua
        // state lives until after this body and can still free their ids.
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(node);
        node->release();
    }

    // A new handler id for record, registered on the object under type.
    int handle(void* object, HT type)
    {
        // A second handler of the same type on the same object replaces the first and frees its
        // id, so a test can hold one per type and object.
        int id = newRecorder();
        ScriptHandlerMgr::getInstance()->addObjectHandler(object, id, type);
        return id;
    }

    // Looks the global up at the time of the call, so a test that redefines record must do so
    // before it registers. The function is referenced at the top of the stack, then the whole
    // stack is cleared, including whatever the caller had there.
    int newRecorder()
    {
        lua_getglobal(lua.state(), "record");
        int id = toluafix_ref_function(lua.state(), -1, 0);
        lua_settop(lua.state(), 0);
        return id;
    }

    // Empties the list as it reads it; a second read without a new call gives empty text.
    std::string calledWith() { return lua.eval("calledWith()"); }

    // Goes through the engine's public event entry and returns the handler's answer. The stack
    // must be empty beforehand, since it is checked to be empty afterwards: a route that leaves a
    // value behind fails here and not in some later test.
    int send(ScriptEventType type, void* data)
    {
        ScriptEvent event(type, data);
        int ret = lua.engine()->sendEvent(&event);
        EXPECT_EQ(lua_gettop(lua.state()), 0);
        return ret;
    }

    // A touch's view location in GL coordinates as Lua prints it ("x,y").
    static std::string inGL(Touch* touch)
    {
        // The expected place is computed with the director's own conversion, so it holds for
        // whatever view size is in use. "%.14g" is Lua's default number format; another one could
        // differ from tostring in the last digits.
        Vec2 p = Director::getInstance()->convertToGL(touch->getLocationInView());
        char text[64];
        snprintf(text, sizeof text, "%.14g,%.14g", static_cast<double>(p.x), static_cast<double>(p.y));
        return text;
    }

    // The single-touch route passes x and y as two arguments, which the recorder joins with a
    // space, so the comma is replaced: phase "moved" and place "10,20" give "moved 10 20".
    static std::string touchAt(const std::string& phase, Touch* touch)
    {
        std::string xy = inGL(touch);
        return phase + " " + xy.replace(xy.find(','), 1, " ");
    }

    // Destroyed after the destructor's body has run, which is what lets that body still remove
    // handlers from the state.
    test::LuaTestHarness lua;
    RouteNode* node;
};

TEST_F(LuaEngineRoutes, NodeEventsPassTheActionName)
{
    // One handler serves all actions; the action's number selects the name it is given.
    handle(node, HT::NODE);
    const char* names[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
    // Actions 0 to 4 match the list by index. 5 lies past its end and must reach no handler; the
    // conditions keep names[5] from being read.
    for (int action = 0; action <= 5; ++action) {
        ScriptObjectData data(node, &action);
        EXPECT_EQ(send(kNodeEvent, &data), action < 5 ? 1 : 0) << action;
        EXPECT_EQ(calledWith(), action < 5 ? names[action] : "") << action;
    }
    // Action 0 is valid, so the 0 that comes back is due to the null node alone; the next event
    // carries no data at all.
    int action = 0;
    ScriptObjectData noNode(nullptr, &action);
    EXPECT_EQ(send(kNodeEvent, &noNode), 0);
    EXPECT_EQ(send(kNodeEvent, nullptr), 0);
    EXPECT_EQ(calledWith(), "");
}

TEST_F(LuaEngineRoutes, ScriptEventsReachTheirHandlersWithTheirArguments)
{
    // Each object starts with one reference, released at the end of the test, after the rows below
    // that point to them have run.
    auto* target = new RouteNode();
    auto* source = new RouteNode();
    auto* touchA = new Touch();
    auto* touchB = new Touch();
    // The first argument is the touch's id. The route for several touches flattens each into x, y
    // and id, which is why 0 and 1 appear in its expected table.
    touchA->setTouchInfo(0, 10, 20);
    touchB->setTouchInfo(1, 30, 40);
    std::vector<Touch*> touches = {touchA, touchB};
    Acceleration acceleration;
    // 0.1 has no exact float form. The layer route prints it as 0.10000000149012, so the value
    // passes through a float there, while the listener route in a later test prints 0.1.
    acceleration.x = 0.1;
    acceleration.y = 2;
    acceleration.z = 3;
    acceleration.timestamp = 4;

    // Every row needs event data of its own type, built on the stack for just one call, so a row
    // carries a function that builds and sends it.
    struct Case
    {
        const char* label;
        std::function<int()> send;
        // A std::string because the touch rows put their text together at run time from the
        // converted locations.
        std::string expected;
        // Needed beside the text: a call without arguments and no call both record empty text, but
        // give 1 and 0.
        int result;
    };
    // Schedule and common events carry the handler id in their data, so these two are not
    // registered on the node; the other routes look the handler up by object and type.
    int schedule = newRecorder();
    int common = newRecorder();
    handle(node, HT::MENU_CLICKED);
    handle(node, HT::CALLFUNC);
    handle(node, HT::TOUCHES);
    handle(node, HT::KEYPAD);
    handle(node, HT::ACCELEROMETER);
    // The rows that expect 0 come close to valid ones: a phase of 9, a missing touch, a key that
    // is neither back nor menu, handler id 0, and an event kind past the routed ones. A common
    // event with an empty class name pushes its source as kt.Ref; a named class is used as given.
    const Case cases[] = {
        {"menu item", [&] { ScriptObjectData d(node); return send(kMenuClickedEvent, &d); }, "77 kt.MenuItem", 1},
        {"call-func with target", [&] { ScriptObjectData d(node, target); return send(kCallFuncEvent, &d); },
         "kt.Node", 1},
        {"call-func without target", [&] { ScriptObjectData d(node); return send(kCallFuncEvent, &d); }, "", 1},
        {"schedule", [&] { ScriptScheduleData d(schedule, 0.5f); return send(kScheduleEvent, &d); }, "0.5", 1},
        {"schedule without handler", [&] { ScriptScheduleData d(0, 0.5f); return send(kScheduleEvent, &d); }, "", 0},
        {"layer touch", [&] { ScriptTouchData d(kTouchMoved, node, touchA, nullptr); return send(kTouchEvent, &d); },
         touchAt("moved", touchA), 1},
        {"layer touch, bad phase", [&] { ScriptTouchData d(9, node, touchA, nullptr); return send(kTouchEvent, &d); },
         "", 0},
        {"layer touch, no touch", [&] { ScriptTouchData d(0, node, nullptr, nullptr); return send(kTouchEvent, &d); },
         "", 0},
        {"layer touches",
         [&] { ScriptTouchesData d(kTouchEnded, node, &touches, nullptr); return send(kTouchesEvent, &d); },
         "ended {" + inGL(touchA) + ",0," + inGL(touchB) + ",1}", 1},
        {"keypad back", [&] { ScriptKeypadData d(kKeypadBack, node); return send(kKeypadEvent, &d); }, "backClicked",
         1},
        {"keypad menu", [&] { ScriptKeypadData d(kKeypadMenu, node); return send(kKeypadEvent, &d); }, "menuClicked",
         1},
        {"keypad other", [&] { ScriptKeypadData d(3, node); return send(kKeypadEvent, &d); }, "", 0},
        {"accelerometer",
         [&] { ScriptObjectData d(node, &acceleration); return send(kAccelerometerEvent, &d); },
         "0.10000000149012 2 3 4", 1},
        {"common, class name empty",
         [&] { ScriptCommonData d(common, "tick", source, ""); return send(kCommonEvent, &d); }, "tick kt.Ref", 1},
        {"common, class named",
         [&] { ScriptCommonData d(common, "tick", source, "kt.Node"); return send(kCommonEvent, &d); },
         "tick kt.Node", 1},
        {"common, no source", [&] { ScriptCommonData d(common, "alone"); return send(kCommonEvent, &d); }, "alone", 1},
        {"kind above 9", [&] { ScriptObjectData d(node); return send(kComponentEvent, &d); }, "", 0},
    };
    // The list is emptied after each row, so a stray call is blamed on the row that made it.
    for (const Case& c : cases) {
        EXPECT_EQ(c.send(), c.result) << c.label;
        EXPECT_EQ(calledWith(), c.expected) << c.label;
    }
    target->release();
    source->release();
    touchA->release();
    touchB->release();
}

TEST_F(LuaEngineRoutes, ControlEventsCallOneHandlerPerSetBitInOrder)
{
    // Bit n of the mask belongs to handler type 7 + n, so handlers exist for bits 6 and 0.
    handle(node, typeAt(7 + 6));
    handle(node, typeAt(7 + 0));
    // 1 + 64 + 8 = 73. Bit 3 is set but type 10 has no handler and is passed over; both handlers
    // that run get the whole mask, not their own bit.
    int mask = (1 << 0) | (1 << 6) | (1 << 3);
    // With answer at 0 the result alone could also mean that nothing ran; the two recorded calls
    // show that both handlers did.
    ASSERT_EQ(lua.run("answer = 0"), "");
    ScriptObjectData data(node, &mask);
    EXPECT_EQ(send(kControlEvent, &data), 0) << "the result is the last call's";
    EXPECT_EQ(calledWith(), "kt.Ref 73;kt.Ref 73");
}

TEST_F(LuaEngineRoutes, HandlerTypeEventsReachTheirHandlers)
{
    auto* event = new EventCustom("custom");
    auto* touch = new Touch();
    Acceleration acceleration;
    acceleration.x = 0.1;
    int progress = 30;
    // The event is passed last on the keyboard and touch routes and first on the acceleration
    // route, as the expected texts below show.
    LuaEventKeyboarData key = {12, event};
    LuaEventTouchData oneTouch = {touch, event};
    // The same touch twice is enough to show that the touches arrive as one table with an entry
    // for each.
    LuaEventTouchesData allTouches = {{touch, touch}, event};
    LuaEventMouseData mouse = {event};
    LuaEventAccelerationData acc = {&acceleration, event};
    struct Case
    {
        HT type;
        // Untyped, so it must point to exactly what the route of this type reads: a listener
        // struct, the event itself for EVENT_CUSTIOM, an int for the progress, or nothing for the
        // success.
        void* value;
        const char* expected;
    };
    const Case cases[] = {
        {HT::EVENT_ACC, &acc, "kt.EventCustom 0.1 0 0 0"},
        {HT::EVENT_CUSTIOM, event, "kt.EventCustom"},
        {HT::EVENT_KEYBOARD_RELEASED, &key, "12 kt.EventCustom"},
        {HT::EVENT_TOUCH_ENDED, &oneTouch, "kt.Touch kt.EventCustom"},
        {HT::EVENT_TOUCHES_BEGAN, &allTouches, "{kt.Touch,kt.Touch} kt.EventCustom"},
        {HT::EVENT_MOUSE_SCROLL, &mouse, "kt.EventCustom"},
        {HT::ASSETSMANAGER_ERROR, &progress, "30"},
        {HT::ASSETSMANAGER_SUCCESS, nullptr, ""},
    };
    for (const Case& c : cases) {
        handle(node, c.type);
        ScriptObjectData data(node, c.value);
        EXPECT_EQ(lua.engine()->handleEvent(c.type, &data), 1) << static_cast<int>(c.type);
        EXPECT_EQ(calledWith(), c.type == HT::ASSETSMANAGER_SUCCESS ? "" : c.expected) << static_cast<int>(c.type);
        EXPECT_EQ(lua_gettop(lua.state()), 0);
    }
    // Not routed here, or missing what the route needs.
    handle(node, HT::XMLHTTPREQUEST_READY_STATE_CHANGE);
    // A handler is registered for this type and still is not called: this entry does not route it.
    ScriptObjectData data(node, &progress);
    EXPECT_EQ(lua.engine()->handleEvent(HT::XMLHTTPREQUEST_READY_STATE_CHANGE, &data), 0);
    ScriptObjectData noValue(node, nullptr);
    // The handler from the loop is still registered, so the 0 comes from the missing touch data.
    // The next call has no event data at all.
    EXPECT_EQ(lua.engine()->handleEvent(HT::EVENT_TOUCH_ENDED, &noValue), 0);
    EXPECT_EQ(lua.engine()->handleEvent(HT::EVENT_CUSTIOM, nullptr), 0);
    EXPECT_EQ(calledWith(), "");
    event->release();
    touch->release();
}

TEST_F(LuaEngineRoutes, ListenerRoutesAndReallocationKeepTheValuesBelowThem)
{
    // As inside a binding that dispatches or clones during its own call.
    auto* event = new EventCustom("custom");
    // Registered before anything is pushed, because making the recorder clears the stack.
    int id = handle(node, HT::EVENT_CUSTIOM);
    lua_State* L = lua.state();
    // These stand for the arguments of a binding in the middle of its call; both must be in place,
    // unchanged, after the dispatch and the copy.
    lua_pushstring(L, "receiver");
    lua_pushinteger(L, 7);
    ScriptObjectData data(node, event);
    EXPECT_EQ(lua.engine()->handleEvent(HT::EVENT_CUSTIOM, &data), 1);
    // The copy is a second id for the same function, with a life of its own. Id 0 names no handler
    // and gives -1.
    int copy = lua.engine()->reallocateScriptHandler(id);
    EXPECT_GT(copy, id);
    EXPECT_EQ(lua.engine()->reallocateScriptHandler(0), -1);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_STREQ(lua_tostring(L, 1), "receiver");
    EXPECT_EQ(lua_tointeger(L, 2), 7);
    lua_settop(L, 0);
    // On success the function itself is left on the stack, so it has to be cleared.
    EXPECT_TRUE(lua.stack()->pushFunctionByHandler(copy));
    lua_settop(L, 0);
    EXPECT_EQ(calledWith(), "kt.EventCustom");
    // The copy was never registered on the node, so the fixture's cleanup does not reach it and it
    // is freed by hand.
    lua.engine()->removeScriptHandler(copy);
    event->release();
}

TEST_F(LuaEngineRoutes, TableViewDataSourceHandsItsResultsToTheCallback)
{
    // Returns two values, unlike the recorder, to show that the route can hand over more than one
    // result.
    ASSERT_EQ(lua.run("function cellSize(view, index) return index * 10, index * 20 end"), "");
    lua_getglobal(lua.state(), "cellSize");
    int id = toluafix_ref_function(lua.state(), -1, 0);
    lua_settop(lua.state(), 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, id, HT::TABLECELL_SIZE_FOR_INDEX);
    ssize_t index = 3;
    LuaTableViewEventData value = {&index};
    ScriptObjectData data(node, &value);
    double width = 0, height = 0;
    // The 2 is the number of results asked for. They are on top of the stack in order while the
    // callback runs, so the width is at -2 and the height at -1; the callback pops both. Index 3
    // reaches Lua unshifted and gives 3 * 10 = 30 and 3 * 20 = 60.
    int ret = lua.engine()->handleEvent(HT::TABLECELL_SIZE_FOR_INDEX, &data, 2, [&](lua_State* L, int count) {
        EXPECT_EQ(count, 2);
        width = lua_tonumber(L, -2);
        height = lua_tonumber(L, -1);
        lua_pop(L, 2);
    });
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 60);
    // Asking for no results gives 0, though the handler is registered; so does a type that is not
    // a table view's, on the next line.
    EXPECT_EQ(lua.engine()->handleEvent(HT::TABLECELL_SIZE_FOR_INDEX, &data, 0, nullptr), 0);
    EXPECT_EQ(lua.engine()->handleEvent(HT::EVENT_FOCUS, &data, 1, nullptr), 0);
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

TEST_F(LuaEngineRoutes, DirectCallsConfigAndEventNames)
{
    int id = newRecorder();
    // Without a sender the handler gets the name alone. With one but no class name, the object
    // follows as kt.Ref.
    EXPECT_EQ(lua.engine()->executeEvent(id, "done", nullptr, nullptr), 1);
    EXPECT_EQ(lua.engine()->executeEvent(id, "done", node, nullptr), 1);
    EXPECT_EQ(calledWith(), "done;done kt.Ref");
    EXPECT_EQ(lua.engine()->executeSchedule(id, 0.25f), 1);
    EXPECT_EQ(lua.engine()->executeSchedule(0, 0.25f), 0);
    EXPECT_EQ(calledWith(), "0.25");

    // The script has no __onParseConfig yet: the answer is false, and a value already on the stack
    // stays there.
    lua_pushstring(lua.state(), "kept");
    EXPECT_FALSE(lua.engine()->parseConfig(ScriptEngineProtocol::ConfigType::NONE, "{}"));
    EXPECT_EQ(lua_gettop(lua.state()), 1);
    lua_settop(lua.state(), 0);
    // Returns the length of the text, so "{}" gives 2 and counts as true. NONE arrives as the
    // number 0, which makes seen "0:{}".
    ASSERT_EQ(lua.run("function __onParseConfig(kind, text) seen = kind .. ':' .. text return #text end"), "");
    EXPECT_TRUE(lua.engine()->parseConfig(ScriptEngineProtocol::ConfigType::NONE, "{}"));
    EXPECT_EQ(lua.eval("seen"), "0:{}");
    EXPECT_FALSE(lua.engine()->parseConfig(ScriptEngineProtocol::ConfigType::NONE, ""));
}

TEST_F(LuaEngineRoutes, AFailingHandlerAnswersZeroAndIsReported)
{
    // Has to precede handle, which references whatever function record names at that moment.
    ASSERT_EQ(lua.run("function record() error('handler exploded') end"), "");
    handle(node, HT::NODE);
    int action = kNodeOnEnter;
    ScriptObjectData data(node, &action);
    EXPECT_EQ(send(kNodeEvent, &data), 0);
    EXPECT_TRUE(lua.logContains("handler exploded"));
    EXPECT_TRUE(lua.logContains("stack traceback"));
    // The state still runs scripts after the error.
    EXPECT_EQ(lua.engine()->executeString("return 3"), 3);
}

TEST_F(LuaEngineRoutes, ADyingObjectTakesItsHandlersAndBoxWithIt)
{
    auto* dying = new RouteNode();
    // The object has just the reference from new: neither the handler nor the box pushed below
    // keeps it alive, so the release destroys it.
    int id = handle(dying, HT::NODE);
    lua.stack()->pushObject(dying, "kt.Node");
    lua_setglobal(lua.state(), "box");
    dying->release();
    // From here the pointer is just an address to look up by; the object behind it is gone.
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(dying, HT::NODE), 0);
    EXPECT_EQ(lua.eval("boxIsNull(box)"), "true");
    EXPECT_FALSE(lua.stack()->pushFunctionByHandler(id)) << "the handler id was freed in the state";
}

// Leaves an unreachable object whose __gc fails and makes the collector run
// a whole cycle at the next allocation check: the next push of a string,
// table or object (or anything else that allocates) calls the finalizer.
const char* const kArmFailingFinalizer = R"(
    collectgarbage('collect')
    collectgarbage('setstepmul', 0)
    local function arm() getmetatable(newproxy(true)).__gc = function() error('finalizer fails') end end
    arm()
    collectgarbage('restart')
)";

// Each way native code enters the main state: the finalizer's error is
// reported once, the process goes on and the state still answers.
TEST_F(LuaEngineRoutes, AFailingFinalizerDuringANativeCallIsReportedAndContained)
{
    // Event and data are made once, before any finalizer is armed, so the rows have only to make
    // the call.
    int action = kNodeOnEnter;
    ScriptObjectData enter(node, &action);
    auto* custom = new EventCustom("custom");
    ScriptObjectData customData(node, custom);
    struct Case
    {
        const char* label;
        // Gets the id of a recorder made for this row. Rows that do not need one ignore it.
        std::function<void(int handler)> enterLua;
    };
    // Some rows fail the finalizer in the dispatch and others in a bare push, before any handler
    // is called; the errors of both have to be caught.
    const Case cases[] = {
        {"script event", [&](int) { send(kNodeEvent, &enter); }},
        {"handler event", [&](int) { lua.engine()->handleEvent(HT::EVENT_CUSTIOM, &customData); }},
        {"string pushed before a handler call",
         [&](int handler) {
             lua.stack()->pushString("argument");
             lua.stack()->executeFunctionByHandler(handler, 1);
         }},
        {"object pushed before a handler call",
         [&](int handler) {
             lua.stack()->pushObject(node, "kt.Node");
             lua.stack()->executeFunctionByHandler(handler, 1);
         }},
        {"table pushed", [&](int) { lua.stack()->pushLuaValueDict({{"key", LuaValue::intValue(1)}}); }},
        {"handler removed", [&](int handler) { lua.stack()->removeScriptHandler(handler); }},
        {"handler reallocated", [&](int handler) { lua.stack()->reallocateScriptHandler(handler); }},
        {"search path added", [&](int) { lua.stack()->addSearchPath("somewhere"); }},
        {"archive loaded", [&](int) { lua.stack()->loadChunksFromZIP("no-such-archive.zip"); }},
    };
    handle(node, HT::NODE);
    handle(node, HT::EVENT_CUSTIOM);
    for (const Case& c : cases) {
        // Nothing in the test itself may allocate between arming and the call.
        const int handler = newRecorder();
        // A fresh recorder for each row, because one row removes its handler. It is made before
        // arming, since referencing a function could itself set off the collector.
        ASSERT_EQ(lua.run(kArmFailingFinalizer), "") << c.label;
        lua.clearLog();
        c.enterLua(handler);
        // Some rows leave what they pushed on the stack, and send requires it to be empty.
        lua_settop(lua.state(), 0);
        // Puts the collector back to its usual pace, which arming had changed, and drops the calls
        // the row recorded.
        ASSERT_EQ(lua.run("collectgarbage('setstepmul', 200) calls = {}"), "") << c.label;
        int reports = 0;
        for (const std::string& line : lua.logLines())
            reports += line.find("finalizer fails") != std::string::npos ? 1 : 0;
        // One report means the error was neither swallowed nor raised again by the same entry.
        EXPECT_EQ(reports, 1) << c.label;
        EXPECT_EQ(send(kNodeEvent, &enter), 1) << c.label;
        EXPECT_EQ(calledWith(), "enter") << c.label;
    }
    custom->release();
}

// Outside the test's inner scope, so that lines written while the engine ends can still be read
// after the harness is gone.
std::vector<std::string> s_shutdownLog;

TEST(LuaEngineShutdown, AFailingFinalizerWhileTheEngineEndsIsReported)
{
    {
        test::LuaTestHarness lua;
        ASSERT_EQ(lua.run(kArmFailingFinalizer), "");
        s_shutdownLog.clear();
        // Set once the finalizer is armed and before the scope closes, so it catches what is
        // reported during the shutdown. It is taken out again right after, so later log lines do
        // not land in this list.
        setLogConsoleSink([](const char* line) { s_shutdownLog.push_back(line); });
    } // the engine ends here
    setLogConsoleSink(nullptr);
    bool reported = false;
    for (const std::string& line : s_shutdownLog)
        reported = reported || line.find("finalizer fails") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(ScriptHandlerMgr, OneHandlerPerTypeAndCustomTypesCountOn)
{
    test::LuaTestHarness lua;
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    // The manager uses an object's address only as a key, so a plain int will do.
    int object = 0;
    ASSERT_EQ(lua.run("f = function() end"), "");
    lua_getglobal(lua.state(), "f");
    // Two ids for one function: freeing the first must leave the second usable.
    int a = toluafix_ref_function(lua.state(), -1, 0);
    int b = toluafix_ref_function(lua.state(), -1, 0);
    lua_settop(lua.state(), 0);

    mgr->addObjectHandler(&object, a, HT::NODE);
    mgr->addObjectHandler(&object, b, HT::NODE);
    EXPECT_EQ(mgr->getObjectHandler(&object, HT::NODE), b);
    EXPECT_FALSE(lua.stack()->pushFunctionByHandler(a)) << "the replaced id is freed";
    // A custom handler takes the type after the highest one in the object's entry, here 0 + 1.
    // Once types 0 and 1 are both removed the entry is empty, and counting starts at 10000, then
    // goes on to 10001.
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&object, 5)), 1) << "after NODE (0)";
    mgr->removeObjectHandler(&object, HT::NODE);
    // Nothing is registered under this type; removing it changes nothing.
    mgr->removeObjectHandler(&object, HT::MENU_CLICKED);
    EXPECT_EQ(mgr->getObjectHandler(&object, HT::NODE), 0);
    mgr->removeObjectHandler(&object, typeAt(1));
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&object, 6)), 10000) << "an emptied entry";
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&object, 7)), 10001);
    EXPECT_EQ(mgr->getObjectHandler(nullptr, HT::NODE), 0);
    mgr->removeObjectAllHandlers(&object);
    EXPECT_EQ(mgr->getObjectHandler(&object, typeAt(10000)), 0);
}

} // namespace
} // namespace kite
