-- The network scenario: the network objects a game uses, against the
-- loopback servers the service starts (their ports come in the
-- environment). An HTTP GET of a JSON text and a POST, a WebSocket that
-- sends a text and hears its echo before closing, and the game socket,
-- with the message table shipped in res/, sending a chat message that the
-- server sends back. One after another, each waiting on its replies.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local function port(name)
    return assert(tonumber(os.getenv("KITE_SCENARIO_" .. name .. "_PORT")), name .. " port")
end
local http = "http://127.0.0.1:" .. port("HTTP")

-- What a request's handler reads of its reply: the request lives until its
-- handler has run.
local function request(method, path, body, run)
    local x = kt.XMLHttpRequest:new()
    x:open(method, http .. path)
    local reply
    x:registerScriptHandler(function()
        reply = { status = x.status, statusText = x.statusText, text = x.responseText,
                  type = tostring(x:getResponseHeader("Content-Type")) }
    end)
    x:send(body)
    scenario.waitFor(method .. " " .. path, function() return reply ~= nil end, function() run(reply) end)
end

local function game()
    local socket = kt.SocketAsio:getInstance()
    local events = {}
    local messages = kt.FileUtils:getInstance():getStringFromFile("res/messages.txt")
    scenario.check("game socket init", "%s", tostring(socket:init(messages, "#", "|", 65536, true)))
    socket:addHandle(function(status)
        events[#events + 1] = "connect " .. status
        if status == 0 then
            socket:asyncSend(1002, { "hello server" })
        end
    end, function()
        events[#events + 1] = "disconnect"
    end, function(packets)
        for _, p in ipairs(packets) do
            events[#events + 1] = "receive " .. p.method .. " " .. tostring(p.body.msg)
        end
    end)
    socket:connect("127.0.0.1", port("GAME"), 0)
    scenario.waitFor("game reply", function() return #events >= 2 end, function()
        socket:close()
        scenario.waitFor("game disconnect", function() return #events >= 3 end, function()
            scenario.check("game socket", "%s", table.concat(events, "; "))
            scenario.finish()
        end)
    end)
end

local function websocket()
    local ok, message = pcall(kt.WebSocket.create, kt.WebSocket, nil)
    scenario.check("websocket without an address", "%s %s", tostring(ok), (tostring(message):gsub("%s+", " ")))
    local events = {}
    local ws = kt.WebSocket:create("ws://127.0.0.1:" .. port("WEBSOCKET") .. "/chat")
    local function record(kind)
        return function(text)
            events[#events + 1] = kind .. (text and text ~= "" and " " .. tostring(text) or "")
            if kind == "open" then
                ws:sendString("hello kite")
            elseif kind == "message" then
                ws:close()
            end
        end
    end
    ws:registerScriptHandler(record("open"), 0)
    ws:registerScriptHandler(record("message"), 1)
    ws:registerScriptHandler(record("close"), 2)
    ws:registerScriptHandler(record("error"), 3)
    scenario.waitFor("websocket close", function() return events[#events] == "close" end, function()
        scenario.check("websocket", "%s", table.concat(events, "; "))
        game()
    end)
end

scenario.at(1, function()
    request("GET", "/greeting", nil, function(reply)
        scenario.check("GET", "%d %s", reply.status, reply.statusText)
        scenario.check("GET content type", "%s", reply.type)
        scenario.check("GET response", "%s", reply.text)
        local decoded = require("cjson").decode(reply.text)
        scenario.check("GET decoded", "%s from %s", decoded.greeting, decoded.from)
        request("POST", "/echo", "score=42", function(posted)
            scenario.check("POST", "%d %s", posted.status, posted.text)
            websocket()
        end)
    end)
end)
