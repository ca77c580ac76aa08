/*
 * Pins down how LuaStack runs Lua code from native callers: what a chunk, handler or global
 * function gives back, what is logged, and what is left on the Lua stack. Many tests put a marker
 * string on the stack first, make a call, and then check that the marker is still there alone,
 * because callers may be in the middle of a binding of their own. Functions are mostly reached
 * through handler ids made by handlerFor(). The last two tests cover interrupting a running state,
 * which stays interrupted until it is cleared.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktBool.h"
#include "kite/base/legacy/ktDouble.h"
#include "kite/base/legacy/ktString.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaLoader.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <climits>
#include <cstdlib>

namespace kite {
namespace {

// Every test runs with the JIT compiler on and off.
class LuaStackTest : public ::testing::TestWithParam<bool>
{
protected:
    LuaStackTest()
        : lua(GetParam())
    {
    }

    LuaStack* stack() { return lua.stack(); }
    lua_State* L() { return lua.state(); }

    // A handler id for the function the expression gives.
    int handlerFor(const std::string& expression)
    {
        // The leading "return" turns the expression into a chunk whose single result is the
        // function.
        std::string code = "return " + expression;
        EXPECT_EQ(luaL_loadstring(L(), code.c_str()), 0);
        EXPECT_EQ(lua_pcall(L(), 0, 1, 0), 0);
        // The reference keeps the function reachable through its id after the stack value is
        // popped.
        int id = toluafix_ref_function(L(), -1, 0);
        lua_pop(L(), 1);
        return id;
    }

    test::LuaTestHarness lua;
};

// The lambda ends the test names in On and Off instead of an index.
INSTANTIATE_TEST_SUITE_P(Jit, LuaStackTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_P(LuaStackTest, TheSettingChoosesTheCompilerMode)
{
    EXPECT_EQ(lua.eval("jit.status()"), GetParam() ? "true" : "false");

    // The setting is read anew at each call, so changing the variable takes effect at once. With
    // no variable set the compiler is on.
    setenv("KITE_LUA_JIT", "off", 1);
    EXPECT_FALSE(LuaStack::isJitEnabledBySetting());
    setenv("KITE_LUA_JIT", "on", 1);
    EXPECT_TRUE(LuaStack::isJitEnabledBySetting());
    unsetenv("KITE_LUA_JIT");
    EXPECT_TRUE(LuaStack::isJitEnabledBySetting());
}

TEST_P(LuaStackTest, ChunkResultsBecomeIntsAndLeaveTheStackAsItWas)
{
    struct Case
    {
        const char* code;
        int expected;
    };
    // Only the first result counts: "nil, 5" gives 0 and "5, 6" gives 5. Fractions are cut towards
    // zero (-3.9 gives -3), numbers outside the int range stop at its limits, and NaN gives 0.
    // Strings count if Lua can read them as numbers, so ' 12 ' is 12 and 'x7' is 0. Errors also
    // give 0, so the value alone cannot tell a failure from a real zero.
    const Case cases[] = {
        {"return true", 1},
        {"return false", 0},
        {"return '7'", 7},
        {"return ' 12 '", 12},
        {"return 'x7'", 0},
        {"return {}", 0},
        {"return 3.9", 3},
        {"return -3.9", -3},
        {"return 1e12", INT_MAX},
        {"return -1e12", INT_MIN},
        {"return 0/0", 0},
        {"return", 0},
        {"return nil, 5", 0},
        {"return 5, 6", 5},
        {"error('boom')", 0},
        {"error({})", 0},
        {"return (", 0},
        // A loop long enough to be compiled by the JIT.
        {"local s = 0 for i = 1, 1000 do s = s + i end return s", 500500},
    };
    for (const Case& c : cases) {
        // A marker that must survive the call, including calls that raise or do not compile.
        lua_pushstring(L(), "below");
        EXPECT_EQ(stack()->executeString(c.code), c.expected) << c.code;
        ASSERT_EQ(lua_gettop(L()), 1) << c.code;
        EXPECT_STREQ(lua_tostring(L(), 1), "below") << c.code;
        // Empties the stack, since the next case expects its own marker at index 1.
        stack()->clean();
    }
}

TEST_P(LuaStackTest, ErrorsAreLoggedWithATracebackUntilTheScriptsHandleThem)
{
    EXPECT_EQ(stack()->executeString("local function inner() error('deep failure') end inner()"), 0);
    EXPECT_TRUE(lua.logContains("deep failure"));
    EXPECT_TRUE(lua.logContains("stack traceback"));
    // This chunk never runs, so its message comes from the compile step.
    EXPECT_EQ(stack()->executeString("return ("), 0);
    EXPECT_TRUE(lua.logContains("'<eof>' expected") || lua.logContains("unexpected symbol")) << "compile error logged";

    // Once scripts define this global, it receives the message in place of the engine's log. It
    // stores the text in "seen", which shows that it was called.
    ASSERT_EQ(lua.run("function __G__TRACKBACK__(msg) seen = msg return msg end"), "");
    lua.clearLog();
    EXPECT_EQ(stack()->executeString("error('handled by the script')"), 0);
    EXPECT_NE(lua.eval("seen").find("handled by the script"), std::string::npos);
    EXPECT_FALSE(lua.logContains("handled by the script"));

    // A message handler that fails is reported too.
    ASSERT_EQ(lua.run("function __G__TRACKBACK__(msg) error('handler broke') end"), "");
    EXPECT_EQ(stack()->executeString("error('x')"), 0);
    // With the script's handler failing, the engine logs again, so the error is not lost.
    EXPECT_TRUE(lua.logContains("error in the error handler"));
    EXPECT_EQ(lua_gettop(L()), 0);
}

// A handler call consumes its arguments and leaves what was below them: a
// binding that dispatches inside its own call keeps its values.
TEST_P(LuaStackTest, HandlerCallsLeaveTheStackBelowTheirArguments)
{
    int add = handlerFor("function(a, b) return a + b end");
    ASSERT_GT(add, 0);
    lua_pushstring(L(), "left over");
    stack()->pushInt(40);
    stack()->pushInt(2);
    // Adds 40 and 2. Both arguments are gone afterwards and only the marker is left.
    EXPECT_EQ(stack()->executeFunctionByHandler(add, 2), 42);
    ASSERT_EQ(lua_gettop(L()), 1);
    EXPECT_STREQ(lua_tostring(L(), 1), "left over");

    int failing = handlerFor("function() error('inside a handler') end");
    stack()->pushInt(5);
    // A raising handler gives 0, and its argument is removed just the same.
    EXPECT_EQ(stack()->executeFunctionByHandler(failing, 1), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_TRUE(lua.logContains("inside a handler"));

    // From here on the id refers to no function, yet each call must still take its arguments off,
    // or they would pile up in the caller's stack.
    stack()->removeScriptHandler(add);
    stack()->pushInt(1);
    EXPECT_EQ(stack()->executeFunctionByHandler(add, 1), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    // More arguments claimed than pushed: nothing below is invented.
    EXPECT_EQ(stack()->executeFunctionByHandler(add, 3), 0);
    // Three arguments were claimed but only the marker was there, so it is taken and the stack
    // ends empty rather than below its base.
    EXPECT_EQ(lua_gettop(L()), 0);
    // The result-callback and array forms consume the arguments of a missing function too.
    bool called = false;
    lua_pushstring(L(), "left over");
    stack()->pushInt(1);
    // A missing function answers 1 here without running the callback, whereas a function that
    // raises answers 0, as ResultCallbackReadsTheRequestedResults shows. The return value
    // therefore does not prove that results were read.
    EXPECT_EQ(stack()->executeFunction(add, 1, 1, [&](lua_State*, int) { called = true; }), 1);
    EXPECT_FALSE(called);
    EXPECT_EQ(lua_gettop(L()), 1);
    __Array* array = __Array::create();
    stack()->pushInt(1);
    EXPECT_EQ(stack()->executeFunctionReturnArray(add, 1, 1, *array), 1);
    EXPECT_EQ(lua_gettop(L()), 1);
    stack()->clean();
}

// The array form with arguments: consumed, the results read, the stack as before.
TEST_P(LuaStackTest, ReturnArrayConsumesItsArguments)
{
    int pair = handlerFor("function(x, y) return x + y, x * y end");
    __Array* array = __Array::create();
    lua_pushstring(L(), "kept");
    stack()->pushInt(3);
    stack()->pushInt(4);
    // For 3 and 4 the function returns 7, then 12. Results are read from the top of the stack
    // down, so the array holds 12 at index 0 and 7 at index 1.
    EXPECT_EQ(stack()->executeFunctionReturnArray(pair, 2, 2, *array), 1);
    ASSERT_EQ(array->count(), 2);
    auto* product = dynamic_cast<__Double*>(array->getObjectAtIndex(0));
    auto* sum = dynamic_cast<__Double*>(array->getObjectAtIndex(1));
    ASSERT_TRUE(product && sum);
    EXPECT_EQ(product->getValue(), 12.0);
    EXPECT_EQ(sum->getValue(), 7.0);
    ASSERT_EQ(lua_gettop(L()), 1);
    EXPECT_STREQ(lua_tostring(L(), 1), "kept");
    stack()->clean();
}

TEST_P(LuaStackTest, ResultCallbackReadsTheRequestedResults)
{
    int pair = handlerFor("function(x) return x * 2, x * 3 end");
    lua_pushstring(L(), "kept");
    stack()->pushInt(5);
    double first = 0, second = 0;
    int ret = stack()->executeFunction(pair, 1, 2, [&](lua_State* state, int count) {
        EXPECT_EQ(count, 2);
        // The results lie in the order returned, so with two of them the first is at -2 and the
        // last at -1: 10 and 15 for the argument 5. The callback pops both itself.
        first = lua_tonumber(state, -2);
        second = lua_tonumber(state, -1);
        lua_pop(state, 2);
    });
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 15);
    ASSERT_EQ(lua_gettop(L()), 1);
    EXPECT_STREQ(lua_tostring(L(), 1), "kept");

    int failing = handlerFor("function() error('no results') end");
    // After an error there are no results to read, so the callback must not run.
    EXPECT_EQ(stack()->executeFunction(failing, 0, 1, [](lua_State*, int) { ADD_FAILURE() << "called"; }), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
}

TEST_P(LuaStackTest, ReturnArrayAppendsTheResultsLastFirst)
{
    // io.stdout is a userdata that is not an object box: it is skipped, as is nil.
    int results = handlerFor("function() return 1, 'a', true, nil, io.stdout end");
    __Array* array = __Array::create();
    lua_pushstring(L(), "kept");
    // Five results are asked for and three are kept. Read from the last, io.stdout and nil drop
    // out, then come true, 'a' and 1.
    EXPECT_EQ(stack()->executeFunctionReturnArray(results, 0, 5, *array), 1);
    ASSERT_EQ(array->count(), 3);
    auto* b = dynamic_cast<__Bool*>(array->getObjectAtIndex(0));
    auto* s = dynamic_cast<__String*>(array->getObjectAtIndex(1));
    auto* d = dynamic_cast<__Double*>(array->getObjectAtIndex(2));
    ASSERT_TRUE(b && s && d);
    EXPECT_TRUE(b->getValue());
    EXPECT_EQ(s->getCString(), std::string("a"));
    EXPECT_EQ(d->getValue(), 1.0);
    EXPECT_EQ(lua_gettop(L()), 1);
}

TEST_P(LuaStackTest, LoadersAreInsertedAtIndexTwo)
{
    lua_CFunction first = [](lua_State*) { return 0; };
    lua_CFunction second = [](lua_State*) { return 0; };
    // Each insertion moves the earlier ones up: first goes to 2, then second takes 2 and first
    // moves to 3, ahead of the engine's loader at 4. The null loader changes nothing.
    stack()->addLuaLoader(first);
    stack()->addLuaLoader(second);
    stack()->addLuaLoader(nullptr);
    lua_getglobal(L(), "package");
    lua_getfield(L(), -1, "loaders");
    // After package.preload's searcher and the engine's own: the standard
    // file searchers are not there.
    EXPECT_EQ(lua_objlen(L(), -1), 4u);
    const lua_CFunction expected[] = {second, first, kite_lua_loader};
    for (int i = 0; i < 3; ++i) {
        // Lua tables count from 1 and index 1 is the preload searcher, so expected[0] belongs to
        // index 2.
        lua_rawgeti(L(), -1, i + 2);
        EXPECT_EQ(lua_tocfunction(L(), -1), expected[i]) << "index " << i + 2;
        lua_pop(L(), 1);
    }
    stack()->clean();
}

TEST_P(LuaStackTest, ReloadRunsTheModuleAgain)
{
    // The module returns how often it has run, so its value and the counter show whether a reload
    // ran it again. The first require makes it 1.
    ASSERT_EQ(lua.run("loads = 0 package.preload.counted = function() loads = loads + 1 return loads end "
                      "require 'counted'"),
              "");
    // An empty or null name answers 1 and runs nothing, so the counter stays at 1.
    EXPECT_EQ(stack()->reload(""), 1);
    EXPECT_EQ(stack()->reload(nullptr), 1);
    EXPECT_EQ(lua.eval("loads"), "1");
    stack()->reload("counted");
    EXPECT_EQ(lua.eval("loads"), "2");
    // The cached value is the new one as well, so a later require sees the reloaded module.
    EXPECT_EQ(lua.eval("package.loaded.counted"), "2");
}

TEST_P(LuaStackTest, AssertsRaiseOnlyInsideACall)
{
    // With no Lua call running there is nobody to raise an error to, so it answers false.
    EXPECT_FALSE(stack()->handleAssert("not in a call"));
    lua_pushcfunction(L(), [](lua_State* state) {
        // Inside a call this raises a Lua error and does not come back, so the return below is not
        // reached. Without an argument lua_tostring gives null, which is reported as "unknown".
        LuaEngine::getInstance()->getLuaStack()->handleAssert(lua_tostring(state, 1));
        return 0;
    });
    lua_setglobal(L(), "nativeAssert");
    // The chunk returns nothing, hence 0; the outcomes are kept in globals and read afterwards.
    EXPECT_EQ(stack()->executeString("ok, err = pcall(nativeAssert, 'x') ok2, err2 = pcall(nativeAssert)"), 0);
    EXPECT_EQ(lua.eval("ok"), "false");
    EXPECT_EQ(lua.eval("err"), "ASSERT FAILED ON LUA EXECUTE: x");
    EXPECT_EQ(lua.eval("err2"), "ASSERT FAILED ON LUA EXECUTE: unknown");
}

TEST_P(LuaStackTest, PrintIsSilentAndReleasePrintLogsEachArgument)
{
    ASSERT_EQ(lua.run("print('silent text')"), "");
    EXPECT_FALSE(lua.logContains("silent text"));
    ASSERT_EQ(lua.run("release_print(1, nil, true, {}, print, 'text', 2.5, io.stdout, coroutine.create(print))"), "");
    // Arguments are joined by tabs. Nil, booleans, numbers and strings appear as their values,
    // other types only as their type name.
    EXPECT_TRUE(lua.logContains("[LUA-print] 1\tnil\ttrue\ttable\tfunction\ttext\t2.5\tuserdata\tthread"));
    lua.clearLog();
    ASSERT_EQ(lua.run("release_print()"), "");
    // Even without arguments exactly one line is logged, the bare prefix.
    ASSERT_EQ(lua.logLines().size(), 1u);
    EXPECT_EQ(lua.logLines()[0], "[LUA-print] ");
}

TEST_P(LuaStackTest, GlobalFunctionsAndReallocatedHandlers)
{
    ASSERT_EQ(lua.run("function three() return 3 end notAFunction = 1"), "");
    EXPECT_EQ(stack()->executeGlobalFunction("three"), 3);
    // A global that is not a function gives 0 like one that does not exist, and nothing stays on
    // the stack.
    EXPECT_EQ(stack()->executeGlobalFunction("notAFunction"), 0);
    EXPECT_EQ(stack()->executeGlobalFunction("missing"), 0);
    EXPECT_EQ(lua_gettop(L()), 0);

    int original = handlerFor("function() return 9 end");
    // The copy is a second id for the same function with a life of its own: it still gives 9 after
    // the original is removed. An id that has been removed cannot be copied and gives -1.
    int copy = stack()->reallocateScriptHandler(original);
    stack()->clean();
    EXPECT_GT(copy, original);
    stack()->removeScriptHandler(original);
    EXPECT_EQ(stack()->executeFunctionByHandler(copy, 0), 9);
    EXPECT_EQ(stack()->reallocateScriptHandler(original), -1);
    stack()->clean();
}

TEST_P(LuaStackTest, LuaValuesArePushedAsTablesAndScalars)
{
    LuaValueDict inner;
    inner["flag"] = LuaValue::booleanValue(true);
    // The array becomes a table counted from 1. A null string must become an empty string, since a
    // nil there would shorten the list. 0.5 is exact as a float, so its text shows no rounding.
    LuaValueArray list = {LuaValue::intValue(1), LuaValue::floatValue(0.5f), LuaValue::stringValue(nullptr)};
    LuaValueDict outer;
    outer["z"] = LuaValue::arrayValue(list);
    outer["a"] = LuaValue::dictValue(inner);
    outer["n"] = LuaValue::stringValue("text");

    stack()->pushLuaValue(LuaValue::dictValue(outer));
    // Takes the pushed value off, so the stack is empty at the end only if exactly one value was
    // pushed.
    lua_setglobal(L(), "pushed");
    EXPECT_EQ(lua.eval("#pushed.z .. ':' .. pushed.z[1] .. ':' .. pushed.z[2] .. ':[' .. pushed.z[3] .. ']'"),
              "3:1:0.5:[]");
    EXPECT_EQ(lua.eval("pushed.a.flag"), "true");
    EXPECT_EQ(lua.eval("pushed.n"), "text");
    EXPECT_EQ(lua_gettop(L()), 0);
}

// The stack the signal handler of the interrupt test stops.
LuaStack* s_stackTestInterrupted = nullptr;

void stackTestOnSignal(int)
{
    s_stackTestInterrupted->interrupt();
}

// interrupt() from a signal handler stops the code the signal interrupted at
// its next instruction, a pcall inside it included, and what runs after it,
// until clearInterrupt().
TEST(LuaStackInterrupt, RunningCodeStopsUntilTheInterruptIsCleared)
{
    test::LuaTestHarness lua(false);
    s_stackTestInterrupted = lua.stack();
    struct sigaction action = {}, saved = {};
    action.sa_handler = stackTestOnSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &action, &saved), 0);
    // raise() returns only after the handler has run, so the interrupt is already set when control
    // goes back to the Lua code.
    lua_pushcfunction(lua.state(), [](lua_State*) {
        raise(SIGUSR2);
        return 0;
    });
    lua_setglobal(lua.state(), "signalMe");
    // The first loop is stopped after 100 rounds and the second right at its start. In the third,
    // pcall catches the error inside, but the state is still interrupted, so the outer loop stops
    // too instead of going round for ever.
    const char* const loops[] = {
        "local n = 0 while true do n = n + 1 if n == 100 then signalMe() end end",
        "signalMe() while true do end",
        "while true do pcall(function() signalMe() while true do end end) end",
    };
    for (const char* loop : loops) {
        lua.clearLog();
        EXPECT_EQ(lua.stack()->executeString(loop), 0) << loop;
        EXPECT_TRUE(lua.logContains("interrupted")) << loop;
        EXPECT_EQ(lua.stack()->executeString("return 1"), 0) << loop << ": what runs next stops too";
        lua.stack()->clearInterrupt();
        EXPECT_EQ(lua.stack()->executeString("return 7"), 7) << loop;
    }
    // The old action comes back before the pointer is cleared, so the handler can no longer run
    // with a null stack.
    sigaction(SIGUSR2, &saved, nullptr);
    s_stackTestInterrupted = nullptr;
}

// While the state is interrupted the engine's own work inside a protected
// call still runs to its end (a native function is not stopped); a script
// function it calls stops.
TEST(LuaStackInterrupt, NativeWorkRunsToItsEndAndTheScriptsItCallsStop)
{
    test::LuaTestHarness lua(false);
    // The function has to be defined before the interrupt, because afterwards this chunk would be
    // stopped as well.
    ASSERT_EQ(lua.stack()->executeString("function scripted() return 5 end return 1"), 1);
    lua.stack()->interrupt();
    bool ranToTheEnd = false;
    int scriptStatus = 0;
    EXPECT_TRUE(lua.stack()->callProtected([&](lua_State* L) {
        lua_getglobal(L, "scripted");
        // The script call fails with a runtime error that stays inside this inner pcall, so the
        // native code goes on and callProtected still reports success.
        scriptStatus = lua_pcall(L, 0, 1, 0);
        // Drops the error message that the failed call left in place of its result.
        lua_pop(L, 1);
        ranToTheEnd = true;
    }));
    EXPECT_TRUE(ranToTheEnd);
    EXPECT_EQ(LUA_ERRRUN, scriptStatus);
    lua.stack()->clearInterrupt();
    // The interrupt did no lasting harm: the same function gives its 5 once the state is cleared.
    EXPECT_EQ(lua.stack()->executeString("return scripted()"), 5);
}

} // namespace
} // namespace kite
