#include "app/platform/StandInLog.h"

#include "kite/base/Log.h"

namespace kite {

namespace {

std::vector<std::string>& storage()
{
    // Never freed: the application's exit-time destructor still records.
    static auto* entries = new std::vector<std::string>();
    return *entries;
}

} // namespace

void StandInLog::record(const std::string& entry)
{
    storage().push_back(entry);
    log("[stand-in] %s", entry.c_str());
}

const std::vector<std::string>& StandInLog::entries()
{
    return storage();
}

void StandInLog::clear()
{
    storage().clear();
}

} // namespace kite
