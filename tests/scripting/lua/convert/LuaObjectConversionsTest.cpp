// Engine objects crossing to and from scripts: pushed under their most
// derived registered type, read back with a type check, stale boxes and
// wrong values refused without touching the Lua stack.

#include "kite/scripting/lua/convert/tolua_fix.h"
#include "tests/support/LuaTestHarness.h"

#include "kite/2d/actions/FiniteTimeAction.h"
#include "kite/2d/Node.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace {

// Has a typeid of its own, different from that of Node, so it needs its own registration to be
// found by its dynamic class.
class LuaObjectConversionsNodeProbe : public Node
{
};

// Registered as kt.Sprite, which lets the tests push it through a Node pointer and see whether the
// more derived name wins.
class SpriteProbe : public Sprite
{
};

// A node class no registration knows.
class UnregisteredNode : public Node
{
};

// A concrete action for filling arrays. No test here calls clone or reverse, so both just return
// null.
class LuaObjectConversionsTimedAction : public FiniteTimeAction
{
public:
    LuaObjectConversionsTimedAction* clone() const override { return nullptr; }
    LuaObjectConversionsTimedAction* reverse() const override { return nullptr; }
};

// Classes outside kite::Ref: one without virtual functions, one with.
struct PlainRecord
{
    int value = 0;
};

// The virtual destructor makes the class polymorphic, so typeid on an object reached through a
// base pointer yields the dynamic class. PlainRecord has no such function and yields its static
// class.
class PlainBase
{
public:
    virtual ~PlainBase() = default;
};

// Registered under kt.Layer while the tests pass kt.Node, so a result of kt.Layer can only come
// from the lookup by dynamic class.
class PlainDerived : public PlainBase
{
};

// Gives each test four live engine objects, reachable both as members and as script globals of the
// same names. The tests start with an empty Lua stack and address it by absolute index.
class ObjectConversionsTest : public ::testing::Test
{
protected:
    // The order matters: C++ classes are tied to Lua names first, then the action classes are
    // declared in Lua, and only then are objects pushed, since a push needs both.
    void SetUp() override
    {
        registerLuaType(typeid(Node).name(), "Node", "kt.Node");
        registerLuaType(typeid(LuaObjectConversionsNodeProbe).name(), "NodeProbe", "kt.Node");
        registerLuaType(typeid(SpriteProbe).name(), "SpriteProbe", "kt.Sprite");
        registerLuaType(typeid(FiniteTimeAction).name(), "FiniteTimeAction", "kt.FiniteTimeAction");
        registerLuaType(typeid(LuaObjectConversionsTimedAction).name(), "TimedAction", "kt.FiniteTimeAction");
        registerLuaType(typeid(PlainDerived).name(), "PlainDerived", "kt.Layer");
        lua_State* L = lua.state();
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        // The two types are created before the class calls that link them into the chain
        // kt.FiniteTimeAction, kt.Action, kt.Ref. That chain is what lets a derived box pass as
        // its base.
        tolua_usertype(L, "kt.Action");
        tolua_usertype(L, "kt.FiniteTimeAction");
        toluafix_cclass(L, "kt.Action", "kt.Action", "kt.Ref", nullptr);
        toluafix_cclass(L, "kt.FiniteTimeAction", "kt.FiniteTimeAction", "kt.Action", nullptr);
        tolua_endmodule(L);
        // Drops whatever the declarations left, because the tests expect their first value at
        // index 1.
        lua_settop(L, 0);

        // Each object starts with one reference, which the fixture owns and gives back in
        // TearDown.
        node = new LuaObjectConversionsNodeProbe();
        sprite = new SpriteProbe();
        action1 = new LuaObjectConversionsTimedAction();
        action2 = new LuaObjectConversionsTimedAction();
        setGlobal("node", node, "kt.Node");
        // Pushed under its base name on purpose: the box must still become a kt.Sprite, and later
        // pushes are compared with this very box.
        setGlobal("sprite", sprite, "kt.Node");
        setGlobal("action1", action1, "kt.Action");
        setGlobal("action2", action2, "kt.Action");
    }

    void TearDown() override
    {
        // The casts give the list one common element type. TearDown runs before the members are
        // destroyed, so the objects are released while the Lua state still exists.
        for (Ref* object : {static_cast<Ref*>(node), static_cast<Ref*>(sprite), static_cast<Ref*>(action1),
                            static_cast<Ref*>(action2)})
            object->release();
    }

    // The type name is what the binding would pass; a registered dynamic class overrides it.
    template <class T>
    void setGlobal(const char* name, T* object, const char* type)
    {
        object_to_luaval(lua.state(), type, object);
        lua_setglobal(lua.state(), name);
    }

    // Pushes the value of a Lua expression.
    void pushExpression(const std::string& expression)
    {
        lua_State* L = lua.state();
        // The prefix turns an expression into a chunk: "node" runs as "return node". A failed
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0) << expression;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
    }

    std::string typeOfTop()
    {
        // Pops the value and leaves it in the global "top", which some tests go on to compare by
        // identity.
        lua_setglobal(lua.state(), "top");
        return lua.eval("tolua.type(top)");
    }

    test::LuaTestHarness lua;
    LuaObjectConversionsNodeProbe* node = nullptr;
    SpriteProbe* sprite = nullptr;
    LuaObjectConversionsTimedAction* action1 = nullptr;
    LuaObjectConversionsTimedAction* action2 = nullptr;
};

// Each row reads one value at one index, then checks the result and that both stack slots are as
// they were.
TEST_F(ObjectConversionsTest, ReadingAnObjectChecksItsTypeAndLeavesTheStackAsItWas)
{
    // Releasing the sole reference destroys the object while its box stays in the global, which
    // gives a stale box to read.
    auto* dead = new LuaObjectConversionsNodeProbe();
    setGlobal("dead", dead, "kt.Node");
    dead->release();

    struct Case
    {
        const char* value;
        const char* type;
        int index; // where to read, with "marker" pushed after the value
        bool ok;
        // Compared only when ok is true; what a refused read leaves in the output is not checked.
        Ref* expected;
    };
    // With the value at 1 and the marker at 2, index -2 also means the value, while 3 and -3 lie
    // outside the stack. An explicit nil reads as a null object, but an absent slot is refused. A
    // table is accepted if its '.c_instance' field holds a fitting box; the row at -2 matters
    // because pushing that field shifts relative indices.
    const Case cases[] = {
        {"nil", "kt.Node", 1, true, nullptr},
        {"5", "kt.Node", 1, false, nullptr},
        {"'kt.Node'", "kt.Node", 1, false, nullptr},
        {"{}", "kt.Node", 1, false, nullptr},
        {"node", "kt.Node", 1, true, node},
        {"node", "kt.Node", -2, true, node},
        {"node", "kt.Node", 3, false, nullptr}, // above the top
        {"node", "kt.Node", -3, false, nullptr}, // below the bottom
        {"node", "kt.Node", 0, false, nullptr},
        {"sprite", "kt.Node", 1, true, sprite}, // a derived type is accepted
        {"sprite", "kt.Ref", 1, true, sprite},
        {"node", "kt.Sprite", 1, false, nullptr}, // a base type is not
        {"node", "kt.NoSuchClass", 1, false, nullptr},
        {"action1", "kt.Node", 1, false, nullptr},
        {"dead", "kt.Node", 1, true, nullptr}, // a destroyed object reads as none
        {"{['.c_instance'] = sprite}", "kt.Node", 1, true, sprite},
        {"{['.c_instance'] = sprite}", "kt.Node", -2, true, sprite},
        {"{['.c_instance'] = node}", "kt.Sprite", 1, false, nullptr},
    };
    lua_State* L = lua.state();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " as " + c.type + " at " + std::to_string(c.index));
        lua_settop(L, 0);
        pushExpression(c.value);
        lua_pushstring(L, "marker");
        // Remembered because a reader could replace a slot in place, for example swapping the
        // wrapper table for the box inside it.
        int typeBefore = lua_type(L, 1);
        // An impossible address as a start value shows that success really writes the output: for
        // nil and for the dead object the pointer must become null, not merely stay so.
        Node* read = reinterpret_cast<Node*>(0x1);
        EXPECT_EQ(luaval_to_object<Node>(L, c.index, c.type, &read), c.ok);
        if (c.ok) {
            EXPECT_EQ(read, c.expected);
        }
        ASSERT_EQ(lua_gettop(L), 2);
        EXPECT_EQ(lua_type(L, 1), typeBefore);
        EXPECT_STREQ(lua_tostring(L, 2), "marker");
    }
    lua_settop(L, 0);

    const Node* constRead = nullptr;
    pushExpression("node");
    EXPECT_TRUE(luaval_to_object<const Node>(L, 1, "kt.Node", &constRead));
    EXPECT_EQ(constRead, node);
    Node* read = nullptr;
    // A null state and a null output pointer are both answered with false.
    EXPECT_FALSE(luaval_to_object<Node>(nullptr, 1, "kt.Node", &read));
    EXPECT_FALSE(luaval_to_object<Node>(L, 1, "kt.Node", static_cast<Node**>(nullptr)));
    lua_settop(L, 0);
}

// A lone 5 is on the stack, so index 2 is a missing argument and index 1 a present one of the
// wrong type. The flag excuses the first, not the second.
TEST_F(ObjectConversionsTest, TheOptionalFlagAcceptsAMissingArgumentOnly)
{
    lua_State* L = lua.state();
    pushExpression("5");
    EXPECT_TRUE(luaval_is_usertype(L, 2, "kt.Node", 1));
    EXPECT_FALSE(luaval_is_usertype(L, 2, "kt.Node", 0));
    EXPECT_FALSE(luaval_is_usertype(L, 1, "kt.Node", 1));
    EXPECT_FALSE(luaval_is_usertype(nullptr, 1, "kt.Node", 1));
    EXPECT_FALSE(luaval_is_usertype(L, 1, nullptr, 0));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

TEST_F(ObjectConversionsTest, AnObjectArrivesUnderItsMostDerivedTypeInOneBox)
{
    lua_State* L = lua.state();
    // The explicit Node argument hides the sprite's class from the template, so the name kt.Sprite
    // must come from the object itself.
    object_to_luaval<Node>(L, "kt.Node", sprite);
    EXPECT_EQ(typeOfTop(), "kt.Sprite");
    // rawequal compares identity without metamethods: the push must hand back the box made in
    // SetUp, not a second box for the same object.
    EXPECT_EQ(lua.eval("rawequal(top, sprite)"), "true");
    object_to_luaval<Sprite>(L, "kt.Sprite", sprite);
    EXPECT_EQ(typeOfTop(), "kt.Sprite");
    EXPECT_EQ(lua.eval("rawequal(top, sprite)"), "true");
    // A pushed object carries its own object id as its Lua reference id.
    EXPECT_EQ(sprite->_luaRefId, static_cast<int>(sprite->_objectId));

    // Not registered: the binding's name.
    auto* stranger = new UnregisteredNode();
    object_to_luaval<Node>(L, "kt.Layer", stranger);
    EXPECT_EQ(typeOfTop(), "kt.Layer");
    stranger->release();

    object_to_luaval<Node>(L, "kt.Node", nullptr);
    // A null object still pushes one value, nil. The null state below then adds nothing, so the
    // height stays 1.
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, 1));
    object_to_luaval<Node>(nullptr, "kt.Node", node);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

// These classes have no reference count or object id, so a box can do no more than carry the
// address under a type name.
TEST_F(ObjectConversionsTest, PlainObjectsAreBoxedUnderTheTypeOfTheirClass)
{
    lua_State* L = lua.state();
    // Locals that the boxes point to; they must outlive every read of those boxes.
    PlainRecord record;
    PlainDerived derived;
    PlainBase* base = &derived;

    struct Case
    {
        const char* name;
        std::function<void()> push;
        const char* expected; // tolua.type of the value, or "nil"
    };
    const Case cases[] = {
        // Without virtual functions the static class decides: unregistered here.
        {"record", [&] { object_to_luaval(L, "kt.Touch", &record); }, "kt.Touch"},
        // With them the dynamic class decides, through a base pointer too.
        {"derived via base", [&] { object_to_luaval(L, "kt.Node", base); }, "kt.Layer"},
        {"no class table", [&] { object_to_luaval(L, "kt.NoSuchClass", &record); }, "nil"},
        {"null", [&] { object_to_luaval(L, "kt.Touch", static_cast<PlainRecord*>(nullptr)); }, "nil"},
    };
    // Each push must leave exactly one value, even when a name without a class table or a null
    // object turns it into nil.
    for (const auto& c : cases) {
        c.push();
        ASSERT_EQ(lua_gettop(L), 1) << c.name;
        EXPECT_EQ(lua_isnil(L, 1) ? std::string("nil") : typeOfTop(), c.expected) << c.name;
        lua_settop(L, 0);
    }
    // Asks the lookup directly: the fallback name for an unregistered class, the registered name
    // for a known one, and no name for a null pointer.
    EXPECT_EQ(getLuaTypeName(&record, "kt.Touch"), "kt.Touch");
    EXPECT_EQ(getLuaTypeName(base, "kt.Node"), "kt.Layer");
    EXPECT_EQ(getLuaTypeName(static_cast<PlainRecord*>(nullptr), "kt.Touch"), "");

    // A plain box holds the address and reads back.
    object_to_luaval(L, "kt.Touch", &record);
    PlainRecord* read = nullptr;
    EXPECT_TRUE(luaval_to_object(L, 1, "kt.Touch", &read));
    EXPECT_EQ(read, &record);
    lua_settop(L, 0);
}

// The vector conversion takes no fallback name, so an element of an unregistered class is skipped
// and the next one moves up: node, stranger, sprite arrives as node, sprite.
TEST_F(ObjectConversionsTest, AVectorOfObjectsArrivesDenseWithoutUnregisteredOnes)
{
    auto* stranger = new UnregisteredNode();
    Vector<Node*> nodes;
    nodes.pushBack(node);
    nodes.pushBack(stranger);
    nodes.pushBack(sprite);
    lua_State* L = lua.state();
    ktvector_to_luaval(L, nodes);
    ASSERT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "list");
    EXPECT_EQ(lua.eval("#list .. ' ' .. tostring(rawequal(list[1], node)) .. ' ' .. tostring(rawequal(list[2], sprite))"
                       " .. ' ' .. tostring(list[3])"),
              "2 true true nil");
    EXPECT_EQ(lua.eval("tolua.type(list[2])"), "kt.Sprite");

    ktvector_to_luaval(L, Vector<Node*>());
    lua_setglobal(L, "list");
    // An empty vector must arrive as an empty table; next would raise an error on nil.
    EXPECT_EQ(lua.eval("next(list)"), "nil");
    // Emptied before the release, so the vector holds no pointer to a destroyed object.
    nodes.clear();
    stranger->release();
}

// Elements that are no live object are skipped, but a live object of another class ends the
// conversion with false. What was appended before that point stays.
TEST_F(ObjectConversionsTest, AnArrayOfObjectsIsAppendedUntilABoxOfTheWrongType)
{
    auto* dead = new LuaObjectConversionsTimedAction();
    setGlobal("dead", dead, "kt.FiniteTimeAction");
    dead->release();

    struct Case
    {
        const char* table;
        bool ok;
        std::vector<FiniteTimeAction*> appended;
    };
    // In the second row sprite stops the walk, so action1 is kept and action2 is not reached. In
    // the metatable row any ordinary read of an absent key would raise an error, so elements must
    // be read raw.
    const Case cases[] = {
        {"{action1, 5, action2}", true, {action1, action2}},
        {"{action1, sprite, action2}", false, {action1}},
        {"{'a', {}, dead, action2, false, action1}", true, {action2, action1}},
        {"{}", true, {}},
        {"setmetatable({action1}, {__index = function() error('no script runs') end})", true, {action1}},
        {"5", false, {}},
        {"'text'", false, {}},
        {"nil", false, {}},
    };
    lua_State* L = lua.state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        lua_settop(L, 0);
        pushExpression(c.table);
        Vector<FiniteTimeAction*> actions;
        actions.pushBack(action2); // appended to, not cleared
        EXPECT_EQ(luaval_to_ktvector(L, 1, &actions, "kt.Sequence:create"), c.ok);
        // The extra one is the action2 put in beforehand; the converted elements therefore start
        // at position 1.
        ASSERT_EQ(actions.size(), static_cast<long>(c.appended.size() + 1));
        for (size_t i = 0; i < c.appended.size(); ++i)
            EXPECT_EQ(actions.at(static_cast<long>(i + 1)), c.appended[i]) << i;
        EXPECT_EQ(lua_gettop(L), 1);
    }
    lua_settop(L, 0);
    // The vectors of the loop are gone by now, so a count of 1 is the fixture's own reference:
    // neither the box nor the conversions kept one.
    EXPECT_EQ(action1->getReferenceCount(), 1u);

    Vector<FiniteTimeAction*> actions;
    pushExpression("{action1}");
    // Index 2 is past the top, and a missing argument is refused just like the null state and null
    // vector below.
    EXPECT_FALSE(luaval_to_ktvector(L, 2, &actions, "kt.Sequence:create"));
    EXPECT_FALSE(luaval_to_ktvector(nullptr, 1, &actions, "kt.Sequence:create"));
    EXPECT_FALSE(luaval_to_ktvector<FiniteTimeAction>(L, 1, nullptr, "kt.Sequence:create"));
    // An element class without a registered Lua type accepts no box.
    Vector<UnregisteredNode*> strangers;
    // The expected type is found from the element class. With no registered name there is nothing
    // to check against, so even the valid box in the table is refused.
    EXPECT_FALSE(luaval_to_ktvector(L, 1, &strangers, "kt.Node:test"));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

} // namespace
} // namespace kite
