// The frame of the generated bindings, run from Lua: receiver, argument
// counts, conversions, overloads, defaults, results and the error texts,
// through module "kt" (kt.Ref, kt.Node) and the test module "kttest".
#include "tests/support/LuaFrameProbe.h"
#include "tests/support/LuaTestHarness.h"

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/events/Touch.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
}

// Registers the "kttest" module used below. The declaration has to stay outside namespace kite, or
// it would name a different function.
int register_all_kttest(lua_State* L);

namespace kite {
namespace {

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned: with a text of 2 and an end
    // of 3 characters it would wrap to a huge position and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A node class with no Lua type of its own.
class UnboundNode : public Node
{
public:
    // Returns a node owned by the autorelease pool, so callers must not release it and have to
    // retain it, or add it to a parent, if it is to outlive the pool's next clearing.
    static UnboundNode* make()
    {
        auto* node = new UnboundNode();
        node->init();
        node->autorelease();
        return node;
    }
};

// Runs each test against a fresh state with both test modules in place. The boolean parameter goes
// straight to the harness and selects the run with or without the JIT, so the same expectations
// hold for both.
class LuaBindingFrameTest : public ::testing::TestWithParam<bool>
{
protected:
    LuaBindingFrameTest()
        : lua(GetParam())
    {
        // Registration may leave values on the stack; clearing it gives the tests an empty stack
        // to start from, which the balance checks build on.
        register_all_kttest(L());
        lua_settop(L(), 0);
    }

    lua_State* L() { return lua.state(); }

    // Runs a chunk; "" on success, else the error message as raised. The
    // stack must be as it was afterwards.
    std::string error(const std::string& code)
    {
        // The chunk is named "=frame", so positions in messages start with "frame:" as the tests
        // expect. A chunk that does not compile is reported the same way as one that raises,
        // because both leave their message on top.
        int top = lua_gettop(L());
        std::string result;
        if (luaL_loadbuffer(L(), code.data(), code.size(), "=frame") != 0 || lua_pcall(L(), 0, 0, 0) != 0) {
            const char* message = lua_tostring(L(), -1);
            // The text is copied before the pop, since the pointer belongs to the Lua string and
            // may not outlive its stack slot. A raised value that has no string form reads as "(no
            // message)".
            result = message ? message : "(no message)";
            lua_pop(L(), 1);
        }
        // Holds on both paths: success asks for no results and failure pops its one message, so
        // any difference was left behind by a binding.
        EXPECT_EQ(lua_gettop(L()), top) << code;
        return result;
    }

    std::string eval(const std::string& expression) { return lua.eval(expression); }

    // Pushes the object under the given type and moves it into a global, so the stack ends as it
    // began. No reference is taken here: the object lives only as long as its native owners or the
    // script keep it.
    void setGlobal(const char* name, Ref* object, const char* type)
    {
        lua.stack()->pushObject(object, type);
        lua_setglobal(L(), name);
    }

    test::LuaTestHarness lua;
};

// Each test runs twice and its name ends in On or Off, which tells from a failing name which mode
// broke.
INSTANTIATE_TEST_SUITE_P(Jit, LuaBindingFrameTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_P(LuaBindingFrameTest, WrongCallsRaiseTheirTextsAndLeaveTheStackBalanced)
{
    // These globals serve all the cases below. The cases are meant to fail before any native call,
    // so none of them should alter n, c or p for the next one.
    ASSERT_EQ(error("n = kt.Node:create(); c = kt.Node:create(); p = kttest.FrameProbe:new(1, true)"), "");
    struct Case
    {
        const char* code;
        // Only the end of the message is compared, because the script position stands in front of
        // it.
        const char* end;
    };
    // Counts leave out the receiver. kt.Node.create() with a dot passes nothing at all, so the
    // count is 0 - 1 = -1, while n:setTag(1, 2) passes three values and counts 2. The blanks and
    // newlines closing the texts are part of what is compared.
    const Case cases[] = {
        // Instance form: a blank and a newline.
        {"n:setTag()", "kt.Node:setTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:setTag(1, 2)", "kt.Node:setTag has wrong number of arguments: 2, was expecting 1 \n"},
        {"n:setTag('abc')", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"n:setTag(nil)", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"n:setTag(true)", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"n:setRotation(false)", "invalid arguments in function 'lua_kite_Node_setRotation'"},
        {"n:setTag({})", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"n:setVisible(1)", "invalid arguments in function 'lua_kite_Node_setVisible'"},
        {"n:setColor(5)", "invalid arguments in function 'lua_kite_Node_setColor'"},
        {"n:setNodeToParentTransform({1, 2, 3})", "invalid arguments in function 'lua_kite_Node_setNodeToParentTransform'"},
        // Overloaded bindings never say invalid arguments for an argument.
        {"n:setPosition('a', 'b')", "kt.Node:setPosition has wrong number of arguments: 2, was expecting 1 \n"},
        {"n:setPosition(1)", "kt.Node:setPosition has wrong number of arguments: 1, was expecting 1 \n"},
        {"n:setPosition()", "kt.Node:setPosition has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:addChild(nil)", "kt.Node:addChild has wrong number of arguments: 1, was expecting 3 \n"},
        {"n:addChild()", "kt.Node:addChild has wrong number of arguments: 0, was expecting 3 \n"},
        {"n:addChild(c, 'x')", "kt.Node:addChild has wrong number of arguments: 2, was expecting 3 \n"},
        {"n:addChild(c, 1, {})", "kt.Node:addChild has wrong number of arguments: 3, was expecting 3 \n"},
        {"n:addChild(p)", "kt.Node:addChild has wrong number of arguments: 1, was expecting 3 \n"},
        {"n:removeAllChildren({})", "kt.Node:removeAllChildren has wrong number of arguments: 1, was expecting 0 \n"},
        {"n:removeFromParent(1, 2)", "kt.Node:removeFromParent has wrong number of arguments: 2, was expecting 0 \n"},
        {"n:visit(nil, {}, 1)", "kt.Node:visit has wrong number of arguments: 3, was expecting 3 \n"},
        // Defaults: the smallest count is shown; a bad argument at any count is invalid.
        {"n:removeChild()", "kt.Node:removeChild has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:removeChild(c, true, 1)", "kt.Node:removeChild has wrong number of arguments: 3, was expecting 1 \n"},
        {"n:removeChild(c, 'x')", "invalid arguments in function 'lua_kite_Node_removeChild'"},
        {"n:removeChildByTag('x')", "invalid arguments in function 'lua_kite_Node_removeChildByTag'"},
        {"n:setOnExitCallback()", "kt.Node:setOnExitCallback has wrong number of arguments: 0, was expecting 1 \n"},
        // Required objects refuse nil.
        {"n:reorderChild(nil, 1)", "invalid arguments in function 'lua_kite_Node_reorderChild'"},
        {"n:convertTouchToNodeSpace(nil)", "invalid arguments in function 'lua_kite_Node_convertTouchToNodeSpace'"},
        {"n:setScheduler(nil)", "invalid arguments in function 'lua_kite_Node_setScheduler'"},
        {"n:setParent(p)", "invalid arguments in function 'lua_kite_Node_setParent'"},
        // Static forms: a newline and a blank; nothing for an overloaded static.
        {"kt.Node.create()", "kt.Node:create has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.Node:create(1)", "kt.Node:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kttest.FrameProbe:create()", "kttest.FrameProbe:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kttest.FrameProbe:create(1)", "invalid arguments in function 'lua_kite_FrameProbe_create'"},
        {"kttest.FrameProbe:pick()", "kttest.FrameProbe:pick has wrong number of arguments: 0, was expecting 1"},
        {"kttest.FrameProbe:pick({})", "kttest.FrameProbe:pick has wrong number of arguments: 1, was expecting 1"},
        // Constructors: the instance form with the class name.
        {"kttest.FrameProbe:new(1)", "kttest.FrameProbe:FrameProbe has wrong number of arguments: 1, was expecting 2 \n"},
        {"kttest.FrameProbe:new('x', true)", "invalid arguments in function 'lua_kite_FrameProbe_constructor'"},
        // A type without a Lua form takes its count and fails every call.
        {"p:takeOpaque({})", "invalid arguments in function 'lua_kite_FrameProbe_takeOpaque'"},
        {"p:takeOpaque()", "kttest.FrameProbe:takeOpaque has wrong number of arguments: 0, was expecting 1 \n"},
        // Receivers of another class, or no object at all.
        {"kt.Node.setTag(p, 1)", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag({}, 1)", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag(5, 1)", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag()", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag({['.c_instance'] = 5}, 1)", "invalid arguments in function 'lua_kite_Node_setTag'"},
        {"kttest.FrameProbe.touch(n)", "invalid arguments in function 'lua_kite_FrameProbe_touch'"},
        {"kt.Ref.retain(kt.Node)", "invalid arguments in function 'lua_kite_Ref_retain'"},
    };
    // The end of the text and its start are checked separately, so the line number after "frame:"
    // is free to vary.
    for (const Case& c : cases) {
        std::string message = error(c.code);
        EXPECT_TRUE(endsWith(message, c.end)) << c.code << "\n  raised: [" << message << "]\n  wanted: [" << c.end
                                              << "]";
        // The script position comes first, as for every luaL_error.
        EXPECT_EQ(message.rfind("frame:", 0), 0u) << message;
    }
    // Nothing was called on the refused receivers.
    EXPECT_EQ(eval("n:getTag()"), "-1");
    // Several refused calls passed the real node c to addChild with a bad later argument. A count
    // of 0 shows that arguments are all converted before the native method runs.
    EXPECT_EQ(eval("n:getChildrenCount()"), "0");
}

TEST_P(LuaBindingFrameTest, NodeArgumentsTakeTheDocumentedConversions)
{
    ASSERT_EQ(error("n = kt.Node:create()"), "");
    struct Case
    {
        // Each case makes a call and then reads the state back with a second expression. The node
        // is shared, so a case starts from what the previous ones left.
        const char* call;
        const char* read;
        const char* expected;
    };
    // Numbers lose their fraction toward zero and then narrow by width: opacity 300 becomes 300 -
    // 256 = 44, -1 becomes 255, and mask 65539 becomes 65539 - 65536 = 3. For int, 2147483648.5 is
    // one past the largest value and wraps to -2147483648, while 1e100 stops at 2147483647 and NaN
    // gives 0. A missing table field counts as 0: {x = 7} sets y to 0 although the case before
    // left it at 6.
    const Case cases[] = {
        {"n:setTag('12')", "n:getTag()", "12"},
        {"n:setTag(12.9)", "n:getTag()", "12"},
        {"n:setTag(' 0x10 ')", "n:getTag()", "16"},
        {"n:setTag('0')", "n:getTag()", "0"},
        {"n:setTag(-12.9)", "n:getTag()", "-12"},
        {"n:setTag(0/0)", "n:getTag()", "0"},
        {"n:setTag(1e100)", "n:getTag()", "2147483647"},
        {"n:setTag(-1/0)", "n:getTag()", "-2147483648"},
        {"n:setTag(2147483648.5)", "n:getTag()", "-2147483648"},
        {"n:setVisible(nil)", "n:isVisible()", "false"},
        {"n:setName(nil)", "'[' .. n:getName() .. ']'", "[]"},
        {"n:setName(12)", "n:getName()", "12"},
        {"n:setName('a\\0b')", "#n:getName()", "1"},
        {"n:setOpacity(300)", "n:getOpacity()", "44"},
        {"n:setOpacity(-1)", "n:getOpacity()", "255"},
        {"n:setCameraMask(65539)", "n:getCameraMask()", "3"},
        {"n:setRotation('1.5')", "n:getRotation()", "1.5"},
        {"n:setPosition({x = 3, y = 4})", "n:getPositionX() .. ',' .. n:getPositionY()", "3,4"},
        {"n:setPosition(5, '6')", "n:getPositionX() .. ',' .. n:getPositionY()", "5,6"},
        {"n:setPosition({x = 7})", "n:getPositionX() .. ',' .. n:getPositionY()", "7,0"},
        {"n:setScale(2)", "n:getScaleX() .. ',' .. n:getScaleY()", "2,2"},
        {"n:setScale(2, 3)", "n:getScaleX() .. ',' .. n:getScaleY()", "2,3"},
        {"n:setColor({r = 300, g = -1})", "n:getColor().r .. ',' .. n:getColor().g .. ',' .. n:getColor().b", "44,255,0"},
        {"n:setPosition3D({x = 1, y = 2, z = 3})", "n:getPosition3D().z", "3"},
        {"n:setNormalizedPosition({x = 0.5})", "n:getNormalizedPosition().x", "0.5"},
        {"n:setLocalZOrder(3.7)", "n:getLocalZOrder()", "3"},
        {"n:setGlobalZOrder(0/0)", "n:getGlobalZOrder() ~= n:getGlobalZOrder()", "true"},
    };
    for (const Case& c : cases) {
        // Asserting stops the test at a refused call; otherwise the read after it would report a
        // value left by an earlier case.
        ASSERT_EQ(error(c.call), "") << c.call;
        EXPECT_EQ(eval(c.read), c.expected) << c.call;
    }
    // These getters return tables, so a length, a field or a field's type is read instead of
    // comparing the table itself.
    EXPECT_EQ(eval("#n:getNodeToParentTransform()"), "16");
    EXPECT_EQ(eval("n:getBoundingBox().width"), "0");
    EXPECT_EQ(eval("type(n:getNodeToWorldAffineTransform().ty)"), "number");
}

TEST_P(LuaBindingFrameTest, EveryNativeTypeConvertsAndPushesAsDocumented)
{
    ASSERT_EQ(error("p = kttest.FrameProbe:new(0, false)"), "");
    struct Case
    {
        // One name serves both accessors, so "Int" stands for the pair setInt and getInt, and a
        // case covers the way in and the way out together.
        const char* method; // set<method> and get<method>
        const char* argument;
        const char* read; // Lua expression of r, the getter's result
        const char* expected;
    };
    // The integer types do not treat overflow alike. Short, UChar and UShort wrap: 70000 - 65536 =
    // 4464, 257 - 256 = 1, and -1 becomes 65535. UInt is held to its range instead, so -5 gives 0
    // and 5e10 gives 4294967295. Long also stops at its limit, which prints as 9.2233720368548e+18
    // because Lua holds it as a double. In a string list the entry that is no string or number is
    // skipped, so {'a', 2, {}, 'c'} gives a,2,c.
    const Case cases[] = {
        {"Int", "'-7.9'", "r", "-7"},
        {"Short", "70000", "r", "4464"},
        {"Short", "-1.5", "r", "-1"},
        {"UInt", "-5", "r", "0"},
        {"UInt", "5e10", "r", "4294967295"},
        {"UChar", "257", "r", "1"},
        {"UChar", "-1", "r", "255"},
        {"UShort", "65536", "r", "0"},
        {"UShort", "-1", "r", "65535"},
        {"Long", "-3e10", "r", "-30000000000"},
        {"Long", "1e300", "r", "9.2233720368548e+18"},
        {"Float", "0.1", "string.format('%.9g', r)", "0.100000001"},
        {"Float", "'2.5'", "r", "2.5"},
        {"Double", "0.1", "r == 0.1", "true"},
        {"Bool", "true", "r", "true"},
        {"Bool", "nil", "r", "false"},
        {"String", "'a\\0b'", "#r", "1"}, // kept natively, pushed up to the zero byte
        {"String", "1.5", "r", "1.5"},
        {"String", "nil", "'[' .. r .. ']'", "[]"},
        {"CString", "'abc'", "r", "abc"},
        {"CString", "nil", "tostring(r)", "nil"}, // "" in, null out
        {"Strings", "{'a', 2, {}, 'c'}", "table.concat(r, ',')", "a,2,c"},
        {"Vec2", "{x = 1, y = '2'}", "r.x + r.y", "3"},
        {"Vec3", "{z = 4}", "r.x .. r.y .. r.z", "004"},
        {"Size", "{width = 3, height = 4}", "r.width * r.height", "12"},
        {"Rect", "{x = 1, y = 2, width = 3, height = 4}", "r.x .. r.y .. r.width .. r.height", "1234"},
        {"Color", "{r = 1, g = 2, b = 258}", "r.r .. r.g .. r.b", "122"},
        {"Mat4", "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}", "r[1] .. ',' .. r[16]", "1,16"},
        {"Map", "{a = 1, b = 'x', c = true}", "r.a .. r.b .. tostring(r.c)", "1xtrue"},
        {"Mode", "7", "r", "7"},
        {"Mode", "'3'", "r", "3"},
    };
    for (const Case& c : cases) {
        // Comparing the setter's result with p inside the chunk also proves that a setter returns
        // its receiver, so calls can be chained.
        std::string call = std::string("assert(p:set") + c.method + "(" + c.argument + ") == p)";
        ASSERT_EQ(error(call), "") << call;
        // The getter's result goes into a local inside a function because eval takes a single
        // expression, and several cases read r more than once. Calling the getter once also keeps
        // all those reads on the same table.
        std::string read = std::string("(function() local r = p:get") + c.method + "() return " + c.read + " end)()";
        EXPECT_EQ(eval(read), c.expected) << c.method << "(" << c.argument << ")";
    }
    // Conversions that refuse: the invalid-arguments error of the binding.
    const char* refused[][2] = {
        {"p:setBool(0)", "lua_kite_FrameProbe_setBool"},
        {"p:setString({})", "lua_kite_FrameProbe_setString"},
        {"p:setVec2(1)", "lua_kite_FrameProbe_setVec2"},
        {"p:setMat4({1})", "lua_kite_FrameProbe_setMat4"},
        {"p:setMap('x')", "lua_kite_FrameProbe_setMap"},
        {"p:setStrings(1)", "lua_kite_FrameProbe_setStrings"},
        {"p:setMode('x')", "lua_kite_FrameProbe_setMode"},
        {"p:setNode(p)", "lua_kite_FrameProbe_setNode"},
    };
    // The binding's name is in the message, so a refusal coming from some other binding would not
    // pass.
    for (const auto& r : refused)
        EXPECT_TRUE(endsWith(error(r[0]), std::string("invalid arguments in function '") + r[1] + "'")) << r[0];
}

TEST_P(LuaBindingFrameTest, OverloadsAreTriedInOrderAndDefaultsFillShortCalls)
{
    // The nodes are globals and stay in use through the whole test. Each step below starts from
    // the children left by the one before, so the steps cannot be reordered freely.
    ASSERT_EQ(error("n = kt.Node:create(); a = kt.Node:create(); b = kt.Node:create(); c = kt.Node:create()"), "");
    // A numeric string reaches the tag candidate first; other strings, and
    // nil, the name candidate.
    ASSERT_EQ(error("n:addChild(a, 1, '5'); n:addChild(b, 2, 'five'); n:addChild(c, 3, nil)"), "");
    // "5//1" reads as tag 5, an empty name and z-order 1: the numeric string '5' became the tag
    // and no name was set.
    EXPECT_EQ(eval("a:getTag() .. '/' .. a:getName() .. '/' .. a:getLocalZOrder()"), "5//1");
    // Here the string went to the name, and the tag keeps its initial -1. The removal by tag
    // further down relies on that value.
    EXPECT_EQ(eval("b:getTag() .. '/' .. b:getName()"), "-1/five");
    EXPECT_EQ(eval("c:getTag() .. '/[' .. c:getName() .. ']'"), "-1/[]");
    EXPECT_EQ(eval("n:getChildByTag(5) == a and n:getChildByName('five') == b"), "true");
    EXPECT_EQ(eval("n:getChildByTag(99)"), "nil");
    // Joined, the results read "12": 1 for the string that converts to a number and 2 for the one
    // that does not, so the order of the candidates decides.
    EXPECT_EQ(eval("kttest.FrameProbe:pick('7') .. kttest.FrameProbe:pick('seven')"), "12");

    // removeChild's cleanup defaults to true; a node that is not a child, or
    // nil, removes nothing and still returns the receiver.
    ASSERT_EQ(error("a:runAction(nil); assert(n:removeChild(kt.Node:create()) == n); assert(n:removeChild(nil) == n)"),
              "");
    // Neither the stranger nor nil removed anything, so a, b and c are all still children.
    EXPECT_EQ(eval("n:getChildrenCount()"), "3");
    ASSERT_EQ(error("n:removeChild(a)"), "");
    // The count and the parent are read together: 2 children remain, and a no longer points back
    // to n.
    EXPECT_EQ(eval("n:getChildrenCount() .. tostring(a:getParent())"), "2nil");
    ASSERT_EQ(error("n:removeChildByName('five')"), "");
    EXPECT_EQ(eval("n:getChildrenCount() .. tostring(b:getParent())"), "1nil");
    // Only c is left, and its tag is -1. With b still present, which has the same tag, this call
    // would not single out one node, so it must follow the removal by name.
    ASSERT_EQ(error("n:removeChildByTag(-1, false)"), "");
    EXPECT_EQ(eval("n:getChildrenCount()"), "0");
    ASSERT_EQ(error("n:addChild(a); assert(n:removeAllChildren(false) == n)"), "");
    EXPECT_EQ(eval("#n:getChildren()"), "0");
    // Adds and removes once with the default cleanup and once with false; both forms have to
    // detach the child.
    ASSERT_EQ(error("n:addChild(a, 4); a:removeFromParent(); n:addChild(b); b:removeFromParent(false)"), "");
    EXPECT_EQ(eval("n:getChildrenCount()"), "0");

    // setCameraMask passes applyChildren true when it is left out.
    ASSERT_EQ(error("n:addChild(a); n:setCameraMask(4); n:setCameraMask(8, false)"), "");
    // The first call reaches the child and sets both masks to 4. The second passes false and
    // changes only n, which leaves 8 for n and 4 for a.
    EXPECT_EQ(eval("n:getCameraMask() .. ',' .. a:getCameraMask()"), "8,4");
}

TEST_P(LuaBindingFrameTest, ResultsReceiversAndObjects)
{
    // The two nodes belong to the autorelease pool, which this test does not clear, so they stay
    // valid to its end.
    ASSERT_EQ(error("n = kt.Node:create(); c = kt.Node:create()"), "");
    EXPECT_EQ(eval("tolua.type(n)"), "kt.Node");
    EXPECT_EQ(eval("n:setPosition(1, 2):setScale(3) == n"), "true");
    EXPECT_EQ(eval("n:getScale()"), "3");
    // One reference comes from create and one from retain. A count of 2 also shows that the
    // userdata holds no reference of its own; the release after it restores the balance.
    EXPECT_EQ(eval("n:retain() == n and n:getReferenceCount()"), "2");
    ASSERT_EQ(error("n:release()"), "");
    // Every binding leaves exactly one result, whatever its conversions pushed
    // on the way (strings from numbers, tables read field by field).
    EXPECT_EQ(eval("select('#', n:setTag(1)) .. select('#', n:getChildren()) .. select('#', n:addChild(c, 1, 5)) .. "
                   "select('#', n:setPosition({x = 1, y = 2})) .. select('#', n:getColor()) .. "
                   "select('#', n:setName(5)) .. select('#', kt.Node:create()) .. select('#', n:runAction(nil)) .. "
                   "select('#', n:removeChild(c, false))"),
              "111111111");
    // Static results: the class table for no result, nil for a null factory.
    EXPECT_EQ(eval("kttest.FrameProbe:setShared(9) == kttest.FrameProbe"), "true");
    // Reads back the 9 stored by the call just before, so that call did reach the native side and
    // did not merely return the class table.
    EXPECT_EQ(eval("kttest.FrameProbe:getShared()"), "9");
    // The argument selects a factory result of null, which has to arrive as nil and not as a box
    // around a null pointer.
    EXPECT_EQ(eval("kttest.FrameProbe:create(true)"), "nil");
    EXPECT_EQ(eval("tolua.type(kttest.FrameProbe:create(false))"), "kttest.FrameProbe");
    EXPECT_EQ(eval("kttest.FrameProbe:new(4, true):getNumber()"), "4");
    // A result without a Lua form is dropped: the one result is nil, never the
    // receiver or what else is on the stack.
    EXPECT_EQ(eval("(function() local p = kttest.FrameProbe:new(0, false) "
                   "return select('#', p:makeOpaque()) .. tostring(p:makeOpaque()) end)()"),
              "1nil");
    // Fields are read and written directly.
    EXPECT_EQ(eval("kttest.FrameProbe:new(0, false):setField(8):getField()"), "8");

    // Objects come back as the same userdata, under their dynamic type;
    // children of classes without a Lua type are left out of arrays.
    auto* unbound = UnboundNode::make();
    // The global gives scripts a handle under kt.Node, since UnboundNode has no registered type.
    // Adding it to n below then works like adding any node.
    setGlobal("unbound", unbound, "kt.Node");
    // The nine calls above added c and took it away again, so n has to be empty before the next
    // additions are counted.
    EXPECT_EQ(eval("#n:getChildren()"), "0");
    ASSERT_EQ(error("n:addChild(c); n:addChild(unbound); n:addChild(kt.Node:create())"), "");
    // Three nodes were added but the array holds two: the unbound one is left out. The entry at
    // index 1 is the same userdata as c, not a second box for it.
    EXPECT_EQ(eval("#n:getChildren() .. tostring(n:getChildren()[1] == c)"), "2true");
    EXPECT_EQ(eval("c:getParent() == n and n:getParent() == nil"), "true");
    EXPECT_EQ(eval("n:runAction(nil)"), "nil");
    EXPECT_EQ(eval("n:getScene()"), "nil");
    // visit and draw without arguments take the director's renderer.
    EXPECT_EQ(eval("n:visit() == n and n:draw() == n"), "true");

    // The callback setters accept anything, never call it, and clear the slot.
    ASSERT_EQ(error("called = false; assert(n:setOnExitCallback(function() called = true end) == n); "
                    "n:setOnEnterCallback(1); n:setonEnterTransitionDidFinishCallback(nil); "
                    "n:setonExitTransitionDidStartCallback({})"),
              "");
    // The native pointer is needed because the callbacks would fire from onEnter and onExit, which
    // are called directly here and not through a binding.
    Node* native = nullptr;
    lua_getglobal(L(), "n");
    native = static_cast<Node*>(tolua_tousertype(L(), -1, nullptr));
    lua_pop(L(), 1);
    // Stops the test before the pointer is used, should the global not hold an object.
    ASSERT_NE(native, nullptr);
    native->onEnter();
    // Had the function given to setOnExitCallback been kept, this call would set "called" to true.
    native->onExit();
    EXPECT_EQ(eval("called"), "false");
}

TEST_P(LuaBindingFrameTest, TableInstancesStandForTheirObjectAndDestroyedObjectsAreRefused)
{
    // The extra retain carries n past the clearing of the pool further down; the last line of the
    // test gives it back. Without it, n would be destroyed along with the other pooled nodes.
    ASSERT_EQ(error("n = kt.Node:create():retain(); t = {['.c_instance'] = n}"), "");
    // The userdata replaces the table, so the method returns the object.
    EXPECT_EQ(eval("kt.Node.setTag(t, 7) == n and n:getTag()"), "7");

    // A receiver of a class registered below kt.Node takes the general test,
    // alternating with exact ones.
    Node* derived = Node::create();
    // Pushes a plain node directly under kt.Sprite, which gives a receiver whose metatable is not
    // exactly kt.Node's. The node belongs to the pool, so its uses all come before the pool is
    // cleared.
    tolua_pushusertype(L(), derived, "kt.Sprite");
    lua_setglobal(L(), "derived");
    EXPECT_EQ(eval("tolua.type(derived)"), "kt.Sprite");
    // Passes a subclass receiver, an exact one and the subclass again in a single expression, so
    // the quick test and the general one take turns.
    EXPECT_EQ(eval("kt.Node.setTag(derived, 3) == derived and n:setTag(1) and derived:setTag(4):getTag()"), "4");
    // Once a subclass receiver has passed, the binding keeps its metatable for
    // the next calls; objects of unrelated classes still take the full test.
    EXPECT_EQ(error("for i = 1, 3 do derived:setTag(i) end"), "");
    // The loop set the tags 1, 2 and 3 in turn and the last must stand; a call lost on the
    // remembered path would show here.
    EXPECT_EQ(eval("derived:getTag()"), "3");
    // An action is a valid object of an unrelated class. It must be refused even now, after the
    // binding has met a subclass and remembered it.
    const std::string refused = error("kt.Node.setTag(kt.DelayTime:create(1), 5)");
    EXPECT_TRUE(endsWith(refused, "invalid arguments in function 'lua_kite_Node_setTag'")) << refused;
    // derived gives 6 and n still has the 1 set earlier, which makes 7. Both receivers work after
    // the refusal, and the refused 5 reached neither.
    EXPECT_EQ(eval("derived:setTag(6):getTag() + n:getTag()"), "7");

    // This probe comes from new, so the test holds its only reference and ends it with a single
    // release, whereas the node below is handed to the pool by its factory.
    auto* probe = new FrameProbe();
    setGlobal("probe", probe, "kttest.FrameProbe");
    auto* node = Node::create();
    setGlobal("dying", node, "kt.Node");
    // The script keeps the node: a reference of its own, which it may release.
    EXPECT_EQ(error("dying:retain()"), "");
    EXPECT_EQ(error("probe:touch()"), "");
    // The native counter confirms that the receiver still worked while its object was alive; after
    // the release the same call has to be refused.
    EXPECT_EQ(probe->calls, 1);
    probe->release();
    // Drops the pool's references now instead of at some later point, which leaves the script's as
    // the only one on "dying", as the next step asserts.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The script's release destroys the object and empties its userdata.
    EXPECT_EQ(error("assert(dying:getReferenceCount() == 1); dying:release()"), "");
    // Both ways of dying empty the userdata: the probe through a release from native code, the
    // node through a release from the script.
    EXPECT_EQ(eval("boxIsNull(dying) and boxIsNull(probe)"), "true");
    // The second entry names the binding expected in the message. It is null for addChild, which
    // is overloaded: a dead argument merely fails each candidate, so the text is the one about the
    // argument count.
    const char* calls[][2] = {
        {"dying:setTag(1)", "lua_kite_Node_setTag"},
        {"dying:getChildren()", "lua_kite_Node_getChildren"},
        {"dying:release()", "lua_kite_Ref_release"},
        {"probe:touch()", "lua_kite_FrameProbe_touch"},
        {"kt.Node.setTag({['.c_instance'] = dying}, 1)", "lua_kite_Node_setTag"},
        {"n:addChild(dying, 1)", nullptr},
    };
    // None of these calls may reach the native object, since its memory is already freed; the
    // emptied pointer in the userdata is what stops them.
    for (const auto& c : calls) {
        std::string message = error(c[0]);
        if (c[1])
            EXPECT_TRUE(endsWith(message, std::string("invalid arguments in function '") + c[1] + "'")) << message;
        else
            EXPECT_TRUE(endsWith(message, "kt.Node:addChild has wrong number of arguments: 2, was expecting 3 \n"))
                << message;
    }
    // Gives back the reference taken in the first line, so the node does not outlive the test.
    EXPECT_EQ(error("n:release()"), "");
}

TEST_P(LuaBindingFrameTest, RegistrationFillsTheTypeMapsAndTheClassTables)
{
    // The lookup by class takes the bare C++ name without a module prefix, while the lookup by
    // RTTI takes whatever typeid returns; both have to lead to the same Lua type.
    EXPECT_EQ(findLuaTypeForClass("Node"), "kt.Node");
    EXPECT_EQ(findLuaTypeForClass("Ref"), "kt.Ref");
    EXPECT_EQ(findLuaTypeForRtti(typeid(Node).name()), "kt.Node");
    EXPECT_EQ(findLuaTypeForRtti(typeid(Ref).name()), "kt.Ref");
    // Class tables, their bases and a few departures of kt.Node.
    const char* checks[][2] = {
        {"type(kt.Node.setonEnterTransitionDidFinishCallback)", "function"},
        {"type(kt.Node.removeAllChildren)", "function"},
        {"type(kt.Node.removeAllChildrenWithCleanup)", "nil"},
        {"type(kt.Node.new)", "nil"},
        {"type(rawget(kt.Node, 'retain'))", "nil"}, // kt.Ref holds it
        {"type(kt.Node:create().retain)", "function"}, // inherited from kt.Ref
        {"(function() local n = kt.Node:create():retain() local t = tolua.type(n) n:release() return t end)()", "kt.Node"},
        // A class table finds what its bases' tables hold, as instances do,
        // and a field a script adds to a base later.
        {"tostring(kt.LabelAtlas.create == kt.AtlasNode.create)", "true"},
        {"tostring(kt.Sprite.setVisible == kt.Node.setVisible)", "true"},
        {"tostring(kt.Sprite.retain == kt.Ref.retain)", "true"},
        {"type(kt.Sprite.noSuchMember)", "nil"},
        {"(function() kt.Node.addedLater = 7; local v = kt.Sprite.addedLater; kt.Node.addedLater = nil; return v end)()", "7"},
        {"select(2, pcall(kt.LabelAtlas.create, kt.LabelAtlas)):match('kt%.%a+:create')", "kt.AtlasNode:create"},
    };
    // The case that adds a field to kt.Node also removes it again, so neither the later cases nor
    // the count below see it.
    for (const auto& c : checks)
        EXPECT_EQ(eval(c[0]), c[1]) << c[0];
    int count = 0;
    lua_getglobal(L(), "kt");
    lua_getfield(L(), -1, "Node");
    // A nil key starts the traversal. From here each lua_next call takes the previous key from the
    // top and pushes the next key and its value.
    lua_pushnil(L());
    // The key's type is tested before lua_tostring touches it. That call would turn a number key
    // into a string in place, and lua_next could then no longer find its position. The order of
    // the conditions therefore matters.
    while (lua_next(L(), -2)) {
        // Leave out tolua's own entries (metamethods, ".get" and the like).
        if (lua_isfunction(L(), -1) && lua_type(L(), -2) == LUA_TSTRING && lua_tostring(L(), -2)[0] != '_' && lua_tostring(L(), -2)[0] != '.')
            ++count;
        // Pops only the value; the key has to stay on top for the next lua_next.
        lua_pop(L(), 1);
    }
    // lua_next removed the last key when it ended, so just the Node and kt tables are left to pop.
    lua_pop(L(), 2);
    // The 132 generated methods of kt.Node itself (inherited ones live in
    // kt.Ref), the four handler functions the hand-written bindings add and
    // their nine other node methods.
    EXPECT_EQ(count, 132 + 4 + 9);
}

// The generator refuses a malformed description with its file and line, and
// accepts the real one.
TEST(LuaBindingGenerator, RefusesMalformedDescriptionsWithFileAndLine)
{
    // Pairs a faulty description with the text and position the generator must report. The text
    // may be a whole file or just the lines that follow the shared head.
    struct Case
    {
        const char* text;
        const char* message; // after "<file>:<line>: "
        // Counted from 1 in the file as written, the shared head included when it is put in front.
        int line;
    };
    const char* head = "module kt\nsection s \"S\"\nclass Ref : - header=base/Ref.h\n";
    const Case cases[] = {
        {"class Ref : -\n", "module <name>", 1},
        {"module kt\nclass Ref : - header=x.h\n", "a class belongs to a section", 2},
        {"module kt\nsection s \"S\"\nclass Node : Ref header=x.h\n", "base 'Ref' of 'Node' is not registered before it", 3},
        {"module kt\nsection s \"S\"\nclass Ref : -\n", "class 'Ref' needs header=", 3},
        {"method a : void a(float\n", "a candidate reads", 4},
        {"method a : void a(Widget w)\n", "unknown type 'Widget'", 4},
        {"method a : void a(int! w)\n", "only an object parameter can be marked required", 4},
        {"method a : void a(int x = 1, int y)\n", "a parameter without default follows one with a default", 4},
        {"method a : void a(any x)\n", "an 'any' parameter needs the default expression it passes", 4},
        {"method a\n", "method 'a' has no candidate", 4},
        {"method a : void a()\nmethod a : void a()\n", "method 'a' appears twice in class 'Ref'", 5},
        {"method a colour=1 : void a()\n", "unknown method option 'colour'", 4},
        {"method a manual : void a()\n", "a manual method has no candidates", 4},
        {"method a static : void @_x(int v)\n", "a field belongs to an instance", 4},
        {"method make : void new()\n", "a constructor is registered as 'new'", 4},
        {"    void a()\n", "unknown line", 4},
        {"pending Ref\n", "pending class 'Ref' is registered on line 3", 4},
        {"method a : void a()\nmethod b bind=a : void a()\n", "binding lua_kite_Ref_a is also made on line 4", 5},
        {"module kt\nsection s \"S\"\nuses Widget\n", "'uses' comes before the first section", 3},
        {"module kt\nuses Widget colour=1\n", "unknown uses option 'colour'", 2},
        {"module kt\nuses Widget\nsection s \"S\"\nclass Widget : - header=x.h\n", "also named by 'uses'", 4},
        {"method a : void a(std::optional<std::string> s)\n", "is a result type only", 4},
        {"method a : void a(Value v)\n", "'Value' is a result type only", 4},
        {"module kt\nsection s \"S\"\nclass Ref : - kind=weak header=x.h\n", "kind= takes 'ref', 'plain' or 'shared'", 3},
        {"module kt\nsection s \"S\"\nclass Ref : - live=a::b header=x.h\n", "bad live= name 'a::b'", 3},
        {"module kt\nsection s \"S\"\nclass Ref : - valid=1x header=x.h\n", "bad valid= name '1x'", 3},
        {"module kt self=name\n", "self= takes 'label'", 1},
        {"module kt thread=worker\n", "thread= takes 'main'", 1},
        {"module kt binding=x receivers=all\n", "receivers= takes 'prefixed'", 1},
        {"module kt receivers=prefixed\n", "receivers=prefixed needs binding=", 1},
        {"method a static check=f : void a()\n", "check= belongs to an instance method", 4},
        {"method a protected\n    void a()\n    void a(int x)\n", "check= and protected belong to an instance method", 4},
        {"method a check=1x : void a()\n", "bad check= name '1x'", 4},
        {"method a unready : void a()\n", "unready belongs to a method of a class with ready=", 4},
        {"module kt\nsection s \"S\"\nclass Ref : - ready=isReady header=x.h\nmethod a static unready : void a()\n",
         "unready belongs to an instance method", 4},
        {"method a anythread : float a(float x)\n", "anythread belongs to a static method of values alone", 4},
        {"method a static anythread : Ref* a(float x)\n", "anythread belongs to a static method of values alone", 4},
        {"method a static anythread : float a(Ref* r)\n", "anythread belongs to a static method of values alone", 4},
        {"method a owned : void a()\n", "owned belongs to a method whose every candidate returns a reference-counted object", 4},
        {"method a owned manual\n", "owned belongs to a method whose every candidate returns", 4},
        {"module kt\nsection s \"S\"\nclass Ref : - header=x.h\nclass P : - kind=plain header=x.h\nmethod a owned : P* a()\n",
         "owned belongs to a method whose every candidate returns", 5},
        // The compiled path takes numbers alone, on an instance, for a void setter.
        {"method a jit : void a(int x)\n", "jit belongs to an instance method", 4},
        {"method a static jit : void a(float x)\n", "jit belongs to an instance method", 4},
        {"method a jit : float a(float x)\n", "jit belongs to an instance method", 4},
        {"method a jit\n    void a(Vec2 p)\n    void a(float x)\n", "jit belongs to an instance method", 4},
        {"module kt numbers=finite\nsection s \"S\"\nclass Ref : - header=x.h\nmethod a jit : void a(float x)\n",
         "jit belongs to an instance method", 4},
        {"order Ref\n", "'order' comes before the first section", 4},
        {"module kt\norder Ref Node Ref\n", "class 'Ref' is named twice by 'order'", 2},
        {"module kt\norder Node Ref\nsection s \"S\"\nclass Ref : - header=x.h\nclass Node : Ref header=x.h\n",
         "'order' names 'Node' before its base 'Ref'", 5},
        {"module kt\norder Ref\nsection s \"S\"\nclass Ref : - header=x.h\nclass Node : Ref header=x.h\n",
         "class 'Node' is missing from 'order'", 5},
    };
    // Named after this process: other test runs share the temporary folder.
    std::string stem = ::testing::TempDir() + "kite_malformed_" + std::to_string(getpid());
    // The path is also part of the expected message, since the generator puts the file name in
    // front of each error.
    std::string path = stem + ".bindings";
    std::string errPath = stem + ".err";
    // The same two files are reused: the description is truncated on each write and the shell's
    // redirection starts the error file anew, so no text from an earlier case can match.
    for (const Case& c : cases) {
        std::string text = c.text;
        // Text starting with "module" or "class" is taken as a complete file. Anything else, such
        // as "pending Ref" or "method a", gets the head, so its line numbers shift by 3.
        if (text.rfind("module", 0) != 0 && text.rfind("class", 0) != 0)
            text = head + text;
        {
            // The inner block closes the stream, which writes the text out before the generator
            // opens the file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        // Only the error stream goes to the file, as that is where the message is expected.
        std::string command = std::string(KITE_PYTHON) + " " + KITE_BINDINGS_GEN + " --check " + path + " 2> " + errPath;
        int status = std::system(command.c_str());
        std::ifstream in(errPath);
        std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The status is only compared with 0, because the way std::system encodes an exit code
        // depends on the platform.
        EXPECT_NE(status, 0) << text;
        std::string prefix = path + ":" + std::to_string(c.line) + ": ";
        // The message must begin with the file and line, so a crash of the generator, which also
        // ends with a non-zero status, does not pass as a refusal.
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << text << "\n  got: " << message;
        // The expected text may stand anywhere in the message, which lets a case quote just the
        // part that matters.
        EXPECT_NE(message.find(c.message), std::string::npos) << text << "\n  got: " << message;
    }
    std::remove(path.c_str());
    std::remove(errPath.c_str());
    // The real description has to pass the same check. Its error stream is not redirected, so a
    // complaint shows up in the test's own output.
    std::string check = std::string(KITE_PYTHON) + " " + KITE_BINDINGS_GEN + " --check " + KITE_BINDINGS_DESC;
    EXPECT_EQ(std::system(check.c_str()), 0);
}

} // namespace
} // namespace kite
