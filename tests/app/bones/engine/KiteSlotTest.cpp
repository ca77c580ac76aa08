// Engine slots in kite-app: a clip that switches a slot between its displays
// frame after frame, hiding it now and then, shows each display again every
// time it comes round (the display list keeps its nodes while a switch only
// hides and shows them).

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"

#include <algorithm>
#include <string>

namespace kite {
namespace test {

namespace {

std::string kiteSlotTransform()
{
    return R"(<transform x="0" y="0" skX="0" skY="0" scX="1" scY="1" pX="4" pY="4"/>)";
}

} // namespace

TEST(KiteSlotTest, DisplaysSwitchedBackAndForthForManyFramesStayShowable)
{
    TempFolder bundle, documents;
    // The walker's atlas serves: its two parts are the blinker's displays.
    bundle.copy("res/bones/blinker/texture.png", KITE_TEST_DATA_DIR "/app/bones/hero/texture.png");
    bundle.copy("res/bones/blinker/texture.xml", KITE_TEST_DATA_DIR "/app/bones/hero/texture.xml");
    // About one display a frame at 60 frames a second: 0, 1, 0, 2, hidden, 1,
    // and round again.
    std::string frames;
    for (const char* index : {"0", "1", "0", "2", "-1", "1"})
        frames += std::string(R"(<frame duration="1" displayIndex=")") + index + "\">" + kiteSlotTransform() + "</frame>";
    auto named = [](const char* part) { return std::string(R"(<display name="hero/)") + part + R"(" type="image">)" + kiteSlotTransform() + "</display>"; };
    bundle.write("res/bones/blinker/skeleton.xml",
                 R"(<bones name="blinker" frameRate="60"><armature name="blinker">
 <bone name="face">)" + kiteSlotTransform()
                     + R"(</bone>
 <skin name=""><slot name="eye" parent="face" z="0">)"
                     + named("body") + named("arm") + named("body") + R"(</slot></skin>
 <animation name="blink" duration="6" loop="0" fadeInTime="0"><timeline name="face">)"
                     + frames + R"(</timeline></animation>
</armature></bones>)");
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir("res/bones/blinker", "blinker", "blinker")
local node = factory:buildArmatureNode("blinker")
node:setPosition(240, 160)
local scene = kt.Scene:create()
scene:addChild(node)
kt.Director:getInstance():runWithScene(scene)
node:getAnimation():gotoAndPlay("blink")
local seen, drawn = {}, 0
scene:scheduleUpdateWithPriorityLua(function()
    local slot = node:getKTSlot("eye")
    local shown = slot:getKTDisplay() and slot:getKTDisplay():getParent() ~= nil
    seen[#seen + 1] = shown and tostring(slot:getDisplayIndex()) or "-"
    drawn = drawn + 1
    if drawn == 150 then
        release_print("eye " .. table.concat(seen))
    end
end, 0)
)");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "152", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const int line = lineIndex(run.lines, "[LUA-print] eye ");
    ASSERT_GE(line, 0) << run.out;
    // 25 rounds of the clip: every display is shown again each time it comes
    // round (display 0 twice a round), and the slot is hidden once a round.
    const std::string seen = run.lines[line].substr(run.lines[line].find("eye ") + 4);
    EXPECT_EQ(150u, seen.size()) << seen;
    const struct
    {
        char shown;
        long atLeast;
    } counts[] = {{'0', 40}, {'1', 20}, {'2', 20}, {'-', 20}};
    for (const auto& c : counts)
        EXPECT_GE(std::count(seen.begin(), seen.end(), c.shown), c.atLeast) << c.shown << " in " << seen;
}

} // namespace test
} // namespace kite
