// A render made from a particle script draws: the script's "box" technique
// gets a box emitter and its script-made render puts the particle on the
// headless context, read back; and every render type draws the particle
// that the script's own emitter puts out.

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/core/FxRender.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"

#include "kite/2d/Camera.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Scheduler.h"
#include "kite/director/Director.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Sets up a scene in which world units match pixels, so a node at (128, 128) is read back at pixel
// (128, 128). Time moves only when a test calls update() on the fixture's own scheduler. Each test
// visits the root to queue its drawing, renders it and reads single pixels. The visiting camera
// and the search paths are shared state, which TearDown() resets.
class FxScriptRenderDrawTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        _renderer = Director::getInstance()->getRenderer();
        Mat4 projection;
        // The view volume spans the width and height of the test context, which gives one unit per
        // pixel. The wide depth range keeps geometry on both sides of z = 0 from being clipped.
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(KITE_TEST_DATA_DIR "/particle3d/", true);
        FileUtils::getInstance()->addSearchPath(KITE_TEST_DATA_DIR, false);
        _camera = Camera::create();
        // This reference keeps the camera alive when the pool is cleared; TearDown() gives it
        // back.
        _camera->retain();
        _camera->setPosition3D(Vec3(128, 128, 200));
        Camera::setVisitingCamera(_camera);
        // Made with new, so the fixture holds the first reference and must release it.
        _scheduler = new Scheduler();
        // Half blue with no red, so the background reads as red 0 and blue about 127. The pixel
        // checks tell it from the red particle by both channels.
        _renderer->setClearColor(Color4F(0, 0, 0.5f, 1));
    }

    void TearDown() override
    {
        // The renderer is cleaned first, while the nodes that were visited still exist.
        _renderer->clean();
        if (_root)
            _root->onExit();
        // Cleared before the scheduler is released, because the particle systems were handed that
        // scheduler.
        _pool.clear();
        _scheduler->release();
        // The shared pointer is reset before the camera's reference is given up, so it cannot be
        // left pointing at a freed camera.
        Camera::setVisitingCamera(nullptr);
        _camera->release();
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        GLTestFixture::TearDown();
    }

    Renderer* _renderer = nullptr;
    Scheduler* _scheduler = nullptr;
    Camera* _camera = nullptr;
    // Set only once a root has been entered, so that TearDown() can exit it even when an assertion
    // ends the test early. It holds no reference.
    FxParticleSystem3D* _root = nullptr;
    std::vector<std::string> _searchPaths;
    AutoreleasePool _pool {"FxScriptRenderDrawTest"};
};

TEST_F(FxScriptRenderDrawTest, TheScriptMadeRenderDrawsTheTechniquesParticle)
{
    FxParticleSystem3D* root = FxParticleSystem3D::create("renders/scripts/renders.pu");
    ASSERT_NE(nullptr, root);
    FxParticleSystem3D* technique = nullptr;
    for (Node* child : root->getChildren())
        if (child->getName() == "box")
            technique = dynamic_cast<FxParticleSystem3D*>(child);
    ASSERT_NE(nullptr, technique);
    auto* render = dynamic_cast<FxParticle3DBoxRender*>(technique->getRender());
    ASSERT_NE(nullptr, render);

    // The script's own box emitter makes way for one that puts the particle
    // at the centre.
    ASSERT_NE(nullptr, dynamic_cast<KTFxBoxEmitter*>(technique->getEmitter("")));
    technique->removeAllEmitter();
    KTFxBoxEmitter* emitter = KTFxBoxEmitter::create();
    ASSERT_NE(nullptr, emitter);
    // A box of zero size leaves a single point to emit from, the system's own position.
    emitter->setWidth(0.f);
    emitter->setHeight(0.f);
    emitter->setDepth(0.f);
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(1.f));
    emitter->setForceEmission(true);
    // Without speed the particle is still at the centre when the pixel is read.
    emitter->setDynVelocity(new FxDynamicAttributeFixed(0.f));
    // The run lasts 2 * 0.05 = 0.1, so a lifetime of 100 cannot end during it.
    emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(100.f));
    emitter->setParticleColor(Vec4(1, 0, 0, 1));
    technique->addEmitter(emitter);
    technique->setParticleQuota(1);
    // A cube of 40 around (128, 128) covers 108 to 148 in x and y. The centre pixel lies well
    // inside and (128, 40) lies 68 below its lower edge.
    technique->setDefaultWidth(40.f);
    technique->setDefaultHeight(40.f);
    technique->setDefaultDepth(40.f);

    root->setScheduler(_scheduler);
    technique->setScheduler(_scheduler);
    root->setPosition3D(Vec3(128, 128, 0));
    root->onEnter();
    _root = root;
    root->startParticleSystem();
    for (int frame = 0; frame < 2; ++frame)
        _scheduler->update(0.05f);
    ASSERT_EQ(1, technique->getAliveParticleCount());

    // The order matters: clear the last picture, let visit() queue the drawing, then let render()
    // carry it out. The pixels are read only after that.
    _renderer->clear();
    root->visit(_renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    _renderer->render();
    const auto centre = GLTestContext::readPixel(128, 128);
    const auto beside = GLTestContext::readPixel(128, 40);
    // Limits of 100 leave room for shading and rounding, yet the background with red 0 and blue
    // about 127 fails both checks.
    EXPECT_GT(centre[0], 100) << "the red, white-textured particle";
    EXPECT_LT(centre[2], 100);
    EXPECT_EQ(0, beside[0]) << "only the particle is drawn";
    EXPECT_GT(beside[2], 100);
    EXPECT_EQ("renders/textures/white.png", render->getTextureFile());
    root->stopParticleSystem();
}

TEST_F(FxScriptRenderDrawTest, EveryRenderTypeDrawsTheParticleOfTheScriptsEmitter)
{
    struct Case
    {
        const char* technique;
        const char* renderType;
        // The pixel that must be red. The beam runs from 128 to 128 + 80 = 208, so 150 is on it;
        // the ribbon starts at 128 - 60 = 68, so 100 is on its trail once the particle has passed.
        int x;
        int y;
    };
    // Where each render shows the particle: at the centre, along the beam
    // from the system to the particle 80 to the right, along the ribbon
    // behind the particle moving right from 60 to the left.
    const Case cases[] = {
        {"billboard", "Billboard", 128, 128}, {"entity", "Entity", 128, 128}, {"box", "Box", 128, 128},
        {"sphere", "Sphere", 128, 128},       {"beam", "Beam", 150, 128},      {"ribbon", "RibbonTrail", 100, 128},
    };
    for (const Case& c : cases) {
        // A new root for each row, so no particle or trail is carried over from the render before.
        FxParticleSystem3D* root = FxParticleSystem3D::create("renders/scripts/emitted.pu");
        ASSERT_NE(nullptr, root);
        FxParticleSystem3D* technique = nullptr;
        for (Node* child : root->getChildren()) {
            child->setScheduler(_scheduler);
            // Only the technique under test is shown, so a red pixel cannot come from one of its
            // siblings.
            child->setVisible(child->getName() == c.technique);
            if (child->getName() == c.technique)
                technique = dynamic_cast<FxParticleSystem3D*>(child);
        }
        ASSERT_NE(nullptr, technique) << c.technique;
        auto* render = dynamic_cast<FxRender*>(technique->getRender());
        ASSERT_NE(nullptr, render) << c.technique;
        EXPECT_EQ(c.renderType, render->getRenderType()) << c.technique;
        FxEmitter* emitter = technique->getEmitter("dot");
        ASSERT_NE(nullptr, emitter) << c.technique;

        root->setScheduler(_scheduler);
        root->setPosition3D(Vec3(128, 128, 0));
        root->onEnter();
        root->startParticleSystem();
        // Ten steps of 0.1 give the particle a run of 1.0 in all. Each step is drawn over a
        // cleared picture, so the pixels read below show the last step alone.
        for (int frame = 0; frame < 10; ++frame) {
            _scheduler->update(0.1f);
            _renderer->clear();
            root->visit(_renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
            _renderer->render();
        }
        // From onEnter() to onExit() only EXPECT checks are used. A failing ASSERT would return
        // from the test with the root still entered, and TearDown() would not exit it because
        // _root stays null here.
        EXPECT_EQ(1, technique->getAliveParticleCount()) << c.technique;
        EXPECT_EQ(technique, emitter->getParticleSystem()) << c.technique;
        const std::array<uint8_t, 4> on = GLTestContext::readPixel(c.x, c.y);
        const std::array<uint8_t, 4> beside = GLTestContext::readPixel(128, 40);
        EXPECT_GT(on[0], 100) << c.technique << ": the red particle";
        EXPECT_LT(on[2], 100) << c.technique;
        EXPECT_EQ(0, beside[0]) << c.technique << ": only the particle is drawn";
        EXPECT_GT(beside[2], 100) << c.technique;
        root->stopParticleSystem();
        // The same order as in TearDown(): the renderer is cleaned before the root it has drawn
        // leaves the scene.
        _renderer->clean();
        root->onExit();
    }
}

} // namespace
