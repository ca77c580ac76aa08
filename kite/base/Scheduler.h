#pragma once
// The engine's clock: per-frame updates by priority, interval timers, script
// timers and the queue of functions other threads hand to the main thread.

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kite {

class Scheduler;
class SchedulerScriptHandlerEntry;

// Selector of an interval timer: a member function of a Ref taking the time
// accumulated since the timer last fired.
typedef void (Ref::*SEL_SCHEDULE)(float);

// Repeat count meaning "forever".
constexpr unsigned int KT_REPEAT_FOREVER = UINT_MAX - 1;

// One timer: counts elapsed time and fires `trigger` when its delay or
// interval has passed. Fires at most once per update and never catches up.
class Timer : public Ref
{
public:
    // Resets the timer; repeat n means n + 1 runs, KT_REPEAT_FOREVER runs forever.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    virtual void trigger() = 0;
    virtual void cancel() = 0;

    // The first call after set-up only starts the clock.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

protected:
    Timer();

    Scheduler* _scheduler; // not retained; null for script timers
    float _elapsed; // -1 until the first update
    bool _runForever;
    bool _useDelay;
    unsigned int _timesExecuted;
    unsigned int _repeat;
    float _delay;
    float _interval;
};

// A timer calling a selector on a target (the target is not retained).
class TimerTargetSelector : public Timer
{
public:
    TimerTargetSelector();

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                          float seconds, unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger() override;
    void cancel() override;

protected:
    Ref* _target;
    SEL_SCHEDULE _selector;
};

// A timer that sends a schedule event for a script handler; it never ends by itself.
class TimerScriptHandler : public Timer
{
public:
    TimerScriptHandler();

    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger() override;
    void cancel() override;

private:
    int _scriptHandler;
};

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

class Scheduler : public Ref
{
public:
    // Priority of the action manager's update: runs before every other.
    static const int PRIORITY_SYSTEM;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One frame: per-frame callbacks (negative, zero, positive priorities),
    // timers target by target, script timers last to first, then the
    // functions queued by other threads.
    void update(float dt);

    // Per-frame updates. One registration per target; lower priorities run first.
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused);

    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }

    void unscheduleUpdate(void* target);

    // Interval timers. An interval of 0 fires every frame.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    // Every timer and the per-frame registration of the target.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Every timer, per-frame registrations of at least the given priority,
    // and every script timer.
    void unscheduleAllWithMinPriority(int minPriority);

    // Only keyed timers answer; no timer of this scheduler carries a key.
    bool isScheduled(const std::string& key, void* target);

    // Pausing covers the target's timers and its per-frame registration.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Pauses every timer target and every per-frame registration of at least
    // the given priority; returns the targets this call paused (those already
    // paused are left out), for `resumeTargets`.
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targets);

    // Script timers: returns the entry id.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    // The entry is removed at the next update; an unknown id changes nothing.
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    // Any thread: the function runs on the main thread at the end of the next update.
    void performFunctionInKiteThread(const std::function<void()>& function);

private:
    void removeHashSelectorEntry(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void unscheduleAllTimersForTarget(void* target);
    void priorityIn(_listEntry** list, const std::function<void(float)>& callback, void* target, int priority, bool paused);
    void appendIn(_listEntry** list, const std::function<void(float)>& callback, void* target, bool paused);

    float _timeScale;

    _listEntry* _negativeUpdates;
    _listEntry* _zeroUpdates;
    _listEntry* _positiveUpdates;
    _hashUpdateEntry* _updatesByTarget;

    _hashSelectorEntry* _timersByTarget;
    _hashSelectorEntry* _currentTimerEntry;
    bool _currentEntrySalvaged;
    bool _updatePassRunning;
    _listEntry* _runningEntry; // the per-frame entry whose callback is running

    Vector<SchedulerScriptHandlerEntry*> _scriptTimerEntries;

    std::vector<std::function<void()>> _pendingFunctions;
    std::mutex _pendingMutex;
    // Lets the main thread skip the lock when nothing is queued.
    std::atomic<bool> _hasPendingFunctions;
};

} // namespace kite
