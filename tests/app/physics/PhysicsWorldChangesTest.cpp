// What a game's scripts change in a physics world while it runs, in a
// running kite-app: a hit that ends the scene from its handler, a joint
// enabled while it works, a joint's setters called before it works.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/AppProcess.h"
#include "tests/app/physics/BallOnGroundScript.h"

namespace kite {
namespace test {

// "Game over on a hit": the handler removes the body it was told of and
// puts up another scene, which frees the world with that removal queued.
TEST(PhysicsWorldChanges, AHandlerThatRemovesTheHitBodyAndEndsTheSceneEndsItCleanly)
{
    struct Case
    {
        const char* name;
        const char* onHit;
    };
    const Case cases[] = {
        {"contact handler", R"lua(
            ball:getPhysicsBody():removeFromWorld()
            ball:removeFromParent()
            director:replaceScene(kt.Scene:create())
            release_print("game over")
        )lua"},
        {"query callback", R"lua(
            world:queryRect(function(w, shape)
                shape:getBody():removeFromWorld()
                ball:removeFromParent()
                director:replaceScene(kt.Scene:create())
                release_print("game over")
                return false
            end, { x = 0, y = 0, width = 480, height = 320 })
        )lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", ballOnGroundScript("world:setGravity({ x = 0, y = -800 })", c.onHit) + R"lua(
            local frame = 0
            director:getScheduler():scheduleScriptFunc(function()
                frame = frame + 1
                if frame == 90 then
                    release_print("frames went on " .. tostring(director:getRunningScene():getPhysicsWorld() == nil))
                end
            end, 0, false)
        )lua");
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "92", "--fixed-dt"});
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] game over")) << run.out;
        EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] frames went on true")) << run.out;
    }
}

// setEnable(true) on a joint that already works, then the joints taken out
// and deleted: each joint is deleted once.
TEST(PhysicsWorldChanges, AJointEnabledWhileItWorksIsDeletedOnce)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", ballOnGroundScript("", "") + R"lua(
        local anchor = kt.Node:create()
        anchor:setPosition(240, 200)
        local anchorBody = kt.PhysicsBody:createCircle(5)
        anchorBody:setDynamic(false)
        anchor:setPhysicsBody(anchorBody)
        scene:addChild(anchor)
        local joint = kt.PhysicsJointPin:construct(anchorBody, ball:getPhysicsBody(), { x = 240, y = 200 })
        world:addJoint(joint)
        local frame = 0
        director:getScheduler():scheduleScriptFunc(function()
            frame = frame + 1
            if frame == 3 then
                joint:setEnable(true)
                joint:setEnable(true)
            elseif frame == 6 then
                release_print("joints before " .. #ball:getPhysicsBody():getJoints())
                world:removeAllJoints(true)
                release_print("joints after " .. #ball:getPhysicsBody():getJoints())
            end
        end, 0, false)
    )lua");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "10", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] joints before 1")) << run.out;
    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] joints after 0")) << run.out;
}

// A spring given its stiffness and rest length before it is added works
// with them: it pulls the free ball towards the fixed one.
TEST(PhysicsWorldChanges, AJointsSettersCalledBeforeItWorksAreKept)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"lua(
        local director = kt.Director:getInstance()
        local scene = kt.Scene:createWithPhysics()
        local world = scene:getPhysicsWorld()
        world:setGravity({ x = 0, y = 0 })
        local function ballAt(x, dynamic)
            local node = kt.Node:create()
            node:setPosition(x, 160)
            local body = kt.PhysicsBody:createCircle(10)
            body:setDynamic(dynamic)
            node:setPhysicsBody(body)
            scene:addChild(node)
            return node, body
        end
        local _, fixedBody = ballAt(200, false)
        local free, freeBody = ballAt(300, true)
        local spring = kt.PhysicsJointSpring:construct(fixedBody, freeBody, { x = 0, y = 0 }, { x = 0, y = 0 }, 10, 0)
        spring:setStiffness(500)
        spring:setRestLength(40)
        release_print(string.format("kept %g %g", spring:getStiffness(), spring:getRestLength()))
        world:addJoint(spring)
        director:runWithScene(scene)
        local frame = 0
        director:getScheduler():scheduleScriptFunc(function()
            frame = frame + 1
            if frame == 30 then
                release_print(string.format("working %g %g pulled %s", spring:getStiffness(), spring:getRestLength(),
                    tostring(free:getPositionX() < 290)))
            end
        end, 0, false)
    )lua");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "32", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] kept 500 40")) << run.out;
    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] working 500 40 pulled true")) << run.out;
}

} // namespace test
} // namespace kite
