#pragma once
// What the life-cycle calls into: the scripts' background, foreground and
// memory-warning handlers, the simple audio engine's background music, and
// the received-message pool that the 1/60 s timer drains.

namespace kite {

class LifecycleHooks
{
public:
    // The scripts' background and foreground handlers.
    static void callBackground();
    static void callForeground();
    // The scripts' memory-warning handler.
    static void callMemoryWarning();

    // The simple audio engine's music (the engine is made on first use).
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    // Ends the simple audio engine at exit: its manager, sound engine and
    // OpenAL device (silent: nothing may print after the run's last line).
    static void endAudio();

    // Drains the received-message pool into the socket's script handlers:
    // counted, not recorded, as it runs every frame.
    static void pushReceivedMessages();
    static unsigned long getReceivedMessagePushes();
};

} // namespace kite
