#include "platform/StorePlatform.h"

#include "platform/StandInLog.h"

namespace kite {

StorePlatform* StorePlatform::getInstance()
{
    static StorePlatform instance;
    return &instance;
}

void StorePlatform::setUp(const RootViewController* delegateOwner, const std::string& appId,
                          const std::string& appKey)
{
    _setUp = true;
    // The key is a secret of the game: only its presence is recorded.
    StandInLog::record(std::string("StorePlatform: setUp delegate ")
                       + (delegateOwner ? "the root view controller's store manager" : "none") + ", app id " + appId
                       + ", app key " + (appKey.empty() ? "missing" : "set"));
}

void StorePlatform::start()
{
    StandInLog::record("StorePlatform: start (no store SDK on this platform)");
}

} // namespace kite
