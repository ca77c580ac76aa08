-- The update scenario, the build the bundle ships: it fetches the package
-- the service serves, installs it with kt.Updater into the update folder
-- and asks to be started again, which boots the installed build.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local writable = kt.FileUtils:getInstance():getWritablePath()
local folder = writable .. "__kiv_update_res__"
scenario.check("running", "build 1, %s", require("game.greeting"))

local reports = {}
-- Kept by the closures below until the run ends.
local updater = kt.Updater:new()
updater:registerScriptHandler(function(name, detail)
    if name ~= "progress" then
        reports[#reports + 1] = name .. ":" .. (type(detail) == "string" and detail or detail:getCString())
    end
end)

local function finished()
    local last = reports[#reports] or ""
    return last:match("^success") or last:match("^error")
end

scenario.at(1, function()
    updater:update(os.getenv("KITE_SCENARIO_UPDATE_URL"), writable .. "package.zip", folder, true)
    scenario.waitFor("update finished", finished, function()
        scenario.check("updater", "%s", table.concat(reports, " "))
        local files = kt.FileUtils:getInstance()
        for _, name in ipairs({ "/.complete", "/res/lib64/start.zip", "/res/notes.txt" }) do
            scenario.check("installed " .. name:sub(2), "%s", tostring(files:isFileExist(folder .. name)))
        end
        scenario.check("package kept", "%s", tostring(files:isFileExist(writable .. "package.zip")))
        updater = nil
        scenario.restart()
    end)
end)
