// Preloading the chunks of a zip archive: damaged archives (truncated, a
// corrupt entry, a directory that lies) answer false and preload nothing;
// every entry of a sound archive is visited once, duplicates and empty
// archives included; hostile package tables fail cleanly.

#include "tests/support/LuaScriptFiles.h"
#include "tests/support/LuaTestHarness.h"

#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace {

uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
        | uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// Where the data of the n-th local entry (0-based) starts.
size_t entryDataOffset(const std::string& zip, int n)
{
    size_t at = 0;
    for (int i = 0; i <= n; ++i)
        at = zip.find(std::string("PK\x03\x04", 4), i == 0 ? 0 : at + 4);
    return at + 30 + le16(zip, at + 26) + le16(zip, at + 28);
}

class LuaZipChunksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_all_quick_manual(lua.state());
        ASSERT_EQ("", lua.run("baseline = {} for k in pairs(package.preload) do baseline[k] = true end"));
    }

    // The names added to package.preload by the test, sorted.
    std::string preloaded()
    {
        return lua.eval("(function() local t = {} for k in pairs(package.preload) do "
                        "if not baseline[k] then t[#t + 1] = k end end "
                        "table.sort(t) return table.concat(t, ' ') end)()");
    }

    bool load(const std::string& name) { return lua.stack()->loadChunksFromZIP(files.path(name).c_str()); }

    test::LuaTestHarness lua;
    test::LuaScriptFiles files;
};

TEST_F(LuaZipChunksTest, DamagedArchivesAnswerFalseAndPreloadNothing)
{
    // Two entries long enough to be deflated.
    std::string body(400, 'x');
    files.writeZip("good.zip", {{"a/one.lua", "return '" + body + "'"}, {"a/two.lua", "return '" + body + "'"}});
    const std::string good = test::LuaScriptFiles::readFile(files.path("good.zip"));
    const size_t centralDir = le32(good, good.size() - 22 + 16);

    std::vector<std::pair<std::string, std::string>> damaged;
    for (size_t cut : {size_t(0), size_t(1), size_t(29), entryDataOffset(good, 1), centralDir, centralDir + 50,
                       good.size() - 22, good.size() - 1})
        damaged.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    {
        // The second entry's data changed: its inflate or CRC check fails.
        std::string bytes = good;
        bytes[entryDataOffset(good, 1) + 2] ^= 0x55;
        damaged.push_back({"corrupt second entry", bytes});
    }
    {
        // The second central record lost its signature: the directory walk stops half-way.
        std::string bytes = good;
        const size_t second = bytes.find(std::string("PK\x01\x02", 4), centralDir + 4);
        ASSERT_NE(std::string::npos, second);
        bytes[second + 1] = 'X';
        damaged.push_back({"broken second directory record", bytes});
    }
    {
        // The end record claims three entries where the directory holds two.
        std::string bytes = good;
        bytes[good.size() - 22 + 8] = 3;
        bytes[good.size() - 22 + 10] = 3;
        damaged.push_back({"entry count that lies", bytes});
    }
    {
        // The first entry claims a huge inflated size.
        std::string bytes = good;
        const size_t record = centralDir;
        for (int i = 0; i < 4; ++i)
            bytes[record + 24 + i] = char(0x7f);
        damaged.push_back({"size that lies", bytes});
    }

    for (const auto& c : damaged) {
        files.write("damaged.zip", c.second);
        EXPECT_FALSE(load("damaged.zip")) << c.first;
        EXPECT_EQ("", preloaded()) << c.first;
        EXPECT_EQ(0, lua_gettop(lua.state())) << c.first;
    }
    EXPECT_TRUE(load("good.zip"));
    EXPECT_EQ("a.one a.two", preloaded());
}

TEST_F(LuaZipChunksTest, EveryEntryIsVisitedOnceInDirectoryOrder)
{
    // Duplicate names: the later copy wins, and the entries between are not skipped.
    files.writeZip("dup.zip", {{"dup.lua", "return 1"}, {"mid.lua", "return 'mid'"}, {"dup.lua", "return 2"}, {"last.lua", "return 'last'"}});
    EXPECT_TRUE(load("dup.zip"));
    EXPECT_EQ("dup last mid", preloaded());
    EXPECT_EQ("2", lua.eval("require 'dup'"));
    EXPECT_EQ("mid", lua.eval("require 'mid'"));

    // Two entries of one module name: the later in the directory wins.
    files.writeZip("same.zip", {{"m.luac", "return 'first'"}, {"m.lua", "return 'second'"}});
    EXPECT_TRUE(load("same.zip"));
    EXPECT_EQ("second", lua.eval("require 'm'"));

    // An archive without entries is read and preloads nothing (minizip finds
    // no end record at offset 0, so the archive here follows a prefix).
    files.writeZip("empty.zip", {});
    files.write("prefixed.zip", "prefix" + test::LuaScriptFiles::readFile(files.path("empty.zip")));
    EXPECT_TRUE(load("prefixed.zip"));
    files.writeZip("folders.zip", {{"a/", ""}, {"a/b/", ""}, {"blank.lua", ""}});
    EXPECT_TRUE(load("folders.zip"));
    EXPECT_EQ("dup last m mid", preloaded());
}

TEST_F(LuaZipChunksTest, ScriptsGetFalseForWhatCannotBeLoaded)
{
    files.writeZip("game.zip", {{"game/init.lua", "return 'game'"}});
    const std::string zip = "[[" + files.path("game.zip") + "]]";
    const struct
    {
        std::string code;
        std::string expected;
    } cases[] = {
        {"kt.LuaLoadChunksFromZIP([[" + files.path("missing.zip") + "]])", "false"},
        {"kt.LuaLoadChunksFromZIP([[" + files.dir() + "]])", "false"},
        {"kt.LuaLoadChunksFromZIP(12345)", "false"},
        {"kt.LuaLoadChunksFromZIP(nil)", "false"},
        // Hostile package tables: nothing is preloaded and nothing breaks.
        {"(function() local p = package.preload package.preload = 5 local r = kt.LuaLoadChunksFromZIP(" + zip
             + ") package.preload = p return r end)()",
         "false"},
        {"(function() local p = package package = nil local r = kt.LuaLoadChunksFromZIP(" + zip
             + ") package = p return r end)()",
         "false"},
        {"kt.LuaLoadChunksFromZIP(" + zip + ")", "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, lua.eval(c.code)) << c.code;
    EXPECT_EQ("game.init", preloaded());
    EXPECT_EQ(0, lua_gettop(lua.state()));
}

} // namespace
} // namespace kite
