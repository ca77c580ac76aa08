// What a script takes out of an object or replaces in it goes, run in
// kite-app: the bones removeBone takes out, with their slots and sprites,
// at the end of the frame (also from a handler of the child armature one of
// those slots shows, which is then still advancing), the image a slot's new
// child armature replaces, and the implementation, with the labels it put
// on the box, and the background a second init of an edit box replaces
// (also once a script took those labels off the box). The scripts' Lua
// values and reference counts tell it in every tree; the sanitizer tree's
// leak check tells that nothing else is left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {
namespace {

const std::string kOwnershipHero = KITE_TEST_DATA_DIR "/../../samples/game/res/bones/hero/";

} // namespace

TEST(AppScriptOwnership, WhatAScriptTakesOutOrReplacesGoes)
{
    const struct
    {
        const char* name;
        const char* script;
        std::vector<std::string> printed; // after "[LUA-print] ", in order
    } cases[] = {
        {"a bone removed, with the bone below it and their slots",
         "local hand = armature:getSlot('hand')\n"
         "local sprite = hand:getKTDisplay()\n"
         "sprite:retain()\n"
         "armature:removeBone('armFront')\n"
         "release_print('removed ' .. tostring(armature:getSlot('hand')) .. ' ' .. tostring(armature:getSlot('armFront')))\n"
         "atFrame(2, function()\n"
         "    release_print('a frame on ' .. caught(hand.getZOrder, hand) .. ', the sprite held ' .. sprite:getReferenceCount())\n"
         "    sprite:release()\n"
         "end)",
         {"removed nil nil", "a frame on invalid arguments in function 'lua_kite_extension_bones_Slot_getZOrder', the sprite held 1"}},
        {"a child armature shown in place of a slot's image",
         "local hand = armature:getSlot('hand')\n"
         "local image = hand:getKTDisplay()\n"
         "image:retain()\n"
         "hand:setChildArmature(factory:buildArmature('hero'))\n"
         "atFrame(2, function()\n"
         "    release_print('the image held ' .. image:getReferenceCount() .. ' in ' .. tostring(image:getParent()))\n"
         "    image:release()\n"
         "end)",
         {"the image held 1 in nil"}},
        {"a bone removed from a handler of the child armature its slot shows",
         "local child = factory:buildArmature('hero')\n"
         "local removed = false\n"
         "child:registerFrameEventHandler(function()\n"
         "    if removed then return end\n"
         "    removed = true\n"
         "    armature:removeBone('armFront')\n"
         "    release_print('removed while the child advances')\n"
         "end)\n"
         "armature:getSlot('hand'):setChildArmature(child)\n"
         "atFrame(39, function() release_print('the hand ' .. tostring(armature:getSlot('hand'))) end)",
         {"removed while the child advances", "the hand nil"}},
        {"an edit box's init again",
         "local first, second = ktui.Scale9Sprite:create(), ktui.Scale9Sprite:create()\n"
         "local box = ktui.EditBox:create({width = 240, height = 40}, first)\n"
         "scene:addChild(box)\n"
         "local children = box:getChildrenCount()\n"
         "box:setPlaceHolder('old')\n"
         "local again = box:initWithSizeAndBackgroundSprite({width = 100, height = 30}, second)\n"
         "local same = box:initWithSizeAndBackgroundSprite({width = 120, height = 30}, second)\n"
         "box:setText('kept')\n"
         "local shown = {}\n"
         "for _, child in ipairs(box:getChildren()) do\n"
         "    if child:isVisible() and child.getString then shown[#shown + 1] = child:getString() end\n"
         "end\n"
         "release_print('again ' .. tostring(again) .. ' ' .. tostring(same) .. ', the first background in ' "
         ".. tostring(first:getParent()) .. ', the second in the box ' .. tostring(second:getParent() == box) "
         ".. ', text ' .. box:getText() .. ', children ' .. children .. ' then ' .. box:getChildrenCount() "
         ".. ', shown ' .. table.concat(shown, ' '))",
         {"again true true, the first background in nil, the second in the box true, text kept, children 3 then 3, "
          "shown kept"}},
        {"an edit box's labels a script takes off",
         "local box = ktui.EditBox:create({width = 240, height = 40}, ktui.Scale9Sprite:create())\n"
         "scene:addChild(box)\n"
         "atFrame(2, function()\n"
         "    box:removeAllChildren()\n"
         "    box:setPlaceHolder('old')\n"
         "    box:setText('kept')\n"
         "end)\n"
         "atFrame(3, function()\n"
         "    local shown = box:getText()\n"
         "    box:initWithSizeAndBackgroundSprite({width = 100, height = 30}, ktui.Scale9Sprite:create())\n"
         "    release_print('text ' .. shown .. ', children ' .. box:getChildrenCount())\n"
         "end)",
         {"text kept, children 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        for (const char* file : {"skeleton.xml", "texture.xml", "texture.png"})
            bundle.copy(std::string("res/bones/hero/") + file, kOwnershipHero + file);
        bundle.write("src/start/main.lua", std::string(R"(
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir('res/bones/hero', 'hero', 'hero')
local node = factory:buildArmatureNode('hero')
scene:addChild(node)
node:getAnimation():gotoAndPlay('walk')
local armature = node:getArmature()
local function caught(f, ...)
    local ok, message = pcall(f, ...)
    return ok and 'no error' or tostring(message)
end
local frames, later = 0, {}
local function atFrame(frame, f) later[frame] = f end
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    collectgarbage()
    if later[frames] then later[frames]() end
    if frames == 40 then release_print('frames ' .. frames) end
end, 0, false)
)") + c.script + "\n");
        const AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "42", "--fixed-dt"});
        EXPECT_EQ(0, run.status) << run.out << run.err;
        EXPECT_EQ("", firstNotPrintedInOrder(run.lines, c.printed)) << run.out;
        EXPECT_GE(lineIndex(run.lines, "[LUA-print] frames 40"), 0) << run.out << run.err;
    }
}

} // namespace test
} // namespace kite
