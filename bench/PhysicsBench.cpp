// The physics world's own cost: 1,000 circles dropped into an edge box and
// 600 frames of 1/60 s, once through PhysicsWorld::update (queues, the
// bodies' per-step update) and once through Chipmunk's cpSpaceStep alone on
// the same scene built by hand. Both settle the same pile; the difference
// is the wrapper's overhead.
#include "bench/BenchSupport.h"
#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <vector>

namespace {

// Both benchmarks read these four values and circlePlace, so a change here alters both scenes
// alike and the comparison stays fair.
const int kCircles = 1000;
const int kSteps = 600;
const float kRadius = 4.0f;
const kite::Size kBox(480, 320);

// The circles in rows of 40 across the box's lower part, spaced by 11.
kite::Vec2 circlePlace(int i)
{
    // Integer division picks the row and the remainder the column: i = 999 is column 39, row 24,
    // at (454, 284). A spacing of 11 against a diameter of 8 leaves gaps of 3, so no circles
    // overlap at the start, and all of them lie inside the 480 by 320 box.
    return kite::Vec2(25.0f + 11.0f * static_cast<float>(i % 40), 20.0f + 11.0f * static_cast<float>(i / 40));
}

void BM_PhysicsWorldUpdate(benchmark::State& state)
{
    if (!kite::bench::setUpDirector()) {
        // SkipWithError only marks the run, so the return is needed to keep the rest from running
        // without a view.
        state.SkipWithError("no GL view");
        return;
    }
    for (auto _ : state) {
        // Building the scene is kept out of the time; only the steps between ResumeTiming and the
        // next PauseTiming count.
        state.PauseTiming();
        kite::Scene* scene = kite::Scene::createWithPhysics();
        // Holds the scene beyond its pool reference, so its lifetime ends where the release and
        // the pool clear below put it.
        scene->retain();
        kite::PhysicsWorld* world = scene->getPhysicsWorld();
        kite::Node* box = kite::Node::create();
        // The box is placed by its centre, so its edges match the corners (0, 0) to (480, 320) of
        // the hand-built space.
        box->setPosition(kBox.width / 2, kBox.height / 2);
        box->setPhysicsBody(kite::PhysicsBody::createEdgeBox(kBox));
        scene->addChild(box);
        for (int i = 0; i < kCircles; ++i) {
            kite::Node* node = kite::Node::create();
            node->setPosition(circlePlace(i));
            node->setPhysicsBody(kite::PhysicsBody::createCircle(kRadius));
            scene->addChild(node);
        }
        state.ResumeTiming();

        // One iteration is the whole run of 600 fixed steps, 10 simulated seconds, from the
        // falling rows to the pile.
        for (int step = 0; step < kSteps; ++step)
            world->update(1.0f / 60.0f);

        state.PauseTiming();
        benchmark::DoNotOptimize(world->getAllBodies().at(1)->getPosition());
        scene->release();
        // Clearing the pool before timing resumes drops the references left by the create calls,
        // so that teardown is not charged to the next iteration.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    // An item is one step, so the reported rate is steps per second and compares directly with the
    // other benchmark.
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_PhysicsWorldUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ChipmunkSpaceStep(benchmark::State& state)
{
    const kite::PhysicsMaterial& material = kite::PHYSICSBODY_MATERIAL_DEFAULT;
    for (auto _ : state) {
        state.PauseTiming();
        cpSpace* space = cpSpaceNew();
        // BM_PhysicsWorldUpdate sets no gravity and runs with its world's default; the two scenes
        // match only while this value equals it.
        cpSpaceSetGravity(space, cpv(0, -98));
        cpBody* ground = cpSpaceAddBody(space, cpBodyNewStatic());
        const cpVect corners[4] = {cpv(0, 0), cpv(kBox.width, 0), cpv(kBox.width, kBox.height),
                                   cpv(0, kBox.height)};
        std::vector<cpShape*> shapes;
        for (int i = 0; i < 4; ++i) {
            // The modulo closes the loop: edge 3 joins corner 3 to corner 0. The last argument is
            // the segment's radius.
            cpShape* edge = cpSpaceAddShape(space, cpSegmentShapeNew(ground, corners[i], corners[(i + 1) % 4], 1));
            cpShapeSetElasticity(edge, material.restitution);
            cpShapeSetFriction(edge, material.friction);
            shapes.push_back(edge);
        }
        std::vector<cpBody*> bodies;
        // With an inner radius of 0 the area is that of a full disc, about 50.3 for radius 4;
        // times the density it gives the mass, from which each body's moment is derived.
        const double mass = cpAreaForCircle(0, kRadius) * material.density;
        for (int i = 0; i < kCircles; ++i) {
            cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForCircle(mass, 0, kRadius, cpvzero)));
            const kite::Vec2 place = circlePlace(i);
            cpBodySetPosition(body, cpv(place.x, place.y));
            cpShape* circle = cpSpaceAddShape(space, cpCircleShapeNew(body, kRadius, cpvzero));
            cpShapeSetElasticity(circle, material.restitution);
            cpShapeSetFriction(circle, material.friction);
            bodies.push_back(body);
            shapes.push_back(circle);
        }
        state.ResumeTiming();

        for (int step = 0; step < kSteps; ++step)
            cpSpaceStep(space, 1.0 / 60.0);

        state.PauseTiming();
        benchmark::DoNotOptimize(cpBodyGetPosition(bodies.front()));
        // cpSpaceFree does not free what was added to the space, so each object is removed and
        // freed by hand. Shapes go first because they refer to their bodies.
        for (cpShape* shape : shapes) {
            cpSpaceRemoveShape(space, shape);
            cpShapeFree(shape);
        }
        for (cpBody* body : bodies) {
            cpSpaceRemoveBody(space, body);
            cpBodyFree(body);
        }
        // The ground was not put in the bodies list, so it needs its own removal, after the edges
        // attached to it are gone.
        cpSpaceRemoveBody(space, ground);
        cpBodyFree(ground);
        cpSpaceFree(space);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_ChipmunkSpaceStep)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
