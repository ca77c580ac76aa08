// Affectors that follow the processing order or a path: align, flock
// centering, the particle follower's chain, the path follower over a life
// (also a life of no length), and the radius-only avoidance and matching.

#include "kite/particle3d/affectors/FxAlignAffector.h"

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/affectors/FxCollisionAvoidanceAffector.h"
#include "kite/particle3d/affectors/FxFlockCenteringAffector.h"
#include "kite/particle3d/affectors/FxParticleFollower.h"
#include "kite/particle3d/affectors/FxPathFollower.h"
#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// The three components are compared separately, each within an absolute 1e-3, so a failure shows
// which axis is off; the label is repeated on each for the same reason.
void expectFlockVec(const Vec3& expected, const Vec3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-3f) << what;
}

class FxFlockingAffectorTest : public Particle3DFixture
{
protected:
    // One frame of an affector over the particles, in order.
    static void frame(FxAffector* affector, std::vector<FxParticle3D>& particles, float dt)
    {
        // The order matters to affectors that carry state from one particle or frame to the next:
        // the pre-update opens the frame, the particles follow in vector order with the first flag
        // set for index 0 alone, and the post-update closes it. Calling process directly means no
        // system moves the particles, so a changed position comes from the affector.
        affector->preUpdateAffector(dt);
        for (size_t i = 0; i < particles.size(); ++i)
            affector->process(&particles[i], dt, i == 0);
        affector->postUpdateAffector(dt);
    }
};

TEST_F(FxFlockingAffectorTest, AlignPointsEachParticleAtThePreviousOneAndStretchesIt)
{
    FxAlignAffector* align = FxAlignAffector::create();
    align->setResize(true);
    // The second particle lies 3 units below the first, so the vector to the one before is (0, 3,
    // 0): normalised it gives the orientation (0, 1, 0), and its length gives the height 3. The
    // first particle has nothing before it and is measured against itself, a gap of zero, which
    // must neither be normalised into NaN nor shrink its height of 7 to 0.
    std::vector<FxParticle3D> particles(2);
    particles[0].position = Vec3(0, 3, 0);
    particles[0].height = 7;
    particles[1].position = Vec3(0, 0, 0);
    particles[1].orientation.w = 0.5f;
    frame(align, particles, 0.1f);
    expectFlockVec(Vec3(0, 0, 0), Vec3(particles[0].orientation.x, particles[0].orientation.y, particles[0].orientation.z), "the first aligns with itself");
    EXPECT_EQ(7.f, particles[0].height) << "a zero gap keeps the height";
    expectFlockVec(Vec3(0, 1, 0), Vec3(particles[1].orientation.x, particles[1].orientation.y, particles[1].orientation.z), "towards the one before");
    EXPECT_EQ(0.5f, particles[1].orientation.w) << "w is kept";
    EXPECT_FLOAT_EQ(3.f, particles[1].height) << "spans the 3 units";

    // A new affector is needed here because the one above has already been through a frame with a
    // first particle.
    FxParticle3D alone;
    FxAlignAffector* fresh = FxAlignAffector::create();
    fresh->updateFxAffector(&alone, 0.1f); // no first particle given: no crash
}

TEST_F(FxFlockingAffectorTest, FlockCenteringSteersToLastFramesMeanOrToTheAffector)
{
    FxFlockCenteringAffector* flock = FxFlockCenteringAffector::create();
    flock->setLocalPosition(Vec3(0, 10, 0));
    std::vector<FxParticle3D> particles(2);
    particles[0].position = Vec3(2, 0, 0);
    particles[1].position = Vec3(4, 0, 0);
    // With no mean to use yet, the target is the affector at (0, 10, 0). From (2, 0, 0) the way
    // there is (-2, 10, 0), and times the frame of 0.5 that adds (-1, 5, 0) to the direction.
    frame(flock, particles, 0.5f);
    expectFlockVec(Vec3(-1, 5, 0), particles[0].direction, "no particles last frame: to the affector");
    // The steering adds to the direction, so it is cleared to leave the second frame's push alone.
    // The positions are unchanged, which makes the mean (2 + 4) / 2 = 3, and the pushes (3 - 2) x
    // 0.5 and (3 - 4) x 0.5.
    for (FxParticle3D& p : particles)
        p.direction = Vec3(0, 0, 0);
    frame(flock, particles, 0.5f);
    expectFlockVec(Vec3(3, 0, 0), flock->getAverage(), "the mean of the last frame");
    expectFlockVec(Vec3(0.5f, 0, 0), particles[0].direction, "towards the mean");
    expectFlockVec(Vec3(-0.5f, 0, 0), particles[1].direction, "towards the mean");
}

// A quad render made through its constructor: its vertices are built
// without GL.
struct FxFlockingQuadGeometry : FxParticle3DQuadRender
{
    static FxFlockingQuadGeometry* make()
    {
        auto* render = new FxFlockingQuadGeometry();
        // The autorelease pool takes over the reference from new, so callers must not delete the
        // render.
        render->autorelease();
        return render;
    }
};

bool fxFlockingFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(FxFlockingAffectorTest, FlockCenteringOnLongFramesKeepsEveryVertexFinite)
{
    // Eight particles at rest in a box of 100 steered to their mean while
    // the system's move multiplies each step: the steering stays within what
    // the move can carry, so the flock swings about its mean and stays. A
    // move past the floats anyway (a velocity scale of 1e30 on a fast
    // emitter) keeps its particle where it was until it expires.
    const struct
    {
        const char* name;
        float scaleVelocity, scale, velocity, dt;
        // Chooses between the two kinds of case: with it set, the affector is added, emission is
        // not forced and the distance is bounded; without it, the particles fly freely and only
        // finiteness is checked. In that last case 1e10 x 1e30 x 0.1 is 1e39, past the largest
        // float of about 3.4e38, so the move cannot be carried out.
        bool flock;
    } cases[] = {
        {"velocity scale 1000, frames of 0.1 s", 1000.f, 1.f, 0.f, 0.1f, true},
        {"scale 40, velocity scale 100, frames of 0.25 s", 100.f, 40.f, 0.f, 0.25f, true},
        {"velocity scale 1000, frames of a sixtieth", 1000.f, 1.f, 0.f, 1.f / 60.f, true},
        {"velocity scale 1e30 on a fast emitter", 1e30f, 1.f, 1e10f, 0.1f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KTFxBoxEmitter* emitter = KTFxBoxEmitter::create();
        emitter->setName("box");
        emitter->setWidth(100.f);
        emitter->setHeight(100.f);
        emitter->setDepth(100.f);
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(8.f));
        emitter->setForceEmission(!c.flock);
        emitter->setDynVelocity(new FxDynamicAttributeFixed(c.velocity));
        // A life of 100 s outlasts the longest run, 60 frames of 0.25 s or 15 s, so no particle
        // escapes the checks by expiring.
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(100.f));
        FxParticleSystem3D* technique = FxParticleSystem3D::create();
        technique->setParticleQuota(8);
        technique->setScale(c.scale);
        technique->setParticleSystemScaleVelocity(c.scaleVelocity);
        technique->addEmitter(emitter);
        if (c.flock)
            technique->addAffector(FxFlockCenteringAffector::create());
        driven(technique)->startParticleSystem();
        FxFlockingQuadGeometry* quads = FxFlockingQuadGeometry::make();
        float farthest = 0.f;
        // Counts the particles checked over all frames. Without it, a system that emitted nothing
        // would pass, since the loops below would have nothing to look at.
        size_t seen = 0;
        for (int frame = 0; frame < 60; ++frame) {
            scheduler->update(c.dt);
            for (Particle3D* particle : technique->getParticlePool().getActiveDataList()) {
                // This has to come before the maximum below: std::max(farthest, NaN) returns
                // farthest, because the comparison with NaN is false, so a broken position would
                // leave no trace there.
                ASSERT_TRUE(fxFlockingFinite(particle->position)) << "frame " << frame;
                farthest = std::max(farthest, particle->position.length());
                ++seen;
            }
            // The vertices are checked as well as the positions, since a finite centre can still
            // give a corner that is not finite. The identity matrix adds no transform of its own.
            quads->buildVertices(technique, Mat4::IDENTITY);
            for (const auto& vertex : quads->getVertices())
                ASSERT_TRUE(fxFlockingFinite(vertex.position)) << "frame " << frame;
        }
        EXPECT_GT(seen, 0u);
        if (c.flock) {
            // Within a few box sizes of where they started.
            EXPECT_LT(farthest, 500.f * c.scale);
        }
    }
}

TEST_F(FxFlockingAffectorTest, FollowerChainsParticlesAtTheScaledMinimumDistance)
{
    struct Case
    {
        float minDistance;
        float maxDistance;
        Vec3 second;
        Vec3 expected;
        const char* what;
    };
    // The first case is the one that moves: 30 lies beyond the minimum of 10 and within the
    // maximum, so the particle is drawn in to 10 x 0.9999 = 9.999. In the last case a distance of
    // 0 does exceed the minimum of -5, so the minimum alone would not keep it from being divided
    // by.
    const Case cases[] = {
        {10.f, FxParticleFollower::DEFAULT_MAX_DISTANCE, Vec3(30, 0, 0), Vec3(9.999f, 0, 0), "pulled to 10 x 0.9999"},
        {10.f, FxParticleFollower::DEFAULT_MAX_DISTANCE, Vec3(5, 0, 0), Vec3(5, 0, 0), "closer: kept"},
        {10.f, 5.f, Vec3(30, 0, 0), Vec3(30, 0, 0), "maximum below minimum: never moved"},
        {10.f, 20.f, Vec3(30, 0, 0), Vec3(30, 0, 0), "beyond the maximum: kept"},
        // A negative minimum and a particle right on the previous one: no
        // division by its zero distance.
        {-5.f, FxParticleFollower::DEFAULT_MAX_DISTANCE, Vec3(0, 0, 0), Vec3(0, 0, 0), "on the previous one: kept"},
    };
    for (const Case& c : cases) {
        FxParticleFollower* follower = FxParticleFollower::create();
        follower->setMinDistance(c.minDistance);
        follower->setMaxDistance(c.maxDistance);
        std::vector<FxParticle3D> particles(3);
        particles[0].position = Vec3(0, 0, 0);
        particles[1].position = c.second;
        // Placed twice as far out to show which position the chain uses. In the first case the
        // third particle starts at 60 and must end 9.999 behind the second's new place, at 19.998;
        // measured from the second's old place at 30 it would end at 39.999.
        particles[2].position = c.second + c.second;
        frame(follower, particles, 0.1f);
        expectFlockVec(Vec3(0, 0, 0), particles[0].position, "the first is never moved");
        expectFlockVec(c.expected, particles[1].position, c.what);
        // Behind the moved one, not where it was.
        if (c.expected != c.second)
            expectFlockVec(c.expected * 2.f, particles[2].position, "the chain goes on");
    }
}

TEST_F(FxFlockingAffectorTest, PathFollowerMovesAlongTheSplineOverTheLifeAndStopsAtItsEnd)
{
    FxPathFollower* path = FxPathFollower::create();
    // The position starts at the origin and the path adds steps to it, so an unchanged origin
    // means no step was taken. The single point (5, 5, 5) lies elsewhere to show that the particle
    // does not jump to it.
    FxParticle3D p;
    p.totalTimeToLive = 2.f;
    p.timeToLive = 2.f;
    path->updateFxAffector(&p, 0.5f);
    EXPECT_EQ(Vec3(0, 0, 0), p.position) << "no points";
    path->addPoint(Vec3(5, 5, 5));
    path->updateFxAffector(&p, 0.5f);
    EXPECT_EQ(Vec3(0, 0, 0), p.position) << "one point: no step";

    path->clearPoints();
    path->addPoint(Vec3(0, 0, 0));
    path->addPoint(Vec3(10, 0, 0));
    FxParticle3D walker;
    walker.totalTimeToLive = 1.f;
    walker.timeToLive = 1.f;
    // Each call adds the stretch of spline between the life's fraction now and the fraction one
    // frame later: 0 to 0.25, then on to 0.5, 0.75 and 1. The stretches add up to the whole path,
    // (10, 0, 0). The follower does not age the particle, so the loop lowers timeToLive after each
    // step, and 0.25 is exact in binary, so the last step ends at 1.
    for (int frame = 0; frame < 4; ++frame) {
        path->updateFxAffector(&walker, 0.25f);
        walker.timeToLive -= 0.25f;
    }
    expectFlockVec(Vec3(10, 0, 0), walker.position, "the path's end at the life's end");

    // A frame longer than the life left: the step is cut at the path's end.
    FxParticle3D late;
    late.totalTimeToLive = 1.f;
    late.timeToLive = 0.1f;
    path->updateFxAffector(&late, 5.f);
    // With 0.1 s left of 1 s the step starts at 0.9, and 5 s more would reach 5.9 without the cut.
    // A second spline through the same points supplies the start, so the test need not assume how
    // the curve is spaced between them.
    FxSimpleSpline same;
    same.addPoint(Vec3(0, 0, 0));
    same.addPoint(Vec3(10, 0, 0));
    expectFlockVec(Vec3(10, 0, 0) - same.interpolate(0.9f), late.position, "from 0.9 to the end only");

    // A life of no length: no step and no NaN.
    FxParticle3D instant;
    // A total of 0 would turn the elapsed fraction into 0 / 0. The exact comparison also catches
    // NaN, which equals nothing.
    instant.totalTimeToLive = 0.f;
    instant.timeToLive = 0.f;
    path->updateFxAffector(&instant, 0.1f);
    EXPECT_EQ(Vec3(0, 0, 0), instant.position);

    auto* copy = static_cast<FxPathFollower*>(FxAffectorManager::Instance()->createAffector("PathFollower"));
    // This point must be gone after the copy: the source's two points replace the target's, where
    // appending would give three. The count is asserted first so that getPoint(1) is not reached
    // with too few points.
    copy->addPoint(Vec3(1, 1, 1));
    path->copyAttributesTo(copy);
    ASSERT_EQ(2, copy->getNumPoints());
    EXPECT_EQ(Vec3(10, 0, 0), copy->getPoint(1));
}

TEST_F(FxFlockingAffectorTest, AvoidanceAndMatchingKeepARadiusAndLeaveParticles)
{
    FxCollisionAvoidanceAffector* avoid = FxCollisionAvoidanceAffector::create();
    FxVelocityMatchingAffector* match = FxVelocityMatchingAffector::create();
    EXPECT_EQ(100.f, avoid->getRadius());
    avoid->setRadius(3.f);
    match->setRadius(4.f);
    FxParticle3D p;
    // Position and direction are both nonzero and differ on each axis, so a push, a reset or a
    // swap would show. Exact equality is right because the values should not be touched at all.
    p.position = Vec3(1, 2, 3);
    p.direction = Vec3(4, 5, 6);
    avoid->updateFxAffector(&p, 0.1f);
    match->updateFxAffector(&p, 0.1f);
    EXPECT_EQ(Vec3(1, 2, 3), p.position);
    EXPECT_EQ(Vec3(4, 5, 6), p.direction);
    auto* copy = static_cast<FxVelocityMatchingAffector*>(FxAffectorManager::Instance()->createAffector("VelocityMatching"));
    match->copyAttributesTo(copy);
    EXPECT_EQ(4.f, copy->getRadius());
}

} // namespace
