// Clicks into kite-app's window reach the widgets of the running scene, as a
// player's touches do: a button, a menu item and a node with a touch listener
// of its own, whether the start script made them before the first frame, the
// first frame made them or they were made for a scene that replaces another.
// The script waits, right after making them, until the clicks are in the
// window's queue, so they arrive in the next frame: the first one for widgets
// of the start script. Each case runs the app on an Xvfb of its own.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/WindowedApp.h"

namespace kite {
namespace test {
namespace {

// The three widgets side by side in a 480 x 320 view, made when WHEN says. A
// listener ahead of every other one counts the touches that end and prints
// "touch N done" on the next frame, after the widgets have had each.
const char* const kTouchScript = R"(
local WHEN = '@WHEN@'
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local scheduler = director:getScheduler()

local function nextFrame(fn)
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        fn()
    end, 0, false)
end

-- Holds the script until the test has sent its clicks (for up to 10 s).
local function waitForClicks()
    release_print('ready')
    local deadline = os.time() + 10
    while os.time() < deadline do
        local sent = io.open('@SENT@')
        if sent then
            sent:close()
            return
        end
    end
end

local function addWidgets(scene)
    local button = ktui.Button:create()
    button:ignoreContentAdaptWithSize(false)
    button:setContentSize({width = 80, height = 60})
    button:setPosition({x = 100, y = 160})
    button:addClickEventListener(function() release_print('button clicked') end)
    scene:addChild(button)

    local item = kt.MenuItemSprite:create(kt.LayerColor:create({r = 0, g = 96, b = 0, a = 255}, 80, 60),
                                          kt.LayerColor:create({r = 0, g = 160, b = 0, a = 255}, 80, 60))
    item:setPosition({x = 240, y = 160})
    item:registerScriptTapHandler(function() release_print('menu item tapped') end)
    local menu = kt.Menu:create(item)
    menu:setPosition({x = 0, y = 0})
    scene:addChild(menu)

    local node = kt.Node:create()
    node:setContentSize({width = 80, height = 60})
    node:setAnchorPoint({x = 0.5, y = 0.5})
    node:setPosition({x = 380, y = 160})
    local listener = kt.EventListenerTouchOneByOne:create()
    listener:setSwallowTouches(true)
    listener:registerScriptHandler(function(touch)
        local p = node:convertToNodeSpace(touch:getLocation())
        return p.x >= 0 and p.x <= 80 and p.y >= 0 and p.y <= 60
    end, 40)
    listener:registerScriptHandler(function() release_print('node touched') end, 42)
    node:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, node)
    scene:addChild(node)
end

local touches = 0
local watcher = kt.EventListenerTouchOneByOne:create()
watcher:registerScriptHandler(function() return true end, 40)
watcher:registerScriptHandler(function()
    touches = touches + 1
    local n = touches
    nextFrame(function() release_print('touch ' .. n .. ' done') end)
end, 42)
director:getEventDispatcher():addEventListenerWithFixedPriority(watcher, -1)

if WHEN == 'main' then
    local scene = kt.Scene:create()
    addWidgets(scene)
    director:runWithScene(scene)
    waitForClicks()
elseif WHEN == 'frame' then
    local scene = kt.Scene:create()
    director:runWithScene(scene)
    nextFrame(function()
        addWidgets(scene)
        waitForClicks()
    end)
else
    director:runWithScene(kt.Scene:create())
    -- On the second frame the first scene runs.
    nextFrame(function()
        nextFrame(function()
            local scene = kt.Scene:create()
            director:replaceScene(scene)
            addWidgets(scene)
            waitForClicks()
        end)
    end)
end
)";

struct TouchCase
{
    const char* name;
    const char* when;
};

TEST(AppTouch, ClicksReachTheWidgetsOfTheRunningSceneWheneverTheyWereMade)
{
    const TouchCase cases[] = {
        {"made by the start script", "main"},
        {"made in the first frame", "frame"},
        {"made after a replaceScene", "replace"},
    };
    // Window x of each widget's centre; all sit at window y 160 (design y 160).
    const int spots[] = {100, 240, 380};

    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowedApp game;
        if (!game.server.isRunning())
            FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
        const std::string sent = game.documents.path() + "/clicks-sent";
        std::string script = kTouchScript;
        script.replace(script.find("@WHEN@"), 6, c.when);
        script.replace(script.find("@SENT@"), 6, sent);
        ASSERT_TRUE(game.start(script));
        AppProcess& app = game.app;
        // Each click is synced with the server: all are queued when the script goes on.
        for (int x : spots)
            game.window->click(x, 160);
        std::ofstream(sent).put('\n');
        EXPECT_TRUE(app.waitForText("[LUA-print] touch 3 done")) << app.out();
        game.stop();

        std::vector<std::string> heard;
        const std::string tag = "[LUA-print] ";
        for (const std::string& line : app.outLines()) {
            if (line.compare(0, tag.size(), tag) == 0 && line.find(" done") == std::string::npos
                && line != tag + "ready")
                heard.push_back(line.substr(tag.size()));
        }
        EXPECT_EQ((std::vector<std::string> {"button clicked", "menu item tapped", "node touched"}), heard);
    }
}

// A touch handler that never returns is stopped by the first terminate
// signal. The touch event it was handed dies while the scripts are stopped:
// the engine still empties its box, so the scene's handler of the exit and
// the cleanup at the shutdown finds it empty, and the run ends cleanly.
const char* const kStoppedTouchScript = R"(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local scene = kt.Scene:create()
director:runWithScene(scene)
local heldEvent
scene:registerScriptHandler(function(event)
    if event == 'exit' or event == 'cleanup' then
        release_print('touch event at ' .. event .. ': ' .. tostring((pcall(heldEvent.getType, heldEvent))))
    end
end)
local listener = kt.EventListenerTouchOneByOne:create()
listener:registerScriptHandler(function(touch, event)
    heldEvent = event
    release_print('touch began')
    while true do end
end, 40)
director:getEventDispatcher():addEventListenerWithFixedPriority(listener, -1)
release_print('ready')
)";

TEST(AppTouch, AHandlerStoppedByTheSignalLeavesNoTouchEventBehind)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        PrivateXServer server {true, "640x480x24"};
        if (!server.isRunning())
            FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", kStoppedTouchScript);

        AppProcess app;
        ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--window"},
                              {"DISPLAY=" + server.display(), "KITE_CONTENT_SCALE=1", "KITE_DEVICE_KIND=phone",
                               "KITE_LUA_JIT=off"}));
        ASSERT_TRUE(app.waitForText("[LUA-print] ready")) << app.out() << app.err();
        std::unique_ptr<XEventSender> window = XEventSender::connect(server.display(), "Kite");
        ASSERT_NE(nullptr, window) << "no window named Kite on " << server.display();
        window->click(240, 160);
        ASSERT_TRUE(app.waitForText("[LUA-print] touch began")) << app.out() << app.err();
        app.sendSignal(signalNumber);
        EXPECT_EQ(0, app.finish(10000)) << app.out() << app.err();
        EXPECT_NE(std::string::npos, app.out().find("interrupted")) << app.out();
        EXPECT_NE(std::string::npos, app.out().find("[LUA-print] touch event at exit: false\n")) << app.out();
        EXPECT_NE(std::string::npos, app.out().find("[LUA-print] touch event at cleanup: false\n")) << app.out();
        EXPECT_EQ(std::string::npos, app.err().find("runtime error:")) << app.err();
        EXPECT_EQ(std::string::npos, app.err().find("ERROR: AddressSanitizer")) << app.err();
    }
}

} // namespace
} // namespace test
} // namespace kite
