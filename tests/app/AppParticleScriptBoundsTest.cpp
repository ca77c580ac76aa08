// kite-app running particle scripts that ask the engine for more than it
// gives: techniques that carry techniques, a technique carried by the one it
// follows, an observer whose handler places a particle for every particle it
// sees, ribbons of tiny segments on fast particles, and a flock steered on
// long frames. Each loads, runs its frames and ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/particle3d/FxParticleSystem3D.h"
#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

// Runs main.lua with the script at fx/scripts/x.pu for frames frames,
// within timeoutMs.
AppRun boundsRun(const std::string& script, const std::string& mainLua, int frames, int timeoutMs = 60000)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("fx/scripts/x.pu", script);
    bundle.write("src/start/main.lua", R"(
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
local fx = kt.FxParticleSystem3D:create('fx/scripts/x.pu')
scene:addChild(fx)
fx:startParticleSystem()
-- The techniques hold the particles, and count what their particles carry
-- (a ribbon's plain node sits beside them).
local function alive()
    local count = 0
    for _, technique in ipairs(fx:getChildren()) do
        if technique.getAliveParticleCount then count = count + technique:getAliveParticleCount() end
    end
    return count
end
)" + mainLua);
    AppRun run;
    AppProcess process;
    if (!process.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames",
                        std::to_string(frames), "--fixed-dt"}))
        return run;
    run.status = process.finish(timeoutMs);
    run.out = process.out();
    run.err = process.err();
    run.lines = process.outLines();
    return run;
}

// The number after the text on the first line holding it, or -1.
long boundsNumberAfter(const AppRun& run, const std::string& text)
{
    const int line = lineIndex(run.lines, text);
    return line < 0 ? -1 : std::stol(run.lines[line].substr(run.lines[line].find(text) + text.size()));
}

// An emitter that fills its pool in the first frames and keeps it full.
std::string boundsEmitter(const std::string& emits)
{
    return "        emitter Point\n        {\n            emission_rate 1000000\n            time_to_live 100\n"
        + (emits.empty() ? std::string() : "            emits technique_particle " + emits + "\n") + "        }\n";
}

} // namespace

TEST(AppParticleScriptBounds, AWholeSystemHoldsABoundedNumberOfParticles)
{
    // Every pool full after three frames: the live particles are all the
    // system made.
    std::string chain = "system chain\n{\n";
    for (const char* technique : {"a", "b"})
        chain += std::string("    technique ") + technique + "\n    {\n        emitted_technique_quota 64\n"
            + boundsEmitter(technique == std::string("a") ? "b" : "c") + "    }\n";
    chain += "    technique c\n    {\n        visual_particle_quota 100\n" + boundsEmitter("") + "    }\n}\n";
    std::string siblings = "system siblings\n{\n";
    for (int i = 0; i < 5; ++i)
        siblings += "    technique t" + std::to_string(i) + "\n    {\n        visual_particle_quota 16384\n"
            + boundsEmitter("") + "    }\n";
    siblings += "}\n";

    const struct
    {
        const char* name;
        std::string script;
        long asked; // what the quotas ask for, all kinds together
    } cases[] = {
        {"techniques carrying techniques", chain, 64 + 64 * 64 + 64 * 64 * 100},
        {"sibling techniques", siblings, 5 * 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun run = boundsRun(c.script, R"(
local frames = 0
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 then release_print('alive ' .. alive()) end
end, 0, false)
)",
                               5);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        const long alive = boundsNumberAfter(run, "[LUA-print] alive ");
        EXPECT_GT(alive, 0) << run.out;
        EXPECT_LE(alive, static_cast<long>(FxParticleSystem3D::MAX_SYSTEM_PARTICLES)) << "asked for " << c.asked;
    }
}

TEST(AppParticleScriptBounds, ATechniqueCarriedByTheOneItFollowsDoesNotKeepIt)
{
    // Technique b rides on a's particles and follows a: through a slave
    // emitter, or a handler that places particles with a's emitter. Once the
    // system is gone, a is held by the script alone.
    const char* const carriedFollowers[] = {
        "        emitter Slave\n        {\n            master_technique_name a\n        }\n",
        "        emitter Point f\n        {\n            emission_rate 100\n            time_to_live 100\n        }\n"
        "        observer OnEmission\n        {\n            handler DoPlacementParticle\n            {\n"
        "                force_emitter e\n            }\n        }\n",
    };
    for (const char* follower : carriedFollowers) {
        SCOPED_TRACE(follower);
        const std::string script = std::string("system carried\n{\n    technique a\n    {\n        emitter Point e\n"
                                               "        {\n            emission_rate 100\n            time_to_live 100\n"
                                               "            emits technique_particle b\n        }\n    }\n"
                                               "    technique b\n    {\n")
            + follower + "    }\n}\n";
        AppRun run = boundsRun(script, R"(
local a = fx:getChildren()[1]
local frames = 0
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 then
        release_print('carried ' .. alive())
        a:retain()
        scene:removeChild(fx)
        fx = nil
    elseif frames == 5 then
        release_print('held ' .. a:getReferenceCount())
        a:release()
    end
end, 0, false)
)",
                               7);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_GT(boundsNumberAfter(run, "[LUA-print] carried "), 0) << run.out;
        EXPECT_EQ(1, boundsNumberAfter(run, "[LUA-print] held ")) << run.out;
    }
}

TEST(AppParticleScriptBounds, AHandlerPlacingAParticleForEveryParticleEndsTheFrame)
{
    // Each placed particle expires at once and is seen emitted, so it would
    // be answered again within the same walk.
    const std::string script = "system endless\n{\n    technique t\n    {\n        emitter Point e\n        {\n"
                               "            emission_rate 100\n            time_to_live 0\n        }\n"
                               "        observer OnEmission\n        {\n            handler DoPlacementParticle\n"
                               "            {\n                force_emitter e\n            }\n        }\n    }\n}\n";
    AppRun run = boundsRun(script, R"(
local frames = 0
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 10 then release_print('frames ' .. frames) end
end, 0, false)
)",
                           12, 20000);
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ(10, boundsNumberAfter(run, "[LUA-print] frames ")) << run.out;
}

TEST(AppParticleScriptBounds, RibbonsOfTinySegmentsOnFastParticlesEndTheFrame)
{
    // Each particle goes some 1700 units a frame on segments of a millionth
    // of a unit, shorter than a float's step there: an element a segment
    // would never end the frame. The ring keeps ten.
    const std::string script = "system s\n{\n    technique t\n    {\n        visual_particle_quota 8\n"
                               "        renderer RibbonTrail\n        {\n            max_elements 10\n"
                               "            ribbontrail_length 0.00001\n        }\n        emitter Point\n"
                               "        {\n            emission_rate 100\n            velocity 100000\n        }\n"
                               "    }\n}\n";
    AppRun run = boundsRun(script, R"(
local frames = 0
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 then release_print('alive ' .. alive()) end
    if frames == 10 then release_print('frames ' .. frames) end
end, 0, false)
)",
                           12, 20000);
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_GT(boundsNumberAfter(run, "[LUA-print] alive "), 0) << run.out;
    EXPECT_EQ(10, boundsNumberAfter(run, "[LUA-print] frames ")) << run.out;
}

TEST(AppParticleScriptBounds, AFlockSteeredOnLongFramesStaysInTheFloats)
{
    // A game at ten frames a second: each 0.1 s frame the flock's steering
    // is multiplied by the velocity scale of 1000 in the move. Every
    // particle the script sees must have a finite position, near the box
    // the flock started in.
    const std::string script = "system flock\n{\n    scale_velocity 1000\n    technique t\n    {\n"
                               "        visual_particle_quota 16\n        emitter Box\n        {\n"
                               "            box_width 100\n            box_height 100\n            box_depth 100\n"
                               "            emission_rate 40\n            velocity 0\n            time_to_live 100\n"
                               "        }\n        affector FlockCentering\n        {\n        }\n    }\n}\n";
    AppRun run = boundsRun(script, R"(
kt.Director:getInstance():setAnimationInterval(0.1)
local frames, seen, nonFinite, farthest = 0, 0, 0, 0
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    for _, technique in ipairs(fx:getChildren()) do
        if technique.getParticlePool then
            for _, particle in ipairs(technique:getParticlePool():getActiveDataList()) do
                local p = particle:getPosition()
                seen = seen + 1
                for _, v in ipairs({p.x, p.y, p.z}) do
                    if v ~= v or v == 1/0 or v == -1/0 then nonFinite = nonFinite + 1
                    elseif math.abs(v) > farthest then farthest = math.abs(v) end
                end
            end
        end
    end
    if frames == 40 then
        release_print('seen ' .. seen)
        release_print('non-finite ' .. nonFinite)
        release_print('farthest ' .. math.floor(farthest))
    end
end, 0, false)
)",
                           240);
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_GT(boundsNumberAfter(run, "[LUA-print] seen "), 100) << run.out;
    EXPECT_EQ(0, boundsNumberAfter(run, "[LUA-print] non-finite ")) << run.out;
    const long farthest = boundsNumberAfter(run, "[LUA-print] farthest ");
    EXPECT_GE(farthest, 0) << run.out;
    EXPECT_LT(farthest, 1000) << run.out;
}

} // namespace test
} // namespace kite
