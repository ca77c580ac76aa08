-- The update scenario, the build the package installs: booted from the
-- update folder's start archive, it still reaches the bundle's modules.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

scenario.check("running", "build 2, %s", require("game.greeting"))
scenario.finish()
