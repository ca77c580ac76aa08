/*
 * Tests the lifetime rules around Ref: counts and ids, the autorelease pools with the manager that
 * stacks them, and the notice a script engine gets when an object dies. Deaths are seen through
 * RefProbe, which appends its tag to a vector, and through CountingEngine, which lists the objects
 * reported to it. Both write through raw pointers into variables of the test, so tests clear or
 * destroy the pools they used before those variables go.
 */
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Ref.h"
#include "kite/base/ScriptSupport.h"
#include "tests/base/RefProbe.h"

#include <gtest/gtest.h>

#include <vector>

using kite::AutoreleasePool;
using kite::PoolManager;
using kite::Ref;
using kite::ScriptEngineManager;
using kite::ScriptEngineProtocol;
using kite::test::RefProbe;

namespace {

// Looked up again on each call, because the current pool changes as pools are made and destroyed.
AutoreleasePool* currentPool()
{
    return PoolManager::getInstance()->getCurrentPool();
}

// A script engine that only counts what the reference counting asks of it.
class CountingEngine : public ScriptEngineProtocol
{
public:
    // The removed list is written without a null check and so is required; the destroyed flag may
    // stay null.
    CountingEngine(int scriptType, std::vector<Ref*>* removed, bool* destroyed = nullptr)
        : _scriptType(scriptType)
        , _removed(removed)
        , _destroyed(destroyed)
    {
    }

    // The order is fixed: release the held object, set the flag, then call the hook. The held
    // object therefore dies while its engine is already being destroyed.
    ~CountingEngine() override
    {
        if (_held)
            _held->release();
        if (_destroyed)
            *_destroyed = true;
        if (_onDestroy)
            _onDestroy();
    }

    // An object whose last reference the engine drops in its destructor.
    void hold(Ref* object) { _held = object; }
    void onDestroy(std::function<void()> callback) { _onDestroy = std::move(callback); }

    int getScriptType() override { return _scriptType; }
    // Keeps only the address. The object is on its way out, so a test may compare the pointer but
    // not follow it.
    void removeScriptObjectByObject(Ref* object) override { _removed->push_back(object); }
    void removeScriptHandler(int) override {}
    void removeTouchNodeEvent(kite::Node*) override {}
    int reallocateScriptHandler(int) override { return 0; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(kite::ScriptEvent*) override { return 0; }
    int executeEvent(int, const char*, Ref*, const char*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

private:
    int _scriptType;
    std::vector<Ref*>* _removed;
    bool* _destroyed;
    // Takes over one reference from whoever calls hold, which does not retain; the destructor
    // releases it.
    Ref* _held = nullptr;
    std::function<void()> _onDestroy;
};

// Leaves no engine installed, whatever the test did.
class ScriptEngineTest : public ::testing::Test
{
protected:
    // Runs after the locals of the test body are gone, so an engine still installed here must not
    // write to them as it dies. Tests that pass a destroyed flag get that engine deleted within
    // the body.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }
};

} // namespace

TEST(RefTest, NewObjectHasCountOneAndTheNextId)
{
    RefProbe* first = new RefProbe();
    // Nothing may create another Ref between these two lines, since the check below expects
    // consecutive ids.
    RefProbe* second = new RefProbe();
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->_objectId, first->_objectId + 1);
    EXPECT_NE(first->_objectId, 0u);
    // 0 stands for an object that was not handed to Lua; the script engine tests build on this
    // default.
    EXPECT_EQ(first->_luaRefId, 0);
    EXPECT_EQ(first->_scriptObject, nullptr);
    first->release();
    second->release();
}

TEST(RefTest, ReleaseDeletesExactlyWhenTheCountReachesZero)
{
    std::vector<int> destroyed;
    RefProbe* probe = new RefProbe(1, &destroyed);
    probe->retain();
    probe->retain();
    EXPECT_EQ(probe->getReferenceCount(), 3u);
    probe->release();
    probe->release();
    // Two of the three references are gone, the one left is enough to keep the object.
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    probe->release();
    EXPECT_EQ(destroyed, std::vector<int> {1});
}

TEST(RefTest, CopyIsANewObjectWithItsOwnCountAndId)
{
    RefProbe* original = new RefProbe(1);
    original->retain();
    // With a count of 2 and this id, the original differs from a fresh object, so a copy that took
    // over these fields would fail the checks below.
    original->_luaRefId = 7;
    RefProbe* copy = new RefProbe(*original);
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_GT(copy->_objectId, original->_objectId);
    EXPECT_EQ(copy->_luaRefId, 0);

    *copy = *original; // assignment keeps the target's own identity
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_EQ(copy->_luaRefId, 0);

    copy->release();
    // Two releases, one for the creation and one for the retain above.
    original->release();
    original->release();
}

TEST(RefTest, AutoreleasedObjectLivesUntilThePoolIsCleared)
{
    std::vector<int> destroyed;
    RefProbe* probe = new RefProbe(1, &destroyed);
    // The pool takes over the creation reference, so the count stays at 1 and the test must not
    // release the probe itself.
    EXPECT_EQ(probe->autorelease(), probe);
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_TRUE(destroyed.empty());
    currentPool()->clear();
    EXPECT_EQ(destroyed, std::vector<int> {1});
}

// A create keeps the object only when it was made and its init succeeded;
// otherwise the object is gone at once and the caller gets null.
TEST(RefTest, CreateAutoreleasedKeepsOnlyAnInitialisedObject)
{
    struct Case
    {
        bool allocated;
        bool initSucceeds;
    };
    // What init would answer does not matter when nothing was allocated, so that situation appears
    // only once.
    for (const Case& c : {Case {true, true}, Case {true, false}, Case {false, true}}) {
        SCOPED_TRACE(::testing::Message() << "allocated " << c.allocated << ", init " << c.initSucceeds);
        std::vector<int> destroyed;
        RefProbe* made = c.allocated ? new RefProbe(1, &destroyed) : nullptr;
        // Init must run once on a real object and not at all on null.
        int initCalls = 0;
        RefProbe* created = kite::createAutoreleased(made, [&](RefProbe* probe) {
            EXPECT_EQ(probe, made);
            ++initCalls;
            return c.initSucceeds;
        });
        EXPECT_EQ(initCalls, c.allocated ? 1 : 0);
        if (c.allocated && c.initSucceeds) {
            ASSERT_EQ(created, made);
            EXPECT_EQ(created->getReferenceCount(), 1u);
            EXPECT_TRUE(destroyed.empty());
            currentPool()->clear();
            EXPECT_EQ(destroyed, std::vector<int> {1});
        } else {
            EXPECT_EQ(created, nullptr);
            // After a failed init the tag is already here, before any clear: the object was
            // released on the spot instead of waiting in the pool.
            EXPECT_EQ(destroyed, c.allocated ? std::vector<int> {1} : std::vector<int> {});
            // Had the failed object also been left in the pool, this clear would release it a
            // second time.
            currentPool()->clear();
        }
    }
}

TEST(RefTest, RetainedAutoreleasedObjectSurvivesTheClear)
{
    std::vector<int> destroyed;
    RefProbe* probe = new RefProbe(1, &destroyed);
    probe->autorelease();
    // The pool now answers for the creation reference and the test for this one, so the clear
    // takes the count from 2 to 1.
    probe->retain();
    currentPool()->clear();
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    probe->release();
    EXPECT_EQ(destroyed.size(), 1u);
}

TEST(RefTest, AutoreleaseTwiceReleasesTwice)
{
    std::vector<int> destroyed;
    RefProbe* probe = new RefProbe(1, &destroyed);
    // Each autorelease below needs a reference of its own. With just the first one, the clear
    // would release an object it had already deleted.
    probe->retain();
    probe->autorelease();
    probe->autorelease();
    EXPECT_EQ(probe->getReferenceCount(), 2u);
    currentPool()->clear();
    EXPECT_EQ(destroyed, std::vector<int> {1});
}

TEST(AutoreleasePoolTest, ClearReleasesInOrderOfAddition)
{
    std::vector<int> destroyed;
    // The tags are out of numeric order, so release by addition can be told apart from release by
    // tag.
    for (int tag : {3, 1, 2})
        (new RefProbe(tag, &destroyed))->autorelease();
    currentPool()->clear();
    EXPECT_EQ(destroyed, (std::vector<int> {3, 1, 2}));
}

TEST(AutoreleasePoolTest, ObjectsAutoreleasedDuringClearWaitForTheNextClear)
{
    std::vector<int> destroyed;
    RefProbe* dying = new RefProbe(1, &destroyed);
    // This destructor adds to the pool while clear is working through it. The first clear destroys
    // 1 and leaves 2 pending; the second destroys 2.
    dying->onDestroy([&destroyed](RefProbe*) { (new RefProbe(2, &destroyed))->autorelease(); });
    dying->autorelease();

    currentPool()->clear();
    EXPECT_EQ(destroyed, std::vector<int> {1});
    currentPool()->clear();
    EXPECT_EQ(destroyed, (std::vector<int> {1, 2}));
}

TEST(AutoreleasePoolTest, NewPoolBecomesCurrentUntilDestroyed)
{
    std::vector<int> destroyed;
    AutoreleasePool* outer = currentPool();
    (new RefProbe(1, &destroyed))->autorelease();
    {
        // Construction makes a pool current and destruction brings back the one before, so a local
        // pool must end before any pool created earlier.
        AutoreleasePool inner("inner");
        EXPECT_EQ(currentPool(), &inner);
        EXPECT_EQ(inner.getName(), "inner");
        (new RefProbe(2, &destroyed))->autorelease();
    }
    // The inner pool released its own object only.
    EXPECT_EQ(destroyed, std::vector<int> {2});
    EXPECT_EQ(currentPool(), outer);
    // Probe 1 was autoreleased before the inner pool existed, so it has waited in the outer one.
    outer->clear();
    EXPECT_EQ(destroyed, (std::vector<int> {2, 1}));
}

TEST(AutoreleasePoolTest, DestroyedPoolAlsoReleasesWhatItsClearDeferred)
{
    std::vector<int> destroyed;
    {
        AutoreleasePool inner("inner");
        RefProbe* dying = new RefProbe(1, &destroyed);
        // Probe 2 enters the inner pool while that pool is being destroyed. No later clear will
        // come for it, so the destructor has to release it as well, unlike a plain clear.
        dying->onDestroy([&destroyed](RefProbe*) { (new RefProbe(2, &destroyed))->autorelease(); });
        dying->autorelease();
    }
    EXPECT_EQ(destroyed, (std::vector<int> {1, 2}));
}

TEST(PoolManagerTest, FirstPoolIsNamed)
{
    // The test made no pool: the manager supplies this one, and the test below uses the name to
    // recognise a fresh one.
    EXPECT_EQ(currentPool()->getName(), "kite autorelease pool");
    EXPECT_EQ(PoolManager::getInstance(), PoolManager::getInstance());
}

TEST(PoolManagerTest, DestroyReleasesPendingObjectsAndGetInstanceStartsAfresh)
{
    std::vector<int> destroyed;
    (new RefProbe(1, &destroyed))->autorelease();
    {
        // A second pool on the stack is destroyed first, from the top down.
        new AutoreleasePool("second");
        (new RefProbe(2, &destroyed))->autorelease();
    }
    // The manager deletes the pools it holds, which is why the second pool was made with new and
    // is not deleted here. A local pool would be destroyed twice.
    PoolManager::destroyInstance();
    EXPECT_EQ(destroyed, (std::vector<int> {2, 1}));

    // Asking again builds a new manager with its own first pool; pointers to the earlier ones are
    // no longer valid.
    AutoreleasePool* fresh = currentPool();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getName(), "kite autorelease pool");
    (new RefProbe(3, &destroyed))->autorelease();
    fresh->clear();
    EXPECT_EQ(destroyed, (std::vector<int> {2, 1, 3}));
}

TEST_F(ScriptEngineTest, LuaKindEngineHearsOnlyOfObjectsHandedToLua)
{
    std::vector<Ref*> removed;
    // Type 1 is the Lua kind, told of a dying object only if its _luaRefId is not 0. The manager
    // takes ownership of the engine.
    ScriptEngineManager::getInstance()->setScriptEngine(new CountingEngine(1, &removed));

    (new RefProbe())->release();
    EXPECT_TRUE(removed.empty());

    RefProbe* scripted = new RefProbe();
    // Set by hand, as no real Lua state is involved; the nonzero id alone gets the object
    // reported.
    scripted->_luaRefId = 12;
    scripted->release();
    // The object is already deleted, so only its address is compared.
    EXPECT_EQ(removed, std::vector<Ref*> {scripted});
}

TEST_F(ScriptEngineTest, PeerKeepingEngineHearsOfEveryObject)
{
    std::vector<Ref*> removed;
    ScriptEngineManager::getInstance()->setScriptEngine(new CountingEngine(2, &removed));
    // Its _luaRefId stays 0, which shows that for type 2 the report does not depend on the id.
    RefProbe* plain = new RefProbe();
    plain->release();
    EXPECT_EQ(removed, std::vector<Ref*> {plain});
}

TEST_F(ScriptEngineTest, ObjectsDyingWithoutAnEngineSkipTheScriptSide)
{
    // With no manager, and with a manager but no engine.
    ScriptEngineManager::destroyInstance();
    // The id would cause a report if an engine were there. These releases carry no expectation of
    // their own; they only have to get through without one.
    RefProbe* scripted = new RefProbe();
    scripted->_luaRefId = 3;
    scripted->release();

    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
    scripted = new RefProbe();
    scripted->_luaRefId = 3;
    scripted->release();
}

TEST_F(ScriptEngineTest, SettingTheSameEngineKeepsIt)
{
    std::vector<Ref*> removed;
    bool destroyed = false;
    CountingEngine* engine = new CountingEngine(1, &removed, &destroyed);
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    manager->setScriptEngine(engine);
    // A setter that deleted the old engine without comparing first would leave the manager holding
    // a dead pointer here.
    manager->setScriptEngine(engine);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(manager->getScriptEngine(), engine);
    // Gone before `destroyed` is: the engine writes it when deleted.
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(destroyed);
}

TEST_F(ScriptEngineTest, ReplacedEngineIsDeletedBeforeTheNewOneIsStored)
{
    std::vector<Ref*> removed;
    bool firstDestroyed = false;
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    CountingEngine* first = new CountingEngine(1, &removed, &firstDestroyed);
    CountingEngine* second = new CountingEngine(1, &removed);
    // Starts out as second, so the check below fails both when the hook never runs and when second
    // was already stored while first was being deleted.
    ScriptEngineProtocol* installedDuringDelete = second;
    first->onDestroy([&] { installedDuringDelete = manager->getScriptEngine(); });

    manager->setScriptEngine(first);
    manager->setScriptEngine(second);
    EXPECT_TRUE(firstDestroyed);
    EXPECT_NE(installedDuringDelete, second);
    EXPECT_EQ(manager->getScriptEngine(), second);
}

TEST_F(ScriptEngineTest, DyingEngineIsNotAskedAboutObjectsItReleases)
{
    std::vector<Ref*> removed;
    // Type 2 hears of every object while installed, so an empty list at the end cannot be put down
    // to the id.
    CountingEngine* engine = new CountingEngine(2, &removed);
    RefProbe* held = new RefProbe();
    held->_luaRefId = 5;
    engine->hold(held);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    // Deletes the engine, whose destructor then releases held. By that moment the manager must no
    // longer offer the engine, or the dying object would be reported to it.
    ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    EXPECT_TRUE(removed.empty());
}

TEST_F(ScriptEngineTest, DestroyInstanceDeletesTheEngineAndGetInstanceStartsEmpty)
{
    std::vector<Ref*> removed;
    bool destroyed = false;
    ScriptEngineManager::getInstance()->setScriptEngine(new CountingEngine(1, &removed, &destroyed));
    // Called here and not left to TearDown, because the engine writes to the local flag when it is
    // deleted.
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);

    // A manager without an engine is simply deleted.
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST_F(ScriptEngineTest, DefaultCalledFromScriptFlagIsAlwaysFalse)
{
    std::vector<Ref*> removed;
    // A local engine must not be given to the manager, which would delete it. CountingEngine
    // overrides neither flag function, so the defaults of ScriptEngineProtocol answer here.
    CountingEngine engine(1, &removed);
    engine.setCalledFromScript(true);
    EXPECT_FALSE(engine.isCalledFromScript());
}
