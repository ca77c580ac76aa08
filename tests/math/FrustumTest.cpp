#include "kite/math/Frustum.h"

#include <gtest/gtest.h>

using namespace kite;

namespace {

// Stands in for the camera: the frustum only reads its view-projection.
struct FakeCamera
{
    Mat4 viewProjection;
    const Mat4& getViewProjectionMatrix() const { return viewProjection; }
};

// Exposes the planes for inspection.
class InspectableFrustum : public Frustum
{
public:
    const Plane& plane(int i) const { return _plane[i]; }
};

AABB cube(float x, float y, float z, float half)
{
    return AABB(Vec3(x - half, y - half, z - half), Vec3(x + half, y + half, z + half));
}

// Orthographic volume x in [0, 100], y in [0, 50], z in [-10, 10].
FakeCamera orthographicCamera()
{
    FakeCamera camera;
    Mat4::createOrthographicOffCenter(0, 100, 0, 50, -10, 10, &camera.viewProjection);
    return camera;
}

// Perspective camera at (0, 0, 10) looking at the origin; near 1, far 100.
FakeCamera perspectiveCamera()
{
    Mat4 projection, view;
    Mat4::createPerspective(60, 1, 1, 100, &projection);
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    FakeCamera camera;
    Mat4::multiply(projection, view, &camera.viewProjection);
    return camera;
}

} // namespace

TEST(FrustumTest, NothingIsCulledBeforeInit)
{
    Frustum frustum;
    EXPECT_TRUE(frustum.isClipZ());
    EXPECT_FALSE(frustum.isOutOfFrustum(cube(1e6f, 1e6f, 1e6f, 1)));
    EXPECT_FALSE(frustum.isOutOfFrustum(cube(0, 0, 0, 1)));
}

TEST(FrustumTest, PlanesFromAnOrthographicProjection)
{
    InspectableFrustum frustum;
    const FakeCamera camera = orthographicCamera();
    EXPECT_TRUE(frustum.initFrustum(&camera));

    // Left x = 0 with its normal pointing out of the volume (-x); right x = 100 (+x).
    EXPECT_NEAR(-1.0f, frustum.plane(0)._normal.x, 1e-6f);
    EXPECT_NEAR(0.0f, frustum.plane(0)._dist, 1e-5f);
    EXPECT_NEAR(1.0f, frustum.plane(1)._normal.x, 1e-6f);
    EXPECT_NEAR(100.0f, frustum.plane(1)._dist, 1e-4f);
    // Bottom y = 0, top y = 50.
    EXPECT_NEAR(-1.0f, frustum.plane(2)._normal.y, 1e-6f);
    EXPECT_NEAR(1.0f, frustum.plane(3)._normal.y, 1e-6f);
    EXPECT_NEAR(50.0f, frustum.plane(3)._dist, 1e-4f);
    // Near z = 10 (towards the viewer, +z), far z = -10.
    EXPECT_NEAR(1.0f, frustum.plane(4)._normal.z, 1e-6f);
    EXPECT_NEAR(10.0f, frustum.plane(4)._dist, 1e-4f);
    EXPECT_NEAR(-1.0f, frustum.plane(5)._normal.z, 1e-6f);
    EXPECT_NEAR(10.0f, frustum.plane(5)._dist, 1e-4f);

    // A point inside lies behind every plane.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PointSide::BEHIND_PLANE, frustum.plane(i).getSide(Vec3(50, 25, 0))) << i;
}

TEST(FrustumTest, CullsBoxesOutsideTheOrthographicVolume)
{
    Frustum frustum;
    const FakeCamera camera = orthographicCamera();
    frustum.initFrustum(&camera);

    struct Case
    {
        const char* what;
        AABB box;
        bool out;
    };
    const Case cases[] = {
        {"inside", cube(50, 25, 0, 1), false},
        {"straddles left", cube(0, 25, 0, 1), false},
        {"touches top", AABB(Vec3(10, 50, 0), Vec3(20, 60, 1)), false},
        {"encloses all", cube(50, 25, 0, 1000), false},
        {"left", cube(-5, 25, 0, 1), true},
        {"right", cube(105, 25, 0, 1), true},
        {"below", cube(50, -5, 0, 1), true},
        {"above", cube(50, 55, 0, 1), true},
        {"before near", cube(50, 25, 20, 1), true},
        {"beyond far", cube(50, 25, -20, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.out, frustum.isOutOfFrustum(c.box));
    }
}

TEST(FrustumTest, PerspectiveCullingAndClipZ)
{
    Frustum frustum;
    const FakeCamera camera = perspectiveCamera();
    frustum.initFrustum(&camera);

    EXPECT_FALSE(frustum.isOutOfFrustum(cube(0, 0, 0, 1)));
    EXPECT_TRUE(frustum.isOutOfFrustum(cube(100, 0, 0, 1))); // beside the view cone
    EXPECT_TRUE(frustum.isOutOfFrustum(cube(0, -100, 0, 1)));
    EXPECT_TRUE(frustum.isOutOfFrustum(cube(0, 0, 20, 1))); // behind the camera
    EXPECT_TRUE(frustum.isOutOfFrustum(cube(0, 0, -200, 1))); // beyond the far plane

    // Without Z clipping only the side planes test: the far box is kept.
    frustum.setClipZ(false);
    EXPECT_FALSE(frustum.isClipZ());
    EXPECT_FALSE(frustum.isOutOfFrustum(cube(0, 0, -200, 1)));
    EXPECT_TRUE(frustum.isOutOfFrustum(cube(100, 0, 0, 1)));
}
