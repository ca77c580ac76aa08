// The script classes of 2D physics: shapes and bodies made with their
// defaults, overloads and misuse errors, a world driven from Lua (settings,
// stepping, ray casts and queries), the point-list creators, and the boxes
// that outlive their native objects or are used from another thread's state.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/physics/EventListenerPhysicsContact.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <lualib.h>
}

#include <string>
#include <thread>

namespace kite {
namespace test {
namespace {

// Runs short Lua scripts against the physics bindings and compares the results as text: an
// expression evaluated in Lua is matched with its expected string, and a misused call with its
// exact error message. SetUp publishes the fixture's world as a Lua global and installs two C
// functions, through which scripts put bodies and listeners on the C++ scene. Globals made by one
// script stay in the state, so later checks in the same test build on them, and the order of steps
// matters. The scene pointer below is the one piece of state the C functions share with the
// fixture, as a lua_CFunction has no fixture object to reach.
Scene* s_luaPhysicsBindingsScene = nullptr;

// carry(body, x, y): a node at (x, y) carrying the body, on the test scene.
int luaPhysicsBindingsCarry(lua_State* L)
{
    // The conversion can succeed and still leave a null pointer, so both are tested before the
    // body is used. luaL_error does not return; it jumps out to the protected call that ran the
    // script.
    PhysicsBody* body = nullptr;
    if (!luaval_to_object<PhysicsBody>(L, 1, "kt.PhysicsBody", &body) || !body)
        return luaL_error(L, "carry: a body");
    Node* node = Node::create();
    node->setPosition(Vec2(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3))));
    node->setPhysicsBody(body);
    // The pointer is set in SetUp and cleared in TearDown, so carry works only while a test of
    // this fixture is running.
    s_luaPhysicsBindingsScene->addChild(node);
    // Zero results: a script gets nothing back from carry and has to keep its own reference to the
    // body.
    return 0;
}

// listen(listener): adds the contact listener to the test scene's dispatcher.
int luaPhysicsBindingsListen(lua_State* L)
{
    EventListenerPhysicsContact* listener = nullptr;
    if (!luaval_to_object<EventListenerPhysicsContact>(L, 1, "kt.EventListenerPhysicsContact", &listener) || !listener)
        return luaL_error(L, "listen: a contact listener");
    // The listener is not tied to a node, so it stays registered until it is removed by hand, as
    // the contact test does on its last line.
    s_luaPhysicsBindingsScene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    return 0;
}

// Adds the physics scene and world to the Lua binding fixture. The C++ members scene and world and
// the Lua global world refer to the same objects, so a test may change them from one side and
// check from the other.
class LuaPhysicsBindingsTest : public LuaBindingFixtureOn<PhysicsFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<PhysicsFixture>::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this test
        // the lines below would go on with a scene, world or Lua state that may not exist.
        if (HasFatalFailure())
            return;
        // Set before a script can run, since carry and listen use it without a null check.
        s_luaPhysicsBindingsScene = scene;
        lua_register(lua.state(), "carry", luaPhysicsBindingsCarry);
        lua_register(lua.state(), "listen", luaPhysicsBindingsListen);
        setGlobal<PhysicsWorld>("world", world, "kt.PhysicsWorld");
    }

    void TearDown() override
    {
        // Cleared before the base class tears down, so the static does not keep pointing at a
        // scene of a finished test.
        s_luaPhysicsBindingsScene = nullptr;
        LuaBindingFixtureOn<PhysicsFixture>::TearDown();
    }
};

TEST_F(LuaPhysicsBindingsTest, ShapesTakeTheirOwnDefaultsAndChain)
{
    // run gives back the error text, so the empty string means the script finished. The globals it
    // makes are used by the expressions that follow.
    ASSERT_EQ("", lua.run(R"(
        c = kt.PhysicsShapeCircle:create(10)
        c2 = kt.PhysicsShapeCircle:create(10, {density = 1}, {x = 2, y = 3})
        box = kt.PhysicsShapeBox:create({width = 10, height = 20})
        ebox = kt.PhysicsShapeEdgeBox:create({width = 10, height = 20})
        seg = kt.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 10, y = 0})
        body = kt.PhysicsBody:create()
        first = body:addShape(c2)
    )"));
    // Rows run from top to bottom and changes stay: restitution is set to 0.5 in one row and is
    // back at 0 in the next, because an empty material table reads as zeros. The type row joins
    // four numbers into one string: circle 1, box 2, segment 4, edge box 5. Point indexes start at
    // 0, so getPoint(3) is the fourth corner of the 10 by 20 box, (5, -10). The point (3, 3) lies
    // about 4.2 from the centre, inside the radius of 10.
    expectValues({
        {"c:getRadius()", "10"},
        {"pointText(c:getOffset())", "0 0"},
        {"c:getDensity() .. ' ' .. c:getRestitution() .. ' ' .. c:getFriction()", "0 0 0"},
        {"c2:getDensity() .. ' ' .. c2:getRestitution() .. ' ' .. c2:getFriction()", "1 0 0"},
        {"pointText(c2:getOffset())", "2 3"},
        {"c:getType() .. box:getType() .. seg:getType() .. ebox:getType()", "1245"},
        {"sizeText(box:getSize())", "10 20"},
        {"box:getPointsCount()", "4"},
        {"ebox:getPointsCount()", "4"},
        {"c:getCategoryBitmask()", "-1"},
        {"c:getBody()", "nil"},
        {"c:setFriction(0.25):setRestitution(0.5):getFriction()", "0.25"},
        {"c:setMaterial({}):getRestitution()", "0"},
        {"(function() local m = c2:getMaterial() local n = 0 for _ in pairs(m) do n = n + 1 end "
         "return n .. ' ' .. m.density .. ' ' .. m.restitution .. ' ' .. m.friction end)()",
         "3 1 0 0"},
        {"c:containsPoint({x = 3, y = 3})", "true"},
        {"c:containsPoint({x = 30, y = 0})", "false"},
        {"kt.PhysicsShapeCircle:calculateArea(1) > 3.14", "true"},
        {"first == c2 and body:getFirstShape() == c2", "true"},
        // A shape handed back as a plain shape carries its own kind.
        {"body:getFirstShape():getRadius()", "10"},
        {"tolua.type(body:getShapes()[1])", "kt.PhysicsShapeCircle"},
        {"c2:getBody() == body", "true"},
        {"pointText(box:getPoint(3))", "5 -10"},
    });
}

// Pins the exact error texts, including their odd trailing blanks, since scripts and logs may
// match on them. A change to the bindings that alters a single space fails here.
TEST_F(LuaPhysicsBindingsTest, ShapeAndBodyMisuseRaiseTheirErrors)
{
    ASSERT_EQ("", lua.run(R"(
        c = kt.PhysicsShapeCircle:create(10)
        box = kt.PhysicsShapeBox:create({width = 10, height = 20})
        body = kt.PhysicsBody:createCircle(20)
    )"));
    // The ending depends on the kind of call: "\n " after a plain create, " \n" after a method on
    // an object, and nothing after the overloaded PhysicsBody:create. Overloaded calls report a
    // count even when only the type is wrong, hence "1, was expecting 1" for removeShape('x'). The
    // box has four points, so 4 and -1 are the nearest indexes outside 0 to 3. Calls written with
    // a dot pass the wrong object as self on purpose.
    expectErrors({
        {"kt.PhysicsShapeCircle:create()", "kt.PhysicsShapeCircle:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.PhysicsShapeCircle:create('x')", "invalid arguments in function 'lua_kite_physics_PhysicsShapeCircle_create'"},
        {"kt.PhysicsShapeEdgeSegment:create({})", "kt.PhysicsShapeEdgeSegment:create has wrong number of arguments: 1, was expecting 2\n "},
        {"c:setMaterial(1)", "invalid arguments in function 'lua_kite_physics_PhysicsShape_setMaterial'"},
        {"c:setGroup()", "kt.PhysicsShape:setGroup has wrong number of arguments: 0, was expecting 1 \n"},
        {"box:getPoint(4)", "invalid arguments in function 'lua_kite_physics_PhysicsShapePolygon_getPoint'"},
        {"box:getPoint(-1)", "invalid arguments in function 'lua_kite_physics_PhysicsShapePolygon_getPoint'"},
        {"c.getRadius(box)", "invalid self in function 'kt.PhysicsShapeCircle:getRadius'"},
        {"c.getRadius(body)", "invalid self in function 'kt.PhysicsShapeCircle:getRadius'"},
        {"kt.PhysicsBody:create(1, 2, 3)", "kt.PhysicsBody:create has wrong number of arguments: 3, was expecting 2"},
        {"kt.PhysicsBody:create('x')", "kt.PhysicsBody:create has wrong number of arguments: 1, was expecting 2"},
        {"body:removeShape('x')", "kt.PhysicsBody:removeShape has wrong number of arguments: 1, was expecting 1 \n"},
        {"body:applyForce({}, {}, {})", "kt.PhysicsBody:applyForce has wrong number of arguments: 3, was expecting 1 \n"},
        {"body:setVelocity(1)", "invalid arguments in function 'lua_kite_physics_PhysicsBody_setVelocity'"},
        {"kt.PhysicsBody:createBox()", "kt.PhysicsBody:createBox has wrong number of arguments: 0, was expecting 1\n "},
        {"body:addShape()", "kt.PhysicsBody:addShape has wrong number of arguments: 0, was expecting 1 \n"},
    });
}

TEST_F(LuaPhysicsBindingsTest, BodiesTakeTheBodyDefaultsAndOverloads)
{
    // The three circles get tags 1, 2 and 3. s2 is looked up by tag here, while all three are
    // still on the body, so that it can later be removed as an object.
    ASSERT_EQ("", lua.run(R"(
        b0 = kt.PhysicsBody:create()
        b1 = kt.PhysicsBody:create(5)
        b2 = kt.PhysicsBody:create(5, 7)
        circle = kt.PhysicsBody:createCircle(20)
        edges = kt.PhysicsBody:createEdgeBox({width = 10, height = 10})
        body = kt.PhysicsBody:create()
        for tag = 1, 3 do body:addShape(kt.PhysicsShapeCircle:create(1)):setTag(tag) end
        s2 = body:getShape(2)
    )"));
    // A body's circle gets 0.1, 0.5 and 0.5 where a bare shape has zeros. Density is a float, and
    // 0.1 widened to a double prints with 14 digits as 0.10000000149012. The removal rows depend
    // on each other: three shapes, less tag 3 gives two, less s2 gives one, and nil removes
    // nothing, so one is left.
    expectValues({
        {"b1:getMass() .. ' ' .. b2:getMass() .. ' ' .. b2:getMoment()", "5 5 7"},
        {"(function() local s = circle:getFirstShape() return s:getDensity() .. ' ' .. s:getRestitution() .. ' ' .. "
         "s:getFriction() end)()",
         "0.10000000149012 0.5 0.5"},
        {"#edges:getShapes()", "1"},
        {"#b0:getShapes() .. ' ' .. tostring(b0:getFirstShape())", "0 nil"},
        {"body:removeShape(3) and #body:getShapes()", "2"},
        {"body:removeShape(s2) and #body:getShapes()", "1"},
        {"body:removeShape(nil) and #body:getShapes()", "1"},
        {"body:addShape(nil)", "nil"},
        {"body:setCategoryBitmask(-2):getCategoryBitmask()", "-2"},
        {"tostring(b0:getNode()) .. ' ' .. tostring(b0:getWorld())", "nil nil"},
        {"b0:getCPBody()", "nil"},
        {"pointText(b0:setVelocity({x = 1, y = 2}):getVelocity())", "1 2"},
    });
}

TEST_F(LuaPhysicsBindingsTest, WorldSettingsFromLua)
{
    // Rows run in order on one world. Out-of-range values are ignored and the old value stays: an
    // update rate of 0 leaves 1, a speed of -1 leaves 1, and 0 substeps leaves the 3 set one row
    // earlier. A speed of 0 is accepted, so the next row sets it back to 1. Setters return the
    // world even when they ignore the value, which lets the rows chain into the getter.
    expectValues({
        {"pointText(world:getGravity()) .. ' ' .. world:getSpeed() .. ' ' .. world:getUpdateRate() .. ' ' .. "
         "world:getSubsteps() .. ' ' .. tostring(world:isAutoStep()) .. ' ' .. world:getDebugDrawMask()",
         "0 -98 1 1 1 true 0"},
        {"world:setUpdateRate(0):getUpdateRate()", "1"},
        {"world:setSpeed(-1):getSpeed()", "1"},
        {"world:setSpeed(0):getSpeed()", "0"},
        {"world:setSpeed(1):setSubsteps(3):getSubsteps() .. ' ' .. world:getUpdateRate()", "3 1"},
        {"world:setSubsteps(0):getSubsteps()", "3"},
        {"world:setDebugDrawMask(kt.PhysicsWorld.DEBUGDRAW_ALL):getDebugDrawMask()", "7"},
        {"world:setDebugDrawMask(0):getDebugDrawMask()", "0"},
        {"kt.PhysicsWorld.DEBUGDRAW_SHAPE + kt.PhysicsWorld.DEBUGDRAW_JOINT + kt.PhysicsWorld.DEBUGDRAW_CONTACT", "7"},
        {"PHYSICS_INFINITY == math.huge", "true"},
        {"tolua.type(world:getScene())", "kt.Scene"},
        {"type(kt.PhysicsDebugDraw)", "table"},
    });
    // removeBody is overloaded, so a table, which is neither a body nor a tag, ends in the count
    // message although one argument was right.
    expectErrors({
        {"world:removeBody({})", "kt.PhysicsWorld:removeBody has wrong number of arguments: 1, was expecting 1 \n"},
        {"world:setGravity(1)", "invalid arguments in function 'lua_kite_physics_PhysicsWorld_setGravity'"},
        {"world:getGravity(1)", "kt.PhysicsWorld:getGravity has wrong number of arguments: 1, was expecting 0 \n"},
    });
}

// A Lua scene: bodies fall and rest on the ground; ray casts and queries see
// them; removal by tag takes the first tagged body.
TEST_F(LuaPhysicsBindingsTest, LuaSceneStepsCastsAndQueries)
{
    // Ball and crate share tag 5 and the ball is carried first, which the lookups by tag rely on.
    // Automatic stepping is switched off before step is called, because step does nothing
    // otherwise. startY is taken after one step, when the bodies are in the world.
    ASSERT_EQ("", lua.run(R"(
        ground = kt.PhysicsBody:createEdgeSegment({x = -200, y = 0}, {x = 200, y = 0})
        ground:setDynamic(false)
        carry(ground, 0, 0)
        ball = kt.PhysicsBody:createCircle(10)
        ball:setTag(5)
        carry(ball, 0, 50)
        crate = kt.PhysicsBody:createBox({width = 20, height = 20})
        crate:setTag(5)
        carry(crate, 100, 50)
        world:setAutoStep(false)
        world:step(1 / 60)
        startY = ball:getPosition().y
    )"));
    // step does nothing while automatic stepping is on.
    EXPECT_EQ("true", lua.eval("world:setAutoStep(true):step(1) == world and ball:getPosition().y == startY"));
    // 180 steps of 1/60 are three seconds. With gravity at -98 the ball needs about 0.9 seconds to
    // fall the 40 units to the ground, which leaves time to settle.
    ASSERT_EQ("", lua.run("world:setAutoStep(false) for i = 1, 180 do world:step(1 / 60) end"));
    // The ball is checked against a range, not an exact height, as its rest position depends on
    // the solver. The crate is 20 high, so once at rest its centre is near (100, 10), the point
    // asked for.
    expectValues({
        {"ball:getPosition().y < startY and ball:getPosition().y > 5", "true"},
        {"#world:getAllBodies()", "3"},
        {"world:getBody(5) == ball", "true"},
        {"tolua.type(world:getShape({x = 100, y = 10}))", "kt.PhysicsShapeBox"},
        {"world:getShape({x = 500, y = 500})", "nil"},
        {"#world:getShapes({x = 500, y = 500})", "0"},
        {"ball:getWorld() == world", "true"},
    });
    // The ray runs down x = 0 from 200 to -10 and meets the ball and then the ground below it, so
    // two hits are due. The first rectangle covers x 80 to 120 and y 5 to 45: the crate is in it,
    // the ground line at y = 0 is below it and the ball is far to the left. The second covers all
    // three bodies, but its handler returns false, which ends the query after one call. The point
    // handler returns 1 instead of true to show that a number is accepted.
    ASSERT_EQ("", lua.run(R"(
        hits = {}
        r = world:rayCast(function(w, hit)
            hits[#hits + 1] = string.format('%s %.1f %.1f %s', tolua.type(hit.shape), hit.contact.x, hit.fraction,
                                            tostring(w == world))
            return true
        end, {x = 0, y = 200}, {x = 0, y = -10})
        shapes = {}
        q = world:queryRect(function(w, shape) shapes[#shapes + 1] = tolua.type(shape) return true end,
                            {x = 80, y = 5, width = 40, height = 40})
        stops = 0
        world:queryRect(function() stops = stops + 1 return false end, {x = -300, y = -10, width = 600, height = 200})
        points = {}
        world:queryPoint(function(w, shape) points[#points + 1] = shape:getBody() == ball return 1 end,
                         ball:getPosition())
    )"));
    expectValues({
        {"r == world and q == world", "true"},
        {"#hits", "2"},
        {"table.concat(shapes, ',')", "kt.PhysicsShapeBox"},
        {"stops", "1"},
        {"table.concat({tostring(points[1])}, ',')", "true"},
    });
    // Searches the joined text instead of hits[1], so the check does not depend on the order in
    // which the ray reports shapes.
    EXPECT_NE(std::string::npos, lua.eval("table.concat(hits, '|')").find("kt.PhysicsShapeCircle 0.0"));
    // The handlers were let go.
    EXPECT_EQ("true", lua.eval("world:removeBody('5') == world"));
    // The removal above passes the tag as the string '5', which Lua converts to a number. The
    // world is updated once before its bodies are counted.
    world->update(kFrame);
    // The ball was first with tag 5, so the crate is now the body found by that tag. Removing nil
    // changes nothing and still returns the world, so the chain goes on to remove the crate and no
    // body with tag 5 is left.
    expectValues({
        {"#world:getAllBodies()", "2"},
        {"world:getBody(5) == crate", "true"},
        {"world:removeBody(nil):removeBody(crate) and world:getBody(5)", "nil"},
    });
}

TEST_F(LuaPhysicsBindingsTest, PointListsInAndOut)
{
    // The same square, with side 10 and a corner at the origin, feeds each creator, so the numbers
    // below can be worked out by hand. listText joins the points in list order, which makes a
    // changed order visible as well as a changed value.
    ASSERT_EQ("", lua.run(R"(
        square = {{x = 0, y = 0}, {x = 0, y = 10}, {x = 10, y = 10}, {x = 10, y = 0}}
        poly = kt.PhysicsShapePolygon:create(square)
        body = kt.PhysicsBody:createPolygon(square, {density = 2, restitution = 0, friction = 0})
        chain = kt.PhysicsShapeEdgeChain:create(square)
        epoly = kt.PhysicsShapeEdgePolygon:create(square, {}, 2)
        box = kt.PhysicsShapeBox:create({width = 4, height = 2})
        function listText(list)
            local out = {}
            for i, p in ipairs(list) do out[i] = pointText(p) end
            return table.concat(out, ',')
        end
    )"));
    // The square's centre is (5, 5), so recentering moves (0, 0) to (-5, -5) and (10, 10) to (5,
    // 5); its area is 10 times 10. select('#', ...) counts returned values and so tells no value
    // at all from a returned nil: 0 means the call pushed nothing.
    expectValues({
        {"poly:getPointsCount() .. ' ' .. poly:getDensity()", "4 0"},
        {"body:getFirstShape():getDensity()", "2"},
        {"listText(box:getPoints())", "-2 -1,-2 1,2 1,2 -1"},
        {"#poly:getPoints() .. ' ' .. #chain:getPoints() .. ' ' .. #epoly:getPoints()", "4 4 4"},
        {"pointText(kt.PhysicsShape:getPolyonCenter(square))", "5 5"},
        {"listText(kt.PhysicsShape:recenterPoints(square))", "-5 -5,-5 5,5 5,5 -5"},
        {"kt.PhysicsShapePolygon:calculateArea(square)", "100"},
        {"kt.PhysicsShapePolygon:calculateMoment(PHYSICS_INFINITY, square) == math.huge", "true"},
        // A failed conversion, and an empty list, give no value and make nothing.
        {"select('#', kt.PhysicsBody:createPolygon({}))", "0"},
        {"select('#', kt.PhysicsShapePolygon:create({}))", "0"},
        {"select('#', kt.PhysicsShapeEdgeChain:create({}))", "0"},
        {"select('#', kt.PhysicsBody:createEdgeChain(5))", "0"},
        {"select('#', kt.PhysicsBody:createEdgePolygon({1, 2}))", "0"},
        {"select('#', kt.PhysicsShape:getPolyonCenter({}))", "0"},
        {"select('#', kt.PhysicsShapePolygon:calculateMoment(1, {}))", "0"},
    });
    // A plain polygon also has a getPoints, but it is not a box, so the box's own method refuses
    // it as self.
    expectErrors({
        {"box.getPoints(poly)", "invalid self in function 'kt.PhysicsShapeBox:getPoints'"},
    });
}

// Contact handlers from Lua: begin sees the contact, a rejected pair passes
// through, an accepted one rests; solve objects are dead once their call ends.
TEST_F(LuaPhysicsBindingsTest, ContactHandlersAcceptRejectAndSolveObjectsDie)
{
    // Ground top is at y = 10 and both circles start at y = 30. The codes 53 to 56 select the
    // begin, pre-solve, post-solve and separate handlers. Begin returns false when either body has
    // tag 9; both are tested since the ground may be shape A or B. Pre-solve must read friction
    // inside the handler, as the solve object cannot be used later; the object is kept in a global
    // to prove just that. It returns true to let the contact stand.
    ASSERT_EQ("", lua.run(R"(
        ground = kt.PhysicsBody:createBox({width = 400, height = 20})
        ground:setDynamic(false)
        carry(ground, 0, 0)
        kept = kt.PhysicsBody:createCircle(5)
        kept:setContactTestBitmask(-1)
        carry(kept, -50, 30)
        dropped = kt.PhysicsBody:createCircle(5)
        dropped:setContactTestBitmask(-1)
        dropped:setTag(9)
        carry(dropped, 50, 30)
        ground:setContactTestBitmask(-1)
        events = {}
        listener = kt.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function(contact)
            local data = contact:getContactData()
            events[#events + 1] = 'begin ' .. contact:getEventCode() .. ' ' .. tostring(data and data.POINT_MAX)
            local a, b = contact:getShapeA():getBody(), contact:getShapeB():getBody()
            return a:getTag() ~= 9 and b:getTag() ~= 9
        end, 53)
        listener:registerScriptHandler(function(contact, solve)
            keptPre = solve
            solve:setFriction(0)
            preFriction = solve:getFriction()
            return solve:setRestitution(0) == solve
        end, 54)
        listener:registerScriptHandler(function(contact, solve) keptPost = solve postType = tolua.type(solve) end, 55)
        listener:registerScriptHandler(function(contact) events[#events + 1] = 'separate' end, 56)
        listen(listener)
        world:setAutoStep(false)
        for i = 1, 120 do world:step(1 / 60) end
    )"));
    // 120 steps are two seconds. The accepted circle rests near y = 15, the ground's top plus its
    // radius of 5. The rejected one falls freely, about 196 units at gravity -98, and ends far
    // below -20. The two solve boxes still answer tolua.type, because their Lua type outlives the
    // native object.
    expectValues({
        {"events[1]", "begin 1 4"},
        {"kept:getPosition().y > 5", "true"},
        {"dropped:getPosition().y < -20", "true"},
        {"preFriction", "0"},
        {"postType", "kt.PhysicsContactPostSolve"},
        {"tolua.type(keptPre)", "kt.PhysicsContactPreSolve"},
    });
    // Both solve objects were handed out during a step that has long ended, so a getter and a
    // setter alike must fail on self before touching native memory.
    expectErrors({
        {"keptPre:getFriction()", "invalid self in function 'kt.PhysicsContactPreSolve:getFriction'"},
        {"keptPre:setRestitution(1)", "invalid self in function 'kt.PhysicsContactPreSolve:setRestitution'"},
        {"keptPost:getRestitution()", "invalid self in function 'kt.PhysicsContactPostSolve:getRestitution'"},
        {"listener:registerScriptHandler(print)", "'registerScriptHandler' has wrong number of arguments: 1, was expecting 2\n"},
        {"kt.EventListenerPhysicsContact:create(1)",
         "kt.EventListenerPhysicsContact:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.EventListenerPhysicsContactWithGroup:create('x')",
         "invalid arguments in function 'lua_kite_physics_EventListenerPhysicsContactWithGroup_create'"},
        {"kt.EventListenerPhysicsContactWithGroup:create(5):hitTest(nil, nil)",
         "invalid arguments in function 'lua_kite_physics_EventListenerPhysicsContactWithGroup_hitTest'"},
    });
    // Shape a is in group 5 and b is left out of it, so the pair tests below can tell one matching
    // shape from none.
    ASSERT_EQ("", lua.run(R"(
        a = kt.PhysicsShapeCircle:create(1)
        b = kt.PhysicsShapeCircle:create(1)
        a:setGroup(5)
        group = kt.EventListenerPhysicsContactWithGroup:create(5)
        bodies = kt.EventListenerPhysicsContactWithBodies:create(kept, dropped)
    )"));
    // One shape of the group is enough, in either place: (b, a) hits and (b, b) does not. The
    // bodies listener was made with kept first and is asked with dropped first, so the order of
    // the pair must not matter.
    expectValues({
        {"group:hitTest(b, a) and not group:hitTest(b, b)", "true"},
        {"bodies:hitTest(dropped:getFirstShape(), kept:getFirstShape())", "true"},
        {"tolua.type(bodies)", "kt.EventListenerPhysicsContactWithBodies"},
    });
    // Undoes listen, so the dispatcher no longer holds a listener whose handlers live in this
    // test's Lua state.
    scene->getEventDispatcher()->removeEventListener(global<EventListenerPhysicsContact>("listener", "kt.EventListenerPhysicsContact"));
}

// The world goes with its scene; its box then refuses every call.
TEST_F(LuaPhysicsBindingsTest, WorldBoxOutlivingItsSceneIsRefused)
{
    // Gives up the test's own reference to the scene. The two C++ pointers are then nulled, as
    // they would dangle, and draining the pool lets go of references still waiting there. The Lua
    // global world is left alone on purpose: it is the stale box under test.
    scene->release();
    scene = nullptr;
    world = nullptr;
    drainPool();
    // The arguments are well formed, so the error can come from self alone. rayCast and queryPoint
    // are included because they take a handler besides plain values.
    expectErrors({
        {"world:getGravity()", "invalid self in function 'kt.PhysicsWorld:getGravity'"},
        {"world:step(1)", "invalid self in function 'kt.PhysicsWorld:step'"},
        {"world:getScene()", "invalid self in function 'kt.PhysicsWorld:getScene'"},
        {"world:rayCast(print, {}, {})", "invalid self in function 'kt.PhysicsWorld:rayCast'"},
        {"world:queryPoint(print, {})", "invalid self in function 'kt.PhysicsWorld:queryPoint'"},
    });
}

// A worker's state has the physics classes; what makes or reaches an object is
// refused there.
TEST_F(LuaPhysicsBindingsTest, CallsFromAnotherThreadsStateRaise)
{
    // Written by the worker and read here after join, so the two threads never use it at the same
    // time and no lock is needed.
    std::string results;
    std::thread worker([&results] {
        // The worker builds a state of its own, since a Lua state must not be used by two threads
        // at once.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        tolua_open(L);
        // Puts the globals table on the stack for the registrations, which run after tolua itself
        // is opened. The settop afterwards clears whatever they leave behind.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kite_physics(L);
        register_all_kite_physics_manual(L);
        lua_settop(L, 0);
        // Each call runs in its own pcall, so one refusal does not hide the next. The match cuts
        // off the chunk name and line that Lua puts in front of an error and starts at the class
        // name. The polygon has a single point; the thread is refused before the list is judged.
        const char* script = R"(
            local out = {}
            for _, f in ipairs({
                function() return kt.PhysicsBody:create() end,
                function() return kt.PhysicsShapeCircle:create(1) end,
                function() return kt.PhysicsBody:createPolygon({{x = 0, y = 0}}) end,
            }) do
                local ok, e = pcall(f)
                out[#out + 1] = ok and 'no error' or tostring(e):match('[%w.]+:%w+ can only .*')
            end
            return table.concat(out, '|')
        )";
        // The status is not needed: if the script itself fails, its error message is on top of the
        // stack, ends up in results and shows in the comparison.
        luaL_dostring(L, script);
        // The characters belong to the Lua state, so they are copied into the string before
        // lua_close frees them. A result that is no string gives a null pointer, which must not
        // reach std::string.
        results = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_close(L);
    });
    // Must come before results is read, and before the thread object is destroyed, which would end
    // the program if it were still joinable.
    worker.join();
    EXPECT_EQ("kt.PhysicsBody:create can only be called on the main thread|"
              "kt.PhysicsShapeCircle:create can only be called on the main thread|"
              "kt.PhysicsBody:createPolygon can only be called on the main thread",
              results);
}

} // namespace
} // namespace test
} // namespace kite
