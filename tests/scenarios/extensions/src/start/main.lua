-- The extensions scenario: a control button, a control slider and a table
-- view of twenty rows, touched the way a device touches them: through the
-- debug console's touch command, on a loopback connection the scenario
-- opens to its own console. The button is tapped, the slider's thumb
-- dragged, a row tapped and the table swiped up: it glides on after the
-- finger leaves and slows to a stop, its cells made once and reused.
-- Screenshot: "rested", once the table has stopped.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local FONT = "res/fonts/kite.ttf"
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 40, g = 40, b = 60, a = 255 }))

-- The control events a handler registered for all of them hears.
local function recorder()
    local heard = {}
    return heard, function(_, event)
        heard[#heard + 1] = event
    end
end
-- Runs of one event shown once with their count ("256x12").
local function runs(list)
    local parts, last, count = {}, nil, 0
    local function flush()
        if last then
            parts[#parts + 1] = count > 1 and (last .. "x" .. count) or tostring(last)
        end
    end
    for _, event in ipairs(list) do
        if event == last then
            count = count + 1
        else
            flush()
            last, count = event, 1
        end
    end
    flush()
    return #parts > 0 and table.concat(parts, ",") or "nothing"
end
local ALL_EVENTS = 511

local button = kt.ControlButton:create(kt.Label:createWithTTF("Fire", FONT, 20),
    ktui.Scale9Sprite:create("res/images/button.png"))
button:setPreferredSize({ width = 120, height = 44 })
button:setPosition({ x = 100, y = 260 })
local buttonHeard, buttonHandler = recorder()
button:registerControlEventHandler(buttonHandler, ALL_EVENTS)
scene:addChild(button)

-- The track runs from x 20 to 180.
local slider = kt.ControlSlider:create("res/images/track.png", "res/images/progress.png", "res/images/thumb.png")
slider:setMinimumValue(0)
slider:setMaximumValue(10)
slider:setAnchorPoint({ x = 0, y = 0 })
slider:setPosition({ x = 20, y = 160 })
local sliderHeard, sliderHandler = recorder()
slider:registerControlEventHandler(sliderHandler, ALL_EVENTS)
scene:addChild(slider)

-- Twenty rows 40 high on a view 140 x 240 from (300, 40), the first row
-- at the top.
local ROWS = 20
local made, fetched, recycled, scrolls = 0, {}, 0, 0
local touched = {}
local table_ = kt.TableView:create({ width = 140, height = 240 })
table_:setDirection(1)
table_:setVerticalFillOrder(0)
table_:setPosition({ x = 300, y = 40 })
table_:setDelegate()
table_:registerScriptHandler(function() return ROWS end, 8)
table_:registerScriptHandler(function() return 40, 140 end, 6)
table_:registerScriptHandler(function(t, i)
    fetched[#fetched + 1] = i
    local cell = t:dequeueCell()
    if not cell then
        cell = kt.TableViewCell:new()
        made = made + 1
        local back = kt.LayerColor:create({ r = 60, g = 90, b = 140, a = 255 }, 138, 38)
        back:setPosition(1, 1)
        cell:addChild(back)
        local text = kt.Label:createWithTTF("", FONT, 14)
        text:setPosition(70, 20)
        text:setTag(1)
        cell:addChild(text)
    end
    cell:getChildByTag(1):setString("row " .. i)
    return cell
end, 7)
table_:registerScriptHandler(function() recycled = recycled + 1 end, 5)
table_:registerScriptHandler(function(_, cell) touched[#touched + 1] = "touched " .. cell:getIdx() end, 2)
table_:registerScriptHandler(function(_, cell) touched[#touched + 1] = "highlight " .. cell:getIdx() end, 3)
table_:registerScriptHandler(function(_, cell) touched[#touched + 1] = "unhighlight " .. cell:getIdx() end, 4)
table_:registerScriptHandler(function() scrolls = scrolls + 1 end, 0)
scene:addChild(table_)
table_:reloadData()

director:runWithScene(scene)

local function offset()
    return scenario.point(table_:getContentOffset(), 1)
end
local function shownRows()
    local rows = {}
    for i = 0, ROWS - 1 do
        if table_:cellAtIndex(i) then
            rows[#rows + 1] = i
        end
    end
    return rows[1] .. ".." .. rows[#rows]
end
scenario.check("table made", "cells %d; fetched %s; offset %s", made, table.concat(fetched, ","), offset())

-- Console positions are the view's pixels, from the top left: the scene's
-- y is 320 - y. A swipe runs within one frame.
local send, closeConsole = scenario.openConsole(47370)

scenario.at(1, function()
    send("touch tap 100 60")
    scenario.waitFor("button tap", function() return #buttonHeard > 0 end, function()
        scenario.check("control button", "events %s", runs(buttonHeard))
        send("touch swipe 30 154 110 154")
        scenario.waitFor("slider drag", function() return #sliderHeard > 0 end, function()
            scenario.check("control slider", "events %s; value %s", runs(sliderHeard), scenario.round(slider:getValue(), 2))
            send("touch tap 370 60")
            scenario.waitFor("row tap", function() return #touched > 0 end, function()
                scenario.check("table row tap", "%s", table.concat(touched, ", "))
                fetched = {}
                local before = table_:getContentOffset().y
                send("touch swipe 370 250 370 150")
                scenario.waitFor("table swipe", function() return table_:getContentOffset().y ~= before end, function()
                    local released = scenario.frame()
                    scenario.check("table released", "offset %s; rows %s", offset(), shownRows())
                    -- Gliding, the offset changes every frame until it stops.
                    local last = table_:getContentOffset().y
                    scenario.waitFor("table rest", function()
                        local now = table_:getContentOffset().y
                        local still = now == last
                        last = now
                        return still
                    end, function()
                        scenario.check("table glided", "for %d frames; offset %s; rows %s",
                            scenario.frame() - released, offset(), shownRows())
                        scenario.check("table cells", "made %d; fetched %s; recycled %d; scroll calls %d", made,
                            table.concat(fetched, ","), recycled, scrolls)
                        closeConsole()
                        scenario.screenshot("rested")
                        scenario.finish()
                    end)
                end)
            end)
        end)
    end)
end)
