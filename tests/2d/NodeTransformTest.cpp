// Node transforms: the node-to-parent matrix built from position, anchor,
// size, scale, rotation and skew; its cache; world matrices along the parent
// chain; and point conversion between spaces.

#include "kite/2d/Node.h"

#include "tests/2d/NodeTestSupport.h"
#include "kite/base/events/Touch.h"
#include "kite/math/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace kite {
namespace {

using test::columnMajor;
using test::matricesNear;
using test::RecordingNode;
using test::translation;

class NodeTransformTest : public test::NodeFixture
{
};

::testing::AssertionResult pointsNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-4f)
{
    // Each axis is checked on its own, with the tolerance included. A NaN coordinate fails the
    // comparison and is reported as a mismatch.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") vs expected ("
                                         << expected.x << ", " << expected.y << ")";
}

// One row of the table: setUp configures a new node, and expected is its node-to-parent matrix. An
// empty points list skips the point conversions, as the rows about depth do.
struct TransformCase
{
    const char* what;
    std::function<void(Node*)> setUp;
    Mat4 expected;
    // Points of the node's space and where they land in the parent's.
    std::vector<std::pair<Vec2, Vec2>> points;
};

TEST_F(NodeTransformTest, NodeToParentMatrixForEachConfiguration)
{
    const float cos30 = 0.8660254f;
    const TransformCase cases[] = {
        {"defaults", [](Node*) {}, Mat4::IDENTITY, {{{3, 4}, {3, 4}}}},
        {"anchor in the middle",
         [](Node* n) {
             // The anchor is 0.5 * (100, 50) = (50, 25) in points and lands on the position, so
             // the node's origin lands at (10 - 50, 20 - 25) = (-40, -5).
             n->setContentSize(Size(100, 50));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(10, 20);
         },
         translation(-40, -5),
         {{{50, 25}, {10, 20}}, {{0, 0}, {-40, -5}}}},
        {"anchor ignored for the position",
         [](Node* n) {
             n->setContentSize(Size(100, 50));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(10, 20);
             // Now the position places the origin instead of the anchor, so the anchor point (50,
             // 25) moves to (60, 45).
             n->ignoreAnchorPointForPosition(true);
         },
         translation(10, 20),
         {{{0, 0}, {10, 20}}, {{50, 25}, {60, 45}}}},
        {"scale about the anchor",
         [](Node* n) {
             n->setContentSize(Size(100, 50));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // The anchor (50, 25) scales to (100, 75) and must stay at position (0, 0), hence the
             // translation (-100, -75). The two-argument form leaves the Z scale at 1.
             n->setScale(2, 3);
         },
         columnMajor({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, -100, -75, 0, 1}),
         {{{50, 25}, {0, 0}}, {{0, 0}, {-100, -75}}}},
        {"rotation turns clockwise",
         [](Node* n) {
             n->setPosition(10, 0);
             // A positive angle turns clockwise with Y pointing up: (1, 0) becomes (0, -1), and
             // the position then adds 10 to X.
             n->setRotation(90);
         },
         columnMajor({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}),
         {{{1, 0}, {10, -1}}, {{0, 1}, {11, 0}}}},
        {"rotation about the anchor",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // Turning the anchor (5, 5) clockwise gives (5, -5). Moving that back to the position
             // (0, 0) takes a translation of (-5, 5).
             n->setRotation(90);
         },
         columnMajor({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -5, 5, 0, 1}),
         {{{5, 5}, {0, 0}}, {{10, 5}, {0, -5}}}},
        {"rotation skew of X alone",
         [](Node* n) { n->setRotationSkewX(30); },
         columnMajor({1, 0, 0, 0, 0.5f, cos30, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         {{{0, 2}, {1, 2 * cos30}}, {{1, 0}, {1, 0}}}},
        {"skew X",
         [](Node* n) { n->setSkewX(45); },
         columnMajor({1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         {{{0, 10}, {10, 10}}}},
        {"skew Y about the anchor",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // The skew adds X * tan 45 to Y, so the anchor (5, 5) goes to (5, 10), and the
             // translation (-5, -10) brings it back to the position.
             n->setSkewY(45);
         },
         columnMajor({1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, -10, 0, 1}),
         {{{5, 5}, {0, 0}}}},
        {"skew after scale",
         [](Node* n) {
             n->setPosition(3, 0);
             // The one-argument form scales Z as well, which is why element 10 is 2. The point (0,
             // 1) scales to (0, 2), skews to (2, 2) and moves by 3 to (5, 2).
             n->setScale(2);
             n->setSkewX(45);
         },
         columnMajor({2, 0, 0, 0, 2, 2, 0, 0, 0, 0, 2, 0, 3, 0, 0, 1}),
         {{{0, 1}, {5, 2}}}},
        {"position Z and scale Z",
         [](Node* n) {
             // Depth only touches elements 14 (the Z translation) and 10 (the Z scale), so the 2-D
             // part stays the identity.
             n->setPositionZ(7);
             n->setScaleZ(3);
         },
         columnMajor({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 7, 1}),
         {}},
        {"rotation about X",
         [](Node* n) { n->setRotation3D(Vec3(90, 0, 0)); },
         columnMajor({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}),
         {}},
        {"additional affine transform applies first",
         [](Node* n) {
             n->setPosition(10, 0);
             // The extra transform acts on the node's points before its own matrix: (1, 0) becomes
             // (2, 0) and then (12, 0). Applied last, it would double the position too and give
             // 22.
             n->setAdditionalTransform(AffineTransform {2, 0, 0, 2, 0, 0});
         },
         columnMajor({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}),
         {{{1, 0}, {12, 0}}}},
        {"additional matrix after a rotation",
         [](Node* n) {
             n->setRotation(90);
             Mat4 extra = translation(0, 5);
             // The extra shift happens in the node's own axes: the origin moves to (0, 5), and the
             // clockwise turn carries that to (5, 0).
             n->setAdditionalTransform(&extra);
         },
         columnMajor({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}),
         {{{0, 0}, {5, 0}}}},
        {"additional matrix switched off again",
         [](Node* n) {
             n->setPosition(1, 2);
             Mat4 extra = translation(0, 5);
             n->setAdditionalTransform(&extra);
             // This read builds the matrix with the extra transform in it. Passing null afterwards
             // must make the next read drop it again, or the result would still be shifted to (1,
             // 7).
             n->getNodeToParentTransform();
             n->setAdditionalTransform(nullptr);
         },
         translation(1, 2),
         {}},
    };

    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own node, so no setting carries over from the row before.
        Node* node = make<RecordingNode>();
        c.setUp(node);
        EXPECT_TRUE(matricesNear(node->getNodeToParentTransform(), c.expected));
        // This also checks the inverse, since a matrix times its inverse must give the identity.
        // It needs every row to have nonzero scales.
        EXPECT_TRUE(matricesNear(node->getNodeToParentTransform() * node->getParentToNodeTransform(),
                                 Mat4::IDENTITY));
        // Without a parent, the parent's space is the world.
        for (const auto& point : c.points) {
            EXPECT_TRUE(pointsNear(node->convertToWorldSpace(point.first), point.second));
            EXPECT_TRUE(pointsNear(node->convertToNodeSpace(point.second), point.first));
        }
        // The affine form reads the 2-D part of the matrix.
        const AffineTransform affine = node->getNodeToParentAffineTransform();
        // a and b are the image of the X axis (column 0), c and d that of the Y axis (column 1),
        // and tx and ty are the translation in column 3.
        EXPECT_NEAR(affine.a, c.expected.m[0], 1e-4f);
        EXPECT_NEAR(affine.b, c.expected.m[1], 1e-4f);
        EXPECT_NEAR(affine.c, c.expected.m[4], 1e-4f);
        EXPECT_NEAR(affine.d, c.expected.m[5], 1e-4f);
        EXPECT_NEAR(affine.tx, c.expected.m[12], 1e-4f);
        EXPECT_NEAR(affine.ty, c.expected.m[13], 1e-4f);
    }
}

// translation x rotation x translation(-scaled anchor) x scale, each a full
// product: the node's matrix without skew or extra transforms, as built.
Mat4 nodeTransformTestFullProduct(const Node* node)
{
    // The anchor in points is the fraction times the content size, without the scale, so the scale
    // has to be applied here.
    const Vec2& anchor = node->getAnchorPointInPoints();
    const Vec2 scaled(anchor.x * node->getScaleX(), anchor.y * node->getScaleY());
    float x = node->getPositionX(), y = node->getPositionY();
    // The scaled anchor is subtracted here and added again below. In floating point (x - s) + s
    // need not equal x, so shortening this to x could change the last bits that the test compares.
    if (anchor.x != 0.0f || anchor.y != 0.0f) {
        x -= scaled.x;
        y -= scaled.y;
    }
    Mat4 shift, rotation, back, scale;
    Mat4::createTranslation(x + scaled.x, y + scaled.y, node->getPositionZ(), &shift);
    Mat4::createRotation(node->getRotationQuat(), &rotation);
    Mat4::createTranslation(-scaled.x, -scaled.y, 0, &back);
    Mat4::createScale(node->getScaleX(), node->getScaleY(), node->getScaleZ(), &scale);
    // Read from right to left for a point: scale, shift the scaled anchor to the origin, turn,
    // then move into place.
    return shift * rotation * back * scale;
}

TEST_F(NodeTransformTest, NodeToParentMatrixHasTheFullProductsValues)
{
    // Drawn vertices go through this matrix: its values must be those of the
    // full products to the last bit, or pictures would move by a rounding.
    const struct
    {
        const char* what;
        Vec2 position;
        float z;
        Vec2 anchor;
        Size size;
        float rotation;
        Vec3 scale;
    } cases[] = {
        {"a small sprite", {239.37f, 18.5f}, 0, {0.5f, 0.5f}, {26, 37}, 0, {0.08f, 0.08f, 1}},
        {"turned and scaled", {123.456f, -77.7f}, 0, {0.37f, 0.81f}, {33.3f, 17.1f}, 37.3f, {1.7f, -0.6f, 1}},
        {"anchor at the corner", {0.1f, 0.2f}, 0, {0, 0}, {10, 10}, -123, {3, 3, 1}},
        {"in depth", {-5, 1e4f}, -3.25f, {1, 0.25f}, {7.5f, 2.5f}, 271, {0.3f, 0.9f, 2.5f}},
        // Unturned: mirrored, flattened, at the corner, at unit scale.
        {"mirrored, unturned", {-12.5f, 300.25f}, 0, {0.5f, 0.5f}, {26, 37}, 0, {-1, 2, 1}},
        {"flattened, in depth", {5, -0.0f}, 1.5f, {0.25f, 0.75f}, {8, 8}, 0, {0, 0.5f, -2}},
        {"anchor at the corner, unturned", {7.75f, 0.125f}, 0, {0, 0}, {3, 3}, 0, {1, -0.25f, 1}},
        {"unit scale", {1e6f, -1e-6f}, 0, {0.33f, 0.66f}, {9, 9}, 0, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* node = make<RecordingNode>();
        node->setContentSize(c.size);
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setPositionZ(c.z);
        node->setRotation(c.rotation);
        // The axes are set one by one because the setScale forms used in these tests take either
        // one value for all axes or only X and Y.
        node->setScaleX(c.scale.x);
        node->setScaleY(c.scale.y);
        node->setScaleZ(c.scale.z);
        // Built from the node's getters rather than from the table, so both sides start from the
        // same stored values and only the matrix arithmetic is compared.
        const Mat4 expected = nodeTransformTestFullProduct(node);
        const Mat4& actual = node->getNodeToParentTransform();
        // Equality without a tolerance, but +0 and -0 still count as equal, which matters where a
        // factor is zero or negative.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(actual.m[i] == expected.m[i]) << "element " << i << ": " << actual.m[i] << " vs "
                                                      << expected.m[i];
        // Under a parent's model-view, the full product too.
        Mat4 parent;
        // A turned and shifted parent has few zero elements, so a shortcut in the multiplication
        // that dropped a needed term would show up.
        Mat4::createRotation(Vec3(0.2f, 0.1f, 0.9f), 0.7f, &parent);
        parent.m[12] = 11.25f;
        parent.m[13] = -3.5f;
        const Mat4 world = parent * expected;
        const Mat4 visited = node->transform(parent);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(visited.m[i] == world.m[i]) << "model-view element " << i;
    }
}

TEST_F(NodeTransformTest, RotationAnglesAndQuaternionAgree)
{
    auto* plain = make<RecordingNode>();
    // Sets both skew angles to the same value. An equal pair is what counts as a plain rotation
    // about Z.
    plain->setRotation(30);
    EXPECT_EQ(plain->getRotationSkewX(), 30);
    EXPECT_EQ(plain->getRotationSkewY(), 30);
    // About Z by -30 degrees: clockwise on screen.
    const Quaternion q = plain->getRotationQuat();
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
    // The quaternion holds half the angle: sin(-15 degrees) = -0.2588 and cos(-15 degrees) =
    // 0.9659.
    EXPECT_NEAR(q.z, -0.2588190f, 1e-6);
    EXPECT_NEAR(q.w, 0.9659258f, 1e-6);

    // An unequal pair puts no Z rotation into the quaternion.
    auto* skewed = make<RecordingNode>();
    skewed->setRotationSkewX(30);
    EXPECT_EQ(skewed->getRotationSkewY(), 0);
    EXPECT_EQ(skewed->getRotationQuat(), Quaternion(0, 0, 0, 1));

    // Angles read back from a quaternion lie within +-90 degrees about Z.
    auto* fromQuat = make<RecordingNode>();
    // 60 degrees in radians, which is half of the 120 degree turn, as a quaternion needs.
    const float half = 60.0f * 0.017453292f;
    fromQuat->setRotationQuat(Quaternion(0, 0, std::sin(half), std::cos(half))); // 120 degrees about Z
    // The 120 degrees run counterclockwise, which is -120 as a node angle. Outside the range of 90
    // either way, it comes back half a turn away, as -120 + 180 = 60.
    EXPECT_NEAR(fromQuat->getRotation(), 60.0f, 1e-3);
    EXPECT_EQ(fromQuat->getRotationSkewX(), fromQuat->getRotationSkewY());

    // Euler angles survive the trip through the quaternion.
    auto* source = make<RecordingNode>();
    source->setRotation3D(Vec3(10, 20, 30));
    // The source must return exactly the angles it was given. The copy has to work them out from
    // the quaternion, so its checks below allow a small error.
    EXPECT_EQ(source->getRotation3D(), Vec3(10, 20, 30));
    auto* copy = make<RecordingNode>();
    copy->setRotationQuat(source->getRotationQuat());
    const Vec3 angles = copy->getRotation3D();
    EXPECT_NEAR(angles.x, 10, 1e-3);
    EXPECT_NEAR(angles.y, 20, 1e-3);
    EXPECT_NEAR(angles.z, 30, 1e-3);
    // The angles may differ slightly, but both nodes must also produce the same matrix.
    EXPECT_TRUE(matricesNear(copy->getNodeToParentTransform(), source->getNodeToParentTransform()));
}

TEST_F(NodeTransformTest, ScaleAndPositionAccessors)
{
    auto* node = make<RecordingNode>();
    node->setScale(2);
    EXPECT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->getScaleZ(), 2);
    node->setScaleZ(5);
    // The two-argument form must leave Z alone, so the 5 set just before is still there below.
    // With unequal scales getScale returns the X value.
    node->setScale(2, 3);
    EXPECT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->getScaleY(), 3);
    EXPECT_EQ(node->getScaleZ(), 5);

    node->setPosition3D(Vec3(1, 2, 3));
    EXPECT_EQ(node->getPosition3D(), Vec3(1, 2, 3));
    node->setPositionX(7);
    node->setPositionY(8);
    // Another setter for the value that getPositionZ returns.
    node->setVertexZ(9);
    float x = 0, y = 0;
    node->getPosition(&x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(node->getPositionZ(), 9);

    node->setContentSize(Size(20, 10));
    node->setAnchorPoint(Vec2(0.25f, 1));
    // 0.25 * 20 = 5 and 1 * 10 = 10.
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(5, 10));
    // A new size must update the anchor in points without the anchor being set again: 0.25 * 40 =
    // 10.
    node->setContentSize(Size(40, 10));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(10, 10));
}

TEST_F(NodeTransformTest, SetMatrixStaysInForceUntilAValueChanges)
{
    auto* node = make<RecordingNode>();
    const Mat4 custom = columnMajor({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 7, 8, 0, 1});
    node->setNodeToParentTransform(custom);
    // Compares the bytes, so the matrix has to come back exactly as it was set and not be rebuilt
    // from position and scale.
    EXPECT_EQ(std::memcmp(node->getNodeToParentTransform().m, custom.m, sizeof custom.m), 0);
    // The inverse must follow the custom matrix too: scales 1/2 and 1/4, translation -7 / 2 = -3.5
    // and -8 / 4 = -2.
    EXPECT_TRUE(matricesNear(node->getParentToNodeTransform(),
                             columnMajor({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, -3.5f, -2, 0, 1})));
    // Reading the matrix and its inverse does not clear this mark.
    EXPECT_TRUE(node->transformChanged());

    // Setters given the values already stored return early and mark nothing.
    node->setPosition(0, 0);
    node->setScale(1);
    node->setRotation(0);
    node->setSkewX(0);
    node->setAnchorPoint(Vec2::ZERO);
    node->setContentSize(Size::ZERO);
    node->ignoreAnchorPointForPosition(false);
    node->setPositionZ(0);
    EXPECT_TRUE(matricesNear(node->getNodeToParentTransform(), custom, 0));

    // One real change discards the custom matrix entirely. The new one comes from the node's own
    // values, so the scales 2 and 4 and the offset (7, 8) are gone.
    node->setPosition(1, 0);
    EXPECT_TRUE(matricesNear(node->getNodeToParentTransform(), translation(1, 0), 0));
    EXPECT_TRUE(matricesNear(node->getParentToNodeTransform(), translation(-1, 0), 0));
}

TEST_F(NodeTransformTest, BoundingBoxIsTheContentInTheParentsSpace)
{
    auto* node = make<RecordingNode>();
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(10, 20);
    Rect box = node->getBoundingBox();
    // The lower left corner is the position minus the anchor in points: (10 - 50, 20 - 25).
    EXPECT_TRUE(box.equals(Rect(-40, -5, 100, 50)));

    node->setRotation(90);
    // A quarter turn swaps the sides to 50 by 100 around the same centre (10, 20), so the corner
    // is (10 - 25, 20 - 50) = (-15, -30). This call uses the other name of getBoundingBox.
    box = node->boundingBox();
    EXPECT_NEAR(box.origin.x, -15, 1e-4);
    EXPECT_NEAR(box.origin.y, -30, 1e-4);
    EXPECT_NEAR(box.size.width, 50, 1e-4);
    EXPECT_NEAR(box.size.height, 100, 1e-4);
}

// grand: position (100, 100), scale 2
//  +- parent: position (10, 0), turned 90 degrees clockwise
//      +- leaf: position (0, 5), size 4x2, anchor in the middle
class NodeWorldTransformTest : public NodeTransformTest
{
protected:
    // Builds the chain drawn above. Only the leaf has a size, so it is the only node whose anchor
    // shifts its origin.
    void SetUp() override
    {
        grand = make<RecordingNode>("grand");
        parent = make<RecordingNode>("parent");
        leaf = make<RecordingNode>("leaf");
        grand->setPosition(100, 100);
        grand->setScale(2);
        parent->setPosition(10, 0);
        parent->setRotation(90);
        leaf->setContentSize(Size(4, 2));
        leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
        leaf->setPosition(0, 5);
        grand->addChild(parent);
        parent->addChild(leaf);
    }

    RecordingNode* grand = nullptr;
    RecordingNode* parent = nullptr;
    RecordingNode* leaf = nullptr;
};

TEST_F(NodeWorldTransformTest, WorldMatricesComposeAlongTheParentChain)
{
    // The outermost matrix stands on the left, because a leaf point passes through the leaf's
    // matrix first and through grand's last.
    const Mat4 expected = grand->getNodeToParentTransform() * parent->getNodeToParentTransform() * leaf->getNodeToParentTransform();
    EXPECT_TRUE(matricesNear(leaf->getNodeToWorldTransform(), expected));
    // Leaf origin: (-2, 4) in the parent, (14, 2) in grand, (128, 104) in the world.
    EXPECT_TRUE(matricesNear(leaf->getNodeToWorldTransform(),
                             columnMajor({0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 128, 104, 0, 1})));
    // The two matrices must undo each other through the whole chain, not just for one node.
    EXPECT_TRUE(matricesNear(leaf->getWorldToNodeTransform() * leaf->getNodeToWorldTransform(), Mat4::IDENTITY));

    const AffineTransform toWorld = leaf->getNodeToWorldAffineTransform();
    EXPECT_TRUE(pointsNear(__KTPointApplyAffineTransform(Vec2(0, 0), toWorld), Vec2(128, 104)));
    // One unit along the leaf's X axis is turned to point down and doubled by grand, so the world
    // Y falls from 104 to 102 while X stays.
    EXPECT_TRUE(pointsNear(__KTPointApplyAffineTransform(Vec2(1, 0), toWorld), Vec2(128, 102)));
    // This and nodeToWorldTransform below are other names for the affine getters and must give the
    // same results.
    const AffineTransform toNode = leaf->worldToNodeTransform();
    EXPECT_TRUE(pointsNear(__KTPointApplyAffineTransform(Vec2(128, 102), toNode), Vec2(1, 0)));
    const AffineTransform oldName = leaf->nodeToWorldTransform();
    EXPECT_FLOAT_EQ(oldName.tx, 128);
    EXPECT_FLOAT_EQ(oldName.ty, 104);
}

TEST_F(NodeWorldTransformTest, PointsConvertBetweenSpaces)
{
    EXPECT_TRUE(pointsNear(leaf->convertToWorldSpace(Vec2(0, 0)), Vec2(128, 104)));
    EXPECT_TRUE(pointsNear(leaf->convertToNodeSpace(Vec2(128, 104)), Vec2(0, 0)));
    // The AR forms measure from the anchor, whose world position is the
    // leaf's position (0, 5) carried through parent and grand.
    EXPECT_TRUE(pointsNear(leaf->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(130, 100)));
    EXPECT_TRUE(pointsNear(leaf->convertToNodeSpaceAR(Vec2(130, 100)), Vec2(0, 0)));
    // The same world point measured from the leaf's origin is its anchor in points, 0.5 * (4, 2) =
    // (2, 1).
    EXPECT_TRUE(pointsNear(leaf->convertToNodeSpace(Vec2(130, 100)), Vec2(2, 1)));
    // A parent's point and the world agree through the chain.
    EXPECT_TRUE(pointsNear(parent->convertToWorldSpace(Vec2(0, 5)), Vec2(130, 100)));

    // Moving an ancestor changes the conversions at once: world matrices are not cached.
    grand->setPosition(0, 0);
    // (0, 5) turns to (5, 0), moves by 10 to (15, 0) and is doubled to (30, 0). Grand's offset of
    // 100 no longer adds to it.
    EXPECT_TRUE(pointsNear(leaf->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(30, 0)));
}

TEST_F(NodeWorldTransformTest, TouchesConvertFromTheirGLLocation)
{
    // Made with new and not given to a pool, so the release at the end of the test balances it.
    auto* touch = new Touch();
    touch->setTouchInfo(0, 40, 60);
    const Vec2 location = touch->getLocation();
    // The expected value goes through getLocation, so the test does not depend on how the touch's
    // raw coordinates map to GL ones.
    EXPECT_TRUE(pointsNear(leaf->convertTouchToNodeSpace(touch), leaf->convertToNodeSpace(location)));
    EXPECT_TRUE(pointsNear(leaf->convertTouchToNodeSpaceAR(touch), leaf->convertToNodeSpaceAR(location)));
    touch->release();
}

} // namespace
} // namespace kite
