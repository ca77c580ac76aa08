// The scripts' "Native" device functions: the alert's click reaching the Lua
// listener once with its 1-based index, the activity indicator, the kept
// device identifier, and the recorded vibration (URLs: NativeIOSTest).

#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/AppProcess.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/platform/DeviceInfo.h"
#include "kite/platform/FileUtils.h"
#include "app/platform/NativeIOS.h"
#include "app/platform/StandInLog.h"
#include "tests/scripting/lua/LuaBindingCases.h"

namespace kite {
namespace test {

namespace {

// Drives the Lua table kt.Native in a fresh Lua state and plays the user's part from C++ through
// the NativeIOS singleton. A script creates and shows an alert, the test calls
// alertViewClickedButtonAtIndex, and the Lua function listen appends what it hears to the global
// clicks, which clicks() joins for comparison. The alert and the activity indicator belong to the
// singleton and the log to StandInLog, so they outlive a test. The constructor therefore clears
// the log, and the destructor takes down the alert and the indicator.
class NativeBindingTest : public testing::Test
{
protected:
    NativeBindingTest()
    {
        luaopen_Native_luabinding(lua.state());
        defineLuaProbe(lua);
        // Action and index are joined without a separator, so a click heard with index 2 is kept
        // as "clicked2".
        EXPECT_EQ("", lua.run("clicks = {} function listen(e) clicks[#clicks + 1] = e.action .. e.buttonIndex end"));
        StandInLog::clear();
    }
    ~NativeBindingTest() override
    {
        // This body runs before the member lua is destroyed, so the alert goes while the Lua state
        // is still open.
        NativeIOS::sharedInstance()->removeAlertView();
        NativeIOS::sharedInstance()->hideActivityIndicator();
    }

    static NativeIOS* native() { return NativeIOS::sharedInstance(); }
    std::string clicks() { return lua.eval("table.concat(clicks, ' ')"); }

    LuaTestHarness lua;
};

} // namespace

TEST_F(NativeBindingTest, AlertClicksReachTheListenerOnceWithTheirOneBasedIndex)
{
    const struct
    {
        const char* create;
        // Zero-based, as the C++ side counts buttons; Lua hears this plus one.
        int clicked;
        const char* heard;
    } cases[] = {
        // No cancel button: the second added button is index 1, heard as 2.
        {"kt.Native:createAlert('t', 'm') return {kt.Native:addAlertButton('a'), kt.Native:addAlertButton()}", 1, "clicked2"},
        // With one, the cancel button is heard as 1 and the added ones follow.
        {"kt.Native:createAlert('t', 'm', 'cancel') return {kt.Native:addAlertButton('a')}", 0, "clicked1"},
    };
    for (const auto& c : cases) {
        // The cases share one Lua state, so the list is emptied before each.
        ASSERT_EQ("", lua.run("clicks = {}"));
        ASSERT_EQ("", lua.run(c.create));
        ASSERT_EQ("", lua.run("kt.Native:showAlert(listen)"));
        ASSERT_TRUE(native()->getAlert());
        native()->alertViewClickedButtonAtIndex(c.clicked);
        native()->alertViewClickedButtonAtIndex(c.clicked); // the alert is gone: no second click
        // For the first case index 1 is heard as 2; a second delivery would give "clicked2
        // clicked2".
        EXPECT_EQ(c.heard, clicks());
        EXPECT_FALSE(native()->getAlert());
    }
    // The last case's click removed its alert, so a new one is needed before a button can be
    // added.
    native()->createAlertView("", "", nullptr);
    ASSERT_EQ("", lua.run("kt.Native:addAlertButton(nil)"));
    // A nil title falls back to "Button".
    EXPECT_EQ("Button", native()->getAlert()->buttons.back());
}

TEST_F(NativeBindingTest, AListenerShownAgainLetsTheFirstGo)
{
    // Counts are compared with this starting value, since the state may already hold handlers.
    const int before = lua.handlerCount();
    ASSERT_EQ("", lua.run("kt.Native:createAlert('t', 'm', 'cancel') "
                          "kt.Native:showAlert(function(e) clicks[#clicks + 1] = 'first' end) "
                          "kt.Native:showAlert(listen)"));
    // Two functions were passed but the count rose by one: the second showAlert released the first
    // listener.
    EXPECT_EQ(before + 1, lua.handlerCount());
    native()->alertViewClickedButtonAtIndex(0);
    EXPECT_EQ("clicked1", clicks());
    // The click releases the listener as well as the alert.
    EXPECT_EQ(before, lua.handlerCount());
}

TEST_F(NativeBindingTest, AlertsWithoutAListenerOrAnAlert)
{
    // The order matters: the first four lines run without an alert, and the last one creates its
    // alert only because cancelAlert removed the one before.
    expectLuaCases(lua, {
                            {"return kt.Native:addAlertButton('a')", "0"},
                            {"return kt.Native:showAlert(listen)", "nil"},
                            {"return kt.Native:getInputText('t', 'm', 'd')", ""},
                            {"return kt.Native:getInputText()", ""},
                            // A second alert keeps the first; cancel reports no click.
                            {"kt.Native:createAlert('first', 'm') kt.Native:createAlert('second', 'm') kt.Native:addAlertButton('ok') "
                             "kt.Native:showAlert(listen) kt.Native:cancelAlert()",
                             "nil"},
                            {"kt.Native:createAlert({}, 2) return kt.Native:addAlertButton({})", "0"},
                        });
    EXPECT_EQ("", clicks());
    ASSERT_TRUE(native()->getAlert());
    EXPECT_EQ("", native()->getAlert()->title);
    // The number 2 was taken as its text, while the table given as title became an empty title.
    EXPECT_EQ("2", native()->getAlert()->message);
    // A click without showAlert calls nothing.
    native()->alertViewClickedButtonAtIndex(0);
    EXPECT_EQ("", clicks());
}

TEST_F(NativeBindingTest, IndicatorUrlVibrationAndIdentifiers)
{
    // Showing and hiding are each asked twice but logged once, and openURL without an argument
    // leaves no entry.
    ASSERT_EQ("", lua.run("kt.Native:showActivityIndicator() kt.Native:showActivityIndicator() "
                          "kt.Native:hideActivityIndicator() kt.Native:hideActivityIndicator() "
                          "kt.Native:openURL() kt.Native:vibrate()"));
    EXPECT_EQ((std::vector<std::string> {
                  "NativeIOS: activity indicator shown, style 0",
                  "NativeIOS: activity indicator hidden",
                  "NativeIOS: vibrate (system sound 4095)",
              }),
              StandInLog::entries());
    EXPECT_FALSE(lua.logContains("NativeIOS: the URL"));

    TempFolder folder;
    FileUtils* files = FileUtils::getInstance();
    const std::string saved = files->getWritablePath();
    // The identifiers are kept in the writable folder, so it is pointed at a temporary one.
    files->setWritablePath(folder.path() + "/");
    const std::string id = lua.eval("kt.Native:getOpenUDID()");
    EXPECT_EQ(40u, id.size());
    EXPECT_EQ(id, lua.eval("kt.Native:getOpenUDID()"));
    const std::string vendor = DeviceInfo::identifierForVendor();
    EXPECT_EQ(36u, vendor.size());
    EXPECT_EQ(vendor, DeviceInfo::identifierForVendor());
    EXPECT_NE(vendor, id);
    // A damaged file gets a new id.
    std::ofstream(DeviceInfo::identifierPath(".kite_device_id")) << "junk";
    // The four characters written over the stored id are not accepted as one, so the answer
    // differs from the first id.
    EXPECT_NE(id, DeviceInfo::openUDID());
    EXPECT_EQ(DeviceInfo::deviceName(), lua.eval("kt.Native:getDeviceName()"));
    // FileUtils is shared by the whole process. The checks since the path was changed are EXPECT,
    // not ASSERT, so a failing one still reaches this line.
    files->setWritablePath(saved);
}

} // namespace test
} // namespace kite
