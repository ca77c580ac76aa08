// Ribbon trails per frame: a technique of `quota` particles (kept full: long
// lives, a high rate), each drawn as a ribbon, timed for the whole frame
// (the technique's update and the draw that moves the tracked nodes). The
// trail advances once for every processed particle and each advance walks
// every tracked chain, so the update grows with the square of the
// particles. The floor, in the same run: the same technique with no
// renderer. Times are CPU times of the calling thread.

#include <benchmark/benchmark.h>

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Scheduler.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/renders/FxRibbonTrailRender.h"

#include <cstdlib>

using namespace kite;

namespace {

const float kRibbonTrailBenchFrame = 1.0f / 60.0f;

struct RibbonTrailBenchScene
{
    Node* parent = nullptr;
    Scheduler* scheduler = nullptr;
    FxParticleSystem3D* system = nullptr;

    RibbonTrailBenchScene(unsigned int quota, bool ribbons)
    {
        std::srand(1);
        parent = Node::create();
        parent->retain();
        scheduler = new Scheduler();
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->addPosition(Vec3(0, 0, 0));
        emitter->setDynAngle(new FxDynamicAttributeFixed(30.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(100.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(1000.f));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(static_cast<float>(quota) * 60.f));
        system = FxParticleSystem3D::create();
        system->setScheduler(scheduler);
        system->setParticleQuota(quota);
        system->addEmitter(emitter);
        if (ribbons)
            system->setRender(FxRibbonTrailRender::create());
        parent->addChild(system);
        system->onEnter();
        system->startParticleSystem();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Fill the quota.
        for (int frame = 0; frame < 3; ++frame)
            step();
    }

    ~RibbonTrailBenchScene()
    {
        system->onExit();
        parent->release();
        scheduler->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void step()
    {
        scheduler->update(kRibbonTrailBenchFrame);
        system->draw(nullptr, Mat4::IDENTITY, 0);
    }
};

void runRibbonTrailBench(benchmark::State& state, bool ribbons)
{
    const unsigned int quota = static_cast<unsigned int>(state.range(0));
    RibbonTrailBenchScene scene(quota, ribbons);
    for (auto _ : state)
        scene.step();
    state.counters["particles"] = static_cast<double>(scene.system->getAliveParticleCount());
    // Seconds per live particle and frame (printed with its SI prefix).
    state.counters["per_particle"] = benchmark::Counter(static_cast<double>(state.iterations()) * scene.system->getAliveParticleCount(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RibbonTrailFrame(benchmark::State& state)
{
    runRibbonTrailBench(state, true);
}

void BM_RibbonTrailFloorNoRender(benchmark::State& state)
{
    runRibbonTrailBench(state, false);
}

} // namespace

BENCHMARK(BM_RibbonTrailFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RibbonTrailFloorNoRender)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
