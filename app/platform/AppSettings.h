#pragma once
// Settings of the application that are built in and may be overridden from
// the environment (an empty variable counts as unset):
//   KITE_SCRIPT_KEY       the key of enciphered scripts and archives
//   KITE_STORE_APP_ID     the store platform's application id
//   KITE_STORE_APP_KEY    the store platform's application key
//   KITE_REACHABILITY_HOST the host whose reachability is watched
//   KITE_GL_THREAD        0 draws the frames on the main thread; otherwise
//                         each frame is drawn on a GL thread while the next
//                         one is made
// Also read from the environment, by its own unit: KITE_SOCKET_DEBUG, the
// game-server wire's per-packet trace (rwstream/WireTrace.h).
// The built-in values come from the build (CMake cache entries of the same
// names). Keys are never logged.

#include <string>

namespace kite {

class AppSettings
{
public:
    static std::string scriptKey();
    static std::string storeAppId();
    static std::string storeAppKey();
    static std::string reachabilityHost();
    static bool framesOnGLThread();

    // The sign that marks enciphered scripts and archives.
    static constexpr const char* kScriptSign = "XXTEA";

    // The variable's value when set and not empty, else the built-in value.
    static std::string fromEnvironment(const char* variable, const char* builtIn);
};

} // namespace kite
