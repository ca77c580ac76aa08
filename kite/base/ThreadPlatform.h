#pragma once
// What the engine's own threads (the frame's workers, the GL thread) ask of
// the system they run on: how many cores the process may run on, and a name
// for the calling thread that the system's tools show. The platform installs
// its answers when the application starts; until then, the machine's core
// count and no names.

namespace kite {

class ThreadPlatform
{
public:
    struct Calls
    {
        // Cores the process may run on (its affinity where it has one); 0 when unknown.
        unsigned (*usableCores)() = nullptr;
        void (*nameCurrentThread)(const char* name) = nullptr;
    };

    static void install(const Calls& calls);

    // At least 1.
    static unsigned usableCores();
    // Nothing without an installed call.
    static void nameCurrentThread(const char* name);
};

} // namespace kite
