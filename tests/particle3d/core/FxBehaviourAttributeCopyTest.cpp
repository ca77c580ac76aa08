// copyAttributesTo on every behaviour type: what a behaviour is given, set
// away from its defaults, reads back the same from the copy; the slave's
// master particle stays with the source.

#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/core/FxBehaviour.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSlaveBehaviour.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// A table of cases, one per behaviour type, is run against one shared setup and one shared check.
// Each case brings a factory, a setup for its own type and a check for its own type; the shared
// lambdas cover what the base class holds. The slave's own check expects a difference between
// source and copy, where the shared check expects equal values.
class FxBehaviourAttributeCopyTest : public Particle3DFixture
{
};

std::vector<Particle3DCopyCase<FxBehaviour>> behaviourCases(Particle3DCalls* calls, FxParticle3D* master)
{
    return {
        // A behaviour with nothing but the base's.
        {"Counting", [calls] { return static_cast<FxBehaviour*>(CountingFxBehaviour::create(calls)); },
         [](FxBehaviour*) {}, [](FxBehaviour*, FxBehaviour*) {}},
        {"Slave", [] { return static_cast<FxBehaviour*>(FxSlaveBehaviour::create()); },
         [master](FxBehaviour* b) { particle3DAs<FxSlaveBehaviour>(b)->setMasterParticle(master); },
         [](FxBehaviour*, FxBehaviour* c) {
             EXPECT_EQ(nullptr, particle3DAs<FxSlaveBehaviour>(c)->getMasterParticle()) << "the master is copied";
         }},
    };
}

TEST_F(FxBehaviourAttributeCopyTest, EveryBehaviourTypeCopiesEverySettableAttribute)
{
    FxParticleSystem3D* system = FxParticleSystem3D::create();
    ASSERT_NE(nullptr, system);
    // The slave case keeps only this particle's address, so it has to live until the run below has
    // returned.
    FxParticle3D master;
    runParticle3DCopyCases<FxBehaviour>(
        behaviourCases(&calls, &master),
        [system](FxBehaviour* source) {
            source->setBehaviourType("Custom");
            source->setParticleSystem(system);
            // Three different factors, so a copy that mixed up the axes would not compare equal.
            source->notifyRescaled(Vec3(2, 3, 4));
        },
        [](FxBehaviour* source, FxBehaviour* copy) {
            EXPECT_EQ(source->getBehaviourType(), copy->getBehaviourType());
            EXPECT_EQ(source->getParticleSystem(), copy->getParticleSystem());
            expectParticle3DVec3(source->getBehaviourScale(), copy->getBehaviourScale(), "behaviour scale");
        });
}

} // namespace
