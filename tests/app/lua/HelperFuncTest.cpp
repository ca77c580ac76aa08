// Scripts read whole files with kt.HelperFunc:getFileData(path): every byte
// as one string, nil for what cannot be read, a script error for a missing
// path, and the result always on the calling state.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/lua/HelperFunc.h"
#include "tests/app/AppProcess.h"
#include "app/dare/MapStateStack.h"
#include "app/lua/GameModuleRegistrations.h"
#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "tests/support/LuaTestHarness.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace test {

namespace {

const char kAbsentState[] = "err: MapStateStack::getStackByState() 没有此键值";

// A harness whose state is registered as a script thread's, with the
// HelperFunc class, and file search paths of one scratch folder.
class HelperFuncScripts : public testing::Test
{
protected:
    HelperFuncScripts()
        : savedPaths(FileUtils::getInstance()->getSearchPaths())
    {
        MapStateStack::getInstance()->insert(lua.state(), lua.stack());
        luaopen_HelperFunc_luabinding(lua.state());
        FileUtils::getInstance()->setSearchPaths({files.path()});
    }
    ~HelperFuncScripts() override
    {
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        MapStateStack::getInstance()->remove(lua.state());
    }

    // The bytes the script's call gave, or "nil" / "error: ...".
    std::string read(const std::string& call)
    {
        std::string error = lua.run("result = " + call);
        if (!error.empty())
            return "error: " + error;
        lua_State* L = lua.state();
        lua_getglobal(L, "result");
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        std::string text = lua_isnil(L, -1) ? "nil" : lua_isstring(L, -1) ? std::string(bytes, length)
                                                                          : "?";
        lua_pop(L, 1);
        return text;
    }

    LuaTestHarness lua;
    TempFolder files;
    std::vector<std::string> savedPaths;
};

} // namespace

TEST_F(HelperFuncScripts, FilesComeWholeOrAsNil)
{
    const std::string binary("\0\x01\0\xff\0", 5);
    files.write("text.txt", "hello\nworld");
    files.write("binary.bin", binary);
    files.write("empty.txt", "");
    files.write("123", "by number");
    files.write("folder/inside.txt", "inside");
    const std::string huge = files.path() + "/huge.bin";
    ASSERT_EQ(0, truncate(files.write("huge.bin", "").c_str(), HelperFunc::kMaxFileSize + 1));

    const struct
    {
        std::string call;
        std::string expected;
        const char* logged; // a part of the one line logged, or null for none
    } cases[] = {
        {"kt.HelperFunc:getFileData('text.txt')", "hello\nworld", nullptr},
        {"kt.HelperFunc:getFileData('" + files.path() + "/text.txt')", "hello\nworld", nullptr},
        {"kt.HelperFunc:getFileData('binary.bin')", binary, nullptr},
        {"kt.HelperFunc:getFileData('folder/../text.txt')", "hello\nworld", nullptr},
        {"kt.HelperFunc:getFileData(123)", "by number", nullptr},
        {"kt.HelperFunc:getFileData('empty.txt')", "nil", nullptr},
        {"kt.HelperFunc:getFileData('')", "nil", nullptr},
        {"kt.HelperFunc:getFileData('missing.txt')", "nil", "HelperFunc::getFileData: missing.txt not found"},
        {"kt.HelperFunc:getFileData('folder')", "nil", "cannot be read"},
        {"kt.HelperFunc:getFileData('text.txt\\0.png')", "nil", "a path with a zero byte inside names no file"},
        {"kt.HelperFunc:getFileData('huge.bin')", "nil", "more than the 268435456 read whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        lua.clearLog();
        EXPECT_EQ(c.expected, read(c.call));
        const std::vector<std::string> lines = lua.logLines();
        if (c.logged) {
            ASSERT_EQ(1u, lines.size());
            EXPECT_NE(std::string::npos, lines[0].find(c.logged)) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
    }
}

TEST_F(HelperFuncScripts, ArgumentsThatAreNoPathAreScriptErrors)
{
    files.write("text.txt", "hello");
    for (const char* call : {"kt.HelperFunc:getFileData()", "kt.HelperFunc.getFileData('text.txt')",
                             "kt.HelperFunc:getFileData({})", "kt.HelperFunc:getFileData(nil, 'text.txt')"}) {
        SCOPED_TRACE(call);
        const std::string result = read(call);
        EXPECT_EQ(0u, result.rfind("error: ", 0)) << result;
        EXPECT_NE(std::string::npos, result.find("getFileData")) << result;
    }
    EXPECT_EQ("hello", read("kt.HelperFunc:getFileData('text.txt')"));
}

TEST_F(HelperFuncScripts, TheResultLandsOnTheCallingStateAndLeavesItsValues)
{
    files.write("text.txt", "hello");
    // A coroutine is a state of its own that no stack is registered for.
    testing::internal::CaptureStdout();
    EXPECT_EQ("hello", read("coroutine.wrap(function() return kt.HelperFunc:getFileData('text.txt') end)()"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(kAbsentState));

    // Native callers: the values already on the stack stay below the result.
    lua_State* L = lua.state();
    lua_settop(L, 0);
    lua_pushinteger(L, 7);
    EXPECT_EQ(1, HelperFunc::getFileData(L, "text.txt"));
    ASSERT_EQ(2, lua_gettop(L));
    EXPECT_STREQ("hello", lua_tostring(L, 2));
    EXPECT_EQ(7, lua_tointeger(L, 1));
    EXPECT_EQ(1, HelperFunc::getFileData(lua.stack(), "missing.txt"));
    EXPECT_TRUE(lua_isnil(L, 3));
    lua_settop(L, 0);
    EXPECT_EQ(0, HelperFunc::getFileData(static_cast<LuaStack*>(nullptr), "text.txt"));

    // A state registered with the stack of another state (a closed state's
    // address taken again): the result still goes to the caller.
    lua_State* other = luaL_newstate();
    MapStateStack::getInstance()->insert(other, lua.stack());
    EXPECT_EQ(1, HelperFunc::getFileData(other, "text.txt"));
    EXPECT_EQ(1, lua_gettop(other));
    EXPECT_STREQ("hello", lua_tostring(other, 1));
    EXPECT_EQ(0, lua_gettop(L));
    MapStateStack::getInstance()->remove(other);
    lua_close(other);
}

TEST(HelperFuncApp, TheStartScriptReadsFilesThroughItsRegisteredState)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/data.txt", "from the bundle");
    bundle.write("src/start/main.lua", "release_print('read ' .. tostring(kt.HelperFunc:getFileData('src/data.txt')))\n"
                                       "release_print('missing ' .. tostring(kt.HelperFunc:getFileData('none.txt')))\n");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] read from the bundle")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] missing nil")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find(kAbsentState)) << run.out;
}

} // namespace test
} // namespace kite
