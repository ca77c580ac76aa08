// The store platform's glue: the SDK's library-loaded, login and logout
// calls reaching the scripts' handlers on the main Lua state, the login and
// centre views switching, the background list wrapping, and the Lua class.

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"
#include "app/platform/QZPlatformManager.h"
#include "app/startup/RootViewController.h"
#include "app/lua/GameModuleRegistrations.h"
#include "kite/platform/FileUtils.h"
#include "app/platform/StandInLog.h"
#include "app/platform/StorePlatform.h"
#include "tests/scripting/lua/LuaBindingCases.h"

namespace kite {
namespace test {

namespace {

// Joins a Lua state, a root view controller and the process-wide store. Tests call the store's
// deliver functions as the SDK would, then read the results from the script's heard list, the
// controller's views and StandInLog.
class StorePlatformTest : public testing::Test
{
protected:
    StorePlatformTest()
    {
        lua_State* L = lua.state();
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kite_qzplatformmanager(L);
        lua_settop(L, 0);
        defineLuaProbe(lua);
        controller.setBounds(Rect(0, 0, 480, 320));
        controller.viewDidLoad();
        store()->setUp(controller.manager(), "1", "k");
        // note joins its arguments with + into one entry, so a handler that passes its name and a
        // token leaves in+token, and one that passes just its name leaves that.
        EXPECT_EQ("", lua.run("heard = {} function note(...) heard[#heard + 1] = table.concat({...}, '+') end"));
        // Cleared last, so that the exact log lists in the tests hold no entry from this set-up.
        StandInLog::clear();
    }
    // The manager and the store outlive each test. This body runs before the members are
    // destroyed, so the manager's handlers are replaced while their Lua state still exists; the
    // versions are put back because one test sets them to nullopt.
    ~StorePlatformTest() override
    {
        *QZPlatformManager::getInstance() = QZPlatformManager();
        store()->setVersions(std::string("standin"), std::string("standin"), std::string("standin"));
    }

    static StorePlatform* store() { return StorePlatform::getInstance(); }
    std::string heard() { return lua.eval("table.concat(heard, ' ')"); }

    LuaTestHarness lua;
    RootViewController controller;
};

} // namespace

// Two login and logout rounds share one heard list and one log, so the comparisons at the end
// cover the whole sequence.
TEST_F(StorePlatformTest, SdkCallsReachTheScriptsAndSwitchTheViews)
{
    EXPECT_FALSE(controller.loginView().hidden);
    EXPECT_TRUE(controller.centerView().hidden);
    expectLuaCases(lua, {{"return kt.QZPlatformManager:getInstance():isSDKLoadSucceed()", "false"}});
    store()->deliverLibraryLoaded();
    expectLuaCases(lua, {{"return kt.QZPlatformManager:getInstance():isSDKLoadSucceed()", "true"}});

    // Only the logout handler: a login reaches nobody, a logout still calls it.
    ASSERT_EQ("", lua.run("kt.QZPlatformManager:getInstance():addHandle(nil, function() note('out') end, nil)"));
    EXPECT_EQ(true, store()->deliverLogin("Zq9"));
    // This is the call that reaches the back handler, as the second round's heard list shows; in
    // this round none is set, so heard gains nothing from it.
    controller.viewWillAppear(false);
    store()->deliverLogOff();
    EXPECT_EQ("out", heard());

    ASSERT_EQ("", lua.run("local m = kt.QZPlatformManager:getInstance() "
                          "assert(m:addHandle(function(...) note('in', ...) end, function() note('out') end, "
                          "function() note('back') end) == m)"));
    EXPECT_EQ(true, store()->deliverLogin(std::string("t\0k", 3)));
    EXPECT_TRUE(controller.loginView().hidden);
    EXPECT_FALSE(controller.centerView().hidden);
    EXPECT_EQ("d-v：standin", controller.actDylibVersionLabel().title);
    controller.viewWillAppear(false);
    store()->deliverLogOff();
    EXPECT_FALSE(controller.loginView().hidden);
    EXPECT_TRUE(controller.centerView().hidden);
    // gsub turns the zero byte into a visible 0, and the brackets drop its second result, the
    // count. heard[2] is in+ and the three token bytes, 6 in all, so nothing was cut at the zero.
    EXPECT_EQ("out in+t0k back out", lua.eval("(table.concat(heard, ' '):gsub('%z', '0'))"));
    EXPECT_EQ("6", lua.eval("#heard[2]"));
    // Both tokens are three bytes long, and the log gives just that length.
    EXPECT_EQ((std::vector<std::string> {
                  "StorePlatform: library loaded",
                  "StorePlatform: login succeeded (token of 3 bytes)",
                  "StorePlatform: logged off",
                  "StorePlatform: showSDKCenter",
                  "StorePlatform: login succeeded (token of 3 bytes)",
                  "StorePlatform: logged off",
                  "StorePlatform: showSDKCenter",
              }),
              StandInLog::entries());
    EXPECT_FALSE(lua.logContains("Zq9"));
}

TEST_F(StorePlatformTest, LayoutVersionsAndBackgrounds)
{
    // The bounds are 480 wide, so a button of 196 at x 142 has 142 free on both sides.
    EXPECT_TRUE(controller.loginBtn().frame.equals(Rect(142, 240, 196, 54)));
    EXPECT_TRUE(controller.switchChannelBtn().frame.equals(Rect(142, 160, 196, 54)));
    EXPECT_TRUE(controller.loginSwitchBgBtn().frame.equals(Rect(142, 80, 196, 54)));
    EXPECT_EQ("登录(1.5.7合并16)", controller.loginBtn().title);
    EXPECT_TRUE(controller.switchBGBtn().frame.equals(Rect(0, 170, 100, 54)));
    EXPECT_TRUE(controller.actDylibVersionLabel().frame.equals(Rect(360, 80, 100, 20)));
    EXPECT_EQ("s-v：standin", controller.staticVersionLabel().title);
    EXPECT_EQ("", controller.actDylibVersionLabel().title);

    // An SDK that does not answer leaves the label as it was.
    store()->setVersions(std::nullopt, std::nullopt, std::nullopt);
    controller.SDKLoginSuccess();
    EXPECT_EQ("", controller.actDylibVersionLabel().title);

    // Without a list nothing changes; with three names the fourth press shows the first again.
    controller.switchLoginBg();
    EXPECT_EQ("default_bg", controller.loginBgImageView().image);
    TempFolder bundle;
    bundle.write("bg.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                             "<string>bg_a</string><string>bg_b</string><string>bg_c</string></array></plist>\n");
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    // true puts the folder in front of the other search paths, and the purge keeps an earlier
    // lookup of bg.plist from answering. The fresh controller has to be loaded after both.
    files->addSearchPath(bundle.path(), true);
    files->purgeCachedEntries();
    RootViewController fresh;
    fresh.viewDidLoad();
    std::vector<std::string> shown;
    // The first press already moves on from bg_a, so the indexes shown are 1, 2, 0, 1.
    for (int i = 0; i < 4; ++i) {
        fresh.switchLoginBg();
        shown.push_back(fresh.loginBgImageView().image);
    }
    // The centre view keeps its own place in the list: after four login presses its first press
    // gives bg_b, where a shared place would give bg_c.
    fresh.switchBGAction();
    // FileUtils is shared by the whole process, so the paths and the cache go back before the
    // folder is removed.
    files->setSearchPaths(searchPaths);
    files->purgeCachedEntries();
    EXPECT_EQ((std::vector<std::string> {"bg_b", "bg_c", "bg_a", "bg_b"}), shown);
    EXPECT_EQ("bg_b", fresh.centerBgImageView().image);
}

TEST_F(StorePlatformTest, LuaCallsAndWrongCalls)
{
    // pushBackLua hands its text to the first handler given to addHandle, here on an object from
    // new. The counts in the messages leave out the object itself, while a nil counts as an
    // argument. The messages are compared to the last byte, including line ends that differ
    // between functions.
    expectLuaCases(lua, {
                            {"local m = kt.QZPlatformManager:getInstance() return m:qzLogin() == m", "true"},
                            {"local o = kt.QZPlatformManager:new() o:addHandle(note, nil, nil) o:pushBackLua('x') "
                             "return {o:isSDKLoadSucceed(), heard[1]}",
                             "{false,x}"},
                            {"kt.QZPlatformManager:getInstance():addHandle(note)", "error: QZPlatformManager:addHandle has wrong number of arguments: 1, was expecting 3 \n"},
                            {"kt.QZPlatformManager:getInstance():pushBackLua()", "error: QZPlatformManager:pushBackLua has wrong number of arguments: 0, was expecting 1 \n"},
                            {"kt.QZPlatformManager:getInstance():pushBackLua({})", "error: invalid arguments in function 'lua_kite_qzplatformmanager_QZPlatformManager_pushBackLua'"},
                            {"kt.QZPlatformManager:getInstance(1)", "error: QZPlatformManager:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"kt.QZPlatformManager:new(1)", "error: QZPlatformManager:QZPlatformManager has wrong number of arguments: 1, was expecting 0 \n"},
                            {"kt.QZPlatformManager.qzLogin({})", "error: invalid arguments in function 'lua_kite_qzplatformmanager_QZPlatformManager_qzLogin'"},
                        });
    EXPECT_EQ((std::vector<std::string> {"StorePlatform: login"}), StandInLog::entries());
}

} // namespace test
} // namespace kite
