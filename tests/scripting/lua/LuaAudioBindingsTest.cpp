// The script classes of both audio engines: "kt.SimpleAudioEngine" and
// "ktexp.AudioEngine" / "ktexp.AudioProfile" play wave and Ogg files through
// a loopback OpenAL device whose mix the tests measure; the finish callback
// runs once and gives its handler id back; boxes kept past the engines' end
// and calls from another thread's Lua state are refused.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/audio/AudioEngine.h"
#include "kite/audio/openal/CDAudioManager.h"
#include "kite/audio/CDAudioSession.h"
#include "kite/audio/SimpleAudioEngine.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <lualib.h>
}

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace kite {
namespace test {
namespace {

// Plays generated sound files through Lua calls and checks both the values returned and the level
// of the mix. SetUp prepares the audio session before any script can create an engine, registers
// both modules and hands the file paths to Lua as globals. Tests then either wait with frameUntil,
// which moves the mix and the engine's frames forward together, or measure with settled. The
// engines are shared by the whole process, so TearDown ends both and restores the instance limit
// before the Lua state goes.
class LuaAudioBindingsFixture : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        ASSERT_TRUE(audio.available());
        // The session is reset and the mode configured before the first getInstance or lazyInit,
        // so that each test's engines start from the same state whatever ran before.
        CDAudioSession::sharedInstance()->reset();
        CDAudioManager::configure(CDModeEffectsAndMusic);
        register_kitesound_module(lua.state());
        register_audioengine_module(lua.state());
        char name[] = "/tmp/kite_lua_audio_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        folder = name;
        wave = folder + "/short.wav";
        ogg = folder + "/long.ogg";
        // The two files differ in length on purpose of the tests: the 0.1 second wave ends soon,
        // so its finish callback can be awaited, while the 2 second Ogg file is still sounding
        // when its level is measured.
        ASSERT_TRUE(writeSine(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, LoopbackAudio::kRate, 1, 0.1));
        ASSERT_TRUE(writeSine(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, LoopbackAudio::kRate, 2, 2.0));
        ASSERT_EQ("", lua.run("wave, ogg = '" + wave + "', '" + ogg + "'"));
    }

    void TearDown() override
    {
        // Both engines end before the folder with their files is removed, and the base TearDown
        // comes last, so that callbacks still held can give back their handlers while the Lua
        // state exists.
        experimental::AudioEngine::uncacheAll();
        experimental::AudioEngine::end();
        // The limit is static and would carry over to other tests; 32 is also the value the
        // playing test expects from getMaxAudioInstance.
        experimental::AudioEngine::setMaxAudioInstance(32);
        KiteSound::SimpleAudioEngine::end();
        std::system(("rm -rf " + folder).c_str());
        LuaBindingFixture::TearDown();
    }

    // Runs engine updates (and mixes) until the expression is true, within a
    // deadline.
    bool frameUntil(const std::string& expression)
    {
        // An expression that raises an error never yields "true", so a mistake in it shows up as a
        // false result after ten seconds rather than as a message.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lua.eval(expression) != "true") {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // A loopback device moves on only when it is rendered, so sounds would never reach
            // their end without this. Each turn mixes 1/50 second of sound and then gives the
            // engine one frame of 0.05 seconds.
            audio.render(LoopbackAudio::kRate / 50);
            lua.stepFrames(1, 0.05f);
            std::this_thread::yield();
        }
        return true;
    }

    float settled()
    {
        // The first 1024 sample frames are mixed and thrown away, so that a start, stop or volume
        // change just made does not colour the level taken from the next 4410. Tests read below
        // 0.001 as silence and above 0.05 as audible.
        audio.render(1024);
        return audio.render(4410);
    }

    // As a member it is destroyed after TearDown has run, so the loopback device outlives the
    // engines that play through it.
    LoopbackAudio audio;
    std::string folder;
    std::string wave;
    std::string ogg;
};

// Adds nothing to the fixture; the separate class gives the tests of this engine a suite name of
// their own.
class LuaSimpleAudioEngineBindingsTest : public LuaAudioBindingsFixture
{
};

class LuaAudioEngineBindingsTest : public LuaAudioBindingsFixture
{
};

TEST_F(LuaSimpleAudioEngineBindingsTest, PlaysEffectsAndMusicOfBothFormats)
{
    // The mix must be silent before anything plays, or the levels measured below would prove
    // nothing.
    EXPECT_LT(settled(), 0.001f);
    ASSERT_EQ("", lua.run("engine = kt.SimpleAudioEngine:getInstance()"));
    // The setters return the engine, which is what allows the chained calls. The volumes 0.5 and
    // 0.25 have exact binary forms, so they come back as the same text.
    expectValues({
        {"engine == kt.SimpleAudioEngine:getInstance()", "true"},
        {"tolua.type(engine)", "kt.SimpleAudioEngine"},
        {"engine:setEffectsVolume(0.5):setMusicVolume(0.25) == engine", "true"},
        {"engine:getMusicVolume()", "0.25"},
        {"engine:getEffectsVolume()", "0.5"},
        {"type(engine:playEffect(wave))", "number"},
        {"engine:playEffect(wave, false, 1.0, 0.0, 1.0) ~= engine:playEffect(ogg)", "true"},
    });
    EXPECT_GT(settled(), 0.05f);
    // The volume goes back to 1 along with the stop, so the silence measured next comes from the
    // stopped effects and not from a low volume.
    ASSERT_EQ("", lua.run("engine:stopAllEffects():setEffectsVolume(1)"));
    EXPECT_LT(settled(), 0.001f);

    ASSERT_EQ("", lua.run("engine:playMusic(ogg, true)"));
    EXPECT_EQ("true", lua.eval("engine:isMusicPlaying()"));
    EXPECT_GT(settled(), 0.05f);
    // Paused music counts as not playing, the same answer as after a stop.
    ASSERT_EQ("", lua.run("engine:pauseMusic()"));
    EXPECT_EQ("false", lua.eval("engine:isMusicPlaying()"));
    ASSERT_EQ("", lua.run("engine:resumeMusic():stopMusic()"));
    EXPECT_EQ("false", lua.eval("engine:isMusicPlaying()"));
    // A missing file plays nothing and raises nothing.
    EXPECT_EQ("", lua.run("engine:playEffect(wave .. '.missing'); engine:playMusic(nil)"));
}

TEST_F(LuaSimpleAudioEngineBindingsTest, BadCallsRaiseTheirMessages)
{
    ASSERT_EQ("", lua.run("engine = kt.SimpleAudioEngine:getInstance()"));
    // The messages carry the native names, not the script's: stopMusic reports stopBackgroundMusic
    // and destroyInstance reports end. The argument count is the stack size less one for self, so
    // getInstance called with a dot and no arguments reports 0 - 1 = -1.
    expectErrors({
        {"engine:playEffect(wave, false, 1, 0, 1, 9)",
         "kt.SimpleAudioEngine:playEffect has wrong number of arguments: 6, was expecting 1 \n"},
        {"engine:stopMusic(true, 1)", "kt.SimpleAudioEngine:stopBackgroundMusic has wrong number of arguments: 2, "
                                      "was expecting 0 \n"},
        {"engine:playMusic({})", "invalid arguments in function "
                                 "'lua_kite_kitesound_SimpleAudioEngine_playBackgroundMusic'"},
        {"engine:playEffect(wave, {})", "invalid arguments in function 'lua_kite_kitesound_SimpleAudioEngine_playEffect'"},
        {"kt.SimpleAudioEngine.getInstance()",
         "kt.SimpleAudioEngine:getInstance has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.SimpleAudioEngine:destroyInstance(1)",
         "kt.SimpleAudioEngine:end has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.SimpleAudioEngine.pauseMusic(kt.Node:create())",
         "invalid self in function 'kt.SimpleAudioEngine:pauseBackgroundMusic'"},
        {"kt.SimpleAudioEngine.pauseMusic({})", "invalid self in function 'kt.SimpleAudioEngine:pauseBackgroundMusic'"},
    });
    // The native names are not in the class table. stopMusic takes one optional argument, even
    // nil, whereas the two passed above are refused.
    expectValues({
        {"kt.SimpleAudioEngine.playBackgroundMusic", "nil"},
        {"kt.SimpleAudioEngine['end']", "nil"},
        {"engine:stopMusic(nil) == engine", "true"},
    });
}

TEST_F(LuaSimpleAudioEngineBindingsTest, BoxKeptPastTheEndIsRefused)
{
    ASSERT_EQ("", lua.run("engine = kt.SimpleAudioEngine:getInstance()"));
    EXPECT_EQ("true", lua.eval("kt.SimpleAudioEngine:destroyInstance() == kt.SimpleAudioEngine"));
    // peekInstance looks without creating; getInstance would make a new engine and hide whether
    // the old one is gone.
    EXPECT_EQ(nullptr, KiteSound::SimpleAudioEngine::peekInstance());
    expectErrors({{"engine:getMusicVolume()", "invalid self in function 'kt.SimpleAudioEngine:getBackgroundMusicVolume'"}});
    // The native side's end (the app's own shutdown) refuses it the same way.
    ASSERT_EQ("", lua.run("engine = kt.SimpleAudioEngine:getInstance(); engine:setEffectsVolume(0.5)"));
    // Here the engine ends without Lua taking part, so the box is not told by any script call and
    // must still be recognised as dead.
    KiteSound::SimpleAudioEngine::end();
    expectErrors({{"engine:playEffect(wave)", "invalid self in function 'kt.SimpleAudioEngine:playEffect'"}});
    // The ended engine had its effects volume at 0.5; reading 1 shows that getInstance made a new
    // one with its default.
    EXPECT_EQ("1", lua.eval("kt.SimpleAudioEngine:getInstance():getEffectsVolume()"));
}

TEST_F(LuaAudioEngineBindingsTest, PlaysBothFormatsAndTheFinishCallbackRunsOnce)
{
    ASSERT_EQ("true", lua.eval("ktexp.AudioEngine:lazyInit()"));
    // Handler ids are compared with this count throughout the test, so whatever the fixture
    // already holds does not matter.
    const int before = lua.handlerCount();
    // The callback can be set after play2d because no frame runs between the two calls. The music
    // loops, so it stays available for the later checks, and it has no callback yet: one handler
    // is added, not two.
    ASSERT_EQ("", lua.run(R"(
        calls = {}
        id = ktexp.AudioEngine:play2d(wave)
        ktexp.AudioEngine:setFinishCallback(id, function(audioID, path) calls[#calls + 1] = audioID .. ' ' .. path end)
        music = ktexp.AudioEngine:play2d(ogg, true, 0.5)
    )"));
    EXPECT_EQ(before + 1, lua.handlerCount());
    ASSERT_TRUE(frameUntil("ktexp.AudioEngine:getState(music) == 1"));
    EXPECT_GT(settled(), 0.05f);
    ASSERT_TRUE(frameUntil("#calls == 1"));
    EXPECT_EQ(lua.eval("id") + " " + wave, lua.eval("calls[1]"));
    // Four more frames give a repeated call the chance to show; the count must stay at 1.
    lua.stepFrames(4, 0.05f);
    EXPECT_EQ("1", lua.eval("#calls"));
    EXPECT_EQ(before, lua.handlerCount()) << "the handler id is released after the call";
    // The finished id reports state -1, as does the play of a missing file with its id. A volume
    // of 2 is cut to 1, and an instance limit of 0 is refused with false.
    expectValues({
        {"ktexp.AudioEngine:getState(id)", "-1"},
        {"ktexp.AudioEngine:isLoop(music)", "true"},
        {"ktexp.AudioEngine:getVolume(music)", "0.5"},
        {"ktexp.AudioEngine:setVolume(music, 2) == ktexp.AudioEngine", "true"},
        {"ktexp.AudioEngine:getVolume(music)", "1"},
        {"ktexp.AudioEngine:getMaxAudioInstance()", "32"},
        {"ktexp.AudioEngine:setMaxAudioInstance(0)", "false"},
        {"ktexp.AudioEngine:play2d(wave .. '.missing')", "-1"},
    });

    // A file that is no sound: its play is abandoned, and the callback tells it.
    const std::string bad = folder + "/bad.wav";
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // play2d opens the file.
    std::ofstream(bad, std::ios::binary) << "RIFF but nothing after it";
    ASSERT_EQ("", lua.run("bad = ktexp.AudioEngine:play2d('" + bad + "')\n"
                                                                     "ktexp.AudioEngine:setFinishCallback(bad, function(audioID, path) calls[#calls + 1] = "
                                                                     "audioID .. ' ' .. path end)"));
    // Unlike a missing file, which gives -1 at once, an existing file gets an id first. Its
    // failure is found only later, and the callback reports it.
    ASSERT_NE("-1", lua.eval("bad"));
    ASSERT_TRUE(frameUntil("#calls == 2"));
    EXPECT_EQ(lua.eval("bad") + " " + bad, lua.eval("calls[2]"));
    EXPECT_EQ(before, lua.handlerCount());

    // Callbacks the engine drops uncalled give their ids back: one replaced
    // by a second registration, one of a stopped id, one for an id it does
    // not hold.
    ASSERT_EQ("", lua.run(R"(
        ktexp.AudioEngine:setFinishCallback(music, function() calls[#calls + 1] = 'first' end)
        ktexp.AudioEngine:setFinishCallback(music, function() calls[#calls + 1] = 'second' end)
    )"));
    // Two registrations leave a single handler, because the second gives back the id of the first.
    EXPECT_EQ(before + 1, lua.handlerCount());
    ASSERT_EQ("", lua.run("ktexp.AudioEngine:stop(music)"));
    EXPECT_EQ(before, lua.handlerCount());
    ASSERT_EQ("", lua.run("ktexp.AudioEngine:setFinishCallback(123456, function() end)"));
    EXPECT_EQ(before, lua.handlerCount());
    lua.stepFrames(4, 0.05f);
    // Still the two calls from before: neither the replaced callback nor those dropped by the stop
    // and the unknown id ever ran.
    EXPECT_EQ("2", lua.eval("#calls"));
}

TEST_F(LuaAudioEngineBindingsTest, BadCallsRaiseTheirMessages)
{
    ASSERT_EQ("true", lua.eval("ktexp.AudioEngine:lazyInit()"));
    // For getProfile a table fails on its type, yet the message speaks of the argument count, so
    // it reads 1 where 1 was expected. The constructor reports itself as AudioProfile, although
    // scripts call new.
    expectErrors({
        {"ktexp.AudioEngine:play2d(wave, false, 1, nil, 5)",
         "ktexp.AudioEngine:play2d has wrong number of arguments: 5, was expecting 1\n "},
        {"ktexp.AudioEngine:play2d({})", "invalid arguments in function 'lua_kite_audioengine_AudioEngine_play2d'"},
        {"ktexp.AudioEngine:play2d(wave, false, 1, kt.Node:create())",
         "invalid arguments in function 'lua_kite_audioengine_AudioEngine_play2d'"},
        {"ktexp.AudioEngine:getProfile({})", "ktexp.AudioEngine:getProfile has wrong number of arguments: 1, was expecting 1"},
        {"ktexp.AudioEngine:setFinishCallback(1)",
         "ktexp.AudioEngine:setFinishCallback has wrong number of arguments: 1, was expecting 2\n "},
        {"ktexp.AudioEngine:setFinishCallback({}, print)",
         "invalid arguments in function 'lua_kite_audioengine_AudioEngine_setFinishCallback'"},
        {"ktexp.AudioProfile:new(1)", "ktexp.AudioProfile:AudioProfile has wrong number of arguments: 1, was expecting 0 \n"},
        {"ktexp.AudioEngine.stopAll()", "ktexp.AudioEngine:stopAll has wrong number of arguments: -1, was expecting 0\n "},
    });
    // The word end is reserved in Lua, so the method can be reached only by its string key, with
    // the class passed by hand as self.
    EXPECT_EQ("true", lua.eval("ktexp.AudioEngine['end'](ktexp.AudioEngine) == ktexp.AudioEngine"));
}

TEST_F(LuaAudioEngineBindingsTest, ProfilesHoldTheirRangesAndLimitPlays)
{
    ASSERT_EQ("true", lua.eval("ktexp.AudioEngine:lazyInit()"));
    ASSERT_EQ("", lua.run("p = ktexp.AudioProfile:new()"));
    // The entries run in order on the same profile. Numbers are fitted to an unsigned 32-bit
    // range: -3 becomes 0, 5e9 becomes 4294967295 and 2.9 loses its fraction; a table gives 0.
    // Setting name to nil changes nothing, so the last entry still reads the 12 written by the one
    // before.
    expectValues({
        {"p.name .. '|' .. p.maxInstances .. '|' .. p.minDelay", "|0|0"},
        {"(function() p.maxInstances = -3 return p.maxInstances end)()", "0"},
        {"(function() p.maxInstances = '7' return p.maxInstances end)()", "7"},
        {"(function() p.maxInstances = 5e9 return p.maxInstances end)()", "4294967295"},
        {"(function() p.maxInstances = 2.9 return p.maxInstances end)()", "2"},
        {"(function() p.maxInstances = {} return p.maxInstances end)()", "0"},
        {"(function() p.minDelay = 0.25 return p.minDelay end)()", "0.25"},
        {"(function() p.minDelay = {} return p.minDelay end)()", "0"},
        {"(function() p.name = 12 return p.name end)()", "12"},
        {"(function() p.name = nil return p.name end)()", "12"},
    });
    // With maxInstances at 1 the first play uses up the profile, and the second, made while the
    // first is still held, returns -1.
    ASSERT_EQ("", lua.run("p.name = 'one'; p.maxInstances = 1; first = ktexp.AudioEngine:play2d(ogg, false, 1, p)"));
    // getProfile takes an audio id or a name, and a string of digits counts as an id, as
    // tostring(first) shows. A sound played without a profile has none, hence nil.
    expectValues({
        {"first >= 0", "true"},
        {"ktexp.AudioEngine:play2d(ogg, false, 1, p)", "-1"},
        {"ktexp.AudioEngine:getProfile(first).name", "one"},
        {"ktexp.AudioEngine:getProfile(tostring(first)).maxInstances", "1"},
        {"ktexp.AudioEngine:getProfile('one') == ktexp.AudioEngine:getProfile(first)", "true"},
        {"ktexp.AudioEngine:getProfile('none')", "nil"},
        {"ktexp.AudioEngine:getProfile(987654)", "nil"},
        {"ktexp.AudioEngine:getProfile(ktexp.AudioEngine:play2d(ogg))", "nil"},
    });

    // The engine's default profile is its own: written through the box, gone
    // with the engine's end.
    ASSERT_EQ("", lua.run("d = ktexp.AudioEngine:getDefaultProfile(); d.maxInstances = 4"));
    // Reading the native profile shows that the box refers to the engine's own object and does not
    // hold a copy.
    EXPECT_EQ(4u, experimental::AudioEngine::getDefaultProfile()->maxInstances);
    ASSERT_EQ("", lua.run("ktexp.AudioEngine['end'](ktexp.AudioEngine)"));
    expectErrors({
        {"return d.maxInstances", "invalid self in function 'ktexp.AudioProfile:maxInstances'"},
        {"d.name = 'x'", "invalid self in function 'ktexp.AudioProfile:name'"},
        {"ktexp.AudioEngine:play2d(ogg, false, 1, d)",
         "invalid arguments in function 'lua_kite_audioengine_AudioEngine_play2d'"},
    });
    // A profile of its own lives as long as its box; named ones stay.
    EXPECT_EQ("one one", lua.eval("p.name .. ' ' .. ktexp.AudioEngine:getProfile('one').name"));
}

// A worker's Lua state with both audio modules registered: every call is
// refused before it reaches the engines.
TEST_F(LuaAudioEngineBindingsTest, CallsFromAnotherThreadsStateRaise)
{
    // Written only by the worker and read only after join, so it needs no lock.
    std::string results;
    std::thread worker([&results] {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        tolua_open(L);
        // Registering the modules works on any thread's state; the refusal comes when a function
        // is called.
        register_kitesound_module(L);
        register_audioengine_module(L);
        // Each call runs under pcall, so one error does not hide the others. The pattern cuts off
        // the position Lua may put before a message, and the four results come back joined by
        // bars.
        const char* script = R"(
            local out = {}
            for _, f in ipairs({
                function() return kt.SimpleAudioEngine:getInstance() end,
                function() return ktexp.AudioEngine:play2d('x.wav') end,
                function() return ktexp.AudioEngine:setFinishCallback(1, print) end,
                function() return ktexp.AudioProfile:new() end,
            }) do
                local ok, e = pcall(f)
                out[#out + 1] = ok and 'no error' or tostring(e):match('[%w.]+:%w+ can only .*')
            end
            return table.concat(out, '|')
        )";
        // Both outcomes leave a string on top of the stack: the joined results or the script's own
        // error. Either is copied, so a broken script shows its message in the comparison below.
        // The copy must be made before lua_close, which frees the string.
        if (luaL_dostring(L, script) == 0)
            results = lua_tostring(L, -1);
        else
            results = lua_tostring(L, -1);
        lua_close(L);
    });
    worker.join();
    EXPECT_EQ("kt.SimpleAudioEngine:getInstance can only be called on the main thread|"
              "ktexp.AudioEngine:play2d can only be called on the main thread|"
              "ktexp.AudioEngine:setFinishCallback can only be called on the main thread|"
              "ktexp.AudioProfile:AudioProfile can only be called on the main thread",
              results);
    // The refused calls must not have created the engine on their way.
    EXPECT_EQ(nullptr, KiteSound::SimpleAudioEngine::peekInstance());
}

} // namespace
} // namespace test
} // namespace kite
