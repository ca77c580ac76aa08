// The script classes of the physics joints: every kind made by construct
// with its defaults, a Lua scene held together by pin and limit joints, a
// body's joint list, misuse texts, and the boxes of joints deleted with their
// body or by their world.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/physics/joints/PhysicsJoint.h"
#include "kite/physics/joints/PhysicsJointPin.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// Builds joints from Lua between two bodies, a fixed and a moving one, and checks them through
// script expressions, error texts and, at the end, the native constraints. SetUp leaves both
// bodies on the scene as the Lua globals a and b, and the tests construct joints from them, hand
// some to the world and run frames, since adding takes effect with a frame and not at once. Much
// of the checking concerns lifetime: a joint can be deleted by its world or with a body while Lua
// still holds a box for it, and such a box must raise an error. The static scene pointer connects
// the C function carry with the running test.
Scene* s_luaPhysicsJointsScene = nullptr;

// carry(body, x, y): a node at (x, y) carrying the body, on the test scene;
// returns the node.
int luaPhysicsJointsCarry(lua_State* L)
{
    PhysicsBody* body = nullptr;
    // A conversion that succeeds may still give null, so both are checked before the body is
    // attached to a node.
    if (!luaval_to_object<PhysicsBody>(L, 1, "kt.PhysicsBody", &body) || !body)
        return luaL_error(L, "carry: a body");
    Node* node = Node::create();
    node->setPosition(Vec2(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3))));
    node->setPhysicsBody(body);
    s_luaPhysicsJointsScene->addChild(node);
    // Hands the node to the script as the single result. Callers are free to ignore it, as the
    // tests here do.
    object_to_luaval<Node>(L, "kt.Node", node);
    return 1;
}

// Every test starts with body a held still at (0, 100) and body b free at (50, 100), both circles
// of radius 5. The distance of 50 between them is the arm length the pin test measures.
class LuaPhysicsJointBindingsTest : public LuaBindingFixtureOn<PhysicsFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<PhysicsFixture>::SetUp();
        // The base SetUp may have failed fatally, which does not stop this function by itself; the
        // lines below need its scene, world and Lua state.
        if (HasFatalFailure())
            return;
        s_luaPhysicsJointsScene = scene;
        lua_register(lua.state(), "carry", luaPhysicsJointsCarry);
        setGlobal<PhysicsWorld>("world", world, "kt.PhysicsWorld");
        // Runs after carry and world are registered, as the script uses carry. near allows a
        // difference of 0.01, for values that pass through floats.
        ASSERT_EQ("", lua.run(R"(
            function near(a, b) return math.abs(a - b) < 0.01 end
            a = kt.PhysicsBody:createCircle(5)
            a:setDynamic(false)
            carry(a, 0, 100)
            b = kt.PhysicsBody:createCircle(5)
            carry(b, 50, 100)
        )"));
    }

    void TearDown() override
    {
        // Cleared first, so the static does not outlive the scene it points to.
        s_luaPhysicsJointsScene = nullptr;
        LuaBindingFixtureOn<PhysicsFixture>::TearDown();
    }

    // Looks the global up on each call instead of caching it, so a test that gives b a new body
    // gets the new one.
    PhysicsBody* bodyB() { return global<PhysicsBody>("b", "kt.PhysicsBody"); }
};

TEST_F(LuaPhysicsJointBindingsTest, EveryKindIsMadeWithItsDefaults)
{
    // Positions in the list matter, because the checks pick joints by index: 7 is the spring, 8
    // the groove, 9 the rotary spring, 10 and 11 the rotary limits, 12 the ratchet, 13 the gear
    // and 14 the motor. each applies a function to the whole list and joins the answers, so one
    // string shows which kind differs.
    ASSERT_EQ("", lua.run(R"(
        p = {x = 0, y = 100}
        joints = {
            kt.PhysicsJointFixed:construct(a, b, p),
            kt.PhysicsJointLimit:construct(a, b, p, p, 1, 2),
            kt.PhysicsJointLimit:construct(a, b, {x = 0, y = 0}, {x = 0, y = 0}),
            kt.PhysicsJointPin:construct(a, b, p, p),
            kt.PhysicsJointPin:construct(a, b, p),
            kt.PhysicsJointDistance:construct(a, b, p, p),
            kt.PhysicsJointSpring:construct(a, b, p, p, 20, 1),
            kt.PhysicsJointGroove:construct(a, b, {x = 0, y = 0}, {x = 10, y = 0}, p),
            kt.PhysicsJointRotarySpring:construct(a, b, 3, 4),
            kt.PhysicsJointRotaryLimit:construct(a, b),
            kt.PhysicsJointRotaryLimit:construct(a, b, -1, 1),
            kt.PhysicsJointRatchet:construct(a, b, 0.5, 0.25),
            kt.PhysicsJointGear:construct(a, b, 0, 2),
            kt.PhysicsJointMotor:construct(a, b, 3),
        }
        function each(f)
            local out = {}
            for i, j in ipairs(joints) do out[i] = tostring(f(j)) end
            return table.concat(out, ',')
        end
    )"));
    // "kt.PhysicsJoint" has 15 characters, so sub(16) leaves the kind alone. No joint is enabled,
    // as none was given to a world. Joints 10 and 11 get their constraints before their limits are
    // read, and the setter row then works on those constraints. The two refused constructs, a tied
    // to itself and a motor without a first body, leave no trace: both bodies still list 14
    // joints. The fourth entry of b's list equals joints[4], so the list keeps the order of
    // construction.
    expectValues({
        {"#joints", "14"},
        {"each(function(j) return tolua.type(j):sub(16) end)",
         "Fixed,Limit,Limit,Pin,Pin,Distance,Spring,Groove,RotarySpring,RotaryLimit,RotaryLimit,Ratchet,Gear,Motor"},
        {"each(function(j) return j:isEnabled() end)", "false,false,false,false,false,false,false,false,false,false,false,false,false,false"},
        {"each(function(j) return j:isCollisionEnabled() and j:getTag() == 0 and j:getMaxForce() == PHYSICS_INFINITY "
         "and j:getWorld() == nil and j:getBodyA() == a and j:getBodyB() == b end)",
         "true,true,true,true,true,true,true,true,true,true,true,true,true,true"},
        // Before the constraints exist the kinds answer what construct took.
        {"joints[7]:getStiffness() .. ' ' .. joints[7]:getDamping()", "20 1"},
        {"joints[9]:getStiffness() .. ' ' .. joints[9]:getDamping()", "3 4"},
        {"joints[12]:getPhase() .. ' ' .. joints[12]:getRatchet()", "0.5 0.25"},
        {"joints[13]:getRatio() .. ' ' .. joints[14]:getRate()", "2 3"},
        {"pointText(joints[8]:getGrooveB())", "10 0"},
        {"joints[10]:createConstraints() and joints[10]:getMin() .. ' ' .. joints[10]:getMax()", "0 0"},
        {"joints[11]:createConstraints() and joints[11]:getMin() .. ' ' .. joints[11]:getMax()", "-1 1"},
        // Setters return the receiver and reach the constraint.
        {"joints[11]:setMax(2):setMin(-2):getMax() .. ' ' .. joints[11]:getMin()", "2 -2"},
        {"joints[1]:setTag(7):setMaxForce(100):getTag() .. ' ' .. joints[1]:getMaxForce()", "7 100"},
        {"joints[1]:setCollisionEnable(false):isCollisionEnabled()", "false"},
        // No joint ties a body to itself or to nothing: the script gets nil.
        {"tostring(kt.PhysicsJointPin:construct(a, a, p))", "nil"},
        {"tostring(kt.PhysicsJointMotor:construct(nil, b, 1))", "nil"},
        {"#a:getJoints() .. ' ' .. #b:getJoints()", "14 14"},
        {"tolua.type(b:getJoints()[4]) .. ' ' .. tostring(b:getJoints()[4] == joints[4])", "kt.PhysicsJointPin true"},
        {"#kt.PhysicsBody:createBox({width = 1, height = 1}):getJoints()", "0"},
    });
}

TEST_F(LuaPhysicsJointBindingsTest, PinAndLimitJointsHoldALuaScene)
{
    // c starts 40 below a and its limit allows 0 to 45, so it can drop 5 more before the joint
    // holds it. free has no joint and shows how far a body falls in the same time. waiting is read
    // right after addJoint, to show that the joint has no world yet.
    ASSERT_EQ("", lua.run(R"(
        pin = kt.PhysicsJointPin:construct(a, b, {x = 0, y = 100})
        c = kt.PhysicsBody:createCircle(5)
        carry(c, 0, 60)
        limit = kt.PhysicsJointLimit:construct(a, c, {x = 0, y = 0}, {x = 0, y = 0}, 0, 45)
        free = kt.PhysicsBody:createCircle(5)
        carry(free, 200, 60)
        world:addJoint(pin):addJoint(limit)
        waiting = tostring(pin:getWorld())
    )"));
    // One frame lets the world take in the two added joints; their world and the limit's maximum
    // are read after that.
    frames(1);
    expectValues({
        {"waiting", "nil"},
        {"pin:getWorld() == world and limit:getWorld() == world", "true"},
        {"near(limit:getMax(), 45)", "true"},
    });
    frames(60);
    // The anchor is at (0, 100), so the distance from b to it must stay within 1 of 50 while b
    // drops below 90. For c the lowest point is 100 - 45 = 55, and 54 leaves one unit for solver
    // stretch. a lists the pin before the limit, as they were constructed.
    expectValues({
        // The pinned ball swings down on its 50-long arm.
        {"(function() local p = b:getPosition() return p.y < 90 and math.abs(math.sqrt(p.x ^ 2 + (p.y - 100) ^ 2) - 50) < 1 end)()",
         "true"},
        // The limited ball hangs at most 45 below the anchor; the free one fell on.
        {"(function() local y = c:getPosition().y return y < 60 and y > 54 end)()", "true"},
        {"free:getPosition().y < 30", "true"},
        {"table.concat({tolua.type(a:getJoints()[1]), tolua.type(a:getJoints()[2])}, ',')",
         "kt.PhysicsJointPin,kt.PhysicsJointLimit"},
    });
    // Taken out without destruction the joint lives on, out of the world.
    ASSERT_EQ("", lua.run("world:removeJoint(limit, false)"));
    // getTag answering at all proves the object is still alive behind its box. It has left both
    // its world and c's joint list.
    expectValues({
        {"tostring(limit:getWorld())", "nil"},
        {"limit:getTag()", "0"},
        {"#c:getJoints()", "0"},
    });
}

TEST_F(LuaPhysicsJointBindingsTest, MisuseRaisesTheJointTexts)
{
    ASSERT_EQ("", lua.run("pin = kt.PhysicsJointPin:construct(a, b, {x = 0, y = 100}) "
                          "spring = kt.PhysicsJointSpring:construct(a, b, {}, {}, 1, 1)"));
    // A wrong self and a wrong argument give different texts: a pin used as a spring is an invalid
    // self, while a body passed to addJoint is an invalid argument. The joint kinds name their own
    // class in a message, but methods of the common base name kt.PhysicsJoint even when called on
    // a pin. getJoints is reported without any class name.
    expectErrors({
        {"kt.PhysicsJointFixed:construct(a, b, 'x')", "invalid arguments in function 'lua_kite_physics_PhysicsJointFixed_construct'"},
        {"kt.PhysicsJointFixed:construct(a, b)", "kt.PhysicsJointFixed:construct has wrong number of arguments: 2, was expecting 3\n "},
        {"kt.PhysicsJointSpring:construct(a, b, {}, {}, 1)", "kt.PhysicsJointSpring:construct has wrong number of arguments: 5, was expecting 6\n "},
        {"kt.PhysicsJointMotor:construct(a, {}, 1)", "invalid arguments in function 'lua_kite_physics_PhysicsJointMotor_construct'"},
        // Overloaded: the count of the last form, also when the count matched.
        {"kt.PhysicsJointPin:construct(a, b, {}, 5)", "kt.PhysicsJointPin:construct has wrong number of arguments: 4, was expecting 3"},
        {"kt.PhysicsJointLimit:construct(a, b, {})", "kt.PhysicsJointLimit:construct has wrong number of arguments: 3, was expecting 4"},
        {"kt.PhysicsJointRotaryLimit:construct(a, 'b')", "kt.PhysicsJointRotaryLimit:construct has wrong number of arguments: 2, was expecting 4"},
        {"pin:getBodyA(1)", "kt.PhysicsJoint:getBodyA has wrong number of arguments: 1, was expecting 0 \n"},
        {"pin:setMaxForce()", "kt.PhysicsJoint:setMaxForce has wrong number of arguments: 0, was expecting 1 \n"},
        {"pin:setMaxForce('x')", "invalid arguments in function 'lua_kite_physics_PhysicsJoint_setMaxForce'"},
        {"spring:setDamping({})", "invalid arguments in function 'lua_kite_physics_PhysicsJointSpring_setDamping'"},
        {"pin:createConstraints(1)", "kt.PhysicsJointPin:createConstraints has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.PhysicsJointSpring.getDamping(pin)", "invalid self in function 'kt.PhysicsJointSpring:getDamping'"},
        {"kt.PhysicsJoint.getTag(a)", "invalid self in function 'kt.PhysicsJoint:getTag'"},
        {"a:getJoints(1)", "getJoints has wrong number of arguments: 1, was expecting 0 \n"},
        {"world:addJoint(a)", "invalid arguments in function 'lua_kite_physics_PhysicsWorld_addJoint'"},
    });
}

// A box kept after its joint was deleted raises; so does one used as the
// joint of another kind made where a deleted one lay.
TEST_F(LuaPhysicsJointBindingsTest, DeadJointBoxesAreRefused)
{
    // Three joints meet their end in different ways: pin is removed by the world, spring is in the
    // world when its body dies, and motor never joins a world, so it hangs on its bodies alone.
    ASSERT_EQ("", lua.run(R"(
        pin = kt.PhysicsJointPin:construct(a, b, {x = 0, y = 100})
        spring = kt.PhysicsJointSpring:construct(a, b, {}, {}, 1, 1)
        motor = kt.PhysicsJointMotor:construct(a, b, 1)
        world:addJoint(pin):addJoint(spring)
    )"));
    // The joints must really be in the world before one is removed from it, and that takes a
    // frame.
    frames(1);
    // Removed from the world with destruction.
    ASSERT_EQ("", lua.run("world:removeJoint(pin)"));
    // The same dead box is reported in two ways: as an invalid self when a method is called on it,
    // and as an invalid argument when it is passed to the world.
    expectErrors({
        {"pin:getTag()", "invalid self in function 'kt.PhysicsJoint:getTag'"},
        {"pin:createConstraints()", "invalid self in function 'kt.PhysicsJointPin:createConstraints'"},
        {"world:addJoint(pin)", "invalid arguments in function 'lua_kite_physics_PhysicsWorld_addJoint'"},
        {"world:removeJoint(pin)", "invalid arguments in function 'lua_kite_physics_PhysicsWorld_removeJoint'"},
    });
    // Three joints less the pin leaves two on a, and the spring still answers with the stiffness
    // of 1 it was made with, so the removal touched the pin alone.
    EXPECT_EQ("2 1", lua.eval("#a:getJoints() .. ' ' .. spring:getStiffness()"));
    // Deleted with their body: the body leaves its node and the frame ends.
    ASSERT_EQ("", lua.run("b:getNode():removeFromParent() b = nil collectgarbage()"));
    // The script above has dropped Lua's reference to b and collected it. The frame and the
    // drained pool release what is left, so the body is destroyed and takes its joints along.
    frames(1);
    drainPool();
    expectErrors({
        {"spring:getStiffness()", "invalid self in function 'kt.PhysicsJointSpring:getStiffness'"},
        {"motor:setRate(2)", "invalid self in function 'kt.PhysicsJointMotor:setRate'"},
        {"motor:getBodyA()", "invalid self in function 'kt.PhysicsJoint:getBodyA'"},
    });
    // a itself lives on, so joints that die with the other body must also leave a's list, or it
    // would hold dangling pointers.
    EXPECT_EQ("0", lua.eval("#a:getJoints()"));

    // A box of one kind around a live joint of another is refused too.
    ASSERT_EQ("", lua.run("b = kt.PhysicsBody:createCircle(5) carry(b, 50, 100)"));
    // Made in C++ so that it can be pushed under a chosen type name. bodyB finds the new b created
    // one line above, as the old one is gone.
    PhysicsJointPin* pin = PhysicsJointPin::construct(global<PhysicsBody>("a", "kt.PhysicsBody"), bodyB(), Vec2::ZERO);
    ASSERT_NE(nullptr, pin);
    // Pushes the pin under the spring's class name, which construct in a script would not do.
    // Lua's type check alone would let the spring's methods through.
    tolua_pushusertype(lua.state(), pin, "kt.PhysicsJointSpring");
    lua_setglobal(lua.state(), "alias");
    // The refusal has to come from looking at the live object's real kind. getTag belongs to the
    // base class that pins share, so it still works through the same box and returns the default
    // tag 0.
    expectErrors({{"alias:getDamping()", "invalid self in function 'kt.PhysicsJointSpring:getDamping'"}});
    EXPECT_EQ("0", lua.eval("alias:getTag()")) << "the joint itself is live";
}

// createConstraints from a script and the world's activation make one set.
TEST_F(LuaPhysicsJointBindingsTest, ConstraintsAreMadeOnce)
{
    // The second createConstraints answers true as well, although there is nothing left to make.
    // Adding the joint to the world then gives a third occasion to create them.
    ASSERT_EQ("", lua.run(R"(
        pin = kt.PhysicsJointPin:construct(a, b, {x = 0, y = 100})
        made = tostring(pin:createConstraints()) .. ' ' .. tostring(pin:createConstraints())
        world:addJoint(pin)
    )"));
    frames(1);
    EXPECT_EQ("true true", lua.eval("made"));
    // The sizes are asserted before front() is called, as front() on an empty container is
    // undefined.
    ASSERT_EQ(1u, bodyB()->getJoints().size());
    const PhysicsJoint* joint = bodyB()->getJoints().front();
    // One constraint after two script calls and the world's activation: a repeated creation would
    // show here as two or more.
    ASSERT_EQ(1u, joint->getChipmunkConstraints().size());
    // Also checks that the single constraint is the one the world's space works with, and not a
    // leftover the simulation ignores.
    EXPECT_TRUE(chipmunk::spaceContainsConstraint(world->getSpace(), joint->getChipmunkConstraints().front()));
}

} // namespace
} // namespace test
} // namespace kite
