-- The sample game's sparkles: a short burst of the 3D particle script
-- res/particles3d/sparkle (drawn by tools/make_sparkles.py; its material
-- and texture are read from the folders beside the script's) wherever it is
-- asked for, typically where a touch lands.
--
-- The engine draws 3D particles before the 2D nodes of the same camera, so
-- the sky and the map would hide them: the sparkles are seen by a camera of
-- their own, drawn after the scene's default one.

local sparkles = {}

sparkles.SCRIPT = "res/particles3d/sparkle/scripts/sparkle.particle"
-- A burst's system is taken away this many seconds after it starts, when
-- its last sparkle has faded.
sparkles.LIFETIME = 1.2

-- The flag of the sparkles' camera (kt.Camera's first user flag) and the
-- name it has among the scene's children.
sparkles.CAMERA_FLAG = 2
sparkles.CAMERA_NAME = "sparkles camera"

-- The scene's sparkle camera, made on the first burst: it sees what the
-- default camera sees, and draws after it.
local function cameraOf(scene)
    local camera = scene:getChildByName(sparkles.CAMERA_NAME)
    if not camera then
        camera = kt.Camera:create()
        camera:setCameraFlag(sparkles.CAMERA_FLAG)
        camera:setDepth(1)
        camera:setName(sparkles.CAMERA_NAME)
        scene:addChild(camera)
    end
    return camera
end

-- Shows a burst of sparkles at (x, y) in the parent node. Returns the
-- particle system, or nil when the script cannot be loaded.
function sparkles.burst(parent, x, y)
    local system = kt.FxParticleSystem3D:create(sparkles.SCRIPT)
    if not system then
        release_print("sparkles: cannot load " .. sparkles.SCRIPT)
        return nil
    end
    system:setPosition3D({ x = x, y = y, z = 0 })
    parent:addChild(system)
    local scene = parent:getScene()
    if scene then
        cameraOf(scene)
        system:setCameraMask(sparkles.CAMERA_FLAG)
    end
    system:startParticleSystem()
    system:runAction(kt.Sequence:create(kt.DelayTime:create(sparkles.LIFETIME), kt.RemoveSelf:create()))
    return system
end

return sparkles
