-- What every scenario shares: a timeline of steps keyed by frame, check
-- lines written to "results.txt" in the writable folder as they are seen,
-- screenshots of named frames saved there as "<name>.png" by the engine's
-- screen capture, and the end of the run once every capture is saved.

local scenario = {}

local socket = require("socket")

local director = kt.Director:getInstance()
local writable = kt.FileUtils:getInstance():getWritablePath()
-- Appended to: a scenario started again goes on with the lines of its
-- earlier runs.
local results = assert(io.open(writable .. "results.txt", "a"))

-- The Director's frame count: what actions and callbacks see is named by it.
local frame = 0
local steps = {}       -- frame -> list of functions
local waits = {}       -- { done, run, what, deadline }
local captures = 0     -- captures asked for and not saved yet
local capturedFrame = -1
local finishing = false

local function line(text)
    results:write(text, "\n")
    results:flush()
    release_print("scenario: " .. text)
end

-- An error in a script callback ends the run: its line shows where.
function __G__TRACKBACK__(message)
    line("script error: " .. tostring(message))
    release_print(debug.traceback())
    os.exit(1)
end

-- One check line: "name: value", the value formatted like string.format.
function scenario.check(name, format, ...)
    line(name .. ": " .. string.format(format, ...))
end

-- A number rounded to the given decimals, as text ("-0" shown as "0").
function scenario.round(value, decimals)
    local text = string.format("%." .. (decimals or 0) .. "f", value)
    if tonumber(text) == 0 then
        text = string.format("%." .. (decimals or 0) .. "f", 0)
    end
    return text
end

function scenario.point(p, decimals)
    return scenario.round(p.x, decimals) .. "," .. scenario.round(p.y, decimals)
end

function scenario.frame()
    return director:getTotalFrames()
end

-- Runs the function in the given frame (the first frame drawn is 1), after
-- that frame's actions.
function scenario.at(when, run)
    assert(when > frame, "scenario.at: frame " .. when .. " has passed")
    steps[when] = steps[when] or {}
    table.insert(steps[when], run)
end

-- Runs the function once a window shows what the game shows now. A window's
-- frame reaches it after the main thread has moved on: frame N is on the
-- window when frame N + 5 begins, and a frame behind it may be too. The
-- frames until then take no time, so that what moves by the frames' time
-- stands still and every one of them shows what this one does; the game's
-- time goes on after them as if they had not been.
function scenario.whenShown(run)
    local from = scenario.frame()
    local function hold()
        director:setNextDeltaTimeZero(true)
    end
    hold()
    for f = from + 1, from + 5 do
        scenario.at(f, hold)
    end
    scenario.at(from + 6, run)
end

-- Runs the function in the first frame where done() holds; a check line
-- "<what>: not seen" and the end of the run when it has not held for the
-- given wall-clock seconds (things that come from other threads).
function scenario.waitFor(what, done, run, seconds)
    table.insert(waits, { done = done, run = run, what = what, deadline = os.time() + (seconds or 30) })
end

-- Runs the function once the given wall-clock seconds have passed (a pause
-- between sounds, which play by the clock).
function scenario.after(seconds, run)
    local until_ = socket.gettime() + seconds
    scenario.waitFor("pause", function() return socket.gettime() >= until_ end, run)
end

-- A node's position, "x,y" to a tenth of a point.
function scenario.position(node)
    return scenario.round(node:getPositionX(), 1) .. "," .. scenario.round(node:getPositionY(), 1)
end

-- Steps run one after the other: the list it answers takes them in order
-- (or at its front, to run next); each step calls nextStep once it is done
-- (at once, or from a wait), which runs the one after.
function scenario.queue()
    local steps = {}
    local function nextStep()
        local step = table.remove(steps, 1)
        if step then
            step()
        end
    end
    return steps, nextStep
end

-- What a scenario's widgets hear: heard[name] lists the events recorded
-- under that name in the order heard, a run of one event kept once with its
-- count. record(name) starts the name's list (empty) and answers the
-- function that records an event into it; events(name) shows the list
-- ("4x12,1"; "nothing" while empty).
function scenario.recorder()
    local heard = {}
    local function record(name)
        heard[name] = {}
        return function(event)
            local list = heard[name]
            local last = list[#list]
            if last and last.event == event then
                last.count = last.count + 1
            else
                list[#list + 1] = { event = event, count = 1 }
            end
        end
    end
    local function events(name)
        local parts = {}
        for _, run in ipairs(heard[name]) do
            parts[#parts + 1] = run.count > 1 and (run.event .. "x" .. run.count) or tostring(run.event)
        end
        return #parts > 0 and table.concat(parts, ",") or "nothing"
    end
    return heard, record, events
end

-- Saves this frame, once drawn, as "<name>.png" in the writable folder.
-- One capture a frame: the engine answers only the last request of a frame.
function scenario.screenshot(name)
    assert(capturedFrame ~= frame, "scenario.screenshot: one capture a frame")
    capturedFrame = frame
    captures = captures + 1
    kt.utils:captureScreen(function(saved, path)
        captures = captures - 1
        if not saved then
            line("screenshot " .. name .. ": not saved to " .. tostring(path))
        end
    end, name .. ".png")
end

-- Touches the way a device sends them into the view: the debug console
-- listens on the first free port of the thirty from firstPort and the
-- scenario connects to it over loopback ("console listening" and "console
-- connected" checks). Returns send(command), which writes one console line
-- (touch positions are the view's pixels from its top left), close(), and
-- sendQueued(command), which also waits for the console's prompt after the
-- line: the command is then queued, and runs as the next frame starts.
function scenario.openConsole(firstPort)
    local console = director:getConsole()
    local port
    for candidate = firstPort, firstPort + 29 do
        if console:listenOnTCP(candidate) then
            port = candidate
            break
        end
    end
    scenario.check("console listening", "%s", tostring(port ~= nil))
    local connection = socket.tcp()
    connection:settimeout(5)
    scenario.check("console connected", "%s", tostring(port ~= nil and connection:connect("127.0.0.1", port) == 1))
    -- The console greets a client with its prompt, and sends it again once
    -- each line is taken.
    local greeted = false
    return function(command)
        connection:send(command .. "\n")
    end, function()
        connection:close()
    end, function(command)
        greeted = greeted or connection:receive(2) == "> "
        connection:send(command .. "\n")
        return greeted and connection:receive(2) == "> "
    end
end

-- The hands of a scenario played in kite-app's X window: connects to its
-- area's service (common/x_window_service.py, on the port given as
-- KITE_SCENARIO_INPUT_PORT; the "input service connected" check) and
-- returns send(command), which writes one command line and waits for its
-- answer, once the X server has the events, so that they reach the game in
-- the next frame (an answer other than "ok" is a check line "input
-- <command>: <answer>"), and close().
function scenario.openWindowInput()
    local service = socket.tcp()
    service:settimeout(5)
    scenario.check("input service connected", "%s",
        tostring(service:connect("127.0.0.1", tonumber(os.getenv("KITE_SCENARIO_INPUT_PORT"))) == 1))
    return function(command)
        service:send(command .. "\n")
        local answer = service:receive("*l")
        if answer ~= "ok" then
            scenario.check("input " .. command, "%s", tostring(answer))
        end
    end, function()
        service:close()
    end
end

-- Ends the run once the captures asked for are saved.
function scenario.finish()
    finishing = true
end

-- Ends the run like finish and asks the runner to start the app again.
function scenario.restart()
    assert(io.open(writable .. "restart", "w")):close()
    finishing = true
end

local function tick()
    frame = director:getTotalFrames()
    local now = steps[frame]
    steps[frame] = nil
    for _, run in ipairs(now or {}) do
        run()
    end
    for i = #waits, 1, -1 do
        local wait = waits[i]
        if wait.done() then
            table.remove(waits, i)
            wait.run()
        elseif os.time() > wait.deadline then
            table.remove(waits, i)
            line(wait.what .. ": not seen")
            scenario.finish()
        end
    end
    -- Fixed steps draw frames without pause: while waiting on another
    -- thread, give it the processor.
    if #waits > 0 then
        socket.sleep(0.001)
    end
    if finishing and captures == 0 then
        finishing = false
        results:close()
        os.exit(0)
    end
end

director:getScheduler():scheduleScriptFunc(tick, 0, false)

return scenario
