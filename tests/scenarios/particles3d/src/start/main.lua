-- The particles3d scenario: two particle scripts of res/fx/scripts/, loaded
-- by their bundle-relative names with the app's own search path, take their
-- materials from res/fx/materials/ and their textures from res/fx/textures/.
-- The glow emits 30 a second up to its quota of 3 and adds red to the blue
-- clear colour; the ring blends a yellow ring over it. Screenshot: "fx",
-- one second in.

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
director:setClearColor({ r = 0, g = 0, b = 0.5, a = 1 })

local scene = kt.Scene:create()
local function system(name, x, y)
    local fx = kt.FxParticleSystem3D:create("res/fx/scripts/" .. name .. ".pu")
    fx:setPosition3D({ x = x, y = y, z = 0 })
    scene:addChild(fx)
    fx:startParticleSystem()
    return fx:getChildren()[1]
end
-- A system's techniques are its children, and hold its particles.
local glowTechnique = system("glow", 150, 170)
local ringTechnique = system("ring", 330, 150)
director:runWithScene(scene)

local function describe(technique)
    local blend = technique:getBlendFunc()
    return string.format("material %s, blend %d %d", technique:getMaterialName(), blend.src, blend.dst)
end
scenario.check("glow", "%s", describe(glowTechnique))
scenario.check("ring", "%s", describe(ringTechnique))

local function alive()
    return string.format("glow %d, ring %d", glowTechnique:getAliveParticleCount(), ringTechnique:getAliveParticleCount())
end

scenario.at(3, function()
    scenario.check("alive after 2 frames", "%s", alive())
end)
scenario.at(60, function()
    scenario.check("alive after 59 frames", "%s", alive())
    scenario.screenshot("fx")
    scenario.finish()
end)
