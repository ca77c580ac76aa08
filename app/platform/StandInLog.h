#pragma once
// The record kept by the stand-ins of the platform services this Linux build
// does not have yet (reachability, push, store, the system shell). Each
// stand-in call is one entry, printed on standard output as
// "[stand-in] <entry>" when it is made, so a run shows which services were
// asked for what and in which order. Main thread only.

#include <string>
#include <vector>

namespace kite {

class StandInLog
{
public:
    static void record(const std::string& entry);
    static const std::vector<std::string>& entries();
    static void clear();
};

} // namespace kite
