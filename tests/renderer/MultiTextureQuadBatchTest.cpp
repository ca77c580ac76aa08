// Sprite quads of several textures merged into draws over several texture
// units: the same scene drawn with merging and with every texture apart
// gives the same pixels byte for byte, with and without vertex array
// objects, and the draw calls counted are the merged ones.

#include "kite/renderer/MultiTextureQuadBatch.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kite;

namespace {

struct MultiTextureVAOSwitch : Configuration
{
    static bool& shareableVAO()
    {
        return Configuration::getInstance()->*(&MultiTextureVAOSwitch::_supportsShareableVAO);
    }
};

const int kTextureKinds = 20;

class MultiTextureQuadBatchTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // 4 x 4 textures of varied texels and alphas, sampled linearly, so a
        // wrong unit or coordinate shows.
        for (int k = 0; k < kTextureKinds; ++k) {
            uint8_t texels[4 * 4 * 4];
            for (int i = 0; i < 16; ++i) {
                texels[i * 4 + 0] = static_cast<uint8_t>(k * 12 + (i % 4) * 40);
                texels[i * 4 + 1] = static_cast<uint8_t>((i / 4) * 60 + k);
                texels[i * 4 + 2] = static_cast<uint8_t>(250 - k * 11);
                texels[i * 4 + 3] = static_cast<uint8_t>(100 + i * 9);
            }
            auto* texture = new Texture2D();
            ASSERT_TRUE(texture->initWithData(texels, sizeof(texels), Texture2D::PixelFormat::RGBA8888, 4, 4,
                                              Size(4, 4)));
            textures.push_back(texture);
        }
    }

    void TearDown() override
    {
        Director::getInstance()->getRenderer()->setMaxBatchTextureUnits(MultiTextureQuadBatch::MAX_UNITS);
        for (Texture2D* texture : textures)
            texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    void addQuad(float x, float y, float side, int texture, const Color4B& color, const BlendFunc& blend)
    {
        V3F_C4B_T2F_Quad quad;
        quad.bl = {Vec3(0, 0, 0), color, Tex2F(0, 1)};
        quad.br = {Vec3(side, 0, 0), color, Tex2F(1, 1)};
        quad.tl = {Vec3(0, side, 0), color, Tex2F(0, 0)};
        quad.tr = {Vec3(side, side, 0), color, Tex2F(1, 0)};
        quads.push_back(std::make_unique<V3F_C4B_T2F_Quad>(quad));
        Mat4 mv;
        Mat4::createTranslation(x, y, 0, &mv);
        auto cmd = std::make_unique<QuadCommand>();
        cmd->init(0, textures[texture]->getName(), state, blend, quads.back().get(), 1, mv, 0);
        commands.push_back(std::move(cmd));
        scene.push_back(commands.back().get());
    }

    // Interleaved textures with changing colours and opacities; a blend
    // change, a custom command, a run of one texture and a run of large
    // sprites in between.
    void buildScene()
    {
        const BlendFunc alpha = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        // 40 overlapping small sprites over 20 textures: the 17th texture
        // starts a new merged draw (3 draws).
        for (int i = 0; i < 40; ++i) {
            const Color4B color(static_cast<GLubyte>(255 - i * 5), static_cast<GLubyte>(120 + i * 3),
                                static_cast<GLubyte>(i * 6), static_cast<GLubyte>(90 + i * 4));
            addQuad(10.0f + (i % 10) * 2.5f, 10.0f + (i / 10) * 2.5f, 4, i % kTextureKinds, color, alpha);
        }
        // Additive, over 3 textures: a draw of its own (1).
        for (int i = 0; i < 8; ++i)
            addQuad(20.0f + i * 2.0f, 14.0f, 5, i % 3, Color4B(200, 180, 160, 150), BlendFunc::ADDITIVE);
        custom.init(0);
        custom.callback = [this]() { customRan = true; };
        scene.push_back(&custom);
        // One texture: one draw either way (1).
        for (int i = 0; i < 5; ++i)
            addQuad(80.0f + i * 3.0f, 30.0f, 6, 7, Color4B(255, 255, 255, static_cast<GLubyte>(60 + i * 40)), alpha);
        // Large sprites of two textures: merging costs more pixels than
        // the draws it saves, each is drawn apart (6).
        for (int i = 0; i < 6; ++i)
            addQuad(100.0f + i * 20.0f, 100.0f, 80, i % 2, Color4B(255, 255, 255, 160), alpha);
    }

    // Draws the scene with `units` per draw; the pixels of the whole surface.
    std::vector<uint8_t> draw(Renderer* renderer, int units)
    {
        renderer->setMaxBatchTextureUnits(units);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        renderer->clear();
        renderer->resetDrawCounters();
        customRan = false;
        for (RenderCommand* cmd : scene)
            renderer->addCommand(cmd);
        renderer->render();
        EXPECT_TRUE(customRan);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        return GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    }

    // Both ways, then again merged (the second frame finds its textures bound).
    void expectSamePictures(Renderer* renderer)
    {
        buildScene();
        const std::vector<uint8_t> apart = draw(renderer, 1);
        EXPECT_EQ(40 + 8 + 1 + 6, renderer->getDrawCallCount());
        const int64_t indicesApart = renderer->getDrawnVertexCount();
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_TRUE(draw(renderer, MultiTextureQuadBatch::MAX_UNITS) == apart) << "frame " << frame;
            EXPECT_EQ(3 + 1 + 1 + 6, renderer->getDrawCallCount());
            EXPECT_EQ(indicesApart, renderer->getDrawnVertexCount());
        }
        // Four units a draw: more draws, the same picture.
        EXPECT_TRUE(draw(renderer, 4) == apart);
        EXPECT_EQ(10 + 1 + 1 + 6, renderer->getDrawCallCount());
        // Something was drawn at all: the sprites' corner is not the clear colour.
        EXPECT_NE(apart[(12 * GLTestContext::kWidth + 12) * 4 + 2], static_cast<uint8_t>(0.3f * 255 + 0.5f));
    }

    GLProgramState* state = nullptr;
    std::vector<Texture2D*> textures;
    std::vector<std::unique_ptr<V3F_C4B_T2F_Quad>> quads;
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<RenderCommand*> scene;
    CustomCommand custom;
    bool customRan = false;
};

TEST_F(MultiTextureQuadBatchTest, MergedDrawsGiveThePicturesOfDrawsPerTexture)
{
    expectSamePictures(Director::getInstance()->getRenderer());
}

TEST_F(MultiTextureQuadBatchTest, MergedDrawsWithoutVertexArrayObjectsToo)
{
    bool& shareable = MultiTextureVAOSwitch::shareableVAO();
    const bool saved = shareable;
    shareable = false;
    {
        auto plain = std::make_unique<Renderer>();
        plain->initGLView();
        expectSamePictures(plain.get());
    }
    shareable = saved;
}

TEST_F(MultiTextureQuadBatchTest, SpritesWithOwnUniformsOrSkippingBatchesAreNeverMerged)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    GLProgramState* ownUniforms = GLProgramState::create(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
    ownUniforms->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    for (int i = 0; i < 6; ++i)
        addQuad(10.0f + i, 10, 4, i % 3, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    commands[1]->init(0, textures[1]->getName(), ownUniforms, BlendFunc::ALPHA_NON_PREMULTIPLIED, quads[1].get(), 1,
                      Mat4::IDENTITY, 0);
    commands[4]->setSkipBatching(true);
    renderer->setMaxBatchTextureUnits(MultiTextureQuadBatch::MAX_UNITS);
    renderer->resetDrawCounters();
    for (RenderCommand* cmd : scene)
        renderer->addCommand(cmd);
    renderer->render();
    // [0] | [1] own uniforms | [2, 3] merged | [4] alone | [5]
    EXPECT_EQ(5, renderer->getDrawCallCount());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace
