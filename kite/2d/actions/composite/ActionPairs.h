#pragma once
// Nests a list of actions as pairs for the sequence and the spawn.

#include "kite/2d/actions/FiniteTimeAction.h"
#include "kite/base/Vector.h"

namespace kite {

// The actions begin .. end - 1 (at least one) of the list nested as pairs of
// T, the first half of each range (the larger half of an odd one) in the
// first part: the same order as pairing them one after another, with a depth
// that grows with the logarithm of the count only, so that a long script list
// neither overflows the stack when it runs nor when it is freed. A lone
// action is itself; null when a pair cannot be made.
template <class T>
FiniteTimeAction* nestActionPairs(const Vector<FiniteTimeAction*>& actions, long begin, long end)
{
    if (end - begin == 1)
        return actions.at(begin);
    const long middle = begin + (end - begin + 1) / 2;
    FiniteTimeAction* first = nestActionPairs<T>(actions, begin, middle);
    FiniteTimeAction* second = first ? nestActionPairs<T>(actions, middle, end) : nullptr;
    return second ? T::createWithTwoActions(first, second) : nullptr;
}

} // namespace kite
