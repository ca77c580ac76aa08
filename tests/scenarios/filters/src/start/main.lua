-- The filters scenario: every shader filter on a filtered sprite of its
-- own, scaled four times with nearest sampling, seven to a row in three
-- rows over a coloured layer, none at the origin. The test and mask filters
-- find their images by name in res/, which the game adds to its search path.
-- Screenshot: "filters", all 21 at once.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
kt.FileUtils:getInstance():addSearchPath("res/")

-- The mask filter's picture is the sprite frame "helloworld.png".
kt.SpriteFrameCache:getInstance():addSpriteFrame(
    kt.SpriteFrame:create("res/helloworld.png", { x = 0, y = 0, width = 12, height = 12 }), "helloworld.png")

local function mask()
    local filter = kt.MaskFilter:create()
    filter:setIsSpriteFrame(true)
    filter:setMaskName("mask10.png")
    return filter
end

local tint = '{"frag": "res/shaders/tint.fsh", "shaderName": "scenarioTint", "u_tint": [0.5, 1, 0.25, 1]}'

-- In the order they are placed, left to right and top to bottom.
local filters = {
    kt.GrayFilter:create(),
    kt.RGBFilter:create(0.5, 1, 0.25),
    kt.BrightnessFilter:create(0.2),
    kt.ExposureFilter:create(0.5),
    kt.ContrastFilter:create(2),
    kt.SaturationFilter:create(0),
    kt.GammaFilter:create(2),
    kt.HueFilter:create(90),
    kt.HazeFilter:create(0.2, 0),
    kt.SepiaFilter:create(),
    kt.SharpenFilter:create(0.5, 1),
    kt.HBlurFilter:create(2 / 12),
    kt.VBlurFilter:create(2 / 12),
    kt.GaussianHBlurFilter:create(40),
    kt.GaussianVBlurFilter:create(40),
    kt.ZoomBlurFilter:create(40, 0.5, 0.5),
    kt.MotionBlurFilter:create(1, 0),
    kt.DropShadowFilter:create(),
    kt.TestFilter:create(),
    mask(),
    kt.CustomFilter:create(tint),
}

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 40, g = 80, b = 40, a = 255 }))
local types = {}
for i, filter in ipairs(filters) do
    local sprite = kt.FilteredSpriteWithOne:create("res/images/picture.png")
    sprite:getTexture():setAliasTexParameters()
    sprite:setScale(4)
    sprite:setPosition(40 + 66 * ((i - 1) % 7), 265 - 105 * math.floor((i - 1) / 7))
    sprite:setFilter(filter)
    scene:addChild(sprite)
    types[#types + 1] = tolua.type(sprite:getFilter()):gsub("^kt%.", "")
end
director:runWithScene(scene)

scenario.check("filtered sprites", "%d", #types)
scenario.check("filters", "%s", table.concat(types, ","))

scenario.at(2, function()
    scenario.screenshot("filters")
    scenario.finish()
end)
