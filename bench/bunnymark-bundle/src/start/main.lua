-- The Lua bunnymark (bench/lua/bunnymark.lua) as kite-app runs a game:
--   KITE_BUNNYMARK_COUNT=10000 KITE_BUNNYMARK_SCALE=0.08 \
--     build/app/kite-app --bundle bench/bunnymark-bundle --fixed-dt --frames 152 [--window]
-- The settings and the figure line it prints once the frames are timed: see
-- bench/lua/bunnymark_run.lua. --frames must leave room for the warm-up, the
-- timed frames and one more (the frame that ends the last one); with
-- --fixed-dt no frame waits for the 60 Hz refresh. kite-app's --screenshot
-- saves the last frame's picture.

-- The modules live beside the bundle, in bench/lua.
local here = kt.FileUtils:getInstance():fullPathForFilename("src/start/main.lua")
local benchDir = here:match("^(.*)/bunnymark%-bundle/src/start/main%.lua$")
if not benchDir then
    error("bunnymark bundle: cannot tell where bench/lua is from " .. here)
end
package.path = benchDir .. "/lua/?.lua;" .. package.path

local bunnymark = require("bunnymark")
local bunnymark_run = require("bunnymark_run")
local bunny_image = require("bunny_image")
local socket = require("socket")

local settings = bunnymark_run.settings("bunnymark bundle")

-- The bunny of bench/BunnyTexture.h, in its pale colour, through a PNG file
-- in the writable folder.
local imagePath = kt.FileUtils:getInstance():getWritablePath() .. "bunnymark-bunny.png"
local file = assert(io.open(imagePath, "wb"))
file:write(bunny_image.png(240, 235, 230))
file:close()
local director = kt.Director:getInstance()
local texture = director:getTextureCache():addImage(imagePath)
if not texture then
    error("bunnymark bundle: the bunny image " .. imagePath .. " could not be loaded")
end

local size = director:getWinSize()
bunnymark.start(settings.count, texture, size.width, size.height, settings.scale)

local clock = bunnymark_run.frameClock("kite", settings, size.width, size.height)
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    if clock(socket.gettime()) then
        director:getScheduler():unscheduleScriptEntry(entry)
    end
end, 0, false)
