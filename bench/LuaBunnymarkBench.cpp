// The Lua bunnymark (bench/lua/bunnymark.lua): N sprites of one 26 x 37
// texture moved by a Lua update handler, drawn by the Director's main loop in
// the view (480 x 320 off-screen by default), each frame ended with glFinish
// so the GL work is in the time. Reported per N: ms per whole frame and the
// ms of the update handler; then the same frame split into its stages, and
// the frame for several slice sizes of large batch draws taking turns, and
// what a frame drawn on a GL thread of its own could reach at best (see
// BM_LuaBunnymarkPipelineCeiling). The floor, in the same run: the same
// bunnies moved by the same rules in C++.
// Last, the largest N whose frame still takes at most 16.7 ms, found by
// doubling and then halving the gap.
//
// In kite_bench it draws off-screen at 480 x 320. Alone it takes its view
// from the command line: build/bench/kite_lua_bunnymark [--window]
// [--view=WxH] [--slices=Q] [--scale=S] [benchmark flags], --window drawing
// into an X11 window on $DISPLAY, --slices=Q setting the renderer's slice
// size for large batch draws (0: unsliced) over what the platform chose, and
// --scale=S drawing every bunny at that scale (default 1; 0.08 makes them 2 x
// 3 pixels, so that the pixel fill costs next to nothing). The bunnies move
// alike at any scale.

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <climits>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kite/2d/Scene.h"
#include "kite/2d/sprite/Sprite.h"
#include "bench/BenchSupport.h"
#include "bench/BunnyTexture.h"
#include "bench/StagedFrame.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/2d/Camera.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/host/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

using namespace kite;

namespace {

using Clock = std::chrono::steady_clock;

using bench::kBunnyHeight;
using bench::kBunnyWidth;
const double kFrameBudgetMs = 1000.0 / 60;

// The view the bunnies are drawn in.
struct ViewSetting
{
    bool window = false; // an X11 window on $DISPLAY, else an off-screen pbuffer
    int width = 480; // points, one pixel each
    int height = 320;
    int sliceQuads = -1; // the renderer's slice size for large draws; < 0: the platform's choice
    float bunnyScale = 1; // every bunny's scale
};
ViewSetting g_view;

// The Director's view, made once: the benchmarks' shared one for the default
// setting, else one of the setting's kind and size.
bool setUpView()
{
    static int ready = -1;
    if (ready < 0) {
        if (!g_view.window && g_view.width == 480 && g_view.height == 320) {
            ready = bench::setUpDirector() ? 1 : 0;
        } else {
            const Rect bounds(0, 0, static_cast<float>(g_view.width), static_cast<float>(g_view.height));
            KTEAGLView::setSurfaceKind(g_view.window ? KTEAGLView::SurfaceKind::WINDOW
                                                     : KTEAGLView::SurfaceKind::PBUFFER);
            KTEAGLView::setMainScreenBounds(bounds);
            GLContextAttrs attributes = {8, 8, 8, 8, 24, 8};
            GLView::setGLContextAttrs(attributes);
            GLView* view = GLViewImpl::createWithRect("bunnymark", bounds);
            ready = view && view->isOpenGLReady() ? 1 : 0;
            if (ready) {
                Director::getInstance()->setOpenGLView(view);
                view->setDesignResolutionSize(bounds.size.width, bounds.size.height, ResolutionPolicy::FIT_LETTERBOX);
            }
        }
        if (ready && g_view.sliceQuads >= 0)
            Director::getInstance()->getRenderer()->setBatchSliceQuads(g_view.sliceQuads);
    }
    return ready == 1;
}

// The pale bunny every sprite shows, made once.
Texture2D* bunnyTexture()
{
    static Texture2D* texture = bench::makeBunnyTexture(240, 235, 230);
    return texture;
}

// The Lua engine, made once and installed as the script engine, with the
// bunnymark module loaded; the module's registry reference, or LUA_NOREF
// with the reason.
int bunnymarkModule(std::string* error)
{
    static int module = LUA_NOREF;
    static std::string loadError;
    if (module != LUA_NOREF || !loadError.empty()) {
        *error = loadError;
        return module;
    }
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    if (luaL_loadfile(L, KITE_BENCH_LUA_DIR "/bunnymark.lua") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        loadError = lua_tostring(L, -1);
        lua_pop(L, 1);
    } else {
        module = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    *error = loadError;
    return module;
}

void runFrame()
{
    static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop();
    glFinish();
}

// Times the scheduler's per-frame updates at priority 0 (the handlers of
// the bunnies) with two native callbacks, one before and one after them.
class UpdateClock
{
public:
    UpdateClock()
    {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        scheduler->schedulePerFrame([this](float) { _start = Clock::now(); }, &_start, INT_MIN, false);
        scheduler->schedulePerFrame([this](float) { _total += Clock::now() - _start; }, &_total, INT_MAX, false);
    }
    ~UpdateClock()
    {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        scheduler->unscheduleUpdate(&_start);
        scheduler->unscheduleUpdate(&_total);
    }
    void reset() { _total = Clock::duration::zero(); }
    double milliseconds() const { return std::chrono::duration<double, std::milli>(_total).count(); }

private:
    Clock::time_point _start;
    Clock::duration _total = Clock::duration::zero();
};

// The scene of one run: made by the Lua module or natively, dropped by
// showing an empty scene and drawing one frame.
class Bunnies
{
public:
    // Lua: the module's start(count, texture). False with the reason.
    bool startLua(int count, std::string* error)
    {
        const int module = bunnymarkModule(error);
        if (module == LUA_NOREF)
            return false;
        lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, module);
        lua_getfield(L, -1, "start");
        lua_pushinteger(L, count);
        object_to_luaval<Texture2D>(L, "kt.Texture2D", bunnyTexture());
        lua_pushinteger(L, g_view.width);
        lua_pushinteger(L, g_view.height);
        lua_pushnumber(L, g_view.bunnyScale);
        const bool started = lua_pcall(L, 5, 0, 0) == 0;
        if (!started)
            *error = lua_tostring(L, -1);
        lua_settop(L, 0);
        if (started)
            runFrame(); // the new scene enters: its update runs from now on
        return started;
    }

    // Native: the same bunnies and rules as bench/lua/bunnymark.lua.
    void startNative(int count)
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float minX = kBunnyWidth / 2.0f, maxX = g_view.width - kBunnyWidth / 2.0f;
        const float minY = kBunnyHeight / 2.0f, maxY = g_view.height - kBunnyHeight / 2.0f;
        _scene = Scene::create();
        for (int i = 0; i < count; ++i) {
            Bunny bunny;
            bunny.sprite = Sprite::createWithTexture(bunnyTexture());
            bunny.x = minX + unit(random) * (maxX - minX);
            bunny.y = maxY - unit(random) * 40;
            bunny.vx = unit(random) * 10 - 5;
            bunny.vy = unit(random) * 5 - 2.5f;
            bunny.sprite->setPosition(bunny.x, bunny.y);
            if (g_view.bunnyScale != 1)
                bunny.sprite->setScale(g_view.bunnyScale);
            _scene->addChild(bunny.sprite);
            _bunnies.push_back(bunny);
        }
        _scene->getScheduler()->schedulePerFrame(
            [this, random, unit, minX, maxX, minY, maxY](float) mutable {
                for (Bunny& b : _bunnies) {
                    float x = b.x + b.vx, y = b.y + b.vy, vy = b.vy - kGravity;
                    if (x > maxX) {
                        x = maxX;
                        b.vx = -b.vx;
                    } else if (x < minX) {
                        x = minX;
                        b.vx = -b.vx;
                    }
                    if (y < minY) {
                        y = minY;
                        vy = -vy * kBounce;
                        if (unit(random) > 0.5f)
                            vy += unit(random) * 6;
                    } else if (y > maxY) {
                        y = maxY;
                        vy = 0;
                    }
                    b.x = x;
                    b.y = y;
                    b.vy = vy;
                    b.sprite->setPosition(x, y);
                }
            },
            _scene, 0, false);
        showScene(_scene);
        runFrame();
    }

    ~Bunnies()
    {
        if (_scene)
            _scene->getScheduler()->unscheduleUpdate(_scene);
        showScene(Scene::create());
        runFrame();
        lua_gc(LuaEngine::getInstance()->getLuaStack()->getLuaState(), LUA_GCCOLLECT, 0);
    }

private:
    struct Bunny
    {
        Sprite* sprite;
        float x, y, vx, vy;
    };
    static constexpr float kGravity = 0.5f, kBounce = 0.85f;

    static void showScene(Scene* scene)
    {
        Director* director = Director::getInstance();
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
    }

    Scene* _scene = nullptr;
    std::vector<Bunny> _bunnies;
};

void reportFrames(benchmark::State& state, const UpdateClock& clock)
{
    state.counters["update_ms"] = clock.milliseconds() / static_cast<double>(state.iterations());
    state.counters["bunnies"] = static_cast<double>(state.range(0));
}

// Opens the view and starts state.range(0) bunnies moved by Lua; false, with
// the benchmark skipped and why, when either fails.
bool startLuaBunnies(benchmark::State& state, Bunnies& bunnies)
{
    if (!setUpView()) {
        state.SkipWithError("no GL view");
        return false;
    }
    std::string error;
    if (!bunnies.startLua(static_cast<int>(state.range(0)), &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void BM_LuaBunnymark(benchmark::State& state)
{
    Bunnies bunnies;
    if (!startLuaBunnies(state, bunnies))
        return;
    UpdateClock clock;
    for (auto _ : state)
        runFrame();
    reportFrames(state, clock);
}

// Floor: the same frame with the bunnies moved in C++.
void BM_NativeBunnymark(benchmark::State& state)
{
    if (!setUpView()) {
        state.SkipWithError("no GL view");
        return;
    }
    Bunnies bunnies;
    bunnies.startNative(static_cast<int>(state.range(0)));
    UpdateClock clock;
    for (auto _ : state)
        runFrame();
    reportFrames(state, clock);
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The Lua bunnymark's frame split into the stages the Director runs: update
// (the Lua handler), visit (the scene walk queueing commands), submit (the
// renderer's batching and GL calls), GPU wait (glFinish) and present (the
// view's buffer swap), with the frame's draw calls.
void BM_LuaBunnymarkStages(benchmark::State& state)
{
    Bunnies bunnies;
    if (!startLuaBunnies(state, bunnies))
        return;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Scene* scene = director->getRunningScene();
    double stages[5] = {};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        director->getScheduler()->update(1.0f / 60);
        stages[0] += ms(Clock::now() - t0);
        bench::visitRenderPresent(scene, stages + 1);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double frames = static_cast<double>(state.iterations());
    const char* names[5] = {"update_ms", "visit_ms", "submit_ms", "gpu_ms", "present_ms"};
    for (int i = 0; i < 5; ++i)
        state.counters[names[i]] = stages[i] / frames;
    state.counters["draws"] = static_cast<double>(renderer->getDrawCallCount());
    state.counters["bunnies"] = static_cast<double>(state.range(0));
}

// The Lua bunnymark's frame for several slice sizes of large batch draws
// (the renderer's setBatchSliceQuads), taking turns a few frames each so that
// a changing machine load touches them all alike: the median and the tenth
// percentile frame per size, and the median's ratio to the unsliced frame of
// the same run.
void BM_LuaBunnymarkSlices(benchmark::State& state)
{
    Bunnies bunnies;
    if (!startLuaBunnies(state, bunnies))
        return;
    Renderer* renderer = Director::getInstance()->getRenderer();
    const int chosen = renderer->getBatchSliceQuads();
    const int sizes[] = {0, 625, 1000, 1250, 1700, 2500};
    std::vector<double> frames[std::size(sizes)];
    for (auto _ : state) {
        for (int turn = 0; turn < 12; ++turn) {
            for (size_t i = 0; i < std::size(sizes); ++i) {
                renderer->setBatchSliceQuads(sizes[i]);
                runFrame();
                for (int f = 0; f < 4; ++f) {
                    const Clock::time_point start = Clock::now();
                    runFrame();
                    frames[i].push_back(ms(Clock::now() - start));
                }
            }
        }
    }
    renderer->setBatchSliceQuads(chosen);
    double medians[std::size(sizes)];
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::vector<double>& f = frames[i];
        std::sort(f.begin(), f.end());
        medians[i] = f[f.size() / 2];
        state.counters["ms_" + std::to_string(sizes[i])] = medians[i];
        state.counters["p10_ms_" + std::to_string(sizes[i])] = f[f.size() / 10];
        if (i > 0)
            state.counters["x_unsliced_" + std::to_string(sizes[i])] = medians[i] / medians[0];
    }
    state.counters["bunnies"] = static_cast<double>(state.range(0));
}

// The GL half of BM_LuaBunnymarkPipelineCeiling: on a thread of its own,
// with the view's context, draws each frame array handed to it as the
// renderer draws a batch of sprites (its vertex layout and indices, batches
// of its capacity orphaned and uploaded, one texture, the premultiplied
// blend; unsliced, the cheapest for quads this small) and swaps.
class PipelineGLThread
{
public:
    PipelineGLThread(GLuint texture, const Mat4& projection)
        : _texture(texture), _projection(projection)
    {
        _display = eglGetCurrentDisplay();
        _surface = eglGetCurrentSurface(EGL_DRAW);
        _context = eglGetCurrentContext();
        _program = bench::linkBenchProgram(
            "attribute vec3 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
            "uniform mat4 u_projection; varying vec2 v_texCoord; varying vec4 v_color;\n"
            "void main() { gl_Position = u_projection * vec4(a_position, 1.0); v_texCoord = a_texCoord;"
            " v_color = a_color; }",
            "precision mediump float; uniform sampler2D u_texture; varying vec2 v_texCoord; varying vec4 v_color;\n"
            "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }");
        glGenBuffers(2, _buffers);
        std::vector<GLushort> indices(static_cast<size_t>(kBatchQuads) * 6);
        for (int q = 0; q < kBatchQuads; ++q) {
            const GLushort v = static_cast<GLushort>(q * 4);
            const GLushort quad[6] = {v, static_cast<GLushort>(v + 1), static_cast<GLushort>(v + 2),
                                      static_cast<GLushort>(v + 3), static_cast<GLushort>(v + 2),
                                      static_cast<GLushort>(v + 1)};
            std::copy(quad, quad + 6, indices.begin() + q * 6);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
        // The context moves to the GL thread; the main thread makes no GL
        // call until it comes back.
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        _thread = std::thread([this] { run(); });
    }

    ~PipelineGLThread()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
        eglMakeCurrent(_display, _surface, _surface, _context);
        glDeleteBuffers(2, _buffers);
        glDeleteProgram(_program);
        GL::invalidateStateCache();
    }

    bool ready() const { return _program != 0; }

    // Waits until the frame handed over before is drawn, then hands this one.
    void handOver(const std::vector<V3F_C4B_T2F>* frame)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _frame == nullptr; });
        _frame = frame;
        _changed.notify_all();
    }

    // Waits until every frame handed over is drawn.
    void drain()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _frame == nullptr; });
    }

private:
    static constexpr int kBatchQuads = Renderer::VBO_SIZE / 4;

    void run()
    {
        eglMakeCurrent(_display, _surface, _surface, _context);
        for (;;) {
            const std::vector<V3F_C4B_T2F>* frame = nullptr;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _changed.wait(lock, [this] { return _frame != nullptr || _stopping; });
                if (!_frame)
                    break;
                frame = _frame;
            }
            draw(*frame);
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _frame = nullptr;
            }
            _changed.notify_all();
        }
        glFinish();
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    void draw(const std::vector<V3F_C4B_T2F>& vertices)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(_program);
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_projection"), 1, GL_FALSE, _projection.m);
        glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        for (GLuint attribute = 0; attribute < 3; ++attribute)
            glEnableVertexAttribArray(attribute);
        const int quads = static_cast<int>(vertices.size() / 4);
        for (int batch = 0; batch < quads; batch += kBatchQuads) {
            const int batchQuads = std::min(kBatchQuads, quads - batch);
            const GLsizeiptr bytes = static_cast<GLsizeiptr>(batchQuads) * 4 * sizeof(V3F_C4B_T2F);
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data() + static_cast<size_t>(batch) * 4);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
            glDrawElements(GL_TRIANGLES, batchQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // Off-screen, the swap does not hand the frame on; the flush does.
        glFlush();
        eglSwapBuffers(_display, _surface);
    }

    GLuint _texture;
    Mat4 _projection;
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLSurface _surface = EGL_NO_SURFACE;
    EGLContext _context = EGL_NO_CONTEXT;
    GLuint _program = 0;
    GLuint _buffers[2] = {};
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    const std::vector<V3F_C4B_T2F>* _frame = nullptr;
    bool _stopping = false;
};

// What a renderer drawing each frame on a GL thread of its own while the
// main thread runs the next frame's update and visit could reach at best.
// The main thread runs the Lua update and the scene's visit as a frame does,
// then fills a frame array with every bunny's quad moved by its model-view
// (the work of the batch fill, here a walk over the sprites) and drops the
// queued commands; the GL thread uploads and draws the array as the renderer
// would while the main thread goes on. Double-buffered: a frame waits only
// for the one before it to be drawn. Reported: ms per frame on the main
// thread (the hand-overs' pace), and the update, visit and fill in it.
// Off-screen only.
void BM_LuaBunnymarkPipelineCeiling(benchmark::State& state)
{
    if (g_view.window) {
        state.SkipWithError("off-screen only: the GL thread does not present to a window");
        return;
    }
    Bunnies bunnies;
    if (!startLuaBunnies(state, bunnies))
        return;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Scene* scene = director->getRunningScene();
    Camera* camera = scene->getDefaultCamera();
    std::vector<V3F_C4B_T2F> frames[2];
    int next = 0;
    double stages[3] = {};
    {
        PipelineGLThread gl(bunnyTexture()->getName(), camera->getViewProjectionMatrix());
        if (!gl.ready()) {
            state.SkipWithError("the GL thread's program did not link");
            return;
        }
        for (auto _ : state) {
            const auto t0 = Clock::now();
            director->getScheduler()->update(1.0f / 60);
            const auto t1 = Clock::now();
            bench::withSceneCamera(scene, [&] { scene->visit(renderer, scene->getNodeToParentTransform(), 0); });
            renderer->clean();
            const auto t2 = Clock::now();
            std::vector<V3F_C4B_T2F>& frame = frames[next];
            frame.clear();
            const Mat4& parent = scene->getNodeToParentTransform();
            for (Node* child : scene->getChildren()) {
                const auto* sprite = dynamic_cast<const Sprite*>(child); // the camera is a child too
                if (!sprite)
                    continue;
                const Mat4 modelView = parent * sprite->getNodeToParentTransform();
                const V3F_C4B_T2F* corner = &sprite->getQuad().tl;
                for (int k = 0; k < 4; ++k) {
                    frame.push_back(corner[k]);
                    modelView.transformVector(corner[k].vertices.x, corner[k].vertices.y, corner[k].vertices.z,
                                              1.0f, &frame.back().vertices);
                }
            }
            const auto t3 = Clock::now();
            gl.handOver(&frame);
            next = 1 - next;
            PoolManager::getInstance()->getCurrentPool()->clear();
            stages[0] += ms(t1 - t0);
            stages[1] += ms(t2 - t1);
            stages[2] += ms(t3 - t2);
        }
        gl.drain();
    }
    const double frames_ = static_cast<double>(state.iterations());
    state.counters["update_ms"] = stages[0] / frames_;
    state.counters["visit_ms"] = stages[1] / frames_;
    state.counters["fill_ms"] = stages[2] / frames_;
    state.counters["bunnies"] = static_cast<double>(state.range(0));
}

// Mean ms per frame of the Lua bunnymark with count bunnies (after a few
// frames to settle), or a negative number when it cannot run.
double luaFrameMs(int count, std::string* error)
{
    Bunnies bunnies;
    if (!bunnies.startLua(count, error))
        return -1;
    for (int i = 0; i < 10; ++i)
        runFrame();
    const int frames = 60;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        runFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

// The largest count held within one 60 Hz frame, to 1 % (at least 50 bunnies).
void BM_LuaBunnymarkLargestAt60Hz(benchmark::State& state)
{
    if (!setUpView()) {
        state.SkipWithError("no GL view");
        return;
    }
    for (auto _ : state) {
        std::string error;
        int held = 0; // the largest count seen within the budget
        double heldMs = 0;
        int over = 0; // the smallest count seen over it (0: none yet)
        int count = 1000;
        while (over == 0 || over - held > std::max(50, held / 100)) {
            const double ms = luaFrameMs(count, &error);
            if (ms < 0) {
                state.SkipWithError(error.c_str());
                return;
            }
            if (ms <= kFrameBudgetMs) {
                held = count;
                heldMs = ms;
            } else {
                over = count;
            }
            count = over == 0 ? count * 2 : held + (over - held) / 2;
        }
        state.counters["largest_n"] = held;
        state.counters["ms_at_largest"] = heldMs;
    }
}

} // namespace

BENCHMARK(BM_LuaBunnymark)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaBunnymarkStages)->Arg(5000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaBunnymarkPipelineCeiling)->Arg(10000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaBunnymarkSlices)->Arg(5000)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NativeBunnymark)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaBunnymarkLargestAt60Hz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KITE_LUA_BUNNYMARK_MAIN
namespace {

// "W" "x" "H", both in 1 .. 8192.
bool parseViewSize(const char* text, int* width, int* height)
{
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x')
        return false;
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || w < 1 || h < 1 || w > 8192 || h > 8192)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// A count in 0 .. 1,000,000.
bool parseCount(const char* text, int* count)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000)
        return false;
    *count = static_cast<int>(value);
    return true;
}

// A scale above 0 and at most 100, nothing after it.
bool parseScale(const char* text, float* scale)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value > 0) || value > 100)
        return false;
    *scale = static_cast<float>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--window") == 0) {
            g_view.window = true;
        } else if (std::strncmp(arg, "--view=", 7) == 0) {
            if (!parseViewSize(arg + 7, &g_view.width, &g_view.height)) {
                std::fprintf(stderr, "kite_lua_bunnymark: --view takes WIDTHxHEIGHT, e.g. --view=480x320\n");
                return 2;
            }
        } else if (std::strncmp(arg, "--slices=", 9) == 0) {
            if (!parseCount(arg + 9, &g_view.sliceQuads)) {
                std::fprintf(stderr, "kite_lua_bunnymark: --slices takes a number of quads (0: unsliced)\n");
                return 2;
            }
        } else if (std::strncmp(arg, "--scale=", 8) == 0) {
            if (!parseScale(arg + 8, &g_view.bunnyScale)) {
                std::fprintf(stderr, "kite_lua_bunnymark: --scale takes a number above 0, at most 100, e.g. --scale=0.08\n");
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
#endif
