#pragma once
// The legacy boxed float (kept for the script conversions; the engine makes none).

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"

#include <new>

namespace kite {

class DataVisitor;

// An immutable reference-counted float.
class __Float : public Ref, public Clonable
{
public:
    explicit __Float(float v)
        : _value(v)
    {}

    // A new autoreleased box; null when it cannot be allocated.
    static __Float* create(float v)
    {
        __Float* box = new (std::nothrow) __Float(v);
        if (box)
            box->autorelease();
        return box;
    }

    float getValue() const { return _value; }

    ~__Float() override {}
    virtual void acceptVisitor(DataVisitor& visitor);
    // A new autoreleased box holding the same value.
    __Float* clone() const override { return __Float::create(_value); }

private:
    const float _value;
};

} // namespace kite
