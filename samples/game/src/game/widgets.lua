-- The sample game's look, shared by the screens: its pictures, the sky,
-- and for its ktui widgets the TrueType font, buttons with a title, texts
-- and the dark panels the menus sit on. Every button clicks (game.sounds)
-- before it does its work.

local sounds = require("game.sounds")

local widgets = {}


-- DejaVu, as Debian installs it (fonts-dejavu-core).
widgets.FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
widgets.WHITE = { r = 255, g = 255, b = 255, a = 255 }
widgets.SHADOW = { r = 0, g = 0, b = 40, a = 200 }
widgets.PANEL = { r = 30, g = 42, b = 70 }

-- Layout types and linear gravities of ktui.
widgets.VERTICAL, widgets.HORIZONTAL = 1, 2
widgets.CENTRE_VERTICAL, widgets.CENTRE_HORIZONTAL = 5, 6

-- A sprite of one of the bundle's images, at x, y.
function widgets.sprite(image, x, y)
    local node = kt.Sprite:create("res/images/" .. image)
    node:setPosition(x, y)
    return node
end

-- The sky behind a screen: one small gradient tile stretched over the
-- whole 480 x 320 view.
function widgets.sky()
    local sky = widgets.sprite("sky.png", 240, 160)
    sky:setScaleX(480 / 32)
    sky:setScaleY(320 / 32)
    return sky
end

-- A white text with a soft shadow, in the game's font.
function widgets.text(words, size)
    local text = ktui.Text:create(words, widgets.FONT, size)
    text:setTextColor(widgets.WHITE)
    text:enableShadow(widgets.SHADOW, { width = 1, height = -1 })
    return text
end

-- A button named name showing words; a click plays the click and calls
-- onClick.
function widgets.button(name, words, onClick)
    local button = ktui.Button:create("res/images/button.png", "res/images/button-pressed.png")
    button:setTitleText(words)
    button:setTitleFontName(widgets.FONT)
    button:setTitleFontSize(14)
    button:setTitleColor({ r = 255, g = 255, b = 255 })
    button:setPressedActionEnabled(true)
    button:setName(name)
    button:addClickEventListener(function()
        sounds.click()
        onClick()
    end)
    return button
end

-- Places the widget in a linear layout: centred across it, with space
-- before and after.
function widgets.lineUp(widget, gravity, before, after)
    local parameter = ktui.LinearLayoutParameter:create()
    parameter:setGravity(gravity)
    if gravity == widgets.CENTRE_HORIZONTAL then
        parameter:setMargin({ left = 0, top = before, right = 0, bottom = after })
    else
        parameter:setMargin({ left = before, top = 0, right = after, bottom = 0 })
    end
    widget:setLayoutParameter(parameter)
    return widget
end

-- A modal layer over the whole view: it takes every touch that lands on it
-- (so nothing under it is touched) and dims what is under it. Holds a
-- panel of the given size in its middle, its children laid out top to
-- bottom. Returns the layer and the panel.
function widgets.modalPanel(name, width, height)
    local cover = ktui.Layout:create()
    cover:setName(name)
    cover:setContentSize({ width = 480, height = 320 })
    cover:setBackGroundColorType(1)
    cover:setBackGroundColor({ r = 0, g = 0, b = 0 })
    cover:setBackGroundColorOpacity(110)
    cover:setTouchEnabled(true)

    local panel = ktui.Layout:create()
    panel:setName(name .. " box")
    panel:setLayoutType(widgets.VERTICAL)
    panel:setContentSize({ width = width, height = height })
    panel:setBackGroundColorType(1)
    panel:setBackGroundColor(widgets.PANEL)
    panel:setBackGroundColorOpacity(235)
    panel:setAnchorPoint({ x = 0.5, y = 0.5 })
    panel:setPosition({ x = 240, y = 160 })
    cover:addChild(panel)
    return cover, panel
end

return widgets
