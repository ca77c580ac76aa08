// Observers and handlers from particle scripts at work, frame by frame: they
// stop the loaded system, freeze, expire and scale particles and switch named
// parts; handlers that take their own system or observer away leave nothing
// dangling behind.

#include "kite/particle3d/script/translators/events/FxObserverTranslator.h"

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/particle3d/events/FxEventHandler.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/events/FxObserver.h"
#include "kite/particle3d/emitters/FxPointEmitter.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "tests/particle3d/Particle3DTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Runs an action on the observer's system at every event.
class FxObserverScriptAction : public FxEventHandler
{
public:
    // The handler comes back autoreleased. A caller that wants to read calls after the pool has
    // been cleared or the observer has gone must retain it first.
    static FxObserverScriptAction* create(std::function<void(FxParticleSystem3D*)> action)
    {
        auto* handler = new (std::nothrow) FxObserverScriptAction(std::move(action));
        handler->autorelease();
        return handler;
    }
    // The particle and the frame time are ignored, since the actions concern the system alone.
    void handle(FxSystemContext* system, FxParticle3D*, float) override
    {
        // Counted before the action runs, because the action may take away the observer that holds
        // this handler.
        ++calls;
        // The cast is unchecked. It holds because the handler is put on an observer of an
        // FxParticleSystem3D technique.
        _action(static_cast<FxParticleSystem3D*>(system));
    }
    int calls = 0;

private:
    // Private, so that a handler comes from create and is under reference counting from the start.
    explicit FxObserverScriptAction(std::function<void(FxParticleSystem3D*)> action)
        : _action(std::move(action))
    {}
    std::function<void(FxParticleSystem3D*)> _action;
};

// Takes a script the whole way: written to a file, compiled, translated into a system and then
// stepped in frames of fixed length. Tests that step with frames() wrap the loaded system in
// driven(); those that must choose which technique runs, and when, call update themselves.
class FxObserverScriptTest : public Particle3DFixture
{
protected:
    // The system of a script, with its techniques on the test's scheduler.
    FxParticleSystem3D* load(const std::string& text)
    {
        // A new file name for each script, because the compiler caches its trees by name.
        const std::string path = _scratch.write("s" + std::to_string(_files++) + ".pu", text);
        bool first = false;
        const FxAbstractNodeList* nodes = FxScriptCompiler::Instance()->compile(path, first);
        FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
        FxTranslateManager::Instance()->translateParticleSystem(system, nodes);
        // The techniques are children that appear during translation, so they can't be put on the
        // scheduler before this point.
        for (Node* child : system->getChildren())
            onScheduler(child);
        return system;
    }


    // An emitter section "dots" that sends `rate` particles a second up at
    // 10 units a second, living 10 s.
    static std::string dots(const char* rate)
    {
        // With an angle of 0 nothing spreads, so height follows from age: 10 units a second is 1
        // unit in a frame of 0.1 s. The rate goes into the script as text, and "0" gives an
        // emitter whose particles come only when a test forces them.
        return std::string("        emitter Point dots\n        {\n            emission_rate ") + rate
            + "\n            angle 0\n            direction 0 1 0\n            velocity 10\n"
              "            time_to_live 10\n        }\n";
    }

    static std::vector<FxParticle3D*> alive(FxParticleSystem3D* system)
    {
        // The list is a copy, but the particles still belong to the pool, so the pointers are good
        // for as long as those particles stay alive.
        std::vector<FxParticle3D*> list;
        for (Particle3D* p : system->getParticlePool().getActiveDataList())
            list.push_back(static_cast<FxParticle3D*>(p));
        return list;
    }

    void frames(int count)
    {
        // The fixed step lets tests count time in frames: frames(2) is 0.2 s.
        for (int i = 0; i < count; ++i)
            scheduler->update(0.1f);
    }

private:
    ScratchFolder _scratch {"/tmp/kite-fxobscript-XXXXXX"};
    int _files = 0;
};

// The observer's limit of 0.25 s lies between the checks at 0.2 s and 0.4 s, so the stop falls in
// the third frame.
TEST_F(FxObserverScriptTest, StopSystemStopsTheLoadedSystemAndItsParticlesLiveOn)
{
    FxParticleSystem3D* system = driven(load(R"(system stopper
{
    technique fire
    {
)" + dots("10") + R"(
        observer OnTime late
        {
            since_start_system true
            on_time greater_than 0.25
            handler DoStopSystem
            {
            }
        }
    }
}
)"));
    FxParticleSystem3D* fire = techniqueNamed(system, "fire");
    ASSERT_NE(nullptr, fire);
    system->startParticleSystem();
    frames(2);
    EXPECT_TRUE(system->getState() == ParticleSystem3D::State::Running);
    frames(2);
    EXPECT_TRUE(system->getState() == ParticleSystem3D::State::Stopped);
    // The handler sits in the technique, yet both the loaded system and the technique have to end
    // up stopped.
    EXPECT_TRUE(fire->getState() == ParticleSystem3D::State::Stopped);
    const int count = fire->getAliveParticleCount();
    // Without this the comparison below would also pass with no particles at all.
    EXPECT_GT(count, 0);
    frames(4);
    // The particles live 10 s, so none runs out during these four frames. An equal count means
    // that nothing was emitted and nothing was removed.
    EXPECT_EQ(count, fire->getAliveParticleCount());
}

// Four techniques run side by side, each with one observer and two forced particles, so that the
// handlers can't affect one another. The later numbers depend on how many frames have passed since
// the emission: 3, then 8, then 38.
TEST_F(FxObserverScriptTest, FreezeExpireAndScaleHandlersActOnTheObservedParticles)
{
    FxParticleSystem3D* system = driven(load(R"(system handlers
{
    technique frozen
    {
)" + dots("0") + R"(
        observer OnTime
        {
            on_time greater_than 0.15
            handler DoFreeze
            {
            }
        }
    }
    technique expiring
    {
)" + dots("0") + R"(
        observer OnPosition
        {
            position_y greater_than 2.5
            handler DoExpire
            {
            }
        }
    }
    technique shortened
    {
)" + dots("0") + R"(
        observer OnTime
        {
            handler DoScale
            {
                scale_fraction 2
            }
        }
    }
    technique faster
    {
)" + dots("0") + R"(
        observer OnVelocity
        {
            velocity_threshold less_than 100
            handler DoScale
            {
                scale_type st_velocity
                scale_fraction 1
            }
        }
    }
}
)"));
    const char* names[] = {"frozen", "expiring", "shortened", "faster"};
    for (const char* name : names)
        ASSERT_NE(nullptr, techniqueNamed(system, name)) << name;
    system->startParticleSystem();
    frames(1);
    // Forced after a first frame, when the started techniques have run once and have their pools.
    for (const char* name : names)
        techniqueNamed(system, name)->forceEmission(techniqueNamed(system, name)->getEmitter("dots"), 2);
    frames(3);

    std::vector<FxParticle3D*> still = alive(techniqueNamed(system, "frozen"));
    ASSERT_EQ(2u, still.size());
    EXPECT_TRUE(still[0]->frozen);
    const float y = still[0]->position.y;
    frames(5);
    // Compared exactly, because a frozen particle must not move at all. Moving freely, it would
    // have risen by about 5 units in these five frames.
    EXPECT_EQ(y, still[0]->position.y);

    // At 1 unit a frame the particles are about 3 units up after three frames, past the limit of
    // 2.5.
    EXPECT_EQ(0, techniqueNamed(system, "expiring")->getAliveParticleCount()) << "expired once above 2.5";

    std::vector<FxParticle3D*> shorter = alive(techniqueNamed(system, "shortened"));
    ASSERT_EQ(2u, shorter.size());
    // Eight frames have passed since the emission. Each takes 0.1 s off for age, and seven of them
    // also cut a fraction of 2 * 0.1 = 0.2. That runs from 10 to 9.9, then seven times t * 0.8 -
    // 0.1: 7.82, 6.156, 4.825, 3.760, 2.908, 2.226, 1.681. One cut more or less would miss the
    // tolerance.
    EXPECT_NEAR(1.681f, shorter[0]->timeToLive, 1e-2f) << "10 s, cut by a fifth in each of 7 frames";

    // Sped up by a tenth a frame while slower than 100.
    frames(30);
    std::vector<FxParticle3D*> fast = alive(techniqueNamed(system, "faster"));
    ASSERT_EQ(2u, fast.size());
    // From 10, 24 steps of a tenth give about 98.5 and the 25th about 108.3, after which the
    // observer no longer matches. As the last step starts below 100, the result must stay below
    // 110.
    EXPECT_GE(fast[0]->direction.length(), 100.f);
    EXPECT_LT(fast[0]->direction.length(), 110.f);
}

// The handlers look for a part by kind and name. The last one asks for an affector called dots,
// which exists only as an emitter, and must leave everything alone just like the two with unknown
// names.
TEST_F(FxObserverScriptTest, EnableComponentSwitchesNamedPartsAndIgnoresMissingOnes)
{
    FxParticleSystem3D* system = driven(load(R"(system switches
{
    technique watcher
    {
)" + dots("10") + R"(
        observer OnTime
        {
            since_start_system true
            on_time greater_than 0.25
            handler DoEnableComponent
            {
                enable_component emitter_component dots false
            }
            handler DoEnableComponent
            {
                enable_component affector_component wind false
            }
            handler DoEnableComponent
            {
                enable_component observer_component nowhere false
            }
            handler DoEnableComponent
            {
                enable_component technique_component nosuch false
            }
            handler DoEnableComponent
            {
                enable_component affector_component dots false
            }
        }
    }
    technique other
    {
)" + dots("10") + R"(
    }
}
)"));
    FxParticleSystem3D* watcher = techniqueNamed(system, "watcher");
    FxParticleSystem3D* other = techniqueNamed(system, "other");
    ASSERT_NE(nullptr, watcher);
    ASSERT_NE(nullptr, other);
    FxEmitter* dots = watcher->getEmitter("dots");
    FxEmitter* otherDots = other->getEmitter("dots");
    ASSERT_NE(nullptr, dots);
    ASSERT_NE(nullptr, otherDots);
    // Added in code and not in the script, because the test needs its update count. It sits in the
    // sibling technique to show that the search goes beyond the observer's own technique.
    CountingFxAffector* wind = CountingFxAffector::create(&calls);
    wind->setName("wind");
    other->addAffector(wind);
    system->startParticleSystem();
    frames(5);
    EXPECT_FALSE(dots->isEnabled());
    EXPECT_FALSE(wind->isEnabled());
    // The sibling's emitter has the same name but stays on: the handler switches the one in its
    // own technique.
    EXPECT_TRUE(otherDots->isEnabled());
    EXPECT_TRUE(watcher->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    // Both counts are taken after the switch at about 0.3 s, so whatever changes from here on
    // comes from a part that is still running.
    const int emitted = watcher->getAliveParticleCount();
    const int updates = calls.affectorUpdates;
    EXPECT_GT(emitted, 0);
    frames(3);
    EXPECT_EQ(emitted, watcher->getAliveParticleCount()) << "its emitter is off";
    EXPECT_EQ(updates, calls.affectorUpdates) << "the sibling's affector is off";
    // The sibling goes on emitting, which shows that the frames really ran while the other counts
    // stood still.
    EXPECT_GT(other->getAliveParticleCount(), emitted);
}

// An emission event comes in the middle of the technique's own update, so the action removes
// objects that the running code is still working with.
TEST_F(FxObserverScriptTest, HandlersThatTakeTheirTechniqueObserverOrSystemAwayLeaveNothingDangling)
{
    // The second observer waits for the same event, so there is work left in the frame after the
    // first one's action has pulled things away.
    const std::string script = R"(system gone
{
    technique fire
    {
)" + dots("10") + R"(
        observer OnEmission first
        {
            handler DoFreeze
            {
            }
        }
        observer OnEmission second
        {
            handler DoScale
            {
            }
        }
    }
    technique smoke
    {
    }
}
)";
    struct Case
    {
        // Serves both as the trace text and as the key for the checks below, so changing a label
        // here means changing the comparisons too.
        const char* what;
        std::function<void(FxParticleSystem3D*)> action;
    };
    const Case cases[] = {
        {"the technique", [](FxParticleSystem3D* technique) { technique->removeFromParent(); }},
        {"every observer", [](FxParticleSystem3D* technique) { technique->removerAllObserver(); }},
        {"the system", [](FxParticleSystem3D* technique) { technique->getParentParticleSystem()->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* holder = Node::create();
        // Retained because the pool is cleared during the row. The holder is the root that keeps
        // the system alive, and it gives the system a parent to be removed from.
        holder->retain();
        FxParticleSystem3D* system = load(script);
        holder->addChild(system);
        FxParticleSystem3D* fire = techniqueNamed(system, "fire");
        ASSERT_NE(nullptr, fire);
        FxObserverScriptAction* action = FxObserverScriptAction::create(c.action);
        // The observer that owns this handler may be destroyed by it, and calls is read
        // afterwards.
        action->retain();
        fire->getObserver("first")->addEventHandler(action);
        system->startParticleSystem();
        // Only the holder and the system keep what the script made.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // A technique taken away goes at the end of its frame.
        const bool keepsTechnique = std::string(c.what) == "every observer";
        // A technique that stays runs three frames, to show that the action isn't called again.
        // One that is taken away gets a single frame, since the pointer must not be used after it.
        for (int frame = 0; frame < (keepsTechnique ? 3 : 1); ++frame)
            fire->update(0.1f);
        EXPECT_EQ(1, action->calls) << "acted once, then the observer is no more";
        if (keepsTechnique) {
            EXPECT_EQ(nullptr, fire->getObserver("first"));
            EXPECT_EQ(nullptr, fire->getObserver("second"));
            // Losing its observers must not keep the technique from emitting.
            EXPECT_GT(fire->getAliveParticleCount(), 0);
        } else if (std::string(c.what) == "the technique") {
            EXPECT_EQ(nullptr, techniqueNamed(system, "fire"));
            EXPECT_NE(nullptr, techniqueNamed(system, "smoke"));
        } else {
            // Asked of the holder, because the system itself may already be destroyed.
            EXPECT_EQ(0, holder->getChildrenCount());
        }
        action->release();
        holder->release();
    }
}

// A placement handler finds its emitter by name in another technique. This test takes that emitter
// away between two events and later puts a new one of the same name in its place.
TEST_F(FxObserverScriptTest, PlacementForgetsAnEmitterThatLeftItsSystemAndFindsTheNextOne)
{
    Node* holder = Node::create();
    holder->retain();
    FxParticleSystem3D* system = load(R"(system placing
{
    technique source
    {
        emitter Point sparks
        {
            emission_rate 0
        }
    }
    technique t
    {
)" + dots("10") + R"(
        observer OnEmission
        {
            handler DoPlacementParticle
            {
                force_emitter sparks
            }
        }
    }
}
)");
    holder->addChild(system);
    FxParticleSystem3D* source = techniqueNamed(system, "source");
    FxParticleSystem3D* t = techniqueNamed(system, "t");
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, t);
    system->startParticleSystem();
    // From here on the holder alone keeps the tree. Otherwise the pool would keep the emitter
    // removed below alive, and a stale pointer to it would go unnoticed.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The source first, so that its pools are there for the first dot.
    auto frame = [&] {
        source->update(0.1f);
        t->update(0.1f);
    };
    frame();
    frame();
    // The source emits nothing by itself, so whatever lives there was placed by the handler.
    const int placed = source->getAliveParticleCount();
    EXPECT_GT(placed, 0);
    EXPECT_EQ(t->getAliveParticleCount(), placed) << "one spark for each dot";
    // A handler still holding on to the emitter it found earlier would now reach into freed
    // memory.
    source->removeAllEmitter();
    frame();
    EXPECT_EQ(placed, source->getAliveParticleCount()) << "no emitter of that name any more";
    FxPointEmitter* again = FxPointEmitter::create();
    again->setName("sparks");
    // A rate of 0 again, so that the one extra spark can come only from the handler.
    again->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
    source->addEmitter(again);
    frame();
    EXPECT_EQ(placed + 1, source->getAliveParticleCount());
    holder->release();
}

// Negative, infinite, not-a-number and huge values have to pass through the observers and handlers
// without a crash or an endless loop. The expectations are loose because surviving ten frames is
// the point.
TEST_F(FxObserverScriptTest, HostileValuesRunWithoutHarm)
{
    FxParticleSystem3D* system = driven(load(R"(system hostile
{
    technique t
    {
        visual_particle_quota 50
)" + dots("1000") + R"(
        observer OnTime
        {
            observe_interval -1
            on_time greater_than -1
            handler DoScale
            {
                scale_type velocity
                scale_fraction 1e30
            }
            handler DoPlacementParticle
            {
                force_emitter dots
                number_of_particles 4294967295
            }
        }
        observer OnVelocity
        {
            observe_interval nan
            velocity_threshold greater_than -inf
            handler DoEnableComponent
            {
                enable_component technique_component t false
            }
        }
        observer OnEventFlag
        {
            event_flag 4294967295
            handler DoScale
            {
                scale_fraction -1e30
            }
            handler DoEnableComponent
            {
                enable_component observer_component
                {
                }
            }
            handler DoStopSystem
            {
            }
        }
    }
}
)"));
    FxParticleSystem3D* t = techniqueNamed(system, "t");
    ASSERT_NE(nullptr, t);
    system->startParticleSystem();
    frames(10);
    // At 1000 a second the emitter alone asks for 100 particles a frame, and the placement handler
    // for 4294967295, the largest 32-bit value. The quota of 50 must hold against both.
    EXPECT_LE(t->getAliveParticleCount(), 50);
    EXPECT_GT(t->getAliveParticleCount(), 0);
    // The stop handler is the last one in the script, behind handlers with unusable values, and it
    // still has to do its work.
    EXPECT_TRUE(system->getState() == ParticleSystem3D::State::Stopped);
}

} // namespace
