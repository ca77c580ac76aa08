// The engine armature layer: slot nodes take their bone's place (y flipped,
// skews in degrees), colour and draw order; events reach the armature's
// own engine dispatcher, also when a handler takes the node out of its
// parent; a clock's node moves only with the clock; and the character
// drawn in two frames stands where its walk has carried it.

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/EventData.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/KiteArmatureNode.h"
#include "app/bones/engine/KiteFactory.h"
#include "app/bones/engine/KiteSlot.h"
#include "app/bones/runtime/WorldClock.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Log.h"
#include "kite/base/events/EventCustom.h"
#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bones {
namespace {

const std::string kArmatureNodeHero = KITE_TEST_DATA_DIR "/app/bones/hero/";

class KiteArmatureNodeTest : public kite::GLTestFixture
{
protected:
    void SetUp() override
    {
        kite::GLTestFixture::SetUp();
        kite::ensureDirectorHasTestView();
        kite::Director::getInstance()->setProjection(kite::Director::Projection::_2D);
        ASSERT_TRUE(factory.loadData(kArmatureNodeHero + "skeleton.xml", kArmatureNodeHero + "texture.xml"));
    }
    void TearDown() override
    {
        kite::Director::getInstance()->getRenderer()->clean();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        kite::GLTestFixture::TearDown();
    }

    KiteFactory factory;
};

TEST_F(KiteArmatureNodeTest, SlotNodesTakeTheirBonesPlaceColourAndOrder)
{
    KiteArmatureNode* node = factory.buildArmatureNode("hero");
    ASSERT_NE(nullptr, node);
    node->retain();
    KiteSlot* arm = node->getKTSlot("arm");
    KiteSlot* body = node->getKTSlot("body");
    ASSERT_TRUE(arm && body && arm->getKTDisplay() && body->getKTDisplay());

    // The shoulder is 32 points up in armature space (y down): engine y is +32.
    EXPECT_FLOAT_EQ(4.f, arm->getKTDisplay()->getPositionX());
    EXPECT_FLOAT_EQ(32.f, arm->getKTDisplay()->getPositionY());
    EXPECT_FLOAT_EQ(-32.f, arm->getGlobalPosition().y);

    // A skew of pi/2 becomes 90 degrees, not negated.
    arm->global.skewX = arm->global.skewY = 1.5707963f;
    arm->global.x = 10.f;
    arm->global.y = 20.f;
    arm->updateDisplayTransform();
    EXPECT_NEAR(90.f, arm->getKTDisplay()->getRotationSkewX(), 1e-3);
    EXPECT_FLOAT_EQ(10.f, arm->getKTDisplay()->getPositionX());
    EXPECT_FLOAT_EQ(-20.f, arm->getKTDisplay()->getPositionY());

    arm->updateDisplayColor(0, 0, 0, 0, 0.5f, 1.f, 0.5f, 0.f);
    EXPECT_EQ(127, arm->getKTDisplay()->getOpacity());
    EXPECT_EQ(kite::Color3B(255, 127, 0), arm->getKTDisplay()->getColor());

    // Local z-orders start at the container's child count; a hidden slot
    // takes no number.
    KiteArmature* armature = node->getArmature();
    armature->getKTDisplay()->addChild(kite::Node::create());
    armature->sortSlotsByZOrder();
    EXPECT_EQ(3, body->getKTDisplay()->getLocalZOrder());
    EXPECT_EQ(4, arm->getKTDisplay()->getLocalZOrder());
    body->changeDisplay(-1);
    armature->sortSlotsByZOrder();
    EXPECT_EQ(2, arm->getKTDisplay()->getLocalZOrder());

    // A new image takes the old one's place and its reference: the old node
    // leaves the container and the display list lets it go.
    kite::PoolManager::getInstance()->getCurrentPool()->clear(); // the build's pending releases
    kite::Node* old = arm->getKTDisplay();
    old->retain();
    kite::Node* fresh = kite::Node::create();
    arm->setDisplayImage(fresh, true);
    arm->setDisplayImage(fresh, true); // the same node again: nothing changes
    EXPECT_EQ(fresh, arm->getKTDisplay());
    EXPECT_EQ(armature->getKTDisplay(), fresh->getParent());
    EXPECT_EQ(nullptr, old->getParent());
    EXPECT_EQ(1u, old->getReferenceCount());
    old->release();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(2u, fresh->getReferenceCount()); // the display list's and the container's

    EXPECT_FLOAT_EQ(-1.f, node->getAnimationScale("run"));
    EXPECT_EQ(1, node->getAnimationPlayTimes("run"));
    EXPECT_EQ(-1, node->getAnimationDuration("run"));
    EXPECT_EQ(1000, node->getAnimationDuration("walk"));
    EXPECT_EQ(0, node->getAnimationPlayTimes("walk"));
    EXPECT_TRUE(node->hasAnimationName("walk"));
    node->release();
}

TEST_F(KiteArmatureNodeTest, EventsReachTheDispatcherAndAHandlerMayDropTheNode)
{
    kite::Node* parent = kite::Node::create();
    parent->retain();
    KiteArmatureNode* node = factory.buildArmatureNode("hero");
    ASSERT_NE(nullptr, node);
    parent->addChild(node);
    kite::PoolManager::getInstance()->getCurrentPool()->clear(); // only the parent holds it now

    std::vector<std::string> heard;
    kite::EventDispatcher* dispatcher = node->getKTEventDispatcher();
    for (const std::string* name : {&EventData::ANIMATION_FRAME_EVENT, &EventData::COMPLETE}) {
        dispatcher->addCustomEventListener(*name, [&heard, parent](kite::EventCustom* event) {
            auto* data = static_cast<EventData*>(event->getUserData());
            heard.push_back(data->getStringType() + ":" + data->frameLabel);
            if (data->getType() == EventData::EventType::COMPLETE)
                parent->removeAllChildren(); // the last reference to the node
        });
    }
    node->getAnimation()->gotoAndPlay("walk", -1.f, -1.f, 1);
    node->advanceTime(0.3f);
    node->advanceTime(0.8f); // completes: the node goes, after its frame
    EXPECT_EQ(0, parent->getChildrenCount());
    EXPECT_EQ((std::vector<std::string> {"animationFrameEvent:step", "animationFrameEvent:stride", "complete:"}), heard);
    parent->release();
}

TEST_F(KiteArmatureNodeTest, AClockNodeMovesOnlyWithItsClock)
{
    KiteArmatureNode* node = KiteArmatureNode::createWithWorldClock(factory.buildArmature("hero"), nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(&WorldClock::clock, node->clock);
    EXPECT_EQ(nullptr, KiteArmatureNode::create(nullptr));
    node->getAnimation()->gotoAndPlay("walk");
    kite::Node* body = node->getKTSlot("body")->getKTDisplay();
    node->update(0.25f); // what the scheduler would do: the clock decides instead
    const float before = body->getPositionX();
    WorldClock::clock.advanceTime(0.25f);
    EXPECT_GT(body->getPositionX(), before + 10.f);
}

std::vector<std::string> s_armatureNodeLog;

void recordArmatureNodeLog(const char* text)
{
    s_armatureNodeLog.push_back(text);
}

TEST_F(KiteArmatureNodeTest, AnArmatureOfANodeIsTakenByNoOtherNode)
{
    KiteArmatureNode* owner = factory.buildArmatureNode("hero");
    ASSERT_NE(nullptr, owner);
    owner->retain();
    KiteArmature* armature = owner->getArmature();
    KiteArmatureNode* other = new KiteArmatureNode();
    ASSERT_TRUE(other->init());

    s_armatureNodeLog.clear();
    const kite::LogConsoleSink previousSink = kite::getLogConsoleSink();
    kite::setLogConsoleSink(recordArmatureNodeLog);
    EXPECT_EQ(nullptr, KiteArmatureNode::create(armature));
    EXPECT_EQ(nullptr, KiteArmatureNode::createWithWorldClock(armature, nullptr));
    EXPECT_FALSE(other->initWithKiteArmature(armature, nullptr));
    kite::setLogConsoleSink(previousSink);
    EXPECT_EQ(std::vector<std::string>(3, "KiteArmatureNode: the armature already belongs to a node\n"), s_armatureNodeLog);

    // The refused nodes are gone and the owner still has its armature.
    other->release();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(armature, owner->getArmature());
    EXPECT_EQ(owner, armature->getArmatureNode());
    owner->getAnimation()->gotoAndPlay("walk");
    owner->update(0.25f);
    EXPECT_NE(nullptr, owner->getKTSlot("body"));
    owner->release();
}

TEST_F(KiteArmatureNodeTest, TheWalkerIsDrawnWhereItsWalkTookIt)
{
    kite::Renderer* renderer = kite::Director::getInstance()->getRenderer();
    KiteArmatureNode* node = factory.buildArmatureNode("hero");
    ASSERT_NE(nullptr, node);
    node->setPosition(100.f, 60.f);
    node->getAnimation()->gotoAndPlay("walk");
    auto isBody = [](const std::array<uint8_t, 4>& p) { return p[0] < 90 && p[1] > 150 && p[2] < 140; };
    auto draw = [&]() {
        renderer->setClearColor(kite::Color4F(0, 0, 0, 1));
        renderer->clear();
        node->visit(renderer, kite::Mat4::IDENTITY, kite::Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    };
    node->advanceTime(0.f);
    draw();
    // Read low on the body, below where the swinging arm reaches.
    EXPECT_TRUE(isBody(kite::GLTestContext::readPixel(100, 63)));
    EXPECT_FALSE(isBody(kite::GLTestContext::readPixel(140, 63)));
    node->advanceTime(0.5f); // half-way: 40 points to the right
    draw();
    EXPECT_FALSE(isBody(kite::GLTestContext::readPixel(100, 63)));
    EXPECT_TRUE(isBody(kite::GLTestContext::readPixel(140, 63)));
}

} // namespace
} // namespace bones
