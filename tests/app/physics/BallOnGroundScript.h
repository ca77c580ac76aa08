#pragma once
// The start of a physics game's script for the tests that run one in
// kite-app: a ball above a static ground in a physics scene. `settings` runs
// once the world exists (gravity, stepping); `onFirstHit` runs when the ball
// first meets the ground, from the contact's begin handler. The script
// leaves `director`, `scene`, `world`, `ball` and the count of hits
// `hits()` in reach of the code that follows it.

#include <string>

namespace kite {
namespace test {

inline std::string ballOnGroundScript(const std::string& settings, const std::string& onFirstHit)
{
    return R"lua(
        local director = kt.Director:getInstance()
        local scene = kt.Scene:createWithPhysics()
        local world = scene:getPhysicsWorld()
        )lua"
        + settings + R"lua(
        local ground = kt.Node:create()
        ground:setPosition(240, 40)
        local edge = kt.PhysicsBody:createEdgeSegment({ x = -240, y = 0 }, { x = 240, y = 0 })
        edge:setDynamic(false)
        edge:setContactTestBitmask(-1)
        ground:setPhysicsBody(edge)
        scene:addChild(ground)
        local ball = kt.Node:create()
        ball:setPosition(240, 80)
        local body = kt.PhysicsBody:createCircle(10)
        body:setContactTestBitmask(-1)
        ball:setPhysicsBody(body)
        scene:addChild(ball)
        local hitCount = 0
        local function hits() return hitCount end
        local listener = kt.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function()
            hitCount = hitCount + 1
            if hitCount == 1 then
                )lua"
        + onFirstHit + R"lua(
            end
            return true
        end, 53) -- the contact's begin
        director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
        director:runWithScene(scene)
    )lua";
}

} // namespace test
} // namespace kite
