-- The bunnymark's sprite image by the rule of bench/BunnyTexture.h: a
-- bunny-like shape (two ears over a round body), 26 x 37 pixels, opaque in
-- one colour on a clear ground. The kite-app bundle writes it as a PNG file,
-- the LÖVE peer fills an image with it, so that every engine draws the same
-- pixels. Needs the bit library of LuaJIT.

local bit = require("bit")

local bunny_image = {}

bunny_image.WIDTH, bunny_image.HEIGHT = 26, 37

-- True where the bunny covers the pixel of column x and row y (from 0, rows
-- from the top).
function bunny_image.covers(x, y)
    local bx, by = x - 12.5, y - 24.0
    local body = bx * bx + by * by <= 12.0 * 12.0
    local ear = y < 16 and ((x >= 5 and x <= 9) or (x >= 16 and x <= 20))
    return body or ear
end

local crcTable
local function crc32(text)
    if not crcTable then
        crcTable = {}
        for n = 0, 255 do
            local c = n
            for _ = 1, 8 do
                if bit.band(c, 1) == 1 then
                    c = bit.bxor(0xedb88320, bit.rshift(c, 1))
                else
                    c = bit.rshift(c, 1)
                end
            end
            crcTable[n] = c
        end
    end
    local c = 0xffffffff
    for i = 1, #text do
        c = bit.bxor(crcTable[bit.band(bit.bxor(c, text:byte(i)), 0xff)], bit.rshift(c, 8))
    end
    return bit.bnot(c)
end

local function adler32(text)
    local a, b = 1, 0
    for i = 1, #text do
        a = (a + text:byte(i)) % 65521
        b = (b + a) % 65521
    end
    return b * 65536 + a
end

-- Big-endian 32-bit word.
local function word(n)
    n = n % 4294967296
    return string.char(math.floor(n / 16777216) % 256, math.floor(n / 65536) % 256, math.floor(n / 256) % 256, n % 256)
end

local function chunk(kind, data)
    return word(#data) .. kind .. data .. word(crc32(kind .. data))
end

-- The image as the bytes of an RGBA PNG file (its one zlib block stored
-- without compression: the image is small).
function bunny_image.png(red, green, blue)
    local opaque, clear = string.char(red, green, blue, 255), string.char(0, 0, 0, 0)
    local rows = {}
    for y = 0, bunny_image.HEIGHT - 1 do
        local row = { "\0" } -- no filter
        for x = 0, bunny_image.WIDTH - 1 do
            row[#row + 1] = bunny_image.covers(x, y) and opaque or clear
        end
        rows[#rows + 1] = table.concat(row)
    end
    local raw = table.concat(rows)
    local size = #raw
    local stored = "\120\1" .. "\1" .. string.char(size % 256, math.floor(size / 256))
        .. string.char(255 - size % 256, 255 - math.floor(size / 256)) .. raw .. word(adler32(raw))
    local header = word(bunny_image.WIDTH) .. word(bunny_image.HEIGHT) .. "\8\6\0\0\0"
    return "\137PNG\r\n\26\n" .. chunk("IHDR", header) .. chunk("IDAT", stored) .. chunk("IEND", "")
end

return bunny_image
