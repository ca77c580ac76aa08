// Generated bindings of kt.Node and kt.Label against bare lua_CFunctions
// doing the same native call: 10^6 calls of setPosition(x, y),
// getAnchorPoint(), getPositionX(), setTag(n), getParent(), setColor({r, g, b})
// and label:setString(text) from one Lua loop, with the JIT on and off (kt.Node
// has no getPosition binding: getAnchorPoint stands in for a call that returns a
// point table, getPositionX for one that returns a number; getParent pushes an
// object, which the generated binding looks up in the type maps and the bare
// one pushes under a fixed type; setColor reads a colour table, the bare one
// with luaval_to_color3b unchecked; setString alternates two texts, so every
// call changes the label's text, the bare one reading it with
// luaval_to_std_string unchecked). "bare" calls a hand-written function with
// no checks, "generated" the binding through a local, "method" the binding
// with method syntax (node:setPosition), which adds tolua's class lookup. The
// ratio generated / bare is the figure to watch.
#include "kite/2d/Node.h"
#include "kite/2d/label/Label.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace {

kite::Node* receiver(lua_State* L)
{
    return *static_cast<kite::Node**>(lua_touserdata(L, 1));
}

int bareSetPosition(lua_State* L)
{
    receiver(L)->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    lua_settop(L, 1);
    return 1;
}

int bareGetAnchorPoint(lua_State* L)
{
    vec2_to_luaval(L, receiver(L)->getAnchorPoint());
    return 1;
}

int bareGetPositionX(lua_State* L)
{
    lua_pushnumber(L, receiver(L)->getPositionX());
    return 1;
}

int bareSetTag(lua_State* L)
{
    receiver(L)->setTag(static_cast<int>(lua_tonumber(L, 2)));
    lua_settop(L, 1);
    return 1;
}

int bareGetParent(lua_State* L)
{
    kite::Node* parent = receiver(L)->getParent();
    toluafix_pushusertype_ktobject(L, parent, parent, "kt.Node");
    return 1;
}

int bareSetColor(lua_State* L)
{
    kite::Color3B color;
    luaval_to_color3b(L, 2, &color);
    receiver(L)->setColor(color);
    lua_settop(L, 1);
    return 1;
}

int bareSetString(lua_State* L)
{
    std::string text;
    luaval_to_std_string(L, 2, &text);
    (*static_cast<kite::Label**>(lua_touserdata(L, 1)))->setString(text);
    lua_settop(L, 1);
    return 1;
}

enum Kind
{
    Bare,
    Generated,
    Method,
};

const char* const kCalls[][3] = {
    {"bareSetPosition(node, i, 2)", "setPosition(node, i, 2)", "node:setPosition(i, 2)"},
    {"bareGetAnchorPoint(node)", "getAnchorPoint(node)", "node:getAnchorPoint()"},
    {"bareGetPositionX(node)", "getPositionX(node)", "node:getPositionX()"},
    {"bareSetTag(node, i)", "setTag(node, i)", "node:setTag(i)"},
    {"bareGetParent(node)", "getParent(node)", "node:getParent()"},
    {"bareSetColor(node, colour)", "setColor(node, colour)", "node:setColor(colour)"},
    {"bareSetString(label, texts[i % 2 + 1])", "setString(label, texts[i % 2 + 1])",
     "label:setString(texts[i % 2 + 1])"},
};
const char* const kNames[] = {"setPosition", "getAnchorPoint", "getPositionX", "setTag",
                              "getParent", "setColor", "setString"};

// range(0): the call (an index of kCalls); range(1): Kind; range(2): JIT.
void BM_NodeBinding(benchmark::State& state)
{
    const int calls = 1000000;
    kite::LuaStack* stack = kite::LuaStack::create();
    stack->retain();
    stack->setJitEnabled(state.range(2) != 0);
    lua_State* L = stack->getLuaState();
    lua_register(L, "bareSetPosition", bareSetPosition);
    lua_register(L, "bareGetAnchorPoint", bareGetAnchorPoint);
    lua_register(L, "bareGetPositionX", bareGetPositionX);
    lua_register(L, "bareSetTag", bareSetTag);
    lua_register(L, "bareGetParent", bareGetParent);
    lua_register(L, "bareSetColor", bareSetColor);
    lua_register(L, "bareSetString", bareSetString);
    kite::Node* node = kite::Node::create();
    node->retain();
    kite::Node* parent = kite::Node::create();
    parent->addChild(node);
    parent->retain();
    object_to_luaval<kite::Node>(L, "kt.Node", node);
    lua_setglobal(L, "node");
    kite::Label* label = kite::Label::create();
    label->retain();
    object_to_luaval<kite::Label>(L, "kt.Label", label);
    lua_setglobal(L, "label");

    const char* call = kCalls[state.range(0)][state.range(1)];
    std::string code = std::string("local node, bareSetPosition, bareGetAnchorPoint, bareGetPositionX, bareSetTag, "
                                   "bareGetParent, bareSetColor = node, bareSetPosition, bareGetAnchorPoint, "
                                   "bareGetPositionX, bareSetTag, bareGetParent, bareSetColor "
                                   "local setPosition, getAnchorPoint, getPositionX, setTag, getParent, setColor = "
                                   "kt.Node.setPosition, kt.Node.getAnchorPoint, kt.Node.getPositionX, kt.Node.setTag, "
                                   "kt.Node.getParent, kt.Node.setColor "
                                   "local colour = {r = 10, g = 20, b = 30} "
                                   "local label, bareSetString, setString = label, bareSetString, kt.Label.setString "
                                   "local texts = {'Score 100', 'Score 200'} "
                                   "return function() for i = 1, ")
        + std::to_string(calls) + " do " + call + " end end";
    if (luaL_dostring(L, code.c_str()) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_settop(L, 0);
    state.SetItemsProcessed(state.iterations() * calls);
    static const char* const kinds[] = {"bare", "generated", "method"};
    state.SetLabel(std::string(kNames[state.range(0)]) + " " + kinds[state.range(1)] + (state.range(2) ? " jit on" : " jit off"));
    node->release();
    parent->release();
    label->release();
    stack->release();
}
BENCHMARK(BM_NodeBinding)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {Bare, Generated, Method}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
