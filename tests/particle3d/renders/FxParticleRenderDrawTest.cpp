// Every particle render drawn on the headless context: a system with one
// technique, a box emitter and a quad, model, box, sphere or beam render is
// visited and rendered, and the pixels under and beside its particles are
// read back. Also the draws that geometry past 16-bit indices splits into,
// buffers growing with the quota, a flat model, a model that cannot load and
// texture and model names outside the search paths.

#include "kite/particle3d/renders/FxBeamRender.h"
#include "kite/particle3d/renders/FxBillboardChain.h"
#include "kite/particle3d/renders/FxParticleMeshDraw.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"
#include "kite/particle3d/renders/FxParticle3DModelRender.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/renders/FxSphereRender.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"

#include "kite/2d/Camera.h"
#include "kite/3d/Sprite3D.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Scheduler.h"
#include "kite/director/Director.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kite;

namespace {

using FxDrawPixel = std::array<uint8_t, 4>;

class FxParticleRenderDrawTest : public GLTestFixture
{
protected:
    // The GL context and the director's view must exist before the renderer is fetched and used,
    // so the base set-up and the view come first.
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        // A fixed seed makes whatever draws on std::rand() repeat from run to run.
        std::srand(5);
        _renderer = Director::getInstance()->getRenderer();
        Mat4 projection;
        // One unit is one pixel with the origin at the lower left, so a particle at world (128,
        // 128) is read back at pixel (128, 128). The wide depth range keeps geometry with depth
        // from being clipped.
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        // The search paths belong to the shared FileUtils, so they are saved here and put back in
        // TearDown().
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(KITE_TEST_DATA_DIR, true);
        // The strips face an eye in front of the screen.
        _camera = Camera::create();
        // create() returns an autoreleased object; the fixture keeps its own reference and gives
        // it up in TearDown().
        _camera->retain();
        _camera->setPosition3D(Vec3(128, 128, 200));
        Camera::setVisitingCamera(_camera);
        // A scheduler of its own means that time moves only when a test calls update() on it.
        _scheduler = new Scheduler();
        // Half blue is 127 or 128 in a pixel, above the 100 that background() asks for, while red
        // and green stay exactly 0.
        _renderer->setClearColor(Color4F(0, 0, 0.5f, 1));
    }

    // The order matters: queued commands go first, then the nodes leave and the pool drops them,
    // and only then is the scheduler they were given released. The visiting camera is unset before
    // its last reference here goes.
    void TearDown() override
    {
        _renderer->clean();
        for (Node* node : _entered)
            node->onExit();
        _entered.clear();
        _pool.clear();
        _scheduler->release();
        Camera::setVisitingCamera(nullptr);
        _camera->release();
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        // Depth and culling states are global to the context, and some tests switch them on, so
        // they are reset for whichever test comes next.
        _renderer->setDepthTest(false);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        GLTestFixture::TearDown();
    }

    // A loaded system as a script makes it: a root at the centre of the
    // screen with one technique, whose box emitter puts `count` red
    // particles of `size` units at the offset at once.
    FxParticleSystem3D* system(FxRender* render, unsigned int count, float size = 40.f,
                               const Vec3& offset = Vec3(0, 0, 0), unsigned int quota = 0)
    {
        KTFxBoxEmitter* emitter = KTFxBoxEmitter::create();
        emitter->setName("box");
        // A box of no size puts all the particles exactly at the offset, so the tests can work out
        // which pixels they cover.
        emitter->setWidth(0.f);
        emitter->setHeight(0.f);
        emitter->setDepth(0.f);
        emitter->setLocalPosition(offset);
        // With forced emission the rate is taken as a number to emit at once: a count of 8200
        // gives 8200 particles, not that many a second.
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(static_cast<float>(count)));
        emitter->setForceEmission(true);
        // No speed and a life of 100 s keep the particles in place and alive for as long as a test
        // draws them.
        emitter->setDynVelocity(new FxDynamicAttributeFixed(0.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(100.f));
        emitter->setParticleColor(Vec4(1, 0, 0, 1));

        FxParticleSystem3D* technique = FxParticleSystem3D::create();
        technique->setName("technique");
        technique->setScheduler(_scheduler);
        // A quota of 0 stands for "as many as are emitted", so the pool is just large enough
        // unless a test asks for another size.
        technique->setParticleQuota(quota ? quota : count);
        technique->setDefaultWidth(size);
        technique->setDefaultHeight(size);
        technique->setDefaultDepth(size);
        technique->addEmitter(emitter);
        technique->setRender(render);

        FxParticleSystem3D* root = FxParticleSystem3D::create();
        root->setScheduler(_scheduler);
        root->setPosition3D(Vec3(128, 128, 0));
        root->addChild(technique);
        // There is no scene to enter the root, so it is done by hand. The root is noted in
        // _entered for TearDown() to call the matching onExit().
        root->onEnter();
        _entered.push_back(root);
        root->startParticleSystem();
        for (int frame = 0; frame < 2; ++frame)
            _scheduler->update(0.05f);
        // Points to the technique of the latest call only; a test that makes several systems must
        // read it before making the next.
        _technique = technique;
        return root;
    }

    // Visiting only queues the draw commands; render() carries them out. Pixels and queue counters
    // are therefore valid once this returns.
    void drawFrame(Node* node)
    {
        _renderer->clear();
        node->visit(_renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        _renderer->render();
    }

    // The limit on blue rejects the background and white alike, so an untinted particle does not
    // pass as red.
    static bool reddish(const FxDrawPixel& pixel) { return pixel[0] > 100 && pixel[2] < 100; }
    // Red and green must be exactly 0, so even a faint trace of a blended particle shows up.
    static bool background(const FxDrawPixel& pixel) { return pixel[0] == 0 && pixel[1] == 0 && pixel[2] > 100; }

    Renderer* _renderer = nullptr;
    Scheduler* _scheduler = nullptr;
    Camera* _camera = nullptr;
    FxParticleSystem3D* _technique = nullptr;
    std::vector<std::string> _searchPaths;
    // Roots on which onEnter() was called by hand and which still need onExit().
    std::vector<Node*> _entered;
    AutoreleasePool _pool {"FxParticleRenderDrawTest"};
};

TEST_F(FxParticleRenderDrawTest, EveryRenderTypeDrawsItsParticles)
{
    struct Case
    {
        const char* name;
        // A function instead of a finished object: each render is made when its turn comes in the
        // loop. The lambdas capture nothing, which lets them convert to plain function pointers.
        FxRender* (*make)();
        FxDrawPixel (*sample)();
        bool textured;
    };
    // Particles are 40 units wide around (128, 128), so they reach 20 pixels each way. The sample
    // at (140, 140) is off the centre but still inside.
    const Case cases[] = {
        {"billboard", [] { return static_cast<FxRender*>(FxParticle3DQuadRender::create()); },
         [] { return GLTestContext::readPixel(128, 128); }, false},
        {"textured billboard",
         [] { return static_cast<FxRender*>(FxParticle3DQuadRender::create("particle3d/white.png")); },
         [] { return GLTestContext::readPixel(140, 140); }, true},
        {"box", [] { return static_cast<FxRender*>(FxParticle3DBoxRender::create()); },
         [] { return GLTestContext::readPixel(128, 128); }, false},
        {"sphere", [] { return static_cast<FxRender*>(FxSphereRender::create("particle3d/white.png")); },
         [] { return GLTestContext::readPixel(128, 128); }, true},
    };
    for (const Case& c : cases) {
        FxRender* render = c.make();
        ASSERT_NE(nullptr, render) << c.name;
        FxParticleSystem3D* root = system(render, 1);
        ASSERT_EQ(1, _technique->getAliveParticleCount()) << c.name;
        drawFrame(root);
        EXPECT_TRUE(reddish(c.sample())) << c.name;
        // This point is 88 pixels below the centre, well outside a particle that reaches 20.
        EXPECT_TRUE(background(GLTestContext::readPixel(128, 40))) << c.name << ": only the particle is drawn";
        EXPECT_EQ(c.textured, !static_cast<FxParticle3DEntityRender*>(render)->getTextureFile().empty()) << c.name;
        EXPECT_EQ(1u, static_cast<FxParticle3DEntityRender*>(render)->getQueuedDrawCount()) << c.name;
        root->stopParticleSystem();
    }
}

TEST_F(FxParticleRenderDrawTest, ModelsDrawScaledToTheParticleAndAFailedModelHidesTheRender)
{
    // The model is 2 units wide, so a size of 60 scales it by 30. It then covers x from 98 to 158,
    // which puts 155 inside and 165 outside.
    FxParticle3DModelRender* render = FxParticle3DModelRender::create("3d/cube.c3b", "particle3d/white.png");
    FxParticleSystem3D* root = system(render, 1, 60.f);
    drawFrame(root);
    EXPECT_TRUE(reddish(GLTestContext::readPixel(128, 128)));
    EXPECT_TRUE(reddish(GLTestContext::readPixel(155, 128))) << "the cube of 2 units is 60 wide";
    EXPECT_TRUE(background(GLTestContext::readPixel(165, 128)));
    // One sprite per particle; they are there once the first frame has been drawn.
    EXPECT_EQ(1u, render->getSprites().size());
    EXPECT_EQ(Vec3(2, 2, 2), render->getSpriteSize());

    // Unloadable and refused names alike: hidden at the first draw, for good.
    for (const char* name : {"3d/missing.c3b", "../data/3d/cube.c3b", KITE_TEST_DATA_DIR "/3d/cube.c3b"}) {
        // The last of the three names leads to the same cube that was loaded above, so what makes
        // it fail is the form of the name, not a file that is absent.
        FxParticle3DModelRender* missing = FxParticle3DModelRender::create(name);
        FxParticleSystem3D* other = system(missing, 1);
        drawFrame(other);
        EXPECT_FALSE(missing->isVisible()) << name;
        EXPECT_TRUE(missing->getSprites().empty()) << name;
        EXPECT_TRUE(background(GLTestContext::readPixel(128, 128))) << name;
        // A start must not make the render visible again, or the failing load would be repeated
        // with every restart.
        missing->notifyStart();
        drawFrame(other);
        EXPECT_FALSE(missing->isVisible()) << name << ": not tried again";
    }
}

TEST_F(FxParticleRenderDrawTest, AFlatModelStillTakesTheParticleSize)
{
    // A square without depth: the flat axis is scaled by the size itself.
    FxParticle3DModelRender* render = FxParticle3DModelRender::create("particle3d/flat.c3t", "particle3d/white.png");
    // The depth of this model is 0, and 60 / 0 has no usable result as a scale. Width and height
    // must still come out at 60, from 98 to 158.
    FxParticleSystem3D* root = system(render, 1, 60.f);
    drawFrame(root);
    EXPECT_EQ(0.f, render->getSpriteSize().z);
    EXPECT_TRUE(reddish(GLTestContext::readPixel(150, 128)));
    EXPECT_TRUE(background(GLTestContext::readPixel(165, 128)));
}

TEST_F(FxParticleRenderDrawTest, BeamsRunFromTheSystemToEachParticle)
{
    FxBeamRender* render = FxBeamRender::create();
    // Without deviation the beam is a straight line from the system at (128, 128) to the particle
    // at (208, 128), so its pixels can be predicted.
    render->setDeviation(0.f);
    render->setJump(true);
    // This gives the strip the red of the particle. Without it the beam has the colour of its
    // texture, or white, as the last part of the texture name test shows.
    render->setUseVertexColours(true);
    FxParticleSystem3D* root = system(render, 1, 20.f, Vec3(80, 0, 0));
    // Counters are reset just before the frame, so the count checked at the end covers this one
    // picture.
    _renderer->resetDrawCounters();
    drawFrame(root);
    EXPECT_TRUE(reddish(GLTestContext::readPixel(150, 128))) << "on the beam";
    EXPECT_TRUE(reddish(GLTestContext::readPixel(135, 128))) << "near the system";
    EXPECT_TRUE(background(GLTestContext::readPixel(150, 150))) << "beside it";
    ASSERT_NE(nullptr, render->getBillboardChain());
    ASSERT_NE(nullptr, render->getBillboardChain()->getMeshCommand()) << "drawn by the chain";
    EXPECT_FALSE(render->getBillboardChain()->isCullFaceEnabled());
    EXPECT_EQ(1, _renderer->getDrawCallCount());
}

TEST_F(FxParticleRenderDrawTest, BeamsLookTheSameAsTheirStripsDrawnAsAParticleMesh)
{
    // Three jittering, curved, textured beams with depth test: the picture
    // the render gives, byte for byte, is that of its chain's strips queued
    // as one particle mesh without face culling.
    FxBeamRender* render = FxBeamRender::create("particle3d/white.png");
    // Jitter makes the strip shape unpredictable, so the expected picture is built from the
    // chain's own vertices and not from computed pixels.
    render->setDeviation(15.f);
    render->setNumberOfSegments(3);
    render->setUseVertexColours(true);
    render->setDepthTest(true);
    FxParticleSystem3D* root = system(render, 3, 12.f, Vec3(70, 20, 0));
    // A rotation makes the comparison cover the whole transform: with a plain shift, a wrong axis
    // or order could go unnoticed.
    root->setRotation3D(Vec3(0, 0, 40));
    for (int frame = 0; frame < 3; ++frame)
        _scheduler->update(0.05f);
    drawFrame(root);
    // Read before anything else is drawn. The scheduler does not run again after this frame, so
    // the chain keeps the very strips that this picture shows.
    const std::vector<uint8_t> drawn = GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);

    FxBillboardChain* chain = render->getBillboardChain();
    ASSERT_NE(nullptr, chain);
    ASSERT_FALSE(chain->getIndices().empty());
    // The chain and the mesh use different vertex types, so position, texture coordinate and
    // colour are copied one by one. The indices fit both and are passed on unchanged.
    std::vector<FxParticleMeshDraw::VertexInfo> vertices(chain->getVertices().size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position = chain->getVertices()[i].position;
        vertices[i].uv = chain->getVertices()[i].texCoord;
        vertices[i].color = chain->getVertices()[i].colour;
    }
    FxParticleMeshDraw mesh;
    mesh.init(render->getTextureFile(), true, false);
    mesh.setCullFaceEnabled(false);
    mesh.setDepthTest(true);
    mesh.setDepthWrite(render->isDepthWrite());
    // Room for the vertices and indices of draw 0 has to be reserved before queue() can fill it.
    ASSERT_TRUE(mesh.reserve(0, vertices.size(), chain->getIndices().size()));
    _renderer->clear();
    ASSERT_TRUE(mesh.queue(0, _renderer, _technique->getNodeToWorldTransform(), _technique->getBlendFunc(), vertices.data(),
                           vertices.size(), chain->getIndices().data(), chain->getIndices().size()));
    _renderer->render();
    const std::vector<uint8_t> reference = GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);

    EXPECT_TRUE(drawn == reference) << "the same bytes";
    // Two empty pictures would also be equal byte for byte. Counting the red pixels rules that
    // out.
    size_t red = 0;
    for (size_t i = 0; i < drawn.size(); i += 4)
        red += reddish(FxDrawPixel {drawn[i], drawn[i + 1], drawn[i + 2], drawn[i + 3]}) ? 1 : 0;
    EXPECT_GT(red, 200u) << "the beams are drawn";
}

TEST_F(FxParticleRenderDrawTest, GeometryPastSixteenBitIndicesIsSplitIntoDraws)
{
    // 8,200 boxes of 8 vertices: one draw of 8,192 boxes and one of 8.
    FxParticle3DBoxRender* render = FxParticle3DBoxRender::create();
    // 16-bit indices reach 65,536 vertices, which is 8,192 boxes of 8. The 8,200 boxes need
    // 65,600, so the last 8 boxes go into a second draw with indices that start again from 0.
    FxParticleSystem3D* root = system(render, 8200, 40.f);
    ASSERT_EQ(8200, _technique->getAliveParticleCount());
    drawFrame(root);
    EXPECT_EQ(2u, render->getQueuedDrawCount());
    EXPECT_EQ(8200u * 8, render->getQueuedVertexCount());
    // Each box has 6 faces of 2 triangles, which makes 36 indices. The totals add up both draws,
    // so no box may be lost or drawn twice at the split.
    EXPECT_EQ(8200u * 36, render->getQueuedIndexCount());
    // The first buffer is filled to the limit: 8,192 x 8 vertices.
    EXPECT_EQ(65536, render->getMeshDraw().getVertexBuffer(0)->getVertexNumber());
    EXPECT_TRUE(reddish(GLTestContext::readPixel(128, 128)));
    EXPECT_TRUE(background(GLTestContext::readPixel(128, 40)));
}

TEST_F(FxParticleRenderDrawTest, RaisingTheQuotaAfterTheFirstDrawGrowsTheBuffers)
{
    FxParticle3DQuadRender* render = FxParticle3DQuadRender::create();
    FxParticleSystem3D* root = system(render, 2, 40.f, Vec3(0, 0, 0), 2);
    drawFrame(root);
    // A quad takes 4 vertices, so the quota of 2 gives 8.
    ASSERT_EQ(8, render->getMeshDraw().getVertexBuffer(0)->getVertexNumber());

    // The buffers follow the quota and not the live particles: two are still alive, yet there is
    // now room for 6 quads, with 24 vertices and 36 indices.
    _technique->setParticleQuota(6);
    drawFrame(root);
    EXPECT_EQ(24, render->getMeshDraw().getVertexBuffer(0)->getVertexNumber());
    EXPECT_EQ(36, render->getMeshDraw().getIndexBuffer(0)->getIndexNumber());

    // More live particles than the quota the buffers were sized for.
    for (int i = 0; i < 6; ++i)
        _technique->getParticlePool().addFreeData(new FxParticle3D());
    // The pool was filled for two particles and both are in use, so the six free ones added above
    // are what this emission draws on. It brings the total to 8, beyond the quota of 6.
    _technique->forceEmission(_technique->getEmitter("box"), 6);
    ASSERT_EQ(8, _technique->getAliveParticleCount());
    drawFrame(root);
    EXPECT_EQ(32u, render->getQueuedVertexCount());
    // When the live particles outnumber the quota, their number decides: 8 quads of 4 vertices.
    // Buffers left at 24 would cut off two of them.
    EXPECT_EQ(32, render->getMeshDraw().getVertexBuffer(0)->getVertexNumber());
    EXPECT_TRUE(reddish(GLTestContext::readPixel(128, 128)));
}

TEST_F(FxParticleRenderDrawTest, TextureNamesOutsideTheSearchPathsAreNotLoaded)
{
    const std::string absolute = std::string(KITE_TEST_DATA_DIR) + "/particle3d/white.png";
    // Both names are rejected for their form, although the absolute one leads to the same picture
    // that loads below under its relative name.
    for (const std::string& name : {absolute, std::string("../data/particle3d/white.png")}) {
        // A refused texture does not make create() fail: the render exists, with an empty texture
        // name and no texture.
        FxParticle3DQuadRender* render = FxParticle3DQuadRender::create(name);
        EXPECT_TRUE(render->getTextureFile().empty()) << name;
        EXPECT_EQ(nullptr, render->getMeshDraw().getTexture()) << name;
    }
    FxParticle3DQuadRender* render = FxParticle3DQuadRender::create("particle3d/white.png");
    EXPECT_EQ("particle3d/white.png", render->getTextureFile());
    EXPECT_NE(nullptr, render->getMeshDraw().getTexture());
    auto* copy = static_cast<FxParticle3DQuadRender*>(render->clone());
    EXPECT_EQ("particle3d/white.png", copy->getTextureFile());

    // A beam's too: a red texture cached under an absolute name is not
    // used, so the white strip stays white.
    const std::string red = std::string(KITE_TEST_DATA_DIR) + "/particle3d/beam-red-standin.png";
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The cache outlives a single test, so the red texture may be there already when the tests are
    // repeated in one process.
    if (!cache->getTextureForKey(red)) {
        const unsigned char pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels, 16, 2, 2, 8, false));
        // Put in the cache under the absolute name, the texture would be found by a lookup that
        // went straight to the cache without checking the name first.
        ASSERT_NE(nullptr, cache->addImage(image, red));
        // Gives up the reference that came with new; the cache entry does not depend on it.
        image->release();
    }
    // Vertex colours are left off, so the strip shows its texture colour: red if the cached
    // texture were taken, white if the name is refused.
    FxBeamRender* beam = FxBeamRender::create(red);
    beam->setDeviation(0.f);
    beam->setJump(true);
    drawFrame(system(beam, 1, 20.f, Vec3(80, 0, 0)));
    // The extra parentheses are needed because the macro would otherwise split the braced list at
    // its commas.
    EXPECT_EQ((FxDrawPixel {255, 255, 255, 255}), GLTestContext::readPixel(150, 128));
}

TEST_F(FxParticleRenderDrawTest, AnInvisibleRenderQueuesNothing)
{
    FxParticle3DQuadRender* render = FxParticle3DQuadRender::create();
    FxParticleSystem3D* root = system(render, 5);
    // Stopping hides the render, while the five particles stay alive in the technique. An empty
    // picture thus comes from the render and not from a lack of particles.
    render->notifyStop();
    drawFrame(root);
    // Checked besides the pixel, because a draw that was queued but left no visible trace would
    // still be wrong here.
    EXPECT_EQ(0u, render->getQueuedDrawCount());
    EXPECT_TRUE(background(GLTestContext::readPixel(128, 128)));
}

} // namespace
