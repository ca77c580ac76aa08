// The script classes "kt.Device", "kt.Application" and "kt.GLViewImpl": the
// answers come from the platform layer's settings (screen, device kind,
// language, URL opener), what a script switches reaches it (keep-screen-on,
// the accelerometer fed with samples, the frame interval), and the view
// creators make platform views; misuse raises the error texts (matched as
// the end of the message).

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/director/Director.h"
#include "kite/platform/Device.h"
#include "kite/platform/linux/Application.h"
#include "kite/platform/linux/DeviceLinux.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <new>
#include <optional>
#include <sstream>
#include <string>

namespace kite {
namespace test {
namespace {

class DeviceBindingApplication : public Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    // The shared application is gone, as after the application's end.
    static void forgetShared() { sm_pSharedApplication = nullptr; }
};

// The application of one test scope. Its destructor would tear down the
// script engine and the autorelease pools the test still uses, so the
// object is made in place and, at the end of the scope, only stops being
// the shared application.
class ScopedDeviceBindingApplication
{
public:
    ScopedDeviceBindingApplication()
        : _app(new (_storage) DeviceBindingApplication())
    {
    }
    ~ScopedDeviceBindingApplication() { end(); }
    ScopedDeviceBindingApplication(const ScopedDeviceBindingApplication&) = delete;
    ScopedDeviceBindingApplication& operator=(const ScopedDeviceBindingApplication&) = delete;

    void end()
    {
        if (Application::getInstance() == _app)
            DeviceBindingApplication::forgetShared();
    }

private:
    alignas(DeviceBindingApplication) unsigned char _storage[sizeof(DeviceBindingApplication)];
    DeviceBindingApplication* _app;
};

class LuaDeviceApplicationViewBindingsTest : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        KTDirectorCaller::destroy();
    }

    void TearDown() override
    {
        KTDirectorCaller::destroy();
        Device::setKeepScreenOn(false);
        Device::setAccelerometerEnabled(false);
        Device::setAccelerometerInterval(0.02f);
        DeviceLinux::setScreenScale(0);
        DeviceLinux::setIdiom(DeviceLinux::Idiom::UNSPECIFIED);
        DeviceLinux::resetDPI();
        LuaViewBindingFixture::TearDown();
    }
};

TEST_F(LuaDeviceApplicationViewBindingsTest, DeviceAnswersFromThePlatformSettingsAndRecordsWhatIsSwitched)
{
    struct DensityCase
    {
        DeviceLinux::Idiom idiom;
        float scale;
        const char* dpi;
    };
    const DensityCase densities[] = {
        {DeviceLinux::Idiom::UNSPECIFIED, 0, "163"},
        {DeviceLinux::Idiom::PHONE, 2, "326"},
        {DeviceLinux::Idiom::PAD, 2, "264"},
        {DeviceLinux::Idiom::OTHER, 1, "160"},
    };
    for (const DensityCase& c : densities) {
        DeviceLinux::setIdiom(c.idiom);
        DeviceLinux::setScreenScale(c.scale);
        DeviceLinux::resetDPI();
        EXPECT_EQ(std::string(c.dpi) + " " + c.dpi, lua.eval("kt.Device:getDPI() .. ' ' .. kt.Device:getDPI()"));
    }

    expectValues({
        {"rawequal(kt.Device:setKeepScreenOn(true), kt.Device)", "true"},
        {"tostring(kt.Device.retain) .. ' ' .. tostring(kt.Device.new)", "nil nil"},
    });
    EXPECT_TRUE(DeviceLinux::isKeepScreenOn());
    ASSERT_EQ("", lua.run("kt.Device:setKeepScreenOn(false)"));
    EXPECT_FALSE(DeviceLinux::isKeepScreenOn());

    // Samples reach the Director's listeners only while a script has the
    // accelerometer on.
    double seen = 0;
    int samples = 0;
    auto* listener = EventListenerAcceleration::create([&](Acceleration* a, Event*) {
        seen = a->x;
        ++samples;
    });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EXPECT_FALSE(DeviceLinux::injectAccelerometerSample(0.25, 0, 0, 1));
    EXPECT_EQ("true", lua.eval("rawequal(kt.Device:setAccelerometerEnabled(true):setAccelerometerInterval(0.5), kt.Device)"));
    EXPECT_DOUBLE_EQ(0.5, KTAccelerometerDispatcher::sharedAccelerometerDispather()->getMotionManager().accelerometerUpdateInterval);
    EXPECT_TRUE(DeviceLinux::injectAccelerometerSample(0.5, 0, 0, 2));
    EXPECT_EQ(1, samples);
    EXPECT_DOUBLE_EQ(0.5, seen);
    ASSERT_EQ("", lua.run("kt.Device:setAccelerometerEnabled(false)"));
    EXPECT_FALSE(DeviceLinux::injectAccelerometerSample(0.75, 0, 0, 3));
    EXPECT_EQ(1, samples);
    dispatcher->removeEventListener(listener);

    expectErrors({
        {"kt.Device:setKeepScreenOn()", "kt.Device:setKeepScreenOn has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.Device:setAccelerometerEnabled(true, 1)",
         "kt.Device:setAccelerometerEnabled has wrong number of arguments: 2, was expecting 1\n "},
        {"kt.Device:setAccelerometerInterval('often')", "invalid arguments in function 'lua_kite_Device_setAccelerometerInterval'"},
        {"kt.Device:getDPI(1)", "kt.Device:getDPI has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.Device.getDPI()", "kt.Device:getDPI has wrong number of arguments: -1, was expecting 0\n "},
    });
}

TEST_F(LuaDeviceApplicationViewBindingsTest, ApplicationAnswersFromThePlatform)
{
    EXPECT_EQ("nil", lua.eval("tostring(kt.Application:getInstance())"));
    ScopedDeviceBindingApplication app;
    ASSERT_EQ("", lua.run("app = kt.Application:getInstance()"));
    struct PlatformCase
    {
        std::optional<std::string> kind, lang;
        const char* answers;
    };
    const PlatformCase platforms[] = {
        {std::nullopt, std::nullopt, "4 0 en"},
        {std::string("tablet"), std::string("fr_FR.UTF-8"), "5 2 fr"},
        {std::string("phone"), std::string("zh-Hans"), "4 1 zh"},
        {std::nullopt, std::string("sv_SE"), "4 0 sv"},
    };
    for (const PlatformCase& c : platforms) {
        ScopedEnv kind("KITE_DEVICE_KIND", c.kind);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(c.answers, lua.eval("app:getTargetPlatform() .. ' ' .. app:getCurrentLanguage() .. ' ' .. "
                                      "app:getCurrentLanguageCode()"));
        // Every device of the platform is a 64-bit phone or tablet.
        EXPECT_EQ("true true", lua.eval("tostring(app:isIOS64bit()) .. ' ' .. tostring(app:is64BitIOSDevice())"));
    }
    expectValues({
        {"tolua.type(app)", "kt.Application"},
        {"rawequal(app, kt.Application:getInstance())", "true"},
        // A root class: nothing of "kt.Ref" reaches it.
        {"tostring(app.retain)", "nil"},
    });

    // The interval reaches the display-link caller at full precision: as a
    // float it would count three refreshes.
    EXPECT_EQ("true", lua.eval("rawequal(app:setAnimationInterval(0.0499999999), app)"));
    EXPECT_EQ(2, KTDirectorCaller::sharedDirectorCaller()->getInterval());
    ASSERT_EQ("", lua.run("app:setAnimationInterval(1 / 30)"));
    EXPECT_EQ(2, KTDirectorCaller::sharedDirectorCaller()->getInterval());

    expectErrors({
        {"app:openURL()", "kt.Application:openURL has wrong number of arguments: 0, was expecting 1 \n"},
        {"app:openURL({})", "invalid arguments in function 'lua_kite_Application_openURL'"},
        {"app:setAnimationInterval('fast')", "invalid arguments in function 'lua_kite_Application_setAnimationInterval'"},
        {"app:getTargetPlatform(1)", "kt.Application:getTargetPlatform has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.Application:getInstance(1)", "kt.Application:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.Application.getCurrentLanguage(kt.Node:create())",
         "invalid arguments in function 'lua_kite_Application_getCurrentLanguage'"},
        {"app:isIOS64bit(1)", "kt.Application:isIOS64bit has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.Application.is64BitIOSDevice(kt.Node:create())", "invalid 'self' in function 'kt.Application:is64BitIOSDevice'"},
    });

    // A box kept past the application's end is no receiver any more.
    app.end();
    EXPECT_EQ("nil", lua.eval("tostring(kt.Application:getInstance())"));
    expectErrors({
        {"app:getTargetPlatform()", "invalid arguments in function 'lua_kite_Application_getTargetPlatform'"},
        {"app:openURL('https://example.com/')", "invalid arguments in function 'lua_kite_Application_openURL'"},
        {"app:isIOS64bit()", "invalid 'self' in function 'kt.Application:isIOS64bit'"},
    });
}

TEST_F(LuaDeviceApplicationViewBindingsTest, OpenURLHandsTheURLToTheConfiguredOpener)
{
    char dirTemplate[] = "/tmp/kite-openurl-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dirTemplate));
    const std::string dir = dirTemplate;
    const std::string record = dir + "/opened";
    const std::string script = dir + "/opener";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << "'\n";
    }
    ASSERT_EQ(0, chmod(script.c_str(), 0700));
    // The opener is not waited for: its record, once written (waited for
    // up to a deadline when expected), or empty.
    auto opened = [&](bool expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string found;
        while (found.empty() && expected && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(record);
            std::stringstream text;
            text << in.rdbuf();
            found = text.str();
            if (found.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        unlink(record.c_str());
        return found;
    };

    ScopedDeviceBindingApplication app;
    ASSERT_EQ("", lua.run("app = kt.Application:getInstance()"));
    {
        ScopedEnv opener("KITE_URL_OPENER", script);
        EXPECT_EQ("true", lua.eval("app:openURL('https://example.com/a?b=$(touch%20x)')"));
        EXPECT_EQ("1|https://example.com/a?b=$(touch%20x)", opened(true));
        // An URL the platform cannot parse never reaches the opener.
        EXPECT_EQ("false", lua.eval("app:openURL('https://example.com/a b')"));
        EXPECT_EQ("false", lua.eval("app:openURL('https://example.com/\\0')"));
        EXPECT_EQ("", opened(false));
    }
    {
        // Started is true; the opener's failure is logged when it ends.
        ScopedEnv opener("KITE_URL_OPENER", std::string("false"));
        EXPECT_EQ("true", lua.eval("app:openURL('https://example.com/')"));
        ScopedEnv missing("KITE_URL_OPENER", dir + "/no-such-opener");
        EXPECT_EQ("false", lua.eval("app:openURL('https://example.com/')"));
    }
    unlink(script.c_str());
    rmdir(dir.c_str());
}

TEST_F(LuaDeviceApplicationViewBindingsTest, ViewCreatorsMakePlatformViews)
{
    expectValues({
        {"tolua.type(kt.GLViewImpl:createWithRect('view', {x = 0, y = 0, width = 48, height = 24}))", "kt.GLViewImpl"},
        {"sizeText(kt.GLViewImpl:createWithRect('view', {x = 0, y = 0, width = 48, height = 24}):getFrameSize())", "48 24"},
        {"sizeText(kt.GLViewImpl:createWithRect('view', {x = 0, y = 0, width = 40, height = 20}, 2):getFrameSize())",
         "40 20"},
        {"sizeText(kt.GLViewImpl:create('main'):getFrameSize())", "480 320"},
        {"tolua.type(kt.GLViewImpl:createWithFullScreen('main'))", "kt.GLViewImpl"},
        // Frames that are no rectangle of pixels still end in a view or nil.
        {"tostring(pcall(kt.GLViewImpl.createWithRect, kt.GLViewImpl, 'v', {x = 0, y = 0, width = -5, height = 10}))",
         "true"},
        {"tostring(pcall(kt.GLViewImpl.createWithRect, kt.GLViewImpl, 'v', {x = 0, y = 0, width = 0/0, height = 0}))",
         "true"},
        // Views use the methods of "kt.GLView"; the class has no constructor.
        {"tostring(kt.GLViewImpl.new) .. ' ' .. type(kt.GLViewImpl:create('main').getFrameSize)", "nil function"},
    });
    expectErrors({
        {"kt.GLViewImpl:createWithRect('view')", "kt.GLViewImpl:createWithRect has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.GLViewImpl:createWithRect('view', {}, 1, 2)",
         "kt.GLViewImpl:createWithRect has wrong number of arguments: 4, was expecting 2\n "},
        {"kt.GLViewImpl:createWithRect('view', 3)", "invalid arguments in function 'lua_kite_GLViewImpl_createWithRect'"},
        {"kt.GLViewImpl:createWithRect('view', {}, 'wide')", "invalid arguments in function 'lua_kite_GLViewImpl_createWithRect'"},
        {"kt.GLViewImpl:create()", "kt.GLViewImpl:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.GLViewImpl:createWithFullScreen({})", "invalid arguments in function 'lua_kite_GLViewImpl_createWithFullScreen'"},
    });
    // The views made their own contexts current; they go, and the shared
    // test context comes back.
    drainPool();
    ASSERT_NE(nullptr, GLTestContext::get());
}

} // namespace
} // namespace test
} // namespace kite
