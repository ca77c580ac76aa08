-- The sample game's start script. The engine's classes are not bound to Lua
-- yet, so it shows what the host gives a script today: the start-up
-- globals, the engine's module loader (game.about is found through the
-- bundle's search paths), and the modules registered at start-up.

package.path = "src/?.lua;" .. package.path

local about = require("game.about")

release_print(string.format("%s %s starting", about.name, about.version))
for _, line in ipairs(about.describeHost()) do
    release_print(line)
end

-- Returning nothing lets the frames begin.
