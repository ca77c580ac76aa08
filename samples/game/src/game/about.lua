-- What the sample game is, and what the script host offers it.

local about = {
    name = "kite sample game",
    version = "0.1",
}

-- Lines describing the host, one fact each.
function about.describeHost()
    local lines = {}
    local function add(format, ...)
        lines[#lines + 1] = string.format(format, ...)
    end

    add("host: %s, 64-bit %s, script thread %s", jit and jit.version or _VERSION,
        tostring(__IS64BIT__ == 1), tostring(__DARE_THREAD_ID__))

    -- cjson is preloaded: it opens on first require.
    local cjson = require("cjson")
    local encoded = cjson.encode({ name = about.name, level = 1 })
    local decoded = cjson.decode(encoded)
    add("cjson: %s round trip %s", encoded, tostring(decoded.name == about.name))

    -- zlib is a global from start-up.
    local text = string.rep("kite ", 64)
    local packed = zlib.deflate()(text, "finish")
    local unpacked = zlib.inflate()(packed)
    add("zlib: %d bytes packed into %d, restored %s", #text, #packed, tostring(unpacked == text))

    local lfs = require("lfs")
    add("lfs: the working folder is %s", lfs.currentdir() and "readable" or "unknown")
    return lines
end

return about
