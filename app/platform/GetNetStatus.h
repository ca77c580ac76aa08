#pragma once
// The network status the scripts hear (class "GetNetStatus" of module "kt"):
// each change of network becomes a text "netType=<kind>,strength=<level>"
// handed to the scripts' handler on the main Lua state. Main thread only.

#include <string>

namespace kite {

class GetNetStatus
{
public:
    // Network codes given to NetChanged.
    enum Code
    {
        NONE = 0,
        WIFI = 1,
        NET_2G = 2,
        NET_3G = 3,
        NET_4G = 4,
        WWAN = 5,
    };

    // Made on first use, never freed.
    static GetNetStatus* getInstance();

    // Lua may make objects of its own; only the singleton hears the changes.
    GetNetStatus() = default;

    // Stores the handler id (the earlier one stays in the Lua state); true.
    bool RegisterHandle(int handler);
    // Builds the status text of the code and calls the handler with it.
    void NetChanged(int code);
    std::string GetStatus() const { return _status; }
    // "name,model,localized model,system name,system version,vendor id,IPv4".
    std::string GetInformation();

    // The network code of a reachability monitor's status, -1 for none.
    static int codeForMonitorStatus(int status);
    // The status text of a network code ("," for an unknown code).
    static std::string statusTextFor(int code);

private:
    std::string _status;
    int _handler = 0;
};

// The device's Wi-Fi IPv4 address in dotted form, or "error".
std::string getIPAddress();

} // namespace kite
