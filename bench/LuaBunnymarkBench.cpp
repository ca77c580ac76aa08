// The Lua bunnymark (bench/lua/bunnymark.lua): N sprites of one 26 x 37
// texture moved by a Lua update handler, drawn by the Director's main loop in
// the 480 x 320 view, each frame ended with glFinish so the GL work is in the
// time. Reported per N: ms per whole frame and the ms of the update handler.
// The floor, in the same run: the same bunnies moved by the same rules in
// C++. Last, the largest N whose frame still takes at most 16.7 ms, found by
// doubling and then halving the gap.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "kite/2d/Scene.h"
#include "kite/2d/sprite/Sprite.h"
#include "bench/BenchSupport.h"
#include "bench/BunnyTexture.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/renderer/Texture2D.h"
#include "kite/scripting/lua/LuaEngine.h"
#include "kite/scripting/lua/LuaObjectConversions.h"
#include "kite/scripting/lua/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

using namespace kite;

namespace {

using Clock = std::chrono::steady_clock;

using bench::kBunnyHeight;
using bench::kBunnyWidth;
const double kFrameBudgetMs = 1000.0 / 60;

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
        const bool started = lua_pcall(L, 2, 0, 0) == 0;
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
        _scene = Scene::create();
        for (int i = 0; i < count; ++i) {
            Bunny bunny;
            bunny.sprite = Sprite::createWithTexture(bunnyTexture());
            bunny.x = kMinX + unit(random) * (kMaxX - kMinX);
            bunny.y = kMaxY - unit(random) * 40;
            bunny.vx = unit(random) * 10 - 5;
            bunny.vy = unit(random) * 5 - 2.5f;
            bunny.sprite->setPosition(bunny.x, bunny.y);
            _scene->addChild(bunny.sprite);
            _bunnies.push_back(bunny);
        }
        _scene->getScheduler()->schedulePerFrame(
            [this, random, unit](float) mutable {
                for (Bunny& b : _bunnies) {
                    float x = b.x + b.vx, y = b.y + b.vy, vy = b.vy - kGravity;
                    if (x > kMaxX) {
                        x = kMaxX;
                        b.vx = -b.vx;
                    } else if (x < kMinX) {
                        x = kMinX;
                        b.vx = -b.vx;
                    }
                    if (y < kMinY) {
                        y = kMinY;
                        vy = -vy * kBounce;
                        if (unit(random) > 0.5f)
                            vy += unit(random) * 6;
                    } else if (y > kMaxY) {
                        y = kMaxY;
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
    static constexpr float kMinX = kBunnyWidth / 2.0f, kMaxX = 480 - kBunnyWidth / 2.0f;
    static constexpr float kMinY = kBunnyHeight / 2.0f, kMaxY = 320 - kBunnyHeight / 2.0f;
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

void BM_LuaBunnymark(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Bunnies bunnies;
    std::string error;
    if (!bunnies.startLua(static_cast<int>(state.range(0)), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    UpdateClock clock;
    for (auto _ : state)
        runFrame();
    reportFrames(state, clock);
}

// Floor: the same frame with the bunnies moved in C++.
void BM_NativeBunnymark(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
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
    if (!bench::setUpDirector()) {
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
BENCHMARK(BM_NativeBunnymark)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaBunnymarkLargestAt60Hz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
