#include "platform/LifecycleHooks.h"

#include <atomic>

#include "platform/StandInLog.h"

namespace kite {

namespace {

std::atomic<unsigned long> s_receivedMessagePushes {0};

} // namespace

void LifecycleHooks::callBackground()
{
    StandInLog::record("LifecycleHooks: background script handler (not built yet)");
}

void LifecycleHooks::callForeground()
{
    StandInLog::record("LifecycleHooks: foreground script handler (not built yet)");
}

void LifecycleHooks::callMemoryWarning()
{
    StandInLog::record("LifecycleHooks: memory-warning script handler (not built yet)");
}

void LifecycleHooks::pauseBackgroundMusic()
{
    StandInLog::record("LifecycleHooks: pauseBackgroundMusic (no audio engine yet)");
}

void LifecycleHooks::resumeBackgroundMusic()
{
    StandInLog::record("LifecycleHooks: resumeBackgroundMusic (no audio engine yet)");
}

void LifecycleHooks::endAudio()
{
    // Not recorded: it runs at exit, after the run's last line.
}

void LifecycleHooks::pushReceivedMessages()
{
    s_receivedMessagePushes.fetch_add(1, std::memory_order_relaxed);
}

unsigned long LifecycleHooks::getReceivedMessagePushes()
{
    return s_receivedMessagePushes.load(std::memory_order_relaxed);
}

} // namespace kite
