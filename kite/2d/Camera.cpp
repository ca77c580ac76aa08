/*
 * Turns a node's transform and a projection into the matrices used for drawing, picking and
 * culling. The view is the inverse of the camera's world transform and is refreshed lazily:
 * getViewMatrix compares that transform with its last copy and raises two dirty flags, which the
 * view-projection product and the frustum each clear when next asked for. Code that replaces the
 * projection must raise both flags itself. A camera lists itself in its scene on entering and
 * leaves the list on exit, and a static pointer names the camera now being visited.
 */
#include "kite/2d/Camera.h"
#include "kite/math/MathBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "kite/2d/NodeContext.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec4.h"
#include "kite/renderer/RenderCommand.h"

#include "kite/2d/Scene.h"

namespace kite {

Camera* Camera::_visitingCamera = nullptr;

namespace {

// Below this a direction has no usable length.
constexpr float kDirectionTolerance = 1e-6f;

} // namespace

Camera::Camera()
    : _scene(nullptr)
    , _type(Type::ORTHOGRAPHIC)
    , _fieldOfView(0.0f)
    , _zoom {0.0f, 0.0f}
    , _aspectRatio(0.0f)
    , _nearPlane(0.0f)
    , _farPlane(0.0f)
    , _viewProjectionDirty(true)
    , _cameraFlag(1)
    , _frustumDirty(true)
    , _depth(-1)
{
    _frustum.setClipZ(true);
}

Camera::~Camera()
{
    // The static pointer would otherwise outlive the camera; going through the setter also clears
    // the visiting view held by RenderCommand.
    if (_visitingCamera == this)
        setVisitingCamera(nullptr);
}

void Camera::setVisitingCamera(Camera* camera)
{
    _visitingCamera = camera;
    // The view is computed here once, so a camera moved after this call needs another call before
    // RenderCommand gets its new view.
    if (camera)
        RenderCommand::setVisitingView(camera->getNodeToWorldTransform().getInversed());
    else
        RenderCommand::clearVisitingView();
}

Camera* Camera::create()
{
    Camera* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->initDefault();
    camera->autorelease();
    // The constructor leaves the depth at -1, which cameras from createPerspective and
    // createOrthographic keep. No scene is set yet, so this only stores the number.
    camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    Camera* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->_type = Type::PERSPECTIVE;
    camera->_fieldOfView = fieldOfView;
    camera->_aspectRatio = aspectRatio;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &camera->_projection);
    // getViewMatrix notices a changed transform but not a changed projection, so the flags are
    // raised by hand wherever _projection is written.
    camera->_viewProjectionDirty = true;
    camera->_frustumDirty = true;
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    Camera* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->_type = Type::ORTHOGRAPHIC;
    camera->_zoom[0] = zoomX;
    camera->_zoom[1] = zoomY;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    // The visible box starts at the camera's own position rather than being centred on it: zooms
    // of 960 and 640 show x from 0 to 960 and y from 0 to 640 relative to the camera.
    Mat4::createOrthographicOffCenter(0.0f, zoomX, 0.0f, zoomY, nearPlane, farPlane, &camera->_projection);
    camera->_viewProjectionDirty = true;
    camera->_frustumDirty = true;
    camera->autorelease();
    return camera;
}

// Null while no scene is running.
Camera* Camera::getDefaultCamera()
{
    Scene* scene = NodeContext::current()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault()
{
    NodeContext* context = NodeContext::current();
    const Size& size = context->getWinSize();
    const float w = size.width;
    const float h = size.height;

    switch (context->getProjection()) {
    case NodeContext::Projection::_3D: {
        const float zEye = context->getZEye();
        _type = Type::PERSPECTIVE;
        _fieldOfView = 60.0f;
        _aspectRatio = w / h;
        _nearPlane = 10.0f;
        // The camera stands at zEye looking down at the plane z = 0, so the far plane lies half a
        // window height behind that plane. With h = 640 and zEye = 554 it is 874 away, at z =
        // -320.
        _farPlane = zEye + h * 0.5f;
        Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        _frustumDirty = true;
        setPosition3D(Vec3(w * 0.5f, h * 0.5f, zEye));
        lookAt(Vec3(w * 0.5f, h * 0.5f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case NodeContext::Projection::_2D:
        _type = Type::ORTHOGRAPHIC;
        _zoom[0] = w;
        _zoom[1] = h;
        _nearPlane = -1024.0f;
        _farPlane = 1024.0f;
        Mat4::createOrthographicOffCenter(0.0f, w, 0.0f, h, _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        _frustumDirty = true;
        // With no offset and no rotation, world x and y equal window units counted from the lower
        // left corner. The reset matters when the camera had been moved before.
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case NodeContext::Projection::CUSTOM:
        // Whoever set the custom projection also places the cameras.
        break;
    }
    return true;
}

const Mat4& Camera::getViewMatrix() const
{
    const Mat4 world = getNodeToWorldTransform();
    // Bitwise, so that a camera standing still never recomputes anything.
    if (std::memcmp(world.m, _viewInv.m, sizeof(world.m)) != 0) {
        _viewProjectionDirty = true;
        // The frustum has a flag of its own because it and the product are refreshed at different
        // times, and clearing one must not hide the change from the other.
        _frustumDirty = true;
        _viewInv = world;
        _view = world.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // Must run before the flag is tested, since this call is what raises it after the camera has
    // moved.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    Vec3 u = up;
    u.normalize();

    // The axis points from the target back to the camera, because a camera looks along its
    // negative z. The target is measured against the local position, so it has to be given in the
    // parent's space.
    Vec3 zAxis = getPosition3D() - target;
    if (zAxis.length() < kDirectionTolerance)
        return;
    zAxis.normalize();

    Vec3 xAxis;
    Vec3::cross(u, zAxis, &xAxis);
    // An up vector that is zero or parallel to the viewing direction gives no sideways axis; the
    // rotation then stays as it was.
    if (xAxis.length() < kDirectionTolerance)
        return;
    xAxis.normalize();

    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    // The axes fill the matrix column by column. From (0, 0, 10) towards the origin with up (0, 1,
    // 0), they come out as x, y and z themselves, so the matrix is the identity and all three
    // angles are 0.
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    rotation.m[11] = 0.0f;
    rotation.m[12] = 0.0f;
    rotation.m[13] = 0.0f;
    rotation.m[14] = 0.0f;
    rotation.m[15] = 1.0f;

    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);

    // Quaternion to Euler angles in the order the node rotation composes them.
    const float rotationX = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    const double sinY = 2.0 * (static_cast<double>(q.w) * q.y - static_cast<double>(q.z) * q.x);
    // Rounding can push the sine slightly past 1, for which asin would give NaN.
    const double rotationY = std::asin(std::min(1.0, std::max(-1.0, sinY)));
    const double rotationZ = std::atan2(2.0 * (static_cast<double>(q.w) * q.z + static_cast<double>(q.x) * q.y),
                                        1.0 - 2.0 * (static_cast<double>(q.y) * q.y + static_cast<double>(q.z) * q.z));

    setRotation3D(Vec3(rotationX * kRadiansToDegrees,
                       static_cast<float>(rotationY * kRadiansToDegrees),
                       static_cast<float>(-rotationZ * kRadiansToDegrees)));
}

Vec2 Camera::project(const Vec3& src) const
{
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clip);

    const Size& size = NodeContext::current()->getWinSize();
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    // Window y grows downwards while clip space y grows upwards. In an 800 by 600 window,
    // normalized (0.5, 0.5) becomes x = 0.75 * 800 = 600 and y = 0.25 * 600 = 150.
    return Vec2((ndcX + 1.0f) * 0.5f * size.width, (1.0f - (ndcY + 1.0f) * 0.5f) * size.height);
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    // A viewport without area (or not finite) maps no window point anywhere.
    const auto usable = [](float extent) { return std::isfinite(extent) && extent != 0.0f; };
    // On refusal dst keeps whatever it held.
    if (!src || !dst || !usable(viewport.width) || !usable(viewport.height))
        return;

    // Undoes the mapping of project: with an 800 by 600 viewport, (600, 150, 0.5) becomes (0.75,
    // 0.75, 0.5) and then (0.5, 0.5, 0). A src z of 0 to 1 spans the clip depth from -1 to 1. The
    // point is copied first, so src and dst may be the same vector.
    Vec4 screen(src->x / viewport.width, (viewport.height - src->y) / viewport.height, src->z, 1.0f);
    screen.x = screen.x * 2.0f - 1.0f;
    screen.y = screen.y * 2.0f - 1.0f;
    screen.z = screen.z * 2.0f - 1.0f;

    getViewProjectionMatrix().getInversed().transformVector(screen, &screen);
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->x = screen.x;
    dst->y = screen.y;
    dst->z = screen.z;
}

Vec3 Camera::unproject(const Vec3& src) const
{
    Vec3 dst;
    unproject(NodeContext::current()->getWinSize(), &src, &dst);
    return dst;
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const
{
    // Asking for the view first notices a camera moved since the last call,
    // so the planes are never those of an old position.
    getViewMatrix();
    if (_frustumDirty) {
        _frustum.initFrustum(this);
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(*aabb);
}

float Camera::getDepthInView(const Mat4& transform) const
{
    // Inverts the current transform directly, leaving the cached view and its flags untouched.
    return RenderCommand::depthInView(getNodeToWorldTransform().getInversed(), transform);
}

void Camera::setDepth(int depth)
{
    if (_depth == depth)
        return;
    _depth = depth;
    if (_scene)
        _scene->_cameraOrderDirty = true;
}

void Camera::onEnter()
{
    // A scene already set through setScene is kept.
    if (!_scene) {
        Scene* scene = getScene();
        if (scene)
            setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene)
        return;

    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        // Erasing keeps the remaining cameras in their order, so the scene need not sort again.
        if (it != cameras.end())
            cameras.erase(it);
        _scene = nullptr;
    }

    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        // Guards against listing the camera twice; a newly appended one may be out of depth order,
        // hence the flag.
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->_cameraOrderDirty = true;
        }
    }
}

} // namespace kite
