// kite-app ends cleanly whatever bones objects the script still holds: the
// main Lua state closes among the exit's static destructors, and the
// armatures and events it collects then give their animation states,
// timeline states and events back to the pools and unregister their event
// names; in the sanitizer tree the leak check tells that nothing is left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

// Starts the app once per case, each time on a new bundle made of the hero's three files and a
// main.lua put together from a common opening, the case's lines and a closing print. The case
// leaves its objects in Lua globals, the app runs a few frames and exits, and the test then judges
// the finished process by its exit status and its two output streams. What happens while the state
// closes shows only there, as no script line runs after it except finalizers.
const std::string kBonesExitHero = KITE_TEST_DATA_DIR "/../../samples/game/res/bones/hero/";

} // namespace

TEST(AppBonesExit, TheExitIsCleanWhateverTheScriptKept)
{
    const struct
    {
        const char* name;
        // Names to be kept are assigned without "local": a global stays reachable until the state
        // closes, while a local of the chunk could be collected once the chunk has ended.
        const char* script;
    } cases[] = {
        {"an armature built and kept beside a node", "kept = factory:buildArmature('hero')\n"
                                                     "node = factory:buildArmatureNode('hero')"},
        {"a kept armature playing, with its event handlers",
         "kept = factory:buildArmature('hero')\n"
         "kept:registerFrameEventHandler(function() end)\n"
         "kept:registerAnimationEventHandler(function() end)\n"
         "kept:getAnimation():gotoAndPlay('walk')\n"
         "kept:advanceTime(0.1)"},
        {"a playing node in the scene, a built armature in a slot of its",
         "node = factory:buildArmatureNode('hero')\n"
         "scene:addChild(node)\n"
         "node:getAnimation():gotoAndPlay('walk')\n"
         "node:getKTSlot('hand'):setChildArmature(factory:buildArmature('hero'))"},
        {"events made, returned, borrowed and dropped",
         "made = bones.EventData:new()\n"
         "returned = bones.EventData:new()\n"
         "bones.EventData:returnObject(returned)\n"
         "borrowed = bones.EventData:borrowObject(1)\n"
         "bones.EventData:borrowObject(2)\n"
         "collectgarbage()"},
        {"a finalizer that plays a kept armature while the state closes",
         "kept = factory:buildArmature('hero')\n"
         "kept:registerAnimationEventHandler(function() end)\n"
         "made = bones.EventData:new()\n"
         "closer = newproxy(true)\n"
         "getmetatable(closer).__gc = function()\n"
         "    kept:getAnimation():gotoAndPlay('walk')\n"
         "    kept:advanceTime(0.5)\n"
         "    bones.EventData:returnObject(made)\n"
         "    bones.EventData:returnObject(made)\n"
         "    bones.EventData:borrowObject(3)\n"
         "    io.stderr:write('closer ran\\n')\n"
         "end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        for (const char* file : {"skeleton.xml", "texture.xml", "texture.png"})
            bundle.copy(std::string("res/bones/hero/") + file, kBonesExitHero + file);
        // The case's lines join the same chunk, so they can use its locals scene and factory.
        // "started" is printed last: a Lua error in the case's lines keeps it from appearing.
        bundle.write("src/start/main.lua", std::string(R"(
local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir("res/bones/hero", "hero", "hero")
)") + c.script + "\nrelease_print('started')\n");
        const AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "3", "--fixed-dt"});
        EXPECT_EQ(0, run.status) << run.out << run.err;
        EXPECT_GE(lineIndex(run.lines, "[LUA-print] started"), 0) << run.out;
        // Sanitizer reports carry names such as AddressSanitizer or LeakSanitizer, so the common
        // part finds them all; a build without sanitizers passes this trivially.
        EXPECT_EQ(std::string::npos, run.err.find("Sanitizer")) << run.err;
        // Only the finalizer case has "closer" in its script. Without this check a finalizer that
        // was not called would pass as a clean exit.
        if (std::string(c.script).find("closer") != std::string::npos)
            EXPECT_NE(std::string::npos, run.err.find("closer ran")) << run.err;
    }
}

} // namespace test
} // namespace kite
