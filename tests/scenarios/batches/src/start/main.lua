-- The batches scenario: a batch of quads exactly full. The renderer's quad
-- batch holds 16,384 quads (65,536 vertices); the scene draws exactly that
-- many sprites of one texture after its background layer (a command of its
-- own, which ends the batch before them) and nothing after them, so they
-- fill one batch to the last quad. The last sprite stands apart from the
-- grid of the others, 16 x 16 pixels at 400,160. Screenshots: "tinted" (the
-- grid shaded by place, the last sprite red) and "untinted" (every sprite
-- opaque white, the case drawn with the texture-only program).
--
-- Then a field of 3,000 sprites of two textures under a bare node, whose
-- children are all plain sprites: the frames visit them side by side and
-- draw their quads where the visits moved them. "field": some hidden, some
-- outside the view, some on other global orders (gaps in the batch, which
-- is filled from the moved quads); "field_one_by_one": the same once a layer
-- among the children makes the frames visit them one after another. Then
-- every sprite shown, in the view and at order 0 ("field_whole": the batch
-- drawn from where the visits moved its quads) and again one after another
-- ("field_whole_one_by_one"). Each pair is the same picture. Last, side by
-- side again, the last sprite made opaque white ("field_last_white"): the
-- others keep their tints, though the batch's last quad is untinted.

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
end)

local FIELD = 3000
-- Kept until it runs: nothing holds it before that.
local fieldScene = kt.Scene:create()
fieldScene:retain()
fieldScene:addChild(kt.LayerColor:create({ r = 10, g = 30, b = 20, a = 255 }))
local field = kt.Node:create()
fieldScene:addChild(field)
local fieldSprites = {}
for i = 0, FIELD - 1 do
    local sprite = kt.Sprite:create(i % 7 == 0 and "res/images/dot.png" or "res/images/cell.png")
    sprite:setPosition(4 + (i * 37) % 472, 4 + (i * 53) % 312)
    sprite:setScale(1 + i % 3)
    if i % 5 ~= 0 then
        sprite:setColor({ r = 255 - i % 200, g = 80 + i % 160, b = 40 + i % 90 })
    end
    field:addChild(sprite)
    fieldSprites[#fieldSprites + 1] = sprite
end
local function spread(whole)
    for i, sprite in ipairs(fieldSprites) do
        sprite:setVisible(whole or i % 11 ~= 0)
        sprite:setPositionX(4 + ((i - 1) * 37) % 472 + ((whole or i % 13 ~= 0) and 0 or 600))
        sprite:setGlobalZOrder((whole or i % 17 ~= 0) and 0 or 1)
    end
end
spread(false)
local layer = kt.Layer:create()
layer:retain()

scenario.at(5, function()
    director:replaceScene(fieldScene)
    fieldScene:release()
end)

scenario.at(7, function()
    scenario.check("field", "%d sprites under a bare node", field:getChildrenCount())
    scenario.screenshot("field")
end)

scenario.at(8, function()
    field:addChild(layer)
end)

scenario.at(9, function()
    scenario.screenshot("field_one_by_one")
end)

scenario.at(10, function()
    layer:removeFromParent()
    spread(true)
end)

scenario.at(11, function()
    scenario.screenshot("field_whole")
end)

scenario.at(12, function()
    field:addChild(layer)
end)

scenario.at(13, function()
    scenario.screenshot("field_whole_one_by_one")
end)

scenario.at(14, function()
    layer:removeFromParent()
    layer:release()
    fieldSprites[#fieldSprites]:setColor({ r = 255, g = 255, b = 255 })
end)

scenario.at(15, function()
    scenario.check("field_last_white", "the last of %d sprites white", #fieldSprites)
    scenario.screenshot("field_last_white")
    scenario.finish()
end)
