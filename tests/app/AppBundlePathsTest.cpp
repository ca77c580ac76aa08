// kite-app with its own search path, the empty one that stands for the
// bundle root: a 3D particle script finds the materials and textures beside
// its folder, a web view's HTML string gets the bundle folder as its base,
// and an image saved under a relative name lands in the writable folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "kite/platform/Image.h"
#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

std::vector<std::string> bundlePathsHeadless(const TempFolder& bundle, const TempFolder& documents, int frames)
{
    return {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", std::to_string(frames),
            "--fixed-dt"};
}

// An opaque 4 x 4 PNG of one colour at a name under the folder, written with
// the engine's own writer.
bool bundlePathsWritePng(const TempFolder& folder, const std::string& name, unsigned char r, unsigned char g,
                         unsigned char b)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    const std::string path = folder.write(name, ""); // makes the folders on the way
    Image* image = new Image();
    const bool written = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, false)
        && image->saveToFile(path, false);
    image->release();
    return written;
}

// The colour at a point of a 480 x 320 screenshot (y up), or -1s.
std::array<int, 3> bundlePathsPixel(const std::string& path, int x, int y)
{
    Image* image = new Image();
    std::array<int, 3> colour = {-1, -1, -1};
    if (image->initWithImageFile(path) && image->getWidth() == 480 && image->getHeight() == 320) {
        const int bytes = image->hasAlpha() ? 4 : 3;
        const unsigned char* p = image->getData() + ((319 - y) * 480 + x) * bytes;
        colour = {p[0], p[1], p[2]};
    }
    image->release();
    return colour;
}

const char kBundlePathsScript[] = R"(// One white particle in the middle of the view.
system x
{
    technique t
    {
        material KitePathsGlow
        visual_particle_quota 1
        default_particle_width 40
        default_particle_height 40
        default_particle_depth 40
        renderer Billboard
        {
        }
        emitter Point
        {
            emission_rate 1
            force_emission true
            velocity 0
            time_to_live 100
            colour 1 1 1 1
        }
    }
}
)";

const char kBundlePathsMaterial[] = R"(material KitePathsGlow
{
    technique
    {
        pass
        {
            scene_blend add
            depth_check off
            texture_unit
            {
                texture red.png
            }
        }
    }
}
)";

} // namespace

TEST(AppBundlePaths, AParticleScriptTakesTheMaterialAndTextureBesideItsFolder)
{
    // The game's files at the bundle root, or under "res/" added by the
    // script as a relative search path; a green texture of the same name at
    // the top is the one that must not be taken.
    const struct
    {
        const char* folder;
        const char* searchPath;
    } layouts[] = {{"", ""}, {"res/", "kt.FileUtils:getInstance():addSearchPath('res/', true)\n"}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(std::string("layout '") + layout.folder + "'");
        TempFolder bundle, documents;
        const std::string folder = layout.folder;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write(folder + "fx/scripts/x.pu", kBundlePathsScript);
        bundle.write(folder + "fx/materials/glow.material", kBundlePathsMaterial);
        ASSERT_TRUE(bundlePathsWritePng(bundle, folder + "fx/textures/red.png", 255, 0, 0));
        ASSERT_TRUE(bundlePathsWritePng(bundle, "textures/red.png", 0, 255, 0));
        bundle.write("src/start/main.lua", std::string(layout.searchPath) + R"(
local director = kt.Director:getInstance()
director:setClearColor({r = 0, g = 0, b = 0.5, a = 1})
local scene = kt.Scene:create()
local fx = kt.FxParticleSystem3D:create('fx/scripts/x.pu')
fx:setPosition3D({x = 240, y = 160, z = 0})
scene:addChild(fx)
fx:startParticleSystem()
director:runWithScene(scene)
local blend = fx:getChildren()[1]:getBlendFunc()
release_print('material ' .. fx:getChildren()[1]:getMaterialName() .. ' blend ' .. blend.src .. ' ' .. blend.dst)
)");
        const std::string shot = documents.path() + "/shot.png";
        std::vector<std::string> args = bundlePathsHeadless(bundle, documents, 3);
        args.insert(args.end(), {"--screenshot", shot});
        AppRun run = runApp(args);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        // "scene_blend add": GL_ONE, GL_ONE.
        EXPECT_NE(std::string::npos, run.out.find("[LUA-print] material KitePathsGlow blend 1 1")) << run.out;
        // The red texture added to the blue background; the view's corner
        // shows the background alone.
        const std::array<int, 3> centre = bundlePathsPixel(shot, 240, 160);
        EXPECT_GE(centre[0], 240) << "red of fx/textures/red.png";
        EXPECT_LE(centre[1], 15) << "not the green of textures/red.png, nor an untextured white";
        EXPECT_GE(centre[2], 120) << "added to the background, not blended over it";
        const std::array<int, 3> corner = bundlePathsPixel(shot, 10, 10);
        EXPECT_LE(corner[0], 15);
        EXPECT_GE(corner[2], 120);
    }
}

TEST(AppBundlePaths, AWebViewHTMLStringIsBasedInTheBundleFolder)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
local view = ktexp.WebView:create()
view:setOnDidFailLoading(function(sender, url) release_print('base ' .. url) end)
view:loadHTMLString('<p>hi</p>', '')
view:loadHTMLString('<p>hi</p>', 'my pages')
view:loadHTMLString('<p>hi</p>', '/elsewhere')
)");
    AppRun run = runApp(bundlePathsHeadless(bundle, documents, 1));
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The headless view fails every HTML string with its base.
    for (const std::string& base : {bundle.path() + "/", bundle.path() + "/my%20pages/", std::string("/elsewhere/")})
        EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] base " + base)) << base << "\n"
                                                                        << run.out;
}

TEST(AppBundlePaths, ARelativeImageNameIsAFileInTheWritableFolder)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    ASSERT_TRUE(bundlePathsWritePng(bundle, "res/red.png", 255, 0, 0));
    bundle.write("src/start/main.lua", R"(
local image = kt.Image:new()
release_print('read ' .. tostring(image:initWithImageFile('res/red.png')))
release_print('image ' .. tostring(image:saveToFile('image.png')))
local rt = kt.RenderTexture:create(8, 8)
release_print('render texture ' .. tostring(rt:saveToFile('texture.png')))
local ok, message = pcall(function() return image:saveToFile('../escaped.png') end)
release_print('escape ' .. tostring(ok) .. ' ' .. tostring(message))
)");
    AppRun run = runApp(bundlePathsHeadless(bundle, documents, 2));
    ASSERT_EQ(0, run.status) << run.out << run.err;
    for (const char* line : {"[LUA-print] read true", "[LUA-print] image true", "[LUA-print] render texture true"})
        EXPECT_NE(-1, lineIndex(run.lines, line)) << line << "\n"
                                                  << run.out;
    // Both names became files of the writable folder.
    for (const char* name : {"image.png", "texture.png"}) {
        Image* saved = new Image();
        EXPECT_TRUE(saved->initWithImageFile(documents.path() + "/" + name)) << name;
        saved->release();
    }
    // A relative name still cannot lead out of it.
    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] escape false")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("escaped.png' is outside the writable folder")) << run.out;
    EXPECT_NE(0, access((documents.path() + "/../escaped.png").c_str(), F_OK));
}

// Files and frames a game asks for by bundle-relative names that are not
// there answer as before (nil, the refused effect, the invalid id) and are
// said in one line each, once per name; files that are there are not.
TEST(AppBundlePaths, WhatAGameAsksForThatIsNotThereIsSaidOncePerName)
{
    TempFolder bundle, documents;
    ASSERT_TRUE(bundlePathsWritePng(bundle, "res/here.png", 0, 200, 0));
    bundle.write("res/text.png", "not a picture\n");
    bundle.copy("res/here.wav", KITE_TEST_DATA_DIR "/audio/two_hertz.wav");
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
        local frames, simple, audio = kt.SpriteFrameCache:getInstance(), kt.SimpleAudioEngine:getInstance(), ktexp.AudioEngine
        local asks = {
            {'image', function() return kt.Sprite:create('res/nope.png') end},
            {'image there', function() return kt.Sprite:create('res/here.png') ~= nil end},
            {'not an image', function() return kt.Sprite:create('res/text.png') end},
            {'sheet', function() frames:addSpriteFrames('res/nope.plist') end},
            {'frame', function() return kt.Sprite:createWithSpriteFrameName('nope-frame.png') end},
            {'effect', function() return simple:playEffect('res/nope.wav') end},
            {'effect there', function() return simple:playEffect('res/here.wav') ~= 0xFEEDBAB end},
            {'music', function() simple:playMusic('res/nope.mp3') return simple:isMusicPlaying() end},
            {'sound', function() return audio:play2d('res/nope.ogg') end},
            {'sound there', function() return audio:play2d('res/here.wav') >= 0 end},
            {'map', function() return kt.TMXTiledMap:create('res/nope.tmx') end},
        }
        for round = 1, 2 do
            for _, ask in ipairs(asks) do
                release_print(string.format('%s %d: %s', ask[1], round, tostring((ask[2]()))))
            end
        end
        kt.Director:getInstance():runWithScene(kt.Scene:create())
    )");
    AppRun run = runApp(bundlePathsHeadless(bundle, documents, 1), {"ALSOFT_DRIVERS=null"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const struct
    {
        const char* ask;
        const char* answer;
        const char* line; // once, for both rounds; null: none
    } cases[] = {
        {"image", "nil", "TextureCache: the image file \"res/nope.png\" is not there"},
        {"image there", "true", nullptr},
        {"not an image", "nil", "TextureCache: the image file \"res/text.png\" is not an image this engine reads"},
        {"sheet", "nil", "SpriteFrameCache: the sprite sheet \"res/nope.plist\" is not there"},
        {"frame", "nil", "SpriteFrameCache: the sprite frame \"nope-frame.png\" is not there"},
        {"effect", "267312043", "SimpleAudioEngine: the sound file \"res/nope.wav\" is not there"},
        {"effect there", "true", nullptr},
        {"music", "false", "SimpleAudioEngine: the sound file \"res/nope.mp3\" is not there"},
        {"sound", "-1", "AudioEngine: the sound file \"res/nope.ogg\" is not there"},
        {"sound there", "true", nullptr},
        {"map", "nil", "TMX: the map file \"res/nope.tmx\" is not there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ask);
        for (int round = 1; round <= 2; ++round) {
            const std::string answer = std::string("[LUA-print] ") + c.ask + " " + std::to_string(round) + ": ";
            EXPECT_EQ(1, std::count(run.lines.begin(), run.lines.end(), answer + c.answer)) << run.out;
        }
        if (c.line)
            EXPECT_EQ(1, std::count(run.lines.begin(), run.lines.end(), std::string(c.line))) << run.out;
    }
    for (const char* there : {"res/here.png", "res/here.wav"})
        EXPECT_EQ(std::string::npos, run.out.find(std::string("\"") + there + "\"")) << run.out;
}

// A game asking for ever new missing names (made up, or very long) costs
// neither memory nor a log without end: each name is said once up to a
// bound, then one line says that further ones are not shown.
TEST(AppBundlePaths, MissingNamesWithoutEndAreBoundedInMemoryAndInLines)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
        local function residentBytes()
            local statm = io.open('/proc/self/statm'):read('*a')
            return tonumber(statm:match('^%d+%s+(%d+)')) * 4096
        end
        -- Two rounds of 1,000 names of 64 KiB: the first lets the allocators
        -- settle, the second shows what stays.
        local long = string.rep('n', 65536)
        local function askLongNames(round)
            for i = 1, 1000 do
                kt.Sprite:create('res/' .. long .. round .. '-' .. i .. '.png')
                if i % 50 == 0 then collectgarbage() end
            end
            collectgarbage()
        end
        askLongNames(1)
        local before = residentBytes()
        askLongNames(2)
        release_print(string.format('grew %d MB', (residentBytes() - before) / 1048576))
        for round = 1, 3 do
            for i = 1, 10000 do
                kt.Sprite:create('res/missing-' .. i .. '.png')
            end
        end
        kt.Director:getInstance():runWithScene(kt.Scene:create())
    )");
    AppRun run = runApp(bundlePathsHeadless(bundle, documents, 1));
    ASSERT_EQ(0, run.status) << run.err;
    // The process may also shrink while the second round runs (an allocator
    // giving memory back).
    int grewMB = 0;
    bool measured = false;
    for (const std::string& line : run.lines)
        measured = measured || std::sscanf(line.c_str(), "[LUA-print] grew %d MB", &grewMB) == 1;
    EXPECT_TRUE(measured) << run.out;
    EXPECT_GT(16, grewMB) << "the missing names' lines are kept whole";
    int missing = 0, bound = 0;
    for (const std::string& line : run.lines) {
        missing += line.rfind("TextureCache: the image file \"res/", 0) == 0;
        bound += line == "log: 4096 different lines of the kind logged once have been written; further such lines are not shown";
    }
    EXPECT_EQ(4096, missing);
    EXPECT_EQ(1, bound);
}

// A letter a bitmap font does not have is named, with its font, once per
// font and letter however often the texts are set.
TEST(AppBundlePaths, ALetterABitmapFontLacksIsNamedOncePerFontAndLetter)
{
    TempFolder bundle, documents;
    bundle.copy("res/fonts/score.fnt", KITE_TEST_DATA_DIR "/../../samples/game/res/fonts/score.fnt");
    bundle.copy("res/fonts/score.png", KITE_TEST_DATA_DIR "/../../samples/game/res/fonts/score.png");
    bundle.copy("res/fonts/other.fnt", KITE_TEST_DATA_DIR "/../../samples/game/res/fonts/score.fnt");
    bundle.copy("res/fonts/other.png", KITE_TEST_DATA_DIR "/../../samples/game/res/fonts/score.png");
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
        local scene = kt.Scene:create()
        local score = kt.Label:createWithBMFont('res/fonts/score.fnt', 'Score: 1x')
        scene:addChild(score)
        for i = 2, 5 do score:setString('Score: ' .. i .. 'x\u{e9}\u{1F600}') end
        scene:addChild(kt.Label:createWithBMFont('res/fonts/score.fnt', 'x'))
        scene:addChild(kt.Label:createWithBMFont('res/fonts/other.fnt', 'Sx'))
        kt.Director:getInstance():runWithScene(scene)
    )");
    AppRun run = runApp(bundlePathsHeadless(bundle, documents, 2));
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const std::string prefix = "WARNING: can't find letter definition in font file for letter: ";
    const char* expected[] = {
        "\"x\" (U+0078) of \"res/fonts/score.fnt\"",
        "\"\u00e9\" (U+00E9) of \"res/fonts/score.fnt\"",
        "\"\U0001F600\" (U+1F600) of \"res/fonts/score.fnt\"",
        "\"x\" (U+0078) of \"res/fonts/other.fnt\"",
    };
    for (const char* line : expected)
        EXPECT_EQ(1, std::count(run.lines.begin(), run.lines.end(), prefix + line)) << line << "\n" << run.out;
    int said = 0;
    for (const std::string& line : run.lines)
        said += line.rfind(prefix, 0) == 0;
    EXPECT_EQ(4, said) << run.out;
}

} // namespace test
} // namespace kite
