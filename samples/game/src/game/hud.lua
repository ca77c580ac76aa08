-- The sample game's labels and widgets, from module "ktui": a title in a
-- TrueType font and a button that starts the scene again. They sit along the
-- bottom edge, clear of the kites, the clouds and the sun. A host without
-- the UI module shows the scene without them.

local hud = {}

-- DejaVu, as Debian installs it (fonts-dejavu-core).
hud.FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
hud.TITLE = "Kite sample game"
hud.TITLE_PLACE = { x = 12, y = 18 }
hud.BUTTON_PLACE = { x = 420, y = 24 }
hud.BUTTON_TEXT = "Restart"

-- Adds the title and the button to the scene's root; a click on the button
-- calls restart. Returns the title and the button (nil without ktui).
function hud.add(root, restart)
    if not ktui then
        return nil
    end
    local title = ktui.Text:create(hud.TITLE, hud.FONT, 18)
        :setTextColor({ r = 255, g = 255, b = 255, a = 255 })
        :enableShadow({ r = 0, g = 0, b = 40, a = 200 }, { width = 1, height = -1 })
        :setAnchorPoint({ x = 0, y = 0.5 })
        :setPosition(hud.TITLE_PLACE)
    title:setName("title")
    root:addChild(title)

    local button = ktui.Button:create("res/images/button.png", "res/images/button-pressed.png")
        :setTitleText(hud.BUTTON_TEXT)
        :setTitleFontName(hud.FONT)
        :setTitleFontSize(14)
        :setTitleColor({ r = 255, g = 255, b = 255 })
        :setPressedActionEnabled(true)
        :setPosition(hud.BUTTON_PLACE)
    button:setName("restart")
    button:addClickEventListener(function()
        release_print("scene restarted")
        restart()
    end)
    root:addChild(button)
    return title, button
end

return hud
