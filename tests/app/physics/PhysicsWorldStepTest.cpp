// A script that steps its physics world by hand in a running kite-app: a
// step asked for from a contact handler or a query callback, while the
// world is stepping or being queried, is ignored with one line; the world
// goes on stepping.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/AppProcess.h"
#include "tests/app/physics/BallOnGroundScript.h"

namespace kite {
namespace test {

TEST(PhysicsWorldStep, AStepInsideAStepOrAQueryIsIgnoredWithOneLine)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // A ball falls onto a static ground; each frame the script steps the
    // world itself. The first contact's handler and a point query's
    // callback each ask for a step of their own.
    bundle.write("src/start/main.lua", ballOnGroundScript(R"lua(
        world:setAutoStep(false)
        world:setGravity({ x = 0, y = -500 })
    )lua",
                                                          R"lua(
        world:step(1 / 60)
        release_print("stepped in the contact handler")
    )lua") + R"lua(
        local frame = 0
        director:getScheduler():scheduleScriptFunc(function()
            frame = frame + 1
            world:step(1 / 60)
            if frame == 60 then
                world:queryPoint(function()
                    world:step(1 / 60)
                    release_print("stepped in the query callback")
                    return true
                end, { x = ball:getPositionX(), y = ball:getPositionY() })
            elseif frame == 61 then
                local y = ball:getPositionY()
                release_print(string.format("touched %s resting %s", tostring(hits() > 0), tostring(y > 48 and y < 53)))
            end
        end, 0, false)
    )lua");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "62", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;

    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] stepped in the contact handler")) << run.out;
    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] stepped in the query callback")) << run.out;
    // The steps outside the callbacks went on: the ball lies on the ground.
    EXPECT_NE(-1, lineIndex(run.lines, "[LUA-print] touched true resting true")) << run.out;
    int ignored = 0;
    for (const std::string& line : run.lines)
        ignored += line.find("PhysicsWorld: a step asked for while the world steps or is queried is ignored") != std::string::npos;
    EXPECT_EQ(2, ignored) << run.out;
}

} // namespace test
} // namespace kite
