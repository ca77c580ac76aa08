// The frame benchmark: a bunnymark of N moving 26 x 37 RGBA sprites in an
// 800 x 600 view, headless (pbuffer, the default) or in an X11 window
// (--window, on $DISPLAY), with one texture or 16 taking turns (one draw call
// a sprite). Every frame is split, in the order the Director runs them, into
// update (the bunnies' moves), visit (the scene walk queueing commands),
// submission (the renderer's batching and GL calls), GPU wait (glFinish) and
// present (the view's buffer swap), with the draw calls of the frame.
// In the same run, the floor: the same quads drawn from one prebuilt buffer
// with the same texture, blend and a minimal shader in one draw call, then
// presented the same way, so the frame figures read as a ratio to what the
// GPU path itself costs. Last, the largest N whose whole frame holds within
// 16.7 ms. Run by hand: build/bench/kite_frame_bench [--window].

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BunnyTexture.h"
#include "bench/StagedFrame.h"
#include "kite/2d/Camera.h"
#include "kite/2d/Scene.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/platform/linux/GLViewImpl.h"
#include "kite/platform/linux/KTEAGLView.h"
#include "kite/platform/linux/KTES2Renderer.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

using namespace kite;

namespace {

using Clock = std::chrono::steady_clock;

const int kWidth = 800;
const int kHeight = 600;
using bench::kBunnyHeight;
using bench::kBunnyWidth;
const double kFrameBudgetMs = 1000.0 / 60;
const int kTextureKinds = 16;

bool g_window = false;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

bool setUpView()
{
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    KTEAGLView::setSurfaceKind(g_window ? KTEAGLView::SurfaceKind::WINDOW : KTEAGLView::SurfaceKind::PBUFFER);
    KTEAGLView::setMainScreenBounds(Rect(0, 0, kWidth, kHeight));
    GLContextAttrs attributes = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attributes);
    GLView* view = GLViewImpl::createWithRect("bunnymark", Rect(0, 0, kWidth, kHeight));
    ready = view && view->isOpenGLReady() ? 1 : 0;
    if (ready) {
        Director::getInstance()->setOpenGLView(view);
        view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::FIT_LETTERBOX);
        Director::getInstance()->setAnimationInterval(1.0 / 1000);
    }
    return ready == 1;
}

// How the frames reach the screen.
const char* presentPath()
{
    if (!g_window)
        return "pbuffer";
    KTES2Renderer* renderer = Director::getInstance()->getOpenGLView()->getEAGLView()->getRenderer();
    return renderer->isPresentingThroughSharedMemory() ? "window, shared memory" : "window surface";
}

// The bunny, tinted by kind so the 16 textures differ; made once per kind.
Texture2D* bunnyTexture(int kind)
{
    static Texture2D* textures[kTextureKinds] = {};
    if (!textures[kind])
        textures[kind] = bench::makeBunnyTexture(static_cast<unsigned char>(240 - kind * 5), 235,
                                                 static_cast<unsigned char>(130 + kind * 7));
    return textures[kind];
}

// The classic bunnymark: each bunny falls, bounces off the floor and the
// walls, and is moved once a frame.
struct Bunny
{
    Sprite* sprite;
    float x, y, vx, vy;
};

class Bunnymark
{
public:
    Bunnymark(int count, int textureKinds)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        _scene = Scene::create();
        _scene->retain();
        _bunnies.reserve(count);
        for (int i = 0; i < count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(bunnyTexture(i % textureKinds));
            Bunny bunny {sprite, unit(random) * kWidth, kHeight - unit(random) * kHeight / 2, unit(random) * 10,
                         unit(random) * 5 - 2.5f};
            sprite->setPosition(bunny.x, bunny.y);
            _scene->addChild(sprite);
            _bunnies.push_back(bunny);
        }
        Director* director = Director::getInstance();
        if (director->getRunningScene())
            director->replaceScene(_scene);
        else
            director->runWithScene(_scene);
        // One frame makes the new scene the running one.
        static_cast<DisplayLinkDirector*>(director)->mainLoop();
        glFinish();
    }

    ~Bunnymark()
    {
        _scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void move()
    {
        for (Bunny& b : _bunnies) {
            b.x += b.vx;
            b.y -= b.vy;
            b.vy += 0.75f;
            if (b.x > kWidth) {
                b.vx = -b.vx;
                b.x = kWidth;
            } else if (b.x < 0) {
                b.vx = -b.vx;
                b.x = 0;
            }
            if (b.y < 0) {
                b.vy = -b.vy * 0.85f;
                b.y = 0;
            } else if (b.y > kHeight) {
                b.vy = 0;
                b.y = kHeight;
            }
            b.sprite->setPosition(b.x, b.y);
        }
    }

    // One frame, each stage timed, in the Director's order.
    void frame(double* stages, int64_t* drawCalls)
    {
        const auto t0 = Clock::now();
        move();
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        stages[0] += ms(Clock::now() - t0);
        bench::visitRenderPresent(_scene, stages + 1);
        Renderer* renderer = Director::getInstance()->getRenderer();
        *drawCalls = renderer->getDrawCallCount();
    }

    // The whole frame through the Director's main loop, as the game runs it.
    double wholeFrameMs()
    {
        const auto t0 = Clock::now();
        move();
        static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop();
        glFinish();
        return ms(Clock::now() - t0);
    }

    // The bunnies' quads as they stand now, in view coordinates.
    std::vector<V3F_C4B_T2F_Quad> quads() const
    {
        std::vector<V3F_C4B_T2F_Quad> result;
        result.reserve(_bunnies.size());
        for (const Bunny& b : _bunnies) {
            V3F_C4B_T2F_Quad q = b.sprite->getQuad();
            const Mat4& m = b.sprite->getNodeToParentTransform();
            for (V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br})
                m.transformVector(v->vertices.x, v->vertices.y, v->vertices.z, 1, &v->vertices);
            result.push_back(q);
        }
        return result;
    }

private:
    Scene* _scene = nullptr;
    std::vector<Bunny> _bunnies;
};

// The floor: the quads in one prebuilt vertex buffer, one texture, the
// sprites' blend, a shader that only samples and multiplies, one draw call.
class Floor
{
public:
    explicit Floor(const std::vector<V3F_C4B_T2F_Quad>& quads)
    {
        static const char* vertexShader = "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;"
                                          "uniform mat4 u_mvp; varying lowp vec4 v_color; varying mediump vec2 v_uv;"
                                          "void main() { gl_Position = u_mvp * a_position; v_color = a_color;"
                                          " v_uv = a_texCoord; }";
        static const char* fragmentShader = "varying lowp vec4 v_color; varying mediump vec2 v_uv;"
                                            "uniform sampler2D u_texture;"
                                            "void main() { gl_FragColor = v_color * texture2D(u_texture, v_uv); }";
        _program = bench::linkBenchProgram(vertexShader, fragmentShader);
        _count = static_cast<GLsizei>(quads.size());
        std::vector<GLuint> indices(quads.size() * 6);
        for (size_t i = 0; i < quads.size(); ++i) {
            const GLuint base = static_cast<GLuint>(i * 4);
            const GLuint six[6] = {base, base + 1, base + 2, base + 3, base + 2, base + 1};
            std::copy(six, six + 6, indices.begin() + static_cast<long>(i * 6));
        }
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(V3F_C4B_T2F_Quad)), quads.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
    }

    ~Floor()
    {
        glDeleteBuffers(2, _buffers);
        glDeleteProgram(_program);
        // The engine's GL state cache no longer knows what is bound.
        GL::invalidateStateCache();
    }

    void frame(double* drawMs, double* presentMs)
    {
        const auto t0 = Clock::now();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(_program);
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_mvp"), 1, GL_FALSE, projection.m);
        glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, bunnyTexture(0)->getName());
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V3F_C4B_T2F, vertices)));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(V3F_C4B_T2F, colors)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(V3F_C4B_T2F, texCoords)));
        glDrawElements(GL_TRIANGLES, _count * 6, GL_UNSIGNED_INT, nullptr);
        glFinish();
        const auto t1 = Clock::now();
        Director::getInstance()->getOpenGLView()->swapBuffers();
        const auto t2 = Clock::now();
        *drawMs += ms(t1 - t0);
        *presentMs += ms(t2 - t1);
    }

private:
    GLuint _program = 0;
    GLuint _buffers[2] = {};
    GLsizei _count = 0;
};

void BM_Bunnymark(benchmark::State& state)
{
    if (!setUpView()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const int kinds = static_cast<int>(state.range(1));
    Bunnymark mark(count, kinds);
    double stages[5] = {};
    int64_t drawCalls = 0;
    for (auto _ : state)
        mark.frame(stages, &drawCalls);
    const double frames = static_cast<double>(state.iterations());
    const char* names[5] = {"update_ms", "visit_ms", "submit_ms", "gpu_ms", "present_ms"};
    double total = 0;
    for (int i = 0; i < 5; ++i) {
        state.counters[names[i]] = stages[i] / frames;
        total += stages[i] / frames;
    }
    state.counters["frame_ms"] = total;
    state.counters["draws"] = static_cast<double>(drawCalls);

    // The floor for the same quads, in the same run.
    Floor floor(mark.quads());
    double drawMs = 0, presentMs = 0;
    const int floorFrames = 30;
    for (int i = 0; i < floorFrames; ++i)
        floor.frame(&drawMs, &presentMs);
    state.counters["floor_ms"] = (drawMs + presentMs) / floorFrames;
    state.counters["floor_present_ms"] = presentMs / floorFrames;
    state.counters["x_floor"] = total / ((drawMs + presentMs) / floorFrames);
    state.SetLabel(presentPath());
}

// Whole frames as the game runs them: the Director's main loop, then glFinish.
void BM_MainLoopFrame(benchmark::State& state)
{
    if (!setUpView()) {
        state.SkipWithError("no GL view");
        return;
    }
    Bunnymark mark(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double total = 0;
    for (auto _ : state)
        total += mark.wholeFrameMs();
    state.counters["frame_ms"] = total / static_cast<double>(state.iterations());
}

// The largest count whose whole frame (main loop + glFinish) holds within
// one 60 Hz frame, to 1 % (at least 50 bunnies); the median of 15 frames.
void BM_LargestAt60Hz(benchmark::State& state)
{
    if (!setUpView()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int kinds = static_cast<int>(state.range(0));
    auto frameMs = [kinds](int count) {
        Bunnymark mark(count, kinds);
        for (int i = 0; i < 5; ++i)
            mark.wholeFrameMs();
        std::vector<double> times;
        for (int i = 0; i < 15; ++i)
            times.push_back(mark.wholeFrameMs());
        std::nth_element(times.begin(), times.begin() + 7, times.end());
        return times[7];
    };
    for (auto _ : state) {
        int held = 0;
        int over = 0;
        int count = 1000;
        while (over == 0 || over - held > std::max(50, held / 100)) {
            if (frameMs(count) <= kFrameBudgetMs)
                held = count;
            else
                over = count;
            count = over == 0 ? count * 2 : held + (over - held) / 2;
            if (held == 0 && over != 0 && over <= 50)
                break;
        }
        state.counters["largest_n"] = held;
    }
}

} // namespace

BENCHMARK(BM_Bunnymark)
    ->ArgsProduct({{1000, 5000, 10000, 20000}, {1, kTextureKinds}})
    ->ArgNames({"n", "textures"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_MainLoopFrame)
    ->ArgsProduct({{1000, 10000}, {1, kTextureKinds}})
    ->ArgNames({"n", "textures"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestAt60Hz)->Arg(1)->Arg(kTextureKinds)->ArgNames({"textures"})->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0)
            g_window = true;
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
