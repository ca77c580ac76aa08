-- The update scenario, the build the package installs: booted from the
-- update folder's start archive, it still reaches the bundle's modules and
-- files. Screenshot: "booted", its title over the bundle's colours.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

scenario.check("running", "build 2, %s", require("game.greeting"))

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 30, g = 60, b = 90, a = 255 }))
local title = kt.Label:createWithTTF("build 2", "res/fonts/kite.ttf", 40)
title:setPosition(240, 170)
scene:addChild(title)
director:runWithScene(scene)

scenario.at(2, function()
    scenario.screenshot("booted")
    scenario.finish()
end)
