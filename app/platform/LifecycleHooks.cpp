/*
 * Passes life-cycle events on: background and foreground go to SwitchBackground, memory warnings
 * to CachedTexture and message pushes to ReceiveMsgPool, while the two music calls only leave a
 * record. The one state kept here is the count of message pushes.
 */
#include "platform/LifecycleHooks.h"

#include <atomic>

#include "CachedTexture.h"
#include "SwitchBackground.h"
#include "platform/StandInLog.h"
#include "rwstream/ReceiveMsgPool.h"

namespace kite {

namespace {

// Relaxed access is enough for this counter: no other data is published through it, and the atomic
// add loses no push.
std::atomic<unsigned long> s_receivedMessagePushes {0};

} // namespace

void LifecycleHooks::callBackground()
{
    SwitchBackground::getInstance()->callBackground();
}

void LifecycleHooks::callForeground()
{
    SwitchBackground::getInstance()->callForeground();
}

void LifecycleHooks::callMemoryWarning()
{
    CachedTexture::getInstance()->callBackToLua();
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
    ReceiveMsgPool::getInstance()->pushBack();
}

unsigned long LifecycleHooks::getReceivedMessagePushes()
{
    return s_receivedMessagePushes.load(std::memory_order_relaxed);
}

} // namespace kite
