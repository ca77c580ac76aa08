/*
 * Runs two actions side by side by giving both the same progress. Since that progress covers the
 * longer duration, the shorter action is first wrapped in a sequence with a delay, which keeps its
 * original pace. Start, stop and update go to both parts in a fixed order, and longer lists are
 * built as spawns within spawns.
 */
#include "kite/2d/actions/composite/Spawn.h"

#include "kite/2d/actions/composite/ActionPairs.h"
#include "kite/2d/actions/interval/DelayTime.h"
#include "kite/2d/actions/composite/ExtraAction.h"
#include "kite/2d/actions/composite/Sequence.h"

#include <new>

namespace kite {

Spawn::Spawn()
    : _one(nullptr)
    , _two(nullptr)
{
}

Spawn::~Spawn()
{
    KT_SAFE_RELEASE(_one);
    KT_SAFE_RELEASE(_two);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    return createAutoreleased(new (std::nothrow) Spawn(),
                              [&](Spawn* spawn) { return spawn->initWithTwoActions(action1, action2); });
}

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    if (!action1)
        return nullptr;
    FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
    if (!next)
        return createWithTwoActions(action1, ExtraAction::create());

    // Each further action is paired with the group so far, and a failed pairing leaves the group
    // null and ends the loop.
    Spawn* group = createWithTwoActions(action1, next);
    while (group && (next = va_arg(args, FiniteTimeAction*)))
        group = createWithTwoActions(group, next);
    return group;
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions)
{
    const long count = actions.size();
    if (count == 0)
        return nullptr;
    if (count == 1)
        return createWithTwoActions(actions.at(0), ExtraAction::create());

    // With at least two elements the outermost result is a Spawn or null, never a bare element, so
    // the cast holds.
    return static_cast<Spawn*>(nestActionPairs<Spawn>(actions, 0, count));
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    if (!action1 || !action2)
        return false;

    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);

    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // Durations of 3 and 1 add a delay of 2 to the second action, which then finishes at a third
    // of the spawn's progress. Without the delay it would be stretched over all 3. Equal durations
    // need no wrapper.
    if (d1 > d2)
        two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    else if (d2 > d1)
        one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    // Checked before the references change, so a failed wrapper leaves the parts held earlier in
    // place.
    if (!one || !two)
        return false;

    one->retain();
    two->retain();
    KT_SAFE_RELEASE(_one);
    KT_SAFE_RELEASE(_two);
    _one = one;
    _two = two;
    return true;
}

Spawn* Spawn::clone() const
{
    // The parts already include their delay, so cloning adds no second one beyond a possible
    // rounding difference.
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    _one->update(t);
    // Updated second, so if both parts set the same property, this one's value remains.
    _two->update(t);
}

} // namespace kite
