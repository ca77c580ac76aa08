-- The batches scenario: a batch of quads exactly full. The renderer's quad
-- batch holds 16,384 quads (65,536 vertices); the scene draws exactly that
-- many sprites of one texture after its background layer (a command of its
-- own, which ends the batch before them) and nothing after them, so they
-- fill one batch to the last quad. The last sprite stands apart from the
-- grid of the others, 16 x 16 pixels at 400,160. Screenshots: "tinted" (the
-- grid shaded by place, the last sprite red) and "untinted" (every sprite
-- opaque white, the case drawn with the texture-only program).

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local QUADS = 16384
local COLUMNS = 128

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 20, g = 24, b = 40, a = 255 }))

-- The grid: 128 x 128 cells of 2 x 2 pixels from 16,32.
local sprites = {}
for i = 0, QUADS - 2 do
    local sprite = kt.Sprite:create("res/images/cell.png")
    local column, row = i % COLUMNS, math.floor(i / COLUMNS)
    sprite:setPosition(17 + 2 * column, 33 + 2 * row)
    sprite:setColor({ r = 255 - column, g = 128 + row, b = 60 })
    scene:addChild(sprite)
    sprites[#sprites + 1] = sprite
end
local last = kt.Sprite:create("res/images/cell.png")
last:setPosition(400, 160)
last:setScale(8)
last:setColor({ r = 230, g = 30, b = 30 })
scene:addChild(last)
sprites[#sprites + 1] = last

director:runWithScene(scene)

scenario.at(2, function()
    scenario.check("sprites", "%d of one texture, the last at %s", #sprites, scenario.position(last))
    scenario.screenshot("tinted")
end)

scenario.at(3, function()
    for _, sprite in ipairs(sprites) do
        sprite:setColor({ r = 255, g = 255, b = 255 })
    end
end)

scenario.at(4, function()
    scenario.screenshot("untinted")
    scenario.finish()
end)
