-- The LÖVE bunnymark's window: 480 x 320, no vsync, so that frames follow
-- each other as fast as they are made; only the modules it uses.
function love.conf(t)
    t.identity = "kite-bunnymark-peer"
    t.window.title = "bunnymark"
    t.window.width = 480
    t.window.height = 320
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
    t.modules.mouse = false
    t.modules.keyboard = false
end
