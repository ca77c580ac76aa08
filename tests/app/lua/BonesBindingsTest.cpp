// Module "bones" from scripts: a character loaded by folder, built into a
// node, played and heard through its event handlers; the binding
// convention's defaults and error texts; nil for the values without a script
// form; and boxes of objects that native code ended raise an error instead
// of touching freed memory.

#include "app/bones/engine/KiteFactory.h"
#include "app/lua/GameModuleRegistrations.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/platform/FileUtils.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// Runs Lua snippets against the bones binding and compares the text they give back with fixed
// strings. SetUp opens a fresh Lua state for each test, registers the module and leaves three
// globals in it, factory, node and caught, which the snippets share. Actions go through run, whose
// empty result means that no error was raised, and values come back through eval as strings. The
// state, the factory singleton and the autorelease pool hold objects that refer to each other, so
// TearDown ends them in a fixed order.
class BonesBindingsTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        // The character is loaded by folder name, so the test data has to be on the search path
        // before the script calls loadDataByDir.
        FileUtils::getInstance()->setSearchPaths({KITE_TEST_DATA_DIR "/app/bones"});
        lua = std::make_unique<LuaTestHarness>();
        register_all_kite_extension_bones(lua->state());
        // The data must be loaded before a node can be built by name. The values are globals so
        // that later chunks can reach them; caught turns a raised error into its message, or gives
        // "no error" when the call went through.
        ASSERT_EQ("", lua->run(R"(
            factory = bones.KiteFactory:getInstance()
            factory:loadDataByDir("hero", "hero", "hero")
            node = factory:buildArmatureNode("hero")
            function caught(f, ...)
                local ok, message = pcall(f, ...)
                return ok and "no error" or message
            end
        )"));
    }
    void TearDown() override
    {
        // The state closes first: closing collects the objects that scripts still own, and that
        // has to happen while the factory and the pooled nodes exist.
        lua.reset();
        bones::KiteFactory::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        // Look-ups cached under the test paths would otherwise outlast the restored paths.
        FileUtils::getInstance()->purgeCachedEntries();
        GLTestFixture::TearDown();
    }

    std::unique_ptr<LuaTestHarness> lua;
    std::vector<std::string> savedPaths;
};

TEST_F(BonesBindingsTest, AScriptPlaysACharacterAndHearsItsEvents)
{
    // The last argument of gotoAndPlay asks for one play, where the data's own count is 0. Twelve
    // steps of 0.1 make 1.2 seconds, past the walk's 1000 milliseconds, so the animation completes
    // inside the loop.
    ASSERT_EQ("", lua->run(R"(
        heard = {}
        local function note(event)
            local bone = event.boneName and (":" .. event.boneName) or ""
            heard[#heard + 1] = event.type .. ":" .. event.animationName .. ":" .. event.frameLabel .. bone
                .. ":" .. tostring(event.isLastAnimation) .. ":" .. tostring(event.armatureNode == node)
                .. ":" .. tolua.type(event.armature)
        end
        node:registerAnimationEventHandler(note)
        node:registerFrameEventHandler(note)
        node:getArmature():registerFrameEventHandler(note) -- replaces the node's: one listener each
        state = node:getAnimation():gotoAndPlay("walk", -1, -1, 1)
        for _ = 1, 12 do node:advanceTime(0.1) end
    )"));
    // Each entry is type, animation, label, an optional bone, the last-animation flag, whether the
    // event's node is the script's, and the armature's class. Type 7 is the complete event and has
    // no label, hence the two colons after walk. Step and stride appear once each although note
    // was registered twice for frame events.
    EXPECT_EQ("1:walk:step:true:true:bones.KiteArmature 1:walk:stride:true:true:bones.KiteArmature 7:walk::true:true:bones.KiteArmature",
              lua->eval("table.concat(heard, ' ')"));
    EXPECT_EQ("true", lua->eval("state:getIsComplete()"));
    EXPECT_EQ("bones.AnimationState", lua->eval("tolua.type(state)"));
    // The character has no "run": its duration falls back to -1 and its play count to 1, while
    // "walk" gives its own 1000 and 0. A play count of 0 is thus a real value, not the sign of a
    // missing animation.
    EXPECT_EQ("1000 -1 1 0 true false", lua->eval("node:getAnimationDuration('walk') .. ' ' .. node:getAnimationDuration('run') .. ' ' .. "
                                                  "node:getAnimationPlayTimes('run') .. ' ' .. node:getAnimationPlayTimes('walk') .. ' ' .. "
                                                  "tostring(node:hasAnimationName('walk')) .. ' ' .. tostring(node:hasAnimationName('run'))"));
    EXPECT_EQ("-1 1", lua->eval("node:getAnimationScale('run') .. ' ' .. node:getAnimationScale('walk')"));
    EXPECT_EQ("bones.KiteSlot kt.Sprite bones.KiteArmature", lua->eval("tolua.type(node:getKTSlot('arm')) .. ' ' .. tolua.type(node:getKTSlot('arm'):getKTDisplay())"
                                                                       " .. ' ' .. tolua.type(node:getArmature())"));
    EXPECT_EQ("true", lua->eval("factory:hasBones('hero', 'hero', 'walk')"));
}

TEST_F(BonesBindingsTest, DefaultsAndErrorTextsFollowTheConvention)
{
    struct Case
    {
        const char* call;
        const char* result;
    };
    // The cases run in order in one Lua state, so earlier ones change what later ones see: once
    // removeSlot has taken "arm", no later case can look it up on node. Counts in the messages
    // leave out the receiver; getInstance called with a dot passes nothing at all and so reports 0
    // - 1 = -1. A single argument of the wrong type can end in either text: buildArmature with a
    // table reports a count, registerFrameEventHandler with 5 reports invalid arguments.
    // Collection runs twice because a full cycle calls the finalizers and the memory goes in a
    // later one.
    const Case cases[] = {
        {"caught(node:getAnimation().gotoAndPlay, node:getAnimation(), 'walk', 1, 2, 3, 4, '', 3, true, true, 10)",
         "bones.Animation:gotoAndPlay has wrong number of arguments: 10, was expecting 1 \n"},
        {"caught(node:getAnimation().gotoAndStop, node:getAnimation(), 'walk')", "bones.Animation:gotoAndStop has wrong number of arguments: 1, was expecting 2 \n"},
        {"caught(factory.buildArmature, factory, 'a', 'b', 'c')", "bones.BaseFactory:buildArmature has wrong number of arguments: 3, was expecting 5 \n"},
        {"caught(factory.buildArmature, factory, {})", "bones.BaseFactory:buildArmature has wrong number of arguments: 1, was expecting 5 \n"},
        {"caught(node:getArmature().registerFrameEventHandler, node:getArmature(), 5)",
         "invalid arguments in function 'lua_kite_extension_bones_KiteArmature_registerFrameEventHandler'"},
        {"caught(bones.KiteFactory.getInstance)", "bones.KiteFactory:getInstance has wrong number of arguments: -1, was expecting 0\n "},
        {"caught(bones.KiteSlot.new, bones.KiteSlot, 5)", "invalid arguments in function 'lua_kite_extension_bones_KiteSlot_constructor'"},
        {"caught(bones.WorldClock.new, bones.WorldClock, 1, 2, 3)", "bones.WorldClock:WorldClock has wrong number of arguments: 3, was expecting 0 \n"},
        {"caught(node:getArmature().getSlotByDisplay, node:getArmature(), 1)", "invalid arguments in function 'lua_kite_extension_bones_Armature_getSlotByDisplay'"},
        {"caught(bones.EventData.new, bones.EventData, 1)", "bones.EventData:EventData has wrong number of arguments: 1, was expecting 0 \n"},
        // What has no script form is nil, never a stray stack value.
        {"tostring(node:getArmature():getBone('body'))", "nil"},
        {"tostring(node:getArmature():getDisplay())", "nil"},
        {"tostring(node:getArmature():getSlot('arm'):getDisplay())", "nil"},
        {"tostring(node:getArmature():getArmatureData())", "nil"},
        {"tostring(factory:getTextureDisplay('hero/body', 'hero'))", "nil"},
        {"tostring(factory:getBonesData('hero'))", "nil"},
        {"tostring(node:getArmature():getSlot('nothing'))", "nil"},
        // Defaults and conversions.
        {"bones.WorldClock:new():getTime() .. ' ' .. bones.WorldClock:new():getTimeScale() .. ' ' .. bones.WorldClock:new(5):getTime()", "0 1 0"},
        {"node:getAnimation():gotoAndStop('walk', 0.5):getCurrentTime() .. ' ' .. node:getAnimation():gotoAndPlay('walk'):getLayer()", "0.5 0"},
        {"tolua.type(node:getArmature():removeSlot('arm')) .. ' ' .. tostring(node:getArmature():getSlot('arm'))", "bones.KiteSlot nil"},
        // A built armature is the script's until a node takes it: dropped, it is deleted.
        {"(function() local a = factory:buildArmature('hero', 'hero') local t = tolua.type(a) a = nil collectgarbage() collectgarbage() "
         "return t .. ' ' .. tostring(factory:buildArmature('nobody')) end)()",
         "bones.KiteArmature nil"},
        // A removed slot is the script's until an armature takes it back.
        {"(function() local a = node:getArmature() local s = a:removeSlot('body') a:addSlot(s, 'body') s = nil "
         "collectgarbage() collectgarbage() return a:getSlot('body'):getZOrder() .. ' ' .. tostring(a:removeSlot(bones.KiteSlot:new(nil)) == a) end)()",
         "0 true"},
        {"tostring(factory:hasBones(nil)) .. ' ' .. tostring(factory:hasBones('hero', nil, 5))", "false true"},
        {"bones.EventData:new(7, node:getArmature()):getStringType() .. ' ' .. bones.EventData:typeToString(8)", "complete loopComplete"},
        {"table.concat(node:getAnimation():getAnimationList(), ',')", "walk"},
        // An event the script made and gave to the pool is the pool's: the
        // box's collection deletes nothing.
        {"(function() local e = bones.EventData:new() bones.EventData:returnObject(e) e = nil collectgarbage() collectgarbage() "
         "return bones.EventData:borrowObject(7):getStringType() end)()",
         "complete"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, lua->eval(c.call)) << c.call;
}

TEST_F(BonesBindingsTest, BoxesOfEndedObjectsRaiseAnError)
{
    // The first three globals are boxes of objects that end with node, and node itself is not
    // retained, so they all go with the pool. The node in adopted is retained and lives on,
    // together with the armature that made still refers to.
    ASSERT_EQ("", lua->run(R"(
        armature = node:getArmature()
        slot = armature:getSlot("body")
        animation = node:getAnimation()
        made = bones.KiteArmature:new(nil, bones.Animation:new(), nil, kt.Node:create())
        adopted = bones.KiteArmatureNode:create(made)
        adopted:retain()
        -- Script-owned objects still alive when the state closes: collected then.
        kept = { bones.KiteFactory:new(), bones.KiteSlot:new(nil), bones.KiteArmature:new(nil, nil, nil, nil), bones.Animation:new() }
    )"));
    PoolManager::getInstance()->getCurrentPool()->clear(); // the node goes, and its armature with it
    struct Case
    {
        const char* call;
        const char* result;
    };
    // The boxes still exist in Lua but their objects are gone, so the receiver check has to fail
    // before the method runs. The message names the class that binds the method, not the box's
    // own: armature is a KiteArmature, yet getBone reports Armature. The factory still works after
    // the pool was emptied, which lets the last case build a new character, whose clock is
    // collected while the node still lives.
    const Case cases[] = {
        {"caught(armature.getBone, armature, 'body')", "invalid arguments in function 'lua_kite_extension_bones_Armature_getBone'"},
        {"caught(slot.getZOrder, slot)", "invalid arguments in function 'lua_kite_extension_bones_Slot_getZOrder'"},
        {"caught(animation.play, animation)", "invalid arguments in function 'lua_kite_extension_bones_Animation_play'"},
        {"caught(node.getArmature, node)", "invalid arguments in function 'lua_kite_extension_bones_KiteArmatureNode_getArmature'"},
        {"caught(armature.registerFrameEventHandler, armature, print)",
         "invalid arguments in function 'lua_kite_extension_bones_KiteArmature_registerFrameEventHandler'"},
        // The armature a script made belongs to the node that took it.
        {"tostring(adopted:getArmature() == made)", "true"},
        // A node outliving the script's clock that advanced it lets it go.
        {"(function() local clock = bones.WorldClock:new() local n = bones.KiteArmatureNode:createWithWorldClock(factory:buildArmature('hero'), clock) "
         "n:retain() clock:advanceTime(0.1) clock = nil collectgarbage() collectgarbage() n:release() return 'gone' end)()",
         "gone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, lua->eval(c.call)) << c.call;
    // Collecting the script's box leaves the node's armature alone; the
    // node then ends it.
    ASSERT_EQ("", lua->run("made = nil collectgarbage() collectgarbage() adopted:advanceTime(0.1) adopted:release()"));
    // Ends what the cases left in the pool while the Lua state is still open.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace test
} // namespace kite
