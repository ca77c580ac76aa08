-- The models scenario's start script: the view the models are laid out in
-- (480 x 320, fitted) and its clear colour. The scenario program shows the
-- models once this has run (no script reaches the 3D sprites).

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
director:setClearColor({ r = 0.1, g = 0.12, b = 0.2, a = 1 })
