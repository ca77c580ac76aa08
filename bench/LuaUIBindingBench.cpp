// The generated binding of ktui.Widget:setEnabled against a bare lua_CFunction
// doing the same native call: 10^6 calls of setEnabled(true) from one Lua loop,
// with the JIT on and off. "bare" calls a hand-written function with no checks,
// "generated" the binding through a local, "method" the binding with method
// syntax (w:setEnabled(true)), which adds tolua's class lookup. The ratio
// generated / bare is the figure to watch.
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/ui/UIWidget.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace {

int uiBenchBareSetEnabled(lua_State* L)
{
    (*static_cast<kite::ui::Widget**>(lua_touserdata(L, 1)))->setEnabled(lua_toboolean(L, 2) != 0);
    lua_settop(L, 1);
    return 1;
}

const char* const kUiBenchCalls[] = {"bareSetEnabled(w, true)", "setEnabled(w, true)", "w:setEnabled(true)"};
const char* const kUiBenchKinds[] = {"bare", "generated", "method"};

// range(0): 0 bare, 1 generated, 2 method; range(1): JIT.
void BM_WidgetSetEnabled(benchmark::State& state)
{
    const int calls = 1000000;
    kite::LuaStack* stack = kite::LuaStack::create();
    stack->retain();
    stack->setJitEnabled(state.range(1) != 0);
    lua_State* L = stack->getLuaState();
    register_ui_moudle(L);
    lua_register(L, "bareSetEnabled", uiBenchBareSetEnabled);
    kite::ui::Widget* widget = kite::ui::Widget::create();
    widget->retain();
    object_to_luaval<kite::ui::Widget>(L, "ktui.Widget", widget);
    lua_setglobal(L, "w");

    std::string code = std::string("local w, bareSetEnabled, setEnabled = w, bareSetEnabled, ktui.Widget.setEnabled "
                                   "return function() for i = 1, ")
        + std::to_string(calls) + " do " + kUiBenchCalls[state.range(0)] + " end end";
    if (luaL_dostring(L, code.c_str()) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_settop(L, 0);
    state.SetItemsProcessed(state.iterations() * calls);
    state.SetLabel(std::string("setEnabled ") + kUiBenchKinds[state.range(0)]
                   + (state.range(1) ? " jit on" : " jit off"));
    widget->release();
    stack->release();
}
BENCHMARK(BM_WidgetSetEnabled)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);

} // namespace
