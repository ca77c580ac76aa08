// A layer's touch, keypad and accelerometer handlers driven through the
// running scene: touches injected through the view (one and two fingers),
// keys and acceleration through the dispatcher; the modes, priorities and
// swallowing of the touch listener, switching off, and layers that leave the
// scene or are destroyed.

#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Layer.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/legacy/ktDictionary.h"
#include "kite/platform/Device.h"
#include "kite/platform/linux/DeviceLinux.h"
#include "tests/scripting/lua/LuaEventTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace kite;
using test::LuaCase;

namespace {

// note(...) records one line of what the handlers saw; heard() takes them.
// noted is a touch handler; layer is a fresh layer in the running scene.
constexpr char kLayerInputHelpers[] = R"lua(
    notes = {}
    function note(...)
        local parts = {}
        for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
        notes[#notes + 1] = table.concat(parts, " ")
    end
    function heard() local s = table.concat(notes, "; ") notes = {} return s end
    -- The touch handler: notes the event with its coordinates rounded
    -- to whole points (the view's scale leaves fractions), answers claim.
    function rounded(v)
        if type(v) == "table" then
            local r = {}
            for i = 1, #v do r[i] = rounded(v[i]) end
            return r
        end
        return type(v) == "number" and math.floor(v + 0.5) or v
    end
    function noted(name, x, y)
        if y then note(name, rounded(x), rounded(y)) else note(name, rounded(x)) end
        return claim
    end
    layer = kt.Layer:create()
    scene:addChild(layer)
)lua";

class LuaLayerInputBindingsTest : public test::LuaEventFixture
{
protected:
    void SetUp() override
    {
        test::LuaEventFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua->run(kLayerInputHelpers));
    }

    void TearDown() override
    {
        // The device's accelerometer is one for the process.
        Device::setAccelerometerEnabled(false);
        test::LuaEventFixture::TearDown();
    }

    void expectCases(const std::vector<LuaCase>& cases)
    {
        for (const LuaCase& c : cases) {
            const std::string got = lua->eval(std::string("probe([==[") + c.code + "]==])");
            if (c.expected.rfind("error: ", 0) == 0) {
                const std::string end = c.expected.substr(7);
                EXPECT_TRUE(got.size() >= end.size() && got.compare(got.size() - end.size(), end.size(), end) == 0)
                    << c.code << "\n  gave: [" << got << "]\n  wanted the end: [" << end << "]";
            } else {
                EXPECT_EQ(c.expected, got) << c.code;
            }
        }
    }

    // Fingers put on the view (y down), each moved one point right, lifted.
    void touch(const std::vector<std::pair<float, float>>& points)
    {
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
        for (const auto& point : points) {
            ids.push_back(static_cast<intptr_t>(ids.size() + 1));
            xs.push_back(point.first);
            ys.push_back(point.second);
        }
        const int n = static_cast<int>(points.size());
        view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data());
        for (float& x : xs)
            x += 1;
        view->handleTouchesMove(n, ids.data(), xs.data(), ys.data());
        view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data());
    }

    static void pressKey(int code)
    {
        EventKeyboard down(static_cast<EventKeyboard::KeyCode>(code), true);
        EventKeyboard up(static_cast<EventKeyboard::KeyCode>(code), false);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&down);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&up);
    }

    static void accelerate(double x, double y, double z, double timestamp)
    {
        Acceleration sample;
        sample.x = x;
        sample.y = y;
        sample.z = z;
        sample.timestamp = timestamp;
        EventAcceleration event(sample);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    // Runs each setup, then one finger: what the handlers heard.
    void expectTapsHeard(const std::vector<std::pair<const char*, std::string>>& cases)
    {
        for (const auto& c : cases) {
            ASSERT_EQ("", lua->run(c.first)) << c.first;
            touch({{10, 20}});
            EXPECT_EQ(c.second, lua->eval("heard()")) << c.first;
        }
    }

    // One finger, a key and an acceleration sample: what the handlers heard.
    std::string everyInput()
    {
        touch({{10, 20}});
        pressKey(7);
        accelerate(0.5, 0, 0, 1);
        return lua->eval("heard()");
    }
};

TEST_F(LuaLayerInputBindingsTest, SettingsAnswerAsStoredAndMisusesAreRefused)
{
    expectCases({
        // A fresh layer has no settings: the getters return no value at all.
        {"return {select('#', layer:getTouchMode()), select('#', layer:isTouchEnabled()), "
         "select('#', layer:isSwallowsTouches()), select('#', layer:isKeyboardEnabled()), "
         "select('#', layer:isAccelerometerEnabled())}",
         "{0,0,0,0,0}"},
        // Registering the touch handler alone: one at a time, swallowing, not enabled.
        {"layer:registerScriptTouchHandler(noted) return {layer:getTouchMode(), layer:isSwallowsTouches(), "
         "layer:isTouchEnabled(), layer:isKeyboardEnabled()}",
         "{1,true,false,false}"},
        {"layer:registerScriptTouchHandler(noted, true, 0, false) return {layer:getTouchMode(), layer:isSwallowsTouches()}",
         "{0,false}"},
        // Modes are truncated numbers; anything but a number reads as 0.
        {"layer:setTouchMode(2.9) return layer:getTouchMode()", "2"},
        {"layer:setTouchMode(-1.5) return layer:getTouchMode()", "-1"},
        {"layer:setTouchMode('x') return layer:getTouchMode()", "0"},
        {"layer:setTouchMode(1e300) return layer:getTouchMode()", "2147483647"},
        {"layer:setTouchMode(0/0) return layer:getTouchMode()", "0"},
        {"layer:setSwallowsTouches(1) return layer:isSwallowsTouches()", "true"},
        {"layer:setSwallowsTouches(nil) return layer:isSwallowsTouches()", "false"},
        {"layer:setTouchEnabled(true) return layer:isTouchEnabled()", "true"},
        {"layer:setKeyboardEnabled(true) return {layer:isKeyboardEnabled(), layer:isAccelerometerEnabled()}",
         "{true,false}"},
        // Unregistering leaves the flags as they were.
        {"layer:unregisterScriptTouchHandler() layer:unregisterScriptKeypadHandler() "
         "return {layer:isTouchEnabled(), layer:isKeyboardEnabled()}",
         "{true,true}"},
        // A layer color is a layer.
        {"local c = kt.LayerColor:create() c:setKeyboardEnabled(true) return c:isKeyboardEnabled()", "true"},

        {"layer:registerScriptTouchHandler()",
         "error: kt.Layer:registerScriptTouchHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:registerScriptTouchHandler(noted, true, 0, true, 1)",
         "error: kt.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1\n"},
        {"layer:unregisterScriptTouchHandler(noted)",
         "error: kt.Layer:unregisterScriptTouchHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:registerScriptKeypadHandler()",
         "error: kt.Layer:registerScriptKeypadHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:unregisterScriptKeypadHandler(1)",
         "error: kt.Layer:unregisterScriptKeypadHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:registerScriptAccelerateHandler(noted, 1)",
         "error: kt.Layer:registerScriptAccelerateHandler has wrong number of arguments: 2, was expecting 1\n"},
        {"layer:unregisterScriptAccelerateHandler(1)",
         "error: kt.Layer:unregisterScriptAccelerateHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setTouchEnabled()", "error: kt.Layer:setTouchEnabled has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:isTouchEnabled(1)", "error: kt.Layer:isTouchEnabled has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setTouchMode(1, 2)", "error: kt.Layer:setTouchMode has wrong number of arguments: 2, was expecting 1\n"},
        {"layer:getTouchMode(1)", "error: kt.Layer:getTouchMode has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setSwallowsTouches()",
         "error: kt.Layer:setSwallowsTouches has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:isSwallowsTouches(1)",
         "error: kt.Layer:isSwallowsTouches has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setKeyboardEnabled()",
         "error: kt.Layer:setKeyboardEnabled has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:isKeyboardEnabled(1)",
         "error: kt.Layer:isKeyboardEnabled has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setAccelerometerEnabled()",
         "error: kt.Layer:setAccelerometerEnabled has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:isAccelerometerEnabled(1)",
         "error: kt.Layer:isAccelerometerEnabled has wrong number of arguments: 1, was expecting 0\n"},
        {"layer:setAccelerometerInterval()",
         "error: kt.Layer:setAccelerometerInterval has wrong number of arguments: 0, was expecting 1\n"},
        // Receivers that are no layer are refused before anything is read.
        {"layer.setTouchEnabled(kt.Node:create(), true)", "error: invalid 'self' in function 'kt.Layer:setTouchEnabled'"},
        {"layer.isTouchEnabled(nil)", "error: invalid 'self' in function 'kt.Layer:isTouchEnabled'"},
        {"layer.registerScriptKeypadHandler(kt.Sprite:create(), noted)",
         "error: invalid 'self' in function 'kt.Layer:registerScriptKeypadHandler'"},
        // A user object a script set is its own: it is never read as settings,
        // and settings cannot be kept beside it.
        {"local l = kt.Layer:create() l:setUserObject(kt.Node:create()) return select('#', l:isTouchEnabled())", "0"},
        {"local l = kt.Layer:create() l:setUserObject(kt.Node:create()) l:setTouchEnabled(true)",
         "error: kt.Layer:setTouchEnabled: the layer's user object is not its input settings"},
        {"local l = kt.Layer:create() l:setUserObject(kt.Node:create()) l:registerScriptTouchHandler(noted)",
         "error: kt.Layer:registerScriptTouchHandler: the layer's user object is not its input settings"},
    });
    EXPECT_EQ(0, lua_gettop(lua->state()));
}

TEST_F(LuaLayerInputBindingsTest, OneTouchAtATimeIsClaimedAndSwallowedAsTheHandlerAndFlagsSay)
{
    // Below the layer, a listener of the scene that sees every touch it is given.
    ASSERT_EQ("", lua->run(R"lua(
        below = kt.EventListenerTouchOneByOne:create()
        below:registerScriptHandler(function() note("below") return false end, 40)
        disp:addEventListenerWithSceneGraphPriority(below, scene)
        layer:registerScriptTouchHandler(noted)
    )lua"));
    // Registering does not enable.
    touch({{10, 20}});
    EXPECT_EQ("below", lua->eval("heard()"));

    expectTapsHeard({
        // Not claimed: the phases after "began" do not come, the touch goes on.
        {"claim = false layer:setTouchEnabled(true)", "began 10 236; below"},
        {"claim = true", "began 10 236; moved 11 236; ended 11 236"},
        // Claimed without swallowing: the listener below sees it too.
        {"layer:setSwallowsTouches(false)", "began 10 236; below; moved 11 236; ended 11 236"},
        // A handler that answers a number claims with anything but 0.
        {"layer:setSwallowsTouches(true) claim = 0", "began 10 236; below"},
        {"claim = 2", "began 10 236; moved 11 236; ended 11 236"},
        // Switched off, or without handler: nothing of the layer, nothing claimed.
        {"layer:setTouchEnabled(false)", "below"},
        {"layer:setTouchEnabled(true) layer:unregisterScriptTouchHandler()", "below"},
        {"layer:registerScriptTouchHandler(noted) layer:setTouchEnabled(true)",
         "began 10 236; moved 11 236; ended 11 236"},
        {"layer:registerScriptTouchHandler(function() return true end)", ""},
    });
    ASSERT_EQ("", lua->run("disp:removeEventListener(below)"));
}

TEST_F(LuaLayerInputBindingsTest, AllTouchesAtOnceArriveAsOneFlatArray)
{
    // Enabled without any settings: all touches at once, in the layer's place.
    ASSERT_EQ("", lua->run(R"lua(
        layer:setTouchEnabled(true)
        layer:registerScriptTouchHandler(noted, true)
    )lua"));
    touch({{10, 20}, {30, 40}});
    EXPECT_EQ("began {10,236,0,30,216,1}; moved {11,236,0,31,216,1}; ended {11,236,0,31,216,1}",
              lua->eval("heard()"));
    EXPECT_EQ("0", lua->eval("layer:getTouchMode()"));

    // Asking for one touch at a time on an enabled layer replaces its listener at once.
    ASSERT_EQ("", lua->run("claim = true layer:registerScriptTouchHandler(noted, false)"));
    touch({{10, 20}, {30, 40}});
    EXPECT_EQ("began 10 236; began 30 216; moved 11 236; moved 31 216; ended 11 236; ended 31 216",
              lua->eval("heard()"));

    // And back: setTouchMode with the stored mode rebuilds nothing.
    ASSERT_EQ("", lua->run("layer:setTouchMode(0) layer:setTouchMode(0)"));
    touch({{50, 60}});
    EXPECT_EQ("began {50,196,0}; moved {51,196,0}; ended {51,196,0}", lua->eval("heard()"));
}

TEST_F(LuaLayerInputBindingsTest, APriorityOtherThanZeroIsFixedAndZeroIsTheLayersPlace)
{
    // The scene's own listener claims and swallows; the layer sits above the
    // scene in the scene graph, and fixed priorities above 0 come after the graph.
    ASSERT_EQ("", lua->run(R"lua(
        claim = true
        first = kt.EventListenerTouchOneByOne:create()
        first:setSwallowTouches(true)
        first:registerScriptHandler(function() note("scene") return true end, 40)
        disp:addEventListenerWithSceneGraphPriority(first, scene)
    )lua"));
    expectTapsHeard({
        {"layer:registerScriptTouchHandler(noted, false, 0) layer:setTouchEnabled(true)",
         "began 10 236; moved 11 236; ended 11 236"},
        {"layer:registerScriptTouchHandler(noted, false, 5)", "scene"},
        {"layer:registerScriptTouchHandler(noted, false, -5)", "began 10 236; moved 11 236; ended 11 236"},
        {"layer:registerScriptTouchHandler(noted, false, 0.5)", "began 10 236; moved 11 236; ended 11 236"},
    });

    // A fixed-priority layer destroyed while enabled takes its listener out
    // of the dispatcher: only the test's hold on the listener is left.
    ASSERT_EQ("", lua->run("layer:registerScriptTouchHandler(noted, false, -5)"));
    auto* settings = dynamic_cast<__Dictionary*>(global<Layer>("layer", "kt.Layer")->getUserObject());
    ASSERT_NE(nullptr, settings);
    Ref* listener = settings->objectForKey("touchListenerOneByOne");
    ASSERT_NE(nullptr, listener);
    listener->retain();
    ASSERT_EQ("", lua->run("layer:removeFromParent() layer = nil collectgarbage()"));
    frame();
    EXPECT_EQ(1u, listener->getReferenceCount());
    listener->release();
    touch({{10, 20}});
    EXPECT_EQ("scene", lua->eval("heard()"));
    ASSERT_EQ("", lua->run("disp:removeEventListener(first)"));
}

TEST_F(LuaLayerInputBindingsTest, KeysReachTheKeypadHandlerOnceOnRelease)
{
    ASSERT_EQ("", lua->run("layer:registerScriptKeypadHandler(note)"));
    pressKey(7);
    EXPECT_EQ("", lua->eval("heard()")) << "not enabled yet";

    ASSERT_EQ("", lua->run("layer:setKeyboardEnabled(true)"));
    const struct
    {
        int code;
        std::string heard;
    } keys[] = {
        {7, "backClicked"},
        {18, "menuClicked"},
        {6, ""},
        {static_cast<int>(EventKeyboard::KeyCode::KEY_BACK), ""},
    };
    for (const auto& key : keys) {
        pressKey(key.code);
        EXPECT_EQ(key.heard, lua->eval("heard()")) << key.code;
    }

    // Enabling twice keeps one listener; switching off or unregistering stops the calls.
    ASSERT_EQ("", lua->run("layer:setKeyboardEnabled(true)"));
    pressKey(7);
    EXPECT_EQ("backClicked", lua->eval("heard()"));
    ASSERT_EQ("", lua->run("layer:setKeyboardEnabled(false)"));
    pressKey(7);
    EXPECT_EQ("", lua->eval("heard()"));
    ASSERT_EQ("", lua->run("layer:setKeyboardEnabled(true) layer:unregisterScriptKeypadHandler()"));
    pressKey(7);
    EXPECT_EQ("", lua->eval("heard()"));
}

TEST_F(LuaLayerInputBindingsTest, AccelerationReachesTheHandlerAndTheDeviceIsSwitchedForTheWholeGame)
{
    const KTAccelerometerDispatcher::MotionManager& motion = KTAccelerometerDispatcher::sharedAccelerometerDispather()->getMotionManager();
    ASSERT_EQ("", lua->run(R"lua(
        layer:registerScriptAccelerateHandler(note)
        layer:setAccelerometerEnabled(true)
        layer:setAccelerometerInterval(0.25)
    )lua"));
    EXPECT_TRUE(motion.accelerometerActive);
    EXPECT_DOUBLE_EQ(0.25, motion.accelerometerUpdateInterval);
    accelerate(0.25, -0.5, 1, 12.125);
    EXPECT_EQ("0.25 -0.5 1 12.125", lua->eval("heard()"));

    // Another layer switching it off switches off the device for every layer;
    // this layer's listener stays until it is switched off itself.
    ASSERT_EQ("", lua->run("local other = kt.Layer:create() other:setAccelerometerEnabled(false)"));
    EXPECT_FALSE(motion.accelerometerActive);
    EXPECT_EQ("true", lua->eval("layer:isAccelerometerEnabled()"));
    accelerate(0, 0, 1, 13);
    EXPECT_EQ("0 0 1 13", lua->eval("heard()"));

    ASSERT_EQ("", lua->run("layer:setAccelerometerEnabled(false)"));
    accelerate(0, 0, 1, 14);
    EXPECT_EQ("", lua->eval("heard()"));
    ASSERT_EQ("", lua->run("layer:setAccelerometerEnabled(true) layer:unregisterScriptAccelerateHandler()"));
    accelerate(0, 0, 1, 15);
    EXPECT_EQ("", lua->eval("heard()"));
}

TEST_F(LuaLayerInputBindingsTest, ALayerOutOfTheSceneHearsNothingMoreUntilItIsBack)
{
    ASSERT_EQ("", lua->run(R"lua(
        claim = true
        layer:retain()
        layer:registerScriptTouchHandler(noted)
        layer:registerScriptKeypadHandler(note)
        layer:registerScriptAccelerateHandler(note)
        layer:setTouchEnabled(true)
        layer:setKeyboardEnabled(true)
        layer:setAccelerometerEnabled(true)
    )lua"));
    EXPECT_EQ("began 10 236; moved 11 236; ended 11 236; backClicked; 0.5 0 0 1", everyInput());

    ASSERT_EQ("", lua->run("layer:removeFromParent()"));
    EXPECT_EQ("", everyInput());
    ASSERT_EQ("", lua->run("scene:addChild(layer) layer:release()"));
    EXPECT_EQ("began 10 236; moved 11 236; ended 11 236; backClicked; 0.5 0 0 1", everyInput());

    // Destroyed with everything enabled: its listeners went with it.
    ASSERT_EQ("", lua->run("layer:removeFromParent() layer = nil collectgarbage()"));
    frame();
    EXPECT_EQ("", everyInput());
}

TEST_F(LuaLayerInputBindingsTest, AHandlerMayDestroyItsOwnLayer)
{
    // The touch handler removes the layer, which held the scene's only reference.
    ASSERT_EQ("", lua->run(R"lua(
        layer:registerScriptTouchHandler(function(name)
            note(name)
            layer:removeFromParent()
            layer = nil
            return true
        end, false, -1)
        layer:setTouchEnabled(true)
    )lua"));
    frame();
    touch({{10, 20}});
    frame();
    touch({{10, 20}});
    EXPECT_EQ("began", lua->eval("heard()"));
}

} // namespace
