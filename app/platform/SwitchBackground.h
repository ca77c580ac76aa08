#pragma once
// The scripts' background and foreground handlers (class "SwitchBackground"
// of module "kt"), called when the application leaves for the background and
// comes back. Handler ids of the main Lua state; main thread only.

namespace kite {

class SwitchBackground
{
public:
    // Made on first use, never freed.
    static SwitchBackground* getInstance();

    // Lua may make objects of its own; their handlers are never called by the application.
    SwitchBackground() = default;

    // Replaces both ids (0: none); the earlier ones stay in the Lua state.
    void addHandle(int background, int foreground);
    // Calls the handler with no arguments, or says on standard output that there is none.
    void callBackground();
    void callForeground();

private:
    int _backgroundHandler = 0;
    int _foregroundHandler = 0;
};

} // namespace kite
