-- The video stream scenario: ktexp.VideoPlayer widgets playing URLs of the
-- loopback server the service starts (its ports come in the environment),
-- at the fixed step. A clip served over HTTP plays to its end; one that the
-- server cuts short plays its first pictures and stops; one reached through
-- three redirects plays its sound track through the sound device; an HTTPS
-- server no one trusts and a bundle file name given as a URL stop at once.
-- Every listener's events are recorded. Screenshot: "streaming" while the
-- served clip and the cut one play.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local function port(name)
    return assert(tonumber(os.getenv("KITE_SCENARIO_" .. name .. "_PORT")), name .. " port")
end
local http = "http://127.0.0.1:" .. port("HTTP")
local https = "https://127.0.0.1:" .. port("HTTPS")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 40, g = 40, b = 60, a = 255 }))

local heard, record, events = scenario.recorder()
local function player(name, url, x, y, width, height)
    local video = ktexp.VideoPlayer:create()
    video:setAnchorPoint({ x = 0, y = 0 })
    video:setContentSize({ width = width, height = height })
    video:setPosition({ x = x, y = y })
    local hear = record(name)
    video:addEventListener(function(sender, event)
        assert(sender == video)
        hear(event)
    end)
    video:setURL(url)
    scene:addChild(video)
    return video
end

local function last(name)
    local list = heard[name]
    return list[#list] and list[#list].event
end

local served = player("served", http .. "/files/pictures.avi", 10, 170, 200, 140)
local cut = player("cut", http .. "/cut/pictures.avi", 240, 170, 200, 140)
local tone = player("tone", http .. "/redirect/3/tone.avi", 10, 10, 128, 96)
local untrusted = player("untrusted", https .. "/files/pictures.avi", 180, 30, 64, 48)
local bundled = player("bundled", "res/video/pictures.avi", 300, 30, 64, 48)
director:runWithScene(scene)

scenario.at(2, function()
    served:play()
    cut:play()
    untrusted:play()
    bundled:play()
end)
scenario.at(20, function() scenario.screenshot("streaming") end)
scenario.at(24, function()
    scenario.check("refused", "untrusted %s; bundle name %s; url %s", events("untrusted"), events("bundled"),
        tostring(untrusted:getURL() == https .. "/files/pictures.avi"))
end)
scenario.waitFor("served completed", function() return last("served") == 3 and last("cut") == 2 end, function()
    scenario.check("served completed", "%s; playing %s; at frame %d", events("served"), tostring(served:isPlaying()),
        scenario.frame())
    scenario.check("cut stopped", "%s", events("cut"))
    tone:play()
    scenario.waitFor("tone completed", function() return last("tone") == 3 end, function()
        scenario.check("tone completed", "%s; playing %s", events("tone"), tostring(tone:isPlaying()))
        scenario.finish()
    end)
end)
