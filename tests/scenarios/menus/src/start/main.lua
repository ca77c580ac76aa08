-- The menus scenario: a menu of a label item and an image item, and a touch
-- listener on the layer below it. Touches come the way a device sends them
-- into the view: through the debug console's touch command, on a loopback
-- connection the scenario opens to its own console. The taps land on the
-- items (whose callbacks are heard, and which keep the touches from the
-- listener), the swipe on the layer (the listener hears where it began,
-- moved and ended). Screenshot: "touched", with marks where the swipe
-- began and ended.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local scene = kt.Scene:create()
local layer = kt.LayerColor:create({ r = 40, g = 40, b = 60, a = 255 })
scene:addChild(layer)

local taps = {}
local play = kt.MenuItemLabel:create(kt.Label:createWithTTF("Play", "res/fonts/kite.ttf", 28))
play:setTag(1)
play:setPosition(140, 200)
local button = kt.MenuItemImage:create("res/images/button.png", "res/images/button-pressed.png")
button:setTag(2)
button:setPosition(340, 200)
for _, item in ipairs({ play, button }) do
    item:registerScriptTapHandler(function(tag)
        taps[#taps + 1] = tag
    end)
end
local menu = kt.Menu:create(play, button)
menu:setPosition(0, 0)
scene:addChild(menu)

-- Older scripts build their menus from an array.
local olderItems = KTArray:create()
olderItems:addObject(kt.MenuItemLabel:create(kt.Label:createWithTTF("Old", "res/fonts/kite.ttf", 12)))
olderItems:addObject(kt.MenuItemImage:create("res/images/button.png", "res/images/button-pressed.png"))
local older = kt.Menu:createWithArray(olderItems)
scenario.check("menu from an array", "%s with %d items", tolua.type(older), older:getChildrenCount())

-- What the layer's listener hears: "phase x,y" in scene points.
local heard = {}
local moves = 0
local listener = kt.EventListenerTouchOneByOne:create()
local function hear(phase)
    return function(touch)
        local p = touch:getLocation()
        if phase == "moved" then
            moves = moves + 1
        end
        if phase ~= "moved" or moves == 1 then
            heard[#heard + 1] = phase .. " " .. scenario.point(p, 1)
        end
        if phase ~= "moved" then
            local mark = kt.Sprite:create("res/images/mark.png")
            mark:setPosition(p.x, p.y)
            layer:addChild(mark)
        end
        return true
    end
end
listener:registerScriptHandler(hear("began"), 40)
listener:registerScriptHandler(hear("moved"), 41)
listener:registerScriptHandler(hear("ended"), 42)
director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, layer)

director:runWithScene(scene)

-- Console positions are the view's pixels, from the top left: the scene's
-- y is 320 - y.
local send, closeConsole = scenario.openConsole(47310)

scenario.at(1, function()
    send("touch tap 340 120")
    scenario.waitFor("button tap", function() return #taps >= 1 end, function()
        send("touch tap 140 120")
        scenario.waitFor("label tap", function() return #taps >= 2 end, function()
            scenario.check("menu taps", "tags %s", table.concat(taps, ","))
            scenario.check("listener during the taps", "%s", #heard == 0 and "nothing" or table.concat(heard, "; "))
            send("touch swipe 40 280 200 260")
            scenario.waitFor("swipe end", function() return #heard >= 3 end, function()
                scenario.check("listener", "%s", table.concat(heard, "; "))
                scenario.check("listener moves", "%d", moves)
                closeConsole()
                scenario.screenshot("touched")
                scenario.finish()
            end)
        end)
    end)
end)
