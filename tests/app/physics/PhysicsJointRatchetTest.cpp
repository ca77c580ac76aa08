// A ratchet joint stepped in a running scene's world: the wheel turns freely
// one way and is caught at the last notch when it turns back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

TEST(PhysicsJointRatchet, TurnsOneWayAndHoldsTheOther)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // The base cannot turn; the wheel spins counter-clockwise (node rotation
    // falling) for half a second, then clockwise for a second. Notches every
    // pi/8, that is 22.5 degrees.
    bundle.write("src/start/main.lua", R"lua(
        local director = kt.Director:getInstance()
        local scene = kt.Scene:createWithPhysics()
        scene:getPhysicsWorld():setGravity({ x = 0, y = 0 })
        local function body(x, y)
            local node = kt.Node:create()
            node:setPosition(x, y)
            node:setPhysicsBody(kt.PhysicsBody:createCircle(10))
            scene:addChild(node)
            return node:getPhysicsBody()
        end
        local base, wheel = body(200, 160), body(240, 160)
        base:setRotationEnable(false)
        scene:getPhysicsWorld():addJoint(kt.PhysicsJointRatchet:construct(base, wheel, 0, math.pi / 8))

        local drawn, turned = 0, 0
        director:getEventDispatcher():addCustomEventListener("director_after_draw", function()
            drawn = drawn + 1
            if drawn == 1 then
                wheel:setAngularVelocity(3)
            elseif drawn == 31 then
                turned = wheel:getRotation()
                release_print(string.format("turned %.3f", turned))
                wheel:setAngularVelocity(-3)
            elseif drawn == 91 then
                release_print(string.format("back %.3f spin %.3f base %.3f", wheel:getRotation() - turned,
                                            wheel:getAngularVelocity(), base:getRotation()))
            end
        end)
        director:runWithScene(scene)
    )lua");

    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "92", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const int turnedAt = lineIndex(run.lines, "[LUA-print] turned ");
    const int backAt = lineIndex(run.lines, "[LUA-print] back ");
    ASSERT_GE(turnedAt, 0) << run.out;
    ASSERT_GE(backAt, 0) << run.out;
    double turned = NAN, back = NAN, spin = NAN, base = NAN;
    ASSERT_EQ(1, std::sscanf(run.lines[turnedAt].c_str() + run.lines[turnedAt].find("turned "), "turned %lf", &turned));
    ASSERT_EQ(3, std::sscanf(run.lines[backAt].c_str() + run.lines[backAt].find("back "), "back %lf spin %lf base %lf", &back, &spin, &base));

    // Free: 3 rad/s for 30 steps of 1/60 s is 1.5 rad, about 85.9 degrees.
    EXPECT_NEAR(-1.5 * 180.0 / M_PI, turned, 0.5);
    // Held: a free wheel would have turned back 171.9 degrees; the ratchet
    // lets it fall back to the notch below at most and stops it there (the
    // push out of the notch may leave it drifting the free way).
    EXPECT_GE(back, 0.0);
    EXPECT_LE(back, 22.5 + 0.5);
    EXPECT_GT(spin, -0.01);
    EXPECT_NEAR(0.0, base, 1e-3);
}

} // namespace test
} // namespace kite
