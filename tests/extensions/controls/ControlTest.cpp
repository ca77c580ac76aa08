// The control base: its flags and states, target-action subscriptions per
// event bit (adding, removing, sending, bits past 8), the script events a
// Lua-scripted control sends (recorded, and through the Lua engine to one
// handler per bit), touches on the edge of the box, and the shared
// utilities: HSV and RGB both ways, rectangle union, sprites from frames.

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/events/Touch.h"
#include "kite/director/Director.h"
#include "kite/extensions/controls/Control.h"
#include "kite/extensions/controls/ControlUtils.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "tests/base/RecordingScriptEngine.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

using ControlTestEvent = Control::EventType;

// Records each action call as (sender, event).
class ControlTestTarget : public Ref
{
public:
    // The event comes in as a single bit, so a send of two subscribed bits leaves two entries
    // here, in the order the control made the calls.
    void onEvent(Ref* sender, ControlEventType event) { calls.emplace_back(sender, static_cast<int>(event)); }
    void onOther(Ref* sender, ControlEventType event) { others.emplace_back(sender, static_cast<int>(event)); }

    std::vector<std::pair<Ref*, int>> calls;
    std::vector<std::pair<Ref*, int>> others;
};

// Gives each test a control held by a reference of its own, so a test may clear the autorelease
// pool and keep using it.
class ControlTest : public test::UITestFixture
{
protected:
    void SetUp() override
    {
        UITestFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the setup would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        control = Control::create();
        ASSERT_NE(control, nullptr);
        // create() leaves the control to the autorelease pool. This reference is the one TearDown
        // gives back.
        control->retain();
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when control may still be null.
        if (control)
            control->release();
        UITestFixture::TearDown();
    }

    Control* control = nullptr;
    ControlTestTarget target;
};

TEST_F(ControlTest, InitEnablesAndStatesFollowEnabling)
{
    // Built with plain new, this control has not been through the set-up that create() does, so it
    // starts disabled while its state still reads NORMAL.
    Control* bare = new Control();
    EXPECT_FALSE(bare->isEnabled());
    EXPECT_EQ(bare->getState(), Control::State::NORMAL);
    bare->release();

    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(control->isSelected());
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    // Only the flag is set here. The state has to follow it to DISABLED and back without a
    // separate call.
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
}

TEST_F(ControlTest, EachBitGetsItsOwnSubscriptionAndOnlyItsEventCalls)
{
    control->addTargetWithActionForControlEvents(&target, kt_control_selector(ControlTestTarget::onEvent),
                                                 ControlTestEvent::TOUCH_DOWN | ControlTestEvent::VALUE_CHANGED);
    // Both bits were subscribed in one call but only one is sent, so one call must arrive,
    // carrying 1 << 8 = 256 and not the combined mask 257.
    control->sendActionsForControlEvents(ControlTestEvent::VALUE_CHANGED);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].first, control);
    EXPECT_EQ(target.calls[0].second, 256);

    target.calls.clear();
    control->sendActionsForControlEvents(ControlTestEvent::TOUCH_DOWN | ControlTestEvent::VALUE_CHANGED);
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].second, 1) << "bits go in ascending order";
    EXPECT_EQ(target.calls[1].second, 256);

    // Bits past 8 name nothing: not subscribed, not sent.
    target.calls.clear();
    // The mask is 512 | 4096, so the add has no bit from 0 to 8 to file the action under.
    control->addTargetWithActionForControlEvents(&target, kt_control_selector(ControlTestTarget::onOther),
                                                 static_cast<ControlTestEvent>(1 << 9 | 1 << 12));
    // Of the three bits only bit 0 counts. It still has the onEvent subscription from the start of
    // the test, which gives the one call expected below, while onOther stays silent.
    control->sendActionsForControlEvents(static_cast<ControlTestEvent>(1 << 9 | 1 << 12 | 1 << 0));
    EXPECT_EQ(target.calls.size(), 1u);
    EXPECT_TRUE(target.others.empty());
}

TEST_F(ControlTest, RemovalMatchesTargetAndActionAndNullsMatchAll)
{
    const auto event = kt_control_selector(ControlTestTarget::onEvent);
    const auto other = kt_control_selector(ControlTestTarget::onOther);
    control->addTargetWithActionForControlEvents(&target, event, ControlTestEvent::TOUCH_DOWN);
    // A repeated add is not merged with the first one: the list now holds onEvent twice and
    // onOther once.
    control->addTargetWithActionForControlEvents(&target, event, ControlTestEvent::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&target, other, ControlTestEvent::TOUCH_DOWN);
    control->sendActionsForControlEvents(ControlTestEvent::TOUCH_DOWN);
    EXPECT_EQ(target.calls.size(), 2u) << "the same pair added twice is called twice";

    // Removal compares both target and action, so onOther survives although it has the same target
    // and the same event.
    control->removeTargetWithActionForControlEvents(&target, event, ControlTestEvent::TOUCH_DOWN);
    target.calls.clear();
    target.others.clear();
    control->sendActionsForControlEvents(ControlTestEvent::TOUCH_DOWN);
    EXPECT_TRUE(target.calls.empty()) << "one removal takes both";
    EXPECT_EQ(target.others.size(), 1u);

    // Both null empties the events named and leaves the others.
    control->addTargetWithActionForControlEvents(&target, event, ControlTestEvent::DRAG_EXIT);
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, ControlTestEvent::TOUCH_DOWN);
    // Only others needs clearing: calls was emptied before the previous send, and that send added
    // nothing to it.
    target.others.clear();
    control->sendActionsForControlEvents(ControlTestEvent::TOUCH_DOWN | ControlTestEvent::DRAG_EXIT);
    EXPECT_TRUE(target.others.empty());
    ASSERT_EQ(target.calls.size(), 1u);
    // 16 is the bit of DRAG_EXIT, 1 << 4. The removal named TOUCH_DOWN alone, so this subscription
    // is still there.
    EXPECT_EQ(target.calls[0].second, 16);
}

// An action that unsubscribes everything and drops the last reference to the
// control while its own list is being walked.
class ControlTestDropper : public Ref
{
public:
    void onEvent(Ref* sender, ControlEventType event)
    {
        auto* control = static_cast<Control*>(sender);
        // The event is the one bit being sent, so this empties the very list the control is
        // walking.
        control->removeTargetWithActionForControlEvents(nullptr, nullptr, event);
        ++calls;
        // The flag lets the release happen once. The second call still reaches the control through
        // sender, so the send has to keep it alive until the walk is over, and a second release
        // would take a reference nobody here owns.
        if (held) {
            held = false;
            control->release();
        }
    }

    int calls = 0;
    bool held = true;
};

TEST_F(ControlTest, AnActionMayUnsubscribeAndReleaseTheControlWhileItIsSent)
{
    ControlTestDropper dropper;
    Control* held = Control::create();
    held->retain();
    // Drops the reference the pool had from create(). The retain above is then the last one, and
    // the release inside the action really is the final one.
    PoolManager::getInstance()->getCurrentPool()->clear();
    held->addTargetWithActionForControlEvents(&dropper, kt_control_selector(ControlTestDropper::onEvent),
                                              ControlTestEvent::VALUE_CHANGED);
    held->addTargetWithActionForControlEvents(&dropper, kt_control_selector(ControlTestDropper::onEvent),
                                              ControlTestEvent::VALUE_CHANGED);
    // The control may be gone once this returns, so the checks below read the dropper and leave
    // held alone.
    held->sendActionsForControlEvents(ControlTestEvent::VALUE_CHANGED);
    // The walk keeps the list it started with: both subscriptions ran.
    EXPECT_EQ(dropper.calls, 2);
    EXPECT_FALSE(dropper.held);
}

TEST_F(ControlTest, ALuaScriptedControlSendsOneScriptEventPerBitWithThatBit)
{
    // The engine keeps a pointer to this log, and the callback below captures carried by
    // reference. Both must outlive the time the engine is set, which ends at the first
    // setScriptEngine(nullptr).
    test::ScriptEngineLog log;
    auto* engine = new test::RecordingScriptEngine(&log);
    std::vector<int> carried;
    // Other script events may pass through the same engine, so the type is tested before the data
    // is cast. The int is copied out during the call, as the event only lends a pointer to it.
    engine->onEvent = [&](ScriptEvent* event) {
        if (event->type == kControlEvent)
            carried.push_back(*static_cast<int*>(static_cast<ScriptObjectData*>(event->data)->value));
    };
    // The engine has to be in place before create(): a control settles whether it is scripted when
    // it is made, not when it sends.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Control* control = Control::create();
    control->sendActionsForControlEvents(ControlTestEvent::TOUCH_DOWN | ControlTestEvent::VALUE_CHANGED);
    control->sendActionsForControlEvents(ControlTestEvent::DRAG_INSIDE);
    // The first send gives 1 and then 256, lowest bit first, and the second gives 2. A send that
    // passed its mask on whole would show 257 instead.
    EXPECT_EQ(carried, (std::vector<int> {1, 256, 2}));
    for (const auto& event : log.events) {
        if (event.type == kControlEvent)
            EXPECT_EQ(event.nativeObject, control);
    }
    // Taken out here so that the next control is made with no engine at all.
    ScriptEngineManager::getInstance()->setScriptEngine(nullptr);

    // A control made without a Lua engine sends no script events.
    Control* plain = Control::create();
    test::ScriptEngineLog later;
    ScriptEngineManager::getInstance()->setScriptEngine(new test::RecordingScriptEngine(&later));
    plain->sendActionsForControlEvents(ControlTestEvent::TOUCH_DOWN);
    // The check covers the whole log and not just control events: setting an engine later does not
    // turn an existing control into a scripted one.
    EXPECT_TRUE(later.events.empty());
    ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    // Both controls made in this test belong to the pool alone and go now, while no engine is set.
    // The fixture's own control has its retain and stays.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ControlTest, LuaHandlersRunOncePerBitSent)
{
    test::LuaTestHarness lua;
    ASSERT_EQ(lua.run(R"(
        calls = {}
        function down(c, e) calls[#calls + 1] = 'down ' .. tolua.type(c) .. ' ' .. e end
        function changed(c, e) calls[#calls + 1] = 'changed ' .. e end
    )"),
              "");
    // Made after the harness, so that the Lua engine is already there when the control settles
    // whether it is scripted.
    Control* control = Control::create();
    control->retain();
    // Files a global Lua function as the handler of one event bit. The function is pushed,
    // referenced from the top of the stack to get an id, and the stack is then emptied so that
    // calls do not pile values up. Handler types for controls start at 7, so bit 0 becomes type 7
    // and bit 8 becomes type 15.
    const auto handle = [&](const char* function, int bit) {
        lua_getglobal(lua.state(), function);
        const int id = toluafix_ref_function(lua.state(), -1, 0);
        lua_settop(lua.state(), 0);
        ScriptHandlerMgr::getInstance()->addObjectHandler(
            control, id, static_cast<ScriptHandlerMgr::HandlerType>(7 + bit));
    };
    handle("down", 0);
    handle("changed", 8);
    // The mask is 257, yet each handler must run once and see its own bit, 1 or 256, in ascending
    // order.
    control->sendActionsForControlEvents(ControlTestEvent::TOUCH_DOWN | ControlTestEvent::VALUE_CHANGED);
    // Pushed under its registered type.
    EXPECT_EQ(lua.eval("table.concat(calls, ';')"), "down kt.Control 1;changed 256");
    // The handlers are filed under the control's pointer, so they are removed while that pointer
    // is still valid.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(control);
    control->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ControlTest, TouchesOnTheEdgeOfTheBoxAreInside)
{
    // An orthographic projection maps view points to world points exactly.
    director->setProjection(Director::Projection::_2D);
    // The parent stays at the origin without scale or rotation, so the control's box is (5, 5) to
    // (45, 35) in world points too.
    Node* parent = Node::create();
    parent->addChild(control);
    control->setPosition(Vec2(5, 5));
    control->setContentSize(Size(40, 30));
    Touch* touch = new Touch();
    // Two opposite corners and a point on the bottom edge count as inside. The two outside points
    // sit at mid height, so only their x, a tenth of a point off the box, can decide.
    const struct
    {
        Vec2 world;
        bool inside;
    } cases[] = {
        {{5, 5}, true},
        {{45, 35}, true},
        {{25, 5}, true},
        {{4.9f, 20}, false},
        {{45.1f, 20}, false},
    };
    for (const auto& c : cases) {
        // Touches carry view coordinates, with y running down, so each world point is converted
        // before it is stored.
        const Vec2 view = director->convertToUI(c.world);
        touch->setTouchInfo(0, view.x, view.y);
        EXPECT_EQ(control->isTouchInside(touch), c.inside) << c.world.x << "," << c.world.y;
    }
    const Vec2 view = director->convertToUI(Vec2(25, 35));
    touch->setTouchInfo(0, view.x, view.y);
    // The location is relative to the control: (25, 35) less its position (5, 5) is (20, 30).
    const Vec2 local = control->getTouchLocation(touch);
    EXPECT_NEAR(local.x, 20, 1e-3);
    EXPECT_NEAR(local.y, 30, 1e-3);
    touch->release();
}

TEST_F(ControlTest, HSVFromRGBGivesGreysAHueAndBlackNone)
{
    // Hue is in degrees, saturation and value run from 0 to 1. For (1, 0, 0.5) red is largest and
    // the spread is 1, so the hue is 60 * (0 - 0.5) = -30, which wraps to 330. Black is marked by
    // hue -1.
    const struct
    {
        RGBA rgb;
        HSV hsv;
    } cases[] = {
        {{0, 0, 0, 1}, {-1, 0, 0}},
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 0, 1, 1}, {240, 1, 1}},
        {{1, 0, 0.5, 1}, {330, 1, 1}},
        {{0, 1, 0, 1}, {120, 1, 1}},
        {{0.5, 0.25, 0.5, 1}, {300, 0.5, 0.5}},
        // Greys have no colour: hue 0, saturation 0, never a NaN.
        {{0.5, 0.5, 0.5, 1}, {0, 0, 0.5}},
        {{1, 1, 1, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const HSV hsv = ControlUtils::HSVfromRGB(c.rgb);
        // A grey has equal channels, so a hue divided by their spread would be 0 / 0.
        EXPECT_FALSE(std::isnan(hsv.h));
        EXPECT_NEAR(hsv.h, c.hsv.h, 1e-9) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-9);
    }
}

TEST_F(ControlTest, RGBFromHSVGivesAGreyWithoutSaturation)
{
    // For (60, 0.5, 1) the lowest channel is 1 * (1 - 0.5) = 0.5, which gives (1, 1, 0.5). Hue 360
    // must equal hue 0, and the NAN row shows that without saturation the hue may not enter the
    // arithmetic, since a NaN would spread to every channel.
    const struct
    {
        HSV hsv;
        RGBA rgb;
    } cases[] = {
        {{0, 1, 1}, {1, 0, 0, 1}},
        {{360, 1, 1}, {1, 0, 0, 1}},
        {{120, 1, 1}, {0, 1, 0, 1}},
        {{240, 1, 0.5}, {0, 0, 0.5, 1}},
        {{330, 1, 1}, {1, 0, 0.5, 1}},
        {{60, 0.5, 1}, {1, 1, 0.5, 1}},
        // No saturation is the grey of the value, whatever the hue.
        {{0, 0, 0.5}, {0.5, 0.5, 0.5, 1}},
        {{200, 0, 1}, {1, 1, 1, 1}},
        {{NAN, 0, 0.25}, {0.25, 0.25, 0.25, 1}},
        {{-1, 0, 0}, {0, 0, 0, 1}},
        // Black's hue with a saturation is red's.
        {{-1, 1, 1}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const RGBA rgb = ControlUtils::RGBfromHSV(c.hsv);
        EXPECT_NEAR(rgb.r, c.rgb.r, 1e-9) << c.hsv.h << " " << c.hsv.s << " " << c.hsv.v;
        EXPECT_NEAR(rgb.g, c.rgb.g, 1e-9) << c.hsv.h << " " << c.hsv.s << " " << c.hsv.v;
        EXPECT_NEAR(rgb.b, c.rgb.b, 1e-9) << c.hsv.h << " " << c.hsv.s << " " << c.hsv.v;
        EXPECT_EQ(rgb.a, 1);
    }
    // Grey survives the round trip.
    const RGBA back = ControlUtils::RGBfromHSV(ControlUtils::HSVfromRGB({0.3, 0.3, 0.3, 1}));
    EXPECT_NEAR(back.r, 0.3, 1e-9);
    EXPECT_NEAR(back.b, 0.3, 1e-9);
}

TEST_F(ControlTest, RectUnionAndSpritesFromFrames)
{
    // The union spans x from 0 to 15 and y from -5 to 10, so both sides are 15.
    const Rect joined = ControlUtils::RectUnion(Rect(0, 0, 10, 10), Rect(5, -5, 10, 10));
    EXPECT_EQ(joined.origin, Vec2(0, -5));
    EXPECT_EQ(joined.size.width, 15);
    EXPECT_EQ(joined.size.height, 15);

    Node* target = Node::create();
    // A frame name that is not known gives null and must leave the target without a new child.
    EXPECT_EQ(ControlUtils::addSpriteToTargetWithPosAndAnchor("no-such-frame.png", target, Vec2(1, 2), Vec2(0, 0)),
              nullptr);
    EXPECT_EQ(target->getChildrenCount(), 0);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
