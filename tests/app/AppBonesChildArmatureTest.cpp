// kite-app running a script that shows armatures from buildArmature in the
// slots of the sample hero: the slot holds its child armature, so neither
// collecting the script's value nor replacing or taking the child away
// deletes it twice or leaves it behind (its container's reference count tells
// that the armature went, the sanitizer tree that it went once), and
// an armature something else holds already is refused with an error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

const std::string kChildArmatureHero = KITE_TEST_DATA_DIR "/../../samples/game/res/bones/hero/";

// Runs the case's script on the hero's "hand" slot (slot), advances the node
// by hand and then lets the game run its frames, collecting every frame.
AppRun childArmatureRun(const std::string& script)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    for (const char* file : {"skeleton.xml", "texture.xml", "texture.png"})
        bundle.copy(std::string("res/bones/hero/") + file, kChildArmatureHero + file);
    bundle.write("src/start/main.lua", R"(
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir('res/bones/hero', 'hero', 'hero')
local node = factory:buildArmatureNode('hero')
scene:addChild(node)
node:getAnimation():gotoAndPlay('walk')
local slot = node:getKTSlot('hand')
local function caught(f, ...)
    local ok, message = pcall(f, ...)
    return ok and 'no error' or tostring(message)
end
)" + script + R"(
collectgarbage()
collectgarbage()
node:advanceTime(0.1)
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    collectgarbage()
    if frames == 10 then release_print('frames ' .. frames .. ' child ' .. tolua.type(slot:getChildArmature())) end
end, 0, false)
)");
    return runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "12", "--fixed-dt"});
}

} // namespace

TEST(AppBonesChildArmature, TheSlotHoldsItsChildArmature)
{
    const struct
    {
        const char* name;
        const char* script;
        std::vector<std::string> printed; // after "[LUA-print] ", in order
        const char* child; // the slot's child armature type at the end
    } cases[] = {
        {"a built armature given and its value collected", "slot:setChildArmature(factory:buildArmature('hero'))", {}, "bones.KiteArmature"},
        {"the child replaced: the first is deleted once",
         "local first = factory:buildArmature('hero')\n"
         "local container = first:getKTDisplay()\n"
         "slot:setChildArmature(first)\n"
         "slot:setChildArmature(factory:buildArmature('hero'))\n"
         "collectgarbage()\n"
         "release_print('first ' .. caught(first.getAnimation, first) .. ' ' .. container:getReferenceCount())",
         {"first invalid arguments in function 'lua_kite_extension_bones_Armature_getAnimation' 1"},
         "bones.KiteArmature"},
        {"the child taken away with nil",
         "local child = factory:buildArmature('hero')\n"
         "slot:setChildArmature(child)\n"
         "slot:setChildArmature(nil)\n"
         "release_print('taken ' .. caught(child.getAnimation, child) .. ' ' .. tostring(slot:getChildArmature()))",
         {"taken invalid arguments in function 'lua_kite_extension_bones_Armature_getAnimation' nil"},
         "nil"},
        {"the child replaced but kept: the script's again",
         "local kept = factory:buildArmature('hero')\n"
         "slot:setChildArmature(kept)\n"
         "slot:setChildArmature(factory:buildArmature('hero'), false)\n"
         "collectgarbage()\n"
         "release_print('kept ' .. #kept:getAnimation():getAnimationList())\n"
         "node:getKTSlot('head'):setChildArmature(kept)\n"
         "kept = nil\n"
         "local dropped = factory:buildArmature('hero')\n"
         "local container = dropped:getKTDisplay()\n"
         "node:getKTSlot('body'):setChildArmature(dropped)\n"
         "node:getKTSlot('body'):setChildArmature(nil, false)\n"
         "dropped = nil\n"
         "collectgarbage()\n"
         "collectgarbage()\n"
         "release_print('dropped ' .. container:getReferenceCount())",
         {"kept 2", "dropped 1"},
         "bones.KiteArmature"},
        {"armatures held already are refused",
         "release_print('node ' .. caught(slot.setChildArmature, slot, node:getArmature()))\n"
         "local built = factory:buildArmature('hero')\n"
         "release_print('own ' .. caught(built:getSlot('hand').setChildArmature, built:getSlot('hand'), built))\n"
         "slot:setChildArmature(built)\n"
         "release_print('again ' .. caught(slot.setChildArmature, slot, built))\n"
         "local head = node:getKTSlot('head')\n"
         "release_print('other ' .. caught(head.setChildArmature, head, built))\n"
         "local outer = factory:buildArmature('hero')\n"
         "local inner = factory:buildArmature('hero')\n"
         "outer:getSlot('hand'):setChildArmature(inner)\n"
         "release_print('inner ' .. caught(inner:getSlot('head').setChildArmature, inner:getSlot('head'), outer))",
         {"node bones.Slot:setChildArmature: the armature belongs to a node or a slot already",
          "own bones.Slot:setChildArmature: the slot is the armature's own",
          "again no error",
          "other bones.Slot:setChildArmature: the armature belongs to a node or a slot already",
          "inner bones.Slot:setChildArmature: the slot is the armature's own"},
         "bones.KiteArmature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppRun run = childArmatureRun(c.script);
        EXPECT_EQ(0, run.status) << run.out << run.err;
        if (run.status != 0)
            continue;
        ASSERT_EQ("", firstNotPrintedInOrder(run.lines, c.printed)) << run.out;
        EXPECT_GE(lineIndex(run.lines, std::string("[LUA-print] frames 10 child ") + c.child), 0) << run.out << run.err;
    }
}

} // namespace test
} // namespace kite
