-- The sample game's walker: a bones character (res/bones/hero, drawn by
-- tools/make_character.py) loaded by its folder, built into an armature node
-- and walking to and fro on the grass for ever. Its frame events ("step",
-- "stride") and each finished walk are logged.

local character = {}

-- Where the walker stands (the tests look for it there): its walk carries
-- it 40 points to the right and back every second.
character.PLACE = { x = 40, y = 30 }

-- Adds the walker to the parent node and starts its walk. Returns the node.
function character.add(parent)
    local factory = bones.KiteFactory:getInstance()
    factory:loadDataByDir("res/bones/hero", "hero", "hero")
    local walker = factory:buildArmatureNode("hero")
    walker:setPosition(character.PLACE.x, character.PLACE.y)
    parent:addChild(walker)

    local walks = 0
    walker:registerAnimationEventHandler(function(event)
        walks = walks + 1
        release_print(string.format("walker walked %d times (%s)", walks, event.animationName))
    end)
    walker:registerFrameEventHandler(function(event)
        release_print("walker " .. event.frameLabel)
    end)
    walker:getAnimation():gotoAndPlay("walk")
    return walker
end

return character
