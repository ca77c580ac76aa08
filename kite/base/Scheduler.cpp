#include "kite/base/Scheduler.h"

#include "kite/base/Macros.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/ktCArray.h"

#include <uthash.h>
#include <utlist.h>

namespace kite {

// One per-frame registration, in one of the three priority lists (the
// head's prev points to the tail).
struct _listEntry
{
    _listEntry* prev;
    _listEntry* next;
    std::function<void(float)> callback;
    void* target;
    int priority;
    bool paused;
    bool markedForDeletion; // no longer called; freed at the end of the pass
    // A callback registered while this entry's own call runs; it replaces
    // `callback` once that call returns.
    std::function<void(float)> nextCallback;
};

// Finds a target's per-frame registration without scanning the lists.
struct _hashUpdateEntry
{
    _listEntry** list;
    _listEntry* entry;
    void* target;
    UT_hash_handle hh;
};

// The timers of one target. The table keeps the order of first registration.
struct _hashSelectorEntry
{
    _ktArray* timers;
    void* target;
    int timerIndex;
    Timer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

const int Scheduler::PRIORITY_SYSTEM = INT_MIN;

namespace {

constexpr long kTimerArrayCapacity = 10;
constexpr long kScriptEntryCapacity = 20;
constexpr size_t kPendingCapacity = 30;

} // namespace

// Timer

Timer::Timer()
    : _scheduler(nullptr)
    , _elapsed(-1)
    , _runForever(false)
    , _useDelay(false)
    , _timesExecuted(0)
    , _repeat(0)
    , _delay(0.0f)
    , _interval(0.0f)
{
}

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    _elapsed = -1;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == KT_REPEAT_FOREVER;
}

void Timer::update(float dt)
{
    if (_elapsed == -1) {
        // The first update only starts the clock.
        _elapsed = 0;
        _timesExecuted = 0;
        return;
    }

    if (_runForever && !_useDelay) {
        _elapsed += dt;
        if (_elapsed >= _interval) {
            trigger();
            _elapsed = 0;
        }
        return;
    }

    _elapsed += dt;
    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            // The time beyond the delay counts towards the first interval.
            _elapsed -= _delay;
            _timesExecuted += 1;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0;
        _timesExecuted += 1;
    }

    if (!_runForever && _timesExecuted > _repeat)
        cancel();
}

// TimerTargetSelector

TimerTargetSelector::TimerTargetSelector()
    : _target(nullptr)
    , _selector(nullptr)
{
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger()
{
    // The selector receives the time accumulated since the last firing.
    if (_target && _selector)
        (_target->*_selector)(_elapsed);
}

void TimerTargetSelector::cancel()
{
    _scheduler->unschedule(_selector, _target);
}

// TimerScriptHandler

TimerScriptHandler::TimerScriptHandler()
    : _scriptHandler(0)
{
}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds)
{
    _scriptHandler = handler;
    _elapsed = -1;
    _interval = seconds;
    return true;
}

void TimerScriptHandler::trigger()
{
    if (_scriptHandler == 0)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getActiveEngine();
    if (!engine)
        return;
    ScriptScheduleData data(_scriptHandler, _elapsed, nullptr);
    ScriptEvent event(kScheduleEvent, &data);
    engine->sendEvent(&event);
}

void TimerScriptHandler::cancel()
{
}

// Scheduler

Scheduler::Scheduler()
    : _timeScale(1.0f)
    , _negativeUpdates(nullptr)
    , _zeroUpdates(nullptr)
    , _positiveUpdates(nullptr)
    , _updatesByTarget(nullptr)
    , _timersByTarget(nullptr)
    , _currentTimerEntry(nullptr)
    , _currentEntrySalvaged(false)
    , _updatePassRunning(false)
    , _runningEntry(nullptr)
    , _scriptTimerEntries(kScriptEntryCapacity)
    , _hasPendingFunctions(false)
{
    _pendingFunctions.reserve(kPendingCapacity);
}

Scheduler::~Scheduler()
{
    unscheduleAll();
}

void Scheduler::removeHashSelectorEntry(_hashSelectorEntry* element)
{
    ktArrayFree(element->timers);
    HASH_DEL(_timersByTarget, element);
    delete element;
}

void Scheduler::removeUpdateFromHash(_listEntry* entry)
{
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &entry->target, element);
    if (!element)
        return;
    DL_DELETE(*element->list, element->entry);
    delete element->entry;
    HASH_DEL(_updatesByTarget, element);
    delete element;
}

void Scheduler::appendIn(_listEntry** list, const std::function<void(float)>& callback, void* target, bool paused)
{
    _listEntry* entry = new _listEntry {nullptr, nullptr, callback, target, 0, paused, false, nullptr};
    DL_APPEND(*list, entry);

    _hashUpdateEntry* element = new _hashUpdateEntry();
    element->list = list;
    element->entry = entry;
    element->target = target;
    HASH_ADD_PTR(_updatesByTarget, target, element);
}

void Scheduler::priorityIn(_listEntry** list, const std::function<void(float)>& callback, void* target, int priority, bool paused)
{
    _listEntry* entry = new _listEntry {nullptr, nullptr, callback, target, priority, paused, false, nullptr};

    // Before the first entry of a greater priority, so equal priorities keep
    // the order of registration.
    _listEntry* after = nullptr;
    _listEntry* element = nullptr;
    DL_FOREACH(*list, element)
    {
        if (priority < element->priority) {
            after = element;
            break;
        }
    }
    if (after)
        DL_PREPEND_ELEM(*list, after, entry);
    else
        DL_APPEND(*list, entry);

    _hashUpdateEntry* hashElement = new _hashUpdateEntry();
    hashElement->list = list;
    hashElement->entry = entry;
    hashElement->target = target;
    HASH_ADD_PTR(_updatesByTarget, target, hashElement);
}

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused)
{
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, hashElement);
    if (hashElement) {
        // During a pass the entry stays where it is: a priority change is ignored.
        if (hashElement->entry->priority == priority || _updatePassRunning) {
            _listEntry* entry = hashElement->entry;
            // A marked entry's registration has ended: whoever registers at this
            // address now (the same object, or one born where a dead one was)
            // brings its own callback. The running callback is never replaced
            // under its own call.
            if (entry->markedForDeletion) {
                if (entry == _runningEntry)
                    entry->nextCallback = callback;
                else
                    entry->callback = callback;
            }
            entry->markedForDeletion = false;
            entry->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    if (priority == 0)
        appendIn(&_zeroUpdates, callback, target, paused);
    else if (priority < 0)
        priorityIn(&_negativeUpdates, callback, target, priority, paused);
    else
        priorityIn(&_positiveUpdates, callback, target, priority, paused);
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, element);
    if (!element)
        return;
    if (_updatePassRunning)
        element->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(element->entry);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, KT_REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay, bool paused)
{
    if (!selector || !target)
        return;

    void* key = target;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &key, element);
    bool created = false;
    if (!element) {
        element = new _hashSelectorEntry();
        element->target = key;
        element->timerIndex = 0;
        element->currentTimer = nullptr;
        element->currentTimerSalvaged = false;
        element->paused = paused;
        element->timers = nullptr;
        HASH_ADD_PTR(_timersByTarget, target, element);
        created = true;
    }

    // A record left without timers (its target unscheduled them during the
    // pass, or died and another was born at its address) starts afresh.
    if (!created && (!element->timers || element->timers->count == 0))
        element->paused = paused;

    if (!element->timers) {
        element->timers = ktArrayNew(kTimerArrayCapacity);
    } else {
        for (long i = 0; i < element->timers->count; ++i) {
            TimerTargetSelector* timer = static_cast<TimerTargetSelector*>(element->timers->items[i]);
            if (timer->getSelector() == selector) {
                // Scheduled again: only the interval changes.
                timer->setInterval(interval);
                return;
            }
        }
        ktArrayEnsureExtraCapacity(element->timers, 1);
    }

    if (!element->timers || element->timers->count >= element->timers->capacity) {
        // Out of memory: leave no empty record behind.
        if (created && element != _currentTimerEntry)
            removeHashSelectorEntry(element);
        return;
    }

    TimerTargetSelector* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    ktArrayAppendObject(element->timers, timer);
    timer->release();
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (!selector || !target)
        return;

    void* key = target;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &key, element);
    if (!element || !element->timers)
        return;

    for (long i = 0; i < element->timers->count; ++i) {
        TimerTargetSelector* timer = static_cast<TimerTargetSelector*>(element->timers->items[i]);
        if (timer->getSelector() != selector)
            continue;

        // A timer removed while it runs lives until its call returns.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        ktArrayRemoveObjectAtIndex(element->timers, i, true);

        // Keep the running loop on the timer that followed the removed one.
        if (element->timerIndex >= i)
            element->timerIndex--;

        if (element->timers->count == 0) {
            if (_currentTimerEntry == element)
                _currentEntrySalvaged = true;
            else
                removeHashSelectorEntry(element);
        }
        return;
    }
}

void Scheduler::unscheduleAllTimersForTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (!element)
        return;

    if (element->timers) {
        if (element->currentTimer && !element->currentTimerSalvaged
            && ktArrayContainsObject(element->timers, element->currentTimer)) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        ktArrayRemoveAllObjects(element->timers);
    }

    if (_currentTimerEntry == element)
        _currentEntrySalvaged = true;
    else
        removeHashSelectorEntry(element);
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;
    unscheduleAllTimersForTarget(target);
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // Timers have no priority: all of them go. Per-frame registrations below
    // the minimum stay.
    _hashSelectorEntry* element = _timersByTarget;
    while (element) {
        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        unscheduleAllTimersForTarget(element->target);
        element = next;
    }

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_negativeUpdates, entry, tmp)
        {
            if (entry->priority >= minPriority)
                unscheduleUpdate(entry->target);
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_zeroUpdates, entry, tmp)
        {
            unscheduleUpdate(entry->target);
        }
    }
    DL_FOREACH_SAFE(_positiveUpdates, entry, tmp)
    {
        if (entry->priority >= minPriority)
            unscheduleUpdate(entry->target);
    }

    _scriptTimerEntries.clear();
}

bool Scheduler::isScheduled(const std::string& key, void* target)
{
    // Selector and script timers carry no key, so none of them can match.
    return false;
}

void Scheduler::pauseTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (element)
        element->paused = true;

    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, updateElement);
    if (updateElement)
        updateElement->entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (element)
        element->paused = false;

    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, updateElement);
    if (updateElement)
        updateElement->entry->paused = false;
}

std::set<void*> Scheduler::pauseAllTargets()
{
    return pauseAllTargetsWithMinPriority(PRIORITY_SYSTEM);
}

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority)
{
    std::set<void*> paused;

    for (_hashSelectorEntry* element = _timersByTarget; element;
         element = static_cast<_hashSelectorEntry*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            paused.insert(element->target);
        }
    }

    auto pauseList = [&](_listEntry* list, bool all) {
        _listEntry* entry = nullptr;
        DL_FOREACH(list, entry)
        {
            if ((all || entry->priority >= minPriority) && !entry->paused) {
                entry->paused = true;
                paused.insert(entry->target);
            }
        }
    };
    if (minPriority < 0)
        pauseList(_negativeUpdates, false);
    if (minPriority <= 0)
        pauseList(_zeroUpdates, true);
    pauseList(_positiveUpdates, false);

    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targets)
{
    for (void* target : targets)
        resumeTarget(target);
}

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused)
{
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(static_cast<int>(handler), interval, paused);
    if (!entry)
        return 0;
    _scriptTimerEntries.pushBack(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID)
{
    for (long i = _scriptTimerEntries.size() - 1; i >= 0; --i) {
        SchedulerScriptHandlerEntry* entry = _scriptTimerEntries.at(i);
        if (static_cast<unsigned int>(entry->getEntryId()) == scheduleScriptEntryID) {
            entry->markedForDeletion();
            break;
        }
    }
}

void Scheduler::performFunctionInKiteThread(const std::function<void()>& function)
{
    std::lock_guard<std::mutex> lock(_pendingMutex);
    _pendingFunctions.push_back(function);
    _hasPendingFunctions.store(true, std::memory_order_release);
}

void Scheduler::update(float dt)
{
    _updatePassRunning = true;
    if (_timeScale != 1.0f)
        dt *= _timeScale;

    // Per-frame callbacks: negative, zero, then positive priorities. The
    // successor is read before the call; entries removed meanwhile are only
    // marked, so it stays valid.
    auto runList = [this, dt](_listEntry* list) {
        _listEntry* entry = nullptr;
        _listEntry* tmp = nullptr;
        DL_FOREACH_SAFE(list, entry, tmp)
        {
            if (entry->paused || entry->markedForDeletion)
                continue;
            _runningEntry = entry;
            entry->callback(dt);
            _runningEntry = nullptr;
            if (entry->nextCallback) {
                entry->callback = std::move(entry->nextCallback);
                entry->nextCallback = nullptr;
            }
        }
    };
    runList(_negativeUpdates);
    runList(_zeroUpdates);
    runList(_positiveUpdates);

    // Timers, target by target in order of first registration.
    for (_hashSelectorEntry* element = _timersByTarget; element;) {
        _currentTimerEntry = element;
        _currentEntrySalvaged = false;

        if (!element->paused) {
            // The count is read at every step: timers added meanwhile run too.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;

                element->currentTimer->update(dt);

                if (element->currentTimerSalvaged) {
                    // Removed during its own call: drop the reference that kept it alive.
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
        }

        element = static_cast<_hashSelectorEntry*>(element->hh.next);

        if (_currentEntrySalvaged && _currentTimerEntry->timers->count == 0)
            removeHashSelectorEntry(_currentTimerEntry);
    }

    // Free the per-frame entries removed during the pass.
    auto purgeList = [this](_listEntry* list) {
        _listEntry* entry = nullptr;
        _listEntry* tmp = nullptr;
        DL_FOREACH_SAFE(list, entry, tmp)
        {
            if (entry->markedForDeletion)
                removeUpdateFromHash(entry);
        }
    };
    purgeList(_negativeUpdates);
    purgeList(_zeroUpdates);
    purgeList(_positiveUpdates);

    _updatePassRunning = false;
    _currentTimerEntry = nullptr;

    // Script timers, from the last registered to the first. The vector may
    // shrink under a callback, so it is read afresh at every step, and the
    // entry is held for the length of its call.
    for (long i = _scriptTimerEntries.size() - 1; i >= 0; --i) {
        if (i >= _scriptTimerEntries.size())
            continue;
        SchedulerScriptHandlerEntry* entry = _scriptTimerEntries.at(i);
        if (entry->isMarkedForDeletion()) {
            _scriptTimerEntries.erase(i);
        } else if (!entry->isPaused()) {
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
    }

    // Functions queued by other threads, in queue order, outside the lock:
    // those queued while they run wait for the next update.
    if (!_hasPendingFunctions.load(std::memory_order_acquire))
        return;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_pendingMutex);
        functions.swap(_pendingFunctions);
        _pendingFunctions.reserve(kPendingCapacity);
        _hasPendingFunctions.store(false, std::memory_order_release);
    }
    for (const auto& function : functions)
        function();
}

} // namespace kite
