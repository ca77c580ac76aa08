-- The game scenario's driver: the sample game's bundle (samples/game) runs
-- as it stands, its start script kept beside this one as
-- start/bundle_main.lua and run from here once the scenario's module is in.
-- Touches come through the debug console as a device sends them: on the
-- title screen the Settings button, the sound check box, the music slider
-- and Close, then Play; on the play screen three touches on the sky (each
-- drops a crate and bursts into sparkles), the pause button and, on the
-- pause panel, Resume. What the sounds are asked for is recorded.
-- Screenshots: "title", "settings", "play" (the play screen, as the README
-- shows it), "crates" (the three crates landed) and "paused" (greyed, with
-- the pause panel). The leaves blow along paths of the engine's random
-- draws, seeded anew in every run: the play screen's pictures are taken
-- without them, and a check line counts them instead. The sparkles, as
-- random, are checked by lines too: a burst at a touch, none left once
-- the crates have landed.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()

-- Every cue of the sounds module is counted, and what it was last given
-- kept, before it plays.
local sounds = require("game.sounds")
local heard, lastGiven = {}, {}
local cues = {}
for name, cue in pairs(sounds) do
    if type(cue) == "function" then
        cues[#cues + 1] = name
    end
end
for _, name in ipairs(cues) do
    local cue = sounds[name]
    sounds[name] = function(...)
        heard[name] = (heard[name] or 0) + 1
        lastGiven[name] = tostring((...))
        return cue(...)
    end
end
local function heardOf(...)
    local parts = {}
    for _, name in ipairs({ ... }) do
        parts[#parts + 1] = name .. " " .. (heard[name] or 0)
    end
    return table.concat(parts, ", ")
end

local started, problem = pcall(require, "start.bundle_main")
scenario.check("start script", "%s", started and "ran" or ("failed: " .. tostring(problem)))

local title = require("game.title")
local settings = require("game.settings")
local play = require("game.play")

-- Console positions are the view's pixels, from the top left: the scene's
-- y is 320 - y.
local _, closeConsole, sendQueued = scenario.openConsole(47530)
local function tap(what, x, y)
    scenario.check("tap " .. what, "%s", tostring(sendQueued(string.format("touch tap %d %d", x, 320 - y))))
end

local function named(name)
    return director:getRunningScene():getChildByName(name)
end

local titleScreen
scenario.at(1, function()
    titleScreen = director:getRunningScene()
    scenario.check("title screen", "%s %s", tostring(titleScreen ~= nil),
        tostring(titleScreen and titleScreen:getChildByName("title"):getString()))
end)
scenario.at(30, function()
    scenario.screenshot("title")
    tap("settings", title.SETTINGS_PLACE.x, title.SETTINGS_PLACE.y)
end)

local function widgetIn(panel, name)
    local found
    local function search(node)
        for _, child in ipairs(node:getChildren()) do
            if child:getName() == name then
                found = child
            end
            search(child)
        end
    end
    search(panel)
    return found
end
local function centre(widget)
    local p = widget:convertToWorldSpace({ x = widget:getContentSize().width / 2, y = widget:getContentSize().height / 2 })
    return math.floor(p.x + 0.5), math.floor(p.y + 0.5)
end
-- The point of the widget at the given share of its width, on its middle line.
local function along(widget, share)
    local size = widget:getContentSize()
    local p = widget:convertToWorldSpace({ x = size.width * share, y = size.height / 2 })
    return math.floor(p.x + 0.5), math.floor(p.y + 0.5)
end

scenario.at(32, function()
    local panel = named("settings panel")
    scenario.check("settings open", "%s, music %d%%, effects %s", tostring(panel ~= nil), settings.musicPercent,
        tostring(settings.effectsOn))
    scenario.screenshot("settings")
    tap("sound effects", centre(widgetIn(panel, "sound effects")))
end)
scenario.at(34, function()
    -- The slider's ball dragged from where it stands to a quarter along.
    local slider = widgetIn(named("settings panel"), "music volume")
    local x1, y = along(slider, settings.musicPercent / 100)
    local x2 = along(slider, 0.25)
    scenario.check("drag music volume", "%s", tostring(sendQueued(string.format("touch swipe %d %d %d %d", x1, 320 - y, x2, 320 - y))))
end)
scenario.at(36, function()
    scenario.check("settings changed", "music %d%%, effects %s", settings.musicPercent, tostring(settings.effectsOn))
    tap("sound effects again", centre(widgetIn(named("settings panel"), "sound effects")))
end)
scenario.at(38, function()
    scenario.check("effects back on", "%s", tostring(settings.effectsOn))
    tap("close", centre(widgetIn(named("settings panel"), "close")))
end)
scenario.at(40, function()
    scenario.check("settings closed", "%s", tostring(named("settings panel") == nil))
    tap("play", title.PLAY_PLACE.x, title.PLAY_PLACE.y)
end)

-- The fade takes half a second: 30 frames.
local state
scenario.at(80, function()
    state = play.current
    scenario.check("play screen", "%s", tostring(state ~= nil and director:getRunningScene() == state.screen))
    scenario.check("ground top", "%d", state.groundTop)
    local leaves = state.world:getChildByName("leaves")
    scenario.check("leaves blowing", "%d", leaves:getParticleCount())
    leaves:setVisible(false)
    scenario.screenshot("play")
    tap("sky", 180, 262)
end)
-- The touch ran as frame 81 began: its sparkles burst there.
local sparkleLayer
scenario.at(81, function()
    sparkleLayer = state.world:getChildByName("sparkles")
    local burst = sparkleLayer:getChildren()[1]
    scenario.check("sparkles bursting", "%d, %s", sparkleLayer:getChildrenCount(), burst and tolua.type(burst) or "none")
end)
scenario.at(90, function() tap("sky", 186, 284) end)
scenario.at(100, function() tap("sky", 330, 266) end)

scenario.at(300, function()
    local heights = {}
    for i, crate in ipairs(state.crates) do
        heights[i] = scenario.round(crate.node:getPositionY())
    end
    scenario.check("crates", "%d landed, at heights %s", state.landed, table.concat(heights, " "))
    scenario.check("score", "%s", state.score:getString())
    scenario.check("sparkles left", "%d", sparkleLayer:getChildrenCount())
    scenario.screenshot("crates")
    tap("pause", play.PAUSE_PLACE.x, play.PAUSE_PLACE.y)
end)

local kiteBefore
scenario.at(302, function()
    scenario.check("paused", "%s, panel %s", tostring(state.paused), tostring(named("pause panel") ~= nil))
    kiteBefore = scenario.position(state.kites[1])
    scenario.screenshot("paused")
end)
scenario.at(330, function()
    scenario.check("kite stood still while paused", "%s", tostring(scenario.position(state.kites[1]) == kiteBefore))
    tap("resume", centre(widgetIn(named("pause panel"), "resume")))
end)
scenario.at(340, function()
    scenario.check("resumed", "%s, kite moving %s", tostring(not state.paused),
        tostring(scenario.position(state.kites[1]) ~= kiteBefore))
    scenario.check("sounds", "%s", heardOf("click", "touch", "thud", "footstep"))
    scenario.check("music volume", "%s, effects on %s", lastGiven.setMusicVolume, lastGiven.setEffectsOn)
    closeConsole()
    scenario.check("script errors", "none")
    scenario.finish()
end)
