-- The joints scenario: every joint kind holds a piece to a static anchor in
-- the scene's physics world, under gravity. Each joint is made in the same
-- frame as its nodes are placed, as a game builds its first screen. The top
-- row holds bobs by points (pin, fixed, limit, distance, spring, groove), the
-- bottom row turns pieces (rotary spring, rotary limit, ratchet, motor and
-- gear). Checks read what each joint keeps once things have moved.
-- Screenshots: "made" and "settled".

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local scene = kt.Scene:createWithPhysics()
scene:addChild(kt.LayerColor:create({ r = 235, g = 235, b = 225, a = 255 }))
local world = scene:getPhysicsWorld()
world:setGravity({ x = 0, y = -300 })

-- A sprite with a body, in the scene; pieces touch nothing, joints hold them.
local function piece(image, x, y, body)
    local sprite = kt.Sprite:create("res/images/" .. image)
    sprite:setPosition(x, y)
    body:setCollisionBitmask(0)
    body:setContactTestBitmask(0)
    sprite:setPhysicsBody(body)
    scene:addChild(sprite)
    return sprite
end

local function anchor(x, y, name)
    local body = kt.PhysicsBody:createBox({ width = 8, height = 8 })
    body:setDynamic(false)
    local label = kt.Label:createWithTTF(name, "res/fonts/kite.ttf", 10)
    label:setColor({ r = 40, g = 40, b = 40 })
    label:setPosition(x, y + 14)
    scene:addChild(label)
    return piece("anchor.png", x, y, body)
end

-- Pieces of unit mass, so that the joints' stiffness reads plainly.
local function bob(x, y)
    local body = kt.PhysicsBody:createBox({ width = 16, height = 16 })
    body:setMass(1)
    return piece("bob.png", x, y, body)
end

local function wheel(x, y)
    local body = kt.PhysicsBody:createCircle(12)
    body:setMass(1)
    body:setMoment(72) -- a disc's: mass * radius^2 / 2
    return piece("wheel.png", x, y, body)
end

local function join(joint)
    world:addJoint(joint)
    return joint
end

local function distance(a, b)
    local dx, dy = b:getPositionX() - a:getPositionX(), b:getPositionY() - a:getPositionY()
    return math.sqrt(dx * dx + dy * dy)
end

local function at(node)
    return scenario.point({ x = node:getPositionX(), y = node:getPositionY() }, 1)
end

local function turned(node)
    return scenario.round(node:getRotation(), 1)
end

local TOP, BOTTOM = 280, 150

-- Top row: bobs held by points.
local pinAnchor = anchor(40, TOP, "pin")
local pinBob = bob(64, TOP)
join(kt.PhysicsJointPin:construct(pinAnchor:getPhysicsBody(), pinBob:getPhysicsBody(), { x = 40, y = TOP }))

-- A fixed joint first moves both nodes to its anchor, then fuses them there.
local fixedAnchor = anchor(120, TOP, "fixed")
local fixedBob = bob(130, TOP - 20)
join(kt.PhysicsJointFixed:construct(fixedAnchor:getPhysicsBody(), fixedBob:getPhysicsBody(), { x = 120, y = TOP }))

local limitAnchor = anchor(200, TOP, "limit")
local limitBob = bob(224, TOP)
local limit = join(kt.PhysicsJointLimit:construct(limitAnchor:getPhysicsBody(), limitBob:getPhysicsBody(),
    { x = 0, y = 0 }, { x = 0, y = 0 }))

local distanceAnchor = anchor(280, TOP, "distance")
local distanceBob = bob(298, TOP - 24)
local rod = join(kt.PhysicsJointDistance:construct(distanceAnchor:getPhysicsBody(), distanceBob:getPhysicsBody(),
    { x = 0, y = 0 }, { x = 0, y = 0 }))

local springAnchor = anchor(360, TOP, "spring")
local springBob = bob(360, TOP - 40)
local spring = join(kt.PhysicsJointSpring:construct(springAnchor:getPhysicsBody(), springBob:getPhysicsBody(),
    { x = 0, y = 0 }, { x = 0, y = 0 }, 60, 4))

-- The groove runs from the anchor down to the right; the bob slides to its end.
local grooveAnchor = anchor(420, TOP, "groove")
local grooveBob = bob(420, TOP - 10)
join(kt.PhysicsJointGroove:construct(grooveAnchor:getPhysicsBody(), grooveBob:getPhysicsBody(),
    { x = 0, y = -10 }, { x = 40, y = -70 }, { x = 0, y = 0 }))

-- Bottom row: pieces that turn about a pin at their centre, or swing.
local function pinned(x, name)
    local a = anchor(x, BOTTOM, name)
    local w = wheel(x, BOTTOM)
    join(kt.PhysicsJointPin:construct(a:getPhysicsBody(), w:getPhysicsBody(), { x = x, y = BOTTOM }))
    return a, w
end
local function swinging(x, name)
    local a = anchor(x, BOTTOM, name)
    local b = bob(x + 30, BOTTOM)
    join(kt.PhysicsJointPin:construct(a:getPhysicsBody(), b:getPhysicsBody(), { x = x, y = BOTTOM }))
    return a, b
end

local rotaryAnchor, rotaryWheel = pinned(50, "rotary spring")
rotaryWheel:getPhysicsBody():setAngularVelocity(8)
local rotary = join(kt.PhysicsJointRotarySpring:construct(rotaryAnchor:getPhysicsBody(), rotaryWheel:getPhysicsBody(), 3000, 400))

local rotaryLimitAnchor, rotaryLimitBob = swinging(140, "rotary limit")
join(kt.PhysicsJointRotaryLimit:construct(rotaryLimitAnchor:getPhysicsBody(), rotaryLimitBob:getPhysicsBody(), -0.6, 0.6))

local ratchetAnchor, ratchetBob = swinging(250, "ratchet")
local ratchet = join(kt.PhysicsJointRatchet:construct(ratchetAnchor:getPhysicsBody(), ratchetBob:getPhysicsBody(), 0, 0.5))

-- A motor turns the first wheel; a gear turns the second at twice its rate.
local motorAnchor, motorWheel = pinned(360, "motor")
join(kt.PhysicsJointMotor:construct(motorAnchor:getPhysicsBody(), motorWheel:getPhysicsBody(), 2))
local _, gearWheel = pinned(430, "gear")
join(kt.PhysicsJointGear:construct(motorWheel:getPhysicsBody(), gearWheel:getPhysicsBody(), 0, 2))

director:runWithScene(scene)

-- The world makes its joints' constraints in its first step: from then on
-- they answer what they took from the placement.
scenario.at(2, function()
    scenario.check("limit from the placement", "max %s", scenario.round(limit:getMax(), 1))
    scenario.check("distance from the placement", "%s", scenario.round(rod:getDistance(), 1))
    scenario.check("spring rest from the placement", "%s", scenario.round(spring:getRestLength(), 1))
    scenario.check("rotary spring rest from the placement", "%s", scenario.round(rotary:getRestAngle(), 2))
    scenario.screenshot("made")
end)

scenario.at(45, function()
    scenario.check("pin at frame 45", "bob %s, %s from the pivot", at(pinBob), scenario.round(distance(pinAnchor, pinBob), 1))
    scenario.check("limit at frame 45", "bob %s, %s from the anchor", at(limitBob), scenario.round(distance(limitAnchor, limitBob), 1))
    scenario.check("distance at frame 45", "bob %s, %s from the anchor", at(distanceBob), scenario.round(distance(distanceAnchor, distanceBob), 1))
    scenario.check("motor and gear at frame 45", "turned %s and %s degrees", turned(motorWheel), turned(gearWheel))
end)

scenario.at(240, function()
    scenario.check("fixed at rest", "bob %s turned %s", at(fixedBob), turned(fixedBob))
    scenario.check("spring at rest", "bob %s, stretched to %s", at(springBob), scenario.round(distance(springAnchor, springBob), 1))
    scenario.check("groove at rest", "bob %s", at(grooveBob))
    scenario.check("rotary spring at rest", "turned %s", turned(rotaryWheel))
    scenario.check("rotary limit at rest", "bob turned %s", turned(rotaryLimitBob))
    scenario.check("ratchet at rest", "bob turned %s, notch %s", turned(ratchetBob), scenario.round(ratchet:getAngle(), 1))
    scenario.check("motor and gear at frame 240", "turned %s and %s degrees", turned(motorWheel), turned(gearWheel))
    scenario.screenshot("settled")
    scenario.finish()
end)
