/*
 * Checks where Lua code is found when scripts ask for a module, run a file or load an archive. The
 * fixture writes small scripts, bytecode and zip archives to a scratch folder, points package.path
 * or the search paths at them, then asks a real Lua state and compares what the loaded chunk
 * returned. Each chunk returns a value that names its source, so the answer shows which candidate
 * won. The search paths belong to a shared FileUtils instance, so they are saved before a test
 * changes them and put back afterwards.
 */
#include "tests/support/LuaScriptFiles.h"
#include "tests/support/LuaTestHarness.h"

#include "kite/platform/FileUtils.h"
#include "kite/platform/linux/FileUtilsLinux.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace kite {
namespace {

// Restores the file layer's search paths and forgets its cached lookups.
class LoaderFixture : public ::testing::Test
{
protected:
    LoaderFixture()
        : savedPaths(FileUtils::getInstance()->getSearchPaths())
    {
        // The names already in package.preload are kept in a Lua global, so that preloaded() can
        // leave them out later.
        EXPECT_EQ(lua.run("baseline = {} for k in pairs(package.preload) do baseline[k] = true end"), "");
    }

    ~LoaderFixture() override
    {
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        // Lookups cached during the test could still point into the scratch folder, so they go
        // together with the paths.
        FileUtils::getInstance()->purgeCachedEntries();
    }

    void setPackagePath(const std::string& path)
    {
        // Long brackets keep backslashes and quotes in the path literal; the path must not contain
        // "]]". A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(lua.run("package.path = [[" + path + "]]"), "");
    }

    // The names added to package.preload since the state was made, sorted.
    std::string preloaded()
    {
        // eval() takes an expression, hence the function that is called on the spot. The names are
        // sorted because pairs() promises no order.
        return lua.eval("(function() local t = {} for k in pairs(package.preload) do "
                        "if not baseline[k] then t[#t + 1] = k end end "
                        "table.sort(t) return table.concat(t, ' ') end)()");
    }

    std::vector<std::string> savedPaths;
    test::LuaScriptFiles files;
    test::LuaTestHarness lua;
};

TEST_F(LoaderFixture, RequireFindsBytecodeBeforeSourceInEachPathEntry)
{
    struct Case
    {
        const char* label;
        // Path below the case's own folder, then the content.
        std::vector<std::pair<std::string, std::string>> files;
        std::string path; // "@" is the scratch folder
        const char* module;
        const char* expected;
    };
    const std::string luac = test::LuaScriptFiles::bytecode("which");
    // Dots in the module name become folders: "a.b.c" with "@/?.lua" tries a/b/c.luac, then
    // a/b/c.lua. An ending in the name is dropped first, so "foo.lua" still finds foo.luac. The
    // order of entries outranks the preference for bytecode: one/m.lua wins over two/m.luac.
    const Case cases[] = {
        {"luac beats lua", {{"a/b/c.lua", "return 'lua'"}, {"a/b/c.luac", luac}}, "@/?.lua", "a.b.c", "luac"},
        {"source alone", {{"a/b/c.lua", "return 'lua'"}}, "@/?.lua", "a.b.c", "lua"},
        {"name given with .lua", {{"foo.luac", luac}}, "@/?.lua", "foo.lua", "luac"},
        {"name given with .luac", {{"bar.lua", "return 'lua'"}}, "@/?.lua", "bar.luac", "lua"},
        {"earlier entry wins", {{"one/m.lua", "return 'one'"}, {"two/m.luac", luac}}, "@/one/?.lua;@/two/?.lua", "m", "one"},
        {"entry without ?.lua is skipped", {{"p/q.lua", "return 'q'"}}, "@/?/init.lua;@/p/?.lua", "q", "q"},
        {"./ entry through the search paths", {{"scripts/s.lua", "return 's'"}}, "./scripts/?.lua", "s", "s"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own folder, so files of an earlier case cannot answer for a later one.
        std::string sub = "case" + std::to_string(n++);
        for (const auto& file : c.files)
            files.write(sub + "/" + file.first, file.second);
        // Every "@" is replaced, as a path can hold two entries. The search restarts at the
        // beginning each time, so the loop ends only if the folder's own path has no "@".
        std::string path = c.path;
        for (size_t at = path.find('@'); at != std::string::npos; at = path.find('@'))
            path.replace(at, 1, files.path(sub));
        // This is what makes the "./scripts/?.lua" entry work: it is resolved below the case's
        // folder, not the process's working folder.
        FileUtils::getInstance()->setSearchPaths({files.path(sub)});
        setPackagePath(path);
        EXPECT_EQ(lua.eval(std::string("require '") + c.module + "'"), c.expected) << c.label;
        // require caches by name. The first two cases both ask for "a.b.c", so without this the
        // second would get "luac" from the cache instead of "lua".
        ASSERT_EQ(lua.run("package.loaded['" + std::string(c.module) + "'] = nil"), "");
    }
}

TEST_F(LoaderFixture, MissingAndBrokenModulesFailInsideRequire)
{
    files.write("broken.lua", "return (");
    setPackagePath(files.path("?.lua"));
    std::string missing = lua.run("require 'nowhere.to.be.found'");
    EXPECT_NE(missing.find("module 'nowhere.to.be.found' not found"), std::string::npos) << missing;
    // A file that is found but does not compile must be reported by its name, not as a missing
    // module.
    std::string broken = lua.run("require 'broken'");
    EXPECT_NE(broken.find("broken.lua"), std::string::npos) << broken;
    EXPECT_EQ(lua.stack()->executeString("return 5"), 5) << "the state still works";
}

TEST_F(LoaderFixture, ScriptFilesPreferSourceAndFallBackToBytecode)
{
    files.write("both/main.lua", "return 1");
    files.write("both/main.luac", test::LuaScriptFiles::bytecode("answer"));
    files.write("only/main.luac", test::LuaScriptFiles::bytecode("answer"));
    LuaEngine* engine = lua.engine();
    // The reverse of require's preference: the source returns 1 and the bytecode 42, and the
    // source wins with or without the ending in the given name. Bytecode runs only where there is
    // no source, as in only/main.
    EXPECT_EQ(engine->executeScriptFile(files.path("both/main.lua").c_str()), 1);
    EXPECT_EQ(engine->executeScriptFile(files.path("both/main").c_str()), 1);
    EXPECT_EQ(engine->executeScriptFile(files.path("only/main.lua").c_str()), 42);
    // A missing file gives 0, the same as a script returning 0; the log line tells them apart.
    EXPECT_EQ(engine->executeScriptFile(files.path("missing/main.lua").c_str()), 0);
    EXPECT_TRUE(lua.logContains("missing/main.lua"));
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

TEST_F(LoaderFixture, ArchiveEntriesBecomePreloadedModules)
{
    files.writeZip("start.zip", {
                                    {"start/main.lua", "return 'main'"},
                                    {"start/", ""},
                                    {"lib\\util.luac", test::LuaScriptFiles::bytecode("util")},
                                    {"x.lua.bak", "return 'x'"},
                                    {"broken.lua", "return ("},
                                    {"empty.lua", ""},
                                    {"deep/er/mod.lua", "return 'deep'"},
                                });
    EXPECT_TRUE(lua.stack()->loadChunksFromZIP(files.path("start.zip").c_str()));
    // Seven entries give four modules. Both kinds of slash become dots, and the name ends at
    // ".lua", so "x.lua.bak" becomes x. The folder entry, the empty file and the chunk that does
    // not compile add nothing, and the last does not stop the entries after it.
    EXPECT_EQ(preloaded(), "deep.er.mod lib.util start.main x");
    EXPECT_TRUE(lua.logContains("broken"));
    EXPECT_EQ(lua.eval("require 'start.main'"), "main");
    EXPECT_EQ(lua.eval("require('lib.util').name"), "util");
    EXPECT_EQ(lua.eval("require 'x'"), "x");
    EXPECT_EQ(lua.eval("require 'deep.er.mod'"), "deep");
    EXPECT_EQ(lua_gettop(lua.state()), 0);

    // A later archive replaces a module that has not been required yet.
    files.writeZip("later.zip", {{"deep/er/mod.lua", "return 'later'"}});
    // The module was required above, and its cached result would hide the new chunk. Clearing it
    // makes require ask package.preload again.
    ASSERT_EQ(lua.run("package.loaded['deep.er.mod'] = nil"), "");
    EXPECT_TRUE(lua.stack()->loadChunksFromZIP(files.path("later.zip").c_str()));
    EXPECT_EQ(lua.eval("require 'deep.er.mod'"), "later");
}

TEST_F(LoaderFixture, UnreadableArchivesAnswerFalseAndPreloadNothing)
{
    files.write("garbage.zip", "PK\x03\x04 this is not really a zip archive");
    files.writeZip("good.zip", {{"m.lua", "return 1"}});
    std::string truncated = test::LuaScriptFiles::readFile(files.path("good.zip"));
    // A zip archive keeps its directory at the end, so the first half of a good archive has entry
    // data but no directory.
    files.write("truncated.zip", truncated.substr(0, truncated.size() / 2));
    std::string before = preloaded();
    for (const char* name : {"missing.zip", "garbage.zip", "truncated.zip"})
        EXPECT_FALSE(lua.stack()->loadChunksFromZIP(files.path(name).c_str())) << name;
    EXPECT_FALSE(lua.stack()->loadChunksFromZIP(nullptr));
    EXPECT_EQ(preloaded(), before);
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

TEST_F(LoaderFixture, ScriptsLoadArchivesThroughKt)
{
    register_all_quick_manual(lua.state());
    files.writeZip("game.zip", {{"game/init.lua", "return 'game'"}});
    EXPECT_EQ(lua.eval("kt.LuaLoadChunksFromZIP([[" + files.path("game.zip") + "]])"), "true");
    EXPECT_EQ(lua.eval("require 'game.init'"), "game");
    // An argument of the wrong type answers false, while a call without arguments returns no value
    // at all, which select('#') shows as 0.
    EXPECT_EQ(lua.eval("kt.LuaLoadChunksFromZIP({})"), "false");
    EXPECT_EQ(lua.eval("select('#', kt.LuaLoadChunksFromZIP())"), "0");
}

// Runs with the bundle in files/bundle, the working folder files/cwd and
// LUA_PATH / LUA_CPATH pointing into files/env and files/cwd; puts them and
// the file layer's search paths back.
class ForeignModuleFolders
{
public:
    // Must be built before the Lua state, because the package library reads LUA_PATH and LUA_CPATH
    // when it is opened.
    explicit ForeignModuleFolders(const test::LuaScriptFiles& files)
        : _savedPaths(FileUtils::getInstance()->getSearchPaths())
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            _savedCwd = cwd;
        // The closing ";;" stands for Lua's default path, so the system folders are offered as
        // well.
        setenv("LUA_PATH", (files.path("env") + "/?.lua;;").c_str(), 1);
        setenv("LUA_CPATH", (files.path("cwd") + "/?.so;;").c_str(), 1);
        // A constructor cannot use ASSERT, so the outcome is kept for the test to check through
        // moved().
        _moved = chdir(files.path("cwd").c_str()) == 0;
        FileUtilsLinux::setBundleRoot(files.path("bundle"));
    }
    ~ForeignModuleFolders()
    {
        unsetenv("LUA_PATH");
        unsetenv("LUA_CPATH");
        if (!_savedCwd.empty() && chdir(_savedCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << _savedCwd;
        FileUtilsLinux::setBundleRoot("");
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    bool moved() const { return _moved; }

private:
    std::vector<std::string> _savedPaths;
    std::string _savedCwd;
    bool _moved = false;
};

// Modules come from package.preload and the file layer's search paths only:
// never from the working folder, LUA_PATH or LUA_CPATH, or the system's Lua
// folders, for Lua files and C modules alike.
TEST(LuaLoaderSearch, ModulesComeOnlyFromPreloadAndTheSearchPaths)
{
    test::LuaScriptFiles files;
    files.write("cwd/start/main.lua", "ran = 'working folder'");
    files.write("cwd/native.so", "not a library");
    files.write("env/start/main.lua", "ran = 'LUA_PATH'");
    files.write("bundle/game/piece.lua", "return 'bundle'");
    // Declared between the files and the state: destruction runs backwards, so the state closes
    // first and the working folder is left before the scratch files object goes.
    ForeignModuleFolders folders(files);
    ASSERT_TRUE(folders.moved());
    test::LuaTestHarness lua;

    EXPECT_EQ(lua.eval("package.path"), "?.lua");
    EXPECT_EQ(lua.eval("package.cpath"), "");
    // Each name has a decoy: start/main.lua in both the working folder and LUA_PATH, native.so in
    // LUA_CPATH. The error lists the places tried, so a "/usr/" or "./" in it would reveal a
    // foreign search.
    for (const char* module : {"start.main", "native"}) {
        std::string failure = lua.run(std::string("require '") + module + "'");
        EXPECT_NE(failure.find(std::string("module '") + module + "' not found"), std::string::npos) << failure;
        EXPECT_EQ(failure.find("/usr/"), std::string::npos) << failure;
        EXPECT_EQ(failure.find("./"), std::string::npos) << failure;
    }
    // The decoys set this global when they run, so nil proves that neither did.
    EXPECT_EQ(lua.eval("ran"), "nil");
    EXPECT_EQ(lua.eval("require 'game.piece'"), "bundle");
}

} // namespace
} // namespace kite
