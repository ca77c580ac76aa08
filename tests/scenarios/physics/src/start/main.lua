-- The physics scenario: crates and a ball fall onto a static ground in the
-- scene's own physics world; the first contacts are heard, and once all is
-- at rest a point query, a rectangle query and a ray cast find the bodies.
-- Screenshots: "falling" and "resting".

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local GROUND_Y = 40
local scene = kt.Scene:createWithPhysics()
scene:addChild(kt.LayerColor:create({ r = 150, g = 200, b = 235, a = 255 }))
local world = scene:getPhysicsWorld()
world:setGravity({ x = 0, y = -300 })

-- The ground: a strip of tiles with a static edge along its top.
local ground = kt.Sprite:create("res/images/ground.png")
ground:setAnchorPoint({ x = 0, y = 0 })
ground:setScaleX(480 / 16)
ground:setScaleY(GROUND_Y / 16)
ground:setPosition(0, 0)
scene:addChild(ground)
local edge = kt.Node:create()
edge:setName("ground")
edge:setPosition(240, GROUND_Y)
local edgeBody = kt.PhysicsBody:createEdgeSegment({ x = -240, y = 0 }, { x = 240, y = 0 })
edgeBody:setDynamic(false)
edgeBody:setContactTestBitmask(-1)
edge:setPhysicsBody(edgeBody)
scene:addChild(edge)

local falling = {
    { name = "crate1", image = "crate.png", x = 120, y = 200 },
    { name = "crate2", image = "crate.png", x = 240, y = 250 },
    { name = "crate3", image = "crate.png", x = 248, y = 300 },
    { name = "ball", image = "ball.png", x = 360, y = 180 },
}
local bodies = {}
for _, piece in ipairs(falling) do
    local sprite = kt.Sprite:create("res/images/" .. piece.image)
    sprite:setName(piece.name)
    sprite:setPosition(piece.x, piece.y)
    local body = piece.image == "ball.png" and kt.PhysicsBody:createCircle(12) or kt.PhysicsBody:createBox({ width = 24, height = 24 })
    body:setContactTestBitmask(-1)
    sprite:setPhysicsBody(body)
    scene:addChild(sprite)
    bodies[#bodies + 1] = sprite
end

-- The first contacts, by the names of the two nodes, in the order heard.
local contacts = {}
local contactListener = kt.EventListenerPhysicsContact:create()
contactListener:registerScriptHandler(function(contact)
    local a = contact:getShapeA():getBody():getNode():getName()
    local b = contact:getShapeB():getBody():getNode():getName()
    if a > b then
        a, b = b, a
    end
    if #contacts < 4 then
        contacts[#contacts + 1] = a .. "+" .. b .. "@" .. scenario.frame()
    end
    return true
end, 53) -- the contact's begin
director:getEventDispatcher():addEventListenerWithSceneGraphPriority(contactListener, scene)

director:runWithScene(scene)

local function names(shapes)
    local found = {}
    for _, shape in ipairs(shapes) do
        found[#found + 1] = shape:getBody():getNode():getName()
    end
    table.sort(found)
    return table.concat(found, ",")
end

scenario.at(20, function()
    for _, node in ipairs(bodies) do
        scenario.check(node:getName() .. " at frame 20", "%s", scenario.point({ x = node:getPositionX(), y = node:getPositionY() }, 1))
    end
    scenario.screenshot("falling")
end)

scenario.at(180, function()
    scenario.check("first contacts", "%s", table.concat(contacts, " "))
    for _, node in ipairs(bodies) do
        local v = node:getPhysicsBody():getVelocity()
        scenario.check(node:getName() .. " at rest", "%s turned %s speed %s", scenario.point({ x = node:getPositionX(), y = node:getPositionY() }, 1),
            scenario.round(node:getRotation() % 360, 0), scenario.round(math.sqrt(v.x * v.x + v.y * v.y), 0))
    end

    local atPoint = {}
    world:queryPoint(function(_, shape)
        atPoint[#atPoint + 1] = shape
        return true
    end, { x = 240, y = GROUND_Y + 12 })
    scenario.check("query point 240,52", "%s", names(atPoint))

    local inRect = {}
    world:queryRect(function(_, shape)
        inRect[#inRect + 1] = shape
        return true
    end, { x = 0, y = GROUND_Y + 4, width = 300, height = 100 })
    scenario.check("query rect 0,44 300x100", "%s", names(inRect))

    local hits = {}
    world:rayCast(function(_, info)
        hits[#hits + 1] = { x = info.contact.x, name = info.shape:getBody():getNode():getName() }
        return true
    end, { x = 0, y = GROUND_Y + 6 }, { x = 480, y = GROUND_Y + 6 })
    table.sort(hits, function(a, b) return a.x < b.x end)
    local text = {}
    for _, hit in ipairs(hits) do
        text[#text + 1] = hit.name .. "@" .. scenario.round(hit.x, 0)
    end
    scenario.check("ray 0,46 to 480,46", "%s", table.concat(text, " "))
    scenario.screenshot("resting")
    scenario.finish()
end)
