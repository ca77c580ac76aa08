-- The sample game's scene: kites flying under a turning sun, clouds drifting
-- across, and a star lit wherever the player touches the sky. A touch on a
-- kite tugs it instead (it grows, or shrinks back), and the back key pauses
-- the game and resumes it. It shows the ways a script drives a scene:
-- actions, single, repeated and chained into sequences and spawns (the kites'
-- sway, the clouds' drift and wrap-around, the sun, the stars, the tugged
-- kites), a touch listener on the event dispatcher (the stars), and a layer's
-- own touch and keypad handlers (the tugs and the pause). A touch on the sky
-- also drops a few crates, physics bodies that fall on the ground.

local sounds = require("game.sounds")

local scene = {}

-- The scene is laid out for this size; the view fits it to the screen.
scene.WIDTH, scene.HEIGHT = 480, 320

-- Where things are placed (the tests look for them there).
scene.SUN = { x = 420, y = 262 }
-- Each kite sways around its place: sway points to either side, a full
-- swing every 4 / speed seconds, and bobs up and down twice as fast.
scene.KITES = {
    { x = 100, y = 180, sway = 40, speed = 1 },
    { x = 240, y = 130, sway = 30, speed = 0.8 },
    { x = 370, y = 170, sway = 24, speed = 1.25 },
}
-- Clouds drift to the right at this many points a second.
scene.CLOUDS = { { x = 60, y = 276 }, { x = 300, y = 230 } }
scene.WIND = 24
-- At most this many stars are lit; the oldest goes out for a new one.
scene.MAX_STARS = 8
-- A tugged kite grows to this scale.
scene.TUGGED_SCALE = 1.5
-- Each touch on the sky drops this many crates from above the top edge, side
-- by side; at most MAX_CRATES lie about, the oldest goes for a new one.
scene.CRATES_PER_TOUCH = 3
scene.MAX_CRATES = 12
scene.CRATE_SIZE = 16
-- The crates of the scene started last (the tests look at them).
scene.crates = {}

-- The handler type of a one-by-one touch listener's "began" function.
local TOUCH_BEGAN = 40

local function sprite(image, x, y)
    local node = kt.Sprite:create("res/images/" .. image)
    node:setPosition(x, y)
    return node
end

-- Lights a star at the point; it twinkles until MAX_STARS newer ones are lit.
local function lightStar(layer, stars, point)
    local star = sprite("star.png", point.x, point.y)
    layer:addChild(star)
    star:runAction(kt.RepeatForever:create(kt.RotateBy:create(2, 360)))
    stars[#stars + 1] = star
    if #stars > scene.MAX_STARS then
        table.remove(stars, 1):removeFromParent()
    end
    -- A call-function action runs in the next frame's action step; its data
    -- table goes to that first run.
    star:runAction(kt.CallFunc:create(function(node, info)
        local x, y = math.floor(node:getPositionX() + 0.5), math.floor(node:getPositionY() + 0.5)
        release_print(string.format("star %d lit at %d, %d", info.number, x, y))
    end, { number = #stars }))
end

-- Drops CRATES_PER_TOUCH crates above the top edge around x; the scene's
-- world lets them fall until they rest on the ground.
local function dropCrates(root, crates, x)
    local size = scene.CRATE_SIZE
    for i = 1, scene.CRATES_PER_TOUCH do
        local crate = sprite("crate.png", x + (i - 2) * (size + 4), scene.HEIGHT + size * i)
        crate:setPhysicsBody(kt.PhysicsBody:createBox({ width = size, height = size }))
        root:addChild(crate)
        crates[#crates + 1] = crate
        if #crates > scene.MAX_CRATES then
            table.remove(crates, 1):removeFromParent()
        end
    end
end

-- The world moves with the scheduler's time (not on its own at each frame),
-- and the ground along the bottom edge holds what falls.
local function setUpPhysics(root)
    local world = root:getPhysicsWorld()
    world:setAutoStep(false)
    root:scheduleUpdateWithPriorityLua(function(dt) world:step(dt) end, 0)
    local ground = kt.Node:create()
    local edge = kt.PhysicsBody:createEdgeSegment({ x = -scene.WIDTH, y = 0 }, { x = 2 * scene.WIDTH, y = 0 })
    edge:setDynamic(false)
    ground:setPhysicsBody(edge)
    root:addChild(ground)
end

-- One full swing of a sine, as four eased quarters: out to +size, back, out
-- to -size and back, in the given seconds. by(seconds, amount) makes the
-- move or turn of one quarter.
local function swing(seconds, by, size)
    local quarter = seconds / 4
    return kt.Sequence:create(
        kt.EaseSineOut:create(by(quarter, size)),
        kt.EaseSineIn:create(by(quarter, -size)),
        kt.EaseSineOut:create(by(quarter, -size)),
        kt.EaseSineIn:create(by(quarter, size)))
end

local function across(seconds, dx) return kt.MoveBy:create(seconds, { x = dx, y = 0 }) end
local function upwards(seconds, dy) return kt.MoveBy:create(seconds, { x = 0, y = dy }) end
local function turn(seconds, angle) return kt.RotateBy:create(seconds, angle) end

-- A kite's flight, for ever: in each swing it sways to either side, bobs up
-- and down twice and tilts against the sway, all at once.
local function flight(place)
    local seconds = 4 / place.speed
    return kt.RepeatForever:create(kt.Spawn:create(
        swing(seconds, across, place.sway),
        kt.Sequence:create(swing(seconds / 2, upwards, 8), swing(seconds / 2, upwards, 8)),
        swing(seconds, turn, -12)))
end

-- A cloud's drift, for ever: to the right edge, back to the left one, and on
-- to where it started.
local function drift(place)
    local right, left = scene.WIDTH + 60, -60
    return kt.RepeatForever:create(kt.Sequence:create(
        across((right - place.x) / scene.WIND, right - place.x),
        kt.Place:create({ x = left, y = place.y }),
        across((place.x - left) / scene.WIND, place.x - left)))
end

-- The kite whose box holds the point, and its number; nil when none does.
local function kiteAt(kites, x, y)
    for i, kite in ipairs(kites) do
        local box = kite:getBoundingBox()
        if x >= box.x and x <= box.x + box.width and y >= box.y and y <= box.y + box.height then
            return kite, i
        end
    end
end

-- The play layer above the scene: a touch that lands on a kite is claimed
-- (and so lights no star): the kite grows, or shrinks back when it was
-- grown. The back key pauses the game, and resumes it.
local function addPlayLayer(root, kites)
    local play = kt.Layer:create()
    root:addChild(play)

    play:registerScriptTouchHandler(function(phase, x, y)
        if phase ~= "began" then
            return false
        end
        local kite, number = kiteAt(kites, x, y)
        if not kite then
            return false
        end
        local grown = kite:getScale() > 1
        kite:runAction(kt.ScaleTo:create(0.25, grown and 1 or scene.TUGGED_SCALE))
        release_print(string.format("kite %d tugged", number))
        return true
    end)
    play:setTouchEnabled(true)

    play:registerScriptKeypadHandler(function(key)
        if key ~= "backClicked" then
            return
        end
        local director = kt.Director:getInstance()
        if director:isPaused() then
            director:resume()
            release_print("game resumed")
        else
            director:pause()
            release_print("game paused")
        end
    end)
    play:setKeyboardEnabled(true)
end

-- Builds the scene and shows it (replacing the one running, if any).
-- Returns the scene.
function scene.start()
    local director = kt.Director:getInstance()
    director:getOpenGLView():setDesignResolutionSize(scene.WIDTH, scene.HEIGHT, 2) -- 2: fit, letterboxed

    local root = kt.Scene:createWithPhysics()
    -- The sky is one small gradient tile stretched over the whole view.
    local sky = sprite("sky.png", scene.WIDTH / 2, scene.HEIGHT / 2)
    sky:setScaleX(scene.WIDTH / 32)
    sky:setScaleY(scene.HEIGHT / 32)
    root:addChild(sky)

    local sun = sprite("sun.png", scene.SUN.x, scene.SUN.y)
    sun:runAction(kt.RepeatForever:create(kt.RotateBy:create(12, 360)))
    root:addChild(sun)

    for _, place in ipairs(scene.CLOUDS) do
        local cloud = sprite("cloud.png", place.x, place.y)
        cloud:runAction(drift(place))
        root:addChild(cloud)
    end

    local kites = {}
    for _, place in ipairs(scene.KITES) do
        local kite = sprite("kite.png", place.x, place.y)
        kite:runAction(flight(place))
        root:addChild(kite)
        kites[#kites + 1] = kite
    end

    local stars = {}
    local starLayer = kt.Node:create()
    root:addChild(starLayer)

    -- A touch anywhere lights a star at its point and drops crates above it.
    local crates = {}
    scene.crates = crates
    local listener = kt.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function(touch)
        lightStar(starLayer, stars, touch:getLocation())
        dropCrates(root, crates, touch:getLocation().x)
        sounds.touched()
        return true
    end, TOUCH_BEGAN)
    root:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, root)

    -- The walker, a bones character (game.character).
    require("game.character").add(root)

    addPlayLayer(root, kites)
    sounds.startMusic()

    -- The title and the restart button (game/hud.lua).
    require("game.hud").add(root, scene.start)

    -- The world's clock and the ground the crates fall on.
    setUpPhysics(root)

    if director:getRunningScene() then
        director:replaceScene(root)
    else
        director:runWithScene(root)
    end
    return root
end

return scene
