// The asset managers from Lua against loopback package servers: a
// "kt.AssetsManager" reports progress, success and errors to its Lua
// delegate over http and over https with the test CA as the trust anchor
// (never without it); a manager made by create gives up its own delegate
// once; storage folders outside the writable folder are refused; and a
// listener of "kt.AssetsManagerEx" hears that manager's events.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/base/Scheduler.h"
#include "kite/director/Director.h"
#include "kite/extensions/assets-manager/AssetsManager.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "kite/network/HttpClient.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/UserDefault.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "tests/support/LegacyDefaultsFolder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCertificates.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace kite {
namespace test {
namespace {

// Drives Lua asset managers through whole updates and reads what their delegates recorded in Lua
// globals. One package server and one set of certificates serve the whole suite, while each test
// gets fresh folders inside and outside the writable folder. makeManager builds the manager in
// global m, runUpdate turns the scheduler until its update has ended, and outcome() then gives the
// reports to compare. Search paths, stored versions and the trust anchor belong to the process, so
// TearDown puts them back for the next test.
class LuaAssetsManagerBindingsTest : public LuaBindingFixture
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(legacyDefaultsRoot().empty());
        s_files = new ServedFolder("package_server.py", "lua-am-packages", ServedFolder::kPackages);
        // The newline is part of the version the manager reports: the http test expects
        // getVersion() to return "3.1\n", so both places must change together.
        std::ofstream(s_files->folder() + "version.txt") << "3.1\n";
        // The "good" certificate is issued for the IP address 127.0.0.1. The https test gives
        // good.pem and good.key to its server and ca.pem to the client as the anchor.
        s_certs = new TestCertificates("lua-am-tls", TestCertificates::Key::RSA_2048, {{"good", "IP:127.0.0.1"}});
    }
    static void TearDownTestSuite()
    {
        // Either pointer may still be null if an assertion ended SetUpTestSuite early; deleting a
        // null pointer does nothing, so no check is needed.
        delete s_certs;
        s_certs = nullptr;
        delete s_files;
        s_files = nullptr;
    }

    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function. Without this
        // check the lines below would go on with a fixture that is only half set up.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(1, register_extension_module(lua.state()));
        // The storage folders go into a fresh folder inside the process's
        // writable folder (which the user defaults use too), the others
        // into one outside it.
        char folder[] = "/tmp/kite-lua-am-XXXXXX";
        // mkdtemp overwrites the six X characters in place, which is why the template is a local
        // array and not a pointer to a literal.
        ASSERT_NE(nullptr, mkdtemp(folder));
        _outside = std::string(folder) + "/";
        FileUtils* files = FileUtils::getInstance();
        // FileUtils is a singleton shared by all tests of the process, so its search paths are
        // kept here and set again in TearDown.
        _searchPaths = files->getSearchPaths();
        std::string inside = files->getWritablePath() + "kite-lua-am-XXXXXX";
        // Writing through &inside[0] is allowed because the string's storage is contiguous and
        // mkdtemp changes characters without changing the length.
        ASSERT_NE(nullptr, mkdtemp(&inside[0]));
        _inside = inside + "/";
        // The paths are pasted into single-quoted Lua literals, so they must hold no quote or
        // backslash. The global outside names a subfolder of _outside that does not exist yet; the
        // storage folder test creates it when it needs a link target.
        ASSERT_EQ("", lua.run("writable = '" + _inside + "' outside = '" + _outside + "outside/' root = '" + files->getWritablePath() + "'"));
        // The second argument of setDelegate picks the report: 0 progress, 1 success, 2 error. The
        // success handler appends its argument count, so "success0" means it was called with none.
        // watch also starts a new events list, and outcome() joins everything left after the
        // progress reports, so a success reported twice would read "success0 success0" and fail
        // the comparison.
        ASSERT_EQ("", lua.run(R"(
            -- watch(manager): the delegate's reports in events, "progress:N",
            -- "success" and "error:N".
            function watch(manager)
                events = {}
                manager:setDelegate(function(p) events[#events + 1] = 'progress:' .. p end, 0)
                manager:setDelegate(function(...) events[#events + 1] = 'success' .. select('#', ...) end, 1)
                manager:setDelegate(function(code) events[#events + 1] = 'error:' .. code end, 2)
            end
            -- The reports but the progress ones.
            function outcome()
                local list = {}
                for _, e in ipairs(events) do if not e:find('^progress') then list[#list + 1] = e end end
                return table.concat(list, ' ')
            end
        )"));
    }

    // The versions the defaults store keeps for a package URL. The store is a
    // file of the user's, kept across runs: an earlier run whose server had
    // the same port leaves its versions there.
    static void forgetVersions(const std::string& url)
    {
        UserDefault::getInstance()->setStringForKey(extension::keyWithHash("current-version-code", url).c_str(), "");
        UserDefault::getInstance()->setStringForKey(extension::keyWithHash("downloaded-version-code", url).c_str(), "");
        UserDefault::getInstance()->flush();
    }

    void TearDown() override
    {
        // Each entry of kept carries one retain from makeManager, given back here while the Lua
        // state still exists. Tests that never call makeManager leave kept nil, hence the empty
        // table.
        lua.run("for _, m in ipairs(kept or {}) do m:release() end kept = nil");
        for (const std::string& url : _packages)
            forgetVersions(url);
        // The anchor is static state of HttpClient. Left set, it would let a later test accept the
        // test CA without having asked for it.
        network::HttpClient::setSslCaFilename("");
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        extension::PackageInstaller::removeTree(_inside);
        extension::PackageInstaller::removeTree(_outside);
        LuaBindingFixture::TearDown();
    }

    // A manager in global m for the package at the URL (kept alive by a
    // retain the tear-down gives back), storing into writable .. folder.
    void makeManager(const std::string& packageUrl, const std::string& versionUrl, const std::string& folder)
    {
        // The stored versions go before the manager is constructed, so that it starts without a
        // version for this URL. The URL is also noted in _packages, and TearDown clears its
        // versions again after the run.
        forgetVersions(packageUrl);
        _packages.push_back(packageUrl);
        // A second call in the same test points m at the new manager and empties events, while the
        // earlier manager stays in kept and is still released at the end.
        ASSERT_EQ("", lua.run("m = kt.AssetsManager:new('" + packageUrl + "', '" + versionUrl + "', writable .. '" + folder + "') m:retain() kept = kept or {} kept[#kept + 1] = m watch(m)"));
    }

    // Frames until the manager's update has ended and its reports arrived.
    bool runUpdate()
    {
        // A Lua error from update, such as the one for a storage folder outside the writable
        // folder, ends the run here before any waiting.
        if (lua.run("m:update()") != "")
            return false;
        auto* manager = global<extension::AssetsManager>("m", "kt.AssetsManager");
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Each turn runs one frame of 1/60 second and then sleeps 2 ms, which leaves time for work
        // on other threads and for the server. The deadline of 60 seconds keeps a stuck update
        // from hanging the test.
        while (manager && manager->isUpdating() && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(1.0f / 60);
            usleep(2000);
        }
        // isUpdating can turn false while reports are still waiting for a frame, so three more
        // frames run before the caller reads events.
        for (int i = 0; i < 3; ++i)
            scheduler->update(1.0f / 60);
        // False after a timeout or when m holds no manager; true says only that the update ended,
        // not that it succeeded, which outcome() tells.
        return manager && !manager->isUpdating();
    }

    // Owned by the suite: made in SetUpTestSuite, deleted in TearDownTestSuite and shared by the
    // tests in between.
    static ServedFolder* s_files;
    static TestCertificates* s_certs;
    std::string _inside;
    std::string _outside;
    std::vector<std::string> _searchPaths;
    std::vector<std::string> _packages;
};

ServedFolder* LuaAssetsManagerBindingsTest::s_files = nullptr;
TestCertificates* LuaAssetsManagerBindingsTest::s_certs = nullptr;

TEST_F(LuaAssetsManagerBindingsTest, ReportsProgressSuccessAndErrorsOverHttp)
{
    makeManager(s_files->url("/files/good.zip"), s_files->url("/files/version.txt"), "update");
    ASSERT_TRUE(runUpdate());
    // The success report is the last event, so events[#events - 1] is the one just before it:
    // progress must reach 100 before success is told.
    expectValues({
        {"outcome()", "success0"},
        {"events[#events - 1]", "progress:100"},
        {"m:getVersion()", "3.1\n"},
        {"kt.FileUtils:getInstance():isFileExist(writable .. 'update/src/start.lua')", "true"},
    });
    // The same version again, then a package that is not there.
    ASSERT_EQ("", lua.run("watch(m)"));
    // The served version is still the one the first run installed, so there is nothing new to
    // fetch and the run ends with code 2 instead of a success.
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ("error:2", lua.eval("outcome()"));
    // This package URL has no stored version, so the update gets past the version check and fails
    // at the download. Code 1 therefore stands for a failed download here and for a failed version
    // check in the https test.
    makeManager(s_files->url("/files/missing.zip"), s_files->url("/files/version.txt"), "other");
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ("error:1", lua.eval("outcome()"));
}

TEST_F(LuaAssetsManagerBindingsTest, HttpsTrustsTheTestCAOnlyWhenItIsTheAnchor)
{
    ASSERT_TRUE(s_certs->ready()) << "openssl could not make the test certificates";
    LoopbackServer tls("package_server.py", {s_files->folder(), s_certs->path("good.pem"), s_certs->path("good.key")});
    ASSERT_GT(tls.port(), 0);
    makeManager(tls.url("https", "/files/good.zip"), tls.url("https", "/files/version.txt"), "secure");
    // The test CA is no system anchor: the version check fails.
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ("error:1", lua.eval("outcome()"));
    EXPECT_EQ("false", lua.eval("kt.FileUtils:getInstance():isFileExist(writable .. 'secure/src/start.lua')"));

    // The manager is the same one that was just refused. Its next update succeeds, so the anchor
    // takes effect without building a new manager.
    network::HttpClient::setSslCaFilename(s_certs->path("ca.pem"));
    ASSERT_EQ("", lua.run("watch(m)"));
    ASSERT_TRUE(runUpdate());
    expectValues({
        {"outcome()", "success0"},
        {"events[#events - 1]", "progress:100"},
        {"kt.FileUtils:getInstance():isFileExist(writable .. 'secure/src/start.lua')", "true"},
    });
}

TEST_F(LuaAssetsManagerBindingsTest, AManagerMadeByCreateGivesItsDelegateUpOnce)
{
    const int base = lua.handlerCount();
    ASSERT_EQ("", lua.run(R"(
        made = kt.AssetsManager:create('http://127.0.0.1:1/p.zip', 'http://127.0.0.1:1/v.txt', writable .. 'made', 1, 2, 3)
        made:setDelegate(function() end, 1)
        made:setDelegate(function() end, 1)
        made:setDelegate(function() end, 2)
        plain = kt.AssetsManager:new()
    )"));
    // Three setDelegate calls leave two handlers: the second one for code 1 replaces the first and
    // gives its id back, and the one for code 2 adds another.
    EXPECT_EQ(base + 2, lua.handlerCount());
    expectValues({
        {"tolua.type(made)", "kt.AssetsManager"},
        {"made:getStoragePath() == writable .. 'made/'", "true"},
        {"'[' .. plain:getPackageUrl() .. plain:getVersionFileUrl() .. plain:getStoragePath() .. ']'", "[]"},
        {"made:setConnectionTimeout(7):getConnectionTimeout()", "7"},
    });
    // The counts in the messages leave out self: create with five values reports 5. The texts are
    // compared whole, so the differing line ends and trailing blanks matter.
    expectErrors({
        {"kt.AssetsManager:create('a', 'b', 'c', 1, 2)", "kt.AssetsManager:create has wrong number of arguments: 5, was expecting 6\n "},
        {"made:setDelegate(print)", "kt.AssetsManager:setDelegate has wrong number of arguments: 1, was expecting 2\n"},
        {"kt.AssetsManager.setDelegate(kt.Node:create(), print, 1)", "invalid self in function 'kt.AssetsManager:setDelegate'"},
        {"made:setStoragePath({})", "invalid arguments in function 'lua_kite_extension_AssetsManager_setStoragePath'"},
        {"kt.AssetsManager:new({})", "invalid arguments in function 'lua_kite_extension_AssetsManager_constructor'"},
    });
    // Nothing retains these managers beyond their creation, unlike those of makeManager. The
    // globals must be cleared before the pool is drained, or Lua would still refer to them when
    // the handlers are counted.
    ASSERT_EQ("", lua.run("made, plain = nil, nil"));
    drainPool();
    EXPECT_EQ(base, lua.handlerCount()) << "the delegate's ids went with it";
}

TEST_F(LuaAssetsManagerBindingsTest, StorageFoldersLieInsideTheWritableFolder)
{
    // The constructor accepts the outside folder without an error; the refusal comes at update.
    // The link lies inside the writable folder by name but leads out of it, so a check of the
    // path's text alone would let it through.
    ASSERT_EQ("", lua.run(R"(
        out = kt.AssetsManager:new('http://127.0.0.1:1/p.zip', 'http://127.0.0.1:1/v.txt', outside)
        linked = writable .. 'link'
        os.execute('mkdir -p ' .. outside .. ' && ln -s ' .. outside .. ' ' .. linked)
    )"));
    // The path with '../../' also begins with the writable folder's name and still counts as
    // outside. The writable folder itself is refused too: storage has to be a folder below it.
    expectErrors({
        {"out:update()", "invalid arguments in function 'lua_kite_extension_AssetsManager_update'"},
        {"out:setStoragePath('/etc')", "invalid arguments in function 'lua_kite_extension_AssetsManager_setStoragePath'"},
        {"out:setStoragePath(writable .. '../../' .. outside)", "invalid arguments in function 'lua_kite_extension_AssetsManager_setStoragePath'"},
        {"out:setStoragePath(root)", "invalid arguments in function 'lua_kite_extension_AssetsManager_setStoragePath'"},
        {"out:setStoragePath(linked .. '/x')", "invalid arguments in function 'lua_kite_extension_AssetsManager_setStoragePath'"},
        {"out:setStoragePath('')", "invalid arguments in function 'lua_kite_extension_AssetsManager_setStoragePath'"},
        {"kt.AssetsManagerEx:create('project.manifest', outside)", "invalid arguments in function 'lua_kite_extension_AssetsManagerEx_create'"},
        {"kt.AssetsManagerEx:create('project.manifest', root)", "invalid arguments in function 'lua_kite_extension_AssetsManagerEx_create'"},
        {"kt.AssetsManagerEx:create('project.manifest')", "kt.AssetsManagerEx:create has wrong number of arguments: 1, was expecting 2\n "},
    });
    // The refused calls left the storage path as it was, and a valid folder is then accepted with
    // a slash added to its end.
    expectValues({
        {"out:getStoragePath() == outside", "true"},
        {"out:setStoragePath(writable .. 'inside'):getStoragePath() == writable .. 'inside/'", "true"},
        {"tolua.type(kt.AssetsManagerEx:create('project.manifest', writable .. 'ex'))", "kt.AssetsManagerEx"},
    });
}

TEST_F(LuaAssetsManagerBindingsTest, AListenerHearsItsManagersEvents)
{
    const int base = lua.handlerCount();
    // The dispatcher is switched on just around checkUpdate and then put back, since it belongs to
    // the Director and outlives the test. No frame runs before heard is read, so the event must be
    // delivered within checkUpdate itself.
    ASSERT_EQ("", lua.run(R"(
        ex = kt.AssetsManagerEx:create('no-such.manifest', writable .. 'ex')
        heard = {}
        listener = kt.EventListenerAssetsManagerEx:create(ex, function(event)
            heard[#heard + 1] = tolua.type(event) .. ' ' .. event:getEventCode() .. ' ' .. event:getPercent()
                .. ' ' .. tostring(event:getAssetsManagerEx() == ex)
        end)
        dispatcher = kt.Director:getInstance():getEventDispatcher()
        wasEnabled = dispatcher:isEnabled()
        dispatcher:setEnabled(true)
        dispatcher:addEventListenerWithFixedPriority(listener, 1)
        ex:checkUpdate()
        dispatcher:setEnabled(wasEnabled)
    )"));
    // The manifest does not exist, so the first event carries code 0 and percent 0, and the local
    // manifest stays unloaded. The final true shows that the event hands out the very manager the
    // listener was made for.
    expectValues({
        {"tolua.type(listener)", "kt.EventListenerAssetsManagerEx"},
        {"heard[1]", "kt.EventAssetsManagerEx 0 0 true"},
        {"ex:getState()", "0"},
        {"ex:getLocalManifest():isLoaded()", "false"},
        {"ex:getStoragePath() == writable .. 'ex/'", "true"},
    });
    expectErrors({
        {"kt.EventListenerAssetsManagerEx:create(ex)", "create has wrong number of arguments: 1, was expecting 2 \n"},
    });
    EXPECT_EQ(base + 1, lua.handlerCount());
    // Both the dispatcher and the Lua global refer to the listener. Both have to let go before
    // draining the pool can free it and return its handler id.
    ASSERT_EQ("", lua.run("dispatcher:removeEventListener(listener) listener = nil"));
    drainPool();
    EXPECT_EQ(base, lua.handlerCount()) << "the listener's function went with it";
}

} // namespace
} // namespace test
} // namespace kite
