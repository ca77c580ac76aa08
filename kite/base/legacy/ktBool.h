#pragma once
// The legacy boxed boolean.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"

#include <new>

namespace kite {

class DataVisitor;

// An immutable reference-counted bool.
class __Bool : public Ref, public Clonable
{
public:
    explicit __Bool(bool v)
        : _value(v)
    {}

    // A new autoreleased box; null when it cannot be allocated.
    static __Bool* create(bool v)
    {
        __Bool* box = new (std::nothrow) __Bool(v);
        if (box)
            box->autorelease();
        return box;
    }

    bool getValue() const { return _value; }

    ~__Bool() override {}
    virtual void acceptVisitor(DataVisitor& visitor);
    // A new autoreleased box holding the same value.
    __Bool* clone() const override { return __Bool::create(_value); }

private:
    const bool _value;
};

} // namespace kite
