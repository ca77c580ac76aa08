-- The Lua bunnymark on LÖVE 11.4, the peer that Kite's frame is measured
-- against (bench/peers/run_bunnymark.py runs both):
--   KITE_BUNNYMARK_COUNT=10000 KITE_BUNNYMARK_SCALE=0.08 love bench/peers/love-bunnymark
-- It runs Kite's own bench/lua/bunnymark.lua on a few stand-ins for the kt
-- classes it calls, so that the start (math.randomseed(1), the same random
-- draws in the same order) and the motion in points per frame are the very
-- same; the 480 x 320 window has no vsync (conf.lua). The bunny is the image
-- of bench/lua/bunny_image.lua, drawn at the scale about its centre, one
-- draw call per bunny (LÖVE batches them). Settings and the figure line
-- (engine=love): bench/lua/bunnymark_run.lua.

package.path = love.filesystem.getSource() .. "/../../lua/?.lua;" .. package.path
local bunnymark = require("bunnymark")
local bunnymark_run = require("bunnymark_run")
local bunny_image = require("bunny_image")

local WIDTH, HEIGHT = 480, 320

-- The stand-ins: sprites keep their place and scale, the scene its sprites
-- and its update function.
local sprites, updateScene = {}, nil

local StandInSprite = {}
StandInSprite.__index = StandInSprite
function StandInSprite:setPosition(x, y)
    self.x, self.y = x, y
end
function StandInSprite:setScale(scale)
    self.scale = scale
end

local standInScene = {}
function standInScene:addChild(sprite)
    sprites[#sprites + 1] = sprite
end
function standInScene:scheduleUpdateWithPriorityLua(update)
    updateScene = update
end

local standInDirector = {}
function standInDirector:getRunningScene()
    return nil
end
function standInDirector:runWithScene() end

kt = {
    Director = { getInstance = function() return standInDirector end },
    Scene = { create = function() return standInScene end },
    Sprite = {
        createWithTexture = function()
            return setmetatable({ x = 0, y = 0, scale = 1 }, StandInSprite)
        end,
    },
}

local settings = bunnymark_run.settings("love bunnymark")
local image

function love.load()
    -- Straight alpha: the clear ground has the bunny's colour too, so that
    -- the filtered edges do not darken (Kite's premultiplied image does not).
    local pixels = love.image.newImageData(bunny_image.WIDTH, bunny_image.HEIGHT)
    for y = 0, bunny_image.HEIGHT - 1 do
        for x = 0, bunny_image.WIDTH - 1 do
            pixels:setPixel(x, y, 240 / 255, 235 / 255, 230 / 255, bunny_image.covers(x, y) and 1 or 0)
        end
    end
    image = love.graphics.newImage(pixels)
    bunnymark.start(settings.count, image, WIDTH, HEIGHT, settings.scale)
end

function love.update()
    updateScene()
end

-- Kite's y goes up from the bottom, LÖVE's down from the top.
function love.draw()
    local draw = love.graphics.draw
    local originX, originY = bunny_image.WIDTH / 2, bunny_image.HEIGHT / 2
    for i = 1, #sprites do
        local sprite = sprites[i]
        draw(image, sprite.x, HEIGHT - sprite.y, 0, sprite.scale, sprite.scale, originX, originY)
    end
end

-- LÖVE's own loop without its 1 ms sleep a frame (kite-app with --fixed-dt
-- does not wait either): events, update, draw, present, each frame's start
-- given to the frame clock.
function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    local clock = bunnymark_run.frameClock("love", settings, WIDTH, HEIGHT)
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then
                return a or 0
            end
            love.handlers[name](a, b, c, d, e, f)
        end
        if clock(love.timer.getTime()) then
            return 0
        end
        love.update()
        love.graphics.origin()
        love.graphics.clear(love.graphics.getBackgroundColor())
        love.draw()
        love.graphics.present()
    end
end
