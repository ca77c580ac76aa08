// The sample game's assets, made by its own tools (samples/game/tools/) into a
// bundle as the scenario suite makes them, and used through kite-app by the
// game's own modules (game.character, game.sounds, game.sparkles): the tools
// write exactly the committed files, and the map, the hero, the score font,
// the sounds and the sparkle burst load and behave as the screens use them.

#include <gtest/gtest.h>

#include "kite/platform/Image.h"
#include "tests/app/AppProcess.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace test {

namespace {

const std::string kSampleAssetsGame = KITE_TEST_DATA_DIR "/../../samples/game";

// Each tool, the folder of res/ it writes, and the files it writes there.
const struct
{
    const char* tool;
    const char* folder;
    std::vector<std::string> files;
} kSampleAssetsTools[] = {
    {"make_images.py", "images", {"kite.png", "sky.png", "sun.png", "cloud.png", "leaf.png", "crate.png", "button.png", "button-pressed.png",
                                 "check-box.png", "check-box-tick.png", "slider-track.png", "slider-bar.png", "slider-ball.png"}},
    {"make_map.py", "map", {"meadow.tmx", "meadow-tiles.png"}},
    {"make_character.py", "bones/hero", {"skeleton.xml", "texture.xml", "texture.png"}},
    {"make_sounds.py", "sounds", {"music.wav", "touch.wav", "footstep.wav", "thud.wav", "click.wav"}},
    {"make_font.py", "fonts", {"score.fnt", "score.png"}},
    {"make_sparkles.py", "particles3d/sparkle", {"scripts/sparkle.particle", "materials/sparkle.material", "textures/sparkle.png"}},
};

std::string sampleAssetsRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs every tool into the bundle's res/ and copies in the game's asset
// modules and a start script. False when a tool fails.
bool sampleAssetsBundle(const TempFolder& bundle, const std::string& startScript)
{
    for (const auto& row : kSampleAssetsTools) {
        const std::string command = "python3 '" + kSampleAssetsGame + "/tools/" + row.tool + "' '" + bundle.path()
            + "/res/" + row.folder + "' > /dev/null";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    for (const char* module : {"character", "sounds", "sparkles"})
        bundle.copy(std::string("src/game/") + module + ".lua", kSampleAssetsGame + "/src/game/" + module + ".lua");
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", startScript);
    return true;
}

// What the bundle's start script printed after "[LUA-print] key ", or
// "(not printed)".
std::string sampleAssetsPrinted(const AppRun& run, const std::string& key)
{
    const int line = lineIndex(run.lines, "[LUA-print] " + key + " ");
    if (line < 0)
        return "(not printed)";
    const std::string& text = run.lines[line];
    return text.substr(text.find("[LUA-print] " + key + " ") + key.size() + 13);
}

// Runs the bundle for the frames and expects each key's printed value.
void sampleAssetsExpectPrinted(const TempFolder& bundle, int frames,
                               const std::vector<std::pair<std::string, std::string>>& expected)
{
    TempFolder documents;
    AppRun run = runApp(
        {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", std::to_string(frames), "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    for (const auto& row : expected)
        EXPECT_EQ(row.second, sampleAssetsPrinted(run, row.first)) << row.first << "\n"
                                                                   << run.out;
}

// The scene of the checks: the sky stretched over the view and the meadow's
// map, in the 480 x 320 design size.
const char* const kSampleAssetsScene = R"(
package.path = "src/?.lua;" .. package.path
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local root = kt.Scene:create()
local sky = kt.Sprite:create("res/images/sky.png")
sky:setPosition(240, 160)
sky:setScaleX(15)
sky:setScaleY(10)
root:addChild(sky)
local map = kt.TMXTiledMap:create("res/map/meadow.tmx")
root:addChild(map)
director:runWithScene(root)
-- at[n] runs in the n-th frame's update, everyFrame's functions in each.
local frames, at, everyFrame = 0, {}, {}
root:scheduleUpdateWithPriorityLua(function()
    frames = frames + 1
    for _, run in ipairs(everyFrame) do run() end
    if at[frames] then at[frames]() end
end, 0)
)";

} // namespace

TEST(SampleGameAssets, TheToolsWriteTheCommittedAssetsByteForByte)
{
    TempFolder bundle;
    ASSERT_TRUE(sampleAssetsBundle(bundle, ""));
    for (const auto& row : kSampleAssetsTools) {
        for (const std::string& file : row.files) {
            const std::string relative = std::string(row.folder) + "/" + file;
            const std::string made = sampleAssetsRead(bundle.path() + "/res/" + relative);
            EXPECT_FALSE(made.empty()) << row.tool << " did not write " << relative;
            EXPECT_TRUE(made == sampleAssetsRead(kSampleAssetsGame + "/res/" + relative))
                << "res/" << relative << " differs from what " << row.tool << " writes: run the tool";
        }
    }
}

TEST(SampleGameAssets, TheMapFontAndSoundsLoadAsTheScreensUseThem)
{
    TempFolder bundle;
    ASSERT_TRUE(sampleAssetsBundle(bundle, std::string(kSampleAssetsScene) + R"(
release_print("groundTop " .. tostring(map:getProperty("groundTop")))
local ground, background = map:getLayer("ground"), map:getLayer("background")
local function gid(layer, x, y) return layer:getTileGIDAt({ x = x, y = y }) end
-- Rows count from the top: the bottom three rows are ground, the row above
-- them is not.
local solid = 0
for x = 0, 29 do
    for y = 17, 19 do
        if gid(ground, x, y) ~= 0 then solid = solid + 1 end
    end
end
release_print("ground " .. solid .. " solid, above " .. gid(ground, 0, 16) .. ", hills " .. tostring(gid(background, 17, 12) ~= 0))
local score = kt.Label:createWithBMFont("res/fonts/score.fnt", "Crates: 0123456789")
release_print("score " .. tostring(score ~= nil and score:getContentSize().width > 150))
local sounds = require("game.sounds")
local files = kt.FileUtils:getInstance()
local found = {}
for _, file in ipairs({ sounds.MUSIC, sounds.TOUCH, sounds.FOOTSTEP, sounds.THUD, sounds.CLICK }) do
    found[#found + 1] = tostring(files:isFileExist(file))
end
release_print("sounds " .. table.concat(found, " "))
)"));
    sampleAssetsExpectPrinted(bundle, 2, {
                                             {"groundTop", "48"},
                                             {"ground", "90 solid, above 0, hills true"},
                                             {"score", "true"},
                                             {"sounds", "true true true true true"},
                                         });
}

// The hero walks from x = 100 at 40 points a second for SPAN / SPEED s, rests,
// turns and walks back; its clips blink, and say "footstep" at each strike.
TEST(SampleGameAssets, TheHeroWalksToAndFroBlinksStepsAndSwapsWhatItHolds)
{
    TempFolder bundle;
    ASSERT_TRUE(sampleAssetsBundle(bundle, std::string(kSampleAssetsScene) + R"(
local character = require("game.character")
local steps, eyes, held = 0, {}, {}
character.onFootstep = function() steps = steps + 1 end
local hero = character.add(root, 100, 48)
everyFrame[1] = function() eyes[hero:getKTSlot("eye"):getDisplayIndex()] = true end
local function hand() return hero:getKTSlot("hand"):getDisplayIndex() end
at[60] = function() held[#held + 1] = character.swapHandItem(hero) .. " " .. hand() end
at[120] = function() held[#held + 1] = "still " .. hand() end
at[180] = function()
    release_print(string.format("walk %.0f %.0f, steps %d", hero:getPositionX(), hero:getPositionY(), steps))
    release_print("eyes " .. tostring(eyes[0]) .. " " .. tostring(eyes[1]))
    held[#held + 1] = character.swapHandItem(hero) .. " " .. hand()
    release_print("held " .. table.concat(held, ", "))
end
-- Walked out (3.75 s) and rested (1.5 s): turned, on its way back.
at[340] = function()
    release_print(string.format("back %.0f facing %.0f", hero:getPositionX(), hero:getScaleX()))
end
)"));
    // 179 frames of walking: 119 points (the clip's first fade-in holds its
    // time for a fifth of a second: strikes at 0.2 s, 0.6 s, ... 2.6 s). At
    // frame 340 it has walked back 16 points from 250, facing left.
    sampleAssetsExpectPrinted(bundle, 342, {
                                               {"walk", "219 48, steps 7"},
                                               {"eyes", "true true"},
                                               {"held", "flower 1, still 1, flag 0"},
                                               {"back", "234 facing -1"},
                                           });
}

// A burst shows bright sparkles over the sky and the hills (the 3D particles
// are drawn by a camera of their own, after the 2D scene), and goes away.
TEST(SampleGameAssets, ASparkleBurstShowsOverTheSceneAndGoesAway)
{
    TempFolder bundle, documents;
    ASSERT_TRUE(sampleAssetsBundle(bundle, std::string(kSampleAssetsScene) + R"(
local sparkles = require("game.sparkles")
local layer = kt.Node:create()
root:addChild(layer)
at[1] = function() sparkles.burst(layer, 240, 160) end
at[18] = function() release_print("bursting " .. layer:getChildrenCount()) end
at[100] = function() release_print("after " .. layer:getChildrenCount()) end
)"));
    const std::string picture = documents.path() + "/burst.png";
    AppRun shot = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "20", "--fixed-dt",
                          "--screenshot", picture});
    ASSERT_EQ(0, shot.status) << shot.out << shot.err;
    EXPECT_EQ("1", sampleAssetsPrinted(shot, "bursting"));
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(picture) && image->getWidth() == 480 && image->getHeight() == 320);
    // Bright pixels within 60 points of the burst: the sky is dark violet.
    const int bytes = image->hasAlpha() ? 4 : 3;
    int bright = 0;
    for (int y = 100; y < 220; ++y) {
        for (int x = 180; x < 300; ++x) {
            const unsigned char* p = image->getData() + ((319 - y) * 480 + x) * bytes;
            if (p[0] >= 200 && p[1] >= 160)
                ++bright;
        }
    }
    image->release();
    EXPECT_GE(bright, 40);

    AppRun later = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "102", "--fixed-dt"});
    ASSERT_EQ(0, later.status) << later.out << later.err;
    EXPECT_EQ("0", sampleAssetsPrinted(later, "after"));
}

} // namespace test
} // namespace kite
