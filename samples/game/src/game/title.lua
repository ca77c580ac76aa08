-- The title screen: the game's name in a TrueType font over the sky, a kite
-- bobbing beside it, and two buttons: Play fades into the play screen
-- (game.play), Settings opens the settings panel. The music starts here and
-- plays on through every screen.

local settings = require("game.settings")
local sounds = require("game.sounds")
local widgets = require("game.widgets")

local title = {}

title.WIDTH, title.HEIGHT = 480, 320
title.NAME = "Kite Meadow"
title.NAME_PLACE = { x = 240, y = 236 }
title.PLAY_PLACE = { x = 240, y = 150 }
title.SETTINGS_PLACE = { x = 240, y = 106 }
-- How long the fade into the play screen takes, in seconds.
title.FADE = 0.5

local sprite = widgets.sprite

-- Fades from the running screen into a new play screen.
function title.play()
    local screen = require("game.play").create()
    kt.Director:getInstance():replaceScene(kt.TransitionFade:create(title.FADE, screen))
    release_print("play screen chosen")
end

-- Builds the title screen and shows it (in place of the running screen, if
-- any). Returns the screen.
function title.show()
    local director = kt.Director:getInstance()
    director:getOpenGLView():setDesignResolutionSize(title.WIDTH, title.HEIGHT, 2) -- 2: fit, letterboxed

    local screen = kt.Scene:create()
    screen:addChild(widgets.sky())
    local sun = sprite("sun.png", 410, 258)
    sun:runAction(kt.RepeatForever:create(kt.RotateBy:create(12, 360)))
    screen:addChild(sun)
    local kite = sprite("kite.png", 76, 128)
    kite:runAction(kt.RepeatForever:create(kt.Sequence:create(
        kt.EaseSineInOut:create(kt.MoveBy:create(1.5, { x = 0, y = 14 })),
        kt.EaseSineInOut:create(kt.MoveBy:create(1.5, { x = 0, y = -14 })))))
    screen:addChild(kite)

    local name = widgets.text(title.NAME, 36)
    name:setName("title")
    name:setPosition(title.NAME_PLACE)
    screen:addChild(name)

    local playButton = widgets.button("play", "Play", title.play)
    playButton:setPosition(title.PLAY_PLACE)
    screen:addChild(playButton)
    local settingsButton = widgets.button("settings", "Settings", function() settings.open(screen) end)
    settingsButton:setPosition(title.SETTINGS_PLACE)
    screen:addChild(settingsButton)

    sounds.startMusic()
    settings.apply()

    if director:getRunningScene() then
        director:replaceScene(screen)
    else
        director:runWithScene(screen)
    end
    return screen
end

return title
