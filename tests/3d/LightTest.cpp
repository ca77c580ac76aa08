// Scene lights: what the creators set up, orientation from a direction and
// the direction read back in parent and world space, the spot angles with
// their cosines, and the scene's light list kept from onEnter to onExit.

#include "kite/3d/Light.h"

#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/math/Vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kite;

namespace {

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    // A NaN component fails the check, since a comparison with NaN is false. A tolerance of 0 asks
    // for equal values, though 0 and -0 still count as equal.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance
        && std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The vector comes in by value, so normalising it in place leaves the caller's direction as it
// was.
Vec3 unit(Vec3 v)
{
    v.normalize();
    return v;
}

class LightTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the scenes leave while the pool still
    // exists. A scene entered through runningScene() gets its matching onExit here and must not be
    // exited by the test as well.
    void TearDown() override
    {
        for (Scene* scene : _entered)
            scene->onExit();
    }

    // A scene that runs until the test ends.
    Scene* runningScene()
    {
        Scene* scene = Scene::create();
        // Entered by hand, as no director runs the scene. From here on a child added to it is
        // entered at once, which is what puts a light into the scene's list.
        scene->onEnter();
        _entered.push_back(scene);
        return scene;
    }

    // Plain pointers that own nothing. Members are destroyed in reverse order, so the pool goes
    // first and this list is then dropped without touching the scenes.
    std::vector<Scene*> _entered;
    AutoreleasePool _pool {"LightTest"};
};

TEST_F(LightTest, CreatorsSetKindColourAndDefaults)
{
    const Color3B red(255, 0, 0);
    DirectionLight* dir = DirectionLight::create(Vec3(0, 0, -1), red);
    PointLight* point = PointLight::create(Vec3(1, 2, 3), Color3B(0, 255, 0), 50.0f);
    // The arguments run direction, position, colour, inner angle, outer angle, range. The two
    // vectors, and likewise the three floats, could be swapped without a compile error, so the
    // checks below use different values for them.
    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(-4, 5, 6), Color3B(0, 0, 255), 0.5f, 1.0f, 20.0f);
    AmbientLight* ambient = AmbientLight::create(Color3B(10, 20, 30));

    // Three parallel tables: row i holds a light, its kind and its colour, and i is also the
    // number the kind must have.
    const BaseLight* lights[] = {dir, point, spot, ambient};
    const LightType types[] = {LightType::DIRECTIONAL, LightType::POINT, LightType::SPOT, LightType::AMBIENT};
    const Color3B colours[] = {red, Color3B(0, 255, 0), Color3B(0, 0, 255), Color3B(10, 20, 30)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, lights[i]);
        EXPECT_EQ(types[i], lights[i]->getLightType());
        // Pins the numeric values: directional 0, point 1, spot 2, ambient 3. Reordering the
        // enumerators fails here even if the creators still agree with them.
        EXPECT_EQ(i, static_cast<int>(lights[i]->getLightType()));
        EXPECT_TRUE(lights[i]->getDisplayedColor() == colours[i]);
        EXPECT_FLOAT_EQ(1.0f, lights[i]->getIntensity());
        EXPECT_EQ(1u, lights[i]->getLightFlag());
        EXPECT_TRUE(lights[i]->isEnabled());
        // A light that was never added to a tree has no scene to report.
        EXPECT_EQ(nullptr, lights[i]->getScene());
    }

    EXPECT_TRUE(near(Vec3(1, 2, 3), point->getPosition3D()));
    EXPECT_FLOAT_EQ(50.0f, point->getRange());

    EXPECT_TRUE(near(Vec3(-4, 5, 6), spot->getPosition3D()));
    EXPECT_FLOAT_EQ(20.0f, spot->getRange());
    EXPECT_FLOAT_EQ(0.5f, spot->getInnerAngle());
    // The angles are in radians: an inner angle of 0.5 gives a cosine of about 0.878, an outer
    // angle of 1.0 about 0.540.
    EXPECT_FLOAT_EQ(std::cos(0.5f), spot->getCosInnerAngle());
    EXPECT_FLOAT_EQ(1.0f, spot->getOuterAngle());
    EXPECT_FLOAT_EQ(std::cos(1.0f), spot->getCosOuterAngle());
}

TEST_F(LightTest, SettersStoreTheirValues)
{
    // The values set below differ from those given at creation and from the defaults, so a setter
    // that did nothing would fail.
    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(), Color3B(), 0.3f, 0.6f, 1.0f);
    spot->setIntensity(0.25f);
    spot->setLightFlag(0x8u);
    spot->setEnabled(false);
    spot->setRange(7.5f);
    // The two ends of the cosine's range, 1 at zero and -1 at pi. They also show that the cosines
    // follow the setters and do not keep the values from creation.
    spot->setInnerAngle(0.0f);
    spot->setOuterAngle(static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(0.25f, spot->getIntensity());
    EXPECT_EQ(0x8u, spot->getLightFlag());
    EXPECT_FALSE(spot->isEnabled());
    EXPECT_FLOAT_EQ(7.5f, spot->getRange());
    EXPECT_EQ(0.0f, spot->getInnerAngle());
    EXPECT_EQ(1.0f, spot->getCosInnerAngle());
    EXPECT_FLOAT_EQ(-1.0f, spot->getCosOuterAngle());

    PointLight* point = PointLight::create(Vec3(), Color3B(), 1.0f);
    point->setRange(3.0f);
    EXPECT_FLOAT_EQ(3.0f, point->getRange());
}

TEST_F(LightTest, ForwardDirectionLeavesTheNodeUnturned)
{
    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE);
    const Vec3 rotation = light->getRotation3D();
    // Exact comparison: -Z is the direction of an unturned light, so no rounding from the angle
    // computation may show here.
    EXPECT_EQ(0.0f, rotation.x);
    EXPECT_EQ(0.0f, rotation.y);
    EXPECT_EQ(0.0f, rotation.z);
    EXPECT_TRUE(near(Vec3(0, 0, -1), light->getDirection(), 0.0f));
}

TEST_F(LightTest, StraightDownPitchesMinus90WithYawFromSignedZeros)
{
    DirectionLight* light = DirectionLight::create(Vec3(0, -1, 0), Color3B::WHITE);
    // With x and z both zero a yaw has no geometric meaning, and the signs of the zeros decide it.
    // Two positive zeros would give 0 instead, so rewriting the negation in the yaw formula can
    // change this result.
    const Vec3 rotation = light->getRotation3D();
    EXPECT_NEAR(-90.0f, rotation.x, 1e-4f);
    // atan2(-0, -0) is -pi.
    EXPECT_NEAR(-180.0f, rotation.y, 1e-4f);
    EXPECT_EQ(0.0f, rotation.z);
    // The half turn of yaw does no harm: the light points along the Y axis, which a turn about Y
    // leaves in place.
    EXPECT_TRUE(near(Vec3(0, -1, 0), light->getDirection()));
}

// The node's rotation must turn its -Z axis onto the direction asked for,
// whatever its length; the read-back keeps the transform's scale (no
// normalising).
TEST_F(LightTest, DirectionReadsBackAlongTheAskedDirection)
{
    // Both ways along X, the half turn to +Z, straight up, two directions that are not of unit
    // length, and one almost vertical. (3, -4, 12) has length 13 and must read back as about
    // (0.231, -0.308, 0.923).
    const Vec3 directions[] = {
        Vec3(1, 0, 0),
        Vec3(-1, 0, 0),
        Vec3(0, 0, 1),
        Vec3(0, 1, 0),
        Vec3(3, -4, 12),
        Vec3(-2, 1, 2),
        Vec3(0.1f, -5, 0.1f),
    };
    for (const Vec3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
        DirectionLight* dir = DirectionLight::create(d, Color3B::WHITE);
        EXPECT_TRUE(near(unit(d), dir->getDirection()));
        // Without a parent, parent space and world space are the same, so both getters must agree.
        EXPECT_TRUE(near(unit(d), dir->getDirectionInWorld()));
        // Placed away from the origin, so a position that leaked into the direction would show.
        SpotLight* spot = SpotLight::create(d, Vec3(1, 1, 1), Color3B::WHITE, 0.1f, 0.2f, 1.0f);
        EXPECT_TRUE(near(unit(d), spot->getDirection()));
    }

    DirectionLight* scaled = DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE);
    scaled->setScaleZ(2.0f);
    // The -Z axis comes out of the transform with its length, so a Z scale of 2 gives (0, 0, -2).
    // Callers that need a unit vector must normalise it themselves.
    EXPECT_TRUE(near(Vec3(0, 0, -2), scaled->getDirection()));
}

TEST_F(LightTest, WorldDirectionFollowsTheParents)
{
    Node* parent = Node::create();
    parent->setRotation3D(Vec3(0, 90, 0)); // -Z turns to -X
    // The offset must not appear in the world direction: only the turning part of the parent's
    // transform counts for a direction.
    parent->setPosition3D(Vec3(10, 20, 30));
    DirectionLight* dir = DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE);
    SpotLight* spot = SpotLight::create(Vec3(0, -1, 0), Vec3(), Color3B::WHITE, 0.1f, 0.2f, 1.0f);
    parent->addChild(dir);
    parent->addChild(spot);

    EXPECT_TRUE(near(Vec3(0, 0, -1), dir->getDirection()));
    EXPECT_TRUE(near(Vec3(-1, 0, 0), dir->getDirectionInWorld()));
    // The spot points along the parent's axis of rotation, so its world direction stays as
    // created.
    EXPECT_TRUE(near(Vec3(0, -1, 0), spot->getDirectionInWorld()));

    // The direction is set in the parent's space, not in the world's. The parent's quarter turn
    // about Y carries +X to -Z, hence (0, 0, -1) in the world below.
    dir->setDirection(Vec3(1, 0, 0));
    EXPECT_TRUE(near(Vec3(1, 0, 0), dir->getDirection()));
    EXPECT_TRUE(near(Vec3(0, 0, -1), dir->getDirectionInWorld()));
}

TEST_F(LightTest, LightsJoinTheSceneListWhileInItsTree)
{
    Scene* scene = runningScene();
    auto* a = AmbientLight::create(Color3B::WHITE);
    auto* b = PointLight::create(Vec3(), Color3B::WHITE, 1.0f);
    auto* c = DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE);
    c->setEnabled(false); // registration ignores the flag

    scene->addChild(a);
    // Deeper in the tree: the subtree's onEnter reaches the light.
    Node* holder = Node::create();
    holder->addChild(b);
    scene->addChild(holder);
    scene->addChild(c);
    // The list is in order of entering, with no regard to kind, depth in the tree or the enabled
    // flag.
    EXPECT_EQ((std::vector<BaseLight*> {a, b, c}), scene->getLights());

    // The others keep their order.
    holder->removeFromParent();
    EXPECT_EQ((std::vector<BaseLight*> {a, c}), scene->getLights());
    scene->removeChild(a);
    EXPECT_EQ((std::vector<BaseLight*> {c}), scene->getLights());

    // Back in: appended at the end.
    scene->addChild(holder);
    EXPECT_EQ((std::vector<BaseLight*> {c, b}), scene->getLights());
}

TEST_F(LightTest, EnteringTwiceKeepsOneEntry)
{
    Scene* scene = runningScene();
    auto* light = AmbientLight::create(Color3B::WHITE);
    scene->addChild(light);

    // Called directly, so the light enters while it is already listed. Adding it blindly would
    // leave two entries, and the single exit below would remove just one of them.
    light->onEnter(); // without exit in between
    EXPECT_EQ(1u, scene->getLights().size());

    light->onExit();
    EXPECT_TRUE(scene->getLights().empty());
    light->onExit(); // a second exit finds nothing to remove
    EXPECT_TRUE(scene->getLights().empty());

    // The light was never removed from the scene's tree, so it finds the same scene again and
    // registers anew.
    light->onEnter();
    EXPECT_EQ((std::vector<BaseLight*> {light}), scene->getLights());
}

TEST_F(LightTest, LightMovesBetweenScenes)
{
    Scene* first = runningScene();
    Scene* second = runningScene();
    auto* light = SpotLight::create(Vec3(0, 0, -1), Vec3(), Color3B::WHITE, 0.1f, 0.2f, 1.0f);
    // Keeps the light alive while it has no parent. The matching release comes after the second
    // scene has taken it.
    light->retain();
    first->addChild(light);
    light->removeFromParent();
    second->addChild(light);
    light->release();
    EXPECT_TRUE(first->getLights().empty());
    EXPECT_EQ((std::vector<BaseLight*> {light}), second->getLights());
}

TEST_F(LightTest, OutsideASceneNothingIsRegistered)
{
    // A running tree whose root is no scene.
    Node* root = Node::create();
    // Entered by hand and not recorded in the fixture, so the test must also call onExit itself.
    root->onEnter();
    auto* light = AmbientLight::create(Color3B::WHITE);
    root->addChild(light);
    EXPECT_TRUE(light->isRunning());
    EXPECT_EQ(nullptr, light->getScene());
    // The exit runs with no scene to unregister from, and must cope with that.
    root->removeChild(light);
    root->onExit();

    // A scene that is not running does not call onEnter on its children.
    Scene* idle = Scene::create();
    idle->addChild(AmbientLight::create(Color3B::WHITE));
    EXPECT_TRUE(idle->getLights().empty());
}

} // namespace
