-- The alert scenario: a game in kite-app's X window whose player answers
-- the device's alerts through the window's own input. The area's service
-- taps into the window on the script's request, one command at a time, and
-- saves what the window shows: the alert is drawn over the game's frames,
-- where the game's own screen captures do not reach, as on the phone. The
-- game's button is tapped while no alert is up; then an alert asks whether
-- to leave the match: a tap on the game's button below it is not heard, a
-- tap on "Leave" answers 2. The listener asks the next question, three
-- buttons stacked, and a tap on the cancel button, the last one, answers 1;
-- the game's button is heard again. Pictures: "asking" and "stacked" while
-- an alert is up, "answered" after.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 30, g = 60, b = 90, a = 255 }))

-- The game's own button, 100 x 40 from 20, 20: its taps are counted.
local button = kt.Sprite:create("res/button.png")
button:setAnchorPoint({ x = 0, y = 0 })
button:setPosition({ x = 20, y = 20 })
scene:addChild(button)
local taps = 0
local listener = kt.EventListenerTouchOneByOne:create()
listener:registerScriptHandler(function(touch)
    local p = button:convertToNodeSpace(touch:getLocation())
    return p.x >= 0 and p.x <= 100 and p.y >= 0 and p.y <= 40
end, 40)
listener:registerScriptHandler(function() taps = taps + 1 end, 42)
director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, button)
director:runWithScene(scene)

-- The service's commands ("grab" is answered once the picture is saved).
-- Window positions are pixels from the top left: the scene's y is 320 - y.
local send, closeInput = scenario.openWindowInput()

-- Where the player sees the buttons: the game's, and those of the two
-- alerts in the middle of the screen.
local GAME_BUTTON = "70 280"
local LEAVE = "307 200"
local CANCEL = "240 244"

local answers = {}
local function heard(event)
    answers[#answers + 1] = event.action .. " " .. event.buttonIndex
end

local steps, nextStep = scenario.queue()
local function step(run)
    steps[#steps + 1] = run
end
-- Sends the command, then goes on once done() holds.
local function input(command, what, done, after)
    step(function()
        send(command)
        scenario.waitFor(what, done, function()
            after()
            nextStep()
        end)
    end)
end
-- Goes on once the frames drawn so far are on the window. A window's frame
-- reaches it after the main thread has moved on: the GL thread draws a frame
-- behind it, and goes on drawing while the two frames before are still to
-- be read back; the present thread reads and shows them in turn, and the
-- window has taken a frame's picture once the next one is read. So frame N
-- is on the window when frame N + 5 begins; one more for a margin.
local function later(run)
    step(function()
        scenario.at(scenario.frame() + 6, function()
            run()
            nextStep()
        end)
    end)
end

input("tap " .. GAME_BUTTON, "game button tapped", function() return taps == 1 end, function()
    scenario.check("game button tapped", "%d tap", taps)
end)

step(function()
    kt.Native:createAlert("Leave the match?", "Your team plays on without you.", "Stay")
    kt.Native:addAlertButton("Leave")
    kt.Native:showAlert(function(event)
        heard(event)
        -- The next question once the first is answered.
        kt.Native:createAlert("Report the player?", "Pick what they did.", "Cancel")
        kt.Native:addAlertButton("Cheating")
        kt.Native:addAlertButton("Abuse")
        kt.Native:showAlert(heard)
    end)
    nextStep()
end)
later(function()
    send("grab asking")
end)
-- A tap on the game's button below the alert: the frames after it hear none.
step(function()
    send("tap " .. GAME_BUTTON)
    nextStep()
end)
later(function()
    scenario.check("game button under the alert", "%d tap", taps)
end)
input("tap " .. LEAVE, "leave alert answered", function() return #answers == 1 end, function()
    scenario.check("leave alert answered", "%s", answers[1])
end)
later(function()
    send("grab stacked")
end)
input("tap " .. CANCEL, "report alert answered", function() return #answers == 2 end, function()
    scenario.check("report alert answered", "%s", answers[2])
end)
input("tap " .. GAME_BUTTON, "game button tapped again", function() return taps == 2 end, function()
    scenario.check("game button after the alerts", "%d taps", taps)
end)
later(function()
    send("grab answered")
    closeInput()
    scenario.finish()
end)

nextStep()
