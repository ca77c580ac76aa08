#pragma once
// What the tests of the generated "kt" bindings share: a Lua runtime with
// small helpers defined in it, native objects handed to scripts as globals,
// and checks of tables of expressions (their tostring) and of error texts,
// matched as the end of the message (the VM puts the script position first).

#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/composite/Spawn.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "tests/support/LuaTestHarness.h"

#include <gtest/gtest.h>
#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
}

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace test {

struct LuaValueCase
{
    std::string expression;
    std::string expected;
};

struct LuaErrorCase
{
    std::string statement;
    std::string messageEnd;
};

// Helpers defined in every test's state: errorOf(f) gives f's error text (or
// "no error"); rectText, sizeText, pointText, colourText and blendText print
// the tables of geometry, colours and blend functions as numbers separated by blanks.
inline const char* kBindingHelpers = R"(
    function errorOf(f) local ok, e = pcall(f) if ok then return 'no error' end return tostring(e) end
    function rectText(r) return string.format('%g %g %g %g', r.x, r.y, r.width, r.height) end
    function sizeText(s) return string.format('%g %g', s.width, s.height) end
    function pointText(p) return string.format('%g %g', p.x, p.y) end
    function colourText(c) return string.format('%d %d %d', c.r, c.g, c.b) end
    function blendText(b) return string.format('%d %d', b.src, b.dst) end
)";

// The create functions of sequences and spawns are written by hand with the
// script API's other hand-written parts; the tests build them through these.
// makeSequence(actions) / makeSpawn(actions): from an array of actions.
template <class T>
int makeComposite(lua_State* L)
{
    Vector<FiniteTimeAction*> actions;
    if (!luaval_to_ktvector<FiniteTimeAction>(L, 1, &actions, "makeComposite"))
        return luaL_error(L, "makeComposite: an array of actions");
    object_to_luaval<T>(L, "kt.ActionInterval", T::create(actions));
    return 1;
}

inline void declareCompositeMakers(lua_State* L)
{
    lua_register(L, "makeSequence", makeComposite<Sequence>);
    lua_register(L, "makeSpawn", makeComposite<Spawn>);
}

// Stand-ins for classes that module "kt" names in parameters and results but
// does not register (yet): each {type, base} gets a class table, so objects of
// it can be pushed and read back.
inline void declareStandInClasses(lua_State* L, std::initializer_list<std::pair<const char*, const char*>> classes)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    for (const auto& entry : classes) {
        tolua_usertype(L, entry.first);
        toluafix_cclass(L, entry.first, entry.first, entry.second, nullptr);
    }
    tolua_endmodule(L);
    lua_settop(L, 0);
}

// Base: the test fixture under the Lua one (a GL fixture for drawing tests).
template <class Base = ::testing::Test>
class LuaBindingFixtureOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run(kBindingHelpers));
        declareCompositeMakers(lua.state());
    }

    void TearDown() override
    {
        drainPool();
        Base::TearDown();
    }

    // Releases what was only autoreleased (what a frame's end would).
    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    template <class T>
    void setGlobal(const char* name, T* object, const char* luaType)
    {
        lua_State* L = lua.state();
        object_to_luaval<T>(L, luaType, object);
        lua_setglobal(L, name);
    }

    // The object a global holds, null for anything else.
    template <class T>
    T* global(const char* name, const char* luaType)
    {
        lua_State* L = lua.state();
        lua_getglobal(L, name);
        T* object = nullptr;
        if (!lua_isnil(L, -1) && !luaval_to_object<T>(L, -1, luaType, &object))
            object = nullptr;
        lua_pop(L, 1);
        return object;
    }

    void expectValues(const std::vector<LuaValueCase>& cases)
    {
        for (const LuaValueCase& c : cases)
            EXPECT_EQ(c.expected, lua.eval(c.expression)) << c.expression;
    }

    void expectErrors(const std::vector<LuaErrorCase>& cases)
    {
        for (const LuaErrorCase& c : cases) {
            const std::string message = lua.eval("errorOf(function() " + c.statement + " end)");
            const bool endsRight = message.size() >= c.messageEnd.size() && message.compare(message.size() - c.messageEnd.size(), std::string::npos, c.messageEnd) == 0;
            EXPECT_TRUE(endsRight) << c.statement << "\n  gave: [" << message << "]\n  wanted the end: ["
                                   << c.messageEnd << "]";
        }
        EXPECT_EQ(0, lua_gettop(lua.state())) << "the stack is balanced";
    }

    LuaTestHarness lua;
};

using LuaBindingFixture = LuaBindingFixtureOn<>;

} // namespace test
} // namespace kite
