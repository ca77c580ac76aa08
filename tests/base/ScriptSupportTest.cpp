/*
 * Checks how events travel from ScriptEngineManager to a script engine, and how scheduler entries
 * give up their script handlers. A test installs a recording engine, sends something through the
 * manager or drops an entry, then reads what arrived in the fixture's log. The engine writes to
 * that log through a pointer, so the log has to outlive it. Manager and autorelease pool are
 * process-wide, and teardown resets both so that one test's engine or entries do not reach the
 * next.
 */
#include "kite/base/AutoreleasePool.h"
#include "tests/base/RecordingScriptEngine.h"
#include "tests/base/RefProbe.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using kite::PoolManager;
using kite::SchedulerScriptHandlerEntry;
using kite::ScriptCommonData;
using kite::ScriptEngineManager;
using kite::test::RecordingScriptEngine;
using kite::test::RefProbe;
using kite::test::ScriptEngineLog;

namespace {

class ScriptSupportTest : public ::testing::Test
{
protected:
    // The pool goes first because destroying a pooled entry reports its handler to the engine.
    // With the order swapped, entries left over from a test would be destroyed after the engine
    // had been taken down.
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // The engine is handed to the manager and the tests never delete it. The returned pointer is
    // for setting results and flags, and must not be used once destroyInstance() has run.
    RecordingScriptEngine* installEngine(int scriptType = kite::kScriptTypeLua)
    {
        auto* engine = new RecordingScriptEngine(&log, scriptType);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // Nodes are only passed through, never touched: any address will do.
    kite::Node* fakeNode() { return reinterpret_cast<kite::Node*>(&nodeStandIn); }

    ScriptEngineLog log;
    int nodeStandIn = 0;
};

// Compares against literals, so inserting an enumerator in the middle shifts the later ones and
// fails here. Numbers repeat between groups: kTouchEvent and kNodeOnCleanup are both 4, so an
// action means something only together with its event type.
TEST_F(ScriptSupportTest, EventKindsKeepTheirNumbers)
{
    EXPECT_EQ(kite::kNodeEvent, 0);
    EXPECT_EQ(kite::kMenuClickedEvent, 1);
    EXPECT_EQ(kite::kCallFuncEvent, 2);
    EXPECT_EQ(kite::kScheduleEvent, 3);
    EXPECT_EQ(kite::kTouchEvent, 4);
    EXPECT_EQ(kite::kTouchesEvent, 5);
    EXPECT_EQ(kite::kKeypadEvent, 6);
    EXPECT_EQ(kite::kAccelerometerEvent, 7);
    EXPECT_EQ(kite::kControlEvent, 8);
    EXPECT_EQ(kite::kCommonEvent, 9);
    EXPECT_EQ(kite::kComponentEvent, 10);
    EXPECT_EQ(kite::kRestartGame, 11);
    EXPECT_EQ(kite::kNodeOnCleanup, 4);
    EXPECT_EQ(kite::kKeypadBack, 7);
    EXPECT_EQ(kite::kKeypadMenu, 18);
    EXPECT_EQ(kite::kTouchCancelled, 3);
}

TEST_F(ScriptSupportTest, SendNodeEventToLuaDeliversTheNodeAndActionAndReturnsTheResult)
{
    RecordingScriptEngine* engine = installEngine();
    engine->result = 7;
    // Relies on the node actions being consecutive: kNodeOnEnter is 0 and kNodeOnCleanup is 4,
    // which gives the five events expected below.
    for (int action = kite::kNodeOnEnter; action <= kite::kNodeOnCleanup; ++action)
        EXPECT_EQ(ScriptEngineManager::sendNodeEventToLua(fakeNode(), action), 7);

    // ASSERT rather than EXPECT, since the loop below indexes the log and would read past its end
    // if events were lacking.
    ASSERT_EQ(log.events.size(), 5u);
    for (int action = 0; action < 5; ++action) {
        EXPECT_EQ(log.events[action].type, kite::kNodeEvent);
        EXPECT_EQ(log.events[action].nativeObject, fakeNode());
        EXPECT_EQ(log.events[action].action, action);
    }
}

// The two JS senders differ in what they do with a raised calledFromScript flag. Both send nothing
// and return false, but the plain one clears the flag while the extended one leaves it set.
// Without the flag, a nonzero engine result means handled: 1 and 3 both give true.
TEST_F(ScriptSupportTest, SendNodeEventToJSHonoursTheCalledFromScriptFlag)
{
    struct Case
    {
        const char* name;
        bool extended;
        bool calledFromScript;
        int result;
        bool expectedReturn;
        size_t expectedEvents;
        bool flagAfter;
    };
    const std::vector<Case> cases = {
        {"handled", false, false, 1, true, 1, false},
        {"not handled", false, false, 0, false, 1, false},
        {"called from script: nothing sent, flag cleared", false, true, 1, false, 0, false},
        {"extended, handled", true, false, 3, true, 1, false},
        {"extended, called from script: nothing sent, flag kept", true, true, 1, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log for each row, because expectedEvents counts the events of that row alone.
        log = ScriptEngineLog();
        RecordingScriptEngine* engine = installEngine(kite::kScriptTypeJavascript);
        engine->result = c.result;
        engine->calledFromScript = c.calledFromScript;
        bool handled = c.extended ? ScriptEngineManager::sendNodeEventToJSExtended(fakeNode(), kite::kNodeOnExit)
                                  : ScriptEngineManager::sendNodeEventToJS(fakeNode(), kite::kNodeOnExit);
        EXPECT_EQ(handled, c.expectedReturn);
        ASSERT_EQ(log.events.size(), c.expectedEvents);
        if (c.expectedEvents) {
            EXPECT_EQ(log.events[0].type, kite::kNodeEvent);
            EXPECT_EQ(log.events[0].action, kite::kNodeOnExit);
        }
        EXPECT_EQ(engine->calledFromScript, c.flagAfter);
        // Takes the engine down before the next row installs its own, so a flag left set by the
        // extended sender cannot carry over.
        ScriptEngineManager::destroyInstance();
    }
}

TEST_F(ScriptSupportTest, NodeEventsWithoutAnEngineReportNothingHandled)
{
    EXPECT_EQ(ScriptEngineManager::sendNodeEventToLua(fakeNode(), kite::kNodeOnEnter), 0);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(fakeNode(), kite::kNodeOnEnter));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(fakeNode(), kite::kNodeOnEnter));
}

TEST_F(ScriptSupportTest, CommonEventRecordReachesTheEngine)
{
    installEngine();
    RefProbe* source = new RefProbe();
    ScriptCommonData data(12, "touchUp", source, "kt.Button");
    kite::ScriptEvent event(kite::kCommonEvent, &data);
    ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
    // Released only after sendEvent() has returned, so the probe is alive while the engine handles
    // the event. The check at the end compares its address and does not look inside it.
    source->release();

    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].type, kite::kCommonEvent);
    EXPECT_EQ(log.events[0].handler, 12);
    EXPECT_EQ(log.events[0].name, "touchUp");
    EXPECT_EQ(log.events[0].className, "kt.Button");
    EXPECT_EQ(log.events[0].source, source);
}

// Each text field has 64 bytes, which leaves 63 for text and one for the terminator. Longer input
// is cut, and the cut moves back to the start of a UTF-8 character rather than splitting it.
TEST_F(ScriptSupportTest, CommonEventTextFieldsAreBoundedAndTerminated)
{
    const std::string a63(63, 'a');
    const std::string a64(64, 'a');
    const std::string a200(200, 'b');
    // 62 ASCII bytes and a 2-byte character end exactly at byte 63; one
    // more ASCII byte pushes the character across the end.
    const std::string fits = std::string(61, 'c') + "\xC3\xA9";
    // 62 + 2 = 64 bytes, one too many, so the whole character goes and 62 bytes remain. The text
    // above is 61 + 2 = 63 bytes and stays complete.
    const std::string crosses = std::string(62, 'c') + "\xC3\xA9";
    // 61 + 4 = 65 bytes. Two bytes of the character would still fit, but the result stops at 61.
    const std::string fourByte = std::string(61, 'd') + "\xF0\x9F\x98\x80";

    struct Case
    {
        const char* name;
        const char* input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"null", nullptr, ""},
        {"empty", "", ""},
        {"short", "click", "click"},
        {"63 bytes fit", a63.c_str(), a63},
        {"64 bytes lose the last", a64.c_str(), a63},
        {"long text is cut", a200.c_str(), std::string(63, 'b')},
        {"a whole character at the end stays", fits.c_str(), fits},
        {"a character crossing the end is dropped whole", crosses.c_str(), std::string(62, 'c')},
        {"a four-byte character crossing the end is dropped whole", fourByte.c_str(), std::string(61, 'd')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptCommonData data(1, c.input, nullptr, c.input);
        for (const char* field : {data.eventName, data.eventSourceClassName}) {
            // strnlen keeps the read inside the field even if the terminator is absent, so that
            // case shows up as a mismatch.
            EXPECT_EQ(std::string(field, strnlen(field, ScriptCommonData::kTextSize)), c.expected);
            // Terminated and zero-padded to the end of the field.
            for (size_t i = c.expected.size(); i < ScriptCommonData::kTextSize; ++i)
                ASSERT_EQ(field[i], '\0') << "byte " << i;
        }
    }
    EXPECT_EQ(sizeof(ScriptCommonData::eventName), 64u);
    EXPECT_EQ(sizeof(ScriptCommonData::eventSourceClassName), 64u);
}

TEST_F(ScriptSupportTest, HandlerEntryFreesItsHandlerOnceWhenDestroyed)
{
    installEngine();
    SchedulerScriptHandlerEntry* first = SchedulerScriptHandlerEntry::create(21, 0.5f, true);
    SchedulerScriptHandlerEntry* second = SchedulerScriptHandlerEntry::create(22, 0.5f, false);
    SchedulerScriptHandlerEntry* noHandler = SchedulerScriptHandlerEntry::create(0, 0.5f, false);
    ASSERT_NE(first, nullptr);
    // Ids are handed out in sequence, so this holds only because the two create() calls follow
    // each other directly.
    EXPECT_EQ(second->getEntryId(), first->getEntryId() + 1);
    EXPECT_EQ(first->getHandler(), 21);
    EXPECT_TRUE(first->isPaused());
    EXPECT_FALSE(second->isPaused());
    EXPECT_FALSE(first->isMarkedForDeletion());
    ASSERT_NE(first->getTimer(), nullptr);
    EXPECT_EQ(first->getTimer()->getScriptHandler(), 21);
    EXPECT_FLOAT_EQ(first->getTimer()->getInterval(), 0.5f);

    // Entries are autoreleased: the pool holds their only reference.
    EXPECT_TRUE(log.removedHandlers.empty());
    // Destroys the entries, so none of the three pointers may be dereferenced from here on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Handlers are reported in creation order, once each. The entry created with handler 0 has
    // nothing to free and is absent from the list.
    EXPECT_EQ(log.removedHandlers, (std::vector<int> {21, 22}));
    (void)noHandler;
}

} // namespace
