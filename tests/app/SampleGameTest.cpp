// The bundled sample game: kite-app runs it headless with fixed steps and
// the screenshots show its title screen where the script puts it, moved by
// its actions, and its resident size stays flat over a long run of the play
// screen; and its scripts, run in this process on a test view, show the
// title in a TrueType font and fade into the play screen on Play, set the
// sounds from the settings panel, drop crates on a touch that land on the
// ground and on each other and are counted, move the kites and clouds along
// their chained actions, tug a kite that is touched, and pause the game
// (still and grey under the pause panel) from the pause button and the back
// key; the walker walks on the ground with footsteps and swaps its hand's
// item, and the title starts the tune.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/bones/engine/KiteFactory.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/director/Director.h"
#include "kite/platform/GLView.h"
#include "kite/platform/Image.h"
#include "kite/platform/linux/FileUtilsLinux.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TestGLView.h"

namespace kite {
namespace test {

namespace {

using SampleGamePixel = std::array<int, 3>;

// What the sample's images look like in the middle of a shape.
bool isSky(const SampleGamePixel& p)
{
    return p[0] <= 80 && p[1] <= 50 && p[2] >= 55 && p[2] <= 95;
}
bool isKite(const SampleGamePixel& p)
{
    return p[0] >= 140 && p[2] <= 70;
}
bool isSunCore(const SampleGamePixel& p)
{
    return p[0] >= 240 && p[1] >= 220 && p[2] >= 140 && p[2] <= 200;
}

// A screenshot of the 480 x 320 view, read at scene points (y up).
class Screenshot
{
public:
    explicit Screenshot(const std::string& path)
    {
        _image = new Image();
        _loaded = _image->initWithImageFile(path) && _image->getWidth() == 480 && _image->getHeight() == 320;
    }
    ~Screenshot() { _image->release(); }
    bool loaded() const { return _loaded; }
    SampleGamePixel at(int x, int y) const
    {
        const int bytes = _image->hasAlpha() ? 4 : 3;
        const unsigned char* p = _image->getData() + ((319 - y) * 480 + x) * bytes;
        return {p[0], p[1], p[2]};
    }

private:
    Image* _image = nullptr;
    bool _loaded = false;
};

std::string show(const SampleGamePixel& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

} // namespace

TEST(SampleGame, KiteAppShowsTheTitleScreenMovedByItsActions)
{
    // With fixed steps frame n shows the screen (n - 1) / 60 s after it
    // began: frame 1 where the script places everything, frame 61 one second
    // on, when the kite beside the title has risen ten points of its bob.
    struct Expected
    {
        int x, y;
        bool (*looks)(const SampleGamePixel&);
        const char* what;
    };
    const struct
    {
        int frames;
        std::vector<Expected> points;
    } shots[] = {
        {1,
         {{410, 258, isSunCore, "sun"},
          {76, 128, isKite, "kite at its place"},
          {76, 100, isKite, "kite's lower tip"},
          {240, 40, isSky, "sky below the buttons"},
          {30, 290, isSky, "sky"}}},
        {61,
         {{410, 258, isSunCore, "sun, turned on its centre"},
          {76, 140, isKite, "kite risen"},
          {76, 100, isSky, "sky under the risen kite"}}},
    };
    TempFolder documents;
    for (const auto& shot : shots) {
        SCOPED_TRACE("frame " + std::to_string(shot.frames));
        const std::string picture = documents.path() + "/frame" + std::to_string(shot.frames) + ".png";
        AppRun run = runApp({"--documents", documents.path(), "--frames", std::to_string(shot.frames), "--fixed-dt",
                             "--screenshot", picture});
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find("kite-app: " + std::to_string(shot.frames) + " frames drawn"))
            << run.out;
        Screenshot screenshot(picture);
        ASSERT_TRUE(screenshot.loaded()) << picture;
        for (const Expected& point : shot.points) {
            const SampleGamePixel pixel = screenshot.at(point.x, point.y);
            EXPECT_TRUE(point.looks(pixel)) << point.what << " at " << point.x << ", " << point.y << ": "
                                            << show(pixel);
        }
        // The title's white letters along its middle.
        int white = 0;
        for (int x = 100; x < 380; x += 2) {
            const SampleGamePixel p = screenshot.at(x, 236);
            white += p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
        }
        EXPECT_GT(white, 20) << "white title pixels";
    }
}

// Built in the plain tree only: a sanitizer's own heap bookkeeping grows the
// resident size over the run.
#ifndef KITE_TEST_SANITIZED
// Appended to the sample's own start script: prints the process's resident
// size after every thousandth frame drawn.
constexpr char kResidentSizeProbe[] = R"lua(
local drawn = 0
kt.Director:getInstance():getEventDispatcher():addCustomEventListener("director_after_draw", function()
    drawn = drawn + 1
    if drawn % 1000 == 0 then
        local status = io.open("/proc/self/status")
        local text = status:read("*a")
        status:close()
        release_print(string.format("rss after frame %d: %s kB", drawn, text:match("VmRSS:%s*(%d+)")))
    end
end)
)lua";

TEST(SampleGame, KiteAppResidentSizeStaysFlatOverTenThousandFrames)
{
    // The sample's scene and pictures, started by its own start script.
    const std::string sample = KITE_TEST_DATA_DIR "/../../samples/game";
    TempFolder bundle;
    TempFolder documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    ASSERT_EQ(0, symlink((sample + "/res").c_str(), (bundle.path() + "/res").c_str()));
    ASSERT_EQ(0, symlink((sample + "/src/game").c_str(), (bundle.path() + "/src/game").c_str()));
    std::ifstream start(sample + "/src/start/main.lua");
    std::ostringstream script;
    script << start.rdbuf();
    ASSERT_FALSE(script.str().empty());
    bundle.write("src/start/main.lua", script.str() + kResidentSizeProbe);

    // llvmpipe with rasteriser threads, as on a player's machine: the tests'
    // own environment has it draw on the calling thread.
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "10000",
                           "--fixed-dt"},
                          {"LP_NUM_THREADS=2", "GALLIUM_DRIVER=llvmpipe"}));
    ASSERT_EQ(0, app.finish(110000)) << app.out() << app.err();

    std::map<int, long> residentKB;
    for (const std::string& line : app.outLines()) {
        const size_t at = line.find("rss after frame ");
        int frame = 0;
        long kb = 0;
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "rss after frame %d: %ld kB", &frame, &kb) == 2)
            residentKB[frame] = kb;
    }
    ASSERT_EQ(1u, residentKB.count(1000)) << app.out();
    ASSERT_EQ(1u, residentKB.count(10000)) << app.out();
    const long early = residentKB[1000];
    const long late = residentKB[10000];
    EXPECT_LE(std::labs(late - early) * 10, early)
        << "resident size after frame 1000: " << early << " kB, after frame 10000: " << late << " kB";
}
#endif

class SampleGameScriptsTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        endDirector();
        // A square view: the 480 x 320 scene is fitted into it with bands
        // above and below.
        _view = TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, GLTestContext::kWidth,
                                   GLTestContext::kHeight);
        Director::getInstance()->setOpenGLView(_view);
        FileUtilsLinux::setBundleRoot(KITE_TEST_DATA_DIR "/../../samples/game");
        _lua = std::make_unique<LuaTestHarness>();
        // The modules the sample's scripts use, as kite-app registers them.
        register_ui_moudle(_lua->state());
        register_all_kite_extension_bones(_lua->state());
        register_all_kite_extension_filter(_lua->state());
    }

    void TearDown() override
    {
        _lua.reset();
        endDirector();
        bones::KiteFactory::destroyInstance();
        FileUtilsLinux::setBundleRoot("");
        GLTestFixture::TearDown();
    }

    static void endDirector()
    {
        Director* director = Director::getInstance();
        director->end();
        static_cast<DisplayLinkDirector*>(director)->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // One frame drawn without moving time on: the scene's clocks move only by
    // stepFrames, so what a frame shows does not depend on how long the
    // machine took between two frames.
    // A frame in real time instead shows what the Director's own clock does
    // (nothing moves while it is paused).
    static void drawFrame(bool inRealTime = false)
    {
        Director::getInstance()->setNextDeltaTimeZero(!inRealTime);
        static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop();
    }

    // Where a scene point is in the view's framebuffer (y up) and in the
    // coordinates a touch on the view comes in (y down).
    Vec2 framebufferPoint(const Vec2& scene) const
    {
        const Rect viewport = _view->getViewPortRect();
        return Vec2(viewport.origin.x + scene.x * _view->getScaleX(), viewport.origin.y + scene.y * _view->getScaleY());
    }
    Vec2 touchPoint(const Vec2& scene) const
    {
        const Vec2 framebuffer = framebufferPoint(scene);
        return Vec2(framebuffer.x, _view->getFrameSize().height - framebuffer.y);
    }
    SampleGamePixel pixelAt(const Vec2& scene) const
    {
        const Vec2 framebuffer = framebufferPoint(scene);
        auto p = GLTestContext::readPixel(static_cast<int>(framebuffer.x), static_cast<int>(framebuffer.y));
        return {p[0], p[1], p[2]};
    }

    // A finger put on the view at a scene point and lifted.
    void tap(const Vec2& scene)
    {
        const Vec2 touch = touchPoint(scene);
        intptr_t ids[] = {1};
        float xs[] = {touch.x};
        float ys[] = {touch.y};
        _view->handleTouchesBegin(1, ids, xs, ys);
        _view->handleTouchesEnd(1, ids, xs, ys);
    }

    // The back key of the script API (key code 7), pressed and released.
    static void pressBack()
    {
        EventKeyboard down(static_cast<EventKeyboard::KeyCode>(7), true);
        EventKeyboard up(static_cast<EventKeyboard::KeyCode>(7), false);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&down);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&up);
    }

    // A finger put on the view at one scene point, moved to another in ten
    // steps and lifted.
    void drag(const Vec2& from, const Vec2& to)
    {
        intptr_t ids[] = {1};
        const auto move = [&](void (GLView::*handle)(int, intptr_t*, float*, float*), float share) {
            const Vec2 touch = touchPoint(from + (to - from) * share);
            float xs[] = {touch.x};
            float ys[] = {touch.y};
            (_view->*handle)(1, ids, xs, ys);
        };
        move(&GLView::handleTouchesBegin, 0);
        for (int i = 1; i <= 10; ++i)
            move(&GLView::handleTouchesMove, static_cast<float>(i) / 10);
        move(&GLView::handleTouchesEnd, 1);
    }

    // The sounds' cues record what they are asked ("click", "setEffectsOn
    // false", ...) into the list asked instead of playing.
    void recordSounds()
    {
        ASSERT_EQ("", _lua->run(R"lua(
            package.path = 'src/?.lua;' .. package.path
            asked = {}
            local sounds = require('game.sounds')
            for _, cue in ipairs({ 'footstep', 'thud', 'click', 'touch', 'setMusicVolume', 'setEffectsOn' }) do
                sounds[cue] = function(...)
                    local parts = { cue }
                    for _, value in ipairs({ ... }) do parts[#parts + 1] = tostring(value) end
                    asked[#asked + 1] = table.concat(parts, ' ')
                end
            end
            -- The last thing the cue was asked, nil when it was not.
            function last(cue)
                for i = #asked, 1, -1 do
                    if asked[i]:sub(1, #cue) == cue then return asked[i] end
                end
            end
        )lua"));
    }

    // The play screen in place of the title screen (without the fade):
    // play and state (play.current) are Lua globals.
    void openPlayScreen()
    {
        ASSERT_EQ("", _lua->run(R"lua(
            package.path = 'src/?.lua;' .. package.path
            play = require('game.play')
            require('game.title').show()
        )lua"));
        drawFrame();
        ASSERT_EQ("", _lua->run("kt.Director:getInstance():replaceScene(play.create()); state = play.current"));
        drawFrame();
        ASSERT_EQ("true", _lua->eval("kt.Director:getInstance():getRunningScene() == state.screen"));
    }

    // The title's fade into the play screen, run to its end.
    void finishFade()
    {
        _lua->stepFrames(40);
        drawFrame();
        drawFrame();
    }

    // A tap on the widget of the running screen's tree with that name.
    void tapWidget(const std::string& name)
    {
        const std::string place = _lua->eval(R"lua((function()
            local function find(node)
                for _, child in ipairs(node:getChildren()) do
                    if child:getName() == ')lua" + name + R"lua(' then return child end
                    local found = find(child)
                    if found then return found end
                end
            end
            local widget = find(kt.Director:getInstance():getRunningScene())
            local size = widget:getContentSize()
            local p = widget:convertToWorldSpace({ x = size.width / 2, y = size.height / 2 })
            return p.x .. ' ' .. p.y
        end)())lua");
        std::istringstream words(place);
        float x = 0, y = 0;
        ASSERT_TRUE(static_cast<bool>(words >> x >> y)) << name << ": " << place;
        tap(Vec2(x, y));
    }

    TestGLView* _view = nullptr;
    std::unique_ptr<LuaTestHarness> _lua;
};

// The title screen: its name in a TrueType font, and Play fades into the
// play screen.
TEST_F(SampleGameScriptsTest, TheTitleShowsItsNameAndPlayFadesIntoThePlayScreen)
{
    ASSERT_EQ("", _lua->run(R"lua(
        package.path = 'src/?.lua;' .. package.path
        title = require('game.title')
        first = title.show()
        name = first:getChildByName('title')
    )lua"));
    drawFrame();
    EXPECT_EQ("ktui.Text Kite Meadow 1", _lua->eval("tolua.type(name) .. ' ' .. name:getString() .. ' ' .. name:getType()"))
        << "a TrueType text";
    int white = 0;
    for (int x = 100; x < 380; x += 2) {
        const SampleGamePixel p = pixelAt(Vec2(static_cast<float>(x), 236));
        white += p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
    }
    EXPECT_GT(white, 20) << "white title pixels along its middle";

    tap(Vec2(std::stof(_lua->eval("title.PLAY_PLACE.x")), std::stof(_lua->eval("title.PLAY_PLACE.y"))));
    drawFrame();
    EXPECT_TRUE(_lua->logContains("play screen chosen"));
    EXPECT_EQ("kt.TransitionFade", _lua->eval("tolua.type(kt.Director:getInstance():getRunningScene())"));
    finishFade();
    ASSERT_EQ("true", _lua->eval("kt.Director:getInstance():getRunningScene() == require('game.play').current.screen"));
    EXPECT_EQ("Crates: 0", _lua->eval("require('game.play').current.score:getString()"));
}

// The settings panel, from the title's Settings button: the check box turns
// the effects off and on, the slider sets the music's volume, and Close
// takes the panel away; each choice goes to the sounds at once.
TEST_F(SampleGameScriptsTest, TheSettingsPanelSetsTheEffectsAndTheMusicVolume)
{
    recordSounds();
    ASSERT_EQ("", _lua->run(R"lua(
        title = require('game.title')
        settings = require('game.settings')
        first = title.show()
    )lua"));
    drawFrame();
    tap(Vec2(std::stof(_lua->eval("title.SETTINGS_PLACE.x")), std::stof(_lua->eval("title.SETTINGS_PLACE.y"))));
    drawFrame();
    ASSERT_EQ("ktui.Layout", _lua->eval("tolua.type(first:getChildByName('settings panel'))"));
    ASSERT_EQ("", _lua->run(R"lua(
        function find(node, name)
            for _, child in ipairs(node:getChildren()) do
                if child:getName() == name then return child end
                local found = find(child, name)
                if found then return found end
            end
        end
        function place(name, share)
            local widget = find(first:getChildByName('settings panel'), name)
            local size = widget:getContentSize()
            local p = widget:convertToWorldSpace({ x = size.width * share, y = size.height / 2 })
            return p.x .. ' ' .. p.y
        end
        asked = {}
    )lua"));
    const auto point = [&](const std::string& name, double share) {
        std::istringstream words(_lua->eval("place('" + name + "', " + std::to_string(share) + ")"));
        float x = 0, y = 0;
        words >> x >> y;
        return Vec2(x, y);
    };
    tap(point("sound effects", 0.5));
    drawFrame();
    EXPECT_EQ("false setEffectsOn false", _lua->eval("tostring(settings.effectsOn) .. ' ' .. last('setEffectsOn')"));
    tap(point("sound effects", 0.5));
    drawFrame();
    EXPECT_EQ("true setEffectsOn true", _lua->eval("tostring(settings.effectsOn) .. ' ' .. last('setEffectsOn')"));
    // The ball dragged from where it stands (80 %) to a quarter along.
    drag(point("music volume", 0.8), point("music volume", 0.25));
    drawFrame();
    const int percent = std::stoi(_lua->eval("settings.musicPercent"));
    EXPECT_NEAR(25, percent, 3);
    EXPECT_EQ("setMusicVolume " + _lua->eval("settings.musicPercent / 100"), _lua->eval("last('setMusicVolume')"));

    tap(point("close", 0.5));
    drawFrame();
    EXPECT_EQ("click", _lua->eval("asked[#asked]"));
    EXPECT_EQ("nil", _lua->eval("tostring(first:getChildByName('settings panel'))"));
    EXPECT_TRUE(_lua->logContains("settings closed"));
}

// A touch on the sky bursts into sparkles and drops a crate from above the
// top edge; the world moves with the scheduler's time only, so the crate
// falls as the frames step (its node follows its body as a frame is drawn)
// and lands on the ground's top edge, and the score counts it.
TEST_F(SampleGameScriptsTest, ATouchOnTheSkyBurstsAndDropsACrateThatLandsAndCounts)
{
    recordSounds();
    openPlayScreen();
    ASSERT_EQ("0", _lua->eval("#state.crates"));
    tap(Vec2(200, 280));
    drawFrame();
    ASSERT_EQ("1", _lua->eval("#state.crates"));
    EXPECT_EQ("touch", _lua->eval("last('touch')")) << "the touch sounds";
    EXPECT_EQ("1", _lua->eval("state.world:getChildByName('sparkles'):getChildrenCount()")) << "sparkles burst";
    ASSERT_EQ("", _lua->run(R"lua(
        crate = state.crates[1].node
        top = crate:getPositionY()
    )lua"));
    drawFrame();
    EXPECT_EQ("true", _lua->eval("crate:getPositionY() == top and top > play.HEIGHT")) << "a frame without time";
    _lua->stepFrames(30);
    drawFrame();
    EXPECT_EQ("true", _lua->eval("crate:getPositionY() < top")) << "falling";
    EXPECT_EQ("0 Crates: 0", _lua->eval("state.landed .. ' ' .. state.score:getString()"));
    _lua->stepFrames(600);
    drawFrame();
    EXPECT_EQ("true", _lua->eval("math.abs(crate:getPositionY() - state.groundTop - play.CRATE_SIZE / 2) < 2"))
        << "at rest on the ground: " << _lua->eval("crate:getPositionY()");
    EXPECT_EQ("1 Crates: 1", _lua->eval("state.landed .. ' ' .. state.score:getString()"));
    EXPECT_EQ("thud", _lua->eval("last('thud')")) << "the landing sounds";
    EXPECT_EQ("true", _lua->eval("crate:getPhysicsBody():getWorld() == state.screen:getPhysicsWorld()"));

    // A second crate at the same place lands on the first.
    tap(Vec2(200, 280));
    drawFrame();
    _lua->stepFrames(600);
    drawFrame();
    EXPECT_EQ("true", _lua->eval("state.crates[2].node:getPositionY() > crate:getPositionY() + play.CRATE_SIZE / 2"))
        << "on top: " << _lua->eval("state.crates[2].node:getPositionY()");
    EXPECT_EQ("2 Crates: 2", _lua->eval("state.landed .. ' ' .. state.score:getString()"));
    // At most MAX_CRATES stay: the oldest go.
    for (int i = 0; i < 30; ++i)
        tap(Vec2(40.0f + 13.0f * static_cast<float>(i), 280));
    drawFrame();
    EXPECT_EQ(_lua->eval("play.MAX_CRATES"), _lua->eval("#state.crates"));
}

TEST_F(SampleGameScriptsTest, KitesAndCloudsFollowTheirSequencesAndSpawns)
{
    openPlayScreen();
    ASSERT_EQ("", _lua->run(R"(
        cloud, kite, slowKite = state.clouds[1], state.kites[1], state.kites[2]
        local function round(v) return math.floor(v + 0.5) end
        function place(node) return string.format('%d %d %d', round(node:getPositionX()), round(node:getPositionY()), round(node:getRotation())) end
    )"));
    drawFrame();
    // The actions' first step starts them; from there on each step is a
    // quarter of a second.
    _lua->stepFrames(1, 0);
    const struct
    {
        int steps;
        const char* expression;
        const char* expected;
    } rows[] = {
        {0, "place(kite) .. ', ' .. place(cloud)", "100 180 0, 60 276 0"},
        // A quarter swing: the first kite is out to the right, tilted, and
        // back on its height after one bob; the cloud has drifted 24 points.
        {4, "place(kite) .. ', ' .. place(cloud)", "140 180 -12, 84 276 0"},
        {1, "place(slowKite)", "270 130 -12"},
        {3, "place(kite)", "100 180 0"},
        {2, "place(kite)", "72 188 8"},
        {2, "place(kite)", "60 180 12"},
        {4, "place(kite)", "100 180 0"},
        // Near the right edge at 19.75 s; at 20 s the cloud is put back beyond
        // the left one and drifts on to its start, which it reaches at 25 s,
        // and goes round again.
        {63, "place(cloud)", "534 276 0"},
        {11, "place(cloud)", "0 276 0"},
        {10, "place(cloud)", "60 276 0"},
        {20, "place(cloud) .. ', ' .. place(kite)", "180 276 0, 100 180 0"},
    };
    int steps = 0;
    for (const auto& row : rows) {
        _lua->stepFrames(row.steps, 0.25f);
        steps += row.steps;
        EXPECT_EQ(row.expected, _lua->eval(row.expression)) << row.expression << " after " << steps << " steps";
    }
}

// A touch on a kite tugs it (and drops no crate). The pause button and the
// back key pause the game: the world stops and is shown still and grey
// through the grey filter under the pause panel; Resume, or the back key
// again, sets it going (and closes the settings opened from the pause panel).
TEST_F(SampleGameScriptsTest, ATouchOnAKiteTugsItAndPausingStopsAndGreysTheWorld)
{
    openPlayScreen();
    ASSERT_EQ("", _lua->run("kite = state.kites[1]"));
    ASSERT_EQ("1", _lua->eval("kite:getScale()"));
    tap(Vec2(std::stof(_lua->eval("kite:getPositionX()")), std::stof(_lua->eval("kite:getPositionY()"))));
    drawFrame();
    EXPECT_TRUE(_lua->logContains("kite 1 tugged"));
    EXPECT_EQ("0", _lua->eval("#state.crates"));
    _lua->stepFrames(30);
    EXPECT_EQ("1.5", _lua->eval("kite:getScale()"));

    const Vec2 sky(240, 290);
    const SampleGamePixel before = pixelAt(sky);
    ASSERT_TRUE(isSky(before)) << show(before);
    const struct
    {
        const char* how;
        std::function<void()> pause, resume;
    } ways[] = {
        {"pause button and Resume", [&] { tapWidget("pause"); }, [&] { tapWidget("resume"); }},
        {"back key", pressBack, pressBack},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        _lua->clearLog();
        way.pause();
        drawFrame();
        ASSERT_TRUE(_lua->logContains("game paused"));
        EXPECT_EQ("true false kt.GrayFilter", _lua->eval("tostring(state.paused) .. ' ' .. tostring(state.world:isVisible()) "
                                                         ".. ' ' .. tolua.type(state.greyed:getChildren()[2]:getFilter())"));
        EXPECT_EQ("ktui.Layout", _lua->eval("tolua.type(state.screen:getChildByName('pause panel'))"));
        drawFrame();
        const SampleGamePixel grey = pixelAt(sky);
        EXPECT_LE(std::max({grey[0], grey[1], grey[2]}) - std::min({grey[0], grey[1], grey[2]}), 2)
            << "the sky greyed: " << show(grey);
        const std::string place = _lua->eval("kite:getPositionX() .. ' ' .. state.walker:getPositionX()");
        _lua->stepFrames(30);
        EXPECT_EQ(place, _lua->eval("kite:getPositionX() .. ' ' .. state.walker:getPositionX()")) << "the world stood still";

        way.resume();
        drawFrame();
        EXPECT_TRUE(_lua->logContains("game resumed"));
        EXPECT_EQ("false true nil", _lua->eval("tostring(state.paused) .. ' ' .. tostring(state.world:isVisible()) .. ' ' "
                                               ".. tostring(state.screen:getChildByName('pause panel'))"));
        _lua->stepFrames(30);
        EXPECT_NE(place, _lua->eval("kite:getPositionX() .. ' ' .. state.walker:getPositionX()")) << "the world moves on";
        drawFrame();
        EXPECT_TRUE(isSky(pixelAt(sky))) << show(pixelAt(sky));
    }

    // The pause panel's Settings opens the settings panel over it; the back
    // key resumes the game from there, and both panels go.
    pressBack();
    drawFrame();
    tapWidget("settings");
    drawFrame();
    ASSERT_EQ("ktui.Layout", _lua->eval("tolua.type(state.screen:getChildByName('settings panel'))"));
    pressBack();
    drawFrame();
    EXPECT_EQ("false nil nil", _lua->eval("tostring(state.paused) .. ' ' .. tostring(state.screen:getChildByName('pause panel')) "
                                          ".. ' ' .. tostring(state.screen:getChildByName('settings panel'))"));
}

// The walker stands on the ground's top edge and walks along it; each of
// its footsteps sounds, and every few seconds it swaps what its hand holds.
TEST_F(SampleGameScriptsTest, TheWalkerWalksOnTheGroundWithFootstepsAndSwapsItsHandItem)
{
    recordSounds();
    openPlayScreen();
    ASSERT_EQ("", _lua->run("walker = state.walker; startX = walker:getPositionX(); hand = walker:getKTSlot('hand')"));
    EXPECT_EQ("true", _lua->eval("walker:getPositionY() == state.groundTop and startX == play.WALKER_X"));
    EXPECT_EQ("0", _lua->eval("hand:getDisplayIndex()"));
    _lua->stepFrames(60);
    drawFrame();
    EXPECT_EQ("true", _lua->eval("walker:getPositionX() > startX and walker:getPositionY() == state.groundTop"))
        << _lua->eval("walker:getPositionX() .. ' ' .. walker:getPositionY()");
    EXPECT_EQ("footstep", _lua->eval("last('footstep')")) << "a footstep sounded";
    _lua->stepFrames(60 * std::stoi(_lua->eval("play.SWAP_SECONDS")) - 60 + 2);
    EXPECT_EQ("1", _lua->eval("hand:getDisplayIndex()")) << "the other item in its hand";
}

// The sounds module is the sample's one way to the audio engine: a recorder
// put in its place hears the title start the looping tune at the settings'
// volume, and a touch on the play screen's sky play the chime; the files are
// in the bundle, where the engine looks for them.
TEST_F(SampleGameScriptsTest, TheTitleStartsTheTuneAndATouchPlaysTheChime)
{
    ASSERT_EQ("", _lua->run(R"lua(
        package.path = 'src/?.lua;' .. package.path
        engineAsked = {}
        local recorder = setmetatable({}, { __index = function(_, name)
            return function(_, ...)
                local parts = { name }
                for _, value in ipairs({ ... }) do parts[#parts + 1] = tostring(value) end
                engineAsked[#engineAsked + 1] = table.concat(parts, " ")
            end
        end })
        require('game.sounds').engine = function() return recorder end
    )lua"));
    openPlayScreen();
    EXPECT_EQ("playMusic res/sounds/music.wav true|setMusicVolume 0.8", _lua->eval("table.concat(engineAsked, '|')"));
    tap(Vec2(200, 280));
    drawFrame();
    EXPECT_EQ("playEffect res/sounds/touch.wav", _lua->eval("engineAsked[#engineAsked]"));
    for (const char* file : {"music", "touch", "footstep", "thud", "click"})
        EXPECT_EQ("true", _lua->eval(std::string("tostring(kt.FileUtils:getInstance():isFileExist('res/sounds/") + file +
                                     ".wav'))"))
            << file;
}

} // namespace test
} // namespace kite
