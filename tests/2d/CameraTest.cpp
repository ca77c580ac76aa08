/*
 * Checks the projections that Camera's creators build, the view taken from the node's place and
 * rotation, the mapping between world and window points, box visibility, lookAt, view depth and
 * camera masks. Expected values are worked out by hand or come from the Mat4 builders. The fixture
 * gives the Director a window of 960 x 640, on which the default camera and the window coordinates
 * depend, and puts the shared Director and visiting-camera state back afterwards. Tests that use
 * Camera::create first choose the Director's projection, since that decides the kind of camera
 * made.
 */
#include "kite/2d/Camera.h"

#include "tests/2d/NodeTestSupport.h"

#include "kite/director/Director.h"
#include "tests/support/DirectorAccess.h"

#include "kite/math/AABB.h"
#include "kite/math/Vec4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kite;
using kite::test::columnMajor;
using kite::test::EventLog;
using kite::test::matricesNear;
using kite::test::RecordingNode;

namespace {

// A camera whose cache marks and scene link the tests can read.
class ProbeCamera : public Camera
{
public:
    bool viewProjectionDirty() const { return _viewProjectionDirty; }
    bool frustumDirty() const { return _frustumDirty; }
    Scene* scene() const { return _scene; }
    // Puts a projection in place without a creator, so it has to raise both marks itself;
    // otherwise results cached under the old projection could still be served.
    void useProjection(const Mat4& projection)
    {
        _projection = projection;
        _viewProjectionDirty = true;
        _frustumDirty = true;
    }
};

// Takes the point with w = 1, so the camera's translation counts as well as its rotation. In eye
// space the camera looks along -z: a point 5 units ahead has z = -5.
Vec3 eyeSpace(const Camera* camera, const Vec3& world)
{
    Vec3 out;
    camera->getViewMatrix().transformVector(world.x, world.y, world.z, 1.0f, &out);
    return out;
}

// Normalized device coordinates of a world point.
Vec3 ndc(const Camera* camera, const Vec3& world)
{
    Vec4 clip;
    camera->getViewProjectionMatrix().transformVector(Vec4(world.x, world.y, world.z, 1.0f), &clip);
    // The divide by w is what makes a perspective view shrink with distance; w is 1 for an
    // orthographic camera. The result is undefined for a point in the camera's own plane, where w
    // is 0.
    return Vec3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
}

::testing::AssertionResult vecNear(const Vec3& actual, const Vec3& expected, float tolerance)
{
    // A tolerance of 0 asks for equal values. A NaN fails at any tolerance, because comparisons
    // with it are false.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance && std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") vs expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

// Gives each test the same window and undoes changes to state that outlives a test: the Director
// is a singleton and the visiting camera is static.
class CameraTest : public kite::test::NodeFixture
{
protected:
    void SetUp() override
    {
        _savedSize = Director::getInstance()->getWinSize();
        _savedProjection = Director::getInstance()->getProjection();
        // The literal 960s and 640s in the tests rely on this size.
        DirectorAccess::setWinSize(Size(960, 640));
    }

    void TearDown() override
    {
        DirectorAccess::setWinSize(_savedSize);
        Director::getInstance()->setProjection(_savedProjection);
        // Clears a camera that a test left set, so that its mask rules do not reach the next
        // test's nodes.
        Camera::setVisitingCamera(nullptr);
        NodeFixture::TearDown();
    }

    Size _savedSize;
    // Only a starting value; SetUp overwrites it with the Director's current projection.
    Director::Projection _savedProjection = Director::Projection::_3D;
};

// ---- creation and projections ------------------------------------------------

TEST_F(CameraTest, CreatorsBuildTheirProjectionAndKeepDepthMinusOne)
{
    // fov 90, aspect 2, near 1, far 3: f = 1/tan(45) = 1.
    Camera* perspective = Camera::createPerspective(90, 2, 1, 3);
    ASSERT_NE(perspective, nullptr);
    // Column by column: f / aspect = 0.5, f = 1, then -(3 + 1) / (3 - 1) = -2 with the -1 that
    // copies -z into w, and last -2 * 3 * 1 / (3 - 1) = -3.
    EXPECT_TRUE(matricesNear(perspective->getProjectionMatrix(),
                             columnMajor({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0})));
    Mat4 built;
    Mat4::createPerspective(60, 1.5f, 10, 1000, &built);
    // Tolerance 0: the creator has to give the very matrix of the builder, not one close to it.
    EXPECT_TRUE(matricesNear(Camera::createPerspective(60, 1.5f, 10, 1000)->getProjectionMatrix(), built, 0));
    EXPECT_EQ(perspective->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_EQ(perspective->getDepth(), -1);
    EXPECT_EQ(perspective->getCameraFlag(), 1);

    // x in [0, 960], y in [0, 640], z distance in [-1024, 1024].
    Camera* orthographic = Camera::createOrthographic(960, 640, -1024, 1024);
    ASSERT_NE(orthographic, nullptr);
    // The x and y translations of -1 put world (0, 0) in the lower left corner. The z translation
    // is 0 because near and far lie evenly about 0.
    EXPECT_TRUE(matricesNear(orthographic->getProjectionMatrix(),
                             columnMajor({2.0f / 960, 0, 0, 0, 0, 2.0f / 640, 0, 0, 0, 0, -2.0f / 2048, 0,
                                          -1, -1, 0, 1}),
                             1e-6f));
    // Uneven near and far planes bring in the z translation that the case above leaves at 0: -(50
    // + 1) / (50 - 1).
    Mat4::createOrthographicOffCenter(0, 200, 0, 100, 1, 50, &built);
    EXPECT_TRUE(matricesNear(Camera::createOrthographic(200, 100, 1, 50)->getProjectionMatrix(), built, 0));
    EXPECT_EQ(orthographic->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(orthographic->getDepth(), -1);

    // The camera stands at the origin: the view-projection is the projection.
    EXPECT_TRUE(matricesNear(orthographic->getViewProjectionMatrix(), orthographic->getProjectionMatrix(), 0));
}

// In 2D the default camera stays at the origin and its volume covers the window, so one world unit
// is one window unit.
TEST_F(CameraTest, DefaultCameraIn2DMapsTheWindow)
{
    Director::getInstance()->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);

    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &expected);
    EXPECT_TRUE(matricesNear(camera->getProjectionMatrix(), expected, 0));
    EXPECT_TRUE(vecNear(camera->getPosition3D(), Vec3(0, 0, 0), 0));

    // z = 0 is halfway between the planes at -1024 and 1024, hence depth 0 in device coordinates.
    EXPECT_TRUE(vecNear(ndc(camera, Vec3(0, 0, 0)), Vec3(-1, -1, 0), 1e-6f));
    EXPECT_TRUE(vecNear(ndc(camera, Vec3(960, 640, 0)), Vec3(1, 1, 0), 1e-6f));

    const struct
    {
        Vec3 world;
        // Window points count y downwards from the top, so world y = 160 is expected at 640 - 160
        // = 480.
        Vec2 window;
    } cases[] = {
        {{480, 320, 0}, {480, 320}},
        {{0, 0, 0}, {0, 640}},
        {{960, 640, 0}, {960, 0}},
        {{240, 160, 500}, {240, 480}}, // depth does not move an orthographic point
    };
    for (const auto& c : cases) {
        const Vec2 p = camera->project(c.world);
        EXPECT_NEAR(p.x, c.window.x, 1e-3f) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(p.y, c.window.y, 1e-3f) << c.world.x << "," << c.world.y;
    }

    // Window depth 0 is the near plane, which lies at z = +1024 for this camera.
    EXPECT_TRUE(vecNear(camera->unproject(Vec3(480, 320, 0.5f)), Vec3(480, 320, 0), 1e-3f));
    // Window y = 640 is the bottom edge, world y = 0. Near is -1024 along the view direction -z,
    // which is world z = +1024.
    EXPECT_TRUE(vecNear(camera->unproject(Vec3(0, 640, 0)), Vec3(0, 0, 1024), 1e-3f));
}

TEST_F(CameraTest, DefaultCameraIn3DLooksDownAtTheWindowFromTheEyeDistance)
{
    Director::getInstance()->setProjection(Director::Projection::_3D);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);

    // About 553.35. The same value has to come from the Director, from the camera's z position
    // and, with 320 added, from its far plane.
    const float zEye = 640 / 1.1566f;
    EXPECT_FLOAT_EQ(Director::getInstance()->getZEye(), zEye);
    Mat4 expected;
    Mat4::createPerspective(60, 960.0f / 640.0f, 10, zEye + 320, &expected);
    EXPECT_TRUE(matricesNear(camera->getProjectionMatrix(), expected, 0));
    EXPECT_TRUE(vecNear(camera->getPosition3D(), Vec3(480, 320, zEye), 0));
    // Looking straight at the window centre needs no turn, though the angles may carry a little
    // rounding.
    EXPECT_TRUE(vecNear(camera->getRotation3D(), Vec3(0, 0, 0), 1e-4f));

    // At the eye distance a 60 degree view spans the window height (to a pixel).
    const Vec2 centre = camera->project(Vec3(480, 320, 0));
    // The centre lies on the view axis, where the field of view has no influence, so the tolerance
    // can be tight.
    EXPECT_NEAR(centre.x, 480, 1e-3f);
    EXPECT_NEAR(centre.y, 320, 1e-3f);
    const Vec2 corner = camera->project(Vec3(0, 0, 0));
    // At 553.35 units a 60 degree view is about 638.95 high, not 640, so this corner lands near
    // (-0.79, 640.53), just outside the window.
    EXPECT_NEAR(corner.x, 0, 1.0f);
    EXPECT_NEAR(corner.y, 640, 1.0f);
}

// With a CUSTOM projection initDefault still reports success but sets neither matrix nor position.
TEST_F(CameraTest, CustomProjectionLeavesTheCameraAsItWas)
{
    Director::getInstance()->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    // A place that no default set-up would choose, so a reset would show.
    camera->setPosition3D(Vec3(5, 6, 7));
    const Mat4 projection = camera->getProjectionMatrix();

    Director::getInstance()->setProjection(Director::Projection::CUSTOM);
    EXPECT_TRUE(camera->initDefault());
    EXPECT_TRUE(matricesNear(camera->getProjectionMatrix(), projection, 0));
    EXPECT_TRUE(vecNear(camera->getPosition3D(), Vec3(5, 6, 7), 0));

    // Back to 3D: the same camera follows the new projection kind.
    Director::getInstance()->setProjection(Director::Projection::_3D);
    camera->initDefault();
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    // Element 11 is -1 in a perspective matrix and 0 in an orthographic one, so this sees the
    // matrix itself change and not just the type.
    EXPECT_EQ(camera->getProjectionMatrix().m[11], -1.0f);
}

// A zero size would put 0 / 0 into the aspect ratio and a zero width under the orthographic scale.
// Creation still has to succeed, and no NaN or infinity may reach the matrices or the angles.
TEST_F(CameraTest, DefaultCameraBeforeAnyWindowSizeHasFiniteMatrices)
{
    // No window yet: the projections cannot be built and the camera stays put.
    DirectorAccess::setWinSize(Size(0, 0));
    for (auto projection : {Director::Projection::_3D, Director::Projection::_2D}) {
        Director::getInstance()->setProjection(projection);
        Camera* camera = Camera::create();
        ASSERT_NE(camera, nullptr);
        // The product is checked because a bad element in either the view or the projection shows
        // up in it.
        for (float element : camera->getViewProjectionMatrix().m)
            EXPECT_TRUE(std::isfinite(element));
        const Vec3 rotation = camera->getRotation3D();
        EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z));
    }
}

// ---- view matrix ------------------------------------------------------------------

TEST_F(CameraTest, ViewMatrixIsTheInverseOfThePlacedAndTurnedNode)
{
    // Node rotations: Y +90 turns the camera to look along -x; Z +90 turns it
    // clockwise (its up becomes +x); X +90 makes it look along +y.
    const struct
    {
        Vec3 position;
        Vec3 rotation;
        Vec3 world;
        // Worked case: from (10, 20, 30), turned +90 about Y, the camera looks along -x. World (5,
        // 20, 30) is 5 units ahead, giving (0, 0, -5), and (10, 20, 25) is 5 units to its right,
        // giving (5, 0, 0).
        Vec3 eye;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {{10, 20, 30}, {0, 0, 0}, {1, 2, 3}, {-9, -18, -27}},
        {{10, 20, 30}, {0, 90, 0}, {5, 20, 30}, {0, 0, -5}},
        {{10, 20, 30}, {0, 90, 0}, {10, 20, 25}, {5, 0, 0}},
        {{0, 0, 0}, {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {90, 0, 0}, {0, 5, 0}, {0, 0, -5}},
        {{0, 0, 10}, {90, 0, 0}, {0, 0, 0}, {0, -10, 0}},
    };
    for (const auto& c : cases) {
        Camera* camera = Camera::createPerspective(60, 1, 1, 100);
        // Position and rotation are set separately, yet the view has to undo both: first the move,
        // then the turn.
        camera->setPosition3D(c.position);
        camera->setRotation3D(c.rotation);
        EXPECT_TRUE(vecNear(eyeSpace(camera, c.world), c.eye, 1e-4f))
            << "camera at (" << c.position.x << ", " << c.position.y << ", " << c.position.z << ") turned ("
            << c.rotation.x << ", " << c.rotation.y << ", " << c.rotation.z << ")";
    }

    // The whole matrix of the (10, 20, 30) camera turned 90 degrees about Y.
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(10, 20, 30));
    camera->setRotation3D(Vec3(0, 90, 0));
    // Read by rows this says x' = 30 - z, y' = y - 20, z' = x - 10. World (5, 20, 30) then gives
    // (0, 0, -5), as in the table.
    EXPECT_TRUE(matricesNear(camera->getViewMatrix(),
                             columnMajor({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 30, -20, -10, 1})));
    Mat4 viewProjection;
    // Projection on the left: with column vectors the view is applied first.
    Mat4::multiply(camera->getProjectionMatrix(), camera->getViewMatrix(), &viewProjection);
    EXPECT_TRUE(matricesNear(camera->getViewProjectionMatrix(), viewProjection, 1e-6f));
}

// The view comes from the camera's world transform, not from its own position alone.
TEST_F(CameraTest, ViewFollowsTheAncestorsOfTheCamera)
{
    auto* parent = make<RecordingNode>("parent");
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    parent->addChild(camera);
    parent->setPosition3D(Vec3(100, 0, 0));
    camera->setPosition3D(Vec3(0, 0, 10));
    // Parent and camera together stand at (100, 0, 10), so the point is 10 units straight ahead.
    EXPECT_TRUE(vecNear(eyeSpace(camera, Vec3(100, 0, 0)), Vec3(0, 0, -10), 1e-4f));

    // Only the parent moves here, after a view has already been worked out. The camera has to
    // notice although nothing was set on it; at (100, 50, 10) it sees the point 50 lower.
    parent->setPosition3D(Vec3(100, 50, 0));
    EXPECT_TRUE(vecNear(eyeSpace(camera, Vec3(100, 0, 0)), Vec3(0, -50, -10), 1e-4f));
}

// Follows the two cache marks: a view request raises them when the camera has moved, and the
// request that needs the cached value lowers its mark.
TEST_F(CameraTest, MatricesAreRecomputedOnlyAfterTheCameraMoves)
{
    auto* camera = make<ProbeCamera>();
    Mat4 projection;
    Mat4::createPerspective(60, 1, 1, 100, &projection);
    camera->useProjection(projection);

    camera->setPosition3D(Vec3(0, 0, 10));
    const Mat4 first = camera->getViewProjectionMatrix();
    EXPECT_FALSE(camera->viewProjectionDirty());
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    // A box test needs the planes, so the frustum mark is read after it and not after the matrix
    // request above.
    EXPECT_TRUE(camera->isVisibleInFrustum(&box));
    EXPECT_FALSE(camera->frustumDirty());

    // Standing still: asking again marks nothing.
    camera->getViewMatrix();
    EXPECT_FALSE(camera->viewProjectionDirty());
    EXPECT_FALSE(camera->frustumDirty());
    EXPECT_TRUE(matricesNear(camera->getViewProjectionMatrix(), first, 0));

    // Moving marks both at the next view request.
    camera->setPosition3D(Vec3(0, 0, 20));
    // This call does the noticing. Without it the marks below would be read before the camera had
    // compared its transform with the last one.
    camera->getViewMatrix();
    EXPECT_TRUE(camera->viewProjectionDirty());
    EXPECT_TRUE(camera->frustumDirty());
    // The new matrix must really differ: for the world origin, clip w goes from 10 to 20.
    EXPECT_FALSE(matricesNear(camera->getViewProjectionMatrix(), first, 1e-3f));
    EXPECT_FALSE(camera->viewProjectionDirty());
}

// ---- project and unproject -------------------------------------------------------

TEST_F(CameraTest, UnprojectUndoesProject)
{
    // Both cameras are moved and turned, so a mistake in undoing either the view or the projection
    // would show.
    Camera* perspective = Camera::createPerspective(60, 960.0f / 640.0f, 10, 1000);
    perspective->setPosition3D(Vec3(30, -20, 200));
    perspective->setRotation3D(Vec3(10, -25, 15));
    Camera* orthographic = Camera::createOrthographic(960, 640, -500, 500);
    orthographic->setPosition3D(Vec3(-100, 40, 0));
    orthographic->setRotation3D(Vec3(0, 0, 30));

    const Vec3 points[] = {
        {0, 0, 0},
        {30, -20, 100},
        {-60, 45, -150},
        {120, 80, 20},
        {-5, -90, -400},
    };
    for (const Camera* camera : {perspective, orthographic}) {
        for (const Vec3& p : points) {
            const Vec2 window = camera->project(p);
            // project returns no depth, so it is taken from device z: -1 to 1 becomes 0 at the
            // near plane to 1 at the far plane.
            const float depth = (ndc(camera, p).z + 1) * 0.5f;
            const Vec3 back = camera->unproject(Vec3(window.x, window.y, depth));
            EXPECT_TRUE(vecNear(back, p, 0.05f)) << "point " << p.x << ", " << p.y << ", " << p.z;

            // The same through an explicit viewport of another size.
            const Size viewport(480, 320);
            // The viewport is half of 960 x 640, so the same point has half the window
            // coordinates; depth does not depend on the size.
            const Vec3 src(window.x * 0.5f, window.y * 0.5f, depth);
            Vec3 dst;
            camera->unproject(viewport, &src, &dst);
            EXPECT_TRUE(vecNear(dst, p, 0.05f)) << "point " << p.x << ", " << p.y << ", " << p.z;
        }
    }
}

// A zero, NaN or infinite viewport side, or a null source, has no answer, and the destination must
// keep what it held.
TEST_F(CameraTest, UnprojectWithoutAViewportWritesNothing)
{
    Camera* camera = Camera::createOrthographic(960, 640, -1, 1);
    const Vec3 src(10, 10, 0.5f);
    const Vec3 untouched(7, 8, 9);
    // One bad side is enough: in each pair the other side is a usable one.
    for (const Size& viewport : {Size(0, 640), Size(960, 0), Size(NAN, 640), Size(960, INFINITY)}) {
        // Set anew for each viewport, so one wrong write cannot pass into the next case.
        Vec3 dst = untouched;
        camera->unproject(viewport, &src, &dst);
        EXPECT_TRUE(vecNear(dst, untouched, 0)) << viewport.width << " x " << viewport.height;
    }
    Vec3 dst = untouched;
    camera->unproject(Size(960, 640), nullptr, &dst);
    EXPECT_TRUE(vecNear(dst, untouched, 0));
    // With a null destination there is nothing to compare; the call just has to return.
    camera->unproject(Size(960, 640), &src, nullptr);
}

// ---- frustum --------------------------------------------------------------------------

TEST_F(CameraTest, BoxesAreTestedAgainstAllSixPlanes)
{
    // At the origin looking down -z: at distance d the volume is d wide each side.
    Camera* camera = Camera::createPerspective(90, 1, 1, 100);
    const struct
    {
        const char* what;
        // With 90 degrees and aspect 1 the side planes are |x| = d and |y| = d, for d from 1 to
        // 100. The right-hand case spans x 5 to 15 at d 8 to 10, across the plane at 8 to 10.
        AABB box;
        // True for a partial overlap too. The last box has no corner inside the volume, so looking
        // for a corner inside would wrongly reject it.
        bool visible;
    } cases[] = {
        {"inside", AABB(Vec3(-1, -1, -10), Vec3(1, 1, -5)), true},
        {"behind the camera", AABB(Vec3(-1, -1, 5), Vec3(1, 1, 10)), false},
        {"between camera and near plane", AABB(Vec3(-0.1f, -0.1f, -0.5f), Vec3(0.1f, 0.1f, -0.2f)), false},
        {"beyond the far plane", AABB(Vec3(-1, -1, -200), Vec3(1, 1, -150)), false},
        {"left of the volume", AABB(Vec3(-100, -1, -10), Vec3(-50, 1, -5)), false},
        {"above the volume", AABB(Vec3(-1, 50, -10), Vec3(1, 100, -5)), false},
        {"straddling the near plane", AABB(Vec3(-1, -1, -5), Vec3(1, 1, 0.5f)), true},
        {"straddling the right plane", AABB(Vec3(5, -1, -10), Vec3(15, 1, -8)), true},
        {"straddling the far plane", AABB(Vec3(-1, -1, -150), Vec3(1, 1, -50)), true},
        {"holding the whole volume", AABB(Vec3(-500, -500, -500), Vec3(500, 500, 500)), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(camera->isVisibleInFrustum(&c.box), c.visible) << c.what;
}

TEST_F(CameraTest, FrustumFollowsACameraTurnedBetweenTests)
{
    Camera* camera = Camera::createPerspective(90, 1, 1, 100);
    // The two boxes mirror each other across the camera, so a half turn about Y has to swap their
    // answers.
    const AABB front(Vec3(-1, -1, -10), Vec3(1, 1, -5));
    const AABB back(Vec3(-1, -1, 5), Vec3(1, 1, 10));
    EXPECT_TRUE(camera->isVisibleInFrustum(&front));
    EXPECT_FALSE(camera->isVisibleInFrustum(&back));

    // Turned round with nothing else asking for the view in between.
    camera->setRotation3D(Vec3(0, 180, 0));
    // Now the camera looks along +z. Planes kept from the first two tests would still accept the
    // front box, so the visibility test itself has to detect the turn.
    EXPECT_FALSE(camera->isVisibleInFrustum(&front));
    EXPECT_TRUE(camera->isVisibleInFrustum(&back));
}

// ---- lookAt -------------------------------------------------------------------------------

TEST_F(CameraTest, LookAtGivesTheViewOfTheLookAtBuilder)
{
    // Looking along the x axis turns the camera by exactly 90 degrees about Y,
    // where the angle comes from an arc sine of a float close to 1: about 3e-4
    // radians off, hence the wider tolerance at a distance of 10.
    const struct
    {
        Vec3 eye;
        Vec3 target;
        // Needs neither unit length nor a right angle to the view: (0, 2, 0) is among the cases,
        // and (1, 1, 0) rolls the camera by 45 degrees.
        Vec3 up;
        float tolerance;
    } cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 1e-4f},
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1e-4f},
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, 5e-3f},
        {{3, 4, 5}, {1, -2, 0}, {0, 1, 0}, 1e-4f},
        {{-7, 2, 9}, {4, 4, -3}, {0, 2, 0}, 1e-4f},
        {{5, 5, 5}, {0, 0, 0}, {0, 0, 1}, 1e-4f},
        {{0, 0, 10}, {0, 0, 0}, {1, 1, 0}, 1e-4f},
        {{480, 320, 553}, {480, 320, 0}, {0, 1, 0}, 1e-3f},
    };
    for (const auto& c : cases) {
        Camera* camera = Camera::createPerspective(60, 1, 1, 100);
        // Has to come before lookAt, which works out the direction from where the camera stands.
        camera->setPosition3D(c.eye);
        camera->lookAt(c.target, c.up);
        Mat4 expected;
        Mat4::createLookAt(c.eye, c.target, c.up, &expected);
        // Two routes to one matrix: the camera's goes through the rotation stored on the node, the
        // expected one straight from eye, target and up.
        EXPECT_TRUE(matricesNear(camera->getViewMatrix(), expected, c.tolerance))
            << "eye (" << c.eye.x << ", " << c.eye.y << ", " << c.eye.z << ")";
        // lookAt turns the camera but must not move it.
        EXPECT_TRUE(vecNear(camera->getPosition3D(), c.eye, 0));
        // The target lies straight ahead.
        const Vec3 ahead = eyeSpace(camera, c.target);
        EXPECT_NEAR(ahead.x, 0, c.tolerance);
        EXPECT_NEAR(ahead.y, 0, c.tolerance);
        // x and y are also 0 for a target straight behind, so the sign of z tells the two apart.
        EXPECT_LT(ahead.z, 0);
    }
}

// Where no rotation can be worked out, the old one has to stay exactly as it was.
TEST_F(CameraTest, LookAtWithoutADirectionKeepsTheRotation)
{
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(1, 2, 3));
    // Not zero, so that a reset to no rotation would be caught as well.
    camera->setRotation3D(Vec3(10, 20, 30));
    camera->lookAt(Vec3(1, 2, 3), Vec3(0, 1, 0)); // target at the camera
    EXPECT_TRUE(vecNear(camera->getRotation3D(), Vec3(10, 20, 30), 0));
    // The direction is (0, 10, 0), parallel to up. Their cross product is zero, which leaves no
    // sideways axis to build a rotation from.
    camera->lookAt(Vec3(1, 12, 3), Vec3(0, 1, 0)); // up along the view
    EXPECT_TRUE(vecNear(camera->getRotation3D(), Vec3(10, 20, 30), 0));
    camera->lookAt(Vec3(1, 2, 3), Vec3(0, 0, 0)); // no up at all
    EXPECT_TRUE(vecNear(camera->getRotation3D(), Vec3(10, 20, 30), 0));
}

// ---- depth --------------------------------------------------------------------------------

TEST_F(CameraTest, DepthInViewIsTheDistanceInFrontOfTheCamera)
{
    // Looks along -z from z = 10, so its depths are 10 minus the object's z: z = -5 gives 15, and
    // z = 20 behind it gives -10.
    Camera* straight = Camera::createPerspective(60, 1, 1, 100);
    straight->setPosition3D(Vec3(0, 0, 10));
    Camera* turned = Camera::createPerspective(60, 1, 1, 100);
    turned->setPosition3D(Vec3(10, 20, 30));
    // Looks along -x from x = 10, so its depths are 10 minus the object's x, whatever y and z are:
    // x = 40 gives -30.
    turned->setRotation3D(Vec3(0, 90, 0));

    const struct
    {
        const Camera* camera;
        // Its translation is the place that gets measured.
        Mat4 transform;
        float depth;
    } cases[] = {
        {straight, test::translation(0, 0, 0), 10},
        {straight, test::translation(3, -4, -5), 15},
        {straight, test::translation(0, 0, 20), -10},
        {turned, test::translation(5, 20, 30), 5},
        {turned, test::translation(10, 99, 0), 0},
        {turned, test::translation(40, 0, 0), -30},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.camera->getDepthInView(c.transform), c.depth, 1e-4f);

    // Nearer objects have smaller depths, whatever else the transform holds.
    Mat4 scaledFar = test::translation(0, 0, -50);
    // Scales the object by 3 and leaves its translation alone. The depths compared are 10 and 60,
    // so the scale must not upset the order.
    scaledFar.m[0] = scaledFar.m[5] = scaledFar.m[10] = 3;
    EXPECT_LT(straight->getDepthInView(test::translation(0, 0, 0)), straight->getDepthInView(scaledFar));
}

// Camera::create gives depth 0 and the other creators -1, so an added camera sorts below the
// default one until its depth is changed.
TEST_F(CameraTest, DepthOrdersCamerasAndDefaultsDiffer)
{
    Director::getInstance()->setProjection(Director::Projection::_2D);
    Camera* byDefault = Camera::create();
    Camera* extra = Camera::createPerspective(60, 1, 1, 100);
    EXPECT_EQ(byDefault->getDepth(), 0);
    EXPECT_EQ(extra->getDepth(), -1);
    EXPECT_LT(extra->getDepth(), byDefault->getDepth()); // drawn first, below
    extra->setDepth(2);
    EXPECT_EQ(extra->getDepth(), 2);
    // Setting the value it already has must leave it unchanged.
    extra->setDepth(2);
    EXPECT_EQ(extra->getDepth(), 2);
    extra->setDepth(-7);
    EXPECT_EQ(extra->getDepth(), -7);
}

// ---- scenes ---------------------------------------------------------------------------------

TEST_F(CameraTest, OutsideASceneTheCameraJoinsNothing)
{
    // Nothing in this test makes a Scene, and without one there is no default camera.
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr);

    auto* root = make<RecordingNode>("root");
    auto* camera = make<ProbeCamera>();
    root->addChild(camera);
    // Entered by hand because no scene does it; the camera starts running through its parent.
    root->onEnter();
    EXPECT_TRUE(camera->isRunning());
    EXPECT_EQ(camera->scene(), nullptr);
    root->onExit();
    EXPECT_FALSE(camera->isRunning());
    EXPECT_EQ(camera->scene(), nullptr);
    // Leaving a scene it never joined has to be harmless.
    camera->setScene(nullptr);
    EXPECT_EQ(camera->scene(), nullptr);
}

// ---- camera flags and node masks ------------------------------------------------------------

TEST_F(CameraTest, NodeIsDrawnOnlyByCamerasItsMaskNames)
{
    Director::getInstance()->setProjection(Director::Projection::_2D);
    // Keeps flag 1, while the two cameras below take flag 2 and flag 3, which is 1 and 2 together.
    Camera* byDefault = Camera::create();
    Camera* second = Camera::createOrthographic(960, 640, -1, 1);
    second->setCameraFlag(2);
    Camera* both = Camera::createOrthographic(960, 640, -1, 1);
    both->setCameraFlag(3);
    EXPECT_EQ(byDefault->getCameraFlag(), 1);

    const struct
    {
        Camera* camera;
        unsigned short mask;
        // True when flag and mask share a bit: 2 and 6 share bit 2, while 3 and 4 share none.
        bool drawn;
    } cases[] = {
        {byDefault, 1, true}, {byDefault, 2, false}, {byDefault, 3, true}, {second, 1, false}, {second, 2, true}, {second, 6, true}, {both, 4, false}, {both, 2, true}, {nullptr, 4, true}, // no camera: everything
    };
    for (const auto& c : cases) {
        EventLog log;
        // A new node for each case, so the draw counts do not add up.
        auto* node = make<RecordingNode>("n", &log);
        node->setCameraMask(c.mask);
        // Set just before the visit, because the node compares its mask with whichever camera is
        // the visiting one at that time.
        Camera::setVisitingCamera(c.camera);
        node->visit(nullptr, Mat4::IDENTITY, 0);
        Camera::setVisitingCamera(nullptr);
        // Exactly one draw, so drawing the node twice fails as well.
        EXPECT_EQ(node->draws, c.drawn ? 1 : 0)
            << "flag " << (c.camera ? c.camera->getCameraFlag() : 0) << " mask " << c.mask;
    }
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

// The visiting camera is held in static state, and a pointer left there after the camera's end
// would dangle.
TEST_F(CameraTest, DestroyedVisitingCameraIsForgotten)
{
    // Made with new and not handed to an owner, so the release below drops the last reference and
    // destroys it at once.
    auto* camera = new ProbeCamera();
    Camera::setVisitingCamera(camera);
    camera->release();
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

} // namespace
