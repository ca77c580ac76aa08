#pragma once
// kite-app in its window on an Xvfb of its own, started on a test script, as
// a player runs it on a desktop: at content scale 1 on a phone, so the
// window's pixels are the scene's points. The window is reached through an
// XEventSender once the script has printed "ready". Xlib's macros leak: a
// test file that includes this stays out of the unity batches.

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/XEventSender.h"

namespace kite {
namespace test {

class WindowedApp
{
public:
    // An X server of that screen ("WIDTHxHEIGHTxDEPTH") and an empty bundle.
    explicit WindowedApp(const std::string& screen = "640x480x24")
        : server {true, screen}
    {
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    }
    ~WindowedApp() { stop(); }
    WindowedApp(const WindowedApp&) = delete;
    WindowedApp& operator=(const WindowedApp&) = delete;

    // Starts the app on the script for at most 6000 frames; true once the
    // script is ready and the window found (each failure is reported).
    bool start(const std::string& script)
    {
        bundle.write("src/start/main.lua", script);
        started = app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--window", "--frames", "6000"},
                            {"DISPLAY=" + server.display(), "KITE_CONTENT_SCALE=1", "KITE_DEVICE_KIND=phone"});
        EXPECT_TRUE(started);
        const bool ready = started && app.waitForText("[LUA-print] ready");
        EXPECT_TRUE(ready) << app.out() << app.err();
        if (ready)
            window = XEventSender::connect(server.display(), "Kite");
        EXPECT_NE(nullptr, window) << "no window named Kite on " << server.display();
        return ready && window != nullptr;
    }

    // Ends a started app as a terminate signal does, and reads the rest of
    // its output.
    void stop()
    {
        if (!started)
            return;
        started = false;
        app.sendSignal(SIGTERM);
        app.finish(10000);
    }

    PrivateXServer server;
    TempFolder bundle;
    TempFolder documents;
    AppProcess app;
    bool started = false;
    std::unique_ptr<XEventSender> window;
};

} // namespace test
} // namespace kite
