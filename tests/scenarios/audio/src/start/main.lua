-- The audio scenario: an effect, then streamed music, through the audio
-- engine on the sound device the app finds (the service gives it
-- openal-soft's wave-file writer). Each play's finish is heard in Lua; the
-- service tells the lengths and levels of what reached the mix. A pause of
-- half a second between them keeps them apart in the mix.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")
local sounds = require("scenario_sounds")

local audio = ktexp.AudioEngine
local finished = sounds.finished

local function play(name, volume)
    return sounds.play("res/sounds/" .. name, volume)
end

local after = scenario.after

scenario.at(1, function()
    scenario.check("engine", "%s", tostring(audio:lazyInit()))
    play("effect.wav", 1)
    scenario.waitFor("effect finished", function() return #finished >= 1 end, function()
        scenario.check("finished", "%s", table.concat(finished, ","))
        after(0.5, function()
            local music = play("music.wav", 0.5)
            scenario.waitFor("music playing", function() return audio:getState(music) == 1 end, function()
                scenario.check("music duration", "%s s", scenario.round(audio:getDuration(music), 2))
                scenario.waitFor("music finished", function() return #finished >= 2 end, function()
                    scenario.check("finished", "%s", table.concat(finished, ","))
                    after(0.3, scenario.finish)
                end)
            end)
        end)
    end)
end)
