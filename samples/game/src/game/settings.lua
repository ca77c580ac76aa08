-- The settings panel, opened from the title's Settings button and from the
-- pause panel: a slider for the music's volume, a check box for the sound
-- effects and a close button, laid out by ktui's linear layouts. What is
-- chosen holds for the rest of the run and goes to game.sounds at once.

local sounds = require("game.sounds")
local widgets = require("game.widgets")

local settings = {
    -- The music's volume, 0 to 100, and whether effects sound.
    musicPercent = 80,
    effectsOn = true,
}

settings.WIDTH, settings.HEIGHT = 260, 176

-- Hands the current choices to the sounds.
function settings.apply()
    sounds.setMusicVolume(settings.musicPercent / 100)
    sounds.setEffectsOn(settings.effectsOn)
end

-- A row of the panel: a label on the left and the control beside it.
local function row(words, control)
    local line = ktui.Layout:create()
    line:setLayoutType(widgets.HORIZONTAL)
    line:setContentSize({ width = settings.WIDTH - 40, height = 32 })
    line:addChild(widgets.lineUp(widgets.text(words, 14), widgets.CENTRE_VERTICAL, 0, 16))
    line:addChild(widgets.lineUp(control, widgets.CENTRE_VERTICAL, 0, 0))
    return widgets.lineUp(line, widgets.CENTRE_HORIZONTAL, 8, 0)
end

-- Opens the panel over the parent node; closing it removes it and calls
-- onClose (if given). Returns the panel's layer.
function settings.open(parent, onClose)
    local cover, panel = widgets.modalPanel("settings panel", settings.WIDTH, settings.HEIGHT)

    panel:addChild(widgets.lineUp(widgets.text("Settings", 18), widgets.CENTRE_HORIZONTAL, 12, 4))

    -- The track and its filled part stretch between their round ends.
    local slider = ktui.Slider:create("res/images/slider-track.png", "res/images/slider-ball.png")
    slider:loadProgressBarTexture("res/images/slider-bar.png")
    slider:setName("music volume")
    slider:setScale9Enabled(true)
    slider:setCapInsets({ x = 6, y = 0, width = 24, height = 12 })
    slider:setContentSize({ width = 130, height = 12 })
    slider:setPercent(settings.musicPercent)
    slider:addEventListener(function(sender)
        settings.musicPercent = sender:getPercent()
        sounds.setMusicVolume(settings.musicPercent / 100)
    end)
    panel:addChild(row("Music", slider))

    local box = ktui.CheckBox:create("res/images/check-box.png", "res/images/check-box-tick.png")
    box:setName("sound effects")
    box:setSelected(settings.effectsOn)
    box:addEventListener(function(sender)
        settings.effectsOn = sender:isSelected()
        sounds.setEffectsOn(settings.effectsOn)
        release_print("sound effects " .. (settings.effectsOn and "on" or "off"))
    end)
    panel:addChild(row("Sound", box))

    panel:addChild(widgets.lineUp(widgets.button("close", "Close", function()
        cover:removeFromParent()
        release_print(string.format("settings closed: music %d%%, effects %s", settings.musicPercent,
            settings.effectsOn and "on" or "off"))
        if onClose then
            onClose()
        end
    end), widgets.CENTRE_HORIZONTAL, 14, 0))

    parent:addChild(cover, 100)
    release_print("settings opened")
    return cover
end

return settings
