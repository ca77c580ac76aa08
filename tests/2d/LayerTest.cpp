// The layer family: listeners registered on demand and what they forward to
// the scripts, the coloured and gradient rectangles (their corner data and
// what reaches the screen), and the multiplexer that shows one layer of its
// list.

#include "kite/2d/Layer.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/events/Touch.h"
#include "kite/platform/Device.h"
#include "kite/platform/linux/DeviceLinux.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include "tests/base/RecordingScriptEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kite;
using kite::test::RecordingScriptEngine;
using kite::test::ScriptEngineLog;

namespace {

using Log = std::vector<std::string>;
using LayerPixel = std::array<uint8_t, 4>;

// A layer that records the calls it gets from its listeners and its life.
class RecordingLayer : public Layer
{
public:
    // The only way to make one, as the constructor is private. The autorelease pool takes over the
    // first reference, so the returned pointer lasts until the pool is cleared unless something
    // else retains the layer.
    static RecordingLayer* make(const std::string& name, Log* log)
    {
        auto* layer = new RecordingLayer(name, log);
        layer->init();
        layer->autorelease();
        return layer;
    }

    // The name and the log pointer are still alive in this destructor body, so it can record. The
    // log itself must outlive the layer.
    ~RecordingLayer() override { record("destroyed"); }

    // Records the call, then returns the base class's answer unchanged, so that recording never
    // alters whether the touch is claimed.
    bool onTouchBegan(Touch* touch, Event* event) override
    {
        record("began " + std::to_string(touch->getID()));
        return Layer::onTouchBegan(touch, event);
    }
    void onTouchMoved(Touch* touch, Event* event) override
    {
        record("moved " + std::to_string(touch->getID()));
        Layer::onTouchMoved(touch, event);
    }
    void onTouchEnded(Touch* touch, Event* event) override
    {
        record("ended " + std::to_string(touch->getID()));
        Layer::onTouchEnded(touch, event);
    }
    // Logs the number of touches, whereas the single-touch handlers log the touch's id. "touches
    // began 1" therefore means one touch, and "began 0" the touch with id 0.
    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event) override
    {
        record("touches began " + std::to_string(touches.size()));
        Layer::onTouchesBegan(touches, event);
    }
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event) override
    {
        record("touches ended " + std::to_string(touches.size()));
        Layer::onTouchesEnded(touches, event);
    }
    // The x value is cut to a whole number, so a sample of 3.0 reads "acceleration 3".
    void onAcceleration(Acceleration* acc, Event* event) override
    {
        record("acceleration " + std::to_string(static_cast<int>(acc->x)));
        Layer::onAcceleration(acc, event);
    }
    void onKeyPressed(EventKeyboard::KeyCode code, Event* event) override
    {
        record("pressed " + std::to_string(static_cast<int>(code)));
        Layer::onKeyPressed(code, event);
    }
    void onKeyReleased(EventKeyboard::KeyCode code, Event* event) override
    {
        record("released " + std::to_string(static_cast<int>(code)));
        Layer::onKeyReleased(code, event);
    }
    // Recorded before the base class runs, here and in onExit and cleanup, so a layer's own line
    // comes ahead of whatever the base call sets off.
    void onEnter() override
    {
        record("enter");
        Layer::onEnter();
    }
    void onExit() override
    {
        record("exit");
        Layer::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Layer::cleanup();
    }

private:
    RecordingLayer(const std::string& name, Log* log)
        : _name(name)
        , _log(log)
    {
    }

    // A null log is allowed and records nothing.
    void record(const std::string& what)
    {
        if (_log)
            _log->push_back(_name + " " + what);
    }

    std::string _name;
    // Borrowed, not owned. The destructor still writes to it.
    Log* _log;
};

// Reads the corner data of a coloured layer.
struct ColorPeer : LayerColor
{
    // Naming the member through the derived class makes a protected member reachable, and the
    // resulting member pointer applies to any LayerColor without a cast. The returned address
    // points into the layer, so it shows later changes and is valid only while the layer lives.
    static const Vec2* vertices(LayerColor* l) { return l->*(&ColorPeer::_squareVertices); }
    static const Color4F* colors(LayerColor* l) { return l->*(&ColorPeer::_squareColors); }
};

::testing::AssertionResult colorNear(const Color4F& actual, const Color4F& expected, float tolerance = 1e-5f)
{
    // Each channel must be within the tolerance by itself. A channel that is not a number fails
    // every comparison and so is reported as a mismatch.
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance && std::fabs(actual.b - expected.b) <= tolerance && std::fabs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                         << actual.a << ") vs expected (" << expected.r << ", " << expected.g
                                         << ", " << expected.b << ", " << expected.a << ")";
}

::testing::AssertionResult pixelNear(const LayerPixel& actual, const LayerPixel& expected, int tolerance = 2)
{
    for (int i = 0; i < 4; ++i) {
        // The bytes are promoted to int before the subtraction, so a difference may be negative
        // and does not wrap around. The first channel that is off reports the whole pixel.
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            // Without the casts the bytes would be printed as characters.
            return ::testing::AssertionFailure()
                << "(" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
                << int(actual[3]) << ") vs expected (" << int(expected[0]) << ", " << int(expected[1]) << ", "
                << int(expected[2]) << ", " << int(expected[3]) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class LayerTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the view and the renderer are used.
        if (HasFatalFailure())
            return;
        ensureDirectorHasTestView();
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        renderer = director->getRenderer();
        // One unit is one pixel with the origin at the lower left, so positions given to nodes can
        // be used directly as readPixel coordinates.
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        // Opaque black: pixels nothing has drawn on read {0, 0, 0, 255}.
        renderer->setClearColor(Color4F(0, 0, 0, 1));
    }

    // Nodes exit while the pool still keeps them alive, the renderer is cleaned, and only then are
    // the objects released. The script engine goes after the layers that took its type, and the
    // base fixture last.
    void TearDown() override
    {
        for (Node* node : entered)
            node->onExit();
        renderer->clean();
        // Done here and not left to the member destructors: the log is declared after the pool, so
        // it would already be gone when the pool released layers that still record "destroyed".
        pool.clear();
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
        GLTestFixture::TearDown();
    }

    // Installs a recording engine; layers made afterwards take its script type.
    RecordingScriptEngine* installEngine(int scriptType)
    {
        // Tests use the returned pointer to set the engine's answer and its event callback.
        auto* engine = new RecordingScriptEngine(&scriptLog, scriptType);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // Makes the node run (its listeners hear events); it exits at the end.
    void enter(Node* node)
    {
        // Called directly, with no scene around the node. The log is cleared afterwards so that
        // the "enter" line does not show up in a test's expectations.
        node->onEnter();
        entered.push_back(node);
        log.clear();
    }

    // Sends one touch event straight to the dispatcher, without the view. The event lives only for
    // this call, and the touches belong to the caller.
    void touch(EventTouch::EventCode code, const std::vector<Touch*>& touches)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
    }

    // Draws just this node's tree from the identity matrix. The counters are reset first, so draw
    // calls and vertices counted afterwards belong to this drawing alone.
    void drawAlone(Node* node)
    {
        renderer->clear();
        renderer->resetDrawCounters();
        node->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }

    // Holds the test's autoreleased objects. Clearing it in the middle of a test leaves alive only
    // what something else retains.
    AutoreleasePool pool {"layer test pool"};
    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Renderer* renderer = nullptr;
    ScriptEngineLog scriptLog;
    // Plain pointers without a reference. A test that destroys an entered node has to take it out
    // of here first, or TearDown calls onExit on a dead object.
    std::vector<Node*> entered;
    Log log;
};

} // namespace

// ---- Layer ---------------------------------------------------------------------------------------

TEST_F(LayerTest, LayerCoversTheWindowFromItsLowerLeftCorner)
{
    Layer* layer = Layer::create();
    ASSERT_NE(nullptr, layer);
    EXPECT_TRUE(layer->getContentSize().equals(director->getWinSize()));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    // Placed at the origin, its box starts there despite the centred anchor.
    EXPECT_TRUE(layer->getBoundingBox().origin.equals(Vec2(0.0f, 0.0f)));

    layer->setTag(7);
    EXPECT_EQ("<Layer | Tag = 7>", layer->getDescription());
    // The touch tests start from these defaults: nothing is heard before touch is enabled, and
    // single-touch handling has to be asked for.
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(TouchDispatchMode::ALL_AT_ONCE, layer->getTouchMode());
    EXPECT_TRUE(layer->isSwallowsTouches());
}

TEST_F(LayerTest, TouchListenerIsRegisteredOnceAndReplacedWhenTheModeChanges)
{
    RecordingLayer* layer = RecordingLayer::make("L", &log);
    enter(layer);
    // Enabling twice must not add a second listener, or every touch would be logged twice below.
    layer->setTouchEnabled(true);
    layer->setTouchEnabled(true);

    // Something below the layer: hears only what the layer does not swallow.
    auto* below = EventListenerTouchAllAtOnce::create();
    below->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) {
        log.push_back("below began " + std::to_string(t.size()));
    };
    dispatcher->addEventListenerWithFixedPriority(below, 1);

    Touch t0;
    t0.setTouchInfo(0, 10.0f, 10.0f);
    touch(EventTouch::EventCode::BEGAN, {&t0});
    touch(EventTouch::EventCode::ENDED, {&t0});
    // In all-at-once mode the layer holds nothing back although swallowing is on by default. The
    // lower listener has no handler for the ended phase, so only its began line appears.
    EXPECT_EQ((Log {"L touches began 1", "below began 1", "L touches ended 1"}), log);

    // One at a time, claiming (not scripted) and swallowing.
    log.clear();
    // Changing the mode while touch is enabled swaps the listener at once: no second
    // setTouchEnabled is needed, and none of the set handlers is called any more.
    layer->setTouchMode(TouchDispatchMode::ONE_BY_ONE);
    EXPECT_TRUE(layer->isTouchEnabled());
    touch(EventTouch::EventCode::BEGAN, {&t0});
    touch(EventTouch::EventCode::MOVED, {&t0});
    touch(EventTouch::EventCode::ENDED, {&t0});
    // The touch is claimed and swallowed, so the lower listener stays silent.
    EXPECT_EQ((Log {"L began 0", "L moved 0", "L ended 0"}), log);

    // Without swallowing the claimed touch goes on below.
    log.clear();
    // Takes effect on the listener already registered. The layer still hears the touch first and
    // still gets its end.
    layer->setSwallowsTouches(false);
    touch(EventTouch::EventCode::BEGAN, {&t0});
    touch(EventTouch::EventCode::ENDED, {&t0});
    EXPECT_EQ((Log {"L began 0", "below began 1", "L ended 0"}), log);

    log.clear();
    layer->setTouchEnabled(false);
    touch(EventTouch::EventCode::BEGAN, {&t0});
    EXPECT_EQ((Log {"below began 1"}), log);
    // Its callback captures the fixture, while the dispatcher belongs to the Director and would go
    // on calling it in later tests.
    dispatcher->removeEventListener(below);
}

TEST_F(LayerTest, ScriptedLayerClaimsOnlyTouchesItsHandlerAccepts)
{
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    std::vector<std::pair<int, int>> sent; // kind, phase
    // Keeps the kind and phase of touch events and ignores every other kind. The phases arrive as
    // 0 for began, 1 for moved and 2 for ended.
    engine->onEvent = [&sent](ScriptEvent* e) {
        if (e->type == kTouchEvent)
            sent.emplace_back(e->type, static_cast<ScriptTouchData*>(e->data)->phase);
        else if (e->type == kTouchesEvent)
            sent.emplace_back(e->type, static_cast<ScriptTouchesData*>(e->data)->phase);
    };

    RecordingLayer* layer = RecordingLayer::make("L", &log);
    enter(layer);
    layer->setTouchMode(TouchDispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);

    Touch t0;
    t0.setTouchInfo(0, 10.0f, 10.0f);

    // The handler answers 0 for the began phase: nothing later arrives.
    engine->result = 0;
    touch(EventTouch::EventCode::BEGAN, {&t0});
    touch(EventTouch::EventCode::MOVED, {&t0});
    touch(EventTouch::EventCode::ENDED, {&t0});
    EXPECT_EQ((Log {"L began 0"}), log);
    EXPECT_EQ((std::vector<std::pair<int, int>> {{kTouchEvent, 0}}), sent);

    log.clear();
    sent.clear();
    // A nonzero answer claims the touch, so the moved and ended phases now reach both the layer
    // and the scripts.
    engine->result = 1;
    touch(EventTouch::EventCode::BEGAN, {&t0});
    touch(EventTouch::EventCode::MOVED, {&t0});
    touch(EventTouch::EventCode::ENDED, {&t0});
    EXPECT_EQ((Log {"L began 0", "L moved 0", "L ended 0"}), log);
    EXPECT_EQ((std::vector<std::pair<int, int>> {{kTouchEvent, 0}, {kTouchEvent, 1}, {kTouchEvent, 2}}), sent);

    // All at once: touch-set events.
    sent.clear();
    // The listener is replaced here too. The same touch now arrives as a set, with the kind
    // changed and the phase numbers kept.
    layer->setTouchMode(TouchDispatchMode::ALL_AT_ONCE);
    touch(EventTouch::EventCode::BEGAN, {&t0});
    touch(EventTouch::EventCode::ENDED, {&t0});
    EXPECT_EQ((std::vector<std::pair<int, int>> {{kTouchesEvent, 0}, {kTouchesEvent, 2}}), sent);
}

TEST_F(LayerTest, WhatReachesTheScriptsDependsOnTheScriptType)
{
    struct Case
    {
        int scriptType;
        std::vector<int> kinds; // of the events sent, in order
        // Only a Lua layer asks the engine and so takes over its answer of 0. The other two claim
        // the touch without asking.
        bool claims; // what onTouchBegan answers (the engine answers 0)
    };
    // Five handlers are called below, yet the Lua case expects four events: pressing and releasing
    // the key give one keypad event together. The JavaScript case has no touch events at all, only
    // the key and the accelerometer.
    const Case cases[] = {
        {kScriptTypeNone, {}, true},
        {kScriptTypeLua, {kTouchEvent, kTouchesEvent, kKeypadEvent, kAccelerometerEvent}, false},
        {kScriptTypeJavascript, {kKeypadEvent, kAccelerometerEvent}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scriptType);
        scriptLog.events.clear();
        // Installed before the layer is created, because the layer takes its script type when it
        // is made.
        RecordingScriptEngine* engine = installEngine(c.scriptType);
        std::vector<int> kinds;
        void* object = nullptr;
        int key = -1;
        engine->onEvent = [&](ScriptEvent* e) {
            kinds.push_back(e->type);
            if (e->type == kKeypadEvent) {
                key = static_cast<ScriptKeypadData*>(e->data)->keyCode;
                object = static_cast<ScriptKeypadData*>(e->data)->nativeObject;
            }
        };
        Layer* layer = Layer::create();
        Touch t0;
        Acceleration acc;
        // The handlers are called directly, without listeners or a running node, so no event
        // object is needed.
        EXPECT_EQ(c.claims, layer->onTouchBegan(&t0, nullptr));
        layer->onTouchesBegan({&t0}, nullptr);
        layer->onKeyPressed(EventKeyboard::KeyCode::KEY_BACK, nullptr);
        layer->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
        layer->onAcceleration(&acc, nullptr);
        EXPECT_EQ(c.kinds, kinds);
        if (c.scriptType != kScriptTypeNone) {
            EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK), key);
            EXPECT_EQ(layer, object);
        }
        // The callback refers to variables of this round, while the engine stays installed and the
        // layer stays in the pool after they are gone.
        engine->onEvent = nullptr;
    }
}

TEST_F(LayerTest, KeyboardAndKeypadShareOneListener)
{
    RecordingLayer* layer = RecordingLayer::make("L", &log);
    enter(layer);
    // Keypad and keyboard are two names for one switch. Enabling the second after the first must
    // not add a listener, or each key would be logged twice.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_TRUE(layer->isKeypadEnabled());
    layer->setKeyboardEnabled(true);

    EventKeyboard press(EventKeyboard::KeyCode::KEY_ESCAPE, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_ESCAPE, false);
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);
    const std::string code = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_ESCAPE));
    EXPECT_EQ((Log {"L pressed " + code, "L released " + code}), log);

    log.clear();
    // Switching off under one name switches off the other as well, and the press sent next is
    // heard by nobody.
    layer->setKeypadEnabled(false);
    EXPECT_FALSE(layer->isKeyboardEnabled());
    dispatcher->dispatchEvent(&press);
    EXPECT_TRUE(log.empty());
}

TEST_F(LayerTest, AccelerometerSamplesAndIntervalFollowTheSwitchAndTheRunningState)
{
    // Reads the interval back from the motion manager itself, so the test sees whether the layer's
    // request got through.
    auto interval = [] {
        return KTAccelerometerDispatcher::sharedAccelerometerDispather()->getMotionManager().accelerometerUpdateInterval;
    };
    // A known start value. Set from a float and kept as another type, it is compared as a float so
    // that the widening of 0.02f does not matter.
    Device::setAccelerometerInterval(0.02f);
    RecordingLayer* layer = RecordingLayer::make("L", &log);

    // Off: nothing changes.
    layer->setAccelerometerInterval(0.5);
    EXPECT_FLOAT_EQ(0.02f, static_cast<float>(interval()));

    // On but not running yet: nothing changes either.
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    layer->setAccelerometerInterval(0.5);
    EXPECT_FLOAT_EQ(0.02f, static_cast<float>(interval()));

    // The third condition in turn: with the switch on and the layer running, the interval is
    // passed on, 0.25 this time so that it differs from the two ignored requests of 0.5.
    enter(layer);
    layer->setAccelerometerInterval(0.25);
    EXPECT_FLOAT_EQ(0.25f, static_cast<float>(interval()));

    // The first argument arrives as the x the layer logs. The result tells whether anyone took the
    // sample: true here, false once the layer has switched off.
    EXPECT_TRUE(DeviceLinux::injectAccelerometerSample(3.0, 0.0, 0.0, 1.0));
    EXPECT_EQ((Log {"L acceleration 3"}), log);

    log.clear();
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(DeviceLinux::injectAccelerometerSample(4.0, 0.0, 0.0, 2.0));
    EXPECT_TRUE(log.empty());
    // The interval belongs to the device and not to the layer, so it is put back for later tests.
    Device::setAccelerometerInterval(0.02f);
}

// ---- LayerColor ----------------------------------------------------------------------------------

TEST_F(LayerTest, ColorLayerKeepsCornersAndColoursOfItsSizeAndColour)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    ASSERT_NE(nullptr, layer);
    EXPECT_TRUE(layer->getContentSize().equals(Size(100, 50)));
    // The corner order is (0, 0), (w, 0), (0, h), (w, h). The pointer looks into the layer, so the
    // checks after the resize read the new values without fetching it again.
    const Vec2* v = ColorPeer::vertices(layer);
    EXPECT_TRUE(v[0].equals(Vec2(0, 0)));
    EXPECT_TRUE(v[1].equals(Vec2(100, 0)));
    EXPECT_TRUE(v[2].equals(Vec2(0, 50)));
    EXPECT_TRUE(v[3].equals(Vec2(100, 50)));
    // All four corners carry the same colour. Red stays 1 while alpha is 128 / 255, about 0.502,
    // so the colour is not multiplied by alpha, which suits the blend function checked next.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(colorNear(ColorPeer::colors(layer)[i], Color4F(1.0f, 0.0f, 0.0f, 128 / 255.0f)));
    EXPECT_EQ(static_cast<uint32_t>(GL_SRC_ALPHA), layer->getBlendFunc().src);
    EXPECT_EQ(static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA), layer->getBlendFunc().dst);

    // Each call keeps the other dimension: 100 x 50 becomes 30 x 50 and then 30 x 40.
    layer->changeWidth(30);
    layer->changeHeight(40);
    EXPECT_TRUE(layer->getContentSize().equals(Size(30, 40)));
    EXPECT_TRUE(v[1].equals(Vec2(30, 0)));
    EXPECT_TRUE(v[2].equals(Vec2(0, 40)));
    EXPECT_TRUE(v[3].equals(Vec2(30, 40)));

    // Colour and opacity changes reach the corners.
    layer->setColor(Color3B(0, 51, 0));
    layer->setOpacity(255);
    // 51 / 255 is exactly 0.2. One corner is enough here, as the loop above covered all four.
    EXPECT_TRUE(colorNear(ColorPeer::colors(layer)[3], Color4F(0.0f, 0.2f, 0.0f, 1.0f)));

    layer->setTag(3);
    EXPECT_EQ("<LayerColor | Tag = 3>", layer->getDescription());
}

TEST_F(LayerTest, DefaultColorLayerIsTransparentBlackOverTheWindow)
{
    LayerColor* layer = LayerColor::create();
    ASSERT_NE(nullptr, layer);
    EXPECT_TRUE(layer->getContentSize().equals(director->getWinSize()));
    EXPECT_TRUE(ColorPeer::vertices(layer)[3].equals(Vec2(director->getWinSize().width, director->getWinSize().height)));
    // Black with alpha 0, so a layer created without arguments draws nothing visible.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(colorNear(ColorPeer::colors(layer)[i], Color4F(0, 0, 0, 0)));

    LayerColor* windowSized = LayerColor::create(Color4B(1, 2, 3, 4));
    EXPECT_TRUE(windowSized->getContentSize().equals(director->getWinSize()));
    EXPECT_EQ(Color3B(1, 2, 3), windowSized->getColor());
    EXPECT_EQ(4, windowSized->getOpacity());
}

TEST_F(LayerTest, ColorLayerFillsItsRectangleWhereItsMatrixPutsIt)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 100, 50);
    // The layer ignores its anchor when placed, so (20, 30) is its lower-left corner and the
    // rectangle covers x 20 to 120 and y 30 to 80.
    layer->setPosition(20, 30);
    drawAlone(layer);
    EXPECT_EQ(1, renderer->getDrawCallCount());
    EXPECT_EQ(4, renderer->getDrawnVertexCount());
    // The samples lie a pixel or two from the edges, where rounding cannot decide the result: two
    // inside at opposite corners, then one each to the left, to the right and above.
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(21, 31), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(118, 78), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(18, 31), {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(122, 40), {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(60, 82), {0, 0, 0, 255}));

    // Under a parent scaled by 2 the same rectangle doubles.
    Node* parent = Node::create();
    parent->setScale(2.0f);
    parent->setAnchorPoint(Vec2(0, 0));
    // Back to the origin, since the parent's scale doubles the position as well: (20, 30) would
    // land at (40, 60). At the origin the rectangle reaches to x 200 and y 100, which the samples
    // at 198 and 202 and at 98 and 102 straddle.
    layer->setPosition(0, 0);
    parent->addChild(layer);
    drawAlone(parent);
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(198, 98), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(202, 50), {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(50, 102), {0, 0, 0, 255}));
}

TEST_F(LayerTest, EachColorLayerBlendsWithItsOwnFunction)
{
    // Red below, then half-transparent blue with straight alpha (the
    // destination alpha blends too: 0.5 * 0.5 + 1 * 0.5), then
    // half-transparent green that adds.
    Node* root = Node::create();
    // Red covers x 0 to 200, blue its left half and green its right half, so each half shows a
    // single blend over red.
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 200, 100);
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 128), 100, 100);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 128), 100, 100);
    green->setPosition(100, 0);
    green->setBlendFunc(BlendFunc::ADDITIVE);
    root->addChild(red);
    root->addChild(blue);
    root->addChild(green);
    drawAlone(root);
    // Three layers give three draw calls; they are not merged.
    EXPECT_EQ(3, renderer->getDrawCallCount());
    // Alpha 128 / 255 is about 0.502. Red keeps 255 * 0.498 = 127, blue adds 255 * 0.502 = 128,
    // and alpha becomes 0.252 + 0.498 = 0.75, or 191.
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(50, 50), {127, 0, 128, 191}, 3));
    // Adding leaves the red below at 255 and puts 255 * 0.502 = 128 green on top. Alpha would pass
    // 1 and is clamped to 255.
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(150, 50), {255, 128, 0, 255}, 3));
}

// ---- LayerGradient -------------------------------------------------------------------------------

TEST_F(LayerTest, GradientCornersFollowTheVector)
{
    const Color4F start(1, 0, 0, 1);
    const Color4F end(0, 0, 1, 1);
    struct Case
    {
        const char* name;
        Vec2 vector;
        bool compressed;
        std::array<float, 4> t; // start share of corners (0,0), (w,0), (0,h), (w,h)
    };
    // The start share on the near side when the gradient is not compressed: 2.4142 / 2.8284 =
    // 0.854, and 0.146 on the far side. Neither end colour is reached, while the compressed case
    // gets the full 1 and 0.
    const float s = (1.4142135f + 1.0f) / 2.828427f;
    // The vector points from the start colour to the end colour. Down puts the start on the two
    // top corners, and the diagonal leaves the other two corners halfway at 0.5. A vector without
    // length has no direction, so every corner takes the start colour.
    const Case cases[] = {
        {"down", Vec2(0, -1), true, {0, 0, 1, 1}},
        {"right", Vec2(1, 0), true, {1, 0, 1, 0}},
        {"right, not compressed", Vec2(1, 0), false, {s, 1 - s, s, 1 - s}},
        {"diagonal", Vec2(1, 1), true, {1, 0.5f, 0.5f, 0}},
        {"no length", Vec2(0, 0), true, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), c.vector);
        ASSERT_NE(nullptr, layer);
        // Layers are created compressed, so the uncompressed case also shows that this setter
        // recomputes the corners.
        layer->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            const float t = c.t[i];
            // A mix of both ends by the start share: t = 0.5 gives (0.5, 0, 0.5, 1). Green and
            // alpha are constant because both ends have no green and are opaque.
            const Color4F expected(end.r + (start.r - end.r) * t, 0, end.b + (start.b - end.b) * t, 1);
            EXPECT_TRUE(colorNear(ColorPeer::colors(layer)[i], expected, 1e-4f)) << "corner " << i;
        }
    }
    // Checks the expected value itself against a rounded number, apart from the layer.
    EXPECT_NEAR(0.854f, s, 1e-3f);
}

TEST_F(LayerTest, GradientOpacitiesAndSettersReachTheCorners)
{
    // The end opacity of 0 belongs to that end alone. The node's own opacity is a separate value
    // and stays 255.
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 0));
    ASSERT_NE(nullptr, layer);
    EXPECT_TRUE(layer->getContentSize().equals(director->getWinSize()));
    EXPECT_EQ(255, layer->getOpacity());
    EXPECT_EQ(255, layer->getStartOpacity());
    EXPECT_EQ(0, layer->getEndOpacity());
    EXPECT_EQ(Color3B(255, 0, 0), layer->getStartColor());
    EXPECT_EQ(Color3B(0, 0, 255), layer->getEndColor());
    EXPECT_TRUE(layer->getVector().equals(Vec2(0, -1)));
    EXPECT_TRUE(layer->isCompressedInterpolation());

    // The node's opacity scales both ends: top (start) 128/255, bottom 0.
    layer->setOpacity(128);
    // Fetched once. The setters rewrite the same array, so the later checks read current values
    // through it.
    const Color4F* corners = ColorPeer::colors(layer);
    EXPECT_TRUE(colorNear(corners[2], Color4F(1, 0, 0, 128 / 255.0f)));
    EXPECT_TRUE(colorNear(corners[0], Color4F(0, 0, 1, 0)));

    // Back to full, so that the end opacities set below reach the corners unscaled.
    layer->setOpacity(255);
    layer->setEndColor(Color3B(0, 255, 0));
    layer->setEndOpacity(255);
    EXPECT_TRUE(colorNear(corners[0], Color4F(0, 1, 0, 1)));
    layer->setStartColor(Color3B(0, 0, 255));
    layer->setStartOpacity(51);
    EXPECT_EQ(Color3B(0, 0, 255), layer->getStartColor());
    // Corner 3 is at the top, where the start is while the vector points down; 51 / 255 gives the
    // alpha of 0.2.
    EXPECT_TRUE(colorNear(corners[3], Color4F(0, 0, 1, 0.2f)));
    // Pointing up swaps the ends: the start moves to the bottom corners and the end to the top
    // ones.
    layer->setVector(Vec2(0, 1));
    EXPECT_TRUE(colorNear(corners[0], Color4F(0, 0, 1, 0.2f)));
    EXPECT_TRUE(colorNear(corners[3], Color4F(0, 1, 0, 1)));

    LayerGradient* plain = LayerGradient::create();
    plain->setTag(5);
    EXPECT_EQ("<LayerGradient | Tag = 5>", plain->getDescription());
    // Without arguments the gradient is opaque black, unlike the plain colour layer, whose default
    // is transparent.
    EXPECT_TRUE(colorNear(ColorPeer::colors(plain)[0], Color4F(0, 0, 0, 1)));
}

TEST_F(LayerTest, GradientRunsFromTheTopToTheBottomOnScreen)
{
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    // Shrunk from the window size to 64 x 200, so the samples can sit close to known edges.
    layer->changeWidthAndHeight(64, 200);
    drawAlone(layer);
    const LayerPixel top = GLTestContext::readPixel(32, 198);
    const LayerPixel middle = GLTestContext::readPixel(32, 100);
    const LayerPixel bottom = GLTestContext::readPixel(32, 1);
    // Two pixels below the top edge the start share is about 0.99, so red is near 253. The limits
    // of 245 and 10 leave room for rounding.
    EXPECT_GT(top[0], 245);
    EXPECT_LT(top[2], 10);
    EXPECT_GT(bottom[2], 245);
    EXPECT_LT(bottom[0], 10);
    // Halfway up both colours have about half their strength, 255 / 2 or roughly 128, which shows
    // an even run between the ends and not a step.
    EXPECT_NEAR(128, middle[0], 4);
    EXPECT_NEAR(128, middle[2], 4);
    // Just past the right edge at x 64, where the background must be untouched.
    EXPECT_TRUE(pixelNear(GLTestContext::readPixel(66, 100), {0, 0, 0, 255}));
}

// ---- LayerMultiplex ------------------------------------------------------------------------------

TEST_F(LayerTest, MultiplexShowsOneLayerAndSwitchesBetweenThem)
{
    Vector<Layer*> layers;
    layers.pushBack(RecordingLayer::make("a", &log));
    layers.pushBack(RecordingLayer::make("b", &log));
    layers.pushBack(RecordingLayer::make("c", &log));
    Layer* a = layers.at(0);
    Layer* b = layers.at(1);

    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    ASSERT_NE(nullptr, multiplex);
    EXPECT_EQ("<LayerMultiplex | Tag = -1, Layers = 3", multiplex->getDescription());
    // Only the shown layer is a child. The other two are kept in the multiplexer's list, out of
    // the node tree, and hear nothing.
    ASSERT_EQ(1, multiplex->getChildrenCount());
    EXPECT_EQ(a, multiplex->getChildren().at(0));
    log.clear();
    // Called directly because the fixture's enter() clears the log, which would remove the line
    // checked next. The node is then added to the list by hand so that TearDown makes it exit.
    multiplex->onEnter();
    entered.push_back(multiplex);
    EXPECT_EQ((Log {"a enter"}), log);

    log.clear();
    multiplex->switchTo(1);
    // The old layer has fully left, cleanup included, before the new one enters.
    EXPECT_EQ((Log {"a exit", "a cleanup", "b enter"}), log);
    ASSERT_EQ(1, multiplex->getChildrenCount());
    EXPECT_EQ(b, multiplex->getChildren().at(0));
    // The hidden layer stays in the list.
    EXPECT_EQ(nullptr, a->getParent());
    // A lower bound and not an exact count, because the test's own vector and the pool hold the
    // layer as well as the multiplexer's list.
    EXPECT_GE(a->getReferenceCount(), 2u);

    // Indices outside the list are refused.
    log.clear();
    // The first index past the end, a negative one and one far outside. None may make the shown
    // layer exit, so the log stays empty.
    for (int n : {3, -1, 1000})
        multiplex->switchTo(n);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b, multiplex->getChildren().at(0));
}

TEST_F(LayerTest, MultiplexReleasesOnAskAndSkipsTheEmptySlot)
{
    Vector<Layer*> layers;
    layers.pushBack(RecordingLayer::make("a", &log));
    layers.pushBack(RecordingLayer::make("b", &log));
    layers.pushBack(RecordingLayer::make("c", &log));
    Layer* a = layers.at(0);
    Layer* c = layers.at(2);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    ASSERT_NE(nullptr, multiplex);
    // The pool is cleared below and would otherwise take the multiplexer with it.
    multiplex->retain();
    enter(multiplex);
    multiplex->switchTo(1);
    // With the vector and the pool emptied, only the multiplexer holds the layers. The plain
    // pointers a and c stay valid because its list still does.
    layers.clear();
    pool.clear();

    // b leaves the list and, held nowhere else, goes.
    log.clear();
    // The index names the layer to show, and the one released is the layer shown until now. It is
    // destroyed before the new one enters.
    multiplex->switchToAndReleaseMe(2);
    EXPECT_EQ((Log {"b exit", "b cleanup", "b destroyed", "c enter"}), log);
    EXPECT_EQ(c, multiplex->getChildren().at(0));
    // The slot is emptied, not removed: the count stays 3 and c keeps index 2.
    EXPECT_EQ("<LayerMultiplex | Tag = -1, Layers = 3", multiplex->getDescription());

    // The emptied slot cannot be shown; releasing the shown layer itself is refused.
    log.clear();
    // Index 1 is the empty slot and index 2 the layer on screen. Nothing may exit or be released
    // in any of the three calls.
    multiplex->switchTo(1);
    multiplex->switchToAndReleaseMe(1);
    multiplex->switchToAndReleaseMe(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(c, multiplex->getChildren().at(0));

    multiplex->switchTo(0);
    EXPECT_EQ((Log {"c exit", "c cleanup", "a enter"}), log);
    EXPECT_EQ(a, multiplex->getChildren().at(0));

    // Going away, every layer of the list is cleaned up and released.
    log.clear();
    // Exits by hand, since the release below destroys the multiplexer. Clearing the list keeps
    // TearDown from touching it afterwards.
    multiplex->onExit();
    entered.clear();
    multiplex->release();
    // Cleanup runs through the list in order and passes over the empty slot. c had only the list's
    // reference and goes first, while a, still a child too, goes when the children are released.
    EXPECT_EQ((Log {"a exit", "a cleanup", "c cleanup", "c destroyed", "a destroyed"}), log);
}

TEST_F(LayerTest, MultiplexNeedsALayerToShow)
{
    // With nothing to show, creation fails and returns null instead of an empty multiplexer.
    EXPECT_EQ(nullptr, LayerMultiplex::createWithArray(Vector<Layer*>()));

    // Built empty, layers are added hidden and shown by switching.
    struct EmptyMultiplex : LayerMultiplex
    {
    };
    // Built without a create function, so autorelease and init are called by hand.
    LayerMultiplex* multiplex = new EmptyMultiplex();
    multiplex->autorelease();
    ASSERT_TRUE(multiplex->init());
    // Any index is out of range while the list is empty, so nothing is added as a child.
    multiplex->switchTo(0);
    EXPECT_EQ(0, multiplex->getChildrenCount());
    // A null layer is skipped: the description below counts one layer, not two.
    multiplex->addLayer(nullptr);
    RecordingLayer* a = RecordingLayer::make("a", &log);
    multiplex->addLayer(a);
    EXPECT_EQ("<LayerMultiplex | Tag = -1, Layers = 1", multiplex->getDescription());
    // Adding a layer does not show it, even when it is the first. Only switchTo makes it a child.
    EXPECT_EQ(0, multiplex->getChildrenCount());
    multiplex->switchTo(0);
    ASSERT_EQ(1, multiplex->getChildrenCount());
    EXPECT_EQ(a, multiplex->getChildren().at(0));
}
