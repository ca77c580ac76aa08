// Engine slots in kite-app: a clip that switches a slot between its displays
// frame after frame, hiding it now and then, shows each display again every
// time it comes round (the display list keeps its nodes while a switch only
// hides and shows them); a script switches the display of a slot whose bone
// the clip moves without frames of its own, and the choice holds.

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

// A display of the tests' walker atlas (its parts "body" and "arm").
std::string kiteSlotDisplay(const char* part)
{
    return std::string(R"(<display name="hero/)") + part + R"(" type="image">)" + kiteSlotTransform() + "</display>";
}

// A bundle whose res/bones/NAME holds the skeleton over the walker's atlas,
// and whose start script plays the clip on an armature node of it, then runs
// perFrame every frame with seen (a table), drawn (the frames so far), node
// and showing(slot) (its display index, "-" while hidden) in reach.
void kiteSlotBundle(TempFolder& bundle, const std::string& name, const std::string& skeleton, const std::string& clip,
                    const std::string& perFrame)
{
    const std::string folder = "res/bones/" + name + "/";
    bundle.copy(folder + "texture.png", KITE_TEST_DATA_DIR "/app/bones/hero/texture.png");
    bundle.copy(folder + "texture.xml", KITE_TEST_DATA_DIR "/app/bones/hero/texture.xml");
    bundle.write(folder + "skeleton.xml", skeleton);
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir("res/bones/)"
                     + name + R"(", ")" + name + R"(", ")" + name + R"(")
local node = factory:buildArmatureNode(")"
                     + name + R"(")
node:setPosition(240, 160)
local scene = kt.Scene:create()
scene:addChild(node)
kt.Director:getInstance():runWithScene(scene)
node:getAnimation():gotoAndPlay(")"
                     + clip + R"(")
local function showing(slot)
    local shown = slot:getKTDisplay() and slot:getKTDisplay():getParent() ~= nil
    return shown and tostring(slot:getDisplayIndex()) or "-"
end
local seen, drawn = {}, 0
scene:scheduleUpdateWithPriorityLua(function()
    drawn = drawn + 1
)" + perFrame + R"(
end, 0)
)");
}

} // namespace

TEST(KiteSlotTest, DisplaysSwitchedBackAndForthForManyFramesStayShowable)
{
    TempFolder bundle, documents;
    // The walker's atlas serves: its two parts are the blinker's displays.
    // About one display a frame at 60 frames a second: 0, 1, 0, 2, hidden, 1,
    // and round again.
    std::string frames;
    for (const char* index : {"0", "1", "0", "2", "-1", "1"})
        frames += std::string(R"(<frame duration="1" displayIndex=")") + index + "\">" + kiteSlotTransform() + "</frame>";
    kiteSlotBundle(bundle, "blinker",
                   R"(<bones name="blinker" frameRate="60"><armature name="blinker">
 <bone name="face">)" + kiteSlotTransform()
                       + R"(</bone>
 <skin name=""><slot name="eye" parent="face" z="0">)"
                       + kiteSlotDisplay("body") + kiteSlotDisplay("arm") + kiteSlotDisplay("body") + R"(</slot></skin>
 <animation name="blink" duration="6" loop="0" fadeInTime="0"><timeline name="face">)"
                       + frames + R"(</timeline></animation>
</armature></bones>)",
                   "blink", R"(
    seen[#seen + 1] = showing(node:getKTSlot("eye"))
    if drawn == 150 then
        release_print("eye " .. table.concat(seen))
    end)");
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

TEST(KiteSlotTest, AScriptsDisplaySwitchHoldsOnABoneTheClipLeavesAlone)
{
    TempFolder bundle, documents;
    // The arm swings; the hand on it has an empty timeline in the clip. Each
    // switch: the frame it is made at, the index asked for; 30 frames later
    // the slot's display is read.
    kiteSlotBundle(bundle, "holder",
                   R"(<bones name="holder" frameRate="60"><armature name="holder">
 <bone name="arm">)" + kiteSlotTransform()
                       + R"(</bone><bone name="hand" parent="arm">)" + kiteSlotTransform() + R"(</bone>
 <skin name=""><slot name="held" parent="hand" z="0">)"
                       + kiteSlotDisplay("body") + kiteSlotDisplay("arm") + R"(</slot></skin>
 <animation name="swing" duration="4" loop="0" fadeInTime="0"><timeline name="arm">
  <frame duration="2" tweenEasing="0"><transform x="0" y="0" skX="-20" skY="-20" scX="1" scY="1"/></frame>
  <frame duration="2" tweenEasing="0"><transform x="0" y="0" skX="20" skY="20" scX="1" scY="1"/></frame>
 </timeline><timeline name="hand"/></animation>
</armature></bones>)",
                   "swing", R"(
    local switches = { [10] = 1, [50] = 7, [90] = -1, [130] = 0 }
    local slot = node:getKTSlot("held")
    if switches[drawn] then
        slot:changeDisplay(switches[drawn])
    elseif switches[drawn - 30] then
        seen[#seen + 1] = showing(slot)
    end
    if drawn == 170 then
        release_print("held " .. table.concat(seen, " "))
    end)");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "172", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const int line = lineIndex(run.lines, "[LUA-print] held ");
    ASSERT_GE(line, 0) << run.out;
    // An index past the list shows the last display; a negative one hides
    // the slot until a display is asked for again.
    EXPECT_EQ("held 1 1 - 0", run.lines[line].substr(run.lines[line].find("held ")));
}

} // namespace test
} // namespace kite
