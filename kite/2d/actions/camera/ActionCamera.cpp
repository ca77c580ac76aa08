/*
 * Builds a look-at matrix from the eye, centre and up vectors and hands it to the target as its
 * additional transform. The setters pass through updateTransform() once there is a target; before
 * that they only store values. Subclasses can move the eye themselves and then call
 * updateTransform().
 */
#include "kite/2d/actions/camera/ActionCamera.h"

#include <cfloat>
#include <new>

#include "kite/2d/Node.h"
#include "kite/2d/actions/composite/ReverseTime.h"
#include "kite/math/Mat4.h"

namespace kite {

// The eye starts a tiny step from the centre along z, because an eye exactly on the centre would
// leave the view without a direction.
ActionCamera::ActionCamera()
    : _center(0.0f, 0.0f, 0.0f)
    , _eye(0.0f, 0.0f, FLT_EPSILON)
    , _up(0.0f, 1.0f, 0.0f)
{
}

ActionCamera::~ActionCamera()
{
}

void ActionCamera::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
}

ActionCamera* ActionCamera::clone() const
{
    ActionCamera* action = new (std::nothrow) ActionCamera();
    if (action)
        action->autorelease();
    return action;
}

ActionInterval* ActionCamera::reverse() const
{
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::setEye(const Vec3& eye)
{
    _eye = eye;
    if (_target)
        updateTransform();
}

void ActionCamera::setEye(float x, float y, float z)
{
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center)
{
    _center = center;
    if (_target)
        updateTransform();
}

void ActionCamera::setUp(const Vec3& up)
{
    _up = up;
    if (_target)
        updateTransform();
}

void ActionCamera::updateTransform()
{
    if (!_target)
        return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);

    Mat4 transform = lookAt;
    const Vec2& anchor = _target->getAnchorPointInPoints();
    if (anchor.x != 0.0f || anchor.y != 0.0f) {
        Mat4 toAnchor;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &toAnchor);
        Mat4 fromAnchor;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &fromAnchor);
        // Read from right to left: the anchor moves to the origin, the look-at turn is applied,
        // and the anchor moves back. With an anchor of (50, 30), the turn pivots about that point
        // instead of the node's origin.
        transform = Mat4::IDENTITY * toAnchor * lookAt * fromAnchor;
    }
    _target->setAdditionalTransform(&transform);
}

} // namespace kite
