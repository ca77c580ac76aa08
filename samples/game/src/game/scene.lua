-- The sample game's scene: kites flying under a turning sun, clouds drifting
-- across, and a star lit wherever the player touches the sky. A touch on a
-- kite tugs it instead (it grows, or shrinks back), and the back key pauses
-- the game and resumes it. It shows the ways a script drives a scene: a
-- per-frame update handler (the kites and the wrap-around of the clouds),
-- actions (the sun, the clouds, the stars, the tugged kites), a touch
-- listener on the event dispatcher (the stars), and a layer's own touch and
-- keypad handlers (the tugs and the pause).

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

    local root = kt.Scene:create()
    -- The sky is one small gradient tile stretched over the whole view.
    local sky = sprite("sky.png", scene.WIDTH / 2, scene.HEIGHT / 2)
    sky:setScaleX(scene.WIDTH / 32)
    sky:setScaleY(scene.HEIGHT / 32)
    root:addChild(sky)

    local sun = sprite("sun.png", scene.SUN.x, scene.SUN.y)
    sun:runAction(kt.RepeatForever:create(kt.RotateBy:create(12, 360)))
    root:addChild(sun)

    local clouds = {}
    for i, place in ipairs(scene.CLOUDS) do
        clouds[i] = sprite("cloud.png", place.x, place.y)
        clouds[i]:runAction(kt.RepeatForever:create(kt.MoveBy:create(1, { x = scene.WIND, y = 0 })))
        root:addChild(clouds[i])
    end

    local kites = {}
    for i, place in ipairs(scene.KITES) do
        kites[i] = sprite("kite.png", place.x, place.y)
        root:addChild(kites[i])
    end

    local stars = {}
    local starLayer = kt.Node:create()
    root:addChild(starLayer)

    -- Every frame: the kites sway with the time flown, and a cloud that has
    -- left on the right comes back on the left.
    local flown = 0
    root:scheduleUpdateWithPriorityLua(function(dt)
        flown = flown + dt
        for i, kite in ipairs(kites) do
            local place = scene.KITES[i]
            local phase = flown * place.speed * math.pi / 2
            kite:setPosition(place.x + place.sway * math.sin(phase), place.y + 8 * math.sin(2 * phase))
            kite:setRotation(-12 * math.sin(phase))
        end
        for _, cloud in ipairs(clouds) do
            if cloud:getPositionX() > scene.WIDTH + 60 then
                cloud:setPositionX(cloud:getPositionX() - scene.WIDTH - 120)
            end
        end
    end, 0)

    -- A touch anywhere lights a star at its point.
    local listener = kt.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function(touch)
        lightStar(starLayer, stars, touch:getLocation())
        return true
    end, TOUCH_BEGAN)
    root:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, root)

    addPlayLayer(root, kites)

    if director:getRunningScene() then
        director:replaceScene(root)
    else
        director:runWithScene(root)
    end
    return root
end

return scene
