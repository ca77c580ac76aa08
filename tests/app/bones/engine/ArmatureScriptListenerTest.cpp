// The engine armatures' script seam: the installed listener hears each
// armature event with its handler id, the handlers the armature lets go,
// and the armature ending; with no listener the armature plays and ends
// all the same.

#include "app/bones/engine/ArmatureScriptListener.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/KiteArmatureNode.h"
#include "app/bones/engine/KiteFactory.h"
#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/EventData.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bones {
namespace {

// Plays the hero armature through one walk and checks what reaches an installed
// ArmatureScriptListener. The fixture loads the hero, and walkAndEnd registers handlers, advances
// time and drops the node, while the recording listener turns each call into text or a stored
// address. One test compares those records in order; the other does the same walk with no
// listener. The installed listener is shared state, so the fixture saves it before a test and puts
// it back afterwards.
const std::string kListenerHero = KITE_TEST_DATA_DIR "/app/bones/hero/";

class RecordingScriptListener : public ArmatureScriptListener
{
public:
    void onArmatureEvent(int handler, EventData* eventData, KiteArmatureNode* node) override
    {
        // An entry reads "7 animationFrameEvent:step node"; an event without a frame label leaves
        // nothing after the colon, as in "9 complete: node". The final word appears only if a node
        // was passed.
        heard.push_back(std::to_string(handler) + " " + eventData->getStringType() + ":" + eventData->frameLabel
                        + (node ? " node" : ""));
    }
    void onHandlerReleased(int handler) override { heard.push_back("released " + std::to_string(handler)); }
    void onObjectEnded(void* object, const char* type) override
    {
        // Ends of objects of other types are ignored. The address is kept only for comparison, as
        // the object is going away.
        if (std::string(type) == "bones.KiteArmature")
            ended.push_back(object);
    }
    void onObjectTaken(void*, const char*) override {}

    std::vector<std::string> heard;
    std::vector<void*> ended;
};

class ArmatureScriptListenerTest : public kite::GLTestFixture
{
protected:
    void SetUp() override
    {
        kite::GLTestFixture::SetUp();
        kite::ensureDirectorHasTestView();
        // Saved before the assertion below, because TearDown runs even when SetUp fails and would
        // otherwise install the null default.
        previous = ArmatureScriptListener::installed();
        ASSERT_TRUE(factory.loadData(kListenerHero + "skeleton.xml", kListenerHero + "texture.xml"));
    }
    void TearDown() override
    {
        // This comes first: the test's listener was a local of the test body and is already
        // destroyed, so nothing released by the cleaning below may report to it.
        ArmatureScriptListener::install(previous);
        kite::Director::getInstance()->getRenderer()->clean();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        kite::GLTestFixture::TearDown();
    }

    // Builds the hero, registers handler ids 7 (frames) and 9 (animation),
    // walks it once, lets frame handler 7 go and ends the node.
    void walkAndEnd()
    {
        KiteArmatureNode* node = factory.buildArmatureNode("hero");
        ASSERT_NE(nullptr, node);
        // Holds the node through the pool clear below, so that the release at the end decides when
        // it goes.
        node->retain();
        armature = node->getArmature();
        node->registerFrameEventHandler(7);
        node->registerAnimationEventHandler(9);
        node->getAnimation()->gotoAndPlay("walk", -1.f, -1.f, 1);
        // The two steps add up to 1.1 seconds, in which both frame labels and the completion of
        // the single play are expected.
        node->advanceTime(0.3f);
        node->advanceTime(0.8f);
        // Only handler 7 is let go by hand. Handler 9 stays registered, so its release is heard
        // when the node ends.
        node->unregisterFrameEventHandler();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        node->release();
    }

    ArmatureScriptListener* previous = nullptr;
    KiteFactory factory;
    // Set by walkAndEnd, which also ends the armature, so afterwards it serves as an address to
    // compare and must not be dereferenced.
    Armature* armature = nullptr;
};

TEST_F(ArmatureScriptListenerTest, TheListenerHearsEventsHandlersAndTheEnd)
{
    RecordingScriptListener listener;
    ArmatureScriptListener::install(&listener);
    walkAndEnd();
    // The whole list is compared, so an extra, missing or reordered call fails: events first, then
    // the explicit release of 7, then that of 9.
    EXPECT_EQ((std::vector<std::string> {"7 animationFrameEvent:step node", "7 animationFrameEvent:stride node",
                                         "9 complete: node", "released 7", "released 9"}),
              listener.heard);
    // Exactly one entry is expected, so the armature must report its end once.
    EXPECT_EQ((std::vector<void*> {armature}), listener.ended);
}

TEST_F(ArmatureScriptListenerTest, WithNoListenerTheArmaturePlaysAndEnds)
{
    ArmatureScriptListener::install(nullptr);
    EXPECT_EQ(nullptr, ArmatureScriptListener::installed());
    // Nothing is recorded here; the point is that playing, releasing handlers and ending all work
    // with a null listener.
    walkAndEnd();
}

} // namespace
} // namespace bones
