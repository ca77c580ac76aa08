// kite-app carries one Lua runtime, LuaJIT: PUC Lua is never among its
// libraries, it defines no Lua API of its own, and every Lua API symbol it
// needs is one that LuaJIT's library provides.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string commandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

bool isLuaApiName(const std::string& name)
{
    return name.rfind("lua_", 0) == 0 || name.rfind("luaL_", 0) == 0 || name.rfind("luaJIT_", 0) == 0;
}

// The symbol names of `nm` output lines of the given kinds ("U", "T").
std::vector<std::string> symbols(const std::string& nmOutput, const std::string& kinds)
{
    std::vector<std::string> names;
    std::istringstream lines(nmOutput);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part)
            parts.push_back(part);
        if (parts.size() >= 2 && kinds.find(parts[parts.size() - 2]) != std::string::npos)
            names.push_back(parts.back());
    }
    return names;
}

} // namespace

TEST(AppLink, OnlyLuaJITServesTheLuaApi)
{
    const std::string app = KITE_APP_PATH;
    const std::string libraries = commandOutput("ldd '" + app + "'");
    ASSERT_NE(std::string::npos, libraries.find("libluajit-5.1.so")) << libraries;
    EXPECT_EQ(std::string::npos, libraries.find("liblua5.1")) << libraries;

    void* luajit = dlopen("libluajit-5.1.so.2", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, luajit) << dlerror();

    // Nothing linked in defines what LuaJIT exports (a second runtime would).
    for (const auto& name : symbols(commandOutput("nm --defined-only '" + app + "'"), "TDB")) {
        if (isLuaApiName(name) || name.rfind("luaopen_", 0) == 0) {
            EXPECT_EQ(nullptr, dlsym(luajit, name.c_str())) << name << " is defined inside kite-app";
        }
    }
    int needed = 0;
    for (const auto& name : symbols(commandOutput("nm -D --undefined-only '" + app + "'"), "U")) {
        const std::string bare = name.substr(0, name.find('@'));
        if (!isLuaApiName(bare))
            continue;
        ++needed;
        EXPECT_NE(nullptr, dlsym(luajit, bare.c_str())) << bare << " is not LuaJIT's";
    }
    EXPECT_GT(needed, 20);
    dlclose(luajit);
}
