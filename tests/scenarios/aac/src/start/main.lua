-- The AAC scenario: the sounds a phone game ships, AAC in MPEG-4, CAF and
-- ADTS files, named through the game's search path and played on the sound
-- device the app finds (the service gives it openal-soft's wave-file
-- writer). The simple engine plays an effect, refuses a cut file and plays
-- streamed music to its end, then goes; the id-based engine then plays an
-- effect and streamed music and finishes the cut file it cannot play. The
-- lengths and finishes are heard in Lua; the service tells the lengths and
-- levels of what reached the mix, which holds the sounds of the engine that
-- opened its device last: each engine opens a device of its own, and the
-- wave-file writer starts its file anew for each. Pauses of half a second
-- keep the sounds apart in the mix.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")
local sounds = require("scenario_sounds")
local socket = require("socket")

kt.FileUtils:getInstance():addSearchPath("res/")
local audio = ktexp.AudioEngine
local finished = sounds.finished
local after = scenario.after

local function play(name, volume)
    return sounds.play("sounds/" .. name, volume)
end

-- Plays the file on the id-based engine and checks its length while it
-- plays, then runs the function once it has finished.
local function playThrough(name, volume, run)
    local id = play(name, volume)
    local count = #finished
    scenario.waitFor(name .. " playing", function() return audio:getState(id) == 1 end, function()
        scenario.check(name .. " duration", "%s s", scenario.round(audio:getDuration(id), 3))
        scenario.waitFor(name .. " finished", function() return #finished > count end, run)
    end)
end

-- The id-based engine: an effect, streamed music, the cut file.
local function playById()
    scenario.check("engine", "%s", tostring(audio:lazyInit()))
    playThrough("effect.m4a", 1, function()
        after(0.5, function()
            playThrough("music.caf", 0.5, function()
                play("cut.m4a", 1)
                scenario.waitFor("cut finished", function() return #finished >= 3 end, function()
                    scenario.check("finished", "%s", table.concat(finished, ","))
                    after(0.3, scenario.finish)
                end)
            end)
        end)
    end)
end

-- The simple engine, the id it gives a sound it does not play, and the
-- music's length by the clock.
scenario.at(1, function()
    local simple = kt.SimpleAudioEngine:getInstance()
    local muted = 0xFEEDBAB
    scenario.check("click played", "%s", tostring(simple:playEffect("sounds/click.aac") ~= muted))
    after(0.75, function()
        scenario.check("cut played", "%s", tostring(simple:playEffect("sounds/cut.m4a") ~= muted))
        simple:playMusic("sounds/theme.mp4", false)
        local started = socket.gettime()
        scenario.check("theme playing", "%s", tostring(simple:isMusicPlaying()))
        scenario.waitFor("theme ended", function() return not simple:isMusicPlaying() end, function()
            local seconds = socket.gettime() - started
            scenario.check("theme played its three seconds", "%s", tostring(seconds >= 2.9 and seconds < 4.5))
            kt.SimpleAudioEngine:destroyInstance()
            after(0.3, playById)
        end)
    end)
end)
