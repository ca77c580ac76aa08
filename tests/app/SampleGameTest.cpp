// The bundled sample game: kite-app runs it headless with fixed steps and
// the screenshots show its scene where the script puts it, moved by its
// actions, and its resident size stays flat over a
// long run; and its scripts, run in this process on a test view, light a
// star where a touch lands, move the kites and clouds along their chained
// actions, tug a kite that is touched, pause and resume the game on the
// back key, show a TrueType title and a button that restarts the scene, and
// ask for their music and the touch chime.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
bool isCloud(const SampleGamePixel& p)
{
    return p[0] >= 240 && p[1] >= 240 && p[2] >= 240;
}
bool isSunCore(const SampleGamePixel& p)
{
    return p[0] >= 240 && p[1] >= 220 && p[2] >= 140 && p[2] <= 200;
}
bool isStar(const SampleGamePixel& p)
{
    return p[0] >= 240 && p[1] >= 220;
}
bool isWalker(const SampleGamePixel& p)
{
    return p[0] <= 80 && p[1] >= 170 && p[2] <= 120;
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

TEST(SampleGame, KiteAppShowsTheSceneMovedByItsActions)
{
    // With fixed steps frame n shows the scene (n - 1) / 60 s after it began:
    // frame 1 where the script places everything, frame 61 one second on,
    // when the first kite has swayed its full 40 points to the right and the
    // clouds have drifted 24 points.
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
         {{420, 262, isSunCore, "sun"},
          {100, 180, isKite, "first kite at its place"},
          {60, 276, isCloud, "first cloud at its start"},
          {30, 276, isCloud, "first cloud's left side"},
          {140, 180, isSky, "sky right of the first kite"},
          {40, 34, isWalker, "walker at its place (low on its body, below the arm)"},
          {120, 60, isSky, "sky"}}},
        {61,
         {{420, 262, isSunCore, "sun, turned on its centre"},
          {140, 180, isKite, "first kite swayed right"},
          {100, 180, isSky, "sky where the first kite was"},
          {84, 276, isCloud, "first cloud drifted"},
          {30, 276, isSky, "sky the first cloud left"}}},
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
        register_all_kite_extension_bones(_lua->state());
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

    TestGLView* _view = nullptr;
    std::unique_ptr<LuaTestHarness> _lua;
};

TEST_F(SampleGameScriptsTest, ATouchLightsAStarWhereItLands)
{
    ASSERT_EQ("", _lua->run("package.path = 'src/?.lua;' .. package.path; require('game.scene').start()"));
    drawFrame();
    const Vec2 target(120, 80); // open sky below the kites
    ASSERT_TRUE(isSky(pixelAt(target))) << show(pixelAt(target));

    tap(target);
    drawFrame();
    EXPECT_TRUE(isStar(pixelAt(target))) << show(pixelAt(target));
    // The star's call-function action ran in that frame with its data.
    EXPECT_TRUE(_lua->logContains("star 1 lit at 120, 80"));
}

TEST_F(SampleGameScriptsTest, TheWalkerWalksToAndFroAndSaysSo)
{
    ASSERT_EQ("", _lua->run("package.path = 'src/?.lua;' .. package.path; require('game.scene').start()"));
    drawFrame();
    const Vec2 start(40, 34); // low on the body, below the swinging arm
    const Vec2 halfWay(80, 34);
    EXPECT_TRUE(isWalker(pixelAt(start))) << show(pixelAt(start));
    EXPECT_FALSE(isWalker(pixelAt(halfWay))) << show(pixelAt(halfWay));
    // Half a second on the walk has carried it 40 points to the right.
    _lua->stepFrames(30);
    drawFrame();
    EXPECT_FALSE(isWalker(pixelAt(start))) << show(pixelAt(start));
    EXPECT_TRUE(isWalker(pixelAt(halfWay))) << show(pixelAt(halfWay));
    _lua->stepFrames(31);
    EXPECT_TRUE(_lua->logContains("walker step"));
    EXPECT_TRUE(_lua->logContains("walker stride"));
    EXPECT_TRUE(_lua->logContains("walker walked 1 times (walk)"));
}

TEST_F(SampleGameScriptsTest, KitesAndCloudsFollowTheirSequencesAndSpawns)
{
    // The scene's children: its camera, then in the order the script adds
    // them the sky, the sun, the two clouds, the three kites.
    ASSERT_EQ("", _lua->run(R"(
        package.path = 'src/?.lua;' .. package.path
        local children = require('game.scene').start():getChildren()
        cloud, kite, slowKite = children[4], children[6], children[7]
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

TEST_F(SampleGameScriptsTest, ATouchOnAKiteTugsItAndTheBackKeyPausesTheGame)
{
    ASSERT_EQ("", _lua->run("package.path = 'src/?.lua;' .. package.path; require('game.scene').start()"));
    drawFrame();
    // The first kite: the sprite swaying about its place.
    ASSERT_EQ("", _lua->run(R"lua(
        for _, node in ipairs(kt.Director:getInstance():getRunningScene():getChildren()) do
            if math.abs(node:getPositionX() - 100) < 45 and math.abs(node:getPositionY() - 180) < 10 then
                kite = node
            end
        end
    )lua"));
    ASSERT_EQ("1", _lua->eval("kite:getScale()"));

    // On the first kite, where it flies now: the play layer claims the
    // touch, so no star is lit, and the kite grows over the next frames.
    tap(Vec2(std::stof(_lua->eval("kite:getPositionX()")), std::stof(_lua->eval("kite:getPositionY()"))));
    drawFrame();
    EXPECT_TRUE(_lua->logContains("kite 1 tugged"));
    EXPECT_FALSE(_lua->logContains("star 1 lit"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (_lua->eval("kite:getScale()") != "1.5" && std::chrono::steady_clock::now() < deadline) {
        _lua->stepFrames(1);
        drawFrame();
    }
    EXPECT_EQ("1.5", _lua->eval("kite:getScale()"));

    // The back key pauses: the kites stop; again, and they fly on.
    pressBack();
    EXPECT_TRUE(_lua->logContains("game paused"));
    EXPECT_TRUE(Director::getInstance()->isPaused());
    const std::string before = _lua->eval("kite:getPositionX()");
    for (int i = 0; i < 5; ++i)
        drawFrame(true);
    EXPECT_EQ(before, _lua->eval("kite:getPositionX()"));
    pressBack();
    EXPECT_TRUE(_lua->logContains("game resumed"));
    EXPECT_FALSE(Director::getInstance()->isPaused());
}

// With module "ktui" registered, as kite-app does, the scene shows a title
// in a TrueType font and a button that starts the scene again.
TEST_F(SampleGameScriptsTest, TheTitleAndTheRestartButtonWork)
{
    ASSERT_EQ(1, register_ui_moudle(_lua->state()));
    ASSERT_EQ("", _lua->run(R"lua(
        package.path = 'src/?.lua;' .. package.path
        hud = require('game.hud')
        first = require('game.scene').start()
        title, button = first:getChildByName('title'), first:getChildByName('restart')
    )lua"));
    drawFrame();
    EXPECT_EQ("ktui.Text Kite sample game 1", _lua->eval("tolua.type(title) .. ' ' .. title:getString() .. ' ' .. title:getType()"))
        << "a TrueType text";
    EXPECT_EQ("ktui.Button Restart", _lua->eval("tolua.type(button) .. ' ' .. button:getTitleText()"));
    // The title's white letters are drawn where it stands.
    int white = 0;
    for (int x = 14; x < 150; x += 2) {
        const SampleGamePixel p = pixelAt(Vec2(static_cast<float>(x), 18));
        white += p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
    }
    EXPECT_GT(white, 3) << "white title pixels along its base line";

    const Vec2 place(std::stof(_lua->eval("hud.BUTTON_PLACE.x")), std::stof(_lua->eval("hud.BUTTON_PLACE.y")));
    tap(place);
    drawFrame();
    EXPECT_TRUE(_lua->logContains("scene restarted"));
    EXPECT_FALSE(_lua->logContains("star 1 lit")) << "the button took the touch";
    ASSERT_EQ("true", _lua->eval("kt.Director:getInstance():getRunningScene() ~= first"));
    EXPECT_EQ("ktui.Button", _lua->eval("tolua.type(kt.Director:getInstance():getRunningScene():getChildByName('restart'))"))
        << "the new scene has its own button";
}

// The sounds module is the sample's one way to the audio engine: a recorder
// put in its place hears what the scene asks for.
TEST_F(SampleGameScriptsTest, TheSceneStartsItsMusicAndATouchPlaysTheChime)
{
    ASSERT_EQ("", _lua->run(R"lua(
        package.path = 'src/?.lua;' .. package.path
        asked = {}
        local recorder = setmetatable({}, { __index = function(_, name)
            return function(_, ...)
                local parts = { name }
                for _, value in ipairs({ ... }) do parts[#parts + 1] = tostring(value) end
                asked[#asked + 1] = table.concat(parts, " ")
            end
        end })
        require('game.sounds').engine = function() return recorder end
        require('game.scene').start()
    )lua"));
    drawFrame();
    EXPECT_EQ("playMusic res/sounds/music.wav true", _lua->eval("table.concat(asked, '|')"));
    tap(Vec2(120, 80));
    drawFrame();
    EXPECT_EQ("playMusic res/sounds/music.wav true|playEffect res/sounds/touch.wav",
              _lua->eval("table.concat(asked, '|')"));
    // The files are in the bundle, where the engine looks for them.
    EXPECT_EQ("true true", _lua->eval("tostring(kt.FileUtils:getInstance():isFileExist('res/sounds/music.wav')) .. ' ' "
                                      ".. tostring(kt.FileUtils:getInstance():isFileExist('res/sounds/touch.wav'))"));
}

// A touch on the sky drops crates from above the top edge; the scene's world
// moves with the scheduler's time only, so they fall as the frames step and
// come to rest on the ground.
TEST_F(SampleGameScriptsTest, ATouchOnTheSkyDropsCratesThatFallToTheGround)
{
    ASSERT_EQ("", _lua->run("package.path = 'src/?.lua;' .. package.path; scene = require('game.scene'); scene.start()"));
    drawFrame();
    EXPECT_EQ("0", _lua->eval("#scene.crates"));
    tap(Vec2(120, 80));
    drawFrame();
    ASSERT_EQ("3", _lua->eval("#scene.crates"));
    ASSERT_EQ("", _lua->run(R"lua(
        function heights()
            local out = {}
            for i, crate in ipairs(scene.crates) do out[i] = crate:getPositionY() end
            return out
        end
        start = heights()
        function all(test)
            for i, y in ipairs(heights()) do if not test(y, start[i]) then return false end end
            return true
        end
    )lua"));
    // A frame drawn without time moves nothing.
    drawFrame();
    EXPECT_EQ("true", _lua->eval("all(function(y, y0) return y == y0 and y > scene.HEIGHT end)"));
    _lua->stepFrames(30);
    drawFrame();
    EXPECT_EQ("true", _lua->eval("all(function(y, y0) return y < y0 end)")) << "falling";
    _lua->stepFrames(600);
    drawFrame();
    EXPECT_EQ("true", _lua->eval("all(function(y) return math.abs(y - scene.CRATE_SIZE / 2) < 2 end)"))
        << "at rest on the ground: " << _lua->eval("table.concat(heights(), ' ')");
    EXPECT_EQ("true", _lua->eval("scene.crates[1]:getPhysicsBody():getWorld() == "
                                 "kt.Director:getInstance():getRunningScene():getPhysicsWorld()"));
    // At most MAX_CRATES stay: the oldest go.
    for (int i = 0; i < 5; ++i)
        tap(Vec2(60.0f + 40.0f * static_cast<float>(i), 80));
    drawFrame();
    EXPECT_EQ("12", _lua->eval("#scene.crates"));
}

} // namespace test
} // namespace kite
