// Lua handlers held by engine objects: node events, node updates, call-function
// actions and the scheduler's script entries, run inside the runtime frame by
// frame. Each test checks what the handlers hear, that replaced or removed
// functions are released (no longer in the handler table), and that objects
// destroyed by their own handlers are not touched afterwards (ASan).

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/Node.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

#include <gtest/gtest.h>

namespace kite {
namespace test {
namespace {

// notes/heard: what handlers heard, in order; kept(f): whether f is still held
// under a handler id; watched(t)/alive(): whether a table is still referenced
// from anywhere after a full collection; schedule(...): a script entry of the
// Director's scheduler, unscheduled at the end of the test.
const char* kHandlerHelpers = R"(
    notes = {}
    function note(s) notes[#notes + 1] = tostring(s) end
    function heard() local s = table.concat(notes, ' ') notes = {} return s end
    local handlers = debug.getregistry().toluafix_refid_function_mapping
    function kept(f)
        for _, g in pairs(handlers) do if rawequal(g, f) then return true end end
        return false
    end
    local weak = setmetatable({}, {__mode = 'k'})
    function watched(t) weak[t] = true return t end
    function alive() collectgarbage() collectgarbage() return next(weak) ~= nil end
    sched = kt.Director:getInstance():getScheduler()
    entries = {}
    function schedule(f, interval, paused)
        local id = sched:scheduleScriptFunc(f, interval, paused)
        entries[#entries + 1] = id
        return id
    end
    -- The arguments a handler receives: objects by type, tables by field k.
    function args(...)
        local parts = {}
        for i = 1, select('#', ...) do
            local v = select(i, ...)
            if type(v) == 'userdata' then parts[i] = tolua.type(v)
            elseif type(v) == 'table' then parts[i] = 'table ' .. tostring(v.k)
            else parts[i] = tostring(v) end
        end
        note(table.concat(parts, ','))
    end
)";

// A node made with new: one reference, the test's, and no autorelease.
class OwnedNode : public Node
{
};

class LuaHandlersTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        root = Node::create();
        root->retain();
        root->onEnter();
        root->onEnterTransitionDidFinish();
        setGlobal("root", root, "kt.Node");
        ASSERT_EQ("", lua.run(kHandlerHelpers));
    }

    void TearDown() override
    {
        EXPECT_EQ("", lua.run("for _, id in ipairs(entries) do sched:unscheduleScriptEntry(id) end"));
        // Drops the unscheduled entries while their Lua state is alive.
        lua.stepFrames(1);
        root->onExit();
        root->cleanup();
        root->release();
        LuaBindingFixture::TearDown();
    }

    // Steps frames and ends them as the main loop does: what was autoreleased
    // (dropped script entries among them) goes.
    void frames(int count, float dt = 1.0f / 60)
    {
        for (int i = 0; i < count; ++i) {
            lua.stepFrames(1, dt);
            drainPool();
        }
    }

    // Runs the chunk, then steps the frames.
    void runThenStep(const std::string& code, int frames, float dt = 1.0f / 60)
    {
        ASSERT_EQ("", lua.run(code));
        lua.stepFrames(frames, dt);
    }

    void runThenFrames(const std::string& code, int count, float dt = 1.0f / 60)
    {
        ASSERT_EQ("", lua.run(code));
        frames(count, dt);
    }

    std::string heard() { return lua.eval("heard()"); }

    Node* root = nullptr;
};

// ---- node events ----

TEST_F(LuaHandlersTest, NodeEventsReachTheLastRegisteredFunctionOnly)
{
    ASSERT_EQ("", lua.run(R"(
        n = kt.Node:create()
        first = function(e) note('first:' .. e) end
        n:registerScriptHandler(first)
        root:addChild(n)
        second = function(e) note(e) end
        n:registerScriptHandler(second)
        n:removeFromParent()
    )"));
    EXPECT_EQ("first:enter first:enterTransitionFinish exitTransitionStart exit cleanup", heard());
    expectValues({{"kept(first)", "false"}, {"kept(second)", "true"}});

    // Unregistered: the events are ignored and the function released.
    ASSERT_EQ("", lua.run("n:unregisterScriptHandler() root:addChild(n) n:removeFromParent()"));
    EXPECT_EQ("", heard());
    expectValues({{"kept(second)", "false"}});
    Node* n = global<Node>("n", "kt.Node");
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(0, ScriptHandlerMgr::getInstance()->getObjectHandler(n, ScriptHandlerMgr::HandlerType::NODE));

    // A value that is no function replaces (and releases) the handler and calls nothing.
    ASSERT_EQ("", lua.run(R"(
        third = function(e) note(e) end
        n:registerScriptHandler(third)
        n:registerScriptHandler(42)
        root:addChild(n) n:removeFromParent()
    )"));
    EXPECT_EQ("", heard());
    expectValues({{"kept(third)", "false"}});
}

// A binding that sends node events inside its own call (addChild runs "enter",
// removeFromParent "exit" and "cleanup") still returns its receiver.
TEST_F(LuaHandlersTest, BindingsThatDispatchInsideTheirCallKeepTheirResults)
{
    ASSERT_EQ("", lua.run("n = kt.Node:create() n:registerScriptHandler(function(e) note(e) end)"));
    expectValues({
        {"rawequal(root:addChild(n), root)", "true"},
        {"select('#', n:removeFromParent())", "1"},
        {"heard()", "enter enterTransitionFinish exitTransitionStart exit cleanup"},
        {"(function() root:addChild(n) local r = n:removeFromParent() return rawequal(r, n) end)()", "true"},
    });
}

TEST_F(LuaHandlersTest, ANodeDestroyedByItsEventHandlerIsNotTouchedAfterwards)
{
    // Only the parent and the script hold the node; its "enter" handler
    // drops both, then addChild goes on with the transition notice.
    auto* c = new OwnedNode();
    setGlobal("c", c, "kt.Node");
    ASSERT_EQ("", lua.run("c:retain()"));
    c->release();
    ASSERT_EQ("", lua.run(R"(
        c:registerScriptHandler(function(e)
            note(e)
            if e == 'enter' then c:removeFromParent() c:release() end
        end)
        root:addChild(c)
    )"));
    EXPECT_EQ("enter exitTransitionStart exit cleanup enterTransitionFinish", heard());
    drainPool();
    expectValues({{"boxIsNull(c)", "true"}});
}

// ---- node updates ----

TEST_F(LuaHandlersTest, NodeUpdatesRunEachFrameUntilReplacedOrUnscheduled)
{
    runThenStep(R"(
        n = kt.Node:create() root:addChild(n)
        a = function(dt) note('a' .. dt) end
        n:scheduleUpdateWithPriorityLua(a, 0)
    )",
                2, 0.25f);
    EXPECT_EQ("a0.25 a0.25", heard());

    runThenStep("b = function() note('b') end n:scheduleUpdateWithPriorityLua(b, 0)", 1);
    EXPECT_EQ("b", heard());
    expectValues({{"kept(a)", "false"}, {"kept(b)", "true"}});

    runThenStep("n:unscheduleUpdate()", 2);
    EXPECT_EQ("", heard());
    expectValues({{"kept(b)", "false"}});

    // A priority that does not convert schedules nothing and keeps nothing.
    runThenStep("c = function() note('c') end n:scheduleUpdateWithPriorityLua(c, 'x')", 2);
    EXPECT_EQ("", heard());
    expectValues({{"kept(c)", "false"}});

    // Lower priorities run first; a node that is not running waits for its enter.
    runThenStep(R"(
        late = kt.Node:create() root:addChild(late)
        early = kt.Node:create() root:addChild(early)
        idle = kt.Node:create()
        late:scheduleUpdateWithPriorityLua(function() note('late') end, 5)
        early:scheduleUpdateWithPriorityLua(function() note('early') end, -5)
        idle:scheduleUpdateWithPriorityLua(function() note('idle') end, 0)
    )",
                1);
    EXPECT_EQ("early late", heard());
    runThenStep("late:unscheduleUpdate() early:unscheduleUpdate() root:addChild(idle)", 1);
    EXPECT_EQ("idle", heard());
}

TEST_F(LuaHandlersTest, NodeUpdatesCanUnscheduleOrReplaceThemselves)
{
    runThenStep(R"(
        n = kt.Node:create() root:addChild(n)
        once = function() note('once') n:unscheduleUpdate() end
        n:scheduleUpdateWithPriorityLua(once, 0)
    )",
                3);
    EXPECT_EQ("once", heard());
    expectValues({{"kept(once)", "false"}});

    runThenStep(R"(
        n:scheduleUpdateWithPriorityLua(function()
            note('x')
            n:scheduleUpdateWithPriorityLua(function() note('y') end, 0)
        end, 0)
    )",
                3);
    EXPECT_EQ("x y y", heard());
}

TEST_F(LuaHandlersTest, ANodeDestroyedByItsUpdateIsNotTouchedAfterwards)
{
    ASSERT_EQ("", lua.run("v = kt.Node:create() root:addChild(v)"));
    drainPool(); // the parent is its only owner now
    runThenStep("v:scheduleUpdateWithPriorityLua(function() note('v') v:removeFromParent() end, 0)", 2);
    EXPECT_EQ("v", heard());
    expectValues({{"boxIsNull(v)", "true"}});
}

// ---- call-function actions ----

TEST_F(LuaHandlersTest, CallFuncsPassTheTargetAndADataTableToTheFirstRunOnly)
{
    ASSERT_EQ("", lua.run("n = kt.Node:create() root:addChild(n)"));
    struct Case
    {
        const char* code;
        const char* heard;
    };
    const Case cases[] = {
        {"n:runAction(kt.CallFunc:create(args, {k = 7}))", "kt.Node,table 7"},
        {"n:runAction(kt.CallFunc:create(args, 5))", "kt.Node"},
        {"n:runAction(kt.CallFunc:create(args, 'text'))", "kt.Node"},
        {"n:runAction(kt.CallFunc:create(args, nil))", "kt.Node"},
        {"n:runAction(kt.CallFunc:create(args))", "kt.Node"},
        // Without a target the function gets nil.
        {"kt.CallFunc:create(args, {k = 1}):execute()", "nil,table 1"},
        {"local a = kt.CallFunc:create(args, {k = 2}) a:execute() a:execute() a:execute()", "nil,table 2 nil nil"},
        // No function: nothing is called, and nothing fails.
        {"kt.CallFunc:create(42, {}):execute()", ""},
    };
    for (const Case& c : cases) {
        runThenStep(c.code, 1);
        EXPECT_EQ(c.heard, heard()) << c.code;
    }
    expectValues({{"tolua.type(kt.CallFunc:create(args))", "kt.CallFunc"}});
}

TEST_F(LuaHandlersTest, ACallFuncReleasesItsDataOnceWhetherItRunsOrNot)
{
    // Released by the first run.
    ASSERT_EQ("", lua.run("a = kt.CallFunc:create(function() end, watched({}))"));
    expectValues({{"alive()", "true"}});
    ASSERT_EQ("", lua.run("a:execute() a = nil"));
    expectValues({{"alive()", "false"}});

    // Never run: released when the action is destroyed, with its handler.
    ASSERT_EQ("", lua.run("idle = function() end kt.CallFunc:create(idle, watched({}))"));
    expectValues({{"alive()", "true"}, {"kept(idle)", "true"}});
    drainPool();
    expectValues({{"alive()", "false"}, {"kept(idle)", "false"}});
}

TEST_F(LuaHandlersTest, CallFuncClonesShareTheDataAndOutliveTheirSource)
{
    ASSERT_EQ("", lua.run(R"(
        n = kt.Node:create() root:addChild(n)
        src = kt.CallFunc:create(args, watched({k = 'd'})):retain()
        c1 = src:clone():retain()
        c2 = src:clone():retain()
    )"));
    drainPool();
    expectValues({{"tolua.type(c1)", "kt.CallFunc"}});
    // The source is destroyed; the clones call the function under their own ids.
    runThenStep("src:release() src = nil n:runAction(c1) n:runAction(c2)", 1);
    EXPECT_EQ("kt.Node,table d kt.Node", heard());
    expectValues({{"alive()", "false"}, {"kept(args)", "true"}});
    ASSERT_EQ("", lua.run("c1:release() c2:release()"));
    drainPool();
    expectValues({{"kept(args)", "false"}});
}

TEST_F(LuaHandlersTest, ACallFuncOrItsTargetDestroyedByItsFunctionIsNotTouchedAfterwards)
{
    ASSERT_EQ("", lua.run("t = kt.Node:create() t:registerScriptHandler(function(e) note(e) end) root:addChild(t)"));
    drainPool();
    EXPECT_EQ("enter enterTransitionFinish", heard());
    runThenStep("t:runAction(kt.CallFunc:create(function(node) note('bye') node:removeFromParent() end))", 2);
    EXPECT_EQ("bye exitTransitionStart exit cleanup", heard());
    drainPool();
    expectValues({{"boxIsNull(t)", "true"}});

    // An action whose function drops the last reference to it, called directly.
    ASSERT_EQ("", lua.run("self = kt.CallFunc:create(function() note('run') self:release() end):retain()"));
    drainPool();
    expectValues({{"rawequal(self:execute(), self)", "true"}, {"heard()", "run"}, {"boxIsNull(self)", "true"}});
}

// An action kept by native code after its Lua state closed: its data
// reference went with the state and is not released into freed memory.
TEST(LuaCallFuncAcrossStates, AnActionOutlivingItsStateDropsItsDataSafely)
{
    Ref* action = nullptr;
    {
        LuaTestHarness lua;
        ASSERT_EQ("", lua.run("a = kt.CallFunc:create(function() end, {}):retain()"));
        lua_getglobal(lua.state(), "a");
        action = static_cast<Ref*>(tolua_tousertype(lua.state(), -1, nullptr));
        lua_pop(lua.state(), 1);
        ASSERT_NE(nullptr, action);
    }
    PoolManager::getInstance()->getCurrentPool()->clear(); // the state's stack goes with its engine
    action->release();
}

// ---- scheduler script entries ----

TEST_F(LuaHandlersTest, ScriptEntriesHaveIncreasingIdsAndRunUntilUnscheduled)
{
    runThenFrames(R"(
        f = function(dt) note('f' .. dt) end
        id1 = schedule(f, 0, false)
        id2 = schedule(f, 0, false)
    )",
                  3, 0.25f);
    expectValues({{"id1 > 0 and id2 > id1", "true"}, {"math.floor(id2) == id2", "true"}});
    // Interval 0: silent in the frame that first sees the entry, then every frame.
    EXPECT_EQ("f0.25 f0.25 f0.25 f0.25", heard());

    // The two entries of one function are independent.
    runThenFrames("sched:unscheduleScriptEntry(id1)", 1, 0.25f);
    EXPECT_EQ("f0.25", heard());
    expectValues({{"kept(f)", "true"}});
    runThenFrames("sched:unscheduleScriptEntry(id2)", 1);
    EXPECT_EQ("", heard());
    expectValues({{"kept(f)", "false"}});

    // An interval fires once it has passed, with the time since the last call.
    runThenFrames("schedule(function(dt) note(dt) end, 0.5, false)", 4, 0.25f);
    EXPECT_EQ("0.5", heard());
}

TEST_F(LuaHandlersTest, ScriptEntriesUnscheduledInsideTheirCallbackStopAtOnce)
{
    runThenFrames(R"(
        local id
        stopper = function() note('x') sched:unscheduleScriptEntry(id) end
        id = schedule(stopper, 0, false)
    )",
                  4);
    EXPECT_EQ("x", heard());
    expectValues({{"kept(stopper)", "false"}});
}

TEST_F(LuaHandlersTest, UnknownEntryIdsPausedEntriesAndNonFunctionsDoNothing)
{
    runThenFrames(R"(
        keep = schedule(function() note('k') end, 0, false)
        schedule(function() note('paused') end, 0, true)
        other = schedule(42, 0, false)
    )",
                  1);
    expectValues({
        {"other > keep", "true"},
        {"errorOf(function() sched:unscheduleScriptEntry(987654321) end)", "no error"},
        {"errorOf(function() sched:unscheduleScriptEntry(-1) end)", "no error"},
        {"errorOf(function() sched:unscheduleScriptEntry(1e300) end)", "no error"},
        {"errorOf(function() sched:unscheduleScriptEntry(0/0) end)", "no error"},
        {"errorOf(function() sched:unscheduleScriptEntry('abc') end)", "no error"},
    });
    frames(2);
    EXPECT_EQ("k k", heard());
}

// ---- wrong calls ----

TEST_F(LuaHandlersTest, WrongCountsAndReceiversRaiseTheirTexts)
{
    auto* gone = new OwnedNode();
    setGlobal("gone", gone, "kt.Node");
    gone->release();
    ASSERT_EQ("", lua.run("f = function() end"));
    expectErrors({
        {"root:registerScriptHandler()", "kt.Node:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"root:registerScriptHandler(f, f)",
         "kt.Node:registerScriptHandler has wrong number of arguments: 2, was expecting 1\n"},
        {"root:unregisterScriptHandler(f)",
         "kt.Node:unregisterScriptHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"root:scheduleUpdateWithPriorityLua(f)",
         "kt.Node:scheduleUpdateWithPriorityLua has wrong number of arguments: 1, was expecting 2\n"},
        {"root:unscheduleUpdate(1)", "kt.Node:unscheduleUpdate has wrong number of arguments: 1, was expecting 0\n"},
        {"kt.CallFunc:create()", "kt.CallFunc:create has wrong number of arguments: 0, was expecting 1\n"},
        {"kt.CallFunc:create(f, {}, 1)", "kt.CallFunc:create has wrong number of arguments: 3, was expecting 1\n"},
        {"kt.CallFunc.create()", "kt.CallFunc:create has wrong number of arguments: -1, was expecting 1\n"},
        {"sched:scheduleScriptFunc(f, 1)",
         "kt.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3\n"},
        {"sched:unscheduleScriptEntry()",
         "kt.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1\n"},
        // A receiver of another class, no object or a destroyed one: nothing is read or touched.
        {"kt.Node.registerScriptHandler(sched, f)", "invalid 'self' in function 'kt.Node:registerScriptHandler'"},
        {"kt.Node.unregisterScriptHandler({})", "invalid 'self' in function 'kt.Node:unregisterScriptHandler'"},
        {"kt.Node.scheduleUpdateWithPriorityLua(nil, f, 0)",
         "invalid 'self' in function 'kt.Node:scheduleUpdateWithPriorityLua'"},
        {"gone:unscheduleUpdate()", "invalid 'self' in function 'kt.Node:unscheduleUpdate'"},
        {"kt.Scheduler.scheduleScriptFunc(root, f, 0, false)",
         "invalid 'self' in function 'kt.Scheduler:scheduleScriptFunc'"},
        {"kt.Scheduler.unscheduleScriptEntry(kt.Scheduler, 1)",
         "invalid 'self' in function 'kt.Scheduler:unscheduleScriptEntry'"},
    });
    // The refused calls made no handler ids.
    expectValues({{"kept(f)", "false"}});
}

} // namespace
} // namespace test
} // namespace kite
