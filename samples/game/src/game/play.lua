-- The play screen: a meadow drawn from a tile map, distant hills, the sun
-- and the clouds on parallax layers that sway slowly behind the ground,
-- kites flying above it, leaves blowing across, and the hero (game.character)
-- walking on the grass. A touch on the sky bursts into sparkles
-- (game.sparkles) and drops a crate, a physics body that lands on the
-- ground or on the crates before it; the score counts the crates landed.
-- A touch on a kite tugs it instead. The pause button and the back key
-- pause the game: the world stops (its actions, particles and physics), it
-- is shown greyed through the app's grey filter, and the pause panel offers
-- Resume and Settings.

local settings = require("game.settings")
local sounds = require("game.sounds")
local sparkles = require("game.sparkles")
local widgets = require("game.widgets")

local play = {}

-- The screen is laid out for this size; the view fits it to the screen.
play.WIDTH, play.HEIGHT = 480, 320
play.MAP = "res/map/meadow.tmx"
play.SCORE_FONT = "res/fonts/score.fnt"

play.SUN = { x = 420, y = 262 }
-- Each kite sways around its place: sway points to either side, a full
-- swing every 4 / speed seconds, and bobs up and down twice as fast.
play.KITES = {
    { x = 100, y = 180, sway = 40, speed = 1 },
    { x = 240, y = 130, sway = 30, speed = 0.8 },
    { x = 370, y = 170, sway = 24, speed = 1.25 },
}
-- Clouds drift to the right at this many points a second.
play.CLOUDS = { { x = 60, y = 276 }, { x = 300, y = 230 } }
play.WIND = 24
-- The parallax layers sway this many points to either side every SWAY
-- seconds; each layer moves by its own share of it.
play.PARALLAX_SWAY, play.SWAY_SECONDS = 24, 16
play.SUN_RATIO, play.HILLS_RATIO, play.CLOUDS_RATIO = 0.2, 0.5, 0.8
play.TUGGED_SCALE = 1.5
-- Each touch on the sky drops a crate from above the top edge; at most
-- MAX_CRATES lie about, the oldest goes for a new one.
play.CRATE_SIZE = 16
play.MAX_CRATES = 24
-- A crate that has fallen faster than FALLING points a second has landed
-- once it moves down slower than LANDED.
play.FALLING, play.LANDED = -40, -8
play.WALKER_X = 120
-- The walker swaps what its hand holds this often, in seconds.
play.SWAP_SECONDS = 4
play.PAUSE_PLACE = { x = 436, y = 296 }
play.SCORE_PLACE = { x = 12, y = 300 }

-- The handler type of a one-by-one touch listener's "began" function.
local TOUCH_BEGAN = 40

local sprite = widgets.sprite

-- A sprite of the image at each of the places, added to the parent and
-- moving as move(place) says. Returns them in the order of the places.
local function placeAll(parent, image, places, move)
    local sprites = {}
    for _, place in ipairs(places) do
        local node = sprite(image, place.x, place.y)
        node:runAction(move(place))
        parent:addChild(node)
        sprites[#sprites + 1] = node
    end
    return sprites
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
    local right, left = play.WIDTH + 60, -60
    return kt.RepeatForever:create(kt.Sequence:create(
        across((right - place.x) / play.WIND, right - place.x),
        kt.Place:create({ x = left, y = place.y }),
        across((place.x - left) / play.WIND, place.x - left)))
end

-- The meadow's map, drawn with only the named layer showing.
local function mapLayer(name)
    local map = kt.TMXTiledMap:create(play.MAP)
    for _, other in ipairs({ "background", "ground" }) do
        local layer = map:getLayer(other)
        if layer and other ~= name then
            layer:setVisible(false)
        end
    end
    return map
end

-- The layers behind the ground: the sun, the hills of the map's background
-- and the drifting clouds, each moving by its share of the parallax node's
-- slow sway. Returns the clouds.
local function addParallax(world)
    local parallax = kt.ParallaxNode:create()
    local sunLayer = kt.Node:create()
    local sun = sprite("sun.png", play.SUN.x, play.SUN.y)
    sun:runAction(kt.RepeatForever:create(kt.RotateBy:create(12, 360)))
    sunLayer:addChild(sun)
    parallax:addChild(sunLayer, 1, { x = play.SUN_RATIO, y = 0 }, { x = 0, y = 0 })

    parallax:addChild(mapLayer("background"), 2, { x = play.HILLS_RATIO, y = 0 }, { x = 0, y = 0 })

    local cloudLayer = kt.Node:create()
    local clouds = placeAll(cloudLayer, "cloud.png", play.CLOUDS, drift)
    parallax:addChild(cloudLayer, 3, { x = play.CLOUDS_RATIO, y = 0 }, { x = 0, y = 0 })

    parallax:setName("parallax")
    parallax:runAction(kt.RepeatForever:create(swing(play.SWAY_SECONDS, across, play.PARALLAX_SWAY)))
    world:addChild(parallax)
    return clouds
end

-- The ground: the map's ground layer. Returns the height of its top edge
-- (the map's property "groundTop").
local function addGround(world)
    local ground = mapLayer("ground")
    ground:setName("ground")
    world:addChild(ground)
    return assert(tonumber(ground:getProperty("groundTop")), "the map has no groundTop")
end

-- Leaves blowing across the meadow from beyond its right edge.
local function addLeaves(world)
    local leaves = kt.ParticleSystemQuad:createWithTotalParticles(40)
    leaves:setTexture(kt.Director:getInstance():getTextureCache():addImage("res/images/leaf.png"))
    leaves:setEmitterMode(0) -- gravity
    leaves:setDuration(-1)
    leaves:setEmissionRate(5)
    leaves:setLife(7)
    leaves:setLifeVar(1)
    leaves:setPosition(play.WIDTH + 20, 200)
    leaves:setPosVar({ x = 0, y = 110 })
    leaves:setAngle(190)
    leaves:setAngleVar(15)
    leaves:setSpeed(70)
    leaves:setSpeedVar(20)
    leaves:setGravity({ x = 0, y = -12 })
    leaves:setTangentialAccel(0)
    leaves:setTangentialAccelVar(12)
    leaves:setRadialAccel(0)
    leaves:setRadialAccelVar(0)
    leaves:setStartSize(16)
    leaves:setStartSizeVar(4)
    leaves:setEndSize(13)
    leaves:setEndSizeVar(3)
    leaves:setStartSpin(0)
    leaves:setStartSpinVar(180)
    leaves:setEndSpin(360)
    leaves:setEndSpinVar(360)
    leaves:setStartColor({ r = 0.55, g = 0.75, b = 0.2, a = 1 })
    leaves:setStartColorVar({ r = 0.2, g = 0.15, b = 0.05, a = 0 })
    leaves:setEndColor({ r = 0.85, g = 0.5, b = 0.15, a = 0.9 })
    leaves:setEndColorVar({ r = 0.1, g = 0.1, b = 0.05, a = 0.1 })
    leaves:setBlendAdditive(false)
    leaves:setName("leaves")
    world:addChild(leaves)
end

-- The world moves with the scheduler's time (not on its own at each frame):
-- its step, and the look at the crates after it, are scheduled on the world
-- node, so they stop with it. The ground's top and the two sides of the view
-- hold what falls.
local function setUpPhysics(state, groundTop)
    local physics = state.screen:getPhysicsWorld()
    local world = state.world
    physics:setAutoStep(false)
    world:scheduleUpdateWithPriorityLua(function(dt)
        physics:step(dt)
        play.watchCrates(state)
    end, 0)
    local walls = kt.Node:create()
    local function edge(a, b)
        local body = kt.PhysicsBody:createEdgeSegment(a, b)
        body:setDynamic(false)
        local holder = kt.Node:create()
        holder:setPhysicsBody(body)
        walls:addChild(holder)
    end
    edge({ x = -play.WIDTH, y = groundTop }, { x = 2 * play.WIDTH, y = groundTop })
    edge({ x = 0, y = groundTop }, { x = 0, y = 4 * play.HEIGHT })
    edge({ x = play.WIDTH, y = groundTop }, { x = play.WIDTH, y = 4 * play.HEIGHT })
    world:addChild(walls)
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

-- Pauses or resumes the node and everything under it: their actions,
-- scheduled updates (particles, the walker, the physics step) and touches.
local function pauseTree(node, paused)
    if paused then
        node:pause()
    else
        node:resume()
    end
    for _, child in ipairs(node:getChildren()) do
        pauseTree(child, paused)
    end
end

-- Builds a play screen (not shown yet). Returns the screen; its game state
-- is play.current.
function play.create()
    local screen = kt.Scene:createWithPhysics()
    local state = { screen = screen, crates = {}, landed = 0, paused = false }
    play.current = state

    local world = kt.Node:create()
    world:setName("world")
    state.world = world
    screen:addChild(world)

    world:addChild(widgets.sky())

    state.clouds = addParallax(world)
    local groundTop = addGround(world)
    state.groundTop = groundTop

    local kites = placeAll(world, "kite.png", play.KITES, flight)
    state.kites = kites

    local character = require("game.character")
    character.onFootstep = function() sounds.footstep() end
    local walker = character.add(world, play.WALKER_X, groundTop)
    state.walker = walker
    walker:runAction(kt.RepeatForever:create(kt.Sequence:create(
        kt.DelayTime:create(play.SWAP_SECONDS),
        kt.CallFunc:create(function() character.swapHandItem(walker) end))))

    local crateLayer = kt.Node:create()
    crateLayer:setName("crates")
    world:addChild(crateLayer)
    state.crateLayer = crateLayer

    local sparkleLayer = kt.Node:create()
    sparkleLayer:setName("sparkles")
    world:addChild(sparkleLayer)
    addLeaves(world)
    setUpPhysics(state, groundTop)

    play.addHud(state)

    -- A touch on a kite tugs it; anywhere else on the sky it bursts into
    -- sparkles and drops a crate. While paused the world takes no touch.
    local listener = kt.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function(touch)
        if state.paused then
            return false
        end
        local point = touch:getLocation()
        local kite, number = kiteAt(kites, point.x, point.y)
        if kite then
            local grown = kite:getScale() > 1
            kite:runAction(kt.ScaleTo:create(0.25, grown and 1 or play.TUGGED_SCALE))
            release_print(string.format("kite %d tugged", number))
            return true
        end
        if point.y <= groundTop then
            return false
        end
        sparkles.burst(sparkleLayer, point.x, point.y)
        play.dropCrate(state, point.x)
        sounds.touch()
        return true
    end, TOUCH_BEGAN)
    screen:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, world)

    -- The back key pauses and resumes.
    local keys = kt.Layer:create()
    keys:registerScriptKeypadHandler(function(key)
        if key == "backClicked" then
            play.setPaused(state, not state.paused)
        end
    end)
    keys:setKeyboardEnabled(true)
    screen:addChild(keys)
    return screen
end

-- The score and the pause button, above the world (they are not greyed).
function play.addHud(state)
    local hud = kt.Node:create()
    hud:setName("hud")
    state.screen:addChild(hud, 10)
    state.hud = hud

    local score = kt.Label:createWithBMFont(play.SCORE_FONT, "")
    score:setAnchorPoint({ x = 0, y = 0.5 })
    score:setPosition(play.SCORE_PLACE)
    score:setName("score")
    hud:addChild(score)
    state.score = score
    play.showScore(state)

    local pause = widgets.button("pause", "Pause", function() play.setPaused(state, true) end)
    pause:setScale(0.75)
    pause:setPosition(play.PAUSE_PLACE)
    hud:addChild(pause)
end

function play.showScore(state)
    state.score:setString(string.format("Crates: %d", state.landed))
end

-- Drops a crate above the top edge at x (kept inside the view); the
-- world lets it fall until it lands.
function play.dropCrate(state, x)
    local size = play.CRATE_SIZE
    x = math.max(size, math.min(play.WIDTH - size, x))
    local crate = sprite("crate.png", x, play.HEIGHT + size)
    crate:setPhysicsBody(kt.PhysicsBody:createBox({ width = size, height = size }))
    state.crateLayer:addChild(crate)
    local crates = state.crates
    crates[#crates + 1] = { node = crate, falling = false, landed = false }
    if #crates > play.MAX_CRATES then
        table.remove(crates, 1).node:removeFromParent()
    end
end

-- After each step of the world: a crate that was falling and has been
-- stopped by the ground or another crate has landed: it thuds and counts.
function play.watchCrates(state)
    for _, crate in ipairs(state.crates) do
        if not crate.landed then
            local vy = crate.node:getPhysicsBody():getVelocity().y
            if vy < play.FALLING then
                crate.falling = true
            elseif crate.falling and vy > play.LANDED then
                crate.landed = true
                state.landed = state.landed + 1
                play.showScore(state)
                sounds.thud()
                release_print(string.format("crate %d landed", state.landed))
            end
        end
    end
end

-- Pauses the game (the world stops and is shown greyed, the pause panel
-- opens) or resumes it.
function play.setPaused(state, paused)
    if state.paused == paused then
        return
    end
    state.paused = paused
    pauseTree(state.world, paused)
    if paused then
        play.showGreyed(state)
        play.openPausePanel(state)
        release_print("game paused")
    else
        if state.greyed then
            state.greyed:removeFromParent()
            state.greyed = nil
        end
        -- The pause panel goes, and the settings panel if it was opened
        -- from it.
        for _, name in ipairs({ "pause panel", "settings panel" }) do
            local panel = state.screen:getChildByName(name)
            if panel then
                panel:removeFromParent()
            end
        end
        state.world:setVisible(true)
        release_print("game resumed")
    end
end

-- Draws the world once into a texture and shows that in its place through
-- the grey filter: a still, grey picture of the game while it is paused.
function play.showGreyed(state)
    local picture = kt.RenderTexture:create(play.WIDTH, play.HEIGHT)
    picture:begin()
    state.world:visit()
    picture:endToLua()
    local greyed = kt.Node:create()
    greyed:setName("greyed")
    -- The target holds its texture; it is kept in the tree (hidden) while
    -- the grey sprite shows it.
    picture:setVisible(false)
    greyed:addChild(picture)
    local grey = kt.FilteredSpriteWithOne:createWithTexture(picture:getSprite():getTexture())
    grey:setFlippedY(true)
    grey:setPosition(play.WIDTH / 2, play.HEIGHT / 2)
    grey:setFilter(kt.GrayFilter:create())
    greyed:addChild(grey)
    state.screen:addChild(greyed, 5)
    state.greyed = greyed
    state.world:setVisible(false)
end

-- The pause panel: Resume, and Settings (which opens over it).
function play.openPausePanel(state)
    local cover, panel = widgets.modalPanel("pause panel", 200, 150)
    panel:addChild(widgets.lineUp(widgets.text("Paused", 18), widgets.CENTRE_HORIZONTAL, 12, 4))
    panel:addChild(widgets.lineUp(widgets.button("resume", "Resume", function() play.setPaused(state, false) end),
        widgets.CENTRE_HORIZONTAL, 8, 0))
    panel:addChild(widgets.lineUp(widgets.button("settings", "Settings", function() settings.open(state.screen) end),
        widgets.CENTRE_HORIZONTAL, 8, 0))
    state.screen:addChild(cover, 20)
end

return play
