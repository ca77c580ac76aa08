// Ribbon trails drawn on the headless context: a particle moving across the
// view leaves a ribbon of the trail's width behind it, drawn by one
// transparent 3D mesh command with the system's blend function; a system
// without live particles queues nothing.

#include "kite/particle3d/renders/FxRibbonTrailRender.h"

#include "kite/2d/Camera.h"
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Scheduler.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/renders/FxBillboardChain.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/renders/FxRibbonTrail.h"
#include "kite/renderer/MeshCommand.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

using namespace kite;

namespace {

using RibbonPixel = std::array<uint8_t, 4>;

// Follows a ribbon from particle to pixels: time is stepped on a private scheduler, the system is
// drawn through the director's renderer, and the framebuffer is read back. SetUp builds the
// projection, eye, scheduler and parent; makeSystem adds the system to them and starts it, so it
// comes after SetUp and at most once a test; TearDown takes things down while what they refer to
// still exists. Forced emission is the sole source of particles, so each test decides when the
// ribbon begins.
class FxRibbonTrailDrawTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        std::srand(5);
        _renderer = Director::getInstance()->getRenderer();
        Mat4 projection;
        // One world unit covers one pixel, so positions in the tests can be read as pixel
        // coordinates.
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        // The strips face this eye, straight above the view's centre.
        _camera = Camera::create();
        _camera->retain();
        _camera->setPosition3D(Vec3(128, 128, 500));
        Camera::setVisitingCamera(_camera);
        _scheduler = new Scheduler();
        _parent = Node::create();
        _parent->retain();
        _renderer->resetDrawCounters();
    }

    void TearDown() override
    {
        // A failed ASSERT before makeSystem leaves this null. onExit answers the onEnter that
        // makeSystem calls by hand.
        if (_system)
            _system->onExit();
        _parent->release();
        _pool.clear();
        _scheduler->release();
        _renderer->clean();
        // The visiting camera is static state, so it is cleared before this fixture's reference to
        // the camera goes.
        Camera::setVisitingCamera(nullptr);
        _camera->release();
        // Depth and culling are state of the shared context and would carry over into the next
        // test.
        _renderer->setDepthTest(false);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        GLTestFixture::TearDown();
    }

    // One red ribbon 20 units wide (white under a texture), its particle starting at (60, 128)
    // and moving right at 100 units a second.
    FxRibbonTrailRender* makeSystem(const std::string& texFile = "")
    {
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName("right");
        emitter->addPosition(Vec3(60, 128, 0));
        emitter->setParticleDirection(Vec3(1, 0, 0));
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(100.f));
        // Longer than the 1.05 seconds a test runs, so the particle is alive for the pixel checks.
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
        FxRibbonTrailRender* render = FxRibbonTrailRender::create(texFile);
        render->setRandomInitialColor(false);
        // Vertex colour and texture are multiplied: white lets the texture's colour through
        // unchanged.
        render->setInitialColor(texFile.empty() ? Vec4(1, 0, 0, 1) : Vec4(1, 1, 1, 1));
        render->setColorChange(Vec4(0, 0, 0, 0));
        render->setTrailWidth(20.f);
        // Longer than the path of at most 100 units, so the tail does not leave the emitter.
        render->setTrailLength(200.f);
        _system = FxParticleSystem3D::create();
        _system->setScheduler(_scheduler);
        _system->setParticleQuota(1);
        _system->addEmitter(emitter);
        _system->setRender(render);
        // Must come before the start: a system without a parent gets no trail.
        _parent->addChild(_system);
        _system->onEnter();
        _system->startParticleSystem();
        return render;
    }

    void drawFrame()
    {
        _renderer->clear();
        _system->draw(_renderer, Mat4::IDENTITY, 0);
        _renderer->render();
    }

    Renderer* _renderer = nullptr;
    Camera* _camera = nullptr;
    Scheduler* _scheduler = nullptr;
    Node* _parent = nullptr;
    FxParticleSystem3D* _system = nullptr;
    AutoreleasePool _pool {"FxRibbonTrailDrawTest"};
};

TEST_F(FxRibbonTrailDrawTest, AMovingParticleLeavesARibbonDrawnWithTheSystemsBlend)
{
    FxRibbonTrailRender* render = makeSystem();
    // Additive over a blue background: the ribbon shows magenta.
    _system->setBlendFunc(BlendFunc {GL_ONE, GL_ONE});
    _renderer->setClearColor(Color4F(0, 0, 1, 1));

    _scheduler->update(0.05f);
    drawFrame();
    EXPECT_EQ(0, _renderer->getDrawCallCount()) << "no live particle, nothing queued";

    _system->forceEmission(_system->getEmitter("right"), 1);
    for (int frame = 0; frame < 10; ++frame) {
        _scheduler->update(0.1f);
        // Each step is drawn, with no renderer, since drawing is what ties the ribbon to the
        // particle and lets it follow.
        _system->draw(nullptr, Mat4::IDENTITY, 0);
    }
    ASSERT_EQ(1, _system->getAliveParticleCount());
    ASSERT_NE(nullptr, render->getTrail());
    // Two elements are the fewest that make a strip.
    ASSERT_GE(render->getTrail()->getNumChainElements(0), 2u);
    _renderer->resetDrawCounters();
    drawFrame();
    EXPECT_EQ(1, _renderer->getDrawCallCount());
    MeshCommand* command = render->getTrail()->getMeshCommand();
    ASSERT_NE(nullptr, command);
    EXPECT_TRUE(command->isTransparent());
    EXPECT_TRUE(command->is3D());

    // The ribbon's head follows the particle a frame behind, at x = 140:
    // the ribbon covers the path from the emitter there, 20 pixels across,
    // and nothing beside or ahead of it.
    const RibbonPixel magenta {255, 0, 255, 255};
    // The clear colour; red added to it with GL_ONE, GL_ONE gives the magenta, where plain
    // overwriting would give red.
    const RibbonPixel blue {0, 0, 255, 255};
    for (int x : {65, 110, 135})
        EXPECT_EQ(magenta, GLTestContext::readPixel(x, 128)) << "on the path at x " << x;
    // The ribbon reaches 10 pixels either side of y = 128, from 118 to 138: 136 is inside, 145 and
    // 111 are 17 pixels away.
    EXPECT_EQ(magenta, GLTestContext::readPixel(110, 136)) << "inside the width";
    EXPECT_EQ(blue, GLTestContext::readPixel(110, 145)) << "beside the ribbon";
    EXPECT_EQ(blue, GLTestContext::readPixel(110, 111));
    // Ten steps of 0.1 seconds at 100 units a second take the particle from 60 to 160 at most.
    EXPECT_EQ(blue, GLTestContext::readPixel(170, 128)) << "ahead of the particle";
    EXPECT_EQ(blue, GLTestContext::readPixel(45, 128)) << "behind the emitter";
}

TEST_F(FxRibbonTrailDrawTest, ATexturedRibbonTakesItsColourFromTheTexture)
{
    // A red texture under white vertex colours: the ribbon shows red.
    const std::string key = KITE_TEST_DATA_DIR "/particle3d/ribbon-red-standin.png";
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The cache outlasts a test, so the entry is made once and found again when the test is
    // repeated in one process.
    if (!cache->getTextureForKey(key)) {
        const unsigned char red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(red, 16, 2, 2, 8, false));
        ASSERT_NE(nullptr, cache->addImage(image, key));
        image->release();
    }
    makeSystem(key);
    _system->setBlendFunc(BlendFunc {GL_ONE, GL_ONE});
    _renderer->setClearColor(Color4F(0, 0, 1, 1));
    _scheduler->update(0.05f);
    _system->forceEmission(_system->getEmitter("right"), 1);
    for (int frame = 0; frame < 10; ++frame) {
        _scheduler->update(0.1f);
        _system->draw(nullptr, Mat4::IDENTITY, 0);
    }
    ASSERT_EQ(1, _system->getAliveParticleCount());
    drawFrame();
    // White times the red texel, plus blue. Without the texture the green of the white vertices
    // would remain and give white.
    EXPECT_EQ((RibbonPixel {255, 0, 255, 255}), GLTestContext::readPixel(110, 128));
    EXPECT_EQ((RibbonPixel {0, 0, 255, 255}), GLTestContext::readPixel(110, 145));
}

} // namespace
