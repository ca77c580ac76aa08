/*
 * Resolves each setting afresh on every call, through fromEnvironment, so nothing is cached and a
 * changed variable shows at the next call.
 */
#include "app/platform/AppSettings.h"

#include <cstdlib>

#ifndef KITE_BUILTIN_SCRIPT_KEY
// This and the defaults below apply when the build has not defined the macro itself.
#define KITE_BUILTIN_SCRIPT_KEY "7kqWen"
#endif
#ifndef KITE_BUILTIN_STORE_APP_ID
#define KITE_BUILTIN_STORE_APP_ID "0"
#endif
#ifndef KITE_BUILTIN_STORE_APP_KEY
#define KITE_BUILTIN_STORE_APP_KEY ""
#endif
#ifndef KITE_BUILTIN_REACHABILITY_HOST
#define KITE_BUILTIN_REACHABILITY_HOST "www.apple.com"
#endif

namespace kite {

std::string AppSettings::fromEnvironment(const char* variable, const char* builtIn)
{
    const char* value = std::getenv(variable);
    // The text is copied, so the result does not depend on the environment's own storage.
    return value && *value ? std::string(value) : std::string(builtIn);
}

std::string AppSettings::scriptKey()
{
    return fromEnvironment("KITE_SCRIPT_KEY", KITE_BUILTIN_SCRIPT_KEY);
}

std::string AppSettings::storeAppId()
{
    return fromEnvironment("KITE_STORE_APP_ID", KITE_BUILTIN_STORE_APP_ID);
}

std::string AppSettings::storeAppKey()
{
    return fromEnvironment("KITE_STORE_APP_KEY", KITE_BUILTIN_STORE_APP_KEY);
}

std::string AppSettings::reachabilityHost()
{
    return fromEnvironment("KITE_REACHABILITY_HOST", KITE_BUILTIN_REACHABILITY_HOST);
}

bool AppSettings::framesOnGLThread()
{
    // Exactly "0" turns this off; "false" or "00" leaves it on, as does an unset variable.
    return fromEnvironment("KITE_GL_THREAD", "1") != "0";
}

} // namespace kite
