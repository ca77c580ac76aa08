#pragma once
// Something a world clock advances: an armature, an armature node, another clock.

namespace bones {

class IAnimatable
{
public:
    virtual ~IAnimatable() = default;
    // Moves the object on by passedTime seconds.
    virtual void advanceTime(float passedTime) = 0;
};

} // namespace bones
