// Camera actions: the look-at transform written into the target about its
// anchor point, the orbit's eye over the duration against its spherical
// formula, values taken from the eye when not given, clones and reverses.

#include "kite/2d/actions/camera/ActionCamera.h"
#include "kite/2d/actions/camera/OrbitCamera.h"

#include "tests/2d/actions/ActionStepFixture.h"
#include "kite/2d/Node.h"
#include "kite/math/Mat4.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace kite;
using kite::test::ActionStepFixture;

namespace {

constexpr float kEps = FLT_EPSILON;
constexpr float kRad = 0.017453292f;

void expectVec3Near(const Vec3& expected, const Vec3& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// Where the node's transform puts a point of its content.
Vec3 place(Node* node, const Vec3& point)
{
    Vec3 out;
    node->getNodeToParentTransform().transformVector(point.x, point.y, point.z, 1.0f, &out);
    return out;
}

bool sameMatrix(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] != b.m[i])
            return false;
    }
    return true;
}

class OrbitCameraTest : public ActionStepFixture
{
protected:
    // A 100 x 100 node with the given anchor, at the origin.
    Node* square(const Vec2& anchor)
    {
        Node* node = makeNode();
        node->setContentSize(Size(100, 100));
        node->setAnchorPoint(anchor);
        node->ignoreAnchorPointForPosition(true);
        return node;
    }
};

TEST_F(OrbitCameraTest, EyeFollowsTheSphericalFormula)
{
    // Each case: create(1, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)
    // and the eye (in FLT_EPSILON) at progress 0, 0.5 and 1.
    const struct
    {
        float radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX;
    } cases[] = {
        {1, 0, 0, 90, 0, 0}, // front to edge-on (+x)
        {1, 0, 0, 180, 0, 0}, // front to behind
        {1, 0, 270, 90, 0, 0}, // from -x to the front
        {2, 3, 30, 60, 45, 90}, // radius and azimuth move too
    };
    for (const auto& c : cases) {
        Node* node = square(Vec2(0.5f, 0.5f));
        OrbitCamera* camera
            = run(OrbitCamera::create(1, c.radius, c.deltaRadius, c.angleZ, c.deltaAngleZ, c.angleX, c.deltaAngleX), node);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            camera->update(t);
            const float d = (c.radius + c.deltaRadius * t) * kEps;
            const float za = (c.angleZ + c.deltaAngleZ * t) * kRad;
            const float xa = (c.angleX + c.deltaAngleX * t) * kRad;
            const Vec3 expected(d * std::sin(za) * std::cos(xa), d * std::sin(za) * std::sin(xa), d * std::cos(za));
            expectVec3Near(expected, camera->getEye(), kEps * 1e-4f, "eye");
        }
        manager->removeAllActions();
    }
}

TEST_F(OrbitCameraTest, TurnsTheNodeAboutItsAnchor)
{
    // Front at progress 0 (the node looks unchanged); edge-on at 1, turned
    // about the vertical axis: x collapses onto the pivot, y stays.
    Node* centred = square(Vec2(0.5f, 0.5f));
    OrbitCamera* camera = run(OrbitCamera::create(1, 1, 0, 0, 90, 0, 0), centred);
    camera->update(0);
    expectVec3Near(Vec3(100, 100, 0), place(centred, Vec3(100, 100, 0)), 1e-3f, "front");
    camera->update(1);
    const Vec3 edgeOn = place(centred, Vec3(100, 100, 0));
    EXPECT_NEAR(50, edgeOn.x, 1e-3f);
    EXPECT_NEAR(100, edgeOn.y, 1e-3f);

    // Seen from behind the node is mirrored about its vertical centre line.
    Node* behind = square(Vec2(0.5f, 0.5f));
    OrbitCamera* back = run(OrbitCamera::create(1, 1, 0, 0, 180, 0, 0), behind);
    back->update(1);
    expectVec3Near(Vec3(0, 100, 0), place(behind, Vec3(100, 100, 0)), 1e-3f, "behind");

    // With the anchor at the corner no translation is applied: the node turns
    // about its lower-left corner.
    Node* corner = square(Vec2(0, 0));
    OrbitCamera* cornerCamera = run(OrbitCamera::create(1, 1, 0, 0, 180, 0, 0), corner);
    cornerCamera->update(1);
    expectVec3Near(Vec3(-100, 100, 0), place(corner, Vec3(100, 100, 0)), 1e-3f, "corner pivot");
}

TEST_F(OrbitCameraTest, MissingValuesStartFromTheEyeAndStay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Node* node = square(Vec2(0.5f, 0.5f));

    OrbitCamera* fresh = OrbitCamera::create(1, 0, 0, 0, 0, 0, 0);
    float radius = -1, zenith = -1, azimuth = -1;
    fresh->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(1, radius);
    EXPECT_FLOAT_EQ(0, zenith);
    EXPECT_FLOAT_EQ(0, azimuth);

    OrbitCamera* camera = run(OrbitCamera::create(1, nan, 0, nan, 90, nan, 0), node);
    camera->update(0);
    expectVec3Near(Vec3(0, 0, kEps), camera->getEye(), kEps * 1e-4f, "start");
    camera->update(1);
    expectVec3Near(Vec3(kEps, 0, 0), camera->getEye(), kEps * 1e-4f, "end");

    // The clone carries the replaced values, so it starts from the front
    // again although this camera's eye is now on +x.
    OrbitCamera* copy = run(camera->clone(), square(Vec2(0.5f, 0.5f)));
    copy->update(0);
    expectVec3Near(Vec3(0, 0, kEps), copy->getEye(), kEps * 1e-4f, "clone start");

    // Azimuth on the far side of the y axis.
    OrbitCamera* left = run(OrbitCamera::create(1, 1, 0, 90, 0, 135, 0), square(Vec2(0.5f, 0.5f)));
    left->update(0);
    left->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_NEAR(90 * kRad, zenith, 1e-5f);
    EXPECT_NEAR(135 * kRad, azimuth, 1e-5f);
}

TEST_F(OrbitCameraTest, ClonesAndReverses)
{
    // A camera's clone is a camera in its initial state, whatever the source held.
    ActionCamera source;
    source.setEye(1, 2, 3);
    source.setCenter(Vec3(4, 5, 6));
    source.setUp(Vec3(1, 0, 0));
    source.setDuration(3);
    ActionCamera* copy = source.clone();
    EXPECT_EQ(0, copy->getDuration());
    expectVec3Near(Vec3(0, 0, kEps), copy->getEye(), 0, "eye");
    expectVec3Near(Vec3(0, 0, 0), copy->getCenter(), 0, "center");
    expectVec3Near(Vec3(0, 1, 0), copy->getUp(), 0, "up");

    // Setters without a target touch no node; with one they rewrite its transform.
    Node* node = square(Vec2(0.5f, 0.5f));
    const Mat4 before = node->getNodeToParentTransform();
    ActionCamera* camera = run(source.clone(), node);
    EXPECT_TRUE(sameMatrix(before, node->getNodeToParentTransform()));
    camera->setEye(kEps, 0, 0);
    EXPECT_FALSE(sameMatrix(before, node->getNodeToParentTransform()));

    // The reverse runs the same orbit backwards and leaves the original alone.
    OrbitCamera* orbit = OrbitCamera::create(1, 1, 0, 0, 90, 0, 0);
    ActionInterval* reversed = orbit->reverse();
    ASSERT_NE(nullptr, reversed);
    Node* turned = square(Vec2(0.5f, 0.5f));
    run(reversed, turned);
    frames(1, 0); // the first step after a start counts 0: progress 0, eye at the end of the orbit
    const Vec3 atStart = place(turned, Vec3(100, 100, 0));
    EXPECT_NEAR(50, atStart.x, 1e-3f);
    frames(1, 1);
    expectVec3Near(Vec3(100, 100, 0), place(turned, Vec3(100, 100, 0)), 1e-3f, "reverse end");
    expectVec3Near(Vec3(0, 0, kEps), orbit->getEye(), 0, "original untouched");

    // The last transform stays on the node after the action ends.
    EXPECT_EQ(0, running(turned));
    EXPECT_FALSE(sameMatrix(Mat4::IDENTITY, turned->getNodeToParentTransform()));
}

} // namespace
