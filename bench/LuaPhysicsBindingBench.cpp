// The generated physics bindings against bare lua_CFunctions doing the same
// native call: 10^6 calls of body:getMass() (the main-thread test and the
// validated self: a metatable compared with the binding's cache) and of
// body:getFirstShape() (the same, plus pushing an object under its dynamic
// class, a lookup in the type maps under their lock), from one Lua loop, with
// the JIT on and off. "bare" calls a hand-written function with no checks
// (the shape pushed under a fixed type), "generated" the binding through a
// local, "method" the binding with method syntax, which adds tolua's class
// lookup. The ratio generated / bare is the figure to watch.
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/shapes/PhysicsShape.h"
#include "kite/scripting/lua/frame/LuaModuleFrame.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace {

kite::PhysicsBody* physicsBenchBody(lua_State* L)
{
    return *static_cast<kite::PhysicsBody**>(lua_touserdata(L, 1));
}

int physicsBenchBareGetMass(lua_State* L)
{
    lua_pushnumber(L, physicsBenchBody(L)->getMass());
    return 1;
}

int physicsBenchBareGetFirstShape(lua_State* L)
{
    kite::PhysicsShape* shape = physicsBenchBody(L)->getFirstShape();
    toluafix_pushusertype_ktobject(L, shape, shape,
                                   "kt.PhysicsShapeCircle");
    return 1;
}

enum PhysicsBenchKind
{
    PhysicsBenchBare,
    PhysicsBenchGenerated,
    PhysicsBenchMethod,
};

const char* const kPhysicsBenchCalls[][3] = {
    {"bareGetMass(body)", "getMass(body)", "body:getMass()"},
    {"bareGetFirstShape(body)", "getFirstShape(body)", "body:getFirstShape()"},
};
const char* const kPhysicsBenchNames[] = {"getMass", "getFirstShape"};

// range(0): the call (an index of kPhysicsBenchCalls); range(1): the kind;
// range(2): JIT.
void BM_PhysicsBodyBinding(benchmark::State& state)
{
    const int calls = 1000000;
    // This thread stands for the one that made the Lua engine.
    kite::lua::rememberMainThread();
    kite::LuaStack* stack = kite::LuaStack::create();
    stack->retain();
    stack->setJitEnabled(state.range(2) != 0);
    lua_State* L = stack->getLuaState();
    lua_register(L, "bareGetMass", physicsBenchBareGetMass);
    lua_register(L, "bareGetFirstShape", physicsBenchBareGetFirstShape);
    kite::PhysicsBody* body = kite::PhysicsBody::createCircle(10);
    body->retain();
    object_to_luaval<kite::PhysicsBody>(L, "kt.PhysicsBody", body);
    lua_setglobal(L, "body");
    const char* call = kPhysicsBenchCalls[state.range(0)][state.range(1)];
    const std::string code = std::string("local body, bareGetMass, bareGetFirstShape = body, bareGetMass, "
                                         "bareGetFirstShape "
                                         "local getMass, getFirstShape = kt.PhysicsBody.getMass, "
                                         "kt.PhysicsBody.getFirstShape "
                                         "return function() for i = 1, ")
        + std::to_string(calls) + " do " + call + " end end";
    if (luaL_dostring(L, code.c_str()) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
    } else {
        const int loop = lua_gettop(L);
        for (auto _ : state) {
            lua_pushvalue(L, loop);
            if (lua_pcall(L, 0, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
        }
    }
    lua_settop(L, 0);
    state.SetItemsProcessed(state.iterations() * calls);
    static const char* const kinds[] = {"bare", "generated", "method"};
    state.SetLabel(std::string(kPhysicsBenchNames[state.range(0)]) + " " + kinds[state.range(1)]
                   + (state.range(2) ? " jit on" : " jit off"));
    body->release();
    stack->release();
}
BENCHMARK(BM_PhysicsBodyBinding)
    ->ArgsProduct({{0, 1}, {PhysicsBenchBare, PhysicsBenchGenerated, PhysicsBenchMethod}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
