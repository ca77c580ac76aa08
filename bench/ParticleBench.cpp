// Particles per frame: 10 fireworks systems of 1,500 particles each in one
// batch node, timed per live particle for the whole frame (every system's
// update, the batch's visit and the draw). The floors, in the same run: the
// same particle records stepped in a plain loop (gravity motion, colour,
// size and spin), with nothing emitted, removed or drawn, and the same loop
// also writing each record's quad. The updates alone (which the second
// floor is the measure of) are timed too. Times per particle are CPU times
// of the calling thread (the GL driver's own threads are not counted).

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kite/2d/Node.h"
#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ParticleExamples.h"
#include "kite/2d/particles/ParticleQuad.h"
#include "bench/BenchSupport.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/TextureAtlas.h"

using namespace kite;

namespace {

const int kSystems = 10;
const int kParticlesEach = 1500;
const float kFrame = 1.0f / 60.0f;

struct Fireworks
{
    Node* root = nullptr;
    std::vector<ParticleSystem*> systems;
};

// The batch under a root, its systems spread over the window and run for
// five seconds so that they hold their steady number of particles.
Fireworks makeFireworks()
{
    std::srand(1);
    Fireworks f;
    f.root = Node::create();
    f.root->retain();
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(getDefaultTexture(), kSystems * kParticlesEach);
    f.root->addChild(batch);
    for (int i = 0; i < kSystems; ++i) {
        ParticleSystem* system = ParticleFireworks::createWithTotalParticles(kParticlesEach);
        system->setPosition(48.0f + 40.0f * i, 160.0f);
        batch->addChild(system);
        f.systems.push_back(system);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (int frame = 0; frame < 300; ++frame) {
        for (ParticleSystem* system : f.systems)
            system->update(kFrame);
    }
    return f;
}

int liveParticles(const Fireworks& f)
{
    int live = 0;
    for (ParticleSystem* system : f.systems)
        live += system->getParticleCount();
    return live;
}

void report(benchmark::State& state, int particles)
{
    state.SetItemsProcessed(state.iterations() * particles);
    state.counters["us_per_particle"] = benchmark::Counter(static_cast<double>(particles) * 1e-6,
                                                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["particles"] = particles;
}

void BM_FireworksBatchFrame(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Fireworks f = makeFireworks();
    Renderer* renderer = Director::getInstance()->getRenderer();
    int64_t drawCalls = 0;
    int64_t particles = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (ParticleSystem* system : f.systems)
            system->update(kFrame);
        renderer->resetDrawCounters();
        f.root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        drawCalls = renderer->getDrawCallCount();
        particles += liveParticles(f);
        ++frames;
    }
    glFinish();
    report(state, frames ? static_cast<int>(particles / frames) : 0);
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    f.root->release();
}

// The updates alone (emission, motion, removal, quads written into the
// atlas), without the visit and the draw.
void BM_FireworksBatchUpdateOnly(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Fireworks f = makeFireworks();
    int64_t particles = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (ParticleSystem* system : f.systems)
            system->update(kFrame);
        particles += liveParticles(f);
        ++frames;
    }
    report(state, frames ? static_cast<int>(particles / frames) : 0);
    f.root->release();
}

// Floors: the same records stepped as the gravity mode does, in place, and
// with their quads written into an array of their own.
template <bool kWriteQuads>
void plainLoopFloor(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Fireworks f = makeFireworks();
    std::vector<sParticle> records;
    for (ParticleSystem* system : f.systems)
        records.insert(records.end(), system->getParticles(), system->getParticles() + system->getParticleCount());
    const Vec2 gravity = f.systems[0]->getGravity();
    f.root->release();
    std::vector<V3F_C4B_T2F_Quad> quads(records.size());

    for (auto _ : state) {
        for (sParticle& p : records) {
            p.timeToLive -= kFrame;
            Vec2 radial = Vec2::ZERO;
            if (p.pos.x != 0.0f || p.pos.y != 0.0f)
                radial = p.pos.getNormalized();
            Vec2 tangential(-radial.y, radial.x);
            radial *= p.modeA.radialAccel;
            tangential *= p.modeA.tangentialAccel;
            p.modeA.dir += (radial + tangential + gravity) * kFrame;
            p.pos += p.modeA.dir * kFrame;
            p.color.r += p.deltaColor.r * kFrame;
            p.color.g += p.deltaColor.g * kFrame;
            p.color.b += p.deltaColor.b * kFrame;
            p.color.a += p.deltaColor.a * kFrame;
            p.size = std::max(0.0f, p.size + p.deltaSize * kFrame);
            p.rotation += p.deltaRotation * kFrame;
            if (kWriteQuads)
                fillParticleQuad(&quads[&p - records.data()], p, p.pos, false);
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
    report(state, static_cast<int>(records.size()));
}

void BM_FireworksPlainLoopFloor(benchmark::State& state)
{
    plainLoopFloor<false>(state);
}

void BM_FireworksPlainLoopQuadsFloor(benchmark::State& state)
{
    plainLoopFloor<true>(state);
}

} // namespace

BENCHMARK(BM_FireworksBatchFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireworksBatchUpdateOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireworksPlainLoopFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireworksPlainLoopQuadsFloor)->Unit(benchmark::kMicrosecond);
