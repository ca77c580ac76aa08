-- What the bunnymark's runs as a game share, on kite-app
-- (bench/bunnymark-bundle) and on the LÖVE peer (bench/peers/love-bunnymark):
-- the settings from the environment and the frame clock that ends in the
-- figure line bench/peers/run_bunnymark.py reads.
--
-- Settings (empty counts as unset): KITE_BUNNYMARK_COUNT bunnies (default
-- 1000), KITE_BUNNYMARK_SCALE their scale (default 1), KITE_BUNNYMARK_WARMUP
-- frames left untimed at the start (default 30), KITE_BUNNYMARK_FRAMES frames
-- timed after them (default 120). The figure line:
--   bunnymark: engine=E bunnies=N scale=S view=WxH frames=F median_ms=M mean_ms=A
--     [cpu_ms=C cpu_main_ms=.. cpu_gl_ms=.. cpu_workers_ms=.. cpu_raster_ms=..
--      cpu_other_ms=.. switches=K switches_main=.. ... switches_other=..]
--     [rss_kb=R hwm_kb=H] lua_kb=L
-- where the CPU fields (bench/lua/thread_cpu.lua) are the process's CPU time
-- a timed frame, whole and by thread kind, and K its context switches a
-- frame, whole and by thread kind; R and H the process's resident memory
-- once the frames are timed and its peak (Linux's /proc), and L the Lua
-- heap's live kilobytes after a full collection.

local thread_cpu = require("thread_cpu")

local bunnymark_run = {}

-- " rss_kb=R hwm_kb=H" from /proc/self/status, or "" where it cannot be read.
local function memoryFields()
    local file = io.open("/proc/self/status", "r")
    if not file then
        return ""
    end
    local text = file:read("*a")
    file:close()
    local rss, hwm = text:match("VmRSS:%s*(%d+)"), text:match("VmHWM:%s*(%d+)")
    return rss and hwm and string.format(" rss_kb=%s hwm_kb=%s", rss, hwm) or ""
end

-- The setting's number, or the default when unset; a clear error naming the
-- program for anything else.
local function setting(program, name, default, lowest, highest)
    local text = os.getenv(name)
    if text == nil or text == "" then
        return default
    end
    local value = tonumber(text)
    if not value or value < lowest or value > highest then
        error(string.format("%s: %s takes a number from %s to %s, got '%s'", program, name, lowest, highest, text), 0)
    end
    return value
end

-- The run's settings: { count, scale, warmup, frames }.
function bunnymark_run.settings(program)
    return {
        count = math.floor(setting(program, "KITE_BUNNYMARK_COUNT", 1000, 0, 1000000)),
        scale = setting(program, "KITE_BUNNYMARK_SCALE", 1, 0.001, 100),
        warmup = math.floor(setting(program, "KITE_BUNNYMARK_WARMUP", 30, 0, 100000)),
        frames = math.floor(setting(program, "KITE_BUNNYMARK_FRAMES", 120, 1, 100000)),
    }
end

-- A clock to call at the start of every frame with the time in seconds. Each
-- frame is timed from its start to the next one's, so that its drawing and
-- its present are in it. It returns true once the frames are timed, after
-- writing the figure line to standard output; false before.
function bunnymark_run.frameClock(engine, settings, width, height)
    local starts, seen = {}, 0
    local frames = settings.frames
    local readCpu, firstCpu
    return function(now)
        seen = seen + 1
        if seen <= settings.warmup then
            return false
        end
        if #starts == 0 then
            -- The threads run by now: listed once, read where the timing starts.
            readCpu = thread_cpu.reader()
            firstCpu = readCpu and readCpu()
        end
        starts[#starts + 1] = now
        if #starts <= frames then
            return false
        end
        local lastCpu = readCpu and readCpu()
        local times, total = {}, 0
        for i = 1, frames do
            times[i] = (starts[i + 1] - starts[i]) * 1000
            total = total + times[i]
        end
        table.sort(times)
        local median = frames % 2 == 1 and times[(frames + 1) / 2] or (times[frames / 2] + times[frames / 2 + 1]) / 2
        local memory = memoryFields()
        collectgarbage("collect")
        io.stdout:write(string.format(
            "bunnymark: engine=%s bunnies=%d scale=%g view=%dx%d frames=%d median_ms=%.3f mean_ms=%.3f%s%s lua_kb=%d\n",
            engine, settings.count, settings.scale, width, height, frames, median, total / frames,
            thread_cpu.fields(firstCpu, lastCpu, frames), memory, collectgarbage("count")))
        io.stdout:flush()
        return true
    end
end

return bunnymark_run
