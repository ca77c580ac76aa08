// Whole frames: N nodes in a running scene, the frame's CPU time split into
// the scheduler update, the scene visit and the renderer's draw, and whole
// headless frames per second through the Director's main loop.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <new>

#include "BenchSupport.h"
#include "2d/Camera.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "base/VertexTypes.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

using namespace kite;

namespace {

// A node that turns each frame and draws one quad, like a small sprite.
class BenchQuad : public Node
{
public:
    // The node keeps a plain pointer to the texture without retaining it, so the texture must
    // outlive the node. The node comes back autoreleased and lives on only once a parent takes it.
    static BenchQuad* create(Texture2D* texture)
    {
        auto* node = new (std::nothrow) BenchQuad();
        node->init();
        node->_texture = texture;
        node->setContentSize(Size(8, 8));
        // Texture v runs opposite to node y: the bottom corners take v = 1 and the top ones v = 0.
        node->_quad.bl = {Vec3(0, 0, 0), Color4B::WHITE, Tex2F(0, 1)};
        node->_quad.br = {Vec3(8, 0, 0), Color4B::WHITE, Tex2F(1, 1)};
        node->_quad.tl = {Vec3(0, 8, 0), Color4B::WHITE, Tex2F(0, 0)};
        node->_quad.tr = {Vec3(8, 8, 0), Color4B::WHITE, Tex2F(1, 0)};
        node->setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        node->autorelease();
        return node;
    }

    // 30 degrees per second: a step of 1/60 s adds half a degree, so every quad's transform
    // changes in each frame.
    void update(float delta) override { setRotation(getRotation() + 30 * delta); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // The command and its quad are members, not locals, because the renderer is handed their
        // addresses here and reads them later, in render().
        _command.init(0, _texture->getName(), getGLProgramState(), BlendFunc::ALPHA_PREMULTIPLIED, &_quad, 1,
                      transform, flags);
        renderer->addCommand(&_command);
    }

private:
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

// A running scene of `count` turning quads on a grid.
Scene* runScene(int count, Texture2D* texture)
{
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    for (int i = 0; i < count; ++i) {
        BenchQuad* quad = BenchQuad::create(texture);
        // 60 columns by 40 rows, 8 units apart: quad 61 lands at (8, 8). Quad 2400 wraps back to
        // (0, 0), so with 10,000 quads each cell holds four or five on top of each other.
        quad->setPosition(Vec2(static_cast<float>(i % 60) * 8, static_cast<float>(i / 60 % 40) * 8));
        scene->addChild(quad);
        quad->scheduleUpdate();
    }
    // The director outlives a single benchmark run, so only the first run starts it; later ones
    // replace the scene left by the run before.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    // One whole frame passes before the caller starts timing, which keeps first-frame work out of
    // the figures.
    static_cast<DisplayLinkDirector*>(director)->mainLoop();
    return scene;
}

// Made on the first call and kept for the whole process, so every scene shares one texture name. A
// GL context must exist by then, hence setUpDirector() comes first in the benchmarks.
Texture2D* whiteTexture()
{
    static Texture2D* texture = nullptr;
    if (!texture) {
        const uint8_t white[4] = {255, 255, 255, 255};
        texture = new Texture2D();
        texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
    }
    return texture;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The frame's parts timed one by one, in the order drawScene runs them.
void BM_FrameParts(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Director* director = Director::getInstance();
    Scene* scene = runScene(count, whiteTexture());
    Renderer* renderer = director->getRenderer();
    Camera* camera = scene->getDefaultCamera();

    double schedulerTime = 0;
    double visitTime = 0;
    double renderTime = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        // A fixed step, whatever the real frame time, gives every iteration the same turn.
        director->getScheduler()->update(1.0f / 60);
        const auto t1 = Clock::now();

        renderer->clear();
        // The visit needs the camera and its view-projection matrix in place, and both stay until
        // render() has drawn the queued commands.
        Camera::_visitingCamera = camera;
        director->pushMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
        director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, camera->getViewProjectionMatrix());
        scene->visit(renderer, scene->getNodeToParentTransform(), 0);
        const auto t2 = Clock::now();

        renderer->render();
        // Waits for the GPU, so its work counts towards this frame's render time instead of
        // spilling into the next iteration.
        glFinish();
        director->popMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
        Camera::_visitingCamera = nullptr;
        const auto t3 = Clock::now();

        schedulerTime += seconds(t1 - t0);
        visitTime += seconds(t2 - t1);
        renderTime += seconds(t3 - t2);
    }
    // Means per frame in microseconds: 2 s summed over 1,000 frames gives 2,000.
    const double frames = static_cast<double>(state.iterations());
    state.counters["scheduler_us"] = schedulerTime / frames * 1e6;
    state.counters["visit_us"] = visitTime / frames * 1e6;
    state.counters["render_us"] = renderTime / frames * 1e6;
    // The timed loop bypasses the main loop, so objects autoreleased meanwhile are let go here.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Whole frames through the main loop (update, visit, render, present).
void BM_HeadlessFrames(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Director* director = Director::getInstance();
    runScene(count, whiteTexture());
    for (auto _ : state) {
        static_cast<DisplayLinkDirector*>(director)->mainLoop();
        glFinish();
    }
    // The library divides the count by the elapsed time, CPU time here as real time isn't
    // requested: 600 frames in 2 s give 300.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FrameParts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessFrames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
