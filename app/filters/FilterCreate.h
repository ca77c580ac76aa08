#pragma once
// A new autoreleased filter of the given kind.

#include <new>

namespace kite::extension {

template <class T>
T* filterCreateAutoreleased()
{
    T* filter = new (std::nothrow) T();
    if (filter)
        filter->autorelease();
    return filter;
}

} // namespace kite::extension
