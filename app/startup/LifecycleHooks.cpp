/*
 * Forwards life-cycle calls to the shared objects that handle them, keeping no state of its own
 * but a process-wide count of message pushes, which AppRunner prints after the frame loop.
 */
#include "app/startup/LifecycleHooks.h"

#include <atomic>

#include "app/platform/CachedTexture.h"
#include "app/platform/SwitchBackground.h"
#include "kite/audio/SimpleAudioEngine.h"
#include "app/rwstream/ReceiveMsgPool.h"

namespace kite {

namespace {

// Relaxed order is enough for this counter: no other data is published through it.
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
    // A null engine makes the pause a silent no-op.
    if (KiteSound::SimpleAudioEngine* engine = KiteSound::SimpleAudioEngine::getInstance()) {
        engine->pauseBackgroundMusic();
    }
}

void LifecycleHooks::resumeBackgroundMusic()
{
    if (KiteSound::SimpleAudioEngine* engine = KiteSound::SimpleAudioEngine::getInstance()) {
        engine->resumeBackgroundMusic();
    }
}

void LifecycleHooks::endAudio()
{
    KiteSound::SimpleAudioEngine::end();
}

void LifecycleHooks::pushReceivedMessages()
{
    // Counts calls, not messages, and before the drain: three calls add 3 however many messages
    // the pool held.
    s_receivedMessagePushes.fetch_add(1, std::memory_order_relaxed);
    ReceiveMsgPool::getInstance()->pushBack();
}

unsigned long LifecycleHooks::getReceivedMessagePushes()
{
    return s_receivedMessagePushes.load(std::memory_order_relaxed);
}

} // namespace kite
