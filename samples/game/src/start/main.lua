-- The sample game's start script: says what the host offers, then shows the
-- title screen (game.title, found like game.about through the bundle's
-- search paths). The frames begin when it returns.

package.path = "src/?.lua;" .. package.path

local about = require("game.about")

release_print(string.format("%s %s starting", about.name, about.version))
for _, line in ipairs(about.describeHost()) do
    release_print(line)
end

require("game.title").show()
