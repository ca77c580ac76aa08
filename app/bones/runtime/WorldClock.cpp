/*
 * Passes scaled time on to a list of objects in the order they were added. Entries are nulled on
 * removal and squeezed out after the outermost pass, so positions stay stable while a pass runs.
 * Clocks can hold other clocks, in which case their scales multiply, and add keeps such nesting
 * free of cycles. A separate registry records which clocks exist.
 */
#include "app/bones/runtime/WorldClock.h"

#include <algorithm>
#include <cmath>

namespace bones {

namespace {

float validScale(float value)
{
    // NaN needs its own test because it compares false with everything. Zero is accepted and
    // freezes time.
    return (std::isnan(value) || value < 0.f) ? 1.f : value;
}

// Every clock alive. Never destroyed: the shared clock leaves it at exit,
// after other statics may be gone.
std::vector<const WorldClock*>& worldClocksAlive()
{
    // Built on first use, so clocks constructed during static initialisation can already register.
    static auto* alive = new std::vector<const WorldClock*>();
    return *alive;
}

} // namespace

WorldClock WorldClock::clock;

WorldClock* WorldClock::getInstance()
{
    return &clock;
}

WorldClock::WorldClock(float, float timeScale)
    : timeScale(validScale(timeScale))
{
    worldClocksAlive().push_back(this);
}

WorldClock::~WorldClock()
{
    auto& alive = worldClocksAlive();
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
}

bool WorldClock::isAlive(const WorldClock* clock)
{
    const auto& alive = worldClocksAlive();
    // Only addresses are compared and the clock is never dereferenced, so a pointer to a deleted
    // clock may be passed.
    return clock && std::find(alive.begin(), alive.end(), clock) != alive.end();
}

void WorldClock::setTimeScale(float value)
{
    timeScale = validScale(value);
}

void WorldClock::advanceTime(float passedTime)
{
    if (!isPlaying)
        return;
    if (std::isnan(passedTime) || passedTime < 0.f)
        passedTime = 0.f;
    passedTime *= timeScale;
    time += passedTime;
    if (animatableList.empty())
        return;
    // A count, not a flag, because an object may advance this clock again from within the pass.
    // Compacting in the inner pass would shift entries under the outer loop.
    ++_advancing;
    // Objects added during the pass are appended past n and wait for the next one.
    const size_t n = animatableList.size();
    // Indexing survives a reallocation of the list when an object adds another one.
    for (size_t i = 0; i < n; ++i) {
        if (IAnimatable* animatable = animatableList[i])
            animatable->advanceTime(passedTime);
    }
    --_advancing;
    if (dirty && _advancing == 0)
        compact();
}

void WorldClock::compact()
{
    animatableList.erase(std::remove(animatableList.begin(), animatableList.end(), nullptr), animatableList.end());
    dirty = false;
}

void WorldClock::dispose()
{
    removeAll();
}

bool WorldClock::contains(const IAnimatable* animatable) const
{
    return std::find(animatableList.begin(), animatableList.end(), animatable) != animatableList.end();
}

bool WorldClock::reaches(const IAnimatable* target) const
{
    // The recursion ends because add refuses cycles.
    for (const IAnimatable* animatable : animatableList) {
        if (!animatable)
            continue;
        if (animatable == target)
            return true;
        const auto* nested = dynamic_cast<const WorldClock*>(animatable);
        if (nested && nested->reaches(target))
            return true;
    }
    return false;
}

void WorldClock::add(IAnimatable* animatable)
{
    if (!animatable || contains(animatable) || animatable == this)
        return;
    // If B already holds this clock, adding B here would make advanceTime recurse without end.
    const auto* nested = dynamic_cast<const WorldClock*>(animatable);
    if (nested && nested->reaches(this))
        return;
    animatableList.push_back(animatable);
}

void WorldClock::remove(IAnimatable* animatable)
{
    if (!animatable)
        return;
    auto found = std::find(animatableList.begin(), animatableList.end(), animatable);
    if (found == animatableList.end())
        return;
    *found = nullptr;
    dirty = true;
}

void WorldClock::removeAll()
{
    if (_advancing == 0) {
        animatableList.clear();
        dirty = false;
        return;
    }
    std::fill(animatableList.begin(), animatableList.end(), nullptr);
    dirty = true;
}

void WorldClock::play()
{
    isPlaying = true;
}

void WorldClock::stop()
{
    // A pass already running still finishes; the flag is read only when one starts.
    isPlaying = false;
}

} // namespace bones
