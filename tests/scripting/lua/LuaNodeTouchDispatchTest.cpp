// Node touches for scripts driven through the view and the Director's event
// dispatcher: which touchable nodes become targets (draw order, hit test,
// swallowing, capture, visibility), what each step of a gesture delivers to
// the script dispatcher of "kt.Node" and how it reads the answers, the event
// tables, and handlers that remove, switch off, destroy or add nodes while a
// step is delivered.

#include "tests/scripting/lua/LuaEventTestSupport.h"

#include "kite/2d/Node.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "tests/base/EventTestHelpers.h"
#include "kite/base/events/Touch.h"
#include "kite/scripting/lua/events/LuaEventNode.h"
#include "kite/scripting/lua/events/LuaNodeManager.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/events/LuaTouchEventManager.h"
#include "kite/scripting/lua/events/LuaTouchTargetNode.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
}

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kite {
namespace {

// setContentSize(node, w, h): the node class's binding has no content size setter.
int setContentSizeForTest(lua_State* L)
{
    Node* node = nullptr;
    // A first argument that is no node raises a Lua error and ends the running script, so a
    // mistake in a scenario shows up in the text that lua->run returns. luaL_error does not come
    // back here.
    if (!luaval_to_object<Node>(L, 1, "kt.Node", &node) || !node)
        return luaL_error(L, "setContentSize: a node");
    // lua_tonumber gives 0 for a value that is no number, so a forgotten size makes an empty node
    // and raises no error.
    node->setContentSize(Size(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3))));
    return 0;
}

// The script dispatcher records each call as "<node name> <cap|tgt> <step>
// <where>", where is "x,y" of a one-touch table and "[ids]" of a touch list;
// reply[name](ev, node) answers for a node (true when there is none).
// mk(name, parent, x, y, w, h, z) makes a touch-enabled node under parent
// (none when parent is false).
const char* const kRecorder = R"lua(
    calls = {}
    reply = {}
    -- The class table's own field, where the touch dispatch reads it.
    kt.Node.EventDispatcher = function(node, kind, ev)
        local phase = 'BAD'
        if kind == 3 and ev.phase == 'capturing' then phase = 'cap' end
        if kind == 2 and ev.phase == 'targeting' then phase = 'tgt' end
        local where
        if ev.mode == 1 and ev.points == nil then
            where = string.format('%g,%g', ev.x, ev.y)
        elseif ev.mode == 0 and ev.x == nil then
            local ids = {}
            for id in pairs(ev.points) do ids[#ids + 1] = id end
            table.sort(ids)
            where = '[' .. table.concat(ids, ',') .. ']'
        else
            where = 'BAD'
        end
        calls[#calls + 1] = node:getName() .. ' ' .. phase .. ' ' .. ev.name .. ' ' .. where
        local answer = reply[node:getName()]
        if answer then return answer(ev, node) end
        return true
    end
    function heard() local s = table.concat(calls, '; ') calls = {} return s end
    function mk(name, parent, x, y, w, h, z)
        local n = kt.Node:create()
        n:setName(name)
        n:setPosition(x, y)
        setContentSize(n, w, h)
        if parent then parent:addChild(n, z or 0) end
        n:setTouchEnabled(true)
        return n
    end
)lua";

// Drives the view with fingers and compares the log that the dispatcher in kRecorder keeps. A test
// sets up nodes and answers in Lua, sends steps with touch() and reads the calls back with
// heard(), which also empties the log. The node and touch managers are expected to go with the
// last touchable node, and resetScene and TearDown check that they did.
class LuaNodeTouchDispatchTest : public test::LuaEventFixture
{
protected:
    void SetUp() override
    {
        test::LuaEventFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Flat projection: view and GL coordinates map exactly, so locations
        // and box edges compare as whole numbers.
        Director::getInstance()->setProjection(Director::Projection::_2D);
        // The recorder runs last, because it sets a field of the class kt.Node and its mk relies
        // on setContentSize.
        register_all_quick_manual(lua->state());
        lua_register(lua->state(), "setContentSize", setContentSizeForTest);
        ASSERT_EQ("", lua->run(kRecorder));
    }

    // One test closes the script engine itself, so lua may be null here, with no scene left to
    // empty through it. The projection is a setting of the Director, which the tests share, and
    // has to be put back for those that follow.
    void TearDown() override
    {
        // The nodes go while the script engine is there to hear of it.
        if (lua)
            resetScene();
        Director::getInstance()->setProjection(Director::Projection::DEFAULT);
        test::LuaEventFixture::TearDown();
        // The scene and its nodes are gone: nothing of the touch side is left.
        EXPECT_EQ(nullptr, LuaNodeManager::getInstanceIfExists());
        EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists());
    }

    // Runs touch steps through the view, separated by ';': an op (b began,
    // m moved, e ended, c cancelled) and triples of finger, x, y in GL
    // coordinates, e.g. "b 0 10 10 1 20 20; e 0 10 10".
    void touch(const std::string& steps)
    {
        // Traced for "b 0 10 10 1 20 20; e 0 10 10": the first step sends fingers 0 and 1 in a
        // single call, so they arrive as one event. The second lifts finger 0, and 1 stays in down
        // until a later step or liftAll.
        std::istringstream all(steps);
        std::string step;
        while (std::getline(all, step, ';')) {
            std::istringstream in(step);
            char op = 0;
            in >> op;
            std::vector<intptr_t> ids;
            std::vector<float> xs;
            std::vector<float> ys;
            intptr_t id = 0;
            float x = 0;
            float y = 0;
            // Stops at the first triple that cannot be read in full, so a step has to be written
            // in complete triples.
            while (in >> id >> x >> y) {
                ids.push_back(id);
                xs.push_back(x);
                // The view counts y from the top and the steps count it from the bottom: y = 10
                // goes in as kHeight - 10.
                ys.push_back(GLTestContext::kHeight - y);
            }
            // Catches a step without a finger, such as blanks after a last ';'. The failure leaves
            // touch() but not the test that called it.
            ASSERT_FALSE(ids.empty()) << step;
            const int num = static_cast<int>(ids.size());
            switch (op) {
            case 'b':
                view->handleTouchesBegin(num, ids.data(), xs.data(), ys.data());
                down.insert(ids.begin(), ids.end());
                break;
            case 'm':
                view->handleTouchesMove(num, ids.data(), xs.data(), ys.data());
                break;
            case 'e':
            case 'c':
                if (op == 'e')
                    view->handleTouchesEnd(num, ids.data(), xs.data(), ys.data());
                else
                    view->handleTouchesCancel(num, ids.data(), xs.data(), ys.data());
                // Ended and cancelled fingers alike are up for the view, so liftAll must not
                // cancel them a second time.
                for (intptr_t lifted : ids)
                    down.erase(lifted);
                break;
            default:
                FAIL() << "unknown touch step " << step;
            }
        }
    }

    // The view's fingers are process-wide: none may stay down after a test.
    void liftAll()
    {
        // The fingers are cancelled one by one, at a position that does not matter. id is a plain
        // variable because the view takes a pointer to it.
        for (intptr_t id : std::vector<intptr_t>(down.begin(), down.end())) {
            float x = 0;
            float y = 0;
            view->handleTouchesCancel(1, &id, &x, &y);
        }
        down.clear();
    }

    std::string heard() { return lua->eval("heard()"); }

    // Empties the scene between cases, lets the nodes go and checks that no
    // gesture and no touch manager is left behind.
    void resetScene()
    {
        // Lifted first, while the nodes are still there: the cancel may reach handlers, and the
        // calls they log are thrown away by the next line.
        liftAll();
        ASSERT_EQ("", lua->run("scene:removeAllChildren() reply = {} calls = {}"));
        // Nodes made by scripts are autoreleased, so leaving the scene is not enough to destroy
        // them. The frame drops the pool's reference, and both managers have to be gone after it.
        frame();
        EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists());
        EXPECT_EQ(nullptr, LuaNodeManager::getInstanceIfExists());
    }

    struct Scenario
    {
        const char* name;
        const char* setup; // Lua, run before a frame that drops what is only autoreleased
        const char* touches; // steps for touch()
        const char* expected;
        const char* after = ""; // Lua, run before the scene is emptied
    };

    // Plays the cases one after the other in the same Lua state: globals such as a and b are
    // overwritten, while nodes, replies and the log are dropped by resetScene. The frame after the
    // setup matters for nodes outside the scene, which without a retain of their own are gone
    // before the first touch.
    void runScenarios(const std::vector<Scenario>& scenarios)
    {
        for (const Scenario& s : scenarios) {
            SCOPED_TRACE(s.name);
            ASSERT_EQ("", lua->run(s.setup));
            frame();
            touch(s.touches);
            // Compared as one text, so an extra call, a missing one and a wrong order fail alike.
            EXPECT_EQ(s.expected, heard());
            ASSERT_EQ("", lua->run(s.after));
            // A case that removed its last touchable node has no manager left, so there is nothing
            // to check then.
            if (LuaTouchEventManager* manager = LuaTouchEventManager::getInstanceIfExists()) {
                EXPECT_TRUE(manager->getActiveTargets().empty()) << "the gesture is over";
                EXPECT_TRUE(manager->getDownTouchIds().empty());
            }
            resetScene();
        }
    }

    // Fingers that began and have not been lifted yet; touch() keeps the set and liftAll() empties
    // it.
    std::set<intptr_t> down;
};

// In the log a target call follows a capturing pass that runs from the ancestor down to the node
// itself. For a child c in p that gives p cap, c cap, c tgt; if c does not swallow, p is searched
// as a target of its own and captures once more. A refused capture stops that one target and not
// the search, so a refusing p is asked for c and then again for itself, and the log holds "p cap
// began" twice.
TEST_F(LuaNodeTouchDispatchTest, WhichNodesBecomeTargetsAndInWhatOrder)
{
    // The boxes are picked so that one point decides the case. a covers 0 to 100 and b 50 to 150,
    // so 75, 75 lies in both and order and swallowing settle who hears it. In the case with 0/0
    // the point 65, 65 is also in c, from 60 to 70: with a read as 0, the later sibling b comes
    // ahead of a, and c at -1 is last. For the edges a spans 10 to 100, so 100 hits while 101 and
    // 9 miss.
    runScenarios({
        {"two overlapping swallowing nodes: only the one drawn later",
         "a = mk('a', scene, 0, 0, 100, 100) b = mk('b', scene, 50, 50, 100, 100)", "b 0 75 75; m 0 80 80; e 0 80 80",
         "b cap began 75,75; b tgt began 75,75; b cap moved 80,80; b tgt moved 80,80; b cap ended 80,80; "
         "b tgt ended 80,80"},
        {"an upper node that does not swallow: both, the upper first, for every step",
         "a = mk('a', scene, 0, 0, 100, 100) b = mk('b', scene, 50, 50, 100, 100) b:setTouchSwallowEnabled(false)",
         "b 0 75 75; m 0 80 80; e 0 80 80",
         "b cap began 75,75; b tgt began 75,75; a cap began 75,75; a tgt began 75,75; "
         "b cap moved 80,80; b tgt moved 80,80; a cap moved 80,80; a tgt moved 80,80; "
         "b cap ended 80,80; b tgt ended 80,80; a cap ended 80,80; a tgt ended 80,80"},
        {"a higher global Z is drawn later whatever the tree order",
         "a = mk('a', scene, 0, 0, 100, 100) b = mk('b', scene, 50, 50, 100, 100) a:setGlobalZOrder(1)",
         "b 0 75 75; e 0 75 75", "a cap began 75,75; a tgt began 75,75; a cap ended 75,75; a tgt ended 75,75"},
        {"a global Z that is not a number orders as 0",
         "a = mk('a', scene, 0, 0, 100, 100) b = mk('b', scene, 50, 50, 100, 100) a:setGlobalZOrder(0/0) "
         "c = mk('c', scene, 60, 60, 10, 10) c:setGlobalZOrder(-1)",
         "b 0 65 65; e 0 65 65", "b cap began 65,65; b tgt began 65,65; b cap ended 65,65; b tgt ended 65,65"},
        {"a mode other than 0 delivers one touch at a time",
         "a = mk('a', scene, 0, 0, 100, 100) a:setTouchMode(7)", "b 0 10 10 1 20 20; e 0 10 10 1 20 20",
         "a cap began 10,10; a tgt began 10,10; a cap ended 10,10; a tgt ended 10,10"},
        {"a child of negative local Z is drawn before its parent",
         "q = mk('q', scene, 0, 0, 100, 100) c = mk('c', q, 0, 0, 50, 50, -1)", "b 0 10 10; e 0 10 10",
         "q cap began 10,10; q tgt began 10,10; q cap ended 10,10; q tgt ended 10,10"},
        {"a child of positive local Z is drawn after its parent and captured through it",
         "q = mk('q', scene, 0, 0, 100, 100) c = mk('c', q, 0, 0, 50, 50, 1)", "b 0 10 10; e 0 10 10",
         "q cap began 10,10; c cap began 10,10; c tgt began 10,10; q cap ended 10,10; c cap ended 10,10; "
         "c tgt ended 10,10"},
        {"parent and child both hit, neither swallowing: the parent captures twice",
         "p = mk('p', scene, 0, 0, 100, 100) p:setTouchSwallowEnabled(false) "
         "c = mk('c', p, 10, 10, 20, 20) c:setTouchSwallowEnabled(false)",
         "b 0 15 15; e 0 15 15",
         "p cap began 15,15; c cap began 15,15; c tgt began 15,15; p cap began 15,15; p tgt began 15,15; "
         "p cap ended 15,15; c cap ended 15,15; c tgt ended 15,15; p cap ended 15,15; p tgt ended 15,15"},
        {"an ancestor without touch of its own still captures",
         "p = kt.Node:create() p:setName('p') scene:addChild(p) p:setTouchSwallowEnabled(true) "
         "c = mk('c', p, 10, 10, 20, 20)",
         "b 0 15 15; e 0 15 15",
         "p cap began 15,15; c cap began 15,15; c tgt began 15,15; p cap ended 15,15; c cap ended 15,15; "
         "c tgt ended 15,15"},
        {"a refusing capture of the parent blocks the child and the parent in one-touch mode",
         "p = mk('p', scene, 0, 0, 100, 100) c = mk('c', p, 10, 10, 20, 20) "
         "reply.p = function(ev) return ev.phase ~= 'capturing' end",
         "b 0 15 15; m 0 16 16; e 0 16 16", "p cap began 15,15; p cap began 15,15"},
        {"the same refusal changes nothing in all-touches mode",
         "p = mk('p', scene, 0, 0, 100, 100) c = mk('c', p, 10, 10, 20, 20) c:setTouchMode(0) "
         "reply.p = function(ev) return ev.phase ~= 'capturing' end",
         "b 0 15 15; e 0 16 16",
         "p cap began [0]; c cap began [0]; c tgt began [0]; p cap ended [0]; c cap ended [0]; c tgt ended [0]"},
        {"a target's own refusing began still makes it a target",
         "a = mk('a', scene, 0, 0, 100, 100) reply.a = function(ev) return ev.phase == 'capturing' end",
         "b 0 10 10; m 0 11 11; e 0 11 11",
         "a cap began 10,10; a tgt began 10,10; a cap moved 11,11; a tgt moved 11,11; a cap ended 11,11; "
         "a tgt ended 11,11"},
        {"capture off on the parent: neither it nor the child is a target",
         "p = mk('p', scene, 0, 0, 100, 100) c = mk('c', p, 10, 10, 20, 20) p:setTouchCaptureEnabled(false)",
         "b 0 15 15; e 0 15 15", ""},
        {"an invisible parent hides the child too",
         "p = mk('p', scene, 0, 0, 100, 100) c = mk('c', p, 10, 10, 20, 20) p:setVisible(false)",
         "b 0 15 15; e 0 15 15", ""},
        {"an invisible child is not hit and leaves the parent's box",
         "p = mk('p', scene, 0, 0, 100, 100) c = mk('c', p, 150, 150, 20, 20) c:setVisible(false)",
         "b 0 160 160; e 0 160 160; b 0 15 15; e 0 15 15",
         "p cap began 15,15; p tgt began 15,15; p cap ended 15,15; p tgt ended 15,15"},
        {"a node outside the running scene", "x = mk('x', false, 0, 0, 100, 100):retain()",
         "b 0 15 15; e 0 15 15; b 0 15 15; e 0 15 15", "", "x:release()"},
        {"the box includes its edges", "a = mk('a', scene, 10, 10, 90, 90)",
         "b 0 100 100; e 0 100 100; b 0 101 50; e 0 101 50; b 0 9 50; e 0 9 50",
         "a cap began 100,100; a tgt began 100,100; a cap ended 100,100; a tgt ended 100,100"},
    });
}

// A one-touch target hears about the finger it follows and no other, while a target in mode 0 gets
// the list of touches that a step brings. Targets are chosen when a gesture starts: a finger that
// joins later reaches the existing targets and does not search for new ones.
TEST_F(LuaNodeTouchDispatchTest, FingersOfAGesture)
{
    // In the first case finger 0 at 150, 150 misses a, finger 1 at 20, 20 hits and is followed,
    // and finger 2 is ignored though it hits too. In the last case finger 1 is cancelled outside
    // a: nothing is delivered, a is dropped, and finger 1 coming down at 30, 30 finds it anew. The
    // final lift of finger 0 then has no target. In mode 0 a finger that leaves others behind
    // gives removed, and the last one gives ended.
    runScenarios({
        {"one-touch mode follows the first finger of the event that hits",
         "a = mk('a', scene, 0, 0, 100, 100)",
         "b 0 150 150 1 20 20 2 30 30; m 0 151 151 1 21 21 2 31 31; e 0 151 151 1 21 21 2 31 31",
         "a cap began 20,20; a tgt began 20,20; a cap moved 21,21; a tgt moved 21,21; a cap ended 21,21; "
         "a tgt ended 21,21"},
        {"a second finger: nothing for a one-touch target, and no new target",
         "a = mk('a', scene, 0, 0, 100, 100) b = mk('b', scene, 150, 150, 50, 50)",
         "b 0 10 10; b 1 160 160; m 1 161 161; e 1 161 161; m 0 12 12; e 0 12 12",
         "a cap began 10,10; a tgt began 10,10; a cap moved 12,12; a tgt moved 12,12; a cap ended 12,12; "
         "a tgt ended 12,12"},
        {"all-touches mode: added, moved, removed and ended with the touches of each step",
         "a = mk('a', scene, 0, 0, 100, 100) a:setTouchMode(0)",
         "b 0 10 10; b 1 200 200; m 0 11 11 1 201 201; e 1 201 201; e 0 11 11",
         "a cap began [0]; a tgt began [0]; a cap added [1]; a tgt added [1]; a cap moved [0,1]; "
         "a tgt moved [0,1]; a cap removed [1]; a tgt removed [1]; a cap ended [0]; a tgt ended [0]"},
        {"lifting the finger a one-touch target follows ends it; the other target stays",
         "b = mk('b', scene, 0, 0, 100, 100) b:setTouchMode(0) "
         "a = mk('a', scene, 0, 0, 100, 100) a:setTouchSwallowEnabled(false)",
         "b 0 10 10 1 20 20; e 0 10 10; m 1 21 21; e 1 21 21",
         "a cap began 10,10; a tgt began 10,10; b cap began [0,1]; b tgt began [0,1]; "
         "a cap ended 10,10; a tgt ended 10,10; b cap removed [0]; b tgt removed [0]; "
         "b cap moved [1]; b tgt moved [1]; b cap ended [1]; b tgt ended [1]"},
        {"the last finger ends a one-touch target only when it is the one followed",
         "a = mk('a', scene, 0, 0, 100, 100)", "b 0 10 10; b 1 20 20; e 0 10 10 1 20 20",
         "a cap began 10,10; a tgt began 10,10; a cap ended 10,10; a tgt ended 10,10"},
        {"a cancel ends the gesture; the next began searches anew",
         "a = mk('a', scene, 0, 0, 100, 100)", "b 0 10 10; c 0 10 10; b 0 20 20; e 0 20 20",
         "a cap began 10,10; a tgt began 10,10; a cap cancelled 10,10; a tgt cancelled 10,10; "
         "a cap began 20,20; a tgt began 20,20; a cap ended 20,20; a tgt ended 20,20"},
        {"a cancel of another finger drops the target that received nothing",
         "a = mk('a', scene, 0, 0, 100, 100)",
         "b 0 10 10; b 1 200 200; c 1 200 200; b 1 30 30; e 1 30 30; e 0 10 10",
         "a cap began 10,10; a tgt began 10,10; a cap began 30,30; a tgt began 30,30; a cap ended 30,30; "
         "a tgt ended 30,30"},
    });
}

// Handlers that change the touchable nodes while a step is delivered: a
// destroyed node is never called again, removals wait for the end of the
// step, and new registrations count from the next gesture on.
TEST_F(LuaNodeTouchDispatchTest, HandlersChangingNodesDuringDelivery)
{
    // when(name, phase, step, f): f(node) runs once, at that call of the named node.
    ASSERT_EQ("", lua->run(R"lua(
        function when(name, phase, step, f)
            local done = false
            reply[name] = function(ev, node)
                if not done and ev.phase == phase and ev.name == step then done = true f(node) end
                return true
            end
        end
    )lua"));
    // when sets done before it calls f, so a handler that causes further calls does not run f
    // twice. A node that is gone or has lost its settings hears nothing more, while a switched
    // mode leaves the running gesture as it is. The node o is not touched; it keeps the manager
    // alive when a switches itself off, so a still gets moved and ended. Without such a second
    // node the listener leaves and a hears nothing after began.
    runScenarios({
        {"a node destroyed in its own began receives nothing further",
         "a = mk('a', scene, 0, 0, 100, 100) when('a', 'targeting', 'began', function(n) n:removeFromParent() end)",
         "b 0 10 10; m 0 11 11; e 0 11 11", "a cap began 10,10; a tgt began 10,10"},
        {"a node taken out of the scene in its own began is dropped from the gesture",
         "a = mk('a', scene, 0, 0, 100, 100):retain() "
         "when('a', 'targeting', 'began', function(n) n:removeFromParent() end)",
         "b 0 10 10; m 0 11 11; e 0 11 11", "a cap began 10,10; a tgt began 10,10", "a:release()"},
        {"a node destroyed in its own capture gets no target call",
         "a = mk('a', scene, 0, 0, 100, 100) when('a', 'capturing', 'began', function(n) n:removeFromParent() end)",
         "b 0 10 10; e 0 10 10", "a cap began 10,10"},
        {"an upper target destroys the lower node before its turn in the search",
         "a = mk('a', scene, 0, 0, 100, 100) b = mk('b', scene, 50, 50, 100, 100) b:setTouchSwallowEnabled(false) "
         "when('b', 'targeting', 'began', function() a:removeFromParent() end)",
         "b 0 75 75; m 0 76 76; e 0 76 76",
         "b cap began 75,75; b tgt began 75,75; b cap moved 76,76; b tgt moved 76,76; b cap ended 76,76; "
         "b tgt ended 76,76"},
        {"a target destroys a later target of the same step",
         "a = mk('a', scene, 0, 0, 100, 100) b = mk('b', scene, 50, 50, 100, 100) b:setTouchSwallowEnabled(false) "
         "when('b', 'targeting', 'moved', function() a:removeFromParent() end)",
         "b 0 75 75; m 0 76 76; e 0 76 76",
         "b cap began 75,75; b tgt began 75,75; a cap began 75,75; a tgt began 75,75; b cap moved 76,76; "
         "b tgt moved 76,76; b cap ended 76,76; b tgt ended 76,76"},
        {"the child's capture destroys the parent and with it the child",
         "p = mk('p', scene, 0, 0, 100, 100) c = mk('c', p, 10, 10, 20, 20) "
         "when('c', 'capturing', 'began', function() p:removeFromParent() end)",
         "b 0 15 15; e 0 15 15", "p cap began 15,15; c cap began 15,15"},
        {"the parent's capture destroys the child: the parent is still searched",
         "p = mk('p', scene, 0, 0, 100, 100) c = mk('c', p, 10, 10, 20, 20) "
         "when('p', 'capturing', 'began', function() c:removeFromParent() end)",
         "b 0 15 15; e 0 15 15",
         "p cap began 15,15; p cap began 15,15; p tgt began 15,15; p cap ended 15,15; p tgt ended 15,15"},
        {"a node switching its touch off in began finishes the gesture, then is off",
         "a = mk('a', scene, 0, 0, 100, 100) o = mk('o', scene, 200, 200, 10, 10) "
         "when('a', 'targeting', 'began', function(n) n:setTouchEnabled(false) end)",
         "b 0 10 10; m 0 11 11; e 0 11 11; b 0 10 10; e 0 10 10",
         "a cap began 10,10; a tgt began 10,10; a cap moved 11,11; a tgt moved 11,11; a cap ended 11,11; "
         "a tgt ended 11,11"},
        {"the only node switching its touch off takes the listener with it",
         "a = mk('a', scene, 0, 0, 100, 100) "
         "when('a', 'targeting', 'began', function(n) n:setTouchEnabled(false) end)",
         "b 0 10 10; m 0 11 11; e 0 11 11", "a cap began 10,10; a tgt began 10,10"},
        {"a node enabled in a handler takes part from the next gesture",
         "a = mk('a', scene, 0, 0, 100, 100) "
         "when('a', 'targeting', 'began', function() mk('n', scene, 0, 0, 100, 100) end)",
         "b 0 10 10; e 0 10 10; b 0 10 10; e 0 10 10",
         "a cap began 10,10; a tgt began 10,10; a cap ended 10,10; a tgt ended 10,10; n cap began 10,10; "
         "n tgt began 10,10; n cap ended 10,10; n tgt ended 10,10"},
        {"removeTouchEvent in a step: nothing further for that gesture",
         "a = mk('a', scene, 0, 0, 100, 100) when('a', 'targeting', 'moved', function(n) n:removeTouchEvent() end)",
         "b 0 10 10; m 0 11 11; m 0 12 12; e 0 12 12",
         "a cap began 10,10; a tgt began 10,10; a cap moved 11,11; a tgt moved 11,11"},
        {"new settings made in a handler keep the node's place in the draw order",
         "b = mk('b', scene, 0, 0, 100, 100) a = mk('a', scene, 0, 0, 100, 100) "
         "when('a', 'targeting', 'began', function(n) n:removeTouchEvent() n:setTouchEnabled(true) end)",
         "b 0 10 10; e 0 10 10; b 0 10 10; e 0 10 10",
         "a cap began 10,10; a tgt began 10,10; a cap began 10,10; a tgt began 10,10; a cap ended 10,10; "
         "a tgt ended 10,10"},
        {"a mode change during a gesture counts from the next",
         "a = mk('a', scene, 0, 0, 100, 100) when('a', 'targeting', 'began', function(n) n:setTouchMode(0) end)",
         "b 0 10 10; e 0 10 10; b 0 10 10; e 0 10 10",
         "a cap began 10,10; a tgt began 10,10; a cap ended 10,10; a tgt ended 10,10; a cap began [0]; "
         "a tgt began [0]; a cap ended [0]; a tgt ended [0]"},
        {"touch switched off and on again in a handler stays on",
         "a = mk('a', scene, 0, 0, 100, 100) "
         "when('a', 'capturing', 'began', function(n) n:setTouchEnabled(false) n:setTouchEnabled(true) end)",
         "b 0 10 10; e 0 10 10; b 0 10 10; e 0 10 10",
         "a cap began 10,10; a tgt began 10,10; a cap ended 10,10; a tgt ended 10,10; a cap began 10,10; "
         "a tgt began 10,10; a cap ended 10,10; a tgt ended 10,10"},
    });
}

// Switched off by its own handler, the last touchable node takes the
// manager and its listener away; switching it on again installs a new
// listener that serves the next gesture.
TEST_F(LuaNodeTouchDispatchTest, TheListenerLeavesWithTheLastNodeAndComesBack)
{
    // The node switches itself off in the targeting call, which comes after the capturing one, so
    // both calls of began are still logged.
    ASSERT_EQ("", lua->run(R"lua(
        a = mk('a', scene, 0, 0, 100, 100)
        reply.a = function(ev, n) if ev.phase == 'targeting' then n:setTouchEnabled(false) end return true end
    )lua"));
    // mk has enabled a node, so the manager exists by now. The extra retain keeps the listener
    // readable after the manager has let go of it, and the release below gives it back.
    EventListenerTouchAllAtOnce* first = LuaTouchEventManager::getInstance()->getTouchesListener();
    first->retain();
    touch("b 0 10 10");
    EXPECT_EQ("a cap began 10,10; a tgt began 10,10", heard());
    EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists());
    EXPECT_FALSE(test::ListenerPeer::isRegistered(first));
    first->release();

    // The reply is cleared first, or the next began would switch the node off again.
    ASSERT_EQ("", lua->run("reply.a = nil a:setTouchEnabled(true)"));
    LuaTouchEventManager* manager = LuaTouchEventManager::getInstanceIfExists();
    ASSERT_NE(nullptr, manager);
    EventListenerTouchAllAtOnce* second = manager->getTouchesListener();
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(test::ListenerPeer::isRegistered(second));
    EXPECT_EQ(LuaTouchEventManager::kListenerPriority, test::ListenerPeer::fixedPriority(second));
    // The finger that began before the new listener ends without a target.
    touch("m 0 11 11; e 0 11 11; b 0 20 20; e 0 20 20");
    EXPECT_EQ("a cap began 20,20; a tgt began 20,20; a cap ended 20,20; a tgt ended 20,20", heard());
}

TEST_F(LuaNodeTouchDispatchTest, NodesOutlivingTheScriptEngineKeepNoSettings)
{
    // Made from C++ and held by a reference of its own, so it is still there once the scene and
    // the engine are gone.
    Node* node = Node::create();
    node->retain();
    global<Node>("scene", "kt.Node")->addChild(node);
    // The true asks for settings to be made, as the node has none yet. Enabling touch on them
    // brings up the touch manager, which the next line checks.
    LuaNodeManager::getInstance()->getLuaNodeByNode(node, true)->setLuaTouchEnabled(true);
    ASSERT_NE(nullptr, LuaTouchEventManager::getInstanceIfExists());
    // This needs the state that the next statement closes, so the script's hold on the scene is
    // given up first. TearDown then finds lua null and skips its own Lua part.
    ASSERT_EQ("", lua->run("scene:release()"));
    lua.reset();
    // Both managers go with the engine although a node with touch enabled lives on.
    EXPECT_EQ(nullptr, LuaNodeManager::getInstanceIfExists());
    EXPECT_EQ(nullptr, LuaTouchEventManager::getInstanceIfExists());
    node->removeFromParent();
    node->release(); // no engine to tell, and nothing is left that points at it
}

// The answers a script may give to a capture began, and the tables it is handed.
TEST_F(LuaNodeTouchDispatchTest, AnswersAndEventTables)
{
    // The view is not used in this test; the settings object is called directly. Pushing the node
    // gives it a Lua object, without which the dispatcher is not called, as the checks on unseen
    // further down show.
    Node* node = Node::create();
    node->setName("n");
    object_to_luaval<Node>(lua->state(), "kt.Node", node);
    lua_setglobal(lua->state(), "n");
    LuaEventNode* settings = LuaNodeManager::getInstance()->getLuaNodeByNode(node, true);
    ASSERT_NE(nullptr, settings);
    Touch* touch = new Touch();
    // The first call puts the finger at 10, 20; the second moves it to 12, 26 and turns the
    // earlier place into the previous one. These are the prevX, prevY, x and y expected below.
    touch->setTouchInfo(3, 10, 20);
    touch->setTouchInfo(3, 12, 26);
    const std::vector<Touch*> touches = {touch};

    struct Answer
    {
        const char* value;
        bool accepted;
    };
    // Accepted are true and a number, or a string that reads as one, whose whole part is 1: 1.9
    // counts as 1, while 2 and 0 do not. A table, nil, the text 'x' and an error in the function
    // count as a refusal.
    const std::vector<Answer> answers = {
        {"true", true},
        {"1", true},
        {"'1'", true},
        {"1.9", true},
        {"false", false},
        {"nil", false},
        {"'x'", false},
        {"2", false},
        {"0", false},
        {"-1", false},
        {"{}", false},
        {"error('no')", false},
    };
    for (const Answer& a : answers) {
        ASSERT_EQ("", lua->run(std::string("reply.n = function() return ") + a.value + " end"));
        // Taken before the four calls and compared after them, so a value left on the stack shows
        // even when the function raised an error.
        const int top = lua_gettop(lua->state());
        // The one-touch and the list form read the answer by the same rule, and so does moved in
        // the target phase. Began in the target phase gives true whatever the answer, which is why
        // a target that refuses its own began stays a target in the scenarios.
        EXPECT_EQ(a.accepted, settings->ktTouchCaptureBegan(touch, settings)) << a.value;
        EXPECT_EQ(a.accepted, settings->ktTouchesCaptureBegan(touches, settings)) << a.value;
        EXPECT_EQ(a.accepted, settings->ktTouchMoved(touch, nullptr)) << a.value;
        EXPECT_TRUE(settings->ktTouchBegan(touch, nullptr)) << "whatever the script answers: " << a.value;
        EXPECT_EQ(top, lua_gettop(lua->state())) << a.value;
    }

    // The tables exactly: keys sorted, strings quoted.
    ASSERT_EQ("", lua->run(R"lua(
        function dump(v)
            if type(v) == 'string' then return '"' .. v .. '"' end
            if type(v) ~= 'table' then return tostring(v) end
            local keys = {}
            for k in pairs(v) do keys[#keys + 1] = k end
            table.sort(keys)
            local parts = {}
            for _, k in ipairs(keys) do parts[#parts + 1] = k .. '=' .. dump(v[k]) end
            return '{' .. table.concat(parts, ',') .. '}'
        end
        tables = {}
        reply.n = function(ev) tables[#tables + 1] = dump(ev) return true end
    )lua"));
    // The loop above logged its own calls; they are cleared because the log is compared once more
    // below.
    ASSERT_EQ("", lua->run("calls = {}"));
    EXPECT_TRUE(settings->ktTouchCaptureCancelled(touch, settings));
    EXPECT_TRUE(settings->ktTouchesRemoved(touches, nullptr));
    EXPECT_TRUE(settings->ktTouchesCaptureAdded({}, settings));
    // The tables carry y from the bottom, while the touch was set with y from the top. With a
    // height of 100, 20 and 26 would become 80 and 74.
    const float h = GLTestContext::kHeight;
    std::ostringstream expected;
    // dump sorts the keys, so the text does not depend on the order in which pairs visits them. A
    // one-touch table holds the position itself, a list nests it under points by finger id, and an
    // empty list still has an empty points table.
    expected << "{mode=1,name=\"cancelled\",phase=\"capturing\",prevX=10,prevY=" << h - 20 << ",x=12,y=" << h - 26
             << "} {mode=0,name=\"removed\",phase=\"targeting\",points={3={id=\"3\",prevX=10,prevY=" << h - 20
             << ",x=12,y=" << h - 26 << "}}} {mode=0,name=\"added\",phase=\"capturing\",points={}}";
    EXPECT_EQ(expected.str(), lua->eval("table.concat(tables, ' ')"));
    // The key of a point and its "id" are both the decimal text.
    ASSERT_EQ("", lua->run("reply.n = function(ev) local k, p = next(ev.points) idTypes = type(k) .. ' ' .. "
                           "type(p.id) .. ' ' .. k end"));
    settings->ktTouchesEnded(touches, nullptr);
    EXPECT_EQ("string string 3", lua->eval("idTypes"));
    // One entry for each of the four direct calls made since the log was cleared.
    EXPECT_EQ("n cap cancelled 12," + std::to_string(GLTestContext::kHeight - 26) + "; n tgt removed [3]; n cap added []; n tgt ended [3]",
              heard());

    // No dispatcher function, or no box for the node: nothing is called, every answer is false but began's.
    ASSERT_EQ("", lua->run("rawset(kt.Node, 'EventDispatcher', nil)"));
    // With the field gone the capture is refused, while began in the target phase still gives
    // true, so that answer does not depend on a script being there.
    EXPECT_FALSE(settings->ktTouchCaptureBegan(touch, settings));
    EXPECT_TRUE(settings->ktTouchBegan(touch, nullptr));
    // This node is not handed to Lua, so there is no Lua object that the dispatcher could be
    // given.
    Node* unseen = Node::create();
    LuaEventNode* unseenSettings = LuaNodeManager::getInstance()->getLuaNodeByNode(unseen, true);
    // Puts the dispatcher back along with an empty reply table. It would now answer true, so the
    // false results below show that it was not called.
    ASSERT_EQ("", lua->run(kRecorder));
    EXPECT_FALSE(unseenSettings->ktTouchCaptureBegan(touch, unseenSettings));
    EXPECT_FALSE(unseenSettings->ktTouchesEnded(touches, nullptr));
    EXPECT_TRUE(unseenSettings->ktTouchBegan(touch, nullptr));
    EXPECT_EQ("", heard());
    // Codes out of range call nothing.
    EXPECT_FALSE(settings->executeScriptTouchHandler(4, touch, LuaEventNode::kTargetPhase));
    EXPECT_FALSE(settings->executeScriptTouchHandler(-1, touches, LuaEventNode::kTargetPhase));
    EXPECT_FALSE(settings->executeScriptTouchHandler(6, touches, LuaEventNode::kCapturePhase));
    EXPECT_FALSE(settings->executeScriptTouchHandler(0, static_cast<Touch*>(nullptr), LuaEventNode::kCapturePhase));
    EXPECT_EQ("", heard());
    // A detached node calls nothing.
    settings->retain();
    // The settings were retained just before, so they can still be asked after the node has lost
    // them; the release below ends that.
    removeLuaTouchNode(node);
    EXPECT_FALSE(settings->ktTouchCaptureBegan(touch, settings));
    EXPECT_EQ("", heard());
    settings->release();
    // unseen is removed too, so that its settings do not keep the node manager alive when TearDown
    // looks.
    removeLuaTouchNode(unseen);
    touch->release();
}

} // namespace
} // namespace kite
