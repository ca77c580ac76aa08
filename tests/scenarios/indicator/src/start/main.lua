-- The activity indicator scenario: a game in kite-app's X window shows the
-- device's activity indicator while it waits, and the area's service saves
-- what the window shows: the indicator is drawn over the game's frames,
-- where the game's own screen captures do not reach, as on the phone. The
-- large white indicator turns in the middle of the window, over the game's
-- panel, one spoke a twelfth of a second by the frames' fixed steps; asked
-- for again while shown it stays one; hidden (twice), the game shows as it
-- is. Pictures: "spinning" a step after it starts, "turned" half a turn
-- on, "hidden" after.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 30, g = 60, b = 90, a = 255 }))
local panel = kt.Sprite:create("res/panel.png")
panel:setPosition({ x = 240, y = 160 })
scene:addChild(panel)
director:runWithScene(scene)

local send, closeInput = scenario.openWindowInput()

-- Saves what the game shows now as the window shows it, the indicator held
-- still until then (grabs at frame F: the game's frame F - 6 each grab
-- before).
local function grab(name, run)
    scenario.whenShown(function()
        send("grab " .. name)
        if run then
            run()
        end
    end)
end

-- Frame 1 draws the spokes as they start; each step lasts five frames.
scenario.at(1, function()
    kt.Native:showActivityIndicator()
    kt.Native:showActivityIndicator()
end)
-- Frame 9, the second step.
scenario.at(9, function()
    grab("spinning")
end)
scenario.at(26, function()
    kt.Native:showActivityIndicator()
end)
-- The game's frame 34, the seventh step: the brightest spoke at the bottom.
scenario.at(40, function()
    grab("turned")
end)
scenario.at(52, function()
    kt.Native:hideActivityIndicator()
    kt.Native:hideActivityIndicator()
end)
scenario.at(62, function()
    grab("hidden", function()
        closeInput()
        scenario.finish()
    end)
end)
