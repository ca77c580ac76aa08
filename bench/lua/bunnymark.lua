-- The Lua bunnymark: bunnies of one texture thrown about the view (480 x 320
-- unless the caller gives another size) and moved every frame by a Lua update handler, with a velocity each,
-- gravity, and a bounce off the floor (a random kick now and then) and the
-- walls. Speeds are in points per frame, so every frame does the same work.
-- bench/LuaBunnymarkBench.cpp runs it; the native floor there follows the
-- same rules.

local bunnymark = {}

local GRAVITY = 0.5
local BOUNCE = 0.85

-- Shows a new scene of count bunnies of the texture (26 x 37 points) in a
-- view of width x height points (480 x 320 when not given), each at scale
-- (1 when not given), replacing the running one. Returns the scene.
function bunnymark.start(count, texture, width, height, scale)
    local director = kt.Director:getInstance()
    local halfWidth, halfHeight = 13, 18.5
    local minX, maxX = halfWidth, (width or 480) - halfWidth
    local minY, maxY = halfHeight, (height or 320) - halfHeight

    math.randomseed(1)
    local random = math.random
    local scene = kt.Scene:create()
    local bunnies, xs, ys, vxs, vys = {}, {}, {}, {}, {}
    for i = 1, count do
        local bunny = kt.Sprite:createWithTexture(texture)
        xs[i], ys[i] = minX + random() * (maxX - minX), maxY - random() * 40
        vxs[i], vys[i] = random() * 10 - 5, random() * 5 - 2.5
        bunny:setPosition(xs[i], ys[i])
        if scale and scale ~= 1 then
            bunny:setScale(scale)
        end
        scene:addChild(bunny)
        bunnies[i] = bunny
    end

    scene:scheduleUpdateWithPriorityLua(function()
        for i = 1, count do
            local x, y, vy = xs[i] + vxs[i], ys[i] + vys[i], vys[i] - GRAVITY
            if x > maxX then
                x, vxs[i] = maxX, -vxs[i]
            elseif x < minX then
                x, vxs[i] = minX, -vxs[i]
            end
            if y < minY then
                y, vy = minY, -vy * BOUNCE
                if random() > 0.5 then
                    vy = vy + random() * 6
                end
            elseif y > maxY then
                y, vy = maxY, 0
            end
            xs[i], ys[i], vys[i] = x, y, vy
            bunnies[i]:setPosition(x, y)
        end
    end, 0)

    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    return scene
end

return bunnymark
