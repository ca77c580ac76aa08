/*
 * Turns network codes into status texts for a script handler, and gathers the device's texts into
 * one line. NetChanged builds the text through statusTextFor, stores it for GetStatus, then calls
 * the handler whose id RegisterHandle kept. A monitor's own status numbers run in another order
 * and go through codeForMonitorStatus first.
 */
#include "app/platform/GetNetStatus.h"

#include <cstdio>

#include "app/platform/MainLuaState.h"
#include "app/platform/DeviceInfo.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

struct Parts
{
    const char* network;
    const char* strength;
};

// Indexed by Code, so the rows must stand in the enum's order, NONE to WWAN.
const Parts kParts[] = {
    {"netType=none", "strength=none"},
    {"netType=wifi", "strength=strong"},
    {"netType=2G", "strength=weak"},
    {"netType=3G", "strength=ordinary"},
    {"netType=4G", "strength=ordinary"},
    {"netType=WWAN", ""},
};

void printLine(const char* format, const char* text)
{
    std::printf(format, text);
    std::fflush(stdout);
}

} // namespace

GetNetStatus* GetNetStatus::getInstance()
{
    static GetNetStatus* instance = new GetNetStatus();
    return instance;
}

bool GetNetStatus::RegisterHandle(int handler)
{
    printLine("%s\n", "@@@@@@@@@@@@@");
    _handler = handler;
    return true;
}

std::string GetNetStatus::statusTextFor(int code)
{
    if (code < NONE || code > WWAN)
        return ",";
    // Code 1 gives "netType=wifi,strength=strong"; WWAN has no strength, so its text ends at the
    // comma.
    return std::string(kParts[code].network) + "," + kParts[code].strength;
}

int GetNetStatus::codeForMonitorStatus(int status)
{
    // The monitor puts WWAN third: status 2 becomes code 5 and status 3 becomes code 2.
    static const int codes[] = {NONE, WIFI, WWAN, NET_2G, NET_3G, NET_4G};
    return status >= 0 && status <= 5 ? codes[status] : -1;
}

void GetNetStatus::NetChanged(int code)
{
    _status.clear();
    if (code < NONE || code > WWAN)
        printLine("%s\n", "err: GetNetStatus::NetChanged");
    // Set before the handler runs, so a handler that asks GetStatus reads the new text. An unknown
    // code still reaches the handler, as ",".
    _status = statusTextFor(code);

    // The call leaves the stack as it found it. It is not emptied: a script's
    // own NetChanged runs inside a binding whose values lie below.
    if (LuaStack* stack = mainLuaStack()) {
        stack->pushString(_status.c_str(), int(_status.size()));
        const int result = stack->executeFunctionByHandler(_handler, 1);
        if (result != 0) {
            std::printf("Err: C++回调lua函数失败，GetNetStatus::NetChanged ret ＝ %d\n", result);
            std::fflush(stdout);
        }
    }
    printLine("net @@@@@@@ %s\n", _status.c_str());
}

std::string GetNetStatus::GetInformation()
{
    // The order is the scripts' format, and the print below picks entries 1 to 4 by position.
    const std::string texts[] = {
        DeviceInfo::deviceName(),
        DeviceInfo::model(),
        DeviceInfo::localizedModel(),
        DeviceInfo::systemName(),
        DeviceInfo::systemVersion(),
        DeviceInfo::identifierForVendor(),
        getIPAddress(),
    };
    std::string information;
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i)
        information += (i ? "," : "") + texts[i];
    // The name, the vendor id and the address identify the player: the line
    // on standard output shows only the model and the system.
    std::printf("information:%s,%s,%s,%s (name, vendor id and address withheld)\n", texts[1].c_str(),
                texts[2].c_str(), texts[3].c_str(), texts[4].c_str());
    std::fflush(stdout);
    return information;
}

std::string getIPAddress()
{
    return DeviceInfo::wifiIPv4Address();
}

} // namespace kite
