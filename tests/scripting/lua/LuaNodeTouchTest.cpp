// The node touch switches of "kt.Node": their defaults and what each setter
// creates, the registrations they make with the node touch manager, the
// lifetimes of the settings, the manager and its listener when nodes go
// away, and the cascade bounding box.

#include "tests/scripting/lua/LuaBindingCases.h"
#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/Node.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "tests/base/EventTestHelpers.h"
#include "kite/scripting/lua/events/LuaEventNode.h"
#include "kite/scripting/lua/events/LuaNodeManager.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/events/LuaTouchEventManager.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

class LuaNodeTouchTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        register_all_quick_manual(lua.state());
        defineLuaProbe(lua);
        // settingsOf(node): "none" or the four settings as the getters read them.
        ASSERT_EQ("", lua.run(R"(
            function settingsOf(n)
                return string.format('%s %d %s %s', tostring(n:isTouchEnabled()), n:getTouchMode(),
                    tostring(n:isTouchSwallowEnabled()), tostring(n:isTouchCaptureEnabled()))
            end
        )"));
    }

    void TearDown() override
    {
        ASSERT_EQ("", lua.run("collectgarbage()"));
        LuaBindingFixture::TearDown();
        // Every node of a test is gone now: nothing of the touch side is left.
        EXPECT_EQ(nullptr, LuaNodeManager::getInstanceIfExists());
        EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists());
    }

    static std::vector<Node*> touchable()
    {
        std::vector<Node*> nodes;
        if (LuaTouchEventManager* manager = LuaTouchEventManager::getInstanceIfExists()) {
            for (LuaEventNode* luaNode : manager->getTouchableNodes())
                nodes.push_back(luaNode->getActiveNode());
        }
        return nodes;
    }
};

TEST_F(LuaNodeTouchTest, SettingsAndWhatEachCallCreates)
{
    // Each case runs on a fresh node made by fresh(steps).
    ASSERT_EQ("", lua.run(R"(
        function fresh(steps)
            local n = kt.Node:create()
            steps(n)
            return n
        end
    )"));
    const std::vector<LuaCase> cases = {
        // Defaults without settings; the getters never create.
        {"local n = fresh(function(n) end) return settingsOf(n)", "false 1 false false"},
        // setTouchEnabled(false) creates nothing: the getters still answer the no-settings values.
        {"local n = fresh(function(n) n:setTouchEnabled(false) end) return settingsOf(n)", "false 1 false false"},
        // The swallow setter creates the settings with touch still off.
        {"local n = fresh(function(n) n:setTouchSwallowEnabled(false) end) return settingsOf(n)",
         "false 1 false true"},
        {"local n = fresh(function(n) n:setTouchCaptureEnabled(false) end) return settingsOf(n)",
         "false 1 true false"},
        {"local n = fresh(function(n) n:setTouchEnabled(true) end) return settingsOf(n)", "true 1 true true"},
        // Missing arguments read as false and 0; modes are truncated and saturated.
        {"local n = fresh(function(n) n:setTouchSwallowEnabled() end) return settingsOf(n)", "false 1 false true"},
        {"local n = fresh(function(n) n:setTouchMode() end) return n:getTouchMode()", "0"},
        {"local n = fresh(function(n) n:setTouchMode(2.9) end) return n:getTouchMode()", "2"},
        {"local n = fresh(function(n) n:setTouchMode(-2.9) end) return n:getTouchMode()", "-2"},
        {"local n = fresh(function(n) n:setTouchMode('x') end) return n:getTouchMode()", "0"},
        {"local n = fresh(function(n) n:setTouchMode(1e300) end) return n:getTouchMode()", "2147483647"},
        {"local n = fresh(function(n) n:setTouchMode(0/0) end) return n:getTouchMode()", "0"},
        // Switching off keeps the settings; switching on again restores them.
        {"local n = fresh(function(n) n:setTouchEnabled(true) n:setTouchMode(0) n:setTouchSwallowEnabled(false) "
         "n:setTouchEnabled(false) end) return settingsOf(n)",
         "false 0 false true"},
        {"local n = fresh(function(n) n:setTouchMode(0) n:setTouchCaptureEnabled(false) n:setTouchEnabled(true) "
         "n:setTouchEnabled(false) n:setTouchEnabled(true) end) return settingsOf(n)",
         "true 0 true false"},
        // removeTouchEvent, once or twice, leaves the no-settings values.
        {"local n = fresh(function(n) n:setTouchEnabled(true) n:setTouchMode(0) n:removeTouchEvent() "
         "n:removeTouchEvent() end) return settingsOf(n)",
         "false 1 false false"},
        {"local n = fresh(function(n) n:removeTouchEvent() end) return settingsOf(n)", "false 1 false false"},
        // Only the getters return a value.
        {"local n = kt.Node:create() return select('#', n:setTouchEnabled(true))", "0"},
        {"local n = kt.Node:create() return select('#', n:setTouchSwallowEnabled(true))", "0"},
        {"local n = kt.Node:create() n:setTouchEnabled(true) return select('#', n:removeTouchEvent())", "0"},
        {"local n = kt.Node:create() return select('#', n:getTouchMode())", "1"},
        // The receiver must be a live node.
        {"return kt.Node.isTouchEnabled({})", "error: invalid arguments in function 'tolua_Kite_Node_isTouchEnabled'"},
        {"return kt.Node.setTouchMode({}, 0)",
         "error: invalid arguments in function 'tolua_Kite_Node_setTouchMode'"},
        {"return kt.Node.removeTouchEvent()", "error: invalid arguments in function 'tolua_Kite_Node_removeTouchEvent'"},
        {"return kt.Node.getCascadeBoundingBox(5)",
         "error: invalid arguments in function 'lua_kite_Node_getCascadeBoundingBox'"},
    };
    expectLuaCases(lua, cases);
    EXPECT_EQ(0, lua_gettop(lua.state()));
}

TEST_F(LuaNodeTouchTest, SettersCreateOnlyWhereTheyShouldAndRegisterOnlyWhenEnabled)
{
    Node* node = Node::create();
    setGlobal("n", node, "kt.Node");

    ASSERT_EQ("", lua.run("n:setTouchEnabled(false) n:getTouchMode() n:isTouchSwallowEnabled()"));
    EXPECT_EQ(nullptr, findLuaEventNode(node));
    EXPECT_EQ(nullptr, LuaNodeManager::getInstanceIfExists()) << "queries make no manager";

    ASSERT_EQ("", lua.run("n:setTouchSwallowEnabled(false)"));
    LuaEventNode* settings = findLuaEventNode(node);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(node, settings->getActiveNode());
    EXPECT_EQ(node->_objectId, settings->getNodeID());
    EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists()) << "touch is still off";

    ASSERT_EQ("", lua.run("n:setTouchMode(0) n:setTouchCaptureEnabled(false)"));
    EXPECT_EQ(settings, findLuaEventNode(node)) << "one settings object per node";
    EXPECT_EQ(1, LuaNodeManager::getInstance()->getLuaNodes().size());

    ASSERT_EQ("", lua.run("n:setTouchEnabled(true) n:setTouchEnabled(true)"));
    EXPECT_EQ(std::vector<Node*> {node}, touchable());
    EXPECT_EQ(settings, LuaTouchEventManager::getInstance()->getTouchableNodeById(node->_objectId));

    EXPECT_EQ(0, removeLuaTouchNode(node));
    EXPECT_EQ(nullptr, findLuaEventNode(node));
    EXPECT_EQ(-1, removeLuaTouchNode(node));
    EXPECT_EQ(-1, removeLuaTouchNode(nullptr));
}

// The touch manager exists while some node is registered; its listener is an
// all-at-once touch listener of fixed priority -1 that leaves with it.
TEST_F(LuaNodeTouchTest, TheManagerAndItsListenerLiveWhileANodeIsRegistered)
{
    Node* a = Node::create();
    Node* b = Node::create();
    setGlobal("a", a, "kt.Node");
    setGlobal("b", b, "kt.Node");

    ASSERT_EQ("", lua.run("a:setTouchEnabled(true)"));
    LuaTouchEventManager* manager = LuaTouchEventManager::getInstanceIfExists();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->isDispatchEnabled());
    EXPECT_EQ("<LuaTouchEventManager | tag = -1>", manager->getDescription());
    EventListenerTouchAllAtOnce* listener = manager->getTouchesListener();
    ASSERT_NE(nullptr, listener);
    listener->retain();
    EXPECT_TRUE(ListenerPeer::isRegistered(listener));
    EXPECT_EQ(LuaTouchEventManager::kListenerPriority, ListenerPeer::fixedPriority(listener));
    EXPECT_EQ(EventListenerTouchAllAtOnce::LISTENER_ID, ListenerPeer::listenerID(listener));

    ASSERT_EQ("", lua.run("b:setTouchEnabled(true)"));
    EXPECT_EQ(listener, manager->getTouchesListener()) << "one listener for all nodes";
    EXPECT_EQ((std::vector<Node*> {a, b}), touchable());

    ASSERT_EQ("", lua.run("a:setTouchEnabled(false)"));
    EXPECT_EQ(std::vector<Node*> {b}, touchable());
    EXPECT_TRUE(ListenerPeer::isRegistered(listener));

    // The last node leaving takes the manager and its listener with it.
    ASSERT_EQ("", lua.run("b:removeTouchEvent()"));
    EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists());
    EXPECT_FALSE(ListenerPeer::isRegistered(listener));

    // The next registration makes a fresh manager with a listener of its own.
    ASSERT_EQ("", lua.run("a:setTouchEnabled(true)"));
    ASSERT_NE(nullptr, LuaTouchEventManager::getInstanceIfExists());
    EventListenerTouchAllAtOnce* second = LuaTouchEventManager::getInstance()->getTouchesListener();
    EXPECT_NE(listener, second);
    EXPECT_TRUE(ListenerPeer::isRegistered(second));
    listener->release();
}

TEST_F(LuaNodeTouchTest, AModeChangeReRegistersAnEnabledNode)
{
    Node* a = Node::create();
    Node* b = Node::create();
    setGlobal("a", a, "kt.Node");
    setGlobal("b", b, "kt.Node");

    // The only touchable node: its manager and listener are made anew.
    ASSERT_EQ("", lua.run("a:setTouchEnabled(true)"));
    EventListenerTouchAllAtOnce* first = LuaTouchEventManager::getInstance()->getTouchesListener();
    first->retain();
    ASSERT_EQ("", lua.run("a:setTouchMode(0)"));
    EventListenerTouchAllAtOnce* second = LuaTouchEventManager::getInstance()->getTouchesListener();
    EXPECT_NE(first, second);
    EXPECT_FALSE(ListenerPeer::isRegistered(first));
    EXPECT_TRUE(ListenerPeer::isRegistered(second));
    first->release();

    // With another node registered it moves to the end of the list; an equal
    // mode, or a mode change while touch is off, changes no registration.
    ASSERT_EQ("", lua.run("b:setTouchEnabled(true)"));
    EXPECT_EQ((std::vector<Node*> {a, b}), touchable());
    ASSERT_EQ("", lua.run("a:setTouchMode(1)"));
    EXPECT_EQ((std::vector<Node*> {b, a}), touchable());
    ASSERT_EQ("", lua.run("a:setTouchMode(1)"));
    EXPECT_EQ((std::vector<Node*> {b, a}), touchable());
    ASSERT_EQ("", lua.run("b:setTouchEnabled(false) b:setTouchMode(0)"));
    EXPECT_EQ(std::vector<Node*> {a}, touchable());
    EXPECT_EQ("0", lua.eval("b:getTouchMode()"));
}

// A node destroyed while registered leaves neither settings nor a
// registration behind; with it the last one, the managers go too.
TEST_F(LuaNodeTouchTest, DestroyedNodesLeaveTheManagersClean)
{
    Node* kept = Node::create();
    kept->retain();
    setGlobal("kept", kept, "kt.Node");
    ASSERT_EQ("", lua.run(R"(
        kept:setTouchEnabled(true)
        local parent = kt.Node:create()
        local child = kt.Node:create()
        parent:addChild(child)
        parent:setTouchEnabled(true)
        child:setTouchEnabled(true)
        child:setTouchMode(0)
        kt.Node:create():setTouchSwallowEnabled(false)
    )"));
    EXPECT_EQ(4, LuaNodeManager::getInstance()->getLuaNodes().size());
    EXPECT_EQ(3u, touchable().size());
    EventListenerTouchAllAtOnce* listener = LuaTouchEventManager::getInstance()->getTouchesListener();
    listener->retain();

    drainPool(); // destroys the three nodes made in Lua, the child with its parent
    EXPECT_EQ(std::vector<Node*> {kept}, touchable());
    ASSERT_EQ(1, LuaNodeManager::getInstance()->getLuaNodes().size());
    EXPECT_EQ(kept, LuaNodeManager::getInstance()->getLuaNodes().at(0)->getActiveNode());
    EXPECT_TRUE(ListenerPeer::isRegistered(listener));

    // The settings outlive no node: a settings object held elsewhere is detached.
    LuaEventNode* settings = findLuaEventNode(kept);
    settings->retain();
    kept->release();
    EXPECT_EQ(nullptr, LuaNodeManager::getInstanceIfExists());
    EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists());
    EXPECT_FALSE(ListenerPeer::isRegistered(listener));
    EXPECT_EQ(nullptr, settings->getActiveNode());
    EXPECT_FALSE(settings->isTouchEnabled());
    EXPECT_FALSE(settings->isRunning());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(nullptr, settings->getParent());
    settings->release();
    listener->release();
    EXPECT_EQ("true", lua.eval("boxIsNull(kept)"));
}

TEST_F(LuaNodeTouchTest, SettingsFindTheNearestAncestorWithSettings)
{
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    setGlobal("root", root, "kt.Node");
    setGlobal("leaf", leaf, "kt.Node");
    ASSERT_EQ("", lua.run("leaf:setTouchEnabled(true) root:setTouchSwallowEnabled(true)"));
    LuaEventNode* leafSettings = findLuaEventNode(leaf);
    ASSERT_NE(nullptr, leafSettings);
    EXPECT_EQ(findLuaEventNode(root), leafSettings->getParent()) << "the middle node without settings is skipped";
    EXPECT_EQ(nullptr, findLuaEventNode(root)->getParent());
    EXPECT_TRUE(leafSettings->isVisible());
    middle->setVisible(false);
    EXPECT_FALSE(leafSettings->isVisible());
    EXPECT_FALSE(leafSettings->isRunning()) << "not in a running scene";
}

TEST_F(LuaNodeTouchTest, CascadeBoundingBoxInWorldCoordinates)
{
    // A parent scaled by 2 with a visible child, an invisible one and an
    // empty one whose own child has content.
    Node* parent = Node::create();
    parent->setPosition(10, 20);
    parent->setScale(2);
    parent->setContentSize(Size(100, 50));
    Node* child = Node::create();
    child->setPosition(150, 60);
    child->setContentSize(Size(20, 10));
    Node* hidden = Node::create();
    hidden->setContentSize(Size(1000, 1000));
    hidden->setVisible(false);
    Node* empty = Node::create();
    empty->setPosition(-20, -10);
    Node* grandchild = Node::create();
    grandchild->setContentSize(Size(5, 5));
    empty->addChild(grandchild);
    parent->addChild(child);
    parent->addChild(hidden);
    parent->addChild(empty);
    Node* lone = Node::create();
    Node* holder = Node::create();
    holder->setPosition(7, 8);
    holder->addChild(Node::create());
    setGlobal("parent", parent, "kt.Node");
    setGlobal("child", child, "kt.Node");
    setGlobal("lone", lone, "kt.Node");
    setGlobal("holder", holder, "kt.Node");

    expectValues({
        {"rectText(parent:getCascadeBoundingBox())", "-30 0 380 160"},
        {"rectText(child:getCascadeBoundingBox())", "310 140 40 20"},
        {"rectText(lone:getCascadeBoundingBox())", "0 0 0 0"},
        {"rectText(holder:getCascadeBoundingBox())", "0 0 0 0"},
        {"select('#', parent:getCascadeBoundingBox(1))", "0"},
        {"select('#', parent:getCascadeBoundingBox(nil))", "0"},
    });
    EXPECT_EQ(0, lua_gettop(lua.state()));
}

TEST(LuaNodeTouchRegistration, WithoutNodeClassOnlyTheLoaderIsRegistered)
{
    EXPECT_EQ(0, register_all_quick_manual(nullptr));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    EXPECT_EQ(0, register_all_quick_manual(L));
    EXPECT_EQ(0, lua_gettop(L));
    ASSERT_EQ(0, luaL_dostring(L, "return type(kt.LuaLoadChunksFromZIP), type(kt.Node)"));
    EXPECT_STREQ("function", lua_tostring(L, -2));
    EXPECT_STREQ("nil", lua_tostring(L, -1));
    lua_close(L);
}

} // namespace
} // namespace test
} // namespace kite
