#pragma once
// The game's answers to the one application object of the process (the
// platform's, AppPlatform::makeApplication). Its launch brings up the Lua
// engine, registers the game's modules and runs the start script from the
// bundle or from a completed update.

#include "app/platform/AppPlatform.h"
#include "app/platform/AppSettings.h"

namespace kite {

class AppDelegate : public ApplicationDelegate
{
public:
    AppDelegate();
    // Ends the audio engine; the application then ends the script engine
    // and the pools.
    ~AppDelegate() override;

    // The script start. True lets the frames begin: always, except when the
    // start script (src/start/main.lua) returns true or a non-zero number.
    bool applicationDidFinishLaunching() override;
    // Whether the launch ran the start script to its end: false when it is
    // missing, does not compile, raises an error or is interrupted.
    static bool startScriptRanToEnd();
    // Animation stopped, music paused, the scripts' background handler.
    void applicationDidEnterBackground() override;
    // Animation started, music resumed, the scripts' foreground handler.
    void applicationWillEnterForeground() override;
    // Red, green, blue, alpha 8 bits each, depth 24, stencil 8.
    void initGLContextAttrs() override;

    // The 1/60 s timer: hands the server data received by other threads to
    // the scripts.
    void _pushLua(float dt);

    // The sign that marks enciphered scripts and archives.
    static constexpr const char* kScriptSign = AppSettings::kScriptSign; // "XXTEA"
};

} // namespace kite
