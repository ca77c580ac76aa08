#pragma once
// The legacy boxed integer.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"

#include <new>

namespace kite {

class DataVisitor;

// An immutable reference-counted int.
class __Integer : public Ref, public Clonable
{
public:
    explicit __Integer(int v)
        : _value(v)
    {}

    // A new autoreleased box; null when it cannot be allocated.
    static __Integer* create(int v)
    {
        __Integer* box = new (std::nothrow) __Integer(v);
        if (box)
            box->autorelease();
        return box;
    }

    int getValue() const { return _value; }

    ~__Integer() override {}
    virtual void acceptVisitor(DataVisitor& visitor);
    // A new autoreleased box holding the same value.
    __Integer* clone() const override { return __Integer::create(_value); }

private:
    const int _value;
};

} // namespace kite
