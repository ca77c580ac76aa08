-- The alert and the activity indicator during a scene transition: a game in
-- kite-app's X window fades from its lobby to its match screen
-- (kt.TransitionFade, two seconds), and while the fade runs it shows the
-- device's alert and activity indicator. As on the phone, where both are
-- system views above the game, they are drawn over every frame of the fade,
-- the indicator over the alert, although the transition has the game's
-- events off. Touches reach no one while the events are off: a tap on the
-- alert's button during the fade is not heard; once the fade is over the
-- same tap answers the alert. Pictures (the window as the player sees it):
-- "fading-out" with the lobby going dark, "fading-in" with the match screen
-- coming up, "answered" after the alert is answered, the indicator still
-- turning.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
local events = director:getEventDispatcher()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

-- A screen's panel along its foot, below the alert.
local function screen(colour, picture)
    local scene = kt.Scene:create()
    scene:addChild(kt.LayerColor:create(colour))
    local panel = kt.Sprite:create(picture)
    panel:setPosition({ x = 240, y = 50 })
    scene:addChild(panel)
    return scene
end
director:runWithScene(screen({ r = 30, g = 60, b = 90, a = 255 }, "res/lobby.png"))

-- The service's commands ("grab" is answered once the picture is saved).
-- Window positions are pixels from the top left: the scene's y is 320 - y.
local send, closeInput = scenario.openWindowInput()

-- The alert's right-hand button, in the middle of the window.
local LEAVE = "307 200"

local answers = {}
local function heard(event)
    answers[#answers + 1] = event.action .. " " .. event.buttonIndex
end

local function on(enabled)
    return enabled and "on" or "off"
end

-- Frame 2 starts the fade; its actions run from frame 3.
scenario.at(2, function()
    local match = screen({ r = 70, g = 30, b = 60, a = 255 }, "res/match.png")
    director:replaceScene(kt.TransitionFade:create(2, match))
end)
scenario.at(4, function()
    scenario.check("events during the transition", "%s", on(events:isEnabled()))
    kt.Native:createAlert("Searching for a match", "Another player is being found.", "Wait")
    kt.Native:addAlertButton("Leave")
    kt.Native:showAlert(heard)
    kt.Native:showActivityIndicator()
end)
-- The lobby going dark under the fade's black.
scenario.at(12, function()
    scenario.whenShown(function()
        send("grab fading-out")
    end)
end)
scenario.at(40, function()
    send("tap " .. LEAVE)
end)
scenario.at(50, function()
    scenario.check("alert tapped during the transition", "%d answers", #answers)
end)
-- The match screen coming up through the black.
scenario.at(110, function()
    scenario.whenShown(function()
        send("grab fading-in")
    end)
end)

local steps, nextStep = scenario.queue()
local function step(run)
    steps[#steps + 1] = run
end
step(function()
    scenario.waitFor("transition over", function() return events:isEnabled() end, function()
        scenario.check("events after the transition", "%s", on(events:isEnabled()))
        nextStep()
    end)
end)
step(function()
    send("tap " .. LEAVE)
    scenario.waitFor("alert answered", function() return #answers == 1 end, function()
        scenario.check("alert answered after the transition", "%s", answers[1])
        nextStep()
    end)
end)
step(function()
    scenario.whenShown(function()
        send("grab answered")
        kt.Native:hideActivityIndicator()
        closeInput()
        scenario.finish()
    end)
end)
scenario.at(120, nextStep)
