/*
 * Runs sealed scripts through the Lua stack and checks that bytes starting with the sign are
 * deciphered before Lua loads them, while unsigned source loads as it is. The fixture switches the
 * cipher on for each test; the tests then feed enciphered bytes in through direct buffer loads,
 * script files, require and zip archives. Failure shows in the load status, in globals the script
 * did not set and in counted error lines, so the log has to be cleared just before a step whose
 * errors are counted.
 */
#include "tests/support/LuaScriptFiles.h"
#include "tests/support/LuaTestHarness.h"

#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

const std::string kKey = "7kqWen";
const std::string kSign = "XXTEA";

class ScriptCipherTest : public ::testing::Test
{
protected:
    // The lengths are passed by hand and have to match the strings: six bytes of key, five of
    // sign.
    ScriptCipherTest() { lua.stack()->setXXTEAKeyAndSign(kKey.data(), 6, kSign.data(), 5); }

    ~ScriptCipherTest() override
    {
        // The key is a secret: no log line may carry it.
        for (const std::string& line : lua.logLines())
            EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    }

    // The load status of a chunk, and whether running it set the global ran.
    int loadStatus(const std::string& chunk)
    {
        lua_State* L = lua.state();
        // Loading compiles the chunk without running it, so the global ran keeps its value. Status
        // 0 means it loaded.
        int status = lua.stack()->luaLoadBuffer(L, chunk.data(), static_cast<int>(chunk.size()), "chunk");
        // Drops the function or error message the load left behind, so repeated calls do not pile
        // up on the stack.
        lua_settop(L, 0);
        return status;
    }

    int errorLines() const
    {
        int count = 0;
        for (const std::string& line : lua.logLines())
            count += line.find("[LUA ERROR]") != std::string::npos;
        return count;
    }

    // Members are destroyed in reverse order, so the Lua state goes before the files its scripts
    // came from.
    test::LuaScriptFiles files;
    test::LuaTestHarness lua;
};

TEST_F(ScriptCipherTest, SignedChunksAreDecipheredAndDamagedOnesFailToLoad)
{
    const std::string source = "ran = true return 42";
    const std::string sealed = test::LuaScriptFiles::encipher(source, kKey);
    struct Case
    {
        const char* label;
        std::string bytes;
        int result;
        bool loads;
    };
    // The prefix becomes XXTEB, which no longer equals the sign; such a chunk has to fail rather
    // than load.
    std::string damagedSign = sealed;
    damagedSign[4] = 'B';
    // A failed script gives result 0, which a script could also return, so the global ran is what
    // tells the two apart. Cutting four bytes leaves whole words and cutting three leaves a
    // partial one; both have to be refused.
    const Case cases[] = {
        {"signed source", sealed, 42, true},
        {"signed bytecode", test::LuaScriptFiles::encipher(test::LuaScriptFiles::bytecode("answer"), kKey), 42, true},
        {"unsigned source loads as it is", source, 42, true},
        {"wrong key", test::LuaScriptFiles::encipher(source, "wrong!"), 0, false},
        {"truncated by a word", sealed.substr(0, sealed.size() - 4), 0, false},
        {"truncated inside a word", sealed.substr(0, sealed.size() - 3), 0, false},
        {"only the sign", kSign, 0, false},
        {"damaged sign", damagedSign, 0, false},
        {"start of the sign only", "XXT", 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "chunk" + std::to_string(n++) + ".lua";
        files.write(name, c.bytes);
        // Without this reset a failing case would still see the true left by an earlier good one.
        ASSERT_EQ(lua.run("ran = nil"), "");
        lua.clearLog();
        EXPECT_EQ(lua.engine()->executeScriptFile(files.path(name).c_str()), c.result) << c.label;
        if (!c.loads)
            EXPECT_EQ(errorLines(), 1) << c.label << ": the failure is logged once";
        EXPECT_EQ(lua.eval("ran"), c.loads ? "true" : "nil") << c.label;
        // The same bytes also go through the buffer path. This comes after the error count, so
        // whatever it logs is not included.
        EXPECT_EQ(loadStatus(c.bytes) == 0, c.loads) << c.label;
    }
}

// An empty script, enciphered, is its length word alone: it loads as the
// empty chunk it is, and the same word under a sign cut short does not.
TEST_F(ScriptCipherTest, AnEncipheredEmptyScriptLoadsAsAnEmptyChunk)
{
    const std::string sealed = test::LuaScriptFiles::encipher("", kKey);
    ASSERT_EQ(kSign + std::string(4, '\0'), sealed);
    EXPECT_EQ(0, loadStatus(sealed));
    files.write("sealed/empty.luac", sealed);
    // The pattern ends in .lua but the file is empty.luac, so require has to find the .luac
    // variant. A module that returns nothing makes require answer true.
    ASSERT_EQ(lua.run("package.path = [[" + files.path("sealed/?.lua") + "]]"), "");
    EXPECT_EQ("true", lua.eval("require 'empty'"));
    EXPECT_NE(0, loadStatus(kSign + std::string(3, '\0')));
}

TEST_F(ScriptCipherTest, WithTheCipherOffSignedChunksAreNotDeciphered)
{
    const std::string sealed = test::LuaScriptFiles::encipher("return 1", kKey);
    EXPECT_EQ(loadStatus(sealed), 0);
    // A null key switches the cipher off despite its length of 6; below, a sign length of 0 does
    // the same with a valid key.
    lua.stack()->setXXTEAKeyAndSign(nullptr, 6, kSign.data(), 5);
    EXPECT_FALSE(lua.stack()->isXXTEAEnabled());
    EXPECT_NE(loadStatus(sealed), 0);
    lua.stack()->setXXTEAKeyAndSign(kKey.data(), 6, kSign.data(), 0);
    EXPECT_FALSE(lua.stack()->isXXTEAEnabled());
    lua.stack()->setXXTEAKeyAndSign(kKey.data(), 6, kSign.data(), 5);
    EXPECT_TRUE(lua.stack()->isXXTEAEnabled());
    EXPECT_EQ(loadStatus(sealed), 0);
}

TEST_F(ScriptCipherTest, RequireDeciphersModulesWithTheMainKey)
{
    files.write("sealed/mod.luac", test::LuaScriptFiles::encipher("return 'sealed module'", kKey));
    ASSERT_EQ(lua.run("package.path = [[" + files.path("sealed/?.lua") + "]]"), "");
    EXPECT_EQ(lua.eval("require 'mod'"), "sealed module");
    // A module under another key fails its require with the reason.
    files.write("sealed/other.luac", test::LuaScriptFiles::encipher("return 'other'", "wrong!"));
    // pcall returns false and then the message, so select(2, ...) picks the message.
    EXPECT_NE(lua.eval("select(2, pcall(require, 'other'))").find("cannot decipher chunk"), std::string::npos);
}

TEST_F(ScriptCipherTest, WholeArchivesAndSingleEntriesMayBeEnciphered)
{
    files.writeZip("plain.zip", {{"a/one.lua", "return 'one'"}, {"a/two.lua", test::LuaScriptFiles::encipher("return 'two'", kKey)}, {"a/bad.lua", test::LuaScriptFiles::encipher("return 'bad'", "other")}});
    // The finished archive is enciphered as a whole, so in sealed.zip the entry a/two.lua is
    // sealed twice, once by itself and once with the archive.
    std::string archive = test::LuaScriptFiles::readFile(files.path("plain.zip"));
    files.write("sealed.zip", test::LuaScriptFiles::encipher(archive, kKey));
    files.write("wrong.zip", test::LuaScriptFiles::encipher(archive, "other"));

    // The wrong key is tried first, while nothing is preloaded yet; after the good archive the nil
    // check on a.one would fail.
    EXPECT_FALSE(lua.stack()->loadChunksFromZIP(files.path("wrong.zip").c_str()));
    EXPECT_EQ(lua.eval("package.preload['a.one']"), "nil");
    lua.clearLog();
    // One entry that cannot be deciphered does not fail the archive: it is logged and left out,
    // and its neighbours are preloaded.
    EXPECT_TRUE(lua.stack()->loadChunksFromZIP(files.path("sealed.zip").c_str()));
    EXPECT_EQ(errorLines(), 1) << "the entry with the wrong key is logged once";
    EXPECT_EQ(lua.eval("require 'a.one'"), "one");
    EXPECT_EQ(lua.eval("require 'a.two'"), "two");
    EXPECT_EQ(lua.eval("package.preload['a.bad']"), "nil");
    EXPECT_TRUE(lua.logContains("a.bad"));
}

} // namespace
} // namespace kite
