-- The CPU time of the running process's threads, by kind, read from Linux's
-- /proc: the bunnymark's frame clock (bench/lua/bunnymark_run.lua) takes one
-- reading where its timed frames start and one where they end. Both engines
-- run LuaJIT, whose ffi lists the threads.
--
-- Kinds, by the thread's name: "main" (the thread whose id is the process's),
-- "gl" (kite-gl, Kite's GL thread), "workers" (kite-worker, the frame's
-- visiting and filling workers), "raster" (llvmpipe-N, Mesa's rasteriser
-- threads) and "other" (kite-present, which reads a window's frames back,
-- among them).

local thread_cpu = {}

thread_cpu.KINDS = { "main", "gl", "workers", "raster", "other" }

local ok, ffi = pcall(require, "ffi")
if ok then
    ok = pcall(ffi.cdef, [[
        typedef struct kite_bench_dir kite_bench_dir;
        struct kite_bench_dirent {
            uint64_t d_ino;
            int64_t d_off;
            unsigned short d_reclen;
            unsigned char d_type;
            char d_name[256];
        };
        kite_bench_dir* opendir(const char* name);
        struct kite_bench_dirent* readdir(kite_bench_dir* dir);
        int closedir(kite_bench_dir* dir);
    ]])
end

local function readFile(path)
    local file = io.open(path, "r")
    if not file then
        return nil
    end
    local text = file:read("*a")
    file:close()
    return text
end

local function kindOf(pid, tid, name)
    if tid == pid then
        return "main"
    elseif name == "kite-gl" then
        return "gl"
    elseif name:match("^kite%-worker") then
        return "workers"
    elseif name:match("^llvmpipe%-") then
        return "raster"
    end
    return "other"
end

-- The process's threads, { {tid, kind}, ... }, or nil where /proc or the ffi
-- is missing.
local function listThreads()
    if not ok then
        return nil
    end
    local stat = readFile("/proc/self/stat")
    local pid = stat and tonumber(stat:match("^(%d+)"))
    if not pid then
        return nil
    end
    local dir = ffi.C.opendir("/proc/" .. pid .. "/task")
    if dir == nil then
        return nil
    end
    local threads = {}
    while true do
        local entry = ffi.C.readdir(dir)
        if entry == nil then
            break
        end
        local tid = tonumber(ffi.string(entry.d_name))
        if tid then
            local name = (readFile("/proc/" .. pid .. "/task/" .. tid .. "/comm") or ""):gsub("%s+$", "")
            threads[#threads + 1] = { path = "/proc/" .. pid .. "/task/" .. tid .. "/", kind = kindOf(pid, tid, name) }
        end
    end
    ffi.C.closedir(dir)
    return threads
end

-- A reader of the threads that run now: each call returns a reading
-- { cpu = { kind = seconds, ... }, switches = { kind = count, ... } } of the
-- time those threads have spent on a core (user and system) and the context
-- switches they have made. Threads are listed once, before the first reading, so that
-- the readings cost nothing but the reads; nil without /proc or the ffi.
function thread_cpu.reader()
    local threads = listThreads()
    if not threads then
        return nil
    end
    return function()
        local reading = { cpu = {}, switches = {} }
        for _, kind in ipairs(thread_cpu.KINDS) do
            reading.cpu[kind] = 0
            reading.switches[kind] = 0
        end
        for _, thread in ipairs(threads) do
            -- schedstat: nanoseconds on a core first; a thread gone since it
            -- was listed counts nothing.
            local ns = tonumber((readFile(thread.path .. "schedstat") or ""):match("^(%d+)"))
            if ns then
                reading.cpu[thread.kind] = reading.cpu[thread.kind] + ns * 1e-9
            end
            local status = readFile(thread.path .. "status") or ""
            reading.switches[thread.kind] = reading.switches[thread.kind]
                + (tonumber(status:match("\nvoluntary_ctxt_switches:%s*(%d+)")) or 0)
                + (tonumber(status:match("nonvoluntary_ctxt_switches:%s*(%d+)")) or 0)
        end
        return reading
    end
end

-- The figure line's fields for the time between two readings over `frames`
-- frames, per frame: "cpu_ms=A cpu_main_ms=B ... switches=S switches_main=T
-- ..."; "" when either reading is missing.
function thread_cpu.fields(first, last, frames)
    if not first or not last or frames <= 0 then
        return ""
    end
    local total, switches = 0, 0
    local cpu, switched = {}, {}
    for _, kind in ipairs(thread_cpu.KINDS) do
        local seconds = last.cpu[kind] - first.cpu[kind]
        local count = last.switches[kind] - first.switches[kind]
        total, switches = total + seconds, switches + count
        cpu[#cpu + 1] = string.format("cpu_%s_ms=%.3f", kind, seconds * 1000 / frames)
        switched[#switched + 1] = string.format("switches_%s=%.1f", kind, count / frames)
    end
    return string.format(" cpu_ms=%.3f %s switches=%.1f %s", total * 1000 / frames, table.concat(cpu, " "),
        switches / frames, table.concat(switched, " "))
end

return thread_cpu
