#pragma once
// Small actions that record what the composites do to them, and a fixture
// with its own manager, node and autorelease pool.

#include "kite/2d/actions/ActionInstant.h"
#include "kite/2d/actions/ActionInterval.h"
#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kite {
namespace test {

// "<name> start", "<name> <progress>" (printed with %g to 4 digits),
// "<name> stop" and "<name>!" (an instant action's execution), in order.
using ActionJournal = std::vector<std::string>;

inline std::string progressText(float t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", t);
    return text;
}

// An interval action that records its start, updates and stop. Without a
// journal it only counts, so that it allocates nothing while it runs. Its
// reverse is named "-<name>" (null once `reversible` is cleared); clones
// share the journal.
class RecordingInterval : public ActionInterval
{
public:
    static RecordingInterval* create(float duration, const std::string& name = "a", ActionJournal* journal = nullptr)
    {
        RecordingInterval* action = new RecordingInterval(name, journal);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    RecordingInterval* clone() const override
    {
        RecordingInterval* copy = create(_duration, _name, _journal);
        copy->reversible = reversible;
        return copy;
    }
    RecordingInterval* reverse() const override
    {
        if (!reversible)
            return nullptr;
        const std::string reversed = _name[0] == '-' ? _name.substr(1) : "-" + _name;
        return create(_duration, reversed, _journal);
    }

    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        ++starts;
        record("start");
    }
    void stop() override
    {
        ++stops;
        record("stop");
        ActionInterval::stop();
    }
    void update(float t) override
    {
        ++updates;
        lastProgress = t;
        if (_journal)
            record(progressText(t));
    }

    bool reversible = true;
    int starts = 0;
    int stops = 0;
    int updates = 0;
    float lastProgress = -1.0f;

private:
    RecordingInterval(const std::string& name, ActionJournal* journal)
        : _name(name)
        , _journal(journal)
    {
    }

    void record(const std::string& what)
    {
        if (_journal)
            _journal->push_back(_name + " " + what);
    }

    std::string _name;
    ActionJournal* _journal;
};

// An instant action that counts its executions (updates) in a shared
// counter; clones and reverses share the counter and the journal.
class CountingInstant : public ActionInstant
{
public:
    static CountingInstant* create(int* executions, const std::string& name = "i", ActionJournal* journal = nullptr)
    {
        CountingInstant* action = new CountingInstant(executions, name, journal);
        action->autorelease();
        return action;
    }

    CountingInstant* clone() const override { return create(_executions, _name, _journal); }
    CountingInstant* reverse() const override { return clone(); }

    void update(float) override
    {
        ++*_executions;
        if (_journal)
            _journal->push_back(_name + "!");
    }

private:
    CountingInstant(int* executions, const std::string& name, ActionJournal* journal)
        : _executions(executions)
        , _name(name)
        , _journal(journal)
    {
    }

    int* _executions;
    std::string _name;
    ActionJournal* _journal;
};

class ActionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new ActionManager();
        node = Node::create();
        node->retain();
    }

    void TearDown() override
    {
        manager->release();
        node->release();
    }

    // Runs the action on the fixture's node (not paused) and returns it.
    template <class T>
    T* run(T* action)
    {
        manager->addAction(action, node, false);
        return action;
    }

    void frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            manager->update(dt);
    }

    // Runs the frames and returns what the journal got in each of them.
    std::vector<ActionJournal> recordFrames(int count, float dt)
    {
        std::vector<ActionJournal> seen;
        journal.clear();
        for (int i = 0; i < count; ++i) {
            manager->update(dt);
            seen.push_back(journal);
            journal.clear();
        }
        return seen;
    }

    bool running() const { return manager->getNumberOfRunningActionsInTarget(node) > 0; }

    AutoreleasePool pool {"action test pool"};
    ActionManager* manager = nullptr;
    Node* node = nullptr;
    ActionJournal journal;
};

} // namespace test
} // namespace kite
