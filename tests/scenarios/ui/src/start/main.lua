-- The ui scenario: the ktui widgets a game's menus are made of, touched the
-- way a device touches them: through the debug console's touch command, on
-- a loopback connection the scenario opens to its own console. A button and
-- a check box are tapped, a slider's ball dragged to the middle, a scroll
-- view dragged within its content and then past its end (it glides back),
-- a list view's item tapped and the list pulled past its top (it glides
-- back), a page view turned (it glides onto the next page); every
-- listener's events are recorded. A rich text line mixes text and an image.
-- Screenshots: "overscrolled" as the scroll view is released past its end,
-- "widgets" once everything has come to rest.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local FONT = "res/fonts/kite.ttf"
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 40, g = 40, b = 60, a = 255 }))

local heard, record, events = scenario.recorder()

local function label(text, x, y, size)
    local l = kt.Label:createWithTTF(text, FONT, size or 14)
    l:setPosition(x, y)
    return l
end

-- A coloured band with its number, a child of a scroll, list or page view.
local function band(width, height, colour, text)
    local layout = ktui.Layout:create()
    layout:setContentSize({ width = width, height = height })
    layout:setBackGroundColorType(1)
    layout:setBackGroundColor(colour)
    layout:addChild(label(text, width / 2, height / 2))
    return layout
end

local button = ktui.Button:create("res/images/button.png", "res/images/button-pressed.png")
button:setTitleText("Go")
button:setTitleFontName(FONT)
button:setTitleFontSize(16)
button:setPosition({ x = 60, y = 280 })
local buttonTouch = record("button")
button:addTouchEventListener(function(_, event) buttonTouch(event) end)
local clicks = 0
button:addClickEventListener(function() clicks = clicks + 1 end)
scene:addChild(button)

local check = ktui.CheckBox:create("res/images/box.png", "res/images/cross.png")
check:setPosition({ x = 150, y = 280 })
local checkEvent = record("check box")
check:addEventListener(function(_, event) checkEvent(event) end)
scene:addChild(check)

-- The bar runs from x 220 to 340.
local slider = ktui.Slider:create("res/images/bar.png", "res/images/ball.png")
slider:setPosition({ x = 280, y = 280 })
local sliderEvent = record("slider")
local percents = {}
slider:addEventListener(function(sender, event)
    sliderEvent(event)
    percents[#percents + 1] = sender:getPercent()
end)
scene:addChild(slider)

local rich = ktui.RichText:create()
rich:pushBackElement(ktui.RichElementText:create(1, { r = 255, g = 255, b = 255 }, 255, "Score ", FONT, 16))
rich:pushBackElement(ktui.RichElementImage:create(2, { r = 255, g = 255, b = 255 }, 255, "res/images/icon.png"))
rich:pushBackElement(ktui.RichElementText:create(3, { r = 250, g = 210, b = 60 }, 255, " 120", FONT, 16))
rich:setPosition({ x = 420, y = 280 })
scene:addChild(rich)

-- The views share the lower part of the screen, 200 points high from y 20.
local scroll = ktui.ScrollView:create()
scroll:setDirection(1)
scroll:setBounceEnabled(true)
scroll:setContentSize({ width = 130, height = 200 })
scroll:setInnerContainerSize({ width = 130, height = 500 })
scroll:setPosition({ x = 20, y = 20 })
for i = 1, 5 do
    local b = band(130, 100, { r = 40 + 40 * i, g = 60, b = 200 - 30 * i }, "band " .. i)
    b:setPosition({ x = 0, y = 500 - 100 * i })
    scroll:addChild(b)
end
local scrollEvent = record("scroll view")
scroll:addEventListener(function(_, event) scrollEvent(event) end)
scene:addChild(scroll)

local list = ktui.ListView:create()
list:setDirection(1)
list:setBounceEnabled(true)
list:setContentSize({ width = 130, height = 200 })
list:setPosition({ x = 170, y = 20 })
for i = 1, 6 do
    local item = band(130, 40, { r = 60, g = 100 + 20 * i, b = 80 }, "item " .. i)
    item:setTouchEnabled(true)
    list:pushBackCustomItem(item)
end
local listEvent = record("list view")
list:addEventListener(function(_, event) listEvent(event) end)
local listScroll = record("list view scrolling")
list:addScrollViewEventListener(function(_, event) listScroll(event) end)
scene:addChild(list)

local pages = ktui.PageView:create()
pages:setContentSize({ width = 140, height = 200 })
pages:setPosition({ x = 320, y = 20 })
for i = 1, 3 do
    pages:addPage(band(140, 200, { r = 200 - 50 * i, g = 70, b = 50 + 50 * i }, "page " .. i))
end
local pageEvent = record("page view")
pages:addEventListener(function(_, event) pageEvent(event) end)
scene:addChild(pages)

director:runWithScene(scene)

-- A text field's renderer is a label, and a script may treat it as one.
local fieldLabel = tolua.cast(ktui.TextField:create():getVirtualRenderer(), "kt.Label")
scenario.check("text field renderer", "%s", tolua.type(fieldLabel))

-- An HTML page given as a text is based in the bundle folder (the Linux
-- view loads no page, and answers each with its base).
local bundleRoot = kt.FileUtils:getInstance():fullPathForFilename("src/start/main.lua"):gsub("src/start/main%.lua$", "")
local web = ktexp.WebView:create()
local webBase
web:setOnDidFailLoading(function(_, url) webBase = url end)
web:loadHTMLString("<p>kite</p>", "")
scenario.waitFor("web view base", function() return webBase ~= nil end, function()
    scenario.check("web view base", "%s", webBase == bundleRoot and "the bundle folder" or webBase)
end)

-- Console positions are the view's pixels, from the top left: the scene's
-- y is 320 - y. A swipe runs within one frame.
local send, closeConsole = scenario.openConsole(47340)

local at = scenario.position
local function inner(view)
    return at(view:getInnerContainer())
end

-- The steps one after the other: each sends its touch, waits until the
-- widget has heard it, then writes its checks.
local steps, nextStep = scenario.queue()
local function touch(what, command, heardIt, after)
    steps[#steps + 1] = function()
        send(command)
        scenario.waitFor(what, heardIt, function()
            after()
            nextStep()
        end)
    end
end
-- Resumes the steps the given number of frames later.
local function later(frames, run)
    scenario.at(scenario.frame() + frames, function()
        run()
        nextStep()
    end)
end

touch("button tap", "touch tap 60 40", function() return clicks > 0 end, function()
    scenario.check("button", "events %s; clicks %d", events("button"), clicks)
end)
touch("check box tap", "touch tap 150 40", function() return #heard["check box"] > 0 end, function()
    scenario.check("check box", "events %s; selected %s", events("check box"), tostring(check:isSelected()))
end)
touch("slider drag", "touch swipe 221 40 280 40", function() return #percents > 0 end, function()
    scenario.check("slider", "events %s; percents %d..%d; at %d", events("slider"), percents[1], percents[#percents],
        slider:getPercent())
end)
touch("scroll drag", "touch swipe 85 260 85 160", function() return #heard["scroll view"] > 0 end, function()
    scenario.check("scroll view drag", "events %s; inner %s", events("scroll view"), inner(scroll))
    heard["scroll view"] = {}
end)
touch("scroll past its end", "touch swipe 85 270 85 30", function() return #heard["scroll view"] > 0 end, function()
    scenario.check("scroll view released past its end", "inner %s", inner(scroll))
    scenario.screenshot("overscrolled")
    table.insert(steps, 1, function()
        later(60, function()
            scenario.check("scroll view glided back", "events %s; inner %s", events("scroll view"), inner(scroll))
        end)
    end)
end)
touch("list item tap", "touch tap 235 120", function() return #heard["list view"] >= 2 end, function()
    scenario.check("list view tap", "events %s; selected %d", events("list view"), list:getCurSelectedIndex())
    heard["list view"] = {}
    heard["list view scrolling"] = {}
end)
touch("list pulled down", "touch swipe 235 120 235 200", function() return #heard["list view scrolling"] > 0 end,
    function()
        scenario.check("list view released past its top", "inner %s", inner(list))
        table.insert(steps, 1, function()
            later(60, function()
                scenario.check("list view glided back", "events %s; scrolling %s; inner %s", events("list view"),
                    events("list view scrolling"), inner(list))
            end)
        end)
    end)
-- The page follows the finger, then glides onto its place; the turning
-- event comes once it is there.
touch("page drag", "touch swipe 440 200 340 200", function() return pages:getPage(1):getPositionX() < 140 end,
    function()
        local released = scenario.frame()
        scenario.check("page view released", "events %s; page 2 at %s", events("page view"), at(pages:getPage(1)))
        table.insert(steps, 1, function()
            scenario.waitFor("page turn", function() return #heard["page view"] > 0 end, function()
                scenario.check("page view turned", "events %s after %d frames; page %d; page 2 at %s",
                    events("page view"), scenario.frame() - released, pages:getCurPageIndex(), at(pages:getPage(1)))
                nextStep()
            end)
        end)
    end)
steps[#steps + 1] = function()
    local size = rich:getContentSize()
    scenario.check("rich text", "drawn in %sx%s", scenario.round(size.width), scenario.round(size.height))
    closeConsole()
    scenario.screenshot("widgets")
    scenario.finish()
end

scenario.at(1, nextStep)
