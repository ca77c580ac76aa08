// The network status the scripts hear: the monitor's rules over reachability
// flags, the monitor codes as network codes and texts, the handler on the
// main Lua state, the device description, and the changes the notifier
// polls from injected flags.

#include <gtest/gtest.h>

#include "app/startup/AppController.h"
#include "app/platform/GetNetStatus.h"
#include "tests/app/AppProcess.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/platform/DeviceInfo.h"
#include "kite/platform/FileUtils.h"
#include "app/platform/ReachabilityMonitor.h"
#include "app/reachability/Network.h"
#include "tests/scripting/lua/LuaBindingCases.h"

namespace kite {
namespace test {

namespace {

using M = ReachabilityMonitor;

// Follows a network change from reachability flags to a monitor status, then to a GetNetStatus
// code, and last to the text a Lua handler receives. The fixture registers a handler that appends
// each text to the Lua table heard, which heard() joins for comparison. The GetNetStatus instance,
// the network probe, the observers and the writable path are shared by the process, so the
// constructor starts from a fresh instance and the destructor puts all four back. The flag rules
// are pure functions and are tested without the fixture.
class NetStatusTest : public testing::Test
{
protected:
    NetStatusTest()
        : _savedWritable(FileUtils::getInstance()->getWritablePath())
    {
        // The description makes the vendor id in the writable folder.
        FileUtils::getInstance()->setWritablePath(_writable.path() + "/");
        *GetNetStatus::getInstance() = GetNetStatus();
        lua_State* L = lua.state();
        // The registration runs with the globals table on top of the stack; LUA_GLOBALSINDEX is
        // Lua 5.1's pseudo-index for it. The settop below drops whatever is left.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kite_getnetstatus(L);
        lua_settop(L, 0);
        defineLuaProbe(lua);
        // The handler returns nothing on purpose: a non-zero answer would be reported as an error
        // on the output.
        EXPECT_EQ("", lua.run("heard = {} kt.GetNetStatus:getInstance():RegisterHandle("
                              "function(text) heard[#heard + 1] = text end)"));
    }
    ~NetStatusTest() override
    {
        *GetNetStatus::getInstance() = GetNetStatus();
        // The notifier test's probe refers to a local variable of that test. Clearing it here also
        // covers a test that a failed ASSERT ended early; the same goes for the observers, one of
        // which refers to a local controller.
        extra::Network::setProbe(nullptr);
        M::removeAllObservers();
        FileUtils::getInstance()->setWritablePath(_savedWritable);
    }

    std::string heard() { return lua.eval("table.concat(heard, ' ')"); }

    TempFolder _writable;
    std::string _savedWritable;
    // Declared last and so destroyed first, while the temporary folder still exists.
    LuaTestHarness lua;
};

} // namespace

TEST(ReachabilityRules, NetworkStatusOfFlags)
{
    // The names match the letters describeFlags prints. Inside the loop below, c is the current
    // case and hides this flag; after the loop it is the flag again.
    const unsigned R = M::kReachable, W = M::kIsWWAN, t = M::kTransientConnection, c = M::kConnectionRequired;
    const struct
    {
        // Without kReachable the cases give NotReachable, even for W | t. With it,
        // kConnectionRequired still means NotReachable unless the connection comes up on demand or
        // on traffic and needs no intervention.
        unsigned flags;
        float version;
        // When empty, the flags alone grade a cellular link: R | W is plain WWAN, adding t makes
        // it 3G, and adding c as well makes it 2G.
        const char* radio;
        int status;
    } cases[] = {
        {0, 9, "", M::NotReachable},
        {W | t, 9, "", M::NotReachable},
        {R, 9, "", M::ReachableViaWiFi},
        {R | c, 9, "", M::NotReachable},
        {R | c | M::kConnectionOnDemand, 9, "", M::ReachableViaWiFi},
        {R | c | M::kConnectionOnTraffic, 9, "", M::ReachableViaWiFi},
        {R | c | M::kConnectionOnDemand | M::kInterventionRequired, 9, "", M::NotReachable},
        // Cellular without radio information.
        {R | W, 9, "", M::ReachableViaWWAN},
        {R | W | t, 9, "", M::ReachableVia3G},
        {R | W | t | c, 9, "", M::ReachableVia2G},
        // With it, from 7.0 on; before 7.0 it is not asked.
        {R | W, 9, "CTRadioAccessTechnologyLTE", M::ReachableVia4G},
        {R | W, 9, "CTRadioAccessTechnologyEdge", M::ReachableVia2G},
        {R | W, 9, "CTRadioAccessTechnologyGPRS", M::ReachableVia2G},
        {R | W, 9, "CTRadioAccessTechnologyWCDMA", M::ReachableVia3G},
        {R | W, 6.1f, "CTRadioAccessTechnologyLTE", M::ReachableViaWWAN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, M::networkStatusForFlags(c.flags, c.version, c.radio))
            << std::hex << c.flags << " " << c.radio;
    // Local WiFi needs kIsDirect beside kReachable; reachable alone counts as none.
    EXPECT_EQ(1, M::localWiFiStatusForFlags(R | M::kIsDirect));
    EXPECT_EQ(0, M::localWiFiStatusForFlags(R));
    // 0x7003F sets bits 0 to 5 and 16 to 18, nine flags, so each of the nine letters appears. A
    // flag that is not set prints as a dash in its place, as the next check shows.
    EXPECT_EQ("Reachability Flag Status: WR tcCiDld x", M::describeFlags(0x7003F, "x"));
    EXPECT_EQ("Reachability Flag Status: -R -c----- y", M::describeFlags(R | c, "y"));
}

TEST_F(NetStatusTest, CodesBecomeTextsForTheHandler)
{
    const struct
    {
        // A ReachabilityMonitor status, turned into a network code by codeForMonitorStatus before
        // NetChanged sees it.
        int monitorStatus;
        const char* text;
    } cases[] = {
        {0, "netType=none,strength=none"},
        {1, "netType=wifi,strength=strong"},
        {2, "netType=WWAN,"},
        {3, "netType=2G,strength=weak"},
        {4, "netType=3G,strength=ordinary"},
        {5, "netType=4G,strength=ordinary"},
    };
    // The fixture replaced the shared instance, so no status from an earlier test is left.
    EXPECT_EQ("", GetNetStatus::getInstance()->GetStatus());
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // One call does three things: it prints the text, keeps it for GetStatus and passes it to
        // the handler.
        GetNetStatus::getInstance()->NetChanged(GetNetStatus::codeForMonitorStatus(c.monitorStatus));
        EXPECT_EQ(std::string("net @@@@@@@ ") + c.text + "\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.text, GetNetStatus::getInstance()->GetStatus());
    }
    // 6 is the first number past the table, and has no code.
    EXPECT_EQ(-1, GetNetStatus::codeForMonitorStatus(6));
    // An unknown code still reaches the handler, as ",".
    testing::internal::CaptureStdout();
    GetNetStatus::getInstance()->NetChanged(7);
    EXPECT_EQ("err: GetNetStatus::NetChanged\nnet @@@@@@@ ,\n", testing::internal::GetCapturedStdout());
    // Seven calls, seven texts in the order made: the six known codes and then the lone comma of
    // code 7.
    EXPECT_EQ("netType=none,strength=none netType=wifi,strength=strong netType=WWAN, netType=2G,strength=weak "
              "netType=3G,strength=ordinary netType=4G,strength=ordinary ,",
              heard());
    // A handler answering non-zero is reported with its answer.
    ASSERT_EQ("", lua.run("kt.GetNetStatus:getInstance():RegisterHandle(function() return 5 end)"));
    testing::internal::CaptureStdout();
    GetNetStatus::getInstance()->NetChanged(1);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("Err: C++回调lua函数失败，GetNetStatus::NetChanged ret ＝ 5\n"));
    // The failing answer must not stay on the Lua stack, or each such change would leave one more
    // value there.
    EXPECT_EQ(0, lua_gettop(lua.state()));
}

TEST_F(NetStatusTest, LuaCallsAndWrongCalls)
{
    // The cases build on each other: 1.9 is cut to code 1, and the GetStatus line after it reads
    // the wifi text that call stored. GetInformation's fields are counted through gsub's second
    // result, the number of commas replaced.
    expectLuaCases(lua, {
                            {"return kt.GetNetStatus:getInstance() == kt.GetNetStatus:getInstance()", "true"},
                            // An object of its own answers only its own calls.
                            {"local o = kt.GetNetStatus:new() o:NetChanged(3) return {o:GetStatus(), #heard}", "{netType=3G,strength=ordinary,0}"},
                            {"local s = kt.GetNetStatus:getInstance() return s:NetChanged(1.9) == s", "true"},
                            {"return kt.GetNetStatus:getInstance():GetStatus()", "netType=wifi,strength=strong"},
                            {"return select(2, kt.GetNetStatus:getInstance():GetInformation():gsub(',', ''))", "6"},
                            {"kt.GetNetStatus:getInstance():NetChanged('x')", "error: invalid arguments in function 'lua_kite_getnetstatus_GetNetStatus_NetChanged'"},
                            {"kt.GetNetStatus:getInstance():NetChanged()", "error: GetNetStatus:NetChanged has wrong number of arguments: 0, was expecting 1 \n"},
                            {"kt.GetNetStatus:getInstance():RegisterHandle()", "error: GetNetStatus:RegisterHandle has wrong number of arguments: 0, was expecting 1 \n"},
                            {"kt.GetNetStatus:getInstance():GetStatus(1)", "error: GetNetStatus:GetStatus has wrong number of arguments: 1, was expecting 0 \n"},
                            {"kt.GetNetStatus:getInstance(1)", "error: GetNetStatus:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"kt.GetNetStatus:new(1)", "error: GetNetStatus:GetNetStatus has wrong number of arguments: 1, was expecting 0 \n"},
                            {"kt.GetNetStatus.GetStatus({})", "error: invalid arguments in function 'lua_kite_getnetstatus_GetNetStatus_GetStatus'"},
                        });
    // One text only: the object made with new has no handler, and the calls with wrong arguments
    // fail before reaching NetChanged.
    EXPECT_EQ("netType=wifi,strength=strong", heard());
}

TEST_F(NetStatusTest, DescriptionHasSevenFieldsAndKeepsThePlayersOnesOffTheOutput)
{
    testing::internal::CaptureStdout();
    const std::string information = GetNetStatus::getInstance()->GetInformation();
    const std::string out = testing::internal::GetCapturedStdout();
    // Seven fields are joined by six commas, which holds only while no field contains a comma
    // itself.
    size_t commas = 0;
    for (char ch : information)
        commas += ch == ',';
    EXPECT_EQ(6u, commas) << information;
    EXPECT_EQ(0u, out.find("information:"));
    // The device name and the vendor id must stay out of the printed line, though the returned
    // text does carry the vendor id, as the last of these checks shows.
    EXPECT_EQ(std::string::npos, out.find(DeviceInfo::deviceName())) << out;
    EXPECT_EQ(std::string::npos, out.find(DeviceInfo::identifierForVendor())) << out;
    EXPECT_NE(std::string::npos, information.find(DeviceInfo::identifierForVendor()));

    using List = std::vector<std::pair<std::string, std::string>>;
    // en0 wins over eth0 wherever it stands in the list, and of two en0 entries the last one
    // counts, hence 10.0.0.2.
    EXPECT_EQ("10.0.0.2", DeviceInfo::wifiIPv4AddressOf(List {{"en0", "10.0.0.1"}, {"eth0", "1.2.3.4"}, {"en0", "10.0.0.2"}}));
    // Without en0 the address of eth0 is taken; loopback is passed over, so a list with nothing
    // else gives the text "error".
    EXPECT_EQ("1.2.3.4", DeviceInfo::wifiIPv4AddressOf(List {{"lo", "127.0.0.1"}, {"eth0", "1.2.3.4"}}));
    EXPECT_EQ("error", DeviceInfo::wifiIPv4AddressOf(List {{"lo", "127.0.0.1"}}));
    EXPECT_EQ("error", DeviceInfo::wifiIPv4AddressOf(List {}));
}

TEST_F(NetStatusTest, TheNotifierReportsChangesOfTheInjectedFlags)
{
    unsigned flags = M::kReachable;
    // The probe reads the variable by reference, so assigning to flags changes what the next poll
    // sees.
    extra::Network::setProbe([&flags](const std::string&, unsigned* out) {
        *out = flags;
        return true;
    });
    AppController controller;
    // This joins the two halves: the monitor posts a change, and the controller turns it into the
    // GetNetStatus call that reaches the Lua handler.
    ReachabilityMonitor::addChangedObserver(
        "reachabilityChanged:", [&controller](ReachabilityMonitor* monitor) { controller.reachabilityChanged(monitor); });
    auto monitor = ReachabilityMonitor::reachabilityWithHostName("probe.example");
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(monitor->startNotifier());
    // Each reported change is also printed, so the output is captured until the last step.
    testing::internal::CaptureStdout();
    lua.stepFrames(90);
    EXPECT_EQ("", heard()); // unchanged flags post nothing
    // The new flags are set after frame 90. Nothing is heard by frame 110 and the 3G text is there
    // by frame 130, so the poll falls between those two; changing the poll interval means
    // adjusting these frame counts.
    flags = M::kReachable | M::kIsWWAN | M::kTransientConnection;
    lua.stepFrames(20);
    EXPECT_EQ("", heard()); // not polled yet
    lua.stepFrames(20);
    EXPECT_EQ("netType=3G,strength=ordinary", heard());
    flags = 0;
    // The first poll finds the change to 0 and reports it; the second finds the same flags and
    // must stay silent.
    monitor->poll();
    monitor->poll();
    monitor->stopNotifier();
    flags = M::kReachable;
    // The flags are reachable again, but the notifier is stopped, so these 120 frames add nothing
    // to heard.
    lua.stepFrames(120);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ("netType=3G,strength=ordinary netType=none,strength=none", heard());
    extra::Network::setProbe(nullptr);
    // A name with a space and a semicolon is no host name, and yields no monitor.
    EXPECT_FALSE(ReachabilityMonitor::reachabilityWithHostName("bad host;rm"));
}

} // namespace test
} // namespace kite
