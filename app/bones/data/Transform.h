#pragma once
// A pose: position, skews in radians (skewY turns the x axis, skewX the y
// axis) and scales.

#include "app/bones/data/Geometry.h"

namespace bones {

class Transform
{
public:
    virtual ~Transform() = default;

    // The pose's matrix; without keepScale the scales are left out.
    void toMatrix(Matrix& out, bool keepScale) const;
    // Re-expresses this pose, given in the same space as parent, relative to
    // parent: position through the parent matrix's inverse, skews less the
    // parent's (normalised), scales unchanged. Against a parent whose matrix
    // has no inverse the position is the parent's origin, (0, 0).
    void transformWith(const Transform& parent);

    float x = 0.f;
    float y = 0.f;
    float skewX = 0.f;
    float skewY = 0.f;
    float scaleX = 1.f;
    float scaleY = 1.f;
};

} // namespace bones
