-- The sprites scenario: an image sprite, three sprites from a sheet, a label
-- of each font kind, actions moving and turning sprites, and a fade to a
-- second scene. Screenshots: "first" (the actions half way), "fade" (half
-- way through the transition) and "second".

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local events = {}
local function watchScene(scene, name)
    scene:setName(name)
    scene:registerScriptHandler(function(event)
        events[#events + 1] = name .. "." .. event
    end)
end

local function size(node)
    local s = node:getContentSize()
    return scenario.round(s.width) .. "x" .. scenario.round(s.height)
end

-- The first scene.
local first = kt.Scene:create()
watchScene(first, "first")
first:addChild(kt.LayerColor:create({ r = 30, g = 40, b = 70, a = 255 }))

local block = kt.Sprite:create("res/images/block.png")
block:setPosition(60, 260)
first:addChild(block)

local frames = kt.SpriteFrameCache:getInstance()
frames:addSpriteFrames("res/sheet/sheet.plist")
local sheetNames = { "red.png", "green.png", "blue.png" }
for i, name in ipairs(sheetNames) do
    local sprite = kt.Sprite:createWithSpriteFrameName(name)
    sprite:setPosition(140 + i * 40, 260)
    first:addChild(sprite)
end

local labels = {
    ttf = kt.Label:createWithTTF("Kite TrueType", "res/fonts/kite.ttf", 20),
    bmfont = kt.Label:createWithBMFont("res/fonts/pixel.fnt", "KITE2026AB"),
    charmap = kt.Label:createWithCharMap("res/fonts/digits.png", 12, 16, 48),
    system = kt.Label:createWithSystemFont("System font", "Arial", 18),
}
labels.charmap:setString("0427")
local labelOrder = { "ttf", "bmfont", "charmap", "system" }
for i, kind in ipairs(labelOrder) do
    labels[kind]:setPosition(360, 230 - i * 36)
    first:addChild(labels[kind])
end

-- A mover (1 s across), a turner (a quarter turn a half second) and a
-- sequence that ends in a call.
local mover = kt.Sprite:createWithSpriteFrameName("red.png")
mover:setPosition(40, 80)
first:addChild(mover)
mover:runAction(kt.MoveTo:create(1, { x = 240, y = 80 }))

local turner = kt.Sprite:create("res/images/block.png")
turner:setPosition(120, 160)
first:addChild(turner)
turner:runAction(kt.RepeatForever:create(kt.RotateBy:create(0.5, 90)))

local grower = kt.Sprite:createWithSpriteFrameName("blue.png")
grower:setPosition(240, 160)
first:addChild(grower)
local sequenceDone
grower:runAction(kt.Sequence:create(kt.ScaleTo:create(0.25, 2), kt.DelayTime:create(0.25),
    kt.CallFunc:create(function() sequenceDone = scenario.frame() end)))

director:runWithScene(first)

scenario.at(1, function()
    for _, name in ipairs(sheetNames) do
        local r = frames:getSpriteFrame(name):getRect()
        scenario.check("sheet frame " .. name, "%d,%d %dx%d", r.x, r.y, r.width, r.height)
    end
    scenario.check("sprite block", "%s at %s", size(block), scenario.point({ x = block:getPositionX(), y = block:getPositionY() }))
    for _, kind in ipairs(labelOrder) do
        scenario.check("label " .. kind, "%s \"%s\"", size(labels[kind]), labels[kind]:getString())
    end

    -- An older TrueType label restyled by a text definition reports its new font.
    local restyled = kt.LabelTTF:create("Score", "Arial", 12)
    restyled:setTextDefinition({ fontName = "res/fonts/kite.ttf", fontSize = 30 })
    scenario.check("label ttf restyled", "%s %s", restyled:getFontName(), scenario.round(restyled:getFontSize()))

    -- An image saved under a plain name lands in the writable folder.
    local image = kt.Image:new()
    image:initWithImageFile("res/images/block.png")
    local saved = image:saveToFile("saved-block.png")
    local again = kt.Image:new()
    local path = kt.FileUtils:getInstance():getWritablePath() .. "saved-block.png"
    local read = again:initWithImageFile(path)
    scenario.check("image saved", "%s, read back %s %dx%d", tostring(saved), tostring(read), again:getWidth(), again:getHeight())
    -- Only screenshots stay beside the results.
    kt.FileUtils:getInstance():removeFile(path)
end)

scenario.at(31, function()
    scenario.check("mover at frame 31", "%s", scenario.point({ x = mover:getPositionX(), y = mover:getPositionY() }, 1))
    scenario.check("turner at frame 31", "%s degrees", scenario.round(turner:getRotation(), 1))
    scenario.check("grower at frame 31", "scale %s", scenario.round(grower:getScale(), 2))
    scenario.screenshot("first")
end)

local second = kt.Scene:create()
second:retain()
watchScene(second, "second")
scenario.at(70, function()
    scenario.check("mover at frame 70", "%s", scenario.point({ x = mover:getPositionX(), y = mover:getPositionY() }, 1))
    scenario.check("sequence ended", "frame %s", tostring(sequenceDone))
    second:addChild(kt.LayerColor:create({ r = 90, g = 30, b = 40, a = 255 }))
    local title = kt.Label:createWithTTF("Second scene", "res/fonts/kite.ttf", 28)
    title:setPosition(240, 200)
    second:addChild(title)
    local sprite = kt.Sprite:createWithSpriteFrameName("green.png")
    sprite:setPosition(240, 120)
    sprite:setScale(3)
    second:addChild(sprite)
    director:replaceScene(kt.TransitionFade:create(0.5, second))
    second:release()
end)

scenario.at(85, function()
    scenario.screenshot("fade")
end)

scenario.at(110, function()
    scenario.check("running scene", "%s", director:getRunningScene():getName())
    scenario.check("scene events", "%s", table.concat(events, " "))
    scenario.screenshot("second")
    scenario.finish()
end)
