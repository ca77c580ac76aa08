/*
 * Calls C++ functions registered as static methods from Lua and checks what crosses in each
 * direction. The fixture registers a probe class and loads Lua helpers that turn a call's answers
 * into one line of text, which the tests compare. Calls go by class name, method name and a third
 * argument: a table selects the method name with a colon and arrives as a dictionary, anything
 * else selects the plain name. The registry is static and outlives a fixture, so each fixture has
 * to take its classes out again.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/scripting/lua/bridges/LuaObjcBridge.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kite {
namespace {

using LuaObjcBridgeValue = PlatformValue;

// Lua's view of a value: "type:text", tables as {k=v,...} in key order.
const char* const kLuaObjcBridgeDescribe = R"(
    function describe(v)
        if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = tostring(k) end
        table.sort(keys)
        local parts = {}
        for _, k in ipairs(keys) do parts[#parts + 1] = k .. '=' .. describe(v[k] == nil and v[tonumber(k)] or v[k]) end
        return '{' .. table.concat(parts, ',') .. '}'
    end
    local function pack(...) return select('#', ...), {...} end
    function call(...)
        local n, results = pack(LuaObjcBridge.callStaticMethod(...))
        return n .. ' ' .. tostring(results[1]) .. ' ' .. describe(results[2])
    end
)";

// Holds the registered probe methods and records what the two doIt variants receive. An expected
// line such as "2 true number:42" reads as the number of returned values, the success flag, then
// the result or error code with its Lua type.
class LuaObjcBridgeTest : public ::testing::Test
{
protected:
    LuaObjcBridgeTest()
    {
        auto reg = [](const char* method, const char* returnType, LuaObjcBridge::StaticMethod fn) {
            EXPECT_TRUE(LuaObjcBridge::registerStaticMethod("KiteBridgeProbe", method, returnType, fn));
        };
        // Both doIt variants capture this, so they must not stay registered once the fixture is
        // gone. They share one recorder; the kind of lastArguments tells which form was called.
        reg("doIt", "v", [this](const LuaObjcBridgeValue& args) { lastArguments = args; ++calls; return LuaObjcBridgeValue(); });
        reg("doIt:", "v", [this](const LuaObjcBridgeValue& args) { lastArguments = args; ++calls; return LuaObjcBridgeValue(); });
        reg("echo:", "@", [](const LuaObjcBridgeValue& args) { return args; });
        reg("count", "i", [](const LuaObjcBridgeValue&) { return LuaObjcBridgeValue::integer(42); });
        reg("ratio", "f", [](const LuaObjcBridgeValue&) { return LuaObjcBridgeValue::number(0.25f); });
        // Return type c turns the integer 1 into a Lua boolean, whereas i hands it over as a
        // number.
        reg("flag", "c", [](const LuaObjcBridgeValue&) { return LuaObjcBridgeValue::integer(1); });
        reg("isReady", "B", [](const LuaObjcBridgeValue&) { return LuaObjcBridgeValue::boolean(true); });
        reg("fail", "v", [](const LuaObjcBridgeValue&) -> LuaObjcBridgeValue { throw std::runtime_error("probe failed"); });
        // Throws something that is not a std::exception, so the bridge needs a catch-all to answer
        // with a code.
        reg("failOddly", "i", [](const LuaObjcBridgeValue&) -> LuaObjcBridgeValue { throw 3; });
        reg("info", "@", [](const LuaObjcBridgeValue&) {
            LuaObjcBridgeValue::Dictionary inner = {{"deep", LuaObjcBridgeValue::boolean(false)}};
            return LuaObjcBridgeValue::dictionary({{"a", LuaObjcBridgeValue::integer(1)},
                                                   {"b", LuaObjcBridgeValue::string("x")},
                                                   {"c", LuaObjcBridgeValue::described("(1, 2)")},
                                                   {"d", LuaObjcBridgeValue::number(0.5f)},
                                                   {"e", LuaObjcBridgeValue::dictionary(inner)}});
        });
        // A class name made of digits lets a test pass the Lua number 123 where a string is
        // expected.
        EXPECT_TRUE(LuaObjcBridge::registerStaticMethod("123", "doIt", "i", [](const LuaObjcBridgeValue&) {
            return LuaObjcBridgeValue::integer(5);
        }));
        // Defines the globals describe and call, which most tests here use through lua.eval.
        EXPECT_EQ(lua.run(kLuaObjcBridgeDescribe), "");
    }

    ~LuaObjcBridgeTest() override
    {
        LuaObjcBridge::unregisterClass("KiteBridgeProbe");
        LuaObjcBridge::unregisterClass("123");
    }

    test::LuaTestHarness lua;
    // Starts as a string so that a nil found here later proves the method ran and was given nil.
    LuaObjcBridgeValue lastArguments = LuaObjcBridgeValue::string("not called");
    int calls = 0;
};

TEST_F(LuaObjcBridgeTest, EveryCallAnswersTwoValuesWithItsResultCode)
{
    struct Case
    {
        const char* args;
        const char* expected;
    };
    // The first rows show the checks in order: -1 for a wrong argument count or a name of the
    // wrong type, -2 for the class, -3 for a malformed method name. An explicit nil counts as the
    // third argument, so two arguments fail and three pass. Code -4 covers both a throwing method
    // and a table key that is neither string nor number. Code -5 means no method of that form:
    // echo exists only with the colon, count only without it.
    const Case cases[] = {
        {"", "2 false number:-1"},
        {"'KiteBridgeProbe', 'doIt'", "2 false number:-1"},
        {"'KiteBridgeProbe', 'doIt', nil, nil", "2 false number:-1"},
        {"{}, 'doIt', nil", "2 false number:-1"},
        {"'KiteBridgeProbe', true, nil", "2 false number:-1"},
        {"'NoSuchClass', 'doIt', nil", "2 false number:-2"},
        {"'', 'doIt', nil", "2 false number:-2"},
        {"'KiteBridgeProbe\\0', 'doIt', nil", "2 false number:-2"},
        {"'KiteBridgeProbe', '', nil", "2 false number:-3"},
        {"'KiteBridgeProbe', '', {}", "2 false number:-3"},
        {"'KiteBridgeProbe', 'do\\0It', nil", "2 false number:-3"},
        {"'KiteBridgeProbe', '\\255\\254', nil", "2 false number:-3"},
        {"'KiteBridgeProbe', 'fail', nil", "2 false number:-4"},
        {"'KiteBridgeProbe', 'failOddly', nil", "2 false number:-4"},
        {"'KiteBridgeProbe', 'echo', {[{}] = 1}", "2 false number:-4"},
        {"'KiteBridgeProbe', 'echo', {[true] = 1}", "2 false number:-4"},
        {"'KiteBridgeProbe', 'missing', nil", "2 false number:-5"},
        {"'KiteBridgeProbe', 'echo', nil", "2 false number:-5"},
        {"'KiteBridgeProbe', 'count', {}", "2 false number:-5"},
        {"'KiteBridgeProbe', 'doIt', nil", "2 true nil:nil"},
        {"'KiteBridgeProbe', 'doIt', {}", "2 true nil:nil"},
        {"'KiteBridgeProbe', 'count', 'not a table'", "2 true number:42"},
        {"123, 'doIt', false", "2 true number:5"},
        {"'KiteBridgeProbe', 'ratio', nil", "2 true number:0.25"},
        {"'KiteBridgeProbe', 'flag', nil", "2 true boolean:true"},
        {"'KiteBridgeProbe', 'isReady', nil", "2 true nil:nil"},
        {"'KiteBridgeProbe', 'info', nil", "2 true {a=number:1,b=string:x,c=string:(1, 2),d=number:0.5,e={deep=boolean:false}}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lua.eval(std::string("call(") + c.args + ")"), c.expected) << c.args;
        // Failing calls have to leave the stack as balanced as successful ones.
        EXPECT_EQ(lua_gettop(lua.state()), 0) << c.args;
    }
    // The isReady row still succeeds with nil, so the log is the only sign that its return type
    // was not handled.
    EXPECT_TRUE(lua.logContains("not support return type = B"));
    EXPECT_TRUE(lua.logContains("EXCEPTION THROW: probe failed"));
}

TEST_F(LuaObjcBridgeTest, TheArgumentTableSelectsTheMethodWithTheColon)
{
    EXPECT_EQ(lua.eval("call('KiteBridgeProbe', 'doIt', nil)"), "2 true nil:nil");
    EXPECT_TRUE(lastArguments.isNil());
    EXPECT_EQ(lua.eval("call('KiteBridgeProbe', 'doIt', {n = 1})"), "2 true nil:nil");
    EXPECT_EQ(lastArguments.kind(), LuaObjcBridgeValue::Kind::Dictionary);
    ASSERT_NE(lastArguments.find("n"), nullptr);
}

TEST_F(LuaObjcBridgeTest, ArgumentsCrossByTheirLuaType)
{
    // Ten entries go in. Numeric keys become text, 2 as "2" and 1.5 as "1.5", and the nested table
    // is dropped, which leaves nine.
    EXPECT_EQ(lua.run(R"(
        cb = function() end
        LuaObjcBridge.callStaticMethod('KiteBridgeProbe', 'doIt',
            {count = 3, ok = true, name = 'a', cb = cb, nested = {1}, [2] = 'two', [1.5] = 'half',
             big = 1e300, exact = 16777217, nan = 0/0})
    )"),
              "");
    const LuaObjcBridgeValue& args = lastArguments;
    ASSERT_EQ(args.kind(), LuaObjcBridgeValue::Kind::Dictionary);
    struct Case
    {
        const char* key;
        LuaObjcBridgeValue::Kind kind;
        std::string text;
    };
    // Numbers cross as single precision: 1e300 exceeds its range and becomes inf, and 16777217,
    // which is 2^24 + 1, rounds to 16777216.
    const Case cases[] = {
        {"count", LuaObjcBridgeValue::Kind::Float, "3"},
        {"ok", LuaObjcBridgeValue::Kind::Boolean, "1"},
        {"name", LuaObjcBridgeValue::Kind::String, "a"},
        {"2", LuaObjcBridgeValue::Kind::String, "two"},
        {"1.5", LuaObjcBridgeValue::Kind::String, "half"},
        {"big", LuaObjcBridgeValue::Kind::Float, "inf"},
        {"exact", LuaObjcBridgeValue::Kind::Float, "16777216"},
        {"nan", LuaObjcBridgeValue::Kind::Float, "nan"},
    };
    for (const Case& c : cases) {
        const LuaObjcBridgeValue* value = args.find(c.key);
        ASSERT_NE(value, nullptr) << c.key;
        EXPECT_EQ(value->kind(), c.kind) << c.key;
        std::string text;
        if (c.kind == LuaObjcBridgeValue::Kind::Float) {
            char buffer[32];
            snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value->floatValue()));
            // The printed form of NaN varies and may carry a sign, so it is replaced by fixed
            // text.
            text = std::isnan(value->floatValue()) ? "nan" : buffer;
        } else if (c.kind == LuaObjcBridgeValue::Kind::Boolean) {
            text = value->booleanValue() ? "1" : "0";
        } else {
            text = value->stringValue();
        }
        EXPECT_EQ(text, c.text) << c.key;
    }
    EXPECT_EQ(args.find("nested"), nullptr);
    EXPECT_EQ(args.dictionaryValue().size(), 9u);

    // A function crosses as its bridge id, retained once per call.
    const LuaObjcBridgeValue* cb = args.find("cb");
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->kind(), LuaObjcBridgeValue::Kind::Integer);
    // Retaining the same function again gives back its existing id and raises the count: one from
    // the bridge call plus one from here makes 2.
    lua_getglobal(lua.state(), "cb");
    int count = 0;
    EXPECT_EQ(LuaBridge::retainLuaFunction(lua.state(), -1, &count), cb->intValue());
    EXPECT_EQ(count, 2);
    lua_settop(lua.state(), 0);
}

TEST_F(LuaObjcBridgeTest, ARefusedArgumentTableRetainsNoFunction)
{
    EXPECT_EQ(lua.run("cb = function() end"), "");
    // Lua does not fix the order in which a table is walked, so cb may come before or after the
    // bad key. Either way no reference to it may remain.
    EXPECT_EQ(lua.eval("call('KiteBridgeProbe', 'doIt', {cb = cb, [{}] = 1})"), "2 false number:-4");
    EXPECT_EQ(calls, 0);
    // The registry table maps functions to ids and may not exist yet; the empty table stands in
    // for it so the lookup still gives nil.
    EXPECT_EQ(lua.eval("(debug.getregistry().lua_bridge_function_id or {})[cb]"), "nil");
}

TEST_F(LuaObjcBridgeTest, DeeplyNestedResultsStopAtTheStackLimit)
{
    // Deeper than the Lua stack takes (three slots a level of its 8,000),
    // shallow enough that copying the value itself stays within the C stack
    // of a sanitized build.
    LuaObjcBridgeValue deep = LuaObjcBridgeValue::integer(1);
    // 5,000 levels at three slots each would need 15,000 slots, well beyond the limit.
    for (int i = 0; i < 5000; ++i)
        deep = LuaObjcBridgeValue::dictionary({{"x", deep}});
    LuaObjcBridge::registerStaticMethod("KiteBridgeProbe", "deep", "@", [deep](const LuaObjcBridgeValue&) { return deep; });
    // Only a non-nil second value is required, be it a result or an error code; what matters is
    // that the call returns and the stack is balanced.
    EXPECT_EQ(lua.eval("select(2, LuaObjcBridge.callStaticMethod('KiteBridgeProbe', 'deep', nil)) ~= nil"), "true");
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

TEST_F(LuaObjcBridgeTest, RegistrationNeedsNamesAndAMethod)
{
    EXPECT_FALSE(LuaObjcBridge::registerStaticMethod("", "doIt", "v", [](const LuaObjcBridgeValue&) { return LuaObjcBridgeValue(); }));
    EXPECT_FALSE(LuaObjcBridge::registerStaticMethod("KiteBridgeProbe", "", "v", [](const LuaObjcBridgeValue&) { return LuaObjcBridgeValue(); }));
    EXPECT_FALSE(LuaObjcBridge::registerStaticMethod("KiteBridgeProbe", "x", "v", nullptr));
    // With the class gone the answer is -2, the code for an unknown class, not -5 for a missing
    // method. The destructor unregisters the same name once more.
    LuaObjcBridge::unregisterClass("KiteBridgeProbe");
    EXPECT_EQ(lua.eval("call('KiteBridgeProbe', 'doIt', nil)"), "2 false number:-2");
}

} // namespace
} // namespace kite
