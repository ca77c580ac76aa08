-- The bones scenario: a knight loaded by folder from res/bones/knight/,
-- built twice, by the engine factory and by the filter factory (that
-- armature greyed by one filter on all its images). Its clip switches the
-- weapon slot between three displays and nothing every four frames, round
-- and round for six rounds; the clip's frame events, the hand bone's event
-- and the loop ends reach the script's handlers. Screenshots: "axe" and
-- "shield", in the second round, the plain knight left and the grey right.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local ROUND = 24 -- frames of the clip
local ROUNDS = 6

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 60, g = 70, b = 50, a = 255 }))

local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir("res/bones/knight", "knight", "knight")
local knight = factory:buildArmatureNode("knight")

local filters = kt.KiteFilterFactory:getInstance()
filters:loadDataByDir("res/bones/knight", "knight", "knight")
local grey = filters:buildArmatureNode("knight", "", "fight", "knight", "knight")
grey:getArmature():setFilter(kt.GrayFilter:create())

for i, node in ipairs({ knight, grey }) do
    node:setScale(2)
    node:setPosition(150 + 180 * (i - 1), 100)
    scene:addChild(node)
end
director:runWithScene(scene)

-- What the handlers hear: "type label[ bone]" until the first loop end
-- (the next round's first frame event comes before it, in the same
-- advance), and how many of each type over the run.
local heard, counts = {}, {}
local function hear(event)
    counts[event.type] = (counts[event.type] or 0) + 1
    if (counts[8] or 0) == 0 then
        heard[#heard + 1] = event.type .. " " .. (event.frameLabel or "") .. (event.boneName and (" " .. event.boneName) or "")
    end
end
knight:registerFrameEventHandler(hear)
knight:registerAnimationEventHandler(hear)
knight:getAnimation():gotoAndPlay("fight")
grey:getAnimation():gotoAndPlay("fight")

-- The weapon each frame: its display index when its display is in the
-- armature's node, else "-".
local function weapon(node)
    local slot = node:getKTSlot("weapon")
    local display = slot:getKTDisplay()
    return display and display:getParent() and tostring(slot:getDisplayIndex()) or "-"
end
-- The weapon's changes over the run, and the frames each showed.
local switches, shown, grey_switches = { "" }, {}, { "" }
local function follow(node, changes)
    local now = weapon(node)
    if changes[#changes] ~= now then
        changes[#changes + 1] = now
    end
    return now
end
for f = 1, ROUND * ROUNDS do
    scenario.at(f, function()
        local now = follow(knight, switches)
        shown[now] = (shown[now] or 0) + 1
        follow(grey, grey_switches)
    end)
end

-- The grey knight's images as shown, the weapon after its switches: each a
-- filtered sprite with the armature's filter.
local function filtered(node)
    local names = {}
    for _, name in ipairs({ "body", "weapon" }) do
        local display = node:getKTSlot(name):getKTDisplay()
        names[#names + 1] = name .. " " .. tolua.type(display) .. " " .. tolua.type(display:getFilter())
    end
    return table.concat(names, ", ")
end

scenario.at(ROUND + 7, function()
    scenario.screenshot("axe")
end)
scenario.at(ROUND + 15, function()
    scenario.screenshot("shield")
    scenario.check("grey knight", "%s, armature filter %s", filtered(grey),
        tolua.type(grey:getArmature():getFilter()))
end)
scenario.at(ROUND * ROUNDS + 1, function()
    scenario.check("weapon switches", "%s", table.concat(switches))
    scenario.check("weapon frames", "sword %d, axe %d, shield %d, none %d", shown["0"] or 0, shown["1"] or 0,
        shown["2"] or 0, shown["-"] or 0)
    scenario.check("grey weapon switches as the plain one", "%s", tostring(table.concat(grey_switches) == table.concat(switches)))
    scenario.check("events heard", "%s", table.concat(heard, "; "))
    scenario.check("events counted", "frame %d, bone %d, loop ends %d, complete %d", counts[1] or 0, counts[2] or 0,
        counts[8] or 0, counts[7] or 0)
    -- A pose exported as a clip of no length plays too.
    local guard = knight:getAnimation():gotoAndPlay("guard")
    scenario.at(scenario.frame() + 2, function()
        scenario.check("guard pose", "clips %s; length %s s, complete %s, weapon %d",
            table.concat(knight:getAnimation():getAnimationList(), ","), scenario.round(guard:getTotalTime(), 2),
            tostring(guard:getIsComplete()), knight:getKTSlot("weapon"):getDisplayIndex())
        scenario.finish()
    end)
end)
