#pragma once
// The legacy boxed double.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"

#include <new>

namespace kite {

class DataVisitor;

// An immutable reference-counted double.
class __Double : public Ref, public Clonable
{
public:
    explicit __Double(double v)
        : _value(v)
    {}

    // A new autoreleased box; null when it cannot be allocated.
    static __Double* create(double v)
    {
        __Double* box = new (std::nothrow) __Double(v);
        if (box)
            box->autorelease();
        return box;
    }

    double getValue() const { return _value; }

    ~__Double() override {}
    virtual void acceptVisitor(DataVisitor& visitor);
    // A new autoreleased box holding the same value.
    __Double* clone() const override { return __Double::create(_value); }

private:
    const double _value;
};

} // namespace kite
