// A game places its nodes, gives them bodies and joins them in the same
// frame. The joints that take a length or an angle from the bodies' placement
// take it from where the nodes are at that moment, and a body starts with
// the whole transform of its node. Run through kite-app.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

// Helpers of the script: place(x, y, rotation) gives a node at (x, y),
// turned by rotation degrees, a small circle body and puts it into the
// scene; report(label, value) prints one result line after the frames given.
constexpr char kPhysicsPlacementPrelude[] = R"lua(
local director = kt.Director:getInstance()
local scene = kt.Scene:createWithPhysics()
local world = scene:getPhysicsWorld()
world:setGravity({ x = 0, y = 0 })

local function place(x, y, rotation)
    local node = kt.Node:create()
    node:setPosition(x, y)
    node:setRotation(rotation or 0)
    node:setPhysicsBody(kt.PhysicsBody:createCircle(1))
    scene:addChild(node)
    return node:getPhysicsBody()
end

local reports = {}
local function report(label, frames, read)
    reports[#reports + 1] = { label = label, frames = frames, read = read }
end
local drawn = 0
director:getEventDispatcher():addCustomEventListener("director_after_draw", function()
    drawn = drawn + 1
    for _, r in ipairs(reports) do
        if r.frames == drawn then
            release_print(string.format("%s = %.4f", r.label, r.read()))
        end
    end
end)
)lua";

constexpr char kPhysicsPlacementRun[] = R"lua(
director:runWithScene(scene)
)lua";

// The value printed for the label, NAN when there is none.
double physicsPlacementValue(const AppRun& run, const std::string& label)
{
    const int at = lineIndex(run.lines, "[LUA-print] " + label + " = ");
    double value = NAN;
    if (at >= 0)
        std::sscanf(run.lines[at].c_str() + run.lines[at].find(" = ") + 3, "%lf", &value);
    return value;
}

struct PhysicsPlacementCase
{
    const char* label;
    const char* script; // makes the bodies and the joint, reports the value
    double expected;
};

} // namespace

TEST(PhysicsJointPlacement, JointsReadTheNodesWhereTheyAreWhenMade)
{
    // Lengths in points; angles in Chipmunk's radians. Node rotations are
    // clockwise degrees, so a node turned by 90 has the angle -pi/2: the
    // ratchet, with notches every radian, rests at the notch below, -2.
    const PhysicsPlacementCase cases[] = {
        {"limit", R"lua(
            local a, b = place(200, 150), place(210, 150)
            local joint = kt.PhysicsJointLimit:construct(a, b, { x = 2, y = 0 }, { x = 0, y = 0 })
            world:addJoint(joint)
            report("limit", 2, function() return joint:getMax() end))lua",
         8.0},
        {"limit of a turned body", R"lua(
            local a, b = place(300, 150, 180), place(310, 150)
            local joint = kt.PhysicsJointLimit:construct(a, b, { x = 2, y = 0 }, { x = 0, y = 0 })
            world:addJoint(joint)
            report("limit of a turned body", 2, function() return joint:getMax() end))lua",
         12.0},
        // Made before the nodes join the scene: the nodes are still the
        // bodies' only place.
        {"limit before the scene", R"lua(
            local a, b = kt.Node:create(), kt.Node:create()
            a:setPosition(300, 250)
            a:setRotation(180)
            b:setPosition(310, 250)
            a:setPhysicsBody(kt.PhysicsBody:createCircle(1))
            b:setPhysicsBody(kt.PhysicsBody:createCircle(1))
            local joint = kt.PhysicsJointLimit:construct(a:getPhysicsBody(), b:getPhysicsBody(), { x = 2, y = 0 }, { x = 0, y = 0 })
            scene:addChild(a)
            scene:addChild(b)
            world:addJoint(joint)
            report("limit before the scene", 2, function() return joint:getMax() end))lua",
         12.0},
        {"spring", R"lua(
            local a, b = place(200, 250), place(250, 250)
            local joint = kt.PhysicsJointSpring:construct(a, b, { x = 5, y = 0 }, { x = 0, y = 0 }, 10, 1)
            world:addJoint(joint)
            report("spring", 2, function() return joint:getRestLength() end))lua",
         45.0},
        // A script may have the constraints made before the world does.
        {"spring made at once", R"lua(
            local a, b = place(200, 200), place(250, 200)
            local joint = kt.PhysicsJointSpring:construct(a, b, { x = 5, y = 0 }, { x = 0, y = 0 }, 10, 1)
            joint:createConstraints()
            world:addJoint(joint)
            report("spring made at once", 2, function() return joint:getRestLength() end))lua",
         45.0},
        {"distance", R"lua(
            local a, b = place(400, 100), place(430, 140)
            local joint = kt.PhysicsJointDistance:construct(a, b, { x = 0, y = 0 }, { x = 0, y = 0 })
            world:addJoint(joint)
            report("distance", 2, function() return joint:getDistance() end))lua",
         50.0},
        {"rotary spring", R"lua(
            local a, b = place(400, 200), place(420, 200, 90)
            local joint = kt.PhysicsJointRotarySpring:construct(a, b, 10, 1)
            world:addJoint(joint)
            report("rotary spring", 2, function() return joint:getRestAngle() end))lua",
         M_PI / 2},
        {"ratchet", R"lua(
            local a, b = place(400, 300), place(420, 300, 90)
            local joint = kt.PhysicsJointRatchet:construct(a, b, 0, 1)
            world:addJoint(joint)
            report("ratchet", 2, function() return joint:getAngle() end))lua",
         -2.0},
        // The pivot is a world point: the bodies keep their distance around it.
        {"pin", R"lua(
            local a, b = place(100, 300), place(120, 300)
            world:addJoint(kt.PhysicsJointPin:construct(a, b, { x = 110, y = 300 }))
            report("pin", 10, function() return b:getPosition().x - a:getPosition().x end))lua",
         20.0},
    };

    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::string script = kPhysicsPlacementPrelude;
    for (const auto& c : cases)
        script += "do\n" + std::string(c.script) + "\nend\n";
    bundle.write("src/start/main.lua", script + kPhysicsPlacementRun);

    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "12", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(c.expected, physicsPlacementValue(run, c.label), 1e-3) << run.out;
    }
}

TEST(PhysicsJointPlacement, ABodyStartsWithItsNodesRotationAndScale)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kPhysicsPlacementPrelude) + R"lua(
        local node = kt.Node:create()
        node:setPosition(240, 160)
        node:setRotation(30)
        node:setScale(2)
        local body = kt.PhysicsBody:createCircle(10, { density = 1, restitution = 0, friction = 0 }, { x = 4, y = 0 })
        node:setPhysicsBody(body)
        scene:addChild(node)
        local circle = body:getFirstShape()
        report("body rotation", 1, function() return body:getRotation() end)
        report("node rotation", 1, function() return node:getRotation() end)
        report("radius", 1, function() return circle:getRadius() end)
        report("offset", 1, function() return circle:getOffset().x end)
    )lua" + kPhysicsPlacementRun);

    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const struct
    {
        const char* label;
        double expected;
    } values[] = {{"body rotation", 30.0}, {"node rotation", 30.0}, {"radius", 20.0}, {"offset", 8.0}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.label);
        EXPECT_NEAR(v.expected, physicsPlacementValue(run, v.label), 1e-3) << run.out;
    }
}

} // namespace test
} // namespace kite
