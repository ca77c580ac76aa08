/*
 * Plays two actions in turn by mapping the overall progress onto one part at a time. Starting only
 * computes the split and clears the record of the last part; update then starts each part when its
 * share is reached, so the second reads the target after the first has ended. Longer lists become
 * nested sequences, each treating its parts as plain actions.
 */
#include "kite/2d/actions/composite/Sequence.h"

#include "kite/2d/actions/composite/ActionPairs.h"
#include "kite/2d/actions/composite/ExtraAction.h"

#include <new>

namespace kite {

Sequence::Sequence()
    : _actions {nullptr, nullptr}
    , _split(0.0f)
    , _last(-1)
{
}

Sequence::~Sequence()
{
    KT_SAFE_RELEASE(_actions[0]);
    KT_SAFE_RELEASE(_actions[1]);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    return createAutoreleased(new (std::nothrow) Sequence(),
                              [&](Sequence* sequence) { return sequence->initWithTwoActions(actionOne, actionTwo); });
}

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    if (!action1)
        return nullptr;
    // A lone part returns before the loop, since reading arguments beyond the terminating null is
    // undefined.
    FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
    if (!next)
        return createWithTwoActions(action1, ExtraAction::create());

    Sequence* chain = createWithTwoActions(action1, next);
    while (chain && (next = va_arg(args, FiniteTimeAction*)))
        chain = createWithTwoActions(chain, next);
    return chain;
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions)
{
    const long count = actions.size();
    if (count == 0)
        return nullptr;
    if (count == 1)
        return createWithTwoActions(actions.at(0), ExtraAction::create());

    // The cast holds because nestActionPairs returns a bare element only for a range of one; with
    // two or more the result is a Sequence or null.
    return static_cast<Sequence*>(nestActionPairs<Sequence>(actions, 0, count));
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    if (!actionOne || !actionTwo)
        return false;

    initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
    // Both new parts are retained before the old ones are released, so initialising again with a
    // part already held cannot free it.
    actionOne->retain();
    actionTwo->retain();
    KT_SAFE_RELEASE(_actions[0]);
    KT_SAFE_RELEASE(_actions[1]);
    _actions[0] = actionOne;
    _actions[1] = actionTwo;
    return true;
}

Sequence* Sequence::clone() const
{
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Durations of 1 and 3 give a split of 0.25. A first part without duration gives 0, so update
    // goes straight to the second part and runs the first through on the way.
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop()
{
    // Before the first update neither part has been started, so there is none to stop.
    if (_last != -1)
        _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    int found;
    float localTime;
    if (t < _split) {
        found = 0;
        localTime = _split != 0.0f ? t / _split : 1.0f;
    } else {
        // With a split of 0.25, progress 0.5 is a third of the way into the second part: 0.25 /
        // 0.75. A split of 1 means the second part has no duration; it gets 1 directly, which
        // avoids dividing by zero.
        found = 1;
        localTime = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }

    if (found == 1) {
        if (_last == -1) {
            // The first update already lies beyond the first part: run it
            // through once so that its end state is reached.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            // The last frame rarely lands exactly on the split, so the first part is brought to
            // its end before the second starts.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Progress went backwards (under a reverse-time, for one).
        _actions[1]->update(0.0f);
        _actions[1]->stop();
    }

    // A part can finish before its share ends by its own measure, as a Repeat does by its count;
    // updating it again could stop its inner action twice.
    if (found == _last && _actions[found]->isDone())
        return;
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    _actions[found]->update(localTime);
    _last = found;
}

} // namespace kite
