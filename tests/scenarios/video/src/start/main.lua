-- The video scenario: ktexp.VideoPlayer widgets playing clips of the bundle
-- (solid colour pictures, ten a second) at the fixed step. Two players of
-- one clip, one filling its rectangle and one keeping the aspect, are
-- played, paused, one of them sought, resumed and played to the end; a
-- clip with a sound track plays to its end through the sound device; a
-- file that is no video stops at once. Every listener's events are
-- recorded. Screenshots: "playing" while the clip plays, "sought" after the
-- filling player was sought while paused.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 40, g = 40, b = 60, a = 255 }))

local heard = {}
local function player(name, file, x, y, width, height)
    local video = ktexp.VideoPlayer:create()
    video:setAnchorPoint({ x = 0, y = 0 })
    video:setContentSize({ width = width, height = height })
    video:setPosition({ x = x, y = y })
    heard[name] = {}
    video:addEventListener(function(sender, event)
        assert(sender == video)
        heard[name][#heard[name] + 1] = tostring(event)
    end)
    video:setFileName(file)
    scene:addChild(video)
    return video
end

local function events(name)
    return #heard[name] > 0 and table.concat(heard[name], ",") or "nothing"
end

local function ended(name)
    return function() return heard[name][#heard[name]] == "3" end
end

local fill = player("fill", "res/video/pictures.avi", 10, 170, 200, 140)
local fit = player("fit", "res/video/pictures.avi", 240, 170, 200, 140)
fit:setKeepAspectRatioEnabled(true)
local tone = player("tone", "res/video/tone.avi", 10, 10, 128, 96)
local broken = player("broken", "res/video/notes.mp4", 300, 30, 64, 48)
director:runWithScene(scene)

scenario.at(2, function()
    fill:play()
    fit:play()
    broken:play()
end)
scenario.at(20, function() scenario.screenshot("playing") end)
scenario.at(22, function()
    fill:pause()
    fit:pause()
end)
scenario.at(24, function()
    scenario.check("paused", "fill %s; fit %s; broken %s; playing %s", events("fill"), events("fit"),
        events("broken"), tostring(fill:isPlaying()))
    fill:seekTo(0.75)
end)
scenario.at(26, function() scenario.screenshot("sought") end)
scenario.at(27, function()
    fill:resume()
    fit:resume()
    tone:play()
end)
scenario.waitFor("pictures completed", function() return ended("fill")() and ended("fit")() end, function()
    scenario.check("pictures completed", "fill %s; fit %s; at frame %d", events("fill"), events("fit"),
        scenario.frame())
    scenario.waitFor("tone completed", ended("tone"), function()
        scenario.check("tone completed", "%s; playing %s", events("tone"), tostring(tone:isPlaying()))
        scenario.finish()
    end)
end)
