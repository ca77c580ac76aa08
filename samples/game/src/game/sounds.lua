-- The sample game's sounds (made by tools/make_sounds.py): a looping tune
-- behind the scene and a short chime for every touch on the sky. They play
-- through the simple audio engine; a host without the audio module plays
-- nothing.

local sounds = {}

sounds.MUSIC = "res/sounds/music.wav"
sounds.TOUCH = "res/sounds/touch.wav"

-- The engine that plays them, nil when there is none.
function sounds.engine()
    return kt.SimpleAudioEngine and kt.SimpleAudioEngine:getInstance()
end

-- Starts the background tune, looping.
function sounds.startMusic()
    local engine = sounds.engine()
    if engine then
        engine:playMusic(sounds.MUSIC, true)
    end
end

-- Plays the touch chime once.
function sounds.touched()
    local engine = sounds.engine()
    if engine then
        engine:playEffect(sounds.TOUCH)
    end
end

return sounds
