// Scenes: the default camera, the camera list, rendering once per visible
// camera in depth order, and following the Director's projection.

#include "kite/2d/Scene.h"

#include "kite/2d/Camera.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/DirectorAccess.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

// Runs real scenes without the Director's main loop and checks which cameras they hold, in what
// order they render and how large they are. A probe node in the scene writes to this one log twice
// per camera: when the scene graph is visited, and when the renderer executes the command queued
// by that visit. The order of the two kinds of entry therefore shows whether a camera's commands
// run before the next camera's visit. The fixture empties the log before a test and takes the
// entered scene down after it. Tests that change the Director's size or projection put the old
// values back, because the Director is shared.
std::vector<std::string> g_log;

// Logs the camera it is visited under and queues a command that logs when
// the renderer executes it.
class SceneProbeNode : public Node
{
public:
    static SceneProbeNode* create()
    {
        auto* node = new SceneProbeNode();
        node->init();
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        Node::draw(renderer, transform, flags);
        // The name is copied into a string and captured by value, so the later "draw" entry names
        // the camera of its own visit even if the static pointer has changed by then.
        const std::string camera = Camera::_visitingCamera ? Camera::_visitingCamera->getName() : "none";
        g_log.push_back("visit " + camera);
        // The same command object is set up again for each camera. That works because the queue of
        // one camera is executed before the next visit, as the render test checks.
        _command.init(0);
        _command.callback = [camera]() { g_log.push_back("draw " + camera); };
        renderer->addCommand(&_command);
    }

private:
    // A member rather than a local, because the renderer is given its address and executes it
    // after draw has returned.
    CustomCommand _command;
};

class SceneTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        g_log.clear();
    }
    void TearDown() override
    {
        GLTestFixture::TearDown();
        // Null in a test that never calls enteredScene, such as CreatorsSizeTheScene.
        if (scene) {
            scene->onExit();
            scene->release();
        }
        // Drops the references left to the pool, such as the one from SceneProbeNode::create, so
        // that they do not last into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A running scene (entered) with one probe node.
    Scene* enteredScene()
    {
        scene = Scene::create();
        // Keeps the scene alive for TearDown, which releases this reference.
        scene->retain();
        scene->getDefaultCamera()->setName("default");
        scene->addChild(SceneProbeNode::create());
        // Called by hand since no Director runs the scene; TearDown makes the matching onExit
        // call.
        scene->onEnter();
        return scene;
    }

    // Needs enteredScene first, as it adds to that scene. Calls with equal depths also fix the
    // expected render order of those cameras.
    Camera* addCamera(const std::string& name, int depth)
    {
        Camera* camera = Camera::createOrthographic(100, 100, 1, 100);
        camera->setName(name);
        camera->setDepth(depth);
        scene->addChild(camera);
        return camera;
    }

    Scene* scene = nullptr;
};

TEST_F(SceneTest, NewSceneHoldsItsDefaultCameraWhichJoinsOnEnter)
{
    Scene* s = enteredScene();
    ASSERT_EQ(2, s->getChildrenCount());
    EXPECT_EQ(s->getDefaultCamera(), s->getChildren().at(0));
    ASSERT_EQ(1u, s->getCameras().size());
    EXPECT_EQ(s->getDefaultCamera(), s->getCameras()[0]);
    EXPECT_EQ("<Scene | tag = -1>", s->getDescription());

    // Takes the probe away but leaves the default camera, both as a child and in the camera list.
    s->removeAllChildren();
    ASSERT_EQ(1, s->getChildrenCount());
    EXPECT_EQ(s->getDefaultCamera(), s->getChildren().at(0));
    EXPECT_EQ(1u, s->getCameras().size());
}

TEST_F(SceneTest, RendersOncePerVisibleCameraInDepthOrder)
{
    enteredScene();
    addCamera("high", 1);
    addCamera("firstLow", -1);
    addCamera("secondLow", -1);
    Camera* hidden = addCamera("hidden", 0);
    hidden->setVisible(false);

    Renderer renderer;
    renderer.initGLView();
    scene->render(&renderer);

    // "high" is added first but has depth 1, so it comes last. The two cameras at -1 keep the
    // order in which they were added, and the default camera falls between -1 and 1. The hidden
    // camera leaves no entry.
    const std::vector<std::string> expected = {
        "visit firstLow",
        "draw firstLow",
        "visit secondLow",
        "draw secondLow",
        "visit default",
        "draw default",
        "visit high",
        "draw high",
    };
    EXPECT_EQ(expected, g_log);
    EXPECT_EQ(nullptr, Camera::_visitingCamera);
}

TEST_F(SceneTest, CamerasLeaveTheListWhenRemoved)
{
    enteredScene();
    Camera* extra = addCamera("extra", 2);
    EXPECT_EQ(2u, scene->getCameras().size());
    extra->removeFromParent();
    EXPECT_EQ(1u, scene->getCameras().size());

    // An explicit removal takes the default camera away too.
    scene->getDefaultCamera()->removeFromParent();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(SceneTest, DefaultCameraFollowsTheDirectorsProjection)
{
    Director* director = Director::getInstance();
    const Size savedSize = director->getWinSize();
    const auto savedProjection = director->getProjection();
    DirectorAccess::setWinSize(Size(320, 240));
    enteredScene();

    // The dispatcher delivers once the Director has a view; enable it here.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);

    director->setProjection(Director::Projection::_2D);
    // The camera is fetched from the scene again for each check, so the test holds whether it is
    // altered in place or replaced.
    EXPECT_EQ(Camera::Type::ORTHOGRAPHIC, scene->getDefaultCamera()->getType());

    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(Camera::Type::PERSPECTIVE, scene->getDefaultCamera()->getType());

    dispatcher->setEnabled(wasEnabled);
    // The size first: setProjection also sets the viewport from it.
    DirectorAccess::setWinSize(savedSize);
    director->setProjection(savedProjection);
}

TEST_F(SceneTest, CreatorsSizeTheScene)
{
    const Size savedSize = Director::getInstance()->getWinSize();
    // Differs from the 64 x 32 passed to createWithSize below, so the two sources of a scene's
    // size can be told apart.
    DirectorAccess::setWinSize(Size(320, 240));
    EXPECT_TRUE(Scene::create()->getContentSize().equals(Size(320, 240)));
    // createWithSize does not run init, so the window size is not applied.
    EXPECT_TRUE(Scene::createWithSize(Size(64, 32))->getContentSize().equals(Size(64, 32)));
    // The Director's physics makes the world of a scene with physics.
    Scene* withPhysics = Scene::createWithPhysics();
    ASSERT_NE(nullptr, withPhysics);
    EXPECT_TRUE(withPhysics->getContentSize().equals(Size(320, 240)));
    EXPECT_NE(nullptr, withPhysics->getPhysicsWorld());
    DirectorAccess::setWinSize(savedSize);
}

} // namespace
