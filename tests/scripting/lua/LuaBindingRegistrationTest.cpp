// Module "kt" registered again in worker-like Lua states on their own
// threads while the main thread pushes objects, which reads the type maps:
// the registrations find their entries in place and change nothing.
#include "tests/support/LuaTestHarness.h"

#include "kite/2d/Node.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace kite {
namespace {

std::map<std::string, std::string> snapshot(const std::unordered_map<std::string_view, const char*>& map)
{
    std::lock_guard<std::mutex> lock(luaTypeMapsMutex());
    std::map<std::string, std::string> copy;
    for (const auto& entry : map)
        copy.emplace(entry.first, entry.second);
    return copy;
}

std::string run(lua_State* L, const char* code)
{
    int top = lua_gettop(L);
    std::string result;
    if (luaL_dostring(L, code) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else if (lua_gettop(L) > top)
        result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_settop(L, top);
    return result;
}

TEST(LuaTypeMaps, WorkerStatesRegisterModuleKtWhileTheMainThreadPushesObjects)
{
    test::LuaTestHarness lua;
    lua_State* main = lua.state();
    auto luaTypes = snapshot(g_luaType);
    auto typeCasts = snapshot(g_typeCast);
    ASSERT_EQ(typeCasts["Node"], "kt.Node");
    // The name a push reads is the one kept at the first registration.
    const char* nodeType = luaTypeForRtti(typeid(Node).name());
    ASSERT_STREQ(nodeType, "kt.Node");

    Node* node = Node::create();
    std::atomic<int> registered {0};
    std::vector<lua_State*> workers(3, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers.size(); ++i) {
        threads.emplace_back([&registered, &workers, i] {
            // A worker state is set up as LuaStack does it, on its own thread.
            for (int round = 0; round < 20; ++round) {
                lua_State* L = luaL_newstate();
                luaL_openlibs(L);
                toluafix_open(L);
                tolua_open(L);
                register_all_kite(L);
                lua_settop(L, 0);
                if (round + 1 < 20)
                    lua_close(L);
                else
                    workers[i] = L;
            }
            ++registered;
        });
    }
    int pushes = 0;
    while (registered.load() < static_cast<int>(workers.size()) || pushes < 100) {
        object_to_luaval<Node>(main, "kt.Ref", node);
        ASSERT_STREQ(tolua_typename(main, -1), "kt.Node");
        lua_pop(main, 2);
        ++pushes;
    }
    for (auto& thread : threads)
        thread.join();

    // Every worker state has the same classes, and the maps the same entries.
    for (lua_State* L : workers) {
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(run(L, "return type(kt.Node.setTag) .. type(kt.Ref.retain) .. tostring(kt.Node.new)"),
                  "functionfunctionnil");
        EXPECT_EQ(run(L, "local ok, e = pcall(kt.Node.create) return e"),
                  "kt.Node:create has wrong number of arguments: -1, was expecting 0\n ");
        EXPECT_EQ(lua_gettop(L), 0);
        lua_close(L);
    }
    EXPECT_EQ(snapshot(g_luaType), luaTypes);
    EXPECT_EQ(snapshot(g_typeCast), typeCasts);
    EXPECT_EQ(luaTypeForRtti(typeid(Node).name()), nodeType);
}

} // namespace
} // namespace kite
