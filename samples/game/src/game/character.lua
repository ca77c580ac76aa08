-- The sample game's hero: a bones character (res/bones/hero, drawn by
-- tools/make_character.py) loaded by its folder and built into an armature
-- node that walks to and fro on the ground for ever, resting a moment at
-- each end. Its clip "walk" swings its legs and arms and says "footstep" at
-- each foot's strike; "idle" breathes; both blink. Its hand holds a flag or
-- a flower.

local character = {}

-- Where the hero stands when add() is given no place: x, and the ground's
-- top edge under its feet.
character.PLACE = { x = 40, y = 30 }
-- It walks this many points to the right of where it starts and back, at
-- the pace its feet move (points a second), resting REST seconds at each end.
character.SPAN = 150
character.SPEED = 40
character.REST = 1.5
-- The hand slot's displays, in the skeleton's order.
character.HAND_ITEMS = { "flag", "flower" }

-- Called on every "footstep" frame event; the game sets it (to a sound).
character.onFootstep = function() end

local function play(walker, clip)
    walker:getAnimation():gotoAndPlay(clip)
end

-- The walk there and back, for ever, from the walk add() starts: walk, rest,
-- turn, walk back, rest, turn. The armature faces right; a negative x scale
-- turns it round.
local function toAndFro()
    local seconds = character.SPAN / character.SPEED
    local function switch(clip, facing)
        return kt.CallFunc:create(function(node)
            play(node, clip)
            if facing then
                node:setScaleX(facing)
            end
        end)
    end
    return kt.RepeatForever:create(kt.Sequence:create(
        kt.MoveBy:create(seconds, { x = character.SPAN, y = 0 }),
        switch("idle"),
        kt.DelayTime:create(character.REST),
        switch("walk", -1),
        kt.MoveBy:create(seconds, { x = -character.SPAN, y = 0 }),
        switch("idle"),
        kt.DelayTime:create(character.REST),
        switch("walk", 1)))
end

-- Adds the hero to the parent node at x, its feet on groundTop, and starts
-- its walk. Returns the armature node.
function character.add(parent, x, groundTop)
    local factory = bones.KiteFactory:getInstance()
    factory:loadDataByDir("res/bones/hero", "hero", "hero")
    local walker = factory:buildArmatureNode("hero")
    walker:setPosition(x or character.PLACE.x, groundTop or character.PLACE.y)
    parent:addChild(walker)

    walker:registerFrameEventHandler(function(event)
        if event.frameLabel == "footstep" then
            character.onFootstep()
        end
    end)
    play(walker, "walk")
    walker:runAction(toAndFro())
    return walker
end

-- Swaps what the hero's hand holds (the flag for the flower and back).
-- Returns the name of the item now held.
function character.swapHandItem(walker)
    local hand = walker and walker.getKTSlot and walker:getKTSlot("hand")
    if not hand then
        error("character.swapHandItem: not the hero's armature node (it has no hand slot)", 2)
    end
    local next = (hand:getDisplayIndex() + 1) % #character.HAND_ITEMS
    hand:changeDisplay(next)
    return character.HAND_ITEMS[next + 1]
end

return character
