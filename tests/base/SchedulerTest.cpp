/*
 * Drives a Scheduler by hand and compares what its callbacks did, call by call, with exact
 * expected lists. Targets write to a shared CallLog and the recording engine to a ScriptEngineLog;
 * step() clears the first, runs one update and returns the calls, so each comparison covers a
 * single update. A timer spends its first update starting its clock, so tests that expect a timer
 * to fire spend one update on that beforehand. Table-driven tests build a fresh local scheduler
 * per row, while the others use the fixture's, whose teardown order matters. The later tests cover
 * script timers and functions queued from other threads, which run inside update().
 */
#include "kite/base/AutoreleasePool.h"
#include "tests/base/RecordingScriptEngine.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using kite::PoolManager;
using kite::Ref;
using kite::Scheduler;
using kite::ScriptEngineManager;
using kite::SEL_SCHEDULE;
using kite::test::RecordingScriptEngine;
using kite::test::ScriptEngineLog;

namespace {

// What callbacks did, in order: "name.kind" and the time each received.
struct CallLog
{
    // Parallel lists: times[i] is the time passed to calls[i], so add() and clear() must always
    // change both.
    std::vector<std::string> calls;
    std::vector<float> times;

    void add(const std::string& call, float dt)
    {
        calls.push_back(call);
        times.push_back(dt);
    }
    void clear()
    {
        calls.clear();
        times.clear();
    }
};

// A scheduling target with a per-frame update and three selectors; each
// records its call and then runs its optional hook.
class Target : public Ref
{
public:
    // The log is borrowed and must outlive the target, because every callback writes to it.
    Target(CallLog* log, std::string name)
        : _log(log)
        , _name(std::move(name))
    {
    }

    void update(float dt) { run(".update", dt, onUpdate); }
    void tick(float dt) { run(".tick", dt, onTick); }
    void tock(float dt) { run(".tock", dt, onTock); }
    void tack(float dt) { run(".tack", dt, onTack); }

    // Empty hooks are skipped. A test sets one to call back into the scheduler in the middle of a
    // pass.
    std::function<void(float)> onUpdate, onTick, onTock, onTack;

private:
    // Records before running the hook, so anything the hook logs or triggers comes after this call
    // in the log. No member is read once the hook has returned; the test that destroys its target
    // inside onTick depends on that.
    void run(const char* kind, float dt, const std::function<void(float)>& hook)
    {
        _log->add(_name + kind, dt);
        // A copy, so a hook may replace itself while it runs.
        std::function<void(float)> copy = hook;
        if (copy)
            copy(dt);
    }

    CallLog* _log;
    std::string _name;
};

// The casts turn Target members into the scheduler's general selector type, so these constants may
// only be scheduled on objects that really are Targets.
const SEL_SCHEDULE kTick = static_cast<SEL_SCHEDULE>(&Target::tick);
const SEL_SCHEDULE kTock = static_cast<SEL_SCHEDULE>(&Target::tock);
const SEL_SCHEDULE kTack = static_cast<SEL_SCHEDULE>(&Target::tack);

using Calls = std::vector<std::string>;

class SchedulerTest : public ::testing::Test
{
protected:
    // The order matters. The scheduler goes first, while its targets still exist. The pool is
    // emptied next because it can hold the last reference to a script timer, and a dying script
    // timer reports its handler to the engine, so the engine manager has to go last.
    void TearDown() override
    {
        scheduler->release();
        for (Target* target : targets)
            target->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // The list keeps the reference that came with new, and TearDown releases it. Callers get a
    // borrowed pointer that stays valid for the whole test.
    Target* makeTarget(const std::string& name)
    {
        targets.push_back(new Target(&log, name));
        return targets.back();
    }

    // Runs one update and returns the calls it made.
    Calls step(float dt)
    {
        // Clearing first limits the result to this update. The matching times stay readable in
        // log.times until the next step.
        log.clear();
        scheduler->update(dt);
        return log.calls;
    }

    // Needed by tests that expect script events or freed handlers, since both are recorded in
    // engineLog through this engine. The returned pointer lets a test set onEvent.
    RecordingScriptEngine* installEngine()
    {
        auto* engine = new RecordingScriptEngine(&engineLog);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // Each test gets a new fixture and so a new scheduler. A test that releases it early must put
    // another one here, because TearDown releases whatever this points to.
    Scheduler* scheduler = new Scheduler();
    CallLog log;
    ScriptEngineLog engineLog;
    std::vector<Target*> targets;
};

// Per-frame updates

TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityWithTheSystemPriorityFirst)
{
    Target* p5 = makeTarget("p5");
    Target* m3a = makeTarget("m3a");
    Target* zeroA = makeTarget("zeroA");
    Target* m3b = makeTarget("m3b");
    Target* zeroB = makeTarget("zeroB");
    Target* system = makeTarget("system");

    // Registered out of priority order on purpose: p5 comes first and must run last, system comes
    // last and must run first. The pairs at -3 and 0 show that equal priorities keep their
    // registration order.
    scheduler->scheduleUpdate(p5, 5, false);
    scheduler->scheduleUpdate(m3a, -3, false);
    scheduler->scheduleUpdate(zeroA, 0, false);
    scheduler->scheduleUpdate(m3b, -3, false);
    scheduler->scheduleUpdate(zeroB, 0, false);
    scheduler->scheduleUpdate(system, Scheduler::PRIORITY_SYSTEM, false);

    EXPECT_EQ(step(0.016f), (Calls {"system.update", "m3a.update", "m3b.update", "zeroA.update", "zeroB.update", "p5.update"}));
    EXPECT_FLOAT_EQ(log.times[0], 0.016f);
    // No int is smaller, so nothing can be given a priority that sorts ahead of the system one.
    EXPECT_EQ(Scheduler::PRIORITY_SYSTEM, INT_MIN);
}

TEST_F(SchedulerTest, ReRegisteringMovesToTheNewPriorityOrOnlyUpdatesThePausedFlag)
{
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    // Per-frame updates, unlike timers, run from the very first update and also with a time of 0.
    EXPECT_EQ(step(0), (Calls {"a.update", "b.update"}));

    // A new priority moves the one registration.
    scheduler->scheduleUpdate(b, -1, false);
    // b appears once, ahead of a: the entry at 0 was replaced by the one at -1, not joined by it.
    EXPECT_EQ(step(0), (Calls {"b.update", "a.update"}));

    // The same priority keeps the entry and takes the paused flag.
    scheduler->scheduleUpdate(b, -1, true);
    EXPECT_EQ(step(0), (Calls {"a.update"}));
    scheduler->scheduleUpdate(b, -1, false);
    EXPECT_EQ(step(0), (Calls {"b.update", "a.update"}));
}

TEST_F(SchedulerTest, PriorityChangeDuringThePassIsIgnored)
{
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 1, false);
    // The hook clears itself so that the request is made only during the first pass. run() calls a
    // copy, which keeps the lambda alive after the assignment.
    a->onUpdate = [&](float) {
        scheduler->scheduleUpdate(b, -10, false);
        a->onUpdate = nullptr;
    };
    EXPECT_EQ(step(0), (Calls {"a.update", "b.update"}));
    // Had the move merely been put off until the end of the pass, b would come first here. It is
    // dropped, and b stays at priority 1.
    EXPECT_EQ(step(0), (Calls {"a.update", "b.update"}));
}

TEST_F(SchedulerTest, PerFrameRemovalsDuringThePassAreDeferredAndSafe)
{
    Target* self = makeTarget("self");
    Target* killer = makeTarget("killer");
    Target* victim = makeTarget("victim");
    Target* revived = makeTarget("revived");
    Target* late = makeTarget("late");
    // The priorities put self and killer ahead of the entries that killer changes, so victim and
    // revived have not yet had their turn when they are removed.
    scheduler->scheduleUpdate(self, -2, false);
    scheduler->scheduleUpdate(killer, -1, false);
    scheduler->scheduleUpdate(victim, 1, false);
    scheduler->scheduleUpdate(revived, 2, false);

    // An entry removing itself, another target, and one removed then re-added
    // in the same pass; a new registration made during the pass.
    self->onUpdate = [&](float) { scheduler->unscheduleUpdate(self); };
    // Clears its own hook so the second pass shows the settled state and is not changed again.
    killer->onUpdate = [&](float) {
        scheduler->unscheduleUpdate(victim);
        scheduler->unscheduleUpdate(revived);
        scheduler->scheduleUpdate(revived, 2, false);
        scheduler->scheduleUpdate(late, 3, false);
        killer->onUpdate = nullptr;
    };

    // victim is skipped although its entry was there when the pass began. revived runs once, not
    // twice, and late still gets a turn in this pass because its priority 3 lies after killer's
    // -1.
    EXPECT_EQ(step(0), (Calls {"self.update", "killer.update", "revived.update", "late.update"}));
    EXPECT_EQ(step(0), (Calls {"killer.update", "revived.update", "late.update"}));

    // The removed entries are gone: registering again starts a new entry at
    // its priority.
    scheduler->scheduleUpdate(victim, 10, false);
    scheduler->scheduleUpdate(self, -5, false);
    self->onUpdate = nullptr;
    // The new priorities count, not the old ones: victim at 10 now follows late at 3, whereas its
    // former 1 would have put it before revived.
    EXPECT_EQ(step(0), (Calls {"self.update", "killer.update", "revived.update", "late.update", "victim.update"}));
}

TEST_F(SchedulerTest, UnscheduleAllFromAPerFrameCallbackStopsTheRestOfThePass)
{
    Target* first = makeTarget("first");
    Target* second = makeTarget("second");
    Target* timed = makeTarget("timed");
    scheduler->scheduleUpdate(first, -1, false);
    scheduler->scheduleUpdate(second, 0, false);
    scheduler->schedule(kTick, timed, 0, false);
    // Starts timed's clock. Without this the timer would be silent in the next update anyway, and
    // its absence there would prove nothing.
    step(0);

    first->onUpdate = [&](float) { scheduler->unscheduleAll(); };
    // Neither second, later in the same per-frame pass, nor timed, in the timer pass that follows,
    // gets a call.
    EXPECT_EQ(step(0), (Calls {"first.update"}));
    EXPECT_EQ(step(0), Calls {});
}

TEST_F(SchedulerTest, APerFrameRegistrationAtADeadTargetsAddressRunsItsOwnCallback)
{
    // The registration key stands for an object that dies during the pass and
    // one born at its address: the scheduler sees the same pointer twice.
    struct Case
    {
        // Shown through SCOPED_TRACE when a check in this row fails.
        const char* name;
        // The replaced entry has priority 0, so -1 makes the killer run before it and 1 after it.
        int killerPriority; // 0: the victim replaces itself from its own call
        bool newbornPaused;
        // Calls made in the update during which the replacement happens; next holds those of the
        // update after it.
        Calls pass;
        Calls next;
    };
    // In the first row the old entry has not run yet, so the new callback takes the turn in the
    // same pass. In the second and third the old one has already run, and the new one waits for
    // the next update, so an address gets no more than one call per pass.
    const Case cases[] = {
        {"replaced by an earlier entry", -1, false, {"killer", "new"}, {"killer", "new"}},
        {"replaced by a later entry", 1, false, {"old", "killer"}, {"new", "killer"}},
        {"replaced from its own call", 0, false, {"old"}, {"new"}},
        {"replaced by a paused newborn", -1, true, {"killer"}, {"killer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler* local = new Scheduler();
        Calls calls;
        // Only the address is used, as the registration key; the value is never read.
        int slot = 0;
        // The killer runs on every update, but the replacement must happen once, or the second
        // update would start over.
        bool replaced = false;
        auto replace = [&] {
            if (replaced)
                return;
            replaced = true;
            local->unscheduleUpdate(&slot);
            local->schedulePerFrame([&](float) { calls.push_back("new"); }, &slot, 0, c.newbornPaused);
        };
        local->schedulePerFrame(
            [&](float) {
                calls.push_back("old");
                if (c.killerPriority == 0)
                    replace();
            },
            &slot, 0, false);
        // Declared outside the if so that the key stays valid until the scheduler is released.
        int killer = 0;
        if (c.killerPriority != 0) {
            local->schedulePerFrame(
                [&](float) {
                    calls.push_back("killer");
                    replace();
                },
                &killer, c.killerPriority, false);
        }

        local->update(0);
        EXPECT_EQ(calls, c.pass);
        calls.clear();
        local->update(0);
        EXPECT_EQ(calls, c.next);
        local->release();
    }
}

// Interval timers

struct TimerCase
{
    const char* name;
    float interval;
    // Counts the firings after the first one: 0 fires once, 2 fires three times, and
    // KT_REPEAT_FOREVER never ends.
    unsigned int repeat;
    // Wait before the first firing, in place of the first interval. With delay 0 the first firing
    // comes after one interval.
    float delay;
    float dt;
    // Per update: the time the selector received, or 0 when it did not fire.
    std::vector<float> fired;
    // Whether the timer has ended by itself once all the updates in fired have run.
    bool removedAtEnd;
};

TEST_F(SchedulerTest, TimersFireOncePerUpdateAtMostAndNeverCatchUp)
{
    const unsigned int forever = kite::KT_REPEAT_FOREVER;
    // Each list starts with a 0 for the update that starts the clock. In the row with delay 0.5
    // and dt 0.4 the clock reads 0.4, then 0.8, which passes the delay and fires; the 0.3 left
    // over is kept, so two more updates give 0.3 + 0.8 = 1.1 and the second firing. Between
    // ordinary intervals nothing is kept: 1.2 against an interval of 1 goes back to 0, and the
    // next firing is again at 1.2.
    const std::vector<TimerCase> cases = {
        {"interval 0 skips its first update, then fires every update", 0.0f, forever, 0.0f, 0.1f, {0, 0.1f, 0.1f, 0.1f}, false},
        {"interval 1 with dt 0.4 fires at 1.2 and drops the excess", 1.0f, forever, 0.0f, 0.4f, {0, 0, 0, 1.2f, 0, 0, 1.2f}, false},
        {"a long frame fires once, not once per interval", 0.1f, forever, 0.0f, 1.0f, {0, 1.0f, 1.0f}, false},
        {"repeat 2 with delay 0.5 fires three times, then is removed", 1.0f, 2, 0.5f, 0.25f, {0, 0, 0.5f, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f, 0, 0, 0, 0}, true},
        {"the time beyond the delay counts towards the first interval", 1.0f, 1, 0.5f, 0.4f, {0, 0, 0.8f, 0, 1.1f, 0, 0, 0}, true},
        {"repeat 0 fires once", 0.5f, 0, 0.0f, 0.5f, {0, 0.5f, 0, 0}, true},
        {"a delayed timer that repeats forever", 1.0f, forever, 0.5f, 0.25f, {0, 0, 0.5f, 0, 0, 0, 1.0f, 0}, false},
    };

    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler* local = new Scheduler();
        CallLog calls;
        Target* target = new Target(&calls, "t");
        local->schedule(kTick, target, c.interval, c.repeat, c.delay, false);

        for (size_t i = 0; i < c.fired.size(); ++i) {
            calls.clear();
            local->update(c.dt);
            SCOPED_TRACE("update " + std::to_string(i));
            // 0 can stand for "did not fire" because dt is above 0 in every row, so a real firing
            // always receives more than 0.
            if (c.fired[i] == 0) {
                EXPECT_TRUE(calls.calls.empty());
            } else {
                // Stops here if nothing fired, because the next check reads times[0]. It also
                // catches a timer that fires twice in one update.
                ASSERT_EQ(calls.calls.size(), 1u);
                // The received time is a sum of several dt values and picks up rounding, so it is
                // compared with a tolerance.
                EXPECT_NEAR(calls.times[0], c.fired[i], 1e-5);
            }
        }

        // A timer still registered only takes the new interval and fires at
        // once; a removed one starts afresh and skips its first update.
        calls.clear();
        local->schedule(kTick, target, 0.0f, forever, 0.0f, false);
        local->update(c.dt);
        // A call in this update means the old timer was still registered with its clock running.
        // Silence means the schedule call created a new timer.
        EXPECT_EQ(calls.calls.empty(), c.removedAtEnd);

        local->release();
        target->release();
    }
}

TEST_F(SchedulerTest, SchedulingASelectorAgainOnlyChangesItsInterval)
{
    Target* t = makeTarget("t");
    scheduler->schedule(kTick, t, 1.0f, false);
    step(0);
    EXPECT_EQ(step(0.5f), Calls {});

    // Repeat and delay of the second call are ignored; elapsed time is kept.
    scheduler->schedule(kTick, t, 0.25f, 0, 5.0f, false);
    // Fires with no new time added: the 0.5 already on the clock exceeds the new interval of 0.25.
    EXPECT_EQ(step(0), Calls {"t.tick"});
    EXPECT_NEAR(log.times[0], 0.5f, 1e-6);
    EXPECT_EQ(step(0.3f), Calls {"t.tick"});
    // A third firing shows that the repeat count of 0 was not taken over, as that would have ended
    // the timer after one.
    EXPECT_EQ(step(0.3f), Calls {"t.tick"});
}

TEST_F(SchedulerTest, TimerTargetsRunInOrderOfFirstRegistration)
{
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    Target* c = makeTarget("c");
    scheduler->schedule(kTick, c, 0, false);
    scheduler->schedule(kTick, a, 0, false);
    // Registered after a's timer but runs before it, since c already has its place in the order
    // and timers are grouped by target.
    scheduler->schedule(kTock, c, 0, false);
    scheduler->schedule(kTick, b, 0, false);
    step(0);
    EXPECT_EQ(step(0), (Calls {"c.tick", "c.tock", "a.tick", "b.tick"}));

    // Removing a target keeps the others' order; coming back puts it last.
    scheduler->unscheduleAllForTarget(a);
    scheduler->schedule(kTick, a, 0, false);
    // a is missing only because its new timer uses this update to start its clock.
    EXPECT_EQ(step(0), (Calls {"c.tick", "c.tock", "b.tick"}));
    EXPECT_EQ(step(0), (Calls {"c.tick", "c.tock", "b.tick", "a.tick"}));
}

TEST_F(SchedulerTest, TimerRemovalsFromInsideTimerCallbacks)
{
    struct Case
    {
        const char* name;
        // Runs once, from inside tock. Being the middle of three timers, tock can remove one that
        // has already run, itself, or one still to come.
        std::function<void(Scheduler*, Target*)> inTock;
        Calls pass;
        Calls next;
        // A third update is needed for the last row, where the new timer is silent in next and
        // fires only here.
        Calls later;
    };
    // Without any removal a pass reads tick, tock, tack. The second row guards against a skipped
    // neighbour: once tick is gone, tack moves from place 2 to place 1, which is where tock stood,
    // so a walk by plain index would step past it.
    const std::vector<Case> cases = {
        {"a timer removing itself completes; the next timer still runs",
         [](Scheduler* s, Target* t) { s->unschedule(kTock, t); },
         {"t.tick", "t.tock", "t.tack"},
         {"t.tick", "t.tack"},
         {"t.tick", "t.tack"}},
        {"removing an earlier timer does not skip the next one",
         [](Scheduler* s, Target* t) { s->unschedule(kTick, t); },
         {"t.tick", "t.tock", "t.tack"},
         {"t.tock", "t.tack"},
         {"t.tock", "t.tack"}},
        {"removing a later timer stops it at once",
         [](Scheduler* s, Target* t) { s->unschedule(kTack, t); },
         {"t.tick", "t.tock"},
         {"t.tick", "t.tock"},
         {"t.tick", "t.tock"}},
        {"removing every timer of its own target",
         [](Scheduler* s, Target* t) { s->unscheduleAllForTarget(t); },
         {"t.tick", "t.tock"},
         {},
         {}},
        {"removing everything",
         [](Scheduler* s, Target*) { s->unscheduleAll(); },
         {"t.tick", "t.tock"},
         {},
         {}},
        {"removing itself and scheduling a new timer on the same target",
         [](Scheduler* s, Target* t) {
             // The order matters: the other way round, the new registration would be removed
             // together with the old ones.
             s->unscheduleAllForTarget(t);
             s->schedule(kTick, t, 0, false);
         },
         // The new timer joins the record being run; it starts its clock next pass.
         {"t.tick", "t.tock"},
         {},
         {"t.tick"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler* local = new Scheduler();
        CallLog calls;
        Target* t = new Target(&calls, "t");
        // A separate log keeps the second target's calls out of the lists compared below, while
        // that target still sits in the scheduler beside the one being changed.
        CallLog otherCalls;
        Target* other = new Target(&otherCalls, "other");
        local->schedule(kTick, t, 0, false);
        local->schedule(kTock, t, 0, false);
        local->schedule(kTack, t, 0, false);
        local->schedule(kTick, other, 0, false);
        local->update(0);

        t->onTock = [&](float) {
            c.inTock(local, t);
            // One change per row is enough; next and later must show only its consequences.
            t->onTock = nullptr;
        };
        local->update(0);
        EXPECT_EQ(calls.calls, c.pass);
        calls.clear();
        local->update(0);
        EXPECT_EQ(calls.calls, c.next);
        calls.clear();
        local->update(0);
        EXPECT_EQ(calls.calls, c.later);
        local->release();
        t->release();
        other->release();
    }
}

TEST_F(SchedulerTest, ARepeatLimitedTimerThatRemovesItselfIsCancelledOnce)
{
    Target* t = makeTarget("t");
    // Interval 0, repeat 0, delay 0: the timer is due to end after its first firing, the very call
    // in which the hook also removes it. Both removals must come to one.
    scheduler->schedule(kTick, t, 0, 0, 0, false);
    t->onTick = [&](float) { scheduler->unschedule(kTick, t); };
    step(0);
    EXPECT_EQ(step(0), Calls {"t.tick"});
    EXPECT_EQ(step(0), Calls {});
}

TEST_F(SchedulerTest, TimerCallbacksCanRemoveOtherTargetsAndPerFrameEntries)
{
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    Target* c = makeTarget("c");
    scheduler->schedule(kTick, a, 0, false);
    scheduler->schedule(kTick, b, 0, false);
    scheduler->schedule(kTick, c, 0, false);
    scheduler->scheduleUpdate(c, 0, false);
    step(0);

    a->onTick = [&](float) {
        scheduler->unscheduleAllForTarget(b);
        scheduler->unscheduleUpdate(c);
        a->onTick = nullptr;
    };
    // c.update is still listed because per-frame updates run before timers, so the removal came
    // too late for this pass. b is removed before its turn and stays silent, though its clock was
    // already running.
    EXPECT_EQ(step(0), (Calls {"c.update", "a.tick", "c.tick"}));
    // Removing c's per-frame entry leaves c's timer alone.
    EXPECT_EQ(step(0), (Calls {"a.tick", "c.tick"}));
}

TEST_F(SchedulerTest, TimersOfATargetBornAtADeadOnesAddressKeepTheirOwnPausedFlag)
{
    // The target dies during its own timer call and a new one is built in its
    // storage, so both have one address in every build.
    alignas(Target) unsigned char storage[sizeof(Target)];
    Target* dying = new (storage) Target(&log, "dying");
    Target* newborn = nullptr;
    scheduler->schedule(kTick, dying, 0, false);
    step(0);

    dying->onTick = [&](float) {
        // The registrations go while the old object still exists, since afterwards the same
        // address belongs to the newborn.
        scheduler->unscheduleAllForTarget(dying);
        // This also destroys the onTick member that holds this lambda. Execution can go on because
        // run() is calling its own copy.
        dying->~Target();
        newborn = new (storage) Target(&log, "newborn");
        scheduler->schedule(kTick, newborn, 0, true);
    };
    EXPECT_EQ(step(0), Calls {"dying.tick"});
    // The premise of the test: without equal addresses the scheduler would simply see two
    // different targets.
    ASSERT_EQ(static_cast<void*>(newborn), static_cast<void*>(dying));

    // The newborn asked for paused timers; the dead target's record ran unpaused.
    EXPECT_EQ(step(0), Calls {});
    // One silent update could just be the clock starting. A second one shows that the timer is
    // really paused.
    EXPECT_EQ(step(0), Calls {});
    scheduler->resumeTarget(newborn);
    step(0); // the first update starts its clock
    EXPECT_EQ(step(0), Calls {"newborn.tick"});

    // The fixture's scheduler outlives both the newborn and its storage, so the timer has to be
    // removed before they go.
    scheduler->unscheduleAllForTarget(newborn);
    newborn->~Target();
}

// Pausing

TEST_F(SchedulerTest, PausingATargetCoversItsTimersAndItsPerFrameUpdate)
{
    Target* t = makeTarget("t");
    Target* other = makeTarget("other");
    scheduler->scheduleUpdate(t, 0, false);
    scheduler->schedule(kTick, t, 0, false);
    scheduler->scheduleUpdate(other, 0, false);
    step(0);

    scheduler->pauseTarget(t);
    EXPECT_EQ(step(0), Calls {"other.update"});
    scheduler->resumeTarget(t);
    // t.tick fires in the first update after resuming, so pausing did not reset its clock to the
    // not-yet-started state.
    EXPECT_EQ(step(0), (Calls {"t.update", "other.update", "t.tick"}));

    // A target first scheduled paused waits; a later timer of the same
    // target takes the record's state, not its own argument.
    Target* waiting = makeTarget("waiting");
    scheduler->schedule(kTick, waiting, 0, true);
    // The false has no effect, because the target already has a record and that record is paused.
    // tock first fires after resumeTarget, together with tick.
    scheduler->schedule(kTock, waiting, 0, false);
    step(0);
    EXPECT_EQ(step(0), (Calls {"t.update", "other.update", "t.tick"}));
    scheduler->resumeTarget(waiting);
    step(0);
    EXPECT_EQ(step(0), (Calls {"t.update", "other.update", "t.tick", "waiting.tick", "waiting.tock"}));
}

TEST_F(SchedulerTest, PauseAllTargetsWithMinPriorityAndResumeTargets)
{
    Target* system = makeTarget("system");
    Target* negative = makeTarget("negative");
    Target* zero = makeTarget("zero");
    Target* positive = makeTarget("positive");
    Target* timed = makeTarget("timed");
    Target* alreadyPaused = makeTarget("alreadyPaused");
    scheduler->scheduleUpdate(system, Scheduler::PRIORITY_SYSTEM, false);
    scheduler->scheduleUpdate(negative, -5, false);
    scheduler->scheduleUpdate(zero, 0, false);
    scheduler->scheduleUpdate(positive, 3, false);
    scheduler->schedule(kTick, timed, 0, false);
    // Paused before the call under test, at a priority the call covers, to show how it treats
    // entries that were not running.
    scheduler->scheduleUpdate(alreadyPaused, 1, true);
    step(0);

    // Per-frame entries below the minimum keep running; timers have no
    // priority and all pause.
    std::set<void*> paused = scheduler->pauseAllTargetsWithMinPriority(0);
    // The set names only the targets this call stopped. alreadyPaused is left out, so handing the
    // set to resumeTargets does not wake it.
    EXPECT_EQ(paused, (std::set<void*> {zero, positive, timed}));
    EXPECT_EQ(step(0), (Calls {"system.update", "negative.update"}));

    scheduler->resumeTargets(paused);
    EXPECT_EQ(step(0), (Calls {"system.update", "negative.update", "zero.update", "positive.update", "timed.tick"}));

    std::set<void*> all = scheduler->pauseAllTargets();
    // Here even the system priority entry is paused.
    EXPECT_EQ(all, (std::set<void*> {system, negative, zero, positive, timed}));
    EXPECT_EQ(step(0), Calls {});
    scheduler->resumeTargets(all);
    EXPECT_EQ(step(0), (Calls {"system.update", "negative.update", "zero.update", "positive.update", "timed.tick"}));
}

// Removing by priority

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerPerFrameEntries)
{
    // The engine records freed script handlers, which is how the test sees that the script timer
    // was really destroyed.
    installEngine();
    Target* system = makeTarget("system");
    Target* negative = makeTarget("negative");
    Target* zero = makeTarget("zero");
    Target* positive = makeTarget("positive");
    scheduler->scheduleUpdate(system, Scheduler::PRIORITY_SYSTEM, false);
    scheduler->scheduleUpdate(negative, -5, false);
    scheduler->scheduleUpdate(zero, 0, false);
    scheduler->scheduleUpdate(positive, 3, false);
    // The kept negative target also has a timer: the timer goes, its update stays.
    scheduler->schedule(kTick, negative, 0, false);
    scheduler->scheduleScriptFunc(9, 0, false);
    // Drops the pool's reference to the script timer, leaving the scheduler's as the last one, so
    // that removing the entry frees its handler.
    PoolManager::getInstance()->getCurrentPool()->clear();
    step(0);

    // -5 is below -4 and stays, while 0 and 3 go. Timers and script entries have no priority and
    // go whatever the minimum is.
    scheduler->unscheduleAllWithMinPriority(-4);
    EXPECT_EQ(step(0), (Calls {"system.update", "negative.update"}));
    EXPECT_EQ(engineLog.removedHandlers, std::vector<int> {9});

    // negative is still registered at -5, so this adds no second entry; positive is a new
    // registration. The next call, with minimum 0, removes only the latter.
    scheduler->scheduleUpdate(negative, -5, false);
    scheduler->scheduleUpdate(positive, 3, false);
    scheduler->unscheduleAllWithMinPriority(0);
    EXPECT_EQ(step(0), (Calls {"system.update", "negative.update"}));

    // Unlike the calls with a minimum priority, this also removes the system entry.
    scheduler->unscheduleAll();
    EXPECT_EQ(step(0), Calls {});
}

TEST_F(SchedulerTest, NullTargetsSelectorsAndUnknownEntriesAreIgnored)
{
    Target* t = makeTarget("t");
    scheduler->scheduleUpdate(t, 0, false);
    scheduler->schedule(kTick, t, 0, false);
    step(0);

    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->unschedule(nullptr, t);
    scheduler->unschedule(kTick, nullptr);
    scheduler->unschedule(kTock, t);
    scheduler->unscheduleScriptEntry(123456);
    scheduler->pauseTarget(nullptr);
    // Resuming an unknown target must not create an entry for it.
    scheduler->resumeTarget(makeTarget("never scheduled"));
    // Selector timers are not found by a string key, even one spelled like the method.
    EXPECT_FALSE(scheduler->isScheduled("tick", t));
    EXPECT_EQ(step(0), (Calls {"t.update", "t.tick"}));
}

TEST_F(SchedulerTest, TimeScaleMultipliesTheFrameTimeForUpdatesAndTimers)
{
    Target* t = makeTarget("t");
    scheduler->scheduleUpdate(t, 0, false);
    scheduler->schedule(kTick, t, 0.4f, false);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 1.0f);
    scheduler->setTimeScale(2.0f);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 2.0f);

    step(0.1f);
    EXPECT_FLOAT_EQ(log.times[0], 0.2f);
    step(0.1f);
    // The timer works on scaled time. After the update that starts its clock, two updates of 0.1
    // count as 0.2 each and reach 0.4, where unscaled time would need four.
    EXPECT_EQ(step(0.1f), (Calls {"t.update", "t.tick"}));
    // Index 1 is the timer, because the per-frame update is logged first.
    EXPECT_NEAR(log.times[1], 0.4f, 1e-6);
}

// Script timers

TEST_F(SchedulerTest, ScriptTimerSendsScheduleEventsWithItsHandlerAndElapsedTime)
{
    installEngine();
    unsigned int id = scheduler->scheduleScriptFunc(42, 0.5f, false);
    EXPECT_NE(id, 0u);

    step(0.25f);
    step(0.25f);
    EXPECT_TRUE(engineLog.events.empty());
    // The third update is the first to reach the interval: one starts the clock, then 0.25 + 0.25
    // = 0.5.
    step(0.25f);
    ASSERT_EQ(engineLog.events.size(), 1u);
    EXPECT_EQ(engineLog.events[0].type, kite::kScheduleEvent);
    EXPECT_EQ(engineLog.events[0].handler, 42);
    EXPECT_NEAR(engineLog.events[0].elapsed, 0.5f, 1e-6);
    // The event comes from the scheduler and belongs to no node.
    EXPECT_EQ(engineLog.events[0].node, nullptr);

    // It never ends by itself.
    for (int i = 0; i < 6; ++i)
        step(0.25f);
    // Six updates of 0.25 make 1.5 seconds, or three more firings at 0.5 each, on top of the
    // first.
    EXPECT_EQ(engineLog.events.size(), 4u);
}

TEST_F(SchedulerTest, ScriptTimersRunFromLastRegisteredToFirstAndSkipPausedOnes)
{
    installEngine();
    unsigned int first = scheduler->scheduleScriptFunc(1, 0, false);
    unsigned int second = scheduler->scheduleScriptFunc(2, 0, false);
    scheduler->scheduleScriptFunc(3, 0, true);
    scheduler->scheduleScriptFunc(4, 0, false);
    // Ids are handed out in sequence, one per registration.
    EXPECT_EQ(second, first + 1);

    step(0);
    step(0);
    // Two updates but only three events: the first update starts the clocks, and the paused entry
    // sends nothing in either.
    ASSERT_EQ(engineLog.events.size(), 3u);
    EXPECT_EQ(engineLog.events[0].handler, 4);
    EXPECT_EQ(engineLog.events[1].handler, 2);
    EXPECT_EQ(engineLog.events[2].handler, 1);
}

TEST_F(SchedulerTest, UnscheduledScriptEntryIsRemovedAtTheNextUpdateAndFreesItsHandler)
{
    installEngine();
    unsigned int keep = scheduler->scheduleScriptFunc(5, 0, false);
    unsigned int drop = scheduler->scheduleScriptFunc(6, 0, false);
    // Were the pool still holding the timers, handler 6 would not be freed by the update below.
    PoolManager::getInstance()->getCurrentPool()->clear();
    step(0);

    scheduler->unscheduleScriptEntry(drop);
    scheduler->unscheduleScriptEntry(keep + 1000); // never issued
    // Unscheduling only marks the entry. The handler is freed when the next update takes the entry
    // out of the list.
    EXPECT_TRUE(engineLog.removedHandlers.empty());
    step(0);
    ASSERT_EQ(engineLog.events.size(), 1u);
    EXPECT_EQ(engineLog.events[0].handler, 5);
    EXPECT_EQ(engineLog.removedHandlers, std::vector<int> {6});

    // Destroying the Scheduler frees the handlers it still holds.
    scheduler->release();
    // Gives TearDown a live scheduler to release.
    scheduler = new Scheduler();
    EXPECT_EQ(engineLog.removedHandlers, (std::vector<int> {6, 5}));
}

TEST_F(SchedulerTest, ScriptCallbacksMayChangeTheScriptTimersWhileTheyRun)
{
    RecordingScriptEngine* engine = installEngine();
    scheduler->scheduleScriptFunc(1, 0, false);
    unsigned int selfRemoving = scheduler->scheduleScriptFunc(2, 0, false);
    scheduler->scheduleScriptFunc(3, 0, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    step(0);

    // 3 adds an entry (not run in this pass), 2 removes itself.
    engine->onEvent = [&](kite::ScriptEvent* event) {
        // The cast holds because script timers are the only source of events in this test, and
        // their data is a ScriptScheduleData.
        int handler = static_cast<kite::ScriptScheduleData*>(event->data)->handler;
        if (handler == 3)
            scheduler->scheduleScriptFunc(7, 0, false);
        if (handler == 2)
            scheduler->unscheduleScriptEntry(selfRemoving);
    };
    step(0);
    engine->onEvent = nullptr;
    std::vector<int> handlers;
    for (const auto& e : engineLog.events)
        handlers.push_back(e.handler);
    // The pass goes from the last entry to the first, so 2 removing itself must not make it lose
    // 1, and 7, added behind the running entry, is not reached.
    EXPECT_EQ(handlers, (std::vector<int> {3, 2, 1}));

    engineLog.events.clear();
    step(0); // 7 starts its clock
    step(0);
    handlers.clear();
    for (const auto& e : engineLog.events)
        handlers.push_back(e.handler);
    // The first update gives 3 and 1 while 7 starts its clock. The second gives 7, 3, 1, as 7 was
    // registered last. 2 is gone from both.
    EXPECT_EQ(handlers, (std::vector<int> {3, 1, 7, 3, 1}));
}

TEST_F(SchedulerTest, ScriptCallbackEmptyingTheScriptTimersIsSafe)
{
    RecordingScriptEngine* engine = installEngine();
    scheduler->scheduleScriptFunc(1, 0, false);
    scheduler->scheduleScriptFunc(2, 0, false);
    // Leaves the script list holding the only references, so that emptying it from a callback
    // really destroys timers.
    PoolManager::getInstance()->getCurrentPool()->clear();
    step(0);

    // The running entry is the last reference to its timer once the list is
    // emptied; it must outlive its own call.
    engine->onEvent = [&](kite::ScriptEvent*) { scheduler->unscheduleAll(); };
    step(0);
    ASSERT_EQ(engineLog.events.size(), 1u);
    EXPECT_EQ(engineLog.events[0].handler, 2);
    // Handler 1 is freed while the list is being emptied, handler 2 only when its own call has
    // returned, hence this order.
    EXPECT_EQ(engineLog.removedHandlers, (std::vector<int> {1, 2}));
    step(0);
    EXPECT_EQ(engineLog.events.size(), 1u);
}

TEST_F(SchedulerTest, ScriptTimersWithoutAnEngineSendNothing)
{
    // No engine was installed, so the timer comes due with nobody to send to. It must simply do
    // nothing.
    scheduler->scheduleScriptFunc(3, 0, false);
    step(0);
    step(0);
    EXPECT_TRUE(engineLog.events.empty());
}

// Cross-thread queue

TEST_F(SchedulerTest, EverythingRunsInTheFixedOrderOfOneUpdate)
{
    RecordingScriptEngine* engine = installEngine();
    Target* perFrame = makeTarget("perFrame");
    Target* timed = makeTarget("timed");
    scheduler->scheduleUpdate(perFrame, 0, false);
    scheduler->schedule(kTick, timed, 0, false);
    scheduler->scheduleScriptFunc(1, 0, false);
    // Writes script events to the same log as the targets, so one list shows the order across all
    // the stages of an update.
    engine->onEvent = [&](kite::ScriptEvent*) { log.add("script", 0); };
    step(0);

    scheduler->performFunctionInKiteThread([&] { log.add("queued", 0); });
    EXPECT_EQ(step(0), (Calls {"perFrame.update", "timed.tick", "script", "queued"}));
    // A queued function runs once and is then dropped, whereas the registrations repeat.
    EXPECT_EQ(step(0), (Calls {"perFrame.update", "timed.tick", "script"}));
}

TEST_F(SchedulerTest, FunctionsQueuedFromManyThreadsRunOnTheNextUpdateInQueueOrder)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Needs no lock, because the queued functions that fill it run inside update() on the main
    // thread.
    std::vector<std::pair<int, int>> ran; // (thread, sequence); main thread only
    int offMainThread = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable goes on changing while the thread runs.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler->performFunctionInKiteThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread)
                        ++offMainThread;
                    ran.emplace_back(t, i);
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // All threads have finished queueing, yet nothing has run: performFunctionInKiteThread only
    // stores the function.
    EXPECT_TRUE(ran.empty());

    scheduler->update(0);
    ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(offMainThread, 0);
    // Threads may interleave in any way, so the order is checked per thread: each one's sequence
    // must come out as 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (const auto& entry : ran) {
        ASSERT_EQ(entry.second, next[entry.first]) << "thread " << entry.first;
        ++next[entry.first];
    }
    // A second update must find the queue empty and add nothing to the 8 * 500 entries.
    scheduler->update(0);
    EXPECT_EQ(ran.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST_F(SchedulerTest, FunctionsQueuedWhileTheMainThreadUpdatesAllArriveInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<int> next(kThreads, 0);
    int outOfOrder = 0;
    int received = 0;
    // Holds the threads back until all have been created, so that their queueing overlaps with the
    // update loop below.
    std::atomic<bool> start {false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!start.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                scheduler->performFunctionInKiteThread([&, t, i] {
                    if (next[t] != i)
                        ++outOfOrder;
                    // Set from i instead of being counted up, so one misplaced function does not
                    // make all the later ones of its thread count as misplaced too.
                    next[t] = i + 1;
                    ++received;
                });
            }
        });
    }
    start = true;
    // Bounds the loop, so a lost function ends in a failed check and not in a test that never
    // returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline)
        scheduler->update(0.016f);
    for (auto& thread : threads)
        thread.join();
    // Takes in what was queued after the loop's last update if the deadline ended it. The
    // functions refer to locals of this test, so they must run before it returns.
    scheduler->update(0.016f);

    EXPECT_EQ(received, kThreads * kPerThread);
    EXPECT_EQ(outOfOrder, 0);
}

TEST_F(SchedulerTest, FunctionsQueuedByAQueuedFunctionWaitForTheNextUpdate)
{
    std::vector<int> ran;
    scheduler->performFunctionInKiteThread([&] {
        ran.push_back(1);
        // Queued while the queue is being run. If it were taken up in the same update, a function
        // that queues itself again would keep that update from ever ending.
        scheduler->performFunctionInKiteThread([&] { ran.push_back(3); });
    });
    scheduler->performFunctionInKiteThread([&] { ran.push_back(2); });
    scheduler->update(0);
    // 2 was queued before the update began and belongs to this batch; 3 was queued during it and
    // does not.
    EXPECT_EQ(ran, (std::vector<int> {1, 2}));
    scheduler->update(0);
    EXPECT_EQ(ran, (std::vector<int> {1, 2, 3}));
}

} // namespace
