-- The game scenario's driver: the sample game's bundle (samples/game) runs
-- as it stands, its start script kept beside this one as
-- start/bundle_main.lua and run from here once the scenario's module is in.
-- The game is going to change: the checks are those any version passes. It
-- starts without a script error, its first scene runs, and a touch on the
-- sky that comes through the debug console changes the scene in the next
-- frame. Screenshots: "started" (frame 60, before the touch) and "touched"
-- (frame 120).

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()

local started, problem = pcall(require, "start.bundle_main")
scenario.check("start script", "%s", started and "ran" or ("failed: " .. tostring(problem)))

-- The nodes of the scene's tree, the scene included.
local function count(node)
    local nodes = 1
    for _, child in ipairs(node:getChildren()) do
        nodes = nodes + count(child)
    end
    return nodes
end

local first
scenario.at(1, function()
    first = director:getRunningScene()
    scenario.check("scene running", "%s", tostring(first ~= nil))
end)

-- Console positions are the view's pixels, from the top left: the scene's
-- y is 320 - y. The touch lands on the sky, clear of the kites.
local _, closeConsole, sendQueued = scenario.openConsole(47530)
local before
scenario.at(60, function()
    scenario.check("first scene at frame 60", "%s", tostring(director:getRunningScene() == first))
    scenario.screenshot("started")
    before = count(first)
    scenario.check("touch queued", "%s", tostring(sendQueued("touch tap 170 70")))
end)
scenario.at(61, function()
    scenario.check("scene changed by the touch", "%s", tostring(count(first) ~= before))
    closeConsole()
end)
scenario.at(120, function()
    scenario.screenshot("touched")
    scenario.check("script errors", "none")
    scenario.finish()
end)
