/*
 * Checks at run time which shared library serves the Lua C API in the test process. The first test
 * goes through the loaded objects by name and then asks, address by address, which object defines
 * a set of API symbols. The second calls native modules through a live state, to show that they
 * work with the runtime the process has loaded.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <luajit.h>
}

namespace kite {
namespace {

std::vector<std::string> loadedObjects()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The main program is listed with an empty name, so the result can hold empty strings;
            // they match none of the searches below.
            static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name ? info->dlpi_name : "");
            // Zero lets the walk go on; another value would end it at the first object.
            return 0;
        },
        &names);
    return names;
}

std::string objectDefining(void* symbol)
{
    Dl_info info = {};
    // An address that lies in no loaded object gives an empty text, which then fails the caller's
    // search for libluajit.
    if (!dladdr(symbol, &info) || !info.dli_fname)
        return "";
    return info.dli_fname;
}

// PUC Lua's runtime must never be in the process next to LuaJIT.
TEST(LuaLinkage, OnlyLuaJITProvidesTheLuaApi)
{
    const std::string puc = std::string("liblua") + "5" + ".1";
    bool sawLuaJIT = false;
    for (const std::string& name : loadedObjects()) {
        EXPECT_EQ(name.find(puc + ".so"), std::string::npos) << name;
        EXPECT_EQ(name.find(puc + "-c++"), std::string::npos) << name;
        sawLuaJIT |= name.find("libluajit") != std::string::npos;
    }
    EXPECT_TRUE(sawLuaJIT);

    // luaJIT_setmode exists only in LuaJIT (Debian's build has no version symbol).
    void* jitOnly = dlsym(RTLD_DEFAULT, "luaJIT_setmode");
    ASSERT_NE(jitOnly, nullptr);
    EXPECT_NE(objectDefining(jitOnly).find("libluajit"), std::string::npos);
    // Four addresses are bound by the linker and two are looked up by name at run time; both ways
    // must lead to the same library.
    void* api[] = {reinterpret_cast<void*>(&lua_pushnumber), reinterpret_cast<void*>(&luaL_newstate),
                   reinterpret_cast<void*>(&lua_pcall), reinterpret_cast<void*>(&luaL_checklstring),
                   dlsym(RTLD_DEFAULT, "lua_pushnumber"), dlsym(RTLD_DEFAULT, "luaL_register")};
    for (void* symbol : api)
        EXPECT_NE(objectDefining(symbol).find("libluajit"), std::string::npos) << objectDefining(symbol);
}

// The modules' static archives run on LuaJIT's state.
TEST(LuaLinkage, TheStaticModulesRunInsideTheRuntime)
{
    test::LuaTestHarness lua;
    register_network_module(lua.state());
    EXPECT_EQ(lua.eval("type(require('socket.core').gettime())"), "number");
    EXPECT_EQ(lua.eval("require('mime.core').b64('kite')"), "a2l0ZQ==");
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

} // namespace
} // namespace kite
