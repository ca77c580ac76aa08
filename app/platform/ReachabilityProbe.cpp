/*
 * Answers from the replacement probe when one is set, otherwise from probeLocal.
 */
#include "app/platform/ReachabilityProbe.h"

#include <mutex>

namespace kite {

namespace {

std::mutex s_reachabilityProbeMutex;
ReachabilityProbe::Probe s_reachabilityProbe;

} // namespace

void ReachabilityProbe::setProbe(const Probe& probe)
{
    std::lock_guard<std::mutex> lock(s_reachabilityProbeMutex);
    s_reachabilityProbe = probe;
}

bool ReachabilityProbe::flagsFor(const std::string& target, unsigned* flags)
{
    // Copied under the lock but called outside it, so a probe may itself call setProbe without
    // deadlock.
    Probe probe;
    {
        std::lock_guard<std::mutex> lock(s_reachabilityProbeMutex);
        probe = s_reachabilityProbe;
    }
    return probe ? probe(target, flags) : probeLocal(target, flags);
}

} // namespace kite
