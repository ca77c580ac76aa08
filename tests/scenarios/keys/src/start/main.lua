-- The keys scenario: a game in kite-app's X window, played through the
-- window's own input. The area's service sends X events into the window
-- (keys; the left button, which the window gives the game as touch 0) on
-- the script's request, one command a frame; each step waits until the
-- widget has heard it. The name field is tapped as the game starts, typed
-- into and closed with return; the plain edit box is typed into and closed,
-- the secure one shows dots; a scroll view and a list view are flicked:
-- dragged over several frames and let go while moving, they glide on and
-- slow to a stop. Screenshots: "typing" and "secure" while a box is open,
-- "glided" once the views have stopped.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local FONT = "res/fonts/kite.ttf"
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 40, g = 40, b = 60, a = 255 }))

local heard, record, events = scenario.recorder()

-- How many events the widget has heard in all.
local function count(name)
    local total = 0
    for _, run in ipairs(heard[name]) do
        total = total + run.count
    end
    return total
end

local field = ktui.TextField:create("name", FONT, 20)
field:setTouchEnabled(true)
field:setPosition({ x = 240, y = 290 })
local fieldEvent = record("name field")
field:addEventListener(function(_, event) fieldEvent(event) end)
scene:addChild(field)

-- An edit box on a dark band, 210 x 36 from its bottom left.
local function editBox(name, x, placeholder)
    local back = kt.LayerColor:create({ r = 0, g = 0, b = 96, a = 255 }, 210, 36)
    back:setPosition({ x = x, y = 220 })
    scene:addChild(back)
    local box = ktui.EditBox:create({ width = 210, height = 36 }, ktui.Scale9Sprite:create())
    box:setAnchorPoint({ x = 0, y = 0 })
    box:setPosition({ x = x, y = 220 })
    box:setFont(FONT, 18)
    box:setFontColor({ r = 255, g = 230, b = 0, a = 255 })
    box:setPlaceholderFont(FONT, 18)
    box:setPlaceHolder(placeholder)
    local boxEvent = record(name)
    box:registerScriptEditBoxHandler(function(event) boxEvent(event) end)
    scene:addChild(box)
    return box
end
local plain = editBox("plain box", 20, "your team")
local secure = editBox("secure box", 250, "password")
secure:setInputFlag(0)

-- A coloured band with its number, a child of a scroll or list view.
local function band(width, height, colour, text)
    local layout = ktui.Layout:create()
    layout:setContentSize({ width = width, height = height })
    layout:setBackGroundColorType(1)
    layout:setBackGroundColor(colour)
    local l = kt.Label:createWithTTF(text, FONT, 14)
    l:setPosition(width / 2, height / 2)
    layout:addChild(l)
    return layout
end

-- The views share the lower part of the screen, 190 points high from y 20.
local scroll = ktui.ScrollView:create()
scroll:setDirection(1)
scroll:setContentSize({ width = 210, height = 190 })
scroll:setPosition({ x = 20, y = 20 })
local scrollEvent = record("scroll view")
scroll:addEventListener(function(_, event) scrollEvent(event) end)
local scrollTouch = record("scroll view touch")
scroll:addTouchEventListener(function(_, event) scrollTouch(event) end)
-- Resizing the content scrolls the view, which its listener hears within
-- the call: the call still answers the view.
scroll:setInnerContainerSize({ width = 210, height = 500 }):setBounceEnabled(true)
for i = 1, 5 do
    local b = band(210, 100, { r = 40 + 40 * i, g = 60, b = 200 - 30 * i }, "band " .. i)
    b:setPosition({ x = 0, y = 500 - 100 * i })
    scroll:addChild(b)
end
scene:addChild(scroll)

local list = ktui.ListView:create()
list:setDirection(1)
list:setBounceEnabled(true)
list:setContentSize({ width = 210, height = 190 })
list:setPosition({ x = 250, y = 20 })
for i = 1, 10 do
    list:pushBackCustomItem(band(210, 40, { r = 60, g = 80 + 15 * i, b = 80 }, "item " .. i))
end
local listScroll = record("list view scrolling")
list:addScrollViewEventListener(function(_, event) listScroll(event) end)
local listTouch = record("list view touch")
list:addTouchEventListener(function(_, event) listTouch(event) end)
scene:addChild(list)

director:runWithScene(scene)

-- The service's commands. Window positions are pixels from the top left:
-- the scene's y is 320 - y.
local send, closeInput = scenario.openWindowInput()

local function inner(view)
    return scenario.position(view:getInnerContainer())
end

-- The steps one after the other: each sends its command, waits until the
-- widget has heard it, then runs what comes after.
local steps, nextStep = scenario.queue()
local function input(command, name, after)
    steps[#steps + 1] = function()
        local before = count(name)
        send(command)
        scenario.waitFor(name .. " hearing " .. command, function() return count(name) > before end, function()
            if after then
                after()
            end
            nextStep()
        end)
    end
end
local function step(run)
    steps[#steps + 1] = function()
        run()
        nextStep()
    end
end
-- Keys by their X names, one a step; after runs once the last is heard.
local function keys(name, names, after)
    local list = {}
    for key in names:gmatch("%S+") do
        list[#list + 1] = key
    end
    for i, key in ipairs(list) do
        input("key " .. key, name, i == #list and after or nil)
    end
end

-- The player taps the name field while the first frame is on its way: the
-- tap waits in the window's queue and reaches the running scene.
send("tap 240 30")
scenario.waitFor("name field tapped as the game starts", function() return count("name field") > 0 end, function()
    scenario.check("name field tapped", "events %s", events("name field"))
    nextStep()
end)

keys("name field", "p i l o t BackSpace Return", function()
    scenario.check("name field typed", "events %s; text %s", events("name field"), field:getString())
end)

input("tap 125 82", "plain box")
keys("plain box", "k i t x BackSpace e", function()
    scenario.screenshot("typing")
end)
keys("plain box", "Return", function()
    scenario.check("plain box typed", "events %s; text %s", events("plain box"), plain:getText())
end)

input("tap 355 82", "secure box")
keys("secure box", "4 3 2 1", function()
    scenario.screenshot("secure")
end)
keys("secure box", "Return", function()
    scenario.check("secure box typed", "events %s; text %s", events("secure box"), secure:getText())
end)

-- A flick: pressed, moved 10 pixels up a frame, let go where the last move
-- went; the view glides on and slows to a stop.
local function flick(name, view, x, y)
    local touchName = name .. " touch"
    local scrollName = name == "list view" and "list view scrolling" or name
    step(function()
        heard[touchName], heard[scrollName] = {}, {}
        scenario.check(name .. " before the flick", "inner %s", inner(view))
    end)
    input(string.format("press %d %d", x, y), touchName)
    for i = 1, 5 do
        input(string.format("move %d %d", x, y - 10 * i), touchName)
    end
    local released
    input(string.format("release %d %d", x, y - 50), touchName, function()
        released = scenario.frame()
        scenario.check(name .. " let go", "touch %s; inner %s", events(touchName), inner(view))
    end)
    step(function()
        scenario.at(released + 10, function()
            scenario.check(name .. " gliding", "inner %s 10 frames after", inner(view))
        end)
    end)
    steps[#steps + 1] = function()
        local last
        scenario.waitFor(name .. " stopping", function()
            local now = view:getInnerContainer():getPositionY()
            local stopped = now == last
            last = now
            return stopped
        end, function()
            scenario.check(name .. " stopped", "inner %s after %d frames; scrolling %s", inner(view),
                scenario.frame() - 1 - released, events(scrollName))
            nextStep()
        end)
    end
end
flick("scroll view", scroll, 125, 250)
flick("list view", list, 355, 250)

step(function()
    closeInput()
    scenario.screenshot("glided")
    scenario.finish()
end)
