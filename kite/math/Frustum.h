#pragma once
// The six planes of a camera's view volume, used to cull boxes.

#include "kite/math/AABB.h"
#include "kite/math/Mat4.h"
#include "kite/math/Plane.h"

namespace kite {

class Frustum
{
public:
    // Six default planes, near/far clipping on, not yet initialised.
    Frustum();

    // Builds the planes from the camera's getViewProjectionMatrix() and marks the
    // frustum initialised; always true. A template so that this header needs no
    // camera declaration.
    template <typename CameraType>
    bool initFrustum(const CameraType* camera)
    {
        _initialized = true;
        createPlane(camera->getViewProjectionMatrix());
        return true;
    }

    // True when the box lies entirely outside one of the tested planes; false for
    // every box until initFrustum has run. Boxes straddling a corner of the volume
    // may be kept although outside.
    bool isOutOfFrustum(const AABB& aabb) const;

    // When false only the four side planes are tested.
    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }

protected:
    // Planes from the rows of the view-projection matrix; a point inside the
    // volume lies behind (or in) every plane.
    void createPlane(const Mat4& viewProjection);

    // Left, right, bottom, top, near, far.
    Plane _plane[6];
    bool _clipZ;
    bool _initialized;
};

} // namespace kite
