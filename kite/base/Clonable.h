#pragma once
// The interface of objects that can copy themselves.

namespace kite {

// An object that can make a new object of its own class from its creation
// parameters. Carries no data.
class Clonable
{
public:
    // A new object of the same class; the engine's classes return it
    // autoreleased.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() {}
};

} // namespace kite
