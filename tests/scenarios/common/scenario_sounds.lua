-- What the sound scenarios share: plays on the id-based audio engine whose
-- finishes are heard in Lua, the files' last names listed in the order they
-- finished.

local sounds = { finished = {} }

local audio = ktexp.AudioEngine

-- Plays the file (a name the file utilities find) once; gives its id.
function sounds.play(name, volume)
    local id = audio:play2d(name, false, volume)
    audio:setFinishCallback(id, function(_, path)
        sounds.finished[#sounds.finished + 1] = path:match("[^/]*$")
    end)
    return id
end

return sounds
