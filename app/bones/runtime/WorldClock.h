#pragma once
// A clock that advances a list of animatables with its own time scale. The
// objects are not owned. Removal during an advance leaves a null hole that is
// compacted once the pass is over, so an object may remove itself or others
// while it is being advanced.

#include "app/bones/runtime/IAnimatable.h"

#include <vector>

namespace bones {

class WorldClock : public IAnimatable
{
public:
    // The shared clock of the program.
    static WorldClock clock;
    static WorldClock* getInstance();
    // Whether the clock has been made and not yet deleted: what holds a
    // clock it does not own (an armature node) asks before it touches it.
    static bool isAlive(const WorldClock* clock);

    // The clock starts at time 0 whatever time says; a negative or NaN scale is 1.
    explicit WorldClock(float time = -1.f, float timeScale = 1.f);
    ~WorldClock() override;

    WorldClock(const WorldClock&) = delete;
    WorldClock& operator=(const WorldClock&) = delete;

    float getTime() const { return time; }
    float getTimeScale() const { return timeScale; }
    // A negative or NaN scale becomes 1.
    void setTimeScale(float value);

    void advanceTime(float passedTime) override;
    // Empties the list; inside an advance the entries become holes instead, so
    // the pass in progress never reads past the list.
    virtual void dispose();
    virtual bool contains(const IAnimatable* animatable) const;
    // Appends the object unless it is null, already held, or a clock that
    // would end up advancing itself (this clock, or one that reaches it).
    virtual void add(IAnimatable* animatable);
    virtual void remove(IAnimatable* animatable);
    virtual void removeAll();
    virtual void play();
    virtual void stop();

    // The objects held now, holes included; for diagnostics and tests.
    const std::vector<IAnimatable*>& getAnimatableList() const { return animatableList; }

protected:
    bool dirty = false;
    bool isPlaying = true;
    float time = 0.f;
    float timeScale = 1.f;
    std::vector<IAnimatable*> animatableList;

private:
    // Whether advancing this clock advances target, through nested clocks.
    bool reaches(const IAnimatable* target) const;
    void compact();

    int _advancing = 0;
};

} // namespace bones
