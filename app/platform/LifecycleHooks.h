#pragma once
// Placeholders for what the life-cycle calls into that does not exist yet:
// the scripts' background, foreground and memory-warning handlers, the
// background music, and the received-message pool that the 1/60 s timer
// drains. Each records its call and does nothing else until the script
// hooks, the audio engine and the message pool are built.

namespace kite {

class LifecycleHooks
{
public:
    // The scripts' background and foreground handlers.
    static void callBackground();
    static void callForeground();
    // The scripts' memory-warning handler.
    static void callMemoryWarning();

    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    // Ends the audio engine at exit (silent: nothing may print after the
    // run's last line).
    static void endAudio();

    // Hands the received server data to the scripts: counted, not recorded,
    // as it runs every frame.
    static void pushReceivedMessages();
    static unsigned long getReceivedMessagePushes();
};

} // namespace kite
