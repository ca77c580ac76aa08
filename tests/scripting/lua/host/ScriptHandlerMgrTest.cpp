/*
 * Tests how Lua functions become handlers of native objects and when their ids are let go. A
 * function is stored in the Lua registry under an integer id, and the manager keeps that id under
 * an object and a handler type. The tests therefore look at both sides: what the manager returns
 * and what the registry still holds. Handlers arrive from C++ calls and from scripts through the
 * bound ScriptHandlerMgr, and the last tests follow ids through the death of their object and the
 * cloning of a LuaCallFunc.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/LuaCallFunc.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kite {
namespace {

using HT = ScriptHandlerMgr::HandlerType;

class HandlerNode : public Node
{
};

class ScriptHandlerMgrTest : public ::testing::Test
{
protected:
    ScriptHandlerMgrTest()
    {
        node = new HandlerNode();
        // f counts its calls in a global and returns 7, so a test can tell both that a handler ran
        // and that its result came back.
        EXPECT_EQ(lua.run("calls = 0 function f() calls = calls + 1 return 7 end"), "");
    }

    // This body runs while the harness member is still alive, since members are destroyed after
    // it, so the manager can still free ids in the Lua state. The node's handlers go before the
    // node does.
    ~ScriptHandlerMgrTest() override
    {
        mgr()->removeObjectAllHandlers(node);
        node->release();
    }

    static ScriptHandlerMgr* mgr() { return ScriptHandlerMgr::getInstance(); }

    lua_State* L() { return lua.state(); }

    // A new handler id for the Lua global f.
    int newHandler()
    {
        lua_getglobal(L(), "f");
        // The id is new on each call although f is the same function. The function itself stays on
        // the stack, hence the pop below.
        int id = toluafix_ref_function(L(), -1, 0);
        lua_pop(L(), 1);
        return id;
    }

    // Whether the state's handler registry still holds the id.
    bool held(int id)
    {
        // Pushes the function, or a value that is not a function once the id has been removed. It
        // is one value either way, so one pop balances the stack.
        toluafix_get_function_by_refid(L(), id);
        bool isFunction = lua_isfunction(L(), -1);
        lua_pop(L(), 1);
        return isFunction;
    }

    // Counts the ids by walking the registry's mapping table. lua_next takes a key and pushes the
    // next key and its value; popping only the value leaves the key for the next round. After the
    // last round just the table is left for the final pop.
    int heldCount()
    {
        lua_pushstring(L(), TOLUA_REFID_FUNCTION_MAPPING);
        lua_rawget(L(), LUA_REGISTRYINDEX);
        int count = 0;
        lua_pushnil(L());
        while (lua_next(L(), -2) != 0) {
            ++count;
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
        return count;
    }

    void pushGlobal(Ref* object, const char* name)
    {
        lua.stack()->pushObject(object, "kt.Node");
        lua_setglobal(L(), name);
    }

    test::LuaTestHarness lua;
    HandlerNode* node;
};

// Listing both ends of a run, such as 16 and 19 or 40 and 43, also catches a type inserted between
// them.
TEST_F(ScriptHandlerMgrTest, HandlerTypesKeepTheirNumbers)
{
    // Scripts and stored data pass these numbers.
    const std::pair<HT, int> cases[] = {
        {HT::NODE, 0},
        {HT::MENU_CLICKED, 1},
        {HT::CALLFUNC, 2},
        {HT::SCHEDULE, 3},
        {HT::TOUCHES, 4},
        {HT::KEYPAD, 5},
        {HT::ACCELEROMETER, 6},
        {HT::CONTROL_TOUCH_DOWN, 7},
        {HT::WEBSOCKET_OPEN, 16},
        {HT::WEBSOCKET_ERROR, 19},
        {HT::GL_NODE_DRAW, 20},
        {HT::SCROLLVIEW_SCROLL, 21},
        {HT::SCROLLVIEW_ZOOM, 22},
        {HT::TABLECELL_TOUCHED, 23},
        {HT::TABLECELL_WILL_RECYCLE, 26},
        {HT::TABLECELL_SIZE_FOR_INDEX, 27},
        {HT::TABLEVIEW_NUMS_OF_CELLS, 29},
        {HT::XMLHTTPREQUEST_READY_STATE_CHANGE, 30},
        {HT::ASSETSMANAGER_PROGRESS, 31},
        {HT::ASSETSMANAGER_ERROR, 33},
        {HT::ARMATURE_EVENT, 35},
        {HT::EVENT_ACC, 36},
        {HT::EVENT_CUSTIOM, 37},
        {HT::EVENT_KEYBOARD_PRESSED, 38},
        {HT::EVENT_KEYBOARD_RELEASED, 39},
        {HT::EVENT_TOUCH_BEGAN, 40},
        {HT::EVENT_TOUCH_CANCELLED, 43},
        {HT::EVENT_TOUCHES_BEGAN, 44},
        {HT::EVENT_TOUCHES_CANCELLED, 47},
        {HT::EVENT_MOUSE_DOWN, 48},
        {HT::EVENT_MOUSE_SCROLL, 51},
        {HT::EVENT_PHYSICS_CONTACT_BEGIN, 53},
        {HT::EVENT_PHYSICS_CONTACT_SEPARATE, 56},
        {HT::EVENT_FOCUS, 57},
        {HT::EVENT_CUSTOM_BEGAN, 10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(c.first), c.second);
}

TEST_F(ScriptHandlerMgrTest, ReplacingAndRemovingReleaseTheOldIds)
{
    int first = newHandler();
    int second = newHandler();
    mgr()->addObjectHandler(node, first, HT::NODE);
    mgr()->addObjectHandler(node, second, HT::NODE);
    EXPECT_EQ(mgr()->getObjectHandler(node, HT::NODE), second);
    EXPECT_FALSE(held(first));
    EXPECT_TRUE(held(second));

    int touch = newHandler();
    mgr()->addObjectHandler(node, touch, HT::TOUCHES);
    mgr()->removeObjectHandler(node, HT::NODE);
    EXPECT_EQ(mgr()->getObjectHandler(node, HT::NODE), 0);
    EXPECT_FALSE(held(second));
    EXPECT_TRUE(held(touch));
    // Removing what is not there changes nothing.
    mgr()->removeObjectHandler(node, HT::NODE);
    mgr()->removeObjectHandler(nullptr, HT::NODE);
    EXPECT_TRUE(held(touch));

    int custom = newHandler();
    // NODE is gone, so TOUCHES, 4, is the node's last pair and the custom type is 5, a number that
    // KEYPAD also has.
    EXPECT_EQ(static_cast<int>(mgr()->addCustomHandler(node, custom)), static_cast<int>(HT::TOUCHES) + 1);
    mgr()->removeObjectAllHandlers(node);
    EXPECT_FALSE(held(touch));
    EXPECT_FALSE(held(custom));
    EXPECT_EQ(mgr()->getObjectHandler(node, HT::TOUCHES), 0);
    EXPECT_EQ(mgr()->getObjectHandler(nullptr, HT::NODE), 0);
}

TEST_F(ScriptHandlerMgrTest, CustomTypesFollowTheLastPair)
{
    struct Case
    {
        const char* label;
        std::vector<int> types; // added in order with addObjectHandler
        bool removeOneByOne;
        int expected;
    };
    // The next type is the last added pair's type plus one, not the highest plus one: after 10000
    // and then 0 it is 1. With no pairs left it starts at 10000, and from INT_MAX it wraps to
    // INT_MIN.
    const Case cases[] = {
        {"no entry", {}, false, 10000},
        {"entry emptied one by one", {0, 4}, true, 10000},
        {"object then custom type", {0, 10000}, false, 10001},
        {"custom type then object", {10000, 0}, false, 1},
        {"no upper bound", {INT_MAX - 1}, false, INT_MAX},
        {"past the int range", {INT_MAX}, false, INT_MIN},
    };
    for (const Case& c : cases) {
        auto* object = new HandlerNode();
        for (int type : c.types)
            mgr()->addObjectHandler(object, newHandler(), static_cast<HT>(type));
        if (c.removeOneByOne) {
            for (int type : c.types)
                mgr()->removeObjectHandler(object, static_cast<HT>(type));
        }
        EXPECT_EQ(static_cast<int>(mgr()->addCustomHandler(object, newHandler())), c.expected) << c.label;
        mgr()->removeObjectAllHandlers(object);
        object->release();
    }
    // Custom handlers only append: each gets the next type, none replaces another.
    int a = newHandler();
    int b = newHandler();
    EXPECT_EQ(static_cast<int>(mgr()->addCustomHandler(node, a)), 10000);
    EXPECT_EQ(static_cast<int>(mgr()->addCustomHandler(node, b)), 10001);
    EXPECT_EQ(mgr()->getObjectHandler(node, HT::EVENT_CUSTOM_BEGAN), a);
    EXPECT_TRUE(held(a));
}

TEST_F(ScriptHandlerMgrTest, ScriptsRegisterReplaceAndRemove)
{
    pushGlobal(node, "node");
    EXPECT_EQ(lua.eval("tolua.type(ScriptHandlerMgr:getInstance())"), "ScriptHandlerMgr");
    EXPECT_EQ(lua.eval("ScriptHandlerMgr:getInstance():registerScriptHandler(node, f, 38)"), "38");
    int first = mgr()->getObjectHandler(node, HT::EVENT_KEYBOARD_PRESSED);
    ASSERT_NE(first, 0);
    // Calls through the stored id with no arguments. 7 is what f returns, so the id leads to the
    // function the script passed.
    EXPECT_EQ(lua.stack()->executeFunctionByHandler(first, 0), 7);

    EXPECT_EQ(lua.run("ScriptHandlerMgr:getInstance():registerScriptHandler(node, f, 38)"), "");
    int second = mgr()->getObjectHandler(node, HT::EVENT_KEYBOARD_PRESSED);
    EXPECT_NE(second, first);
    EXPECT_FALSE(held(first));
    EXPECT_TRUE(held(second));

    EXPECT_EQ(lua.run("ScriptHandlerMgr:getInstance():registerScriptHandler(node, f, 0)"), "");
    int nodeHandler = mgr()->getObjectHandler(node, HT::NODE);
    EXPECT_EQ(lua.eval("ScriptHandlerMgr:getInstance():unregisterScriptHandler(node, 38)"), "38");
    EXPECT_FALSE(held(second));
    EXPECT_TRUE(held(nodeHandler));
    EXPECT_EQ(lua.run("ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node)"), "");
    EXPECT_FALSE(held(nodeHandler));
    EXPECT_EQ(mgr()->getObjectHandler(node, HT::NODE), 0);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptHandlerMgrTest, WrongArgumentsRaiseTheirErrorsAndMakeNoIds)
{
    pushGlobal(node, "node");
    struct Case
    {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"m:registerScriptHandler(node, 'f', 0)", "error in function 'registerScriptHandler'."},
        {"m:registerScriptHandler(node, f)", "error in function 'registerScriptHandler'."},
        {"m:registerScriptHandler(node, f, 0, 1)", "error in function 'registerScriptHandler'."},
        {"m:registerScriptHandler({}, f, 0)", "error in function 'registerScriptHandler'."},
        {"m.registerScriptHandler({}, node, f, 0)", "error in function 'registerScriptHandler'."},
        {"m:unregisterScriptHandler(node, 'x')", "error in function 'unregisterScriptHandler'."},
        {"m:unregisterScriptHandler(node)", "error in function 'unregisterScriptHandler'."},
        {"m:removeObjectAllHandlers()", "error in function 'removeObjectAllHandlers'."},
        {"m:removeObjectAllHandlers(node, 1)", "error in function 'removeObjectAllHandlers'."},
        {"ScriptHandlerMgr:getInstance(1)", "error in function 'getInstance'."},
        {"ScriptHandlerMgr.getInstance()", "error in function 'getInstance'."},
    };
    EXPECT_EQ(lua.run("m = ScriptHandlerMgr:getInstance()"), "");
    // An id made before the arguments are checked would stay in the registry after the error, with
    // no object to free it. Equal counts before and after the loop rule that out.
    int before = heldCount();
    for (const Case& c : cases) {
        std::string error = lua.run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
        EXPECT_EQ(lua_gettop(L()), 0) << c.code;
    }
    EXPECT_EQ(heldCount(), before);
    EXPECT_EQ(mgr()->getObjectHandler(node, HT::NODE), 0);
}

TEST_F(ScriptHandlerMgrTest, ScriptNumbersSaturateToHandlerTypes)
{
    pushGlobal(node, "node");
    // Each script value is paired with the type it must arrive as: NaN becomes 0, numbers beyond
    // int stop at its limits, fractions are cut towards zero and a numeric string counts as a
    // number. The six types differ, so each lookup can only be met by its own registration.
    const std::pair<const char*, int> cases[] = {
        {"0/0", 0},
        {"1e300", INT_MAX},
        {"-1e300", INT_MIN},
        {"2.9", 2},
        {"-2.9", -2},
        {"'4'", 4},
    };
    for (const auto& c : cases) {
        std::string code = std::string("ScriptHandlerMgr:getInstance():registerScriptHandler(node, f, ") + c.first + ")";
        EXPECT_EQ(lua.run(code), "") << c.first;
        EXPECT_NE(mgr()->getObjectHandler(node, static_cast<HT>(c.second)), 0) << c.first;
    }
}

TEST_F(ScriptHandlerMgrTest, DeadObjectsLoseTheirHandlersAndGetNoNewOnes)
{
    auto* doomed = new HandlerNode();
    pushGlobal(doomed, "doomed");
    EXPECT_EQ(lua.run("ScriptHandlerMgr:getInstance():registerScriptHandler(doomed, f, 1)"), "");
    int handler = mgr()->getObjectHandler(doomed, HT::MENU_CLICKED);
    ASSERT_TRUE(held(handler));
    // The box in Lua does not keep the node alive: this release destroys it, frees its handler id
    // and empties the box.
    doomed->release();
    EXPECT_FALSE(held(handler));
    EXPECT_EQ(lua.eval("boxIsNull(doomed)"), "true");

    // The emptied box is still a "kt.Ref": registering on it does nothing.
    int before = heldCount();
    EXPECT_EQ(lua.run("ScriptHandlerMgr:getInstance():registerScriptHandler(doomed, f, 1)"), "");
    EXPECT_EQ(lua.run("ScriptHandlerMgr:getInstance():unregisterScriptHandler(doomed, 1)"), "");
    EXPECT_EQ(lua.run("ScriptHandlerMgr:getInstance():removeObjectAllHandlers(doomed)"), "");
    EXPECT_EQ(heldCount(), before);
    // An emptied box stands for a null object, so a handler stored by mistake could turn up under
    // nullptr.
    EXPECT_EQ(mgr()->getObjectHandler(nullptr, HT::MENU_CLICKED), 0);
}

// execute() sends the call-func event, as the scripts' CallFunc does.
void sendCallFunc(void* action, Node* target)
{
    // The event carries the action, under which the handler is stored, and the target node.
    ScriptObjectData data(action, target);
    ScriptEvent event(kCallFuncEvent, &data);
    ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
}

TEST_F(ScriptHandlerMgrTest, ClonedCallFuncsCallTheSameFunctionUnderTheirOwnId)
{
    auto* action = new LuaCallFunc();
    action->initWithFunction(sendCallFunc);
    // Without a handler there is no function for a clone to call, so clone() gives null.
    EXPECT_EQ(action->clone(), nullptr);

    int handler = newHandler();
    mgr()->addObjectHandler(action, handler, HT::CALLFUNC);
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    // Holds the clone beyond the autorelease pool's own reference; without it, clearing the pool
    // would destroy the clone while the test still uses it.
    copy->retain();
    int copyHandler = mgr()->getObjectHandler(copy, HT::CALLFUNC);
    EXPECT_NE(copyHandler, 0);
    EXPECT_NE(copyHandler, handler);

    action->startWithTarget(node);
    action->step(0);
    EXPECT_EQ(lua.eval("calls"), "1");
    // The original dies with its id. The clone still works below because it has a separate id for
    // the same function.
    action->release();
    EXPECT_FALSE(held(handler));

    copy->startWithTarget(node);
    copy->step(0);
    EXPECT_EQ(lua.eval("calls"), "2");
    // A clone is never pushed to Lua; it frees its own id when it dies.
    copy->release();
    // The release above gives back only the test's reference; the pool's is the last one and goes
    // here.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(held(copyHandler));
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptHandlerMgrTest, CallFuncWhoseFunctionIsGoneCannotBeCloned)
{
    auto* action = new LuaCallFunc();
    int handler = newHandler();
    mgr()->addObjectHandler(action, handler, HT::CALLFUNC);
    // Removes the function from the registry but leaves the id in the manager, so clone() finds a
    // handler id with no function behind it and gives null.
    toluafix_remove_function_by_refid(L(), handler);
    EXPECT_EQ(action->clone(), nullptr);
    EXPECT_EQ(lua_gettop(L()), 0);
    action->release();
}

} // namespace
} // namespace kite
