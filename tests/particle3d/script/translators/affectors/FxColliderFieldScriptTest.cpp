// Collider and force-field sections of particle scripts acting on the
// particles of a running technique: a particle rising from the origin
// bounces off a box, a sphere and a plane at the frame the script's shape
// predicts, and a force field moves it the same way on every run.

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/affectors/FxForceFieldAffector.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "tests/particle3d/Particle3DTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kite::FxParticle3D;
using kite::FxParticleSystem3D;
using kite::Vec3;

class FxColliderFieldScriptTest : public kite::test::Particle3DFixture
{
protected:
    // A running system from a script of one technique holding `body`, whose
    // technique emits a particle a frame at the origin, rising at 100 a
    // second.
    FxParticleSystem3D* run(const std::string& body)
    {
        const std::string path = _scratch.write("c" + std::to_string(_files++) + ".pu", "system s\n{\n  technique t\n  {\n" + body + "\n  }\n}\n");
        bool first = false;
        const kite::FxAbstractNodeList* nodes = kite::FxScriptCompiler::Instance()->compile(path, first);
        if (!nodes)
            return nullptr;
        FxParticleSystem3D* system = FxParticleSystem3D::create();
        kite::FxTranslateManager::Instance()->translateParticleSystem(system, nodes);
        technique = system->getChildrenCount() ? dynamic_cast<FxParticleSystem3D*>(system->getChildren().at(0)) : nullptr;
        if (!technique)
            return nullptr;
        kite::FxPositionEmitter* emitter = kite::FxPositionEmitter::create();
        emitter->addPosition(Vec3(0, 0, 0));
        emitter->setParticleDirection(Vec3(0, 1, 0));
        emitter->setDynAngle(new kite::FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new kite::FxDynamicAttributeFixed(100.f));
        emitter->setDynTotalTimeToLive(new kite::FxDynamicAttributeFixed(10.f));
        emitter->setDynEmissionRate(new kite::FxDynamicAttributeFixed(20.f));
        technique->addEmitter(emitter);
        onScheduler(technique);
        driven(system)->startParticleSystem();
        return system;
    }

    // The technique's first particle after `frames` frames of 0.05 s.
    FxParticle3D* particleAfter(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            scheduler->update(0.05f);
        const auto& live = technique->getParticlePool().getActiveDataList();
        // One particle a frame, the oldest first.
        EXPECT_EQ(size_t(frames), live.size());
        if (live.empty())
            return nullptr;
        return static_cast<FxParticle3D*>(live.front());
    }

    FxParticleSystem3D* technique = nullptr;
    kite::test::ScratchFolder _scratch {"/tmp/kite-fxcolliderscript-XXXXXX"};
    int _files = 0;
};

// The particle stands still in the frame it is emitted and then rises 5 a
// frame: it is at y = 5 (n - 2) before the motion of frame n.
TEST_F(FxColliderFieldScriptTest, ParticleBouncesOffTheScriptsShapeAtThePredictedFrame)
{
    struct Case
    {
        const char* section;
        int frames;
        Vec3 position;
        Vec3 direction;
        const char* what;
    };
    const Case cases[] = {
        // Box from y 35 to 45: at y 30 the next step enters; its bottom face
        // is nearest, so y turns, halved.
        {"affector BoxCollider roof\n{\n  position 0 40 0\n  box_collider_height 10\n  box_width 200\n  box_depth 200\n  bouncyness 0.5\n}",
         10, Vec3(0, 22.5f, 0), Vec3(0, -50, 0), "box"},
        // Sphere of radius 10 (9.999 scaled) about (0, 40, 0): the step from
        // y 30 to 35 goes in; reflected about the offset, full speed.
        {"affector SphereCollider ball\n{\n  sphere_collider_radius 10\n  position 0 40 0\n  collision_bouncyness 1\n}",
         10, Vec3(0, 15, 0), Vec3(0, -100, 0), "sphere"},
        // Plane y = 40 facing down, its normal given at any length and before
        // its position: the step from y 35 reaches it.
        {"affector PlaneCollider ceiling\n{\n  normal 0 -3 0\n  position 0 40 0\n  bouncyness 0.5\n}",
         10, Vec3(0, 30, 0), Vec3(0, -50, 0), "plane"},
        // Flow along the sphere: the particle is put back on its surface.
        {"affector SphereCollider ball\n{\n  radius 10\n  position 0 40 0\n  collision_type flow\n}",
         8, Vec3(0, 30.001f + 5.f, 0), Vec3(0, 100, 0), "sphere flow"},
        // Inner collision holds it inside a sphere about the origin.
        {"affector SphereCollider cage\n{\n  radius 20\n  inner_collision true\n}",
         5, Vec3(0, 10, 0), Vec3(0, -100, 0), "inner sphere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, run(c.section));
        ASSERT_EQ(1u, technique->getAffectors().size());
        FxParticle3D* particle = particleAfter(c.frames);
        ASSERT_NE(nullptr, particle);
        EXPECT_NEAR(c.position.x, particle->position.x, 1e-3f);
        EXPECT_NEAR(c.position.y, particle->position.y, 1e-3f);
        EXPECT_NEAR(c.position.z, particle->position.z, 1e-3f);
        EXPECT_NEAR(c.direction.x, particle->direction.x, 1e-3f);
        EXPECT_NEAR(c.direction.y, particle->direction.y, 1e-3f);
        EXPECT_NEAR(c.direction.z, particle->direction.z, 1e-3f);
    }
}

TEST_F(FxColliderFieldScriptTest, ForceFieldScriptMovesTheParticleTheSameWayEveryRun)
{
    const char* section = "affector ForceField swirl\n{\n  forcefield_type realtime\n  worldsize 200 200 200\n  force 300\n"
                          "  octaves 3\n  frequency 2\n  delta 0.05\n  ignore_negative_z true\n  movement 0 0 0\n}";
    std::vector<Vec3> runs;
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(nullptr, run(section));
        FxParticle3D* particle = particleAfter(12);
        ASSERT_NE(nullptr, particle);
        runs.push_back(particle->position);
    }
    EXPECT_EQ(runs[0], runs[1]);

    // The same field made in code, stepped frame by frame as the system does:
    // pushed from the frame of emission on, moved from the next.
    kite::FxForceFieldAffector* field = kite::FxForceFieldAffector::create();
    field->setWorldSize(Vec3(200, 200, 200));
    field->setScaleForce(300.f);
    field->setOctaves(3);
    field->setFrequency(2.0);
    field->setDelta(0.05f);
    field->setIgnoreNegativeZ(true);
    field->prepare();
    FxParticle3D expected;
    expected.direction = Vec3(0, 100, 0);
    for (int frame = 0; frame < 12; ++frame) {
        field->updateFxAffector(&expected, 0.05f);
        if (frame > 0)
            expected.position += expected.direction * 0.05f;
    }
    EXPECT_NEAR(expected.position.x, runs[0].x, 1e-3f);
    EXPECT_NEAR(expected.position.y, runs[0].y, 1e-3f);
    EXPECT_EQ(0.f, runs[0].z) << "no push on the ignored axis";
    EXPECT_GT(std::abs(runs[0].x), 0.01f) << "pushed off the straight line";
    EXPECT_NE(55.f, runs[0].y) << "and along it";
}

} // namespace
