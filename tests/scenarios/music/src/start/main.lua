-- The music scenario: streamed music on a sound device that mixes more of
-- it at each update than a stream keeps queued (the service gives it
-- openal-soft's wave-file writer with a long period), so that the stream
-- runs dry at every update and must play on to its end. The music plays
-- through the audio engine, whose device is then closed and its mix kept,
-- then as the simple audio engine's background music. The service tells
-- the stretches of sound of each mix.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local MUSIC = "res/sounds/music.wav"
local audio = ktexp.AudioEngine

-- Keeps the closed device's mix: the next device writes the file anew.
local function keepMix(name)
    local mix = os.getenv("KITE_SCENARIO_MIX")
    local from = assert(io.open(mix, "rb"))
    local data = from:read("*a")
    from:close()
    local to = assert(io.open(mix:match("^(.*/)") .. name, "wb"))
    to:write(data)
    to:close()
end

local function backgroundMusic()
    local engine = kt.SimpleAudioEngine:getInstance()
    engine:setMusicVolume(0.5)
    engine:playMusic(MUSIC, false)
    scenario.check("background music playing", "%s", tostring(engine:isMusicPlaying()))
    scenario.waitFor("background music finished", function() return not engine:isMusicPlaying() end, function()
        scenario.check("background music finished", "true")
        scenario.finish()
    end)
end

scenario.at(1, function()
    scenario.check("engine", "%s", tostring(audio:lazyInit()))
    local finished = false
    local music = audio:play2d(MUSIC, false, 0.5)
    audio:setFinishCallback(music, function() finished = true end)
    scenario.waitFor("engine music playing", function() return audio:getState(music) == 1 end, function()
        scenario.check("engine music duration", "%s s", scenario.round(audio:getDuration(music), 2))
        scenario.waitFor("engine music finished", function() return finished end, function()
            scenario.check("engine music finished", "true")
            audio["end"](audio)
            keepMix("engine.wav")
            backgroundMusic()
        end)
    end)
end)
