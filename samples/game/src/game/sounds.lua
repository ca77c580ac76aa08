-- The sample game's sounds (made by tools/make_sounds.py): a looping tune
-- behind the scene, a short chime for every touch on the sky, footsteps, the
-- thud of a crate landing and the buttons' click. They play through the
-- simple audio engine; a host without the audio module plays nothing. The
-- effects can be turned off (the settings' sound box) and the tune's volume
-- follows the settings' slider.

local sounds = {}

sounds.MUSIC = "res/sounds/music.wav"
sounds.TOUCH = "res/sounds/touch.wav"
sounds.FOOTSTEP = "res/sounds/footstep.wav"
sounds.THUD = "res/sounds/thud.wav"
sounds.CLICK = "res/sounds/click.wav"

-- Whether the effects play (the tune plays either way).
sounds.effectsOn = true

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

-- Sets the tune's volume, from 0 (silent) to 1 (full); other values are
-- brought into that range.
function sounds.setMusicVolume(volume)
    local engine = sounds.engine()
    if engine then
        engine:setMusicVolume(math.max(0, math.min(1, tonumber(volume) or 0)))
    end
end

-- Turns the effects on or off; turning them off also stops those playing.
function sounds.setEffectsOn(on)
    sounds.effectsOn = on and true or false
    local engine = sounds.engine()
    if engine and not sounds.effectsOn then
        engine:stopAllEffects()
    end
end

local function effect(file)
    local engine = sounds.engine()
    if engine and sounds.effectsOn then
        engine:playEffect(file)
    end
end

-- Each plays its effect once (when the effects are on).
function sounds.touch() effect(sounds.TOUCH) end
function sounds.footstep() effect(sounds.FOOTSTEP) end
function sounds.thud() effect(sounds.THUD) end
function sounds.click() effect(sounds.CLICK) end

-- The touch chime under the name the scene has used.
sounds.touched = sounds.touch

return sounds
