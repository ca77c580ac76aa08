-- The nodes scenario: what a script keeps on engine objects and the draw
-- order of children whose z order changes after they were added.
--
-- The hero is a sprite that carries fields of the script's own (speed,
-- steps, trail). The script keeps no reference to it: each frame it finds
-- the hero again through its parent, reads and changes those fields and
-- calls the sprite's methods beside them, with a garbage collection in
-- between. Three overlapping squares (red, green, blue, added in that order
-- with z orders 0, 1, 2) change their z orders after they were added: red
-- to the top and blue to the bottom, then green to red's order, which it
-- then draws above (it got it later). Screenshots: "added", "reordered" and
-- "tied", the overlaps showing the draw order.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 30, g = 30, b = 40, a = 255 }))

-- The hero and the fields the script keeps on it.
do
    local hero = kt.Sprite:create("res/images/square.png")
    hero:setName("hero")
    hero:setColor({ r = 240, g = 200, b = 40 })
    hero:setScale(0.5)
    hero:setPosition(40, 270)
    hero.speed = 3
    hero.steps = 0
    hero.trail = {}
    scene:addChild(hero)
end
collectgarbage()

local function heroOf(parent)
    return parent:getChildByName("hero")
end

director:getScheduler():scheduleScriptFunc(function()
    local hero = heroOf(scene)
    hero.steps = hero.steps + 1
    hero:setPositionX(hero:getPositionX() + hero.speed)
    hero:setRotation(hero.steps * 9)
    hero.trail[#hero.trail + 1] = scenario.round(hero:getPositionX())
    collectgarbage()
end, 0, false)

local function heroLine()
    local hero = heroOf(scene)
    return string.format("x %s, rotation %s, speed %d, steps %d, trail %s", scenario.round(hero:getPositionX()),
        scenario.round(hero:getRotation()), hero.speed, hero.steps, table.concat(hero.trail, " "))
end

-- The squares, overlapping down to the right.
local stack = kt.Node:create()
stack:setPosition(240, 140)
scene:addChild(stack)
local squares = {}
for i, square in ipairs({ { "red", { r = 230, g = 40, b = 40 } }, { "green", { r = 40, g = 200, b = 60 } },
    { "blue", { r = 50, g = 80, b = 230 } } }) do
    local sprite = kt.Sprite:create("res/images/square.png")
    sprite:setName(square[1])
    sprite:setColor(square[2])
    sprite:setScale(2)
    sprite:setPosition(-60 + 40 * i, 60 - 40 * i)
    stack:addChild(sprite, i - 1)
    squares[square[1]] = sprite
end

-- The children as the parent keeps them (sorted when it was last drawn),
-- with their z orders.
local function stackOrder()
    local names = {}
    for _, child in ipairs(stack:getChildren()) do
        names[#names + 1] = child:getName() .. " " .. child:getLocalZOrder()
    end
    return table.concat(names, ", ")
end

-- The check lines of a frame: the hero and the stack.
local function checkFrame(frame)
    scenario.check("hero at frame " .. frame, "%s", heroLine())
    scenario.check("stack at frame " .. frame, "%s", stackOrder())
end

director:runWithScene(scene)

scenario.at(3, function()
    checkFrame(3)
    scenario.screenshot("added")
end)

scenario.at(4, function()
    local hero = heroOf(scene)
    hero.speed = 5
    squares.red:setLocalZOrder(3)
    squares.blue:setLocalZOrder(-1)
end)

scenario.at(6, function()
    checkFrame(6)
    scenario.screenshot("reordered")
end)

scenario.at(7, function()
    squares.green:setLocalZOrder(3)
end)

scenario.at(9, function()
    checkFrame(9)
    local found = 0
    for _, child in ipairs(scene:getChildren()) do
        if child.speed then
            found = found + 1
        end
    end
    scenario.check("children with a speed", "%d", found)
    scenario.screenshot("tied")
    scenario.finish()
end)
