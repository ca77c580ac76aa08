// 10,000 billboards a frame: a technique kept full (box emitter, long lives)
// with a colour and a scale affector, drawn by the quad render,
// whose CPU build of the frame's vertices and indices is what is timed,
// with and without the technique's update. The floor, in the same run: a
// hand-written loop that fills the same 40,000 camera-facing vertices and
// 60,000 indices from the same particles. No GL: the render is made
// without its program, so only the CPU work counts. Counters give the
// vertex and index bytes a frame uploads. Times are CPU times.

#include <benchmark/benchmark.h>

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Scheduler.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/affectors/FxColorAffector.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"

#include <cstdlib>
#include <vector>

using namespace kite;

namespace {

// One count sets the quota, the emission rate and, through the live particles, the size of each
// build. At four vertices per particle, 10,000 give vertex numbers 0 to 39,999, which fit the
// 16-bit indices; past 16,384 particles they would no longer fit.
const unsigned int kParticleRenderBenchCount = 10000;
const float kParticleRenderBenchFrame = 1.0f / 60.0f;

// The quad render without GL.
struct ParticleRenderBenchQuad : FxParticle3DQuadRender
{
};

// Each benchmark builds its own scene, so all three start from the same seed, the same setup and
// the same three warm-up frames. The scene owns the scheduler and one reference to the system,
// while render is a borrowed pointer that stays valid only as long as the system holds it.
struct ParticleRenderBenchScene
{
    Scheduler* scheduler = nullptr;
    FxParticleSystem3D* system = nullptr;
    ParticleRenderBenchQuad* render = nullptr;

    ParticleRenderBenchScene()
    {
        // Reseeding here restarts the std::rand sequence for each scene, so the order in which the
        // benchmarks run does not change the random values they draw.
        std::srand(1);
        scheduler = new Scheduler();
        KTFxBoxEmitter* emitter = KTFxBoxEmitter::create();
        emitter->setDynVelocity(new FxDynamicAttributeFixed(20.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(1000.f));
        // The rate is per second: 10,000 * 60 = 600,000, which over a 1/60 s frame asks for about
        // 10,000 particles. The quota can therefore fill in about one frame, and lives of 1000 s,
        // about 60,000 frames, keep it full.
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(kParticleRenderBenchCount * 60.f));
        system = FxParticleSystem3D::create();
        // The retain must come before the pool is cleared at the end of the constructor, which
        // drops the reference that create() left there.
        system->retain();
        // A private scheduler lets the benchmark decide when a frame passes: the particles move
        // only when scheduler->update is called.
        system->setScheduler(scheduler);
        system->setParticleQuota(kParticleRenderBenchCount);
        system->addEmitter(emitter);
        FxColorAffector* colour = FxColorAffector::create();
        colour->addColor(0.f, Vec4(1, 0, 0, 1));
        colour->addColor(1.f, Vec4(0, 0, 1, 0));
        system->addAffector(colour);
        FxScaleAffector* scale = FxScaleAffector::create();
        scale->setDynScaleXYZ(new FxDynamicAttributeFixed(2.f));
        system->addAffector(scale);
        render = new ParticleRenderBenchQuad();
        system->setRender(render);
        // Drops the reference from new, leaving the system as the owner; the benchmarks go on
        // using the raw pointer, so the system must not be given another render.
        render->release();
        // The system has no parent node or running scene to enter it, so this is called by hand,
        // and the destructor pairs it with onExit.
        system->onEnter();
        system->startParticleSystem();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // These frames run outside the timing, so the first measured build already finds live
        // particles.
        for (int frame = 0; frame < 3; ++frame)
            scheduler->update(kParticleRenderBenchFrame);
    }

    ~ParticleRenderBenchScene()
    {
        // The system leaves while its scheduler still exists; the scheduler is released only after
        // the system.
        system->onExit();
        system->release();
        scheduler->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

void particleRenderBenchCounters(benchmark::State& state, size_t vertices, size_t indices)
{
    // Four vertices make one billboard, so 40,000 vertices report 10,000 particles. The count
    // comes from what was built, so a technique that was not full would show here.
    state.counters["particles"] = static_cast<double>(vertices / 4);
    state.counters["vertex_bytes"] = static_cast<double>(vertices * sizeof(FxParticleMeshDraw::VertexInfo));
    state.counters["index_bytes"] = static_cast<double>(indices * sizeof(uint16_t));
}

void BM_QuadRenderBuild(benchmark::State& state)
{
    ParticleRenderBenchScene scene;
    for (auto _ : state) {
        // The scheduler is not advanced in this loop, so each iteration rebuilds the same frozen
        // particles. The identity matrix gives a view whose right and up are the x and y axes, as
        // in the hand-written floor.
        scene.render->buildVertices(scene.system, Mat4::IDENTITY);
        benchmark::DoNotOptimize(scene.render->getVertices().data());
    }
    // Sizes are read after the loop and describe the last build alone, not a sum over the
    // iterations.
    particleRenderBenchCounters(state, scene.render->getVertices().size(), scene.render->getIndices().size());
}
BENCHMARK(BM_QuadRenderBuild)->Unit(benchmark::kMillisecond);

void BM_QuadRenderFrameWithAffectors(benchmark::State& state)
{
    ParticleRenderBenchScene scene;
    for (auto _ : state) {
        // The update is timed together with the build, so subtracting the BM_QuadRenderBuild time
        // gives roughly the cost of emitter, affectors and particle motion.
        scene.scheduler->update(kParticleRenderBenchFrame);
        scene.render->buildVertices(scene.system, Mat4::IDENTITY);
        benchmark::DoNotOptimize(scene.render->getVertices().data());
    }
    particleRenderBenchCounters(state, scene.render->getVertices().size(), scene.render->getIndices().size());
}
BENCHMARK(BM_QuadRenderFrameWithAffectors)->Unit(benchmark::kMillisecond);

// The floor: camera-facing quads of the same particles, written directly.
void BM_HandFilledQuads(benchmark::State& state)
{
    ParticleRenderBenchScene scene;
    std::vector<FxParticleMeshDraw::VertexInfo> vertices;
    std::vector<uint16_t> indices;
    const Vec3 right(1, 0, 0);
    const Vec3 up(0, 1, 0);
    for (auto _ : state) {
        const ParticlePool::PoolList& particles = scene.system->getParticlePool().getActiveDataList();
        // The vectors live outside the loop and the particle count does not change, so only the
        // first iteration allocates.
        vertices.resize(particles.size() * 4);
        indices.resize(particles.size() * 6);
        size_t v = 0;
        size_t i = 0;
        for (Particle3D* p : particles) {
            // The cast is unchecked: it relies on the system's pool holding FxParticle3D objects.
            const auto* particle = static_cast<const FxParticle3D*>(p);
            // Half extents, because the position is the quad's centre: a width of 2 reaches 1 to
            // each side.
            const Vec3 r = right * (particle->width * 0.5f);
            const Vec3 u = up * (particle->height * 0.5f);
            const Vec2& a = particle->lowerLeftUV;
            const Vec2& b = particle->upperRightUV;
            vertices[v + 0] = {particle->position - r - u, Vec2(a.x, a.y), particle->color};
            vertices[v + 1] = {particle->position + r - u, Vec2(b.x, a.y), particle->color};
            vertices[v + 2] = {particle->position - r + u, Vec2(a.x, b.y), particle->color};
            vertices[v + 3] = {particle->position + r + u, Vec2(b.x, b.y), particle->color};
            const uint16_t base = static_cast<uint16_t>(v);
            // Corners are stored lower left, lower right, upper left, upper right, so the
            // triangles are 0, 1, 3 and 0, 3, 2, both counter-clockwise. For the second particle,
            // base is 4 and the indices are 4, 5, 7, 4, 7, 6.
            const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3), base,
                                      static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)};
            for (int k = 0; k < 6; ++k)
                indices[i + k] = quad[k];
            v += 4;
            i += 6;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    particleRenderBenchCounters(state, vertices.size(), indices.size());
}
BENCHMARK(BM_HandFilledQuads)->Unit(benchmark::kMillisecond);

} // namespace
