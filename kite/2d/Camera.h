#pragma once
// A node that supplies the view and projection for drawing a scene. A scene
// keeps the cameras placed under it, sorted by depth, and visits its tree once
// per visible camera; during that visit the camera is the visiting camera,
// which nodes test against their camera masks and render commands read for
// depth and culling.
//
// The view is the inverse of the camera node's world matrix, so a camera is
// placed and turned like any node (setPosition3D, setRotation3D, lookAt).

#include <cstdint>

#include "kite/2d/Node.h"
#include "kite/math/AABB.h"
#include "kite/math/Frustum.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"

namespace kite {

class Scene;

class Camera : public Node
{
public:
    // Projection kind reported by getType().
    enum class Type : int32_t
    {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // The camera being rendered; null outside a scene's render.
    static Camera* _visitingCamera;
    static Camera* getVisitingCamera() { return _visitingCamera; }
    // Makes `camera` the one being rendered (null for none) and hands its
    // view to the render commands, whose 3D depth is taken in it.
    static void setVisitingCamera(Camera* camera);

    // The default camera of a scene: follows the window's projection, depth 0.
    static Camera* create();
    // fieldOfView: vertical, in degrees. Depth -1. Null when allocation fails.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    // A view of zoomX x zoomY with the origin at the bottom left. Depth -1.
    // Null when allocation fails.
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
    // The running scene's default camera; null when no scene runs.
    static Camera* getDefaultCamera();

    // Sets the projection and places the camera from the window size and
    // projection kind (perspective for 3D, orthographic for 2D; a custom
    // projection changes nothing). True.
    bool initDefault();

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the camera's world matrix, recomputed only when that
    // matrix has changed since the last call.
    const Mat4& getViewMatrix() const;
    // projection x view.
    const Mat4& getViewProjectionMatrix() const;

    // Turns the camera so that it looks from where it stands towards target.
    // A target at the camera's position, or an up parallel to the direction of
    // view, gives no direction: the rotation is then left as it is.
    virtual void lookAt(const Vec3& target, const Vec3& up);

    // World point to window point, origin at the top left (y grows downwards).
    Vec2 project(const Vec3& src) const;
    // Window point (origin top left) with a depth in [0, 1] (0 on the near
    // plane) to world point. Nothing is written when src or dst is null or the
    // viewport has no area.
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    // The same with the window size as the viewport.
    Vec3 unproject(const Vec3& src) const;

    // False when the box lies wholly outside the view volume (near and far
    // planes included).
    bool isVisibleInFrustum(const AABB* aabb) const;

    // How far in front of the camera the origin of transform lies.
    float getDepthInView(const Mat4& transform) const;

    // Drawing order among the scene's cameras: greater draws later, on top.
    void setDepth(int depth);
    int getDepth() const { return _depth; }

    // The camera's bit for node camera masks.
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

    Type getType() const { return _type; }

    // Joins the scene found through the parent chain when it has none.
    void onEnter() override;
    void onExit() override;

    // Leaves the current scene's camera list and joins the new one's (null: none).
    void setScene(Scene* scene);

protected:
    Camera();
    ~Camera() override;

    Scene* _scene;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Type _type;
    float _fieldOfView;
    float _zoom[2];
    float _aspectRatio;
    float _nearPlane;
    float _farPlane;
    mutable bool _viewProjectionDirty;
    unsigned short _cameraFlag;
    mutable Frustum _frustum;
    mutable bool _frustumDirty;
    int _depth;
};

} // namespace kite
