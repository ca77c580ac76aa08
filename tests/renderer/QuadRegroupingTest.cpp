// Quad batches drawn regrouped: quads that share no pixel change places so
// that equal materials meet. Every pair that may share a pixel keeps its
// order (checked on the plan against every pair), the pictures drawn with
// and without regrouping are the same byte for byte (with and without vertex
// array objects, with an orthographic and the perspective 2D projection),
// and the draws counted drop where the scene allows.

#include "kite/renderer/QuadRegrouping.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/math/Vec3.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/MultiTextureQuadBatch.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TrianglesCommand.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace kite;

namespace {

struct RegroupVAOSwitch : Configuration
{
    static bool& shareableVAO()
    {
        return Configuration::getInstance()->*(&RegroupVAOSwitch::_supportsShareableVAO);
    }
};

using Box = QuadRegrouping::Box;

bool sharePixels(const Box& a, const Box& b)
{
    return !a.known || !b.known || (a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1);
}

// The plan is a permutation that keeps every pair that may share a pixel
// (or has an unknown box, or material 0) in its order, and counts its runs.
void expectOrderKeepsOverlaps(QuadRegrouping& regrouping, const std::vector<uint32_t>& materials,
                              const std::vector<Box>& boxes, float width, float height)
{
    const std::vector<uint32_t> order = regrouping.planOrder(materials.data(), boxes.data(), boxes.size(), width,
                                                             height);
    if (order.empty())
        return;
    ASSERT_EQ(boxes.size(), order.size());
    std::vector<size_t> position(boxes.size(), boxes.size());
    for (size_t k = 0; k < order.size(); ++k) {
        ASSERT_LT(order[k], boxes.size());
        ASSERT_EQ(boxes.size(), position[order[k]]) << "command " << order[k] << " twice";
        position[order[k]] = k;
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (sharePixels(boxes[i], boxes[j]) || materials[i] == 0 || materials[j] == 0) {
                ASSERT_LT(position[i], position[j]) << "commands " << i << " and " << j << " swapped";
            }
        }
    }
    size_t runs = 0;
    for (size_t k = 0; k < order.size(); ++k)
        if (k == 0 || materials[order[k]] != materials[order[k - 1]] || materials[order[k]] == 0)
            ++runs;
    EXPECT_EQ(runs, regrouping.plannedRuns());
}

TEST(QuadRegroupingPlan, SmallScenesGiveTheirFewestRuns)
{
    // Boxes in a 100 x 100 viewport: A, B, C materials; runs expected after.
    const Box far1 {0, 0, 4, 4, true}, far2 {50, 0, 54, 4, true}, far3 {0, 50, 4, 54, true}, far4 {50, 50, 54, 54, true};
    const Box over1 {2, 2, 6, 6, true}, over2 {3, 3, 8, 8, true};
    const Box unknown {0, 0, 0, 0, false};
    const uint32_t A = 11, B = 22, C = 33;
    struct Case
    {
        const char* name;
        std::vector<uint32_t> materials;
        std::vector<Box> boxes;
        size_t runs;
    };
    const Case cases[] = {
        {"apart, taking turns", {A, B, A, B}, {far1, far2, far3, far4}, 2},
        {"B over A, A apart", {A, B, A}, {far1, over1, far2}, 2},
        {"A, B over it, A over B", {A, B, A}, {far1, over1, over2}, 3},
        {"equal materials stack freely", {A, A, B, A}, {far1, over1, far2, over2}, 2},
        {"the layer below's last material goes first", {A, B, B, A, C}, {far1, over1, far2, far3, over2}, 3},
        {"unknown box keeps both sides", {A, B, A, B}, {far1, far2, unknown, far3}, 4},
        {"material 0 keeps both sides", {A, B, 0, A, B}, {far1, far2, far3, far4, over1}, 5},
        {"one run", {A, A, A}, {far1, far2, far3}, 1},
    };
    QuadRegrouping regrouping;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectOrderKeepsOverlaps(regrouping, c.materials, c.boxes, 100, 100);
        EXPECT_EQ(c.runs, regrouping.plannedRuns());
    }
}

TEST(QuadRegroupingPlan, RandomScenesKeepEveryOverlapInOrder)
{
    // Boxes of many sizes, some beyond the viewport or unknown, a few
    // materials, each scene checked against every pair.
    std::mt19937 random(17);
    QuadRegrouping regrouping;
    for (int scene = 0; scene < 30; ++scene) {
        const int count = 50 + scene * 20;
        const int materialsInScene = 1 + scene % 9;
        const float maxSide = 2.0f + static_cast<float>(scene % 6) * 12.0f;
        std::uniform_real_distribution<float> position(-40.0f, 300.0f), side(0.0f, maxSide);
        std::vector<uint32_t> materials;
        std::vector<Box> boxes;
        for (int i = 0; i < count; ++i) {
            const float x = position(random), y = position(random);
            Box box {x, y, x + side(random), y + side(random), random() % 97 != 0};
            boxes.push_back(box);
            materials.push_back(random() % 131 == 0 ? 0u : 1000u + static_cast<uint32_t>(random() % materialsInScene));
        }
        SCOPED_TRACE(scene);
        expectOrderKeepsOverlaps(regrouping, materials, boxes, 256, 256);
    }
}

const int kRegroupTextureKinds = 20;

class QuadRegroupingTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        useOrthographic();
        sprite = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // 4 x 4 textures of varied texels and alphas, sampled linearly.
        for (int k = 0; k < kRegroupTextureKinds; ++k) {
            uint8_t texels[4 * 4 * 4];
            for (int i = 0; i < 16; ++i) {
                texels[i * 4 + 0] = static_cast<uint8_t>(k * 12 + (i % 4) * 40);
                texels[i * 4 + 1] = static_cast<uint8_t>((i / 4) * 60 + k);
                texels[i * 4 + 2] = static_cast<uint8_t>(250 - k * 11);
                texels[i * 4 + 3] = static_cast<uint8_t>(100 + i * 9);
            }
            textures.push_back(makeTexture(texels));
        }
    }

    void TearDown() override
    {
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->setMaxBatchTextureUnits(MultiTextureQuadBatch::MAX_UNITS);
        renderer->setQuadRegrouping(true);
        for (Texture2D* texture : textures)
            texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    Texture2D* makeTexture(const uint8_t* texels)
    {
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(texels, 4 * 4 * 4, Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
        return texture;
    }

    static void useOrthographic()
    {
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
    }

    // The Director's 3D projection for the surface: quads at z 0 fill it as
    // the orthographic one does, others come nearer or go farther.
    static void usePerspective()
    {
        const float w = GLTestContext::kWidth, h = GLTestContext::kHeight;
        const float zeye = h / 1.1566f;
        Mat4 perspective, lookAt;
        Mat4::createPerspective(60, w / h, 10, zeye + h / 2, &perspective);
        Mat4::createLookAt(Vec3(w / 2, h / 2, zeye), Vec3(w / 2, h / 2, 0), Vec3(0, 1, 0), &lookAt);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, perspective * lookAt);
    }

    // A w x h sprite centred at (x, y, z), turned by `degrees` and scaled.
    QuadCommand* addSprite(float x, float y, float w, float h, Texture2D* texture, const Color4B& color,
                           const BlendFunc& blend, float degrees = 0, float scale = 1, float z = 0,
                           GLProgramState* state = nullptr)
    {
        V3F_C4B_T2F_Quad quad;
        quad.bl = {Vec3(-w / 2, -h / 2, 0), color, Tex2F(0, 1)};
        quad.br = {Vec3(w / 2, -h / 2, 0), color, Tex2F(1, 1)};
        quad.tl = {Vec3(-w / 2, h / 2, 0), color, Tex2F(0, 0)};
        quad.tr = {Vec3(w / 2, h / 2, 0), color, Tex2F(1, 0)};
        quads.push_back(std::make_unique<V3F_C4B_T2F_Quad>(quad));
        Mat4 move, turn, grow;
        Mat4::createTranslation(x, y, z, &move);
        Mat4::createRotation(Vec3(0, 0, 1), degrees * 3.14159265f / 180.0f, &turn);
        Mat4::createScale(scale, scale, 1, &grow);
        auto cmd = std::make_unique<QuadCommand>();
        cmd->init(0, texture->getName(), state ? state : sprite, blend, quads.back().get(), 1, move * turn * grow, 0);
        commands.push_back(std::move(cmd));
        scene.push_back(commands.back().get());
        return commands.back().get();
    }

    // Draws the scene; the pixels of the whole surface.
    std::vector<uint8_t> draw(Renderer* renderer, bool regroup, int units)
    {
        renderer->setQuadRegrouping(regroup);
        renderer->setMaxBatchTextureUnits(units);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        renderer->clear();
        renderer->resetDrawCounters();
        for (RenderCommand* cmd : scene)
            renderer->addCommand(cmd);
        renderer->render();
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        return GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    }

    // The scene in order and regrouped, with textures drawn apart and merged
    // over units: the same pixels. Gives the draws in order and regrouped
    // (textures apart).
    std::pair<int64_t, int64_t> expectSamePictures(Renderer* renderer)
    {
        const std::vector<uint8_t> inOrder = draw(renderer, false, 1);
        const int64_t drawsInOrder = renderer->getDrawCallCount();
        const int64_t indices = renderer->getDrawnVertexCount();
        EXPECT_TRUE(draw(renderer, true, 1) == inOrder);
        const int64_t drawsRegrouped = renderer->getDrawCallCount();
        EXPECT_EQ(indices, renderer->getDrawnVertexCount());
        EXPECT_TRUE(draw(renderer, true, MultiTextureQuadBatch::MAX_UNITS) == inOrder);
        EXPECT_TRUE(draw(renderer, false, MultiTextureQuadBatch::MAX_UNITS) == inOrder);
        // Something was drawn at all.
        size_t changed = 0;
        for (size_t i = 0; i < inOrder.size(); i += 4)
            changed += inOrder[i + 2] != static_cast<uint8_t>(0.3f * 255 + 0.5f);
        EXPECT_GT(changed, inOrder.size() / 4 / 20);
        return {drawsInOrder, drawsRegrouped};
    }

    // Overlapping chains of many textures, sprites apart, turned and scaled
    // sprites under the additive blend, large sprites over everything, a
    // custom command, and commands whose pixels the regrouping cannot tell:
    // a program state with uniforms of its own, a batch-skipping sprite, and
    // a program that moves vertices by the model-view again.
    void buildMixedScene()
    {
        const BlendFunc alpha = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        for (int i = 0; i < 60; ++i) {
            const Color4B color(static_cast<GLubyte>(255 - i * 4), static_cast<GLubyte>(120 + i * 2),
                                static_cast<GLubyte>(i * 4), static_cast<GLubyte>(90 + i * 2));
            addSprite(20.0f + (i % 10) * 3.5f, 20.0f + (i / 10) * 3.5f, 5, 5, textures[i % kRegroupTextureKinds], color, alpha);
        }
        for (int i = 0; i < 60; ++i)
            addSprite(100.0f + (i % 10) * 14.0f, 20.0f + (i / 10) * 14.0f, 6, 4, textures[i % 7],
                      Color4B(255, 255, 255, static_cast<GLubyte>(80 + i * 2)), alpha);
        for (int i = 0; i < 40; ++i)
            addSprite(20.0f + (i % 8) * 28.0f, 130.0f + (i / 8) * 12.0f, 10, 6, textures[i % 8],
                      Color4B(200, 180, 160, 150), BlendFunc::ADDITIVE, i * 17.0f, 0.5f + (i % 5) * 0.3f);
        // A sprite of tinted uniforms, then a batch-skipping one, among the rest.
        GLProgramState* ownUniforms = GLProgramState::create(
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
        ownUniforms->setUniformVec4("u_color", Vec4(1, 0.5f, 0.5f, 1));
        addSprite(60, 60, 30, 30, textures[3], Color4B::WHITE, alpha, 0, 1, 0, ownUniforms);
        for (int i = 0; i < 12; ++i)
            addSprite(30.0f + i * 18.0f, 200, 8, 8, textures[i % 4], Color4B::WHITE, alpha);
        addSprite(120, 200, 50, 10, textures[5], Color4B(255, 255, 255, 200), alpha)->setSkipBatching(true);
        for (int i = 0; i < 12; ++i)
            addSprite(30.0f + i * 18.0f, 210, 8, 8, textures[i % 4], Color4B::WHITE, alpha);
        // Programs that move vertices by the model-view on the GPU as well
        // draw these quads at twice their boxes' places: the last one over
        // the sprite before it, though its box lies elsewhere.
        GLProgramState* modelView = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        addSprite(10, 105, 12, 12, textures[1], Color4B::WHITE, alpha, 0, 1, 0, modelView);
        addSprite(200, 220, 16, 16, textures[2], Color4B::WHITE, alpha);
        addSprite(100, 110, 12, 12, textures[1], Color4B::WHITE, alpha, 0, 1, 0, modelView);
        custom.init(0);
        custom.callback = [this]() { ++customRuns; };
        scene.push_back(&custom);
        for (int i = 0; i < 6; ++i)
            addSprite(60.0f + i * 25.0f, 100, 70, 60, textures[i % 2], Color4B(255, 255, 255, 160), alpha, i * 9.0f);
    }

    // A fan of `sides` triangles around (x, y) of radius r; `stray` points
    // one index at the first vertex of the command after it.
    void addFan(float x, float y, float r, int sides, Texture2D* texture, const Color4B& color, const BlendFunc& blend,
                bool stray = false)
    {
        fanVertices.push_back(std::make_unique<std::vector<V3F_C4B_T2F>>());
        fanIndices.push_back(std::make_unique<std::vector<unsigned short>>());
        std::vector<V3F_C4B_T2F>& v = *fanVertices.back();
        std::vector<unsigned short>& idx = *fanIndices.back();
        v.push_back({Vec3(0, 0, 0), color, Tex2F(0.5f, 0.5f)});
        for (int k = 0; k < sides; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
            v.push_back({Vec3(r * std::cos(a), r * std::sin(a), 0), color,
                         Tex2F(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a))});
            idx.push_back(0);
            idx.push_back(static_cast<unsigned short>(1 + k));
            idx.push_back(static_cast<unsigned short>(1 + (k + 1) % sides));
        }
        if (stray)
            idx.back() = static_cast<unsigned short>(v.size());
        Mat4 move;
        Mat4::createTranslation(x, y, 0, &move);
        TrianglesCommand::Triangles triangles;
        triangles.verts = v.data();
        triangles.indices = idx.data();
        triangles.vertCount = static_cast<ssize_t>(v.size());
        triangles.indexCount = static_cast<ssize_t>(idx.size());
        auto cmd = std::make_unique<TrianglesCommand>();
        cmd->init(0, texture->getName(), sprite, blend, triangles, move, 0);
        triangleCommands.push_back(std::move(cmd));
        scene.push_back(triangleCommands.back().get());
    }

    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F>>> fanVertices;
    std::vector<std::unique_ptr<std::vector<unsigned short>>> fanIndices;
    std::vector<std::unique_ptr<TrianglesCommand>> triangleCommands;
    GLProgramState* sprite = nullptr;
    std::vector<Texture2D*> textures;
    std::vector<std::unique_ptr<V3F_C4B_T2F_Quad>> quads;
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<RenderCommand*> scene;
    CustomCommand custom;
    int customRuns = 0;
};

TEST_F(QuadRegroupingTest, MixedSceneGivesThePictureOfTheOrderWithFewerDraws)
{
    buildMixedScene();
    Renderer* renderer = Director::getInstance()->getRenderer();
    const auto draws = expectSamePictures(renderer);
    EXPECT_EQ(4, customRuns);
    // In order every sprite is a draw; regrouped, the overlapping chain of
    // 60 keeps about its draws and the rest come together.
    EXPECT_EQ(60 + 60 + 40 + 1 + 12 + 1 + 12 + 3 + 6, draws.first);
    EXPECT_LE(draws.second, 100);
}

TEST_F(QuadRegroupingTest, WithoutVertexArrayObjectsToo)
{
    bool& shareable = RegroupVAOSwitch::shareableVAO();
    const bool saved = shareable;
    shareable = false;
    buildMixedScene();
    {
        auto plain = std::make_unique<Renderer>();
        plain->initGLView();
        const auto draws = expectSamePictures(plain.get());
        EXPECT_LE(draws.second, 100);
    }
    shareable = saved;
}

TEST_F(QuadRegroupingTest, SpritesApartTakingTurnsShareOneDrawPerTexture)
{
    // 200 sprites of 16 textures taking turns, none touching another.
    for (int i = 0; i < 200; ++i)
        addSprite(6.0f + (i % 20) * 12.0f, 6.0f + (i / 20) * 12.0f, 6, 6, textures[i % 16], Color4B::WHITE,
                  BlendFunc::ALPHA_NON_PREMULTIPLIED);
    Renderer* renderer = Director::getInstance()->getRenderer();
    const auto draws = expectSamePictures(renderer);
    EXPECT_EQ(200, draws.first);
    EXPECT_EQ(16, draws.second);
    draw(renderer, true, MultiTextureQuadBatch::MAX_UNITS);
    EXPECT_LE(renderer->getDrawCallCount(), 16);
    // Off: the order of the commands.
    renderer->setQuadRegrouping(false);
    EXPECT_FALSE(renderer->isQuadRegrouping());
}

TEST_F(QuadRegroupingTest, SpriteOverAnotherTextureStaysOnTop)
{
    const uint8_t red[64] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                             255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                             255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                             255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    uint8_t blue[64];
    for (int i = 0; i < 64; ++i)
        blue[i] = (i % 4 == 2 || i % 4 == 3) ? 255 : 0;
    Texture2D* redTexture = makeTexture(red);
    Texture2D* blueTexture = makeTexture(blue);
    textures.push_back(redTexture);
    textures.push_back(blueTexture);
    // Red apart, blue, red over the blue one, then both taking turns apart:
    // the red sprites apart join the first one, the blue ones follow, and
    // the red one over the blue comes last.
    const BlendFunc opaque = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    addSprite(200, 30, 10, 10, redTexture, Color4B::WHITE, opaque);
    addSprite(100, 100, 40, 40, blueTexture, Color4B::WHITE, opaque);
    addSprite(115, 115, 40, 40, redTexture, Color4B::WHITE, opaque);
    for (int i = 0; i < 10; ++i)
        addSprite(10.0f + i * 20.0f, 220, 10, 10, i % 2 ? redTexture : blueTexture, Color4B::WHITE, opaque);
    Renderer* renderer = Director::getInstance()->getRenderer();
    const auto draws = expectSamePictures(renderer);
    EXPECT_EQ(13, draws.first);
    EXPECT_EQ(3, draws.second);
    const std::vector<uint8_t> pixels = draw(renderer, true, 1);
    const uint8_t* overlap = &pixels[(110 * GLTestContext::kWidth + 110) * 4];
    EXPECT_EQ(255, overlap[0]);
    EXPECT_EQ(0, overlap[2]);
}

TEST_F(QuadRegroupingTest, GamesProgramUnderTheSpriteKeyIsDrawnAsItIs)
{
    // A game stores its own program under the sprite program's key: one that
    // folds the left half of the view onto the right and swaps red and blue.
    // None of the renderer's shortcuts for the built-in sprite program (the
    // texture-only program for untinted runs, the merge over texture units,
    // the regrouping by boxes) may take it for the built-in one.
    static const char* kFoldVert = "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color;"
                                   "varying vec4 v_fragmentColor; varying vec2 v_texCoord;"
                                   "void main() { vec4 p = a_position; p.x = 128.0 + abs(p.x - 128.0);"
                                   " gl_Position = KT_PMatrix * p; v_fragmentColor = a_color; v_texCoord = a_texCoord; }";
    static const char* kSwapFrag = "varying vec4 v_fragmentColor; varying vec2 v_texCoord;"
                                   "void main() { gl_FragColor = (v_fragmentColor * texture2D(KT_Texture0, v_texCoord)).bgra; }";
    GLProgramCache* cache = GLProgramCache::getInstance();
    const std::string key = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    GLProgram* builtIn = cache->getGLProgram(key);
    ASSERT_EQ(builtIn, cache->getBuiltInGLProgram(key));
    builtIn->retain();
    auto* folding = new GLProgram();
    ASSERT_TRUE(folding->initWithByteArrays(kFoldVert, kSwapFrag));
    ASSERT_TRUE(folding->link());
    folding->updateUniforms();
    cache->addGLProgram(folding, key);
    folding->release();
    EXPECT_EQ(nullptr, cache->getBuiltInGLProgram(key));

    uint8_t red[64], blue[64];
    for (int i = 0; i < 64; ++i) {
        red[i] = (i % 4 == 0 || i % 4 == 3) ? 255 : 0;
        blue[i] = (i % 4 == 2 || i % 4 == 3) ? 255 : 0;
    }
    Texture2D* redTexture = makeTexture(red);
    Texture2D* blueTexture = makeTexture(blue);
    textures.push_back(redTexture);
    textures.push_back(blueTexture);
    GLProgramState* state = GLProgramState::create(folding);
    const BlendFunc alpha = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Red apart on the right, blue on the right, then red on the left, which
    // the fold lays over the blue one: their boxes share no pixel, their
    // pixels do.
    addSprite(220, 30, 10, 10, redTexture, Color4B::WHITE, alpha, 0, 1, 0, state);
    addSprite(170, 128, 30, 30, blueTexture, Color4B::WHITE, alpha, 0, 1, 0, state);
    addSprite(86, 128, 30, 30, redTexture, Color4B::WHITE, alpha, 0, 1, 0, state);
    Renderer* renderer = Director::getInstance()->getRenderer();
    for (const bool regroup : {false, true}) {
        for (const int units : {1, static_cast<int>(MultiTextureQuadBatch::MAX_UNITS)}) {
            SCOPED_TRACE(testing::Message() << "regroup " << regroup << ", units " << units);
            const std::vector<uint8_t> pixels = draw(renderer, regroup, units);
            const uint8_t* folded = &pixels[(128 * GLTestContext::kWidth + 170) * 4];
            // The red sprite, drawn last and shown blue, over the blue one shown red.
            EXPECT_EQ(0, folded[0]);
            EXPECT_EQ(255, folded[2]);
            // Nothing left where the folded sprite's vertices lie.
            const uint8_t* left = &pixels[(128 * GLTestContext::kWidth + 86) * 4];
            EXPECT_EQ(static_cast<uint8_t>(0.1f * 255 + 0.5f), left[0]);
            EXPECT_EQ(3, renderer->getDrawCallCount());
        }
    }
    cache->addGLProgram(builtIn, key);
    builtIn->release();
    EXPECT_EQ(builtIn, cache->getBuiltInGLProgram(key));
}

TEST_F(QuadRegroupingTest, RandomScenesGiveThePictureOfTheOrder)
{
    // A few thousand sprites of 20 textures, every size, turn, opacity and
    // two blends, some beyond the edges, under both projections (under the
    // perspective one at depths from beyond the far plane to behind the
    // eye), with and without vertex array objects.
    auto build = [this](bool depths) {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> place(-20.0f, GLTestContext::kWidth + 20.0f), side(1.0f, 24.0f),
            turn(0.0f, 360.0f), scale(0.3f, 2.0f), depth(-200.0f, 230.0f);
        for (int i = 0; i < 3000; ++i) {
            const Color4B color(static_cast<GLubyte>(random() % 256), static_cast<GLubyte>(random() % 256),
                                static_cast<GLubyte>(random() % 256), static_cast<GLubyte>(random() % 256));
            const BlendFunc blend = random() % 5 == 0 ? BlendFunc::ADDITIVE : BlendFunc::ALPHA_NON_PREMULTIPLIED;
            addSprite(place(random), place(random), side(random), side(random),
                      textures[static_cast<size_t>(random() % kRegroupTextureKinds)], color, blend, turn(random),
                      scale(random), depths ? depth(random) : 0.0f);
        }
    };
    bool& shareable = RegroupVAOSwitch::shareableVAO();
    const bool saved = shareable;
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        scene.clear();
        const bool perspective = variant == 1;
        if (perspective)
            usePerspective();
        else
            useOrthographic();
        build(perspective);
        shareable = variant != 2;
        auto renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        const auto draws = expectSamePictures(renderer.get());
        EXPECT_LT(draws.second * 10, draws.first * 9);
    }
    shareable = saved;
}

TEST_F(QuadRegroupingTest, TriangleBatchesRegroupToo)
{
    // Fans apart taking turns over 8 textures, then overlapping ones of
    // random places and blends; one fan reaches a vertex of the next one
    // (so its pixels are not where its own vertices are).
    for (int i = 0; i < 64; ++i)
        addFan(12.0f + (i % 8) * 30.0f, 12.0f + (i / 8) * 14.0f, 5, 5 + i % 3, textures[i % 8], Color4B::WHITE,
               BlendFunc::ALPHA_NON_PREMULTIPLIED);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> place(0.0f, static_cast<float>(GLTestContext::kWidth)), radius(2.0f, 20.0f);
    for (int i = 0; i < 400; ++i) {
        const Color4B color(static_cast<GLubyte>(random() % 256), static_cast<GLubyte>(random() % 256),
                            static_cast<GLubyte>(random() % 256), static_cast<GLubyte>(random() % 256));
        addFan(place(random), 120.0f + place(random) / 2, radius(random), 3 + static_cast<int>(random() % 6),
               textures[static_cast<size_t>(random() % 12)], color,
               random() % 4 == 0 ? BlendFunc::ADDITIVE : BlendFunc::ALPHA_NON_PREMULTIPLIED, i == 200);
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    const auto draws = expectSamePictures(renderer);
    // The 64 apart become 8 draws; the overlapping ones regroup too.
    EXPECT_LE(draws.second + 100, draws.first);
}

} // namespace
