// The 3D particle systems from Lua: create and its overloads, the set/get
// pairs, the misuse errors (wrong counts, arguments of the unregistered part
// classes, removeAffector's index, makeParticleLocal, copyAttributesTo), the
// pool and particle boxes (empty pool, boxes kept past their particle or
// system), and a script-loaded system in the scene drawn over frames whose
// particle changes colour and size.

#include "tests/scripting/lua/LuaBindingTestSupport.h"
#include "tests/ui/UITestKit.h"

#include "kite/particle3d/affectors/FxColorAffector.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"
#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

// Runs short Lua scripts against the bound 3D particle classes and compares the results as text,
// as C++ state or as pixels of the drawn frame. The fixture registers the ui and extension modules
// on the Lua state, publishes the scene as a Lua global and makes the test scripts findable by
// relative names such as fx/a.pu. A system loaded from a script is an outer node whose first
// child, the technique, owns the live particles. Drawing tests therefore add the outer system to
// the scene, start it, let frames pass, and then read the technique's pool.
class LuaParticle3DBindingsTest : public LuaBindingFixtureOn<UITestFixture>
{
protected:
    // The base set-up runs first because the Lua state and the scene used below are members of the
    // base fixture.
    void SetUp() override
    {
        LuaBindingFixtureOn<UITestFixture>::SetUp();
        // A failed ASSERT in the base set-up only leaves that function, so the failure has to be
        // asked for here before its members are used.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(1, register_ui_moudle(lua.state()));
        ASSERT_EQ(1, register_extension_module(lua.state()));
        setGlobal<Scene>("scene", scene, "kt.Scene");
        // Taken before the test directory is added, so that TearDown puts back a list without it.
        // FileUtils is a single shared instance, and a path left in it would be seen by tests that
        // run later.
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(KITE_TEST_DATA_DIR "/scripting/lua/particle3d/", true);
        // The scripts use this global wherever create takes a second argument. The data directory
        // is joined to the Lua text at compile time, as adjacent string literals.
        ASSERT_EQ("", lua.run("material = '" KITE_TEST_DATA_DIR "/particle3d/renders/materials/renders.material'"));
    }

    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        LuaBindingFixtureOn<UITestFixture>::TearDown();
    }

    // Lua's system `name` after the script gave it its technique: the
    // technique, also as the global "technique".
    FxParticleSystem3D* techniqueOf(const char* name)
    {
        // Lua lists start at 1, so this is the first child. The check is an EXPECT because ASSERT
        // returns without a value and can't be used in a function that returns a pointer; callers
        // test the pointer for null instead.
        EXPECT_EQ("", lua.run(std::string("technique = ") + name + ":getChildren()[1]"));
        return global<FxParticleSystem3D>("technique", "kt.FxParticleSystem3D");
    }

    // The search paths as they were before SetUp added the test directory.
    std::vector<std::string> _searchPaths;
};

TEST_F(LuaParticle3DBindingsTest, CreateLoadsAScriptOrMakesAnEmptySystem)
{
    // One system for each accepted form of create: no argument, a script name, and a script name
    // with a material path.
    ASSERT_EQ("", lua.run(R"(
        empty = kt.FxParticleSystem3D:create()
        loaded = kt.FxParticleSystem3D:create('fx/a.pu')
        withMaterial = kt.FxParticleSystem3D:create('fx/a.pu', material)
    )"));
    // A row holds a Lua expression and the text it must give, so joining numbers with spaces
    // checks several getters at once: a quota of 1 and a default width of 20 read "1 20". A script
    // name that can't be found gives nil and raises no error.
    expectValues({
        {"tolua.type(empty)", "kt.FxParticleSystem3D"},
        {"#empty:getChildren() .. ' ' .. empty:getAliveParticleCount() .. ' ' .. empty:getState()", "0 0 0"},
        {"#loaded:getChildren() .. ' ' .. loaded:getChildren()[1]:getName()", "1 t"},
        {"tolua.type(loaded:getChildren()[1])", "kt.FxParticleSystem3D"},
        {"loaded:getParentParticleSystem() == nil", "true"},
        {"loaded:getChildren()[1]:getParticleQuota() .. ' ' .. loaded:getChildren()[1]:getDefaultWidth()", "1 20"},
        {"#withMaterial:getChildren()", "1"},
        {"kt.FxParticleSystem3D:create('fx/none.pu') == nil", "true"},
        {"tolua.type(loaded:clone()) .. ' ' .. #loaded:clone():getChildren()", "kt.FxParticleSystem3D 1"},
        // The base class's table holds what the subclass inherits.
        {"type(kt.ParticleSystem3D.getParticlePool) .. ' ' .. type(kt.ParticlePool.getActiveDataList)", "function function"},
    });
    // The reported count leaves out the class that the colon passes as first argument. The call
    // with a dot passes nothing at all, so it reports 0 - 1 = -1. A single argument of the wrong
    // type, here a table, is reported as a wrong count as well, because it matches none of the
    // overloads.
    expectErrors({
        {"kt.FxParticleSystem3D:create('fx/a.pu', material, 3)",
         "kt.FxParticleSystem3D:create has wrong number of arguments: 3, was expecting 2"},
        {"kt.FxParticleSystem3D:create({})", "kt.FxParticleSystem3D:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.FxParticleSystem3D.create()", "kt.FxParticleSystem3D:create has wrong number of arguments: -1, was expecting 2"},
    });
}

TEST_F(LuaParticle3DBindingsTest, SettersReturnSelfAndGettersReadBack)
{
    // The chain works only if each setter returns the system it was called on, and comparing same
    // with s shows that the last one did too. The numbers differ from one another, such as 11, 12
    // and 13 for width, height and depth, so a getter that reads a neighbouring property shows up.
    ASSERT_EQ("", lua.run(R"(
        s = kt.FxParticleSystem3D:create()
        same = s:setMarkedForEmission(true):setEmittedEmitterQuota(7):setEmittedSystemQuota(3)
            :setDefaultWidth(11):setDefaultHeight(12):setDefaultDepth(13):setMaxVelocity(4.5)
            :setParticleSystemScaleVelocity(2):setMaterialName('m'):setKeepLocal(true):setEnabled(false)
            :setParticleQuota(9):setBlendFunc({src = 1, dst = 0})
    )"));
    // The rows share s, so they build on the values set above: the refused quotas of 100000 and 65
    // must read back as 9 and 3. New rows that change s belong after those that read the same
    // property.
    expectValues({
        {"same == s", "true"},
        {"s:isMarkedForEmission()", "true"},
        {"s:getEmittedEmitterQuota() .. ' ' .. s:getEmittedSystemQuota()", "7 3"},
        {"s:getDefaultWidth() .. ' ' .. s:getDefaultHeight() .. ' ' .. s:getDefaultDepth()", "11 12 13"},
        {"s:getMaxVelocity() .. ' ' .. s:getParticleSystemScaleVelocity()", "4.5 2"},
        {"s:getMaterialName()", "m"},
        {"tostring(s:isKeepLocal()) .. ' ' .. tostring(s:isEnabled())", "true false"},
        {"s:getParticleQuota() .. ' ' .. blendText(s:getBlendFunc())", "9 1 0"},
        // Quotas past their bounds leave the quota as it was.
        {"s:setParticleQuota(100000):getParticleQuota() .. ' ' .. s:setEmittedSystemQuota(65):getEmittedSystemQuota()", "9 3"},
        {"s:getDerivedScale().x .. ' ' .. s:getDerivedPosition().z", "1 0"},
        {"s:rotationOffset({x = 1, y = 2, z = 3}) == s", "true"},
        {"s:clearAllParticles():removeAllEmitter():removerAllObserver():removeAllListener() == s", "true"},
        {"s:copyAttributesTo(kt.FxParticleSystem3D:create()) == s", "true"},
        {"s:forceUpdate(0.1):getTimeElapsedSinceStart() >= 0", "true"},
        {"kt.FxParticleSystem3D:create():getParticlePool():getActiveDataList()[1] == nil", "true"},
        {"#s:getParticlePool():getActiveDataList()", "0"},
    });
}

TEST_F(LuaParticle3DBindingsTest, PartsOfUnregisteredClassesTakeOnlyNil)
{
    ASSERT_EQ("", lua.run("s = kt.FxParticleSystem3D:create()"));
    // With no class registered for these parts, nil is the one argument a script can pass. It is
    // accepted, returns the system and leaves it without particles.
    expectValues({
        {"s:setRender(nil):setEmitter(nil):addAffector(nil) == s", "true"},
        {"s:addEmitter(nil):addListener(nil):removeListener(nil):addBehaviourTemplate(nil):addObserver(nil) == s", "true"},
        {"s:forceEmission(nil, 3):getAliveParticleCount()", "0"},
    });
    // Each pair is a call and the end of the binding function's name. The arguments go through the
    // kinds of Lua value (table, number, string, boolean, objects of other bound classes), since
    // each must be turned away before it is taken for a part.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"s:setRender({})", "ParticleSystem3D_setRender"},
        {"s:setEmitter(1)", "ParticleSystem3D_setEmitter"},
        {"s:addAffector(s)", "ParticleSystem3D_addAffector"},
        {"s:addEmitter('e')", "FxParticleSystem3D_addEmitter"},
        {"s:addListener(scene)", "FxParticleSystem3D_addListener"},
        {"s:removeListener(true)", "FxParticleSystem3D_removeListener"},
        {"s:addBehaviourTemplate({})", "FxParticleSystem3D_addBehaviourTemplate"},
        {"s:addObserver(s)", "FxParticleSystem3D_addObserver"},
        {"s:forceEmission({}, 1)", "FxParticleSystem3D_forceEmission"},
        // copyAttributesTo empties its target: never nil nor the system itself.
        {"s:copyAttributesTo(nil)", "FxParticleSystem3D_copyAttributesTo"},
        {"s:copyAttributesTo(s)", "FxParticleSystem3D_copyAttributesTo"},
        // No Lua value is a single particle.
        {"s:makeParticleLocal(nil)", "FxParticleSystem3D_makeParticleLocal"},
        {"s:makeParticleLocal(s:getParticlePool())", "FxParticleSystem3D_makeParticleLocal"},
    };
    std::vector<LuaErrorCase> errors;
    // Puts the shared text around the name, so "ParticleSystem3D_setRender" becomes "invalid
    // arguments in function 'lua_kite_extension_ParticleSystem3D_setRender'".
    for (const auto& call : calls)
        errors.push_back({call.first, "invalid arguments in function 'lua_kite_extension_" + call.second + "'"});
    // Count errors of methods end in a space and a newline, which belong to the expected text.
    errors.push_back({"s:makeParticleLocal()",
                      "kt.FxParticleSystem3D:makeParticleLocal has wrong number of arguments: 0, was expecting 1 \n"});
    errors.push_back({"s:forceEmission(nil)",
                      "kt.FxParticleSystem3D:forceEmission has wrong number of arguments: 1, was expecting 2 \n"});
    // The message names the class that binds the method, so an inherited method called on s is
    // reported under kt.ParticleSystem3D.
    errors.push_back({"s:getParticlePool(1)",
                      "kt.ParticleSystem3D:getParticlePool has wrong number of arguments: 1, was expecting 0 \n"});
    // The script calls getActiveDataList, but the message says getActiveParticleList. The two
    // names differ on purpose in this row and in the one for a wrong self.
    errors.push_back({"s:getParticlePool():getActiveDataList(1)",
                      "kt.ParticlePool:getActiveParticleList has wrong number of arguments: 1, was expecting 0 \n"});
    // Calling through the class table with a dot lets the script choose self, here an object of an
    // unrelated class.
    errors.push_back({"kt.ParticleSystem3D.getState(scene)", "invalid self in function 'kt.ParticleSystem3D:getState'"});
    errors.push_back({"kt.ParticleSystem3D.getParticlePool(scene)",
                      "invalid self in function 'kt.ParticleSystem3D:getParticlePool'"});
    errors.push_back({"kt.ParticlePool.getActiveDataList(s)",
                      "invalid self in function 'kt.ParticlePool:getActiveParticleList'"});
    expectErrors(errors);
}

TEST_F(LuaParticle3DBindingsTest, RemoveAffectorTakesOnlyTheIndexOfAnAffector)
{
    ASSERT_EQ("", lua.run("s = kt.FxParticleSystem3D:create()"));
    // The affectors have to be added from C++, because the binding refuses any affector other than
    // nil.
    auto* system = global<FxParticleSystem3D>("s", "kt.FxParticleSystem3D");
    ASSERT_NE(nullptr, system);
    FxColorAffector* colour = FxColorAffector::create();
    FxScaleAffector* scale = FxScaleAffector::create();
    // The order matters below: colour gets index 0 and scale index 1.
    system->addAffector(colour);
    system->addAffector(scale);

    std::vector<LuaErrorCase> errors;
    // With two affectors only 0 and 1 are valid. The list covers one below, one past the end, a
    // fraction, a number too large for an index, NaN (0/0) and values that are no number.
    for (const char* index : {"-1", "2", "0.5", "1e300", "0/0", "'x'", "nil", "{}"})
        errors.push_back({std::string("s:removeAffector(") + index + ")",
                          "invalid arguments in function 'lua_kite_extension_ParticleSystem3D_removeAffector'"});
    errors.push_back({"s:removeAffector()",
                      "kt.ParticleSystem3D:removeAffector has wrong number of arguments: 0, was expecting 1 \n"});
    expectErrors(errors);
    // None of the refused calls may have removed anything.
    ASSERT_EQ(2u, system->getAffectors().size());

    // A string that reads as a number counts as one, as is usual in Lua. Removing index 0 takes
    // out colour and moves scale from 1 to 0.
    EXPECT_EQ("true", lua.eval("s:removeAffector('0') == s"));
    ASSERT_EQ(1u, system->getAffectors().size());
    EXPECT_EQ(scale, system->getAffectors()[0]);
    // The first call removes the last affector, so removeAllAffector runs on an empty list and
    // must still return the system.
    EXPECT_EQ("true", lua.eval("s:removeAffector(0):removeAllAffector() == s"));
    EXPECT_TRUE(system->getAffectors().empty());
}

TEST_F(LuaParticle3DBindingsTest, PoolAndParticleBoxesCountOnlyWhileTheirSystemAndParticleLive)
{
    ASSERT_EQ("", lua.run(R"(
        sys = kt.FxParticleSystem3D:create('fx/a.pu')
        sys:setPosition3D({x = 128, y = 128, z = 0})
        scene:addChild(sys)
    )"));
    FxParticleSystem3D* technique = techniqueOf("sys");
    ASSERT_NE(nullptr, technique);
    ASSERT_EQ("", lua.run("sys:startParticleSystem()"));
    frames(2);
    // These globals outlive the steps below: pool is the same box until the end of the test, while
    // p is replaced once after the restart.
    ASSERT_EQ("", lua.run(R"(
        pool = technique:getParticlePool()
        particles = pool:getActiveDataList()
        p = particles[1]
    )"));
    // The outer system's own pool stays empty, as the particle belongs to the technique.
    expectValues({
        {"#particles .. ' ' .. tolua.type(pool) .. ' ' .. tolua.type(p)", "1 kt.ParticlePool kt.Particle3D"},
        {"#sys:getParticlePool():getActiveDataList()", "0"},
        {"p:getWidth() > 0 and p:getHeight() > 0", "true"},
        {"p:getColor().w", "1"},
    });

    // A particle that went back to the free list is not read.
    ASSERT_EQ("", lua.run("technique:clearAllParticles()"));
    // The pool box taken before the clearing is still good, since its system lives. Only the
    // particle box has lost what it stood for.
    expectValues({{"#pool:getActiveDataList()", "0"}});
    expectErrors({
        {"p:getWidth()", "invalid self in function 'kt.Particle3D:getWidth'"},
        {"p:getPosition()", "invalid self in function 'kt.Particle3D:getPosition'"},
    });
    // Starting again gives the same pool a live particle, so the next step begins with two boxes
    // that work.
    ASSERT_EQ("", lua.run("sys:startParticleSystem()"));
    frames(2);
    ASSERT_EQ("", lua.run("p = pool:getActiveDataList()[1]"));
    EXPECT_EQ("true", lua.eval("p:getHeight() > 0"));

    // The system leaves the scene and is destroyed: its pool and particle
    // boxes stay with the script and are refused.
    ASSERT_EQ("", lua.run("sys:removeFromParent() sys = nil technique = nil collectgarbage()"));
    // Dropping the script's references isn't enough while the autorelease pool may still hold
    // some, so it is drained before the checks. The C++ pointer technique dangles from here on and
    // must not be used.
    drainPool();
    frames(1);
    ASSERT_EQ("", lua.run("collectgarbage()"));
    expectErrors({
        {"pool:getActiveDataList()", "invalid self in function 'kt.ParticlePool:getActiveParticleList'"},
        {"p:getColor()", "invalid self in function 'kt.Particle3D:getColor'"},
        {"p:getHeight()", "invalid self in function 'kt.Particle3D:getHeight'"},
    });
    // A new system (which may reuse the freed memory) does not revive them.
    ASSERT_EQ("", lua.run(R"(
        again = kt.FxParticleSystem3D:create('fx/a.pu')
        scene:addChild(again)
    )"));
    // This also points the Lua global technique at the new system, which the last check relies on.
    FxParticleSystem3D* next = techniqueOf("again");
    ASSERT_NE(nullptr, next);
    ASSERT_EQ("", lua.run("again:startParticleSystem()"));
    frames(2);
    expectErrors({
        {"pool:getActiveDataList()", "invalid self in function 'kt.ParticlePool:getActiveParticleList'"},
        {"p:getWidth()", "invalid self in function 'kt.Particle3D:getWidth'"},
    });
    // Shows that the new system really has a live particle; without one, the refusals above would
    // say little about reused memory.
    EXPECT_EQ("1", lua.eval("technique:getAliveParticleCount()"));
}

TEST_F(LuaParticle3DBindingsTest, AScriptLoadedSystemDrawsAParticleThatChangesColourAndSize)
{
    ASSERT_EQ("", lua.run(R"(
        fx = kt.FxParticleSystem3D:create('fx/a.pu')
        fx:setPosition3D({x = 128, y = 128, z = 0})
        scene:addChild(fx)
    )"));
    FxParticleSystem3D* technique = techniqueOf("fx");
    ASSERT_NE(nullptr, technique);
    // The script's box emitter and its colour and scale affectors.
    EXPECT_EQ(1u, technique->getEmitters().size());
    EXPECT_EQ(2u, technique->getAffectors().size());
    ASSERT_EQ("", lua.run("fx:startParticleSystem()"));
    frames(3);
    ASSERT_EQ("1", lua.eval("technique:getAliveParticleCount()"));
    // The box is kept over the later frames, so both measurements are of the same particle.
    ASSERT_EQ("", lua.run("first = technique:getParticlePool():getActiveDataList()[1]"));
    // Kept as text because it is pasted into a later Lua expression: a width of 20 gives
    // "first:getWidth() > 2 * 20".
    const std::string firstWidth = lua.eval("first:getWidth()");
    const auto earlyCentre = pixelAt(Vec2(128, 128));
    // This point lies 152 - 128 = 24 to the right of the emitter. A particle centred there and 20
    // wide reaches only 10 and misses it, while one 60 wide reaches 30 and covers it.
    const auto earlyAside = pixelAt(Vec2(152, 128));
    EXPECT_GT(earlyCentre[0], 150) << "a red particle";
    EXPECT_LT(earlyCentre[2], 100);
    // The sum of the three channels must be nearly black, so a particle of whatever colour would
    // be noticed here.
    EXPECT_LT(earlyAside[0] + earlyAside[1] + earlyAside[2], 30) << "still small";

    // 1.5 s later: bluer and about three times as large.
    frames(90);
    // The 90 frames stand for 1.5 seconds, 60 to the second. The particle must outlive them, or
    // the reads through first would be refused.
    ASSERT_EQ("1", lua.eval("technique:getAliveParticleCount()"));
    // Asks for more than double where about triple is expected, which leaves room for small
    // differences in timing.
    EXPECT_EQ("true", lua.eval("first:getWidth() > 2 * " + firstWidth));
    EXPECT_EQ("true", lua.eval("first:getColor().z > first:getColor().x"));
    const auto lateCentre = pixelAt(Vec2(128, 128));
    const auto lateAside = pixelAt(Vec2(152, 128));
    EXPECT_GT(lateCentre[2], lateCentre[0]) << "turned blue";
    // The floor rules out a nearly black pixel in which blue beats red by a step or two.
    EXPECT_GT(lateCentre[2], 100);
    EXPECT_GT(lateAside[2], 100) << "grown past the point beside it";
}

} // namespace
} // namespace test
} // namespace kite
