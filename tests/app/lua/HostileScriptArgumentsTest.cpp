// Bound functions called by a script with arguments no game means to pass:
// wrong receivers, objects the engine still holds, NaN, infinities, numbers
// past every range, sizes without a bound, names of a mebibyte. Each answers
// with a Lua error of its own (or a sane result); none ends the process,
// corrupts memory or hangs. Each group runs in one kite-app, a case a frame,
// so what a case leaves behind meets the next frame's pool drain and draw;
// the AddressSanitizer tree runs the same table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/app/lua/ScriptCaseFrames.h"
#include "tests/app/lua/ScriptResultsText.h"

namespace kite {
namespace test {
namespace {

// Each case prints "hostile <name> => <pcall's results>", the results joined
// by spaces, whitespace squeezed and an error's position dropped.
const char kHostileDriver[] = R"lua(
runCaseFrames(CASES, function(name, results)
    release_print('hostile ' .. name .. ' => ' .. resultsText(results))
end, function() release_print('hostile: every case ran') end)
)lua";

using HostileCase = ScriptCase;

// A file of the bundle (its bundle-relative name) copied from the tests' data.
struct HostileBundleFile
{
    // Where the file lands inside the bundle folder, with forward slashes and no leading one, such
    // as res/extensions/name.plist. A script names the file by this same text, so the string here
    // and the one in the Lua setup must agree to the letter.
    std::string relative;
    // The path the file is read from on the machine that runs the tests. The picker test builds it
    // from KITE_TEST_DATA_DIR, so it does not depend on the folder the test was started in.
    std::string source;
};

// Runs the cases in one kite-app and checks every case's line, the clean end
// and the absence of a sanitizer report.
void expectHostileCases(const std::string& setup, const std::vector<HostileCase>& cases,
                        const std::vector<std::string>& extraEnv = {}, const std::vector<HostileBundleFile>& files = {})
{
    // An empty table would make the loop over the cases below check nothing and the test pass
    // without having asked anything. ASSERT_FALSE returns from this helper alone, not from the
    // TEST that called it, and it can be used here because the helper returns void.
    ASSERT_FALSE(cases.empty());
    // Both folders are locals of this function, so they outlive the app run below and a second
    // call starts with its own pair. What one call's script wrote is therefore not found by the
    // next, which matters for the test that runs the same table twice.
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // The copies have to be in place before the app starts: a setup text runs as the start script
    // is loaded and may open the files at once, as the picker test does with its sprite sheet. The
    // default is an empty list, for which nothing is copied.
    for (const HostileBundleFile& file : files)
        bundle.copy(file.relative, file.source);
    // The start script is one chunk put together from five texts, and Lua runs it from top to
    // bottom. The setup comes first, so the globals it defines exist before a case can use them.
    // The added newline matters because a setup may end without one, as the one-line setup of
    // EchoedArguments does, and would otherwise run into the text that follows.
    std::string script = setup + "\n" + scriptCaseTable(cases);
    script += kScriptResultsText;
    script += kScriptCaseFrames;
    // The driver comes last because it runs as soon as it is reached: it reads CASES and calls
    // runCaseFrames and resultsText, and a Lua global that is not yet assigned is nil. Moved
    // further up, it would stop with an error before the first case.
    script += kHostileDriver;
    // The script is written under the name the app starts with, the same one the HelperFuncApp
    // test uses. The cases thus run in a real app with its registered state, not in a bare Lua
    // state as the HelperFuncScripts fixture does.
    bundle.write("src/start/main.lua", script);
    // Room for two frames a case, since a case that calls later answers after its body has
    // returned, and four frames to spare. The nine cases of ControlsWithoutTheirParts get 2 * 9 +
    // 4 = 22 frames, the four picker cases 12. With too few the app would end before the driver
    // prints its last line, and the check for that line would fail. A case that needs more than
    // two frames has to be allowed for here.
    const std::string frames = std::to_string(2 * cases.size() + 4);
    // One process runs the whole table, so a case that brings the app down also takes away the
    // lines of the cases after it. The extra environment entries have the form NAME=value, such as
    // KITE_GL_THREAD=0, and are empty unless a test passes some.
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", frames, "--fixed-dt"},
                        extraEnv);
    // EXPECT and not ASSERT, here and below: after a run that ended badly the later checks still
    // go on, and the first case whose line is missing points at the one that ended it. Both output
    // streams go into the message for the same reason.
    EXPECT_EQ(0, run.status) << run.out << run.err;
    // The driver prints this line when runCaseFrames has gone through the table. It catches what a
    // zero exit status does not: a start script that stopped on a Lua error, or a run whose frames
    // were used up before the last case.
    EXPECT_NE(std::string::npos, run.out.find("hostile: every case ran\n")) << run.out << run.err;
    // The newline at the end makes this a match of the line up to its last character: an expected
    // "true" is not satisfied by "true nil", nor "true 1" by "true 1 0 1". The start is left open
    // because release_print puts "[LUA-print] " in front. The search covers the whole output and
    // not an order of lines, so two cases of one table need different names, or one line could
    // answer for both.
    for (const HostileCase& c : cases)
        EXPECT_NE(std::string::npos, run.out.find("hostile " + c.name + " => " + c.expected + "\n"))
            << c.name << " => " << c.expected << "\n"
            << run.out;
    // AddressSanitizer begins its report with these words on the standard error stream. In a build
    // without it the text does not occur and the check passes. Kept apart from the exit status, it
    // makes a memory error show up as such and not as just another non-zero status.
    EXPECT_EQ(std::string::npos, run.err.find("ERROR: AddressSanitizer")) << run.err;
    // This is how UndefinedBehaviorSanitizer words a finding, for example a number converted to a
    // type that cannot hold it. By default it prints the line and lets the program carry on, so
    // the exit status may well be 0 and the text is the one sign of it.
    EXPECT_EQ(std::string::npos, run.err.find("runtime error:")) << run.err;
}

} // namespace

// Metamethods, collectors and helpers with the wrong receiver; objects a
// parent or a pool still holds; a node made its own part.
TEST(HostileScriptArguments, ReceiversAndOwnership)
{
    // SCENE is a global because cases that run in later frames add their nodes to it. It has to be
    // the running scene: its children are drawn in the frames that follow, which is where a node
    // left in a bad state would show.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
)lua";
    // The first word of an expected text is pcall's status, so "true" alone is a call that
    // returned nothing. The cases run in order and share globals: KEPT is made in one case and
    // released in the next, and A, B and C go through three. C sits in A when B:addChild(C) is
    // tried, and "true true 1 0 1" says it stayed there: its parent is A, A has 1 child, B has 0,
    // C has 1 reference. Texts ending in "expected. " need their last space, as the match runs up
    // to the newline.
    expectHostileCases(
        kSetup,
        {
            // receivers and ownership
            {"gc without receiver", "return kt.Node.__gc()", "false kt.Node.__gc: argument #1 is 'nil'; an object expected"},
            {"gc of a file", "return kt.Node.__gc(io.stdout)", "false kt.Node.__gc: argument #1 is 'userdata'; an object expected"},
            {"index of a class table alone", "return kt.Node.__index(kt.Node)", "true nil"},
            {"inherit without arguments", "return tolua.inherit()", "false error in function 'inherit'. argument #1 is 'nil'; 'table' expected. "},
            {"peer of a number", "return tolua.setpeer(kt.Node:create(), 5)", "false error in function 'setpeer'. argument #2 is 'number'; 'table' expected. "},
            {"collector of an owned node",
             "local n = kt.Node:create() tolua.takeownership(n) return kt.Node.__gc(n)", "false error in function 'takeownership'. argument #1 is 'kt.Node', which no script can own."},
            {"socket collector of a node", "return kt.WebSocket['.collector'](kt.Node:create())", "true"},
            {"point collector of a node", "local n = kt.Node:create() later(function() return KTPoint['.collector'](n) end)", "true"},
            {"parent that does not hold the node",
             "KEPT = kt.Node:create() KEPT:retain() KEPT:setParent(kt.Node:create())", "false invalid arguments in function 'lua_kite_Node_setParent'"},
            {"orphan removed and released",
             "later(function() KEPT:removeFromParent() KEPT:release() return 'released' end)", "true released"},
            // A held child keeps its parent: nil would leave it in the old
            // list, where a second parent's addChild would join it.
            {"nil parent of a held child",
             "A, B, C = kt.Node:create(), kt.Node:create(), kt.Node:create() SCENE:addChild(A) SCENE:addChild(B) "
             "A:addChild(C) return C:setParent(nil)",
             "false invalid arguments in function 'lua_kite_Node_setParent'"},
            {"second parent of a child",
             "B:addChild(C) later(function() return C:getParent() == A, A:getChildrenCount(), B:getChildrenCount(), "
             "C:getReferenceCount() end)",
             "true true 1 0 1"},
            {"both parents destroyed",
             "A:removeFromParent() B:removeFromParent() A, B = nil, nil later(function() return pcall(C.getTag, C) end)",
             "true false invalid arguments in function 'lua_kite_Node_getTag'"},
            {"one release too many", "return ktui.Button:create():release()", "false ktui.Button:release: the script holds no reference of its own to this ktui.Button"},
            {"release of a child", "local n = kt.Node:create() SCENE:addChild(n) later(function() return n:release() end)", "false kt.Node:release: the script holds no reference of its own to this kt.Node"},
            {"retain and release", "local n = kt.Node:create() n:retain() n:release() return n:getReferenceCount()", "true 1"},
            {"button as its own label",
             "local b = kt.ControlButton:create() SCENE:addChild(b) return b:setTitleLabelForState(b, 1)", "false invalid arguments in function 'lua_kite_extension_ControlButton_setTitleLabelForState'"},
            {"background around its button",
             "local s = ktui.Scale9Sprite:create() s:setCascadeColorEnabled(true) local b = kt.ControlButton:create() "
             "s:addChild(b) SCENE:addChild(s) b:setBackgroundSpriteForState(s, 1) return s:setColor({r = 1, g = 2, b = 3})",
             "false invalid arguments in function 'lua_kite_extension_ControlButton_setBackgroundSpriteForState'"},
            {"button without a label", "return kt.ControlButton:create():setTitleLabelForState(nil, 1) ~= nil", "true true"},
            {"visibility of nil", "return kt.ScrollView:create():isNodeVisible(nil)", "false invalid arguments in function 'lua_kite_extension_ScrollView_isNodeVisible'"},
        });
}

// The extension controls made by new (a button without a title), or whose
// sprites a script took away: a slider without its four sprites has no area
// to touch and a track of no length; the other controls answer from what
// they have.
TEST(HostileScriptArguments, ControlsWithoutTheirParts)
{
    // touch() is a touch at (10, 0) in the view; slider(part) is a slider of
    // three 64-wide sprites, 10 to the left of and 8 below the touch, whose
    // setter `part` was given nil; touched(c) answers what c says of the
    // touch: inside, and the x of the location where the class has one.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
RT = kt.RenderTexture:create(64, 16)
SCENE:addChild(RT)
function bar() return kt.Sprite:createWithTexture(RT:getSprite():getTexture()) end
function touch()
    local t = kt.Touch:new()
    t:setTouchInfo(0, 10, 0)
    return t
end
function slider(part)
    local s = kt.ControlSlider:create(bar(), bar(), bar())
    local at = touch():getLocation()
    s:setAnchorPoint({x = 0, y = 0})
    s:setPosition({x = at.x - 10, y = at.y - 8})
    SCENE:addChild(s)
    if part then s[part](s, nil) end
    return s
end
function touched(c)
    local t = touch()
    local x = c.locationFromTouch and math.floor(c:locationFromTouch(t).x + 0.5)
    return c:isTouchInside(t), x
end
function everyControlTouched()
    local said = {tostring(touched(kt.ControlButton:create()))}
    for _, class in ipairs({'ControlSwitch', 'ControlStepper', 'ControlPotentiometer', 'ControlColourPicker',
                            'ControlHuePicker', 'ControlSaturationBrightnessPicker'}) do
        local c = kt[class]:new()
        c:setEnabled(false) c:setSelected(true) c:setHighlighted(true) c:needsLayout()
        said[#said + 1] = tostring(touched(c))
    end
    return table.concat(said, ' ')
end
)lua";
    // The sprites take the 64 by 16 of the render texture, so a slider placed 10 left of and 8
    // below the touch has it at (10, 8), halfway up. "true true 10" is pcall's status, then
    // inside, then x rounded by floor(x + 0.5). A missing thumb or progress bar makes the answer
    // false but keeps x at 10; a missing background leaves no length to measure along, hence 0. In
    // the last case tostring takes the first of touched's two results, which gives seven words:
    // one for the button and six for the classes made by new.
    expectHostileCases(
        kSetup,
        {
            {"slider with its sprites", "return touched(slider())", "true true 10"},
            {"slider made by new", "return touched(kt.ControlSlider:new())", "true false 0"},
            {"slider without a thumb", "return touched(slider('setThumbSprite'))", "true false 10"},
            {"slider without a selected thumb", "return touched(slider('setSelectedThumbSprite'))", "true false 10"},
            {"slider without a progress bar", "return touched(slider('setProgressSprite'))", "true false 10"},
            {"slider without a background", "return touched(slider('setBackgroundSprite'))", "true false 0"},
            {"slider without sprites laid out",
             "local s = slider('setBackgroundSprite') s:setThumbSprite(nil) s:setEnabled(false) s:setSelected(true) "
             "s:setValue(0.5) return s:getValue()",
             "true 0.5"},
            {"slider set up without sprites", "return kt.ControlSlider:new():initWithSprites(nil, nil, nil)", "true false"},
            {"every other control made by new", "return everyControlTouched()",
             "true false false false false false false false"},
        });
}

// A saturation and brightness picker whose sprites went into a target node
// that is let go: the picker keeps them, so it dims, reads and ends as one
// made on a living panel.
TEST(HostileScriptArguments, APickerOutlivesTheTargetOfItsSprites)
{
    // The sheet is loaded while the start script is still being read, so its frames are in the
    // cache before the first case creates a picker. The path is the bundle-relative name given in
    // the file list at the end of the call below, and the two must change together.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
kt.SpriteFrameCache:getInstance():addSpriteFrames('res/extensions/KTControlColourPickerSpriteSheet.plist')
)lua";
    // The macro is a string literal, joined to the next one by the compiler. The extension is left
    // off because the same stem serves twice, once for the .plist and once for the .png, which go
    // into the bundle side by side under one base name.
    const std::string sheet = KITE_TEST_DATA_DIR "/extensions/KTControlColourPickerSpriteSheet";
    // The four cases are one story told over several frames and cannot be reordered. The first
    // keeps PICKER in a global with a retain, while its target node is held by nobody and goes
    // once the frame is over; "true nil" in the second case shows that the background has no
    // parent left. Disabling then takes the opacity from 255 to 128, and the 1 is the shadow's
    // reference count, a single owner. The last case drops both the scene's and the script's hold.
    // The empty braces stand for no extra environment.
    expectHostileCases(
        kSetup,
        {
            {"picker on a target let go",
             "PICKER = kt.ControlSaturationBrightnessPicker:create(kt.Node:create(), {x = 0, y = 0}) PICKER:retain() "
             "SCENE:addChild(PICKER) return PICKER:getSlider():getOpacity()",
             "true 255"},
            {"picker a frame on", "later(function() return PICKER:getBackground():getParent() end)", "true nil"},
            {"picker disabled frames on",
             "PICKER:setEnabled(false) later(function() return PICKER:getSlider():getOpacity(), "
             "PICKER:getShadow():getReferenceCount() end)",
             "true 128 1"},
            {"picker let go", "PICKER:removeFromParent() PICKER:release() PICKER = nil collectgarbage() return 'gone'",
             "true gone"},
        },
        {}, {{"res/extensions/KTControlColourPickerSpriteSheet.plist", sheet + ".plist"}, {"res/extensions/KTControlColourPickerSpriteSheet.png", sheet + ".png"}});
}

// Numbers the physics library cannot take.
TEST(HostileScriptArguments, PhysicsNumbers)
{
    // Both bodies hang on nodes of the running scene, so the world steps them between frames and
    // they stay alive for the whole table. They are shared: the infinite mass given to a and the
    // mass 2 given to b are still set when later cases run. pinned() makes and adds a new joint at
    // each call, so a case gets one that no earlier case has touched.
    const char setup[] = R"lua(
scene = kt.Scene:createWithPhysics()
kt.Director:getInstance():runWithScene(scene)
world = scene:getPhysicsWorld()
function bodyOnNode(body)
    local node = kt.Node:create()
    node:setPhysicsBody(body)
    scene:addChild(node)
    return body
end
a = bodyOnNode(kt.PhysicsBody:createCircle(5))
b = bodyOnNode(kt.PhysicsBody:createBox({width = 4, height = 4}))
function pinned() local j = kt.PhysicsJointPin:construct(a, b, {x = 0, y = 0}); world:addJoint(j); return j end
function stepped(later, f) later(function() return f() end) end
)lua";
    // The common start of the messages, without pcall's status, which the entries put in front as
    // std::string("false "). That first std::string is also what makes the + signs work, since two
    // character arrays cannot be added. The constant of the same name in the next test already has
    // the status in it.
    const char fn[] = "error in function ";
    // Three endings for three rules. "a number" refuses NaN but lets infinity through, as the case
    // that sets an infinite mass and reads back inf shows. "a finite number" refuses both. The
    // third is for points given as tables, whose message also names the field at fault. A case
    // with the wrong ending would claim a different rule for its function.
    const std::string number = "; a number expected.", finite = "; a finite number expected.",
                      fields = "; finite numbers expected.";
    // Argument numbers count the receiver as #1, so the value given to setMass is #2 and the end
    // point of rayCast, the third thing in its brackets, is #4. 1e308 is a valid Lua number but
    // far past the largest float, about 3.4e38, so it turns into infinity on conversion and the
    // message says "y = inf". Fields inside a list are named by their path, such as [2].y for the
    // second point. The last case checks that after these refusals the world still steps: x
    // velocity 3 is still 3 a frame on.
    expectHostileCases(setup, {
                                  // physics numbers
                                  {"mass nan", "return kt.PhysicsBody:create():setMass(0/0)", std::string("false ") + fn + "'kt.PhysicsBody:setMass'. argument #2 is nan" + number},
                                  {"created mass nan", "return kt.PhysicsBody:create(0/0)", std::string("false ") + fn + "'kt.PhysicsBody:create'. argument #2 is nan" + number},
                                  {"mass infinite", "a:setMass(PHYSICS_INFINITY) later(function() return a:getMass() end)", "true inf"},
                                  {"mass 2", "b:setMass(2) later(function() return b:getMass() end)", "true 2"},
                                  {"moment nan", "return a:setMoment(0/0)", std::string("false ") + fn + "'kt.PhysicsBody:setMoment'. argument #2 is nan" + number},
                                  {"velocity nan", "return b:setVelocity({x = 0/0, y = 0})", std::string("false ") + fn + "'kt.PhysicsBody:setVelocity'. argument #2 has x = nan" + fields},
                                  {"velocity beyond float", "return b:setVelocity({x = 0, y = 1e308})", std::string("false ") + fn + "'kt.PhysicsBody:setVelocity'. argument #2 has y = inf" + fields},
                                  {"angular velocity inf", "return b:setAngularVelocity(1/0)", std::string("false ") + fn + "'kt.PhysicsBody:setAngularVelocity'. argument #2 is inf" + finite},
                                  {"position offset", "return b:setPositionOffset({x = 1e308, y = 0})", std::string("false ") + fn + "'kt.PhysicsBody:setPositionOffset'. argument #2 has x = inf" + fields},
                                  {"rotation offset", "return b:setRotationOffset(-1/0)", std::string("false ") + fn + "'kt.PhysicsBody:setRotationOffset'. argument #2 is -inf" + finite},
                                  {"force", "return b:applyForce({x = 0/0, y = 0})", std::string("false ") + fn + "'kt.PhysicsBody:applyForce'. argument #2 has x = nan" + fields},
                                  {"torque", "return b:applyTorque(0/0)", std::string("false ") + fn + "'kt.PhysicsBody:applyTorque'. argument #2 is nan" + finite},
                                  {"angular limit", "return b:setAngularVelocityLimit(0/0)", std::string("false ") + fn + "'kt.PhysicsBody:setAngularVelocityLimit'. argument #2 is nan" + number},
                                  {"shape density", "return a:getFirstShape():setDensity(0/0)", std::string("false ") + fn + "'kt.PhysicsShape:setDensity'. argument #2 is nan" + number},
                                  {"gravity", "return world:setGravity({x = 0, y = 0/0})", std::string("false ") + fn + "'kt.PhysicsWorld:setGravity'. argument #2 has y = nan" + fields},
                                  {"speed", "return world:setSpeed(1/0)", std::string("false ") + fn + "'kt.PhysicsWorld:setSpeed'. argument #2 is inf" + finite},
                                  {"max force", "return pinned():setMaxForce(-1)", std::string("false ") + fn + "'kt.PhysicsJoint:setMaxForce'. argument #2 is -1; a number not below 0 expected."},
                                  {"motor rate", "return kt.PhysicsJointMotor:construct(a, b, 0/0)", std::string("false ") + fn + "'kt.PhysicsJointMotor:construct'. argument #4 is nan" + finite},
                                  {"pin anchor", "return kt.PhysicsJointPin:construct(a, b, {x = 0/0, y = 0})", std::string("false ") + fn + "'kt.PhysicsJointPin:construct'. argument #4 has x = nan" + fields},
                                  {"polygon point", "return kt.PhysicsBody:createPolygon({{x = 0, y = 0}, {x = 0, y = 0/0}, {x = 1, y = 0}})", std::string("false ") + fn + "'kt.PhysicsBody:createPolygon'. argument #2 has [2].y = nan" + fields},
                                  {"material", "return kt.PhysicsBody:createCircle(5, {density = 0/0, restitution = 0, friction = 0})", std::string("false ") + fn + "'kt.PhysicsBody:createCircle'. argument #3 has density = nan; numbers expected."},
                                  {"ray", "return world:rayCast(function() return true end, {x = 0, y = 0}, {x = 1/0, y = 1})", std::string("false ") + fn + "'kt.PhysicsWorld:rayCast'. argument #4 has x = inf" + fields},
                                  {"stepped world", "a:setVelocity({x = 3, y = 0}) later(function() return a:getVelocity().x end)", "true 3"},
                              });
}

// Script numbers converted to integers and enums.
TEST(HostileScriptArguments, IntegersAndEnums)
{
    // added() puts a node into the running scene and hands it back, so the odd sizes a case gives
    // it are used by the next frame's layout and drawing and not merely stored. view is fetched
    // once here and shared by the cases that set scissor, viewport and design size.
    const char setup[] = R"lua(
scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
view = kt.Director:getInstance():getOpenGLView()
function added(node) scene:addChild(node) return node end
)lua";
    // Unlike its namesake in the physics test, this start already contains pcall's "false". It is
    // a plain character array, so what is added to it has to be a std::string, as the entry that
    // uses it does.
    const char fn[] = "false error in function ";
    // The tag cases pin down the conversion to a 32-bit int: -3.7 loses its fraction and gives -3,
    // NaN gives 0, and minus infinity gives the lowest value. 2^31 is special: it comes out as
    // -2147483648, its bit pattern read as signed, while 2^31 + 1 is held at 2147483647. The batch
    // index goes through a 64-bit type, so infinity is held at 2^63 - 1, which Lua prints with 14
    // digits as 9.2233720368548e+18. The fade-out mode is argument #9 because the receiver counts;
    // -1 is refused where 4, inside 0 to 7, is taken.
    expectHostileCases(setup, {
                                  // integers and enums
                                  {"tag truncated", "local n = kt.Node:create() n:setTag(-3.7) return n:getTag()", "true -3"},
                                  {"tag top bit", "local n = kt.Node:create() n:setTag(2^31) return n:getTag()", "true -2147483648"},
                                  {"tag past int", "local n = kt.Node:create() n:setTag(2^31 + 1) return n:getTag()", "true 2147483647"},
                                  {"tag nan", "local n = kt.Node:create() n:setTag(0/0) return n:getTag()", "true 0"},
                                  {"tag -inf", "local n = kt.Node:create() n:setTag(-1/0) return n:getTag()", "true -2147483648"},
                                  {"scissor", "view:setScissorInPoints(0/0, 1/0, -1/0, 2^31)", "true"},
                                  {"viewport", "view:setViewPortInPoints(0/0, 1e30, 2^31, 0/0)", "true"},
                                  {"design size", "local s = view:getDesignResolutionSize() view:setDesignResolutionSize(1/0, 320, 0) "
                                                  "later(function() local t = view:getDesignResolutionSize() return t.width == s.width, t.height == s.height end)",
                                   "true true true"},
                                  {"clipping region", "added(kt.ClippingRectangleNode:create({x = 0/0, y = 0, width = 1/0, height = 0/0})) later(function() end)", "true"},
                                  {"title font size", "local b = added(ktui.Button:create()) b:setTitleFontSize(0/0) later(function() end)", "true"},
                                  {"edit box height", "local e = ktui.EditBox:create({width = 100, height = 0/0}, ktui.Scale9Sprite:create()) "
                                                      "later(function() return tolua.type(e) end)",
                                   "true ktui.EditBox"},
                                  {"contact handler type", "return kt.EventListenerPhysicsContact:create():registerScriptHandler(print, 0/0)", "true"},
                                  {"margins", "local c = added(kt.ControlButton:create('t', 'Arial', 12)) c:setMargins(2^31, 2^31 - 1) later(function() end)", "true"},
                                  {"atlas start", "return kt.LabelAtlas:_create('12', 'missing.png', 8, 8, -2^31 - 1)", "true nil"},
                                  {"batch index", "local t = kt.Texture2D:new() local s = kt.Sprite:create() "
                                                  "return kt.SpriteBatchNode:createWithTexture(t):rebuildIndexInOrder(s, 1/0)",
                                   "true 9.2233720368548e+18"},
                                  {"fade-out mode", "return bones.Animation:new():gotoAndStop('walk', 0, -1, 0, -1, 0, '', -1)", fn + std::string("'bones.Animation:gotoAndStop'. argument #9 is -1; an integer from 0 to 7 expected.")},
                                  {"fade-out mode 4", "return tostring(bones.Animation:new():gotoAndStop('walk', 0, -1, 0, -1, 0, '', 4))", "true nil"},
                              });
}

// Sizes and counts past any a game asks for.
TEST(HostileScriptArguments, Sizes)
{
    // The message does not name the size, so the same text serves the six refused sizes from 2^24
    // + 1 up to infinity. Among them 2^32 would become 0 if cut to 32 bits, and '1e308' is a
    // string, which Lua turns into a number where one is wanted, so it has to meet the same limit.
    const std::string newRefused = "false invalid arguments in function 'lua_kite_bytebuffer_ByteBuffer_constructor'";
    // Here the buffer already exists with 64 bytes and is asked to start over with 2^32. The limit
    // has to hold on this way in as well; the message differs from the one above by the name of
    // the bound function alone.
    const std::string initRefused = "false invalid arguments in function 'lua_kite_bytebuffer_ByteBuffer_init'";
    // 1048576 is 2^20. The capacity is argument #2 because the class in front of the colon is #1.
    // The space after the last full stop belongs to the message and has to stay, since the newline
    // is expected right behind it.
    const std::string capacityRefused = "false error in function 'createWithCapacity'. argument #2 is 'number'; "
                                        "'[capacity of at most 1048576]' expected. ";
    // 16777216 is 2^24. A table that holds itself is followed 16 levels down and then written as
    // nil. With one entry that is 16 headers of one byte and a nil, the 17 bytes of the first
    // case. With three entries the last level alone would have 3^16 = 43046721 values, past the
    // limit, so the pack is refused. The case after the refusals gets 8 bytes for {1, 2, {a =
    // 'b'}}: one header, two numbers, and five for the inner map.
    const std::string packRefused = "false MessagePack pack output would exceed 16777216 bytes.";
    // Builds the message for a refused argument of a gl function. Nothing stands before the dot
    // but the gl table, so the count starts with the first value in the brackets: the third one of
    // gl.drawArrays is #3. The function is named as in C, glDrawArrays, not as the script calls
    // it. The type is fixed as 'number' because the refused arguments in this table are numbers.
    // The last parameter says which limit was met: a fixed one, or what the bound buffers hold.
    auto glRefused = [](const char* function, int argument, const char* expected) {
        // The std::string at the front turns the whole chain into string additions; adding the
        // literal to the function pointer first would not compile.
        return std::string("false error in function '") + function + "'. argument #" + std::to_string(argument)
            + " is 'number'; '" + expected + "' expected. ";
    };
    // Used where a count is refused for its size alone, whatever is bound: 2^31 is well past 2^24
    // and also the first number a signed 32-bit int cannot hold. The two withArray cases use small
    // counts and are refused for another reason. gl.drawArrays(0, 1, 3) would read vertices 1 to 3
    // where the buffer has 0 to 2, and gl.drawElements asks for 3 indices where the one float
    // written, four bytes, makes room for 2 short ones.
    const char* const kTooMany = "number of at most 16777216";
    // selfHolding(n): a table that holds itself n times. withArray(f): f runs
    // with attribute 7 enabled on a buffer of three two-float vertices and
    // an element array buffer of two short indices; the state is put back.
    expectHostileCases(R"lua(
        function selfHolding(n)
            local t = {}
            for i = 1, n do t[i] = t end
            return t
        end
        function withArray(f)
            local vertices, indices = gl._createBuffer(), gl._createBuffer()
            gl._bindBuffer(0x8892, vertices)
            gl.bufferData(0x8892, 6, {0, 0, 0, 0, 0, 0}, 0x88E4)
            gl.vertexAttribPointer(7, 2, 0x1406, false, 0, 0)
            gl.enableVertexAttribArray(7)
            gl._bindBuffer(0x8893, indices)
            gl.bufferData(0x8893, 1, {0}, 0x88E4)
            local results = {pcall(f)}
            gl.disableVertexAttribArray(7)
            gl._bindBuffer(0x8892, 0)
            gl._bindBuffer(0x8893, 0)
            gl._deleteBuffer(vertices)
            gl._deleteBuffer(indices)
            if not results[1] then error(results[2], 0) end
            return unpack(results, 2)
        end
    )lua",
                       {
                           // sizes
                           {"ByteBuffer new 64", "return dAre.ByteBuffer:new(64):size()", "true 64"},
                           {"ByteBuffer new 2^32", "return dAre.ByteBuffer:new(2^32)", newRefused},
                           {"ByteBuffer new inf", "return dAre.ByteBuffer:new(1/0)", newRefused},
                           {"ByteBuffer new 2^53", "return dAre.ByteBuffer:new(2^53)", newRefused},
                           {"ByteBuffer new 1e308", "return dAre.ByteBuffer:new(1e308)", newRefused},
                           {"ByteBuffer new '1e308'", "return dAre.ByteBuffer:new('1e308')", newRefused},
                           {"ByteBuffer new 2^24 + 1", "return dAre.ByteBuffer:new(2^24 + 1)", newRefused},
                           {"ByteBuffer init 2^32", "return dAre.ByteBuffer:new(64):init(2^32)", initRefused},
                           {"KTArray capacity 10", "return KTArray:createWithCapacity(10):count()", "true 0"},
                           {"KTArray capacity 2^31", "return KTArray:createWithCapacity(2^31)", capacityRefused},
                           {"KTArray capacity inf", "return KTArray:createWithCapacity(1/0)", capacityRefused},
                           {"cmsgpack self once", "return #cmsgpack.pack(selfHolding(1))", "true 17"},
                           {"cmsgpack self 3 times", "return cmsgpack.pack(selfHolding(3))", packRefused},
                           {"cmsgpack self 5 times", "return cmsgpack.pack(selfHolding(5))", packRefused},
                           {"cmsgpack after refusals", "return #cmsgpack.pack({1, 2, {a = 'b'}})", "true 8"},
                           {"gl drawArrays 2^31", "gl.drawArrays(0, 0, 2^31)", glRefused("glDrawArrays", 3, kTooMany)},
                           {"gl drawArrays past the array",
                            "return withArray(function() gl.drawArrays(0, 1, 3) end)",
                            glRefused("glDrawArrays", 3, "number of vertices the enabled arrays hold")},
                           {"gl drawElements past the buffer",
                            "return withArray(function() gl.drawElements(0, 3, 0x1403, 0) end)",
                            glRefused("glDrawElements", 2, "number of indices the element array buffer holds")},
                           {"gl drawElements 2^31 indices", "gl.drawElements(0, 3, 0x1403, 2^31, {0, 1, 2})",
                            glRefused("glDrawElements", 4, kTooMany)},
                           {"gl bufferData 2^31", "gl.bufferData(0x8892, 2^31, {}, 0x88E4)",
                            glRefused("glBufferData", 2, kTooMany)},
                           {"gl readPixels 2^31", "gl.readPixels(0, 0, 1, 1, 0x1908, 0x1401, 2^31)",
                            glRefused("glReadPixels", 7, kTooMany)},
                       });
}

// Refusals that quote their argument quote a sane length of it.
TEST(HostileScriptArguments, EchoedArguments)
{
    // An argument past 200 bytes is quoted by its first 200 and its length.
    const std::string as(200, 'a');
    // The common end of the refusals, which follows the quoted path and, where that was cut, its
    // length in brackets. '/etc/passwd' has 11 bytes, so it is quoted whole and no length is
    // given.
    const std::string outside = " is outside the writable folder";
    // long is 2^20 = 1048576 bytes. renameFile quotes its first two arguments joined, hence
    // 2097152 bytes. With a slash in front the path has 1048577 bytes, and the 200 quoted ones are
    // the slash and 199 letters, which is why as.substr(1) is used there. Both globals are set
    // once by the setup, as cases in later frames go on using them. An unshortened echo would also
    // put a mebibyte or two into the log for a single refusal.
    expectHostileCases("files = kt.FileUtils:getInstance() long = string.rep('a', 2^20)",
                       {
                           // echoed arguments
                           {"removeFile short", "return files:removeFile('/etc/passwd')",
                            "false kt.FileUtils:removeFile: '/etc/passwd'" + outside},
                           {"removeFile 1 MiB", "return files:removeFile(long)",
                            "false kt.FileUtils:removeFile: '" + as + "...' (1048576 bytes)" + outside},
                           {"setWritablePath 1 MiB", "return files:setWritablePath(long)",
                            "false kt.FileUtils:setWritablePath: '" + as + "...' (1048576 bytes)" + outside},
                           {"renameFile 2 MiB", "return files:renameFile(long, long, 'b')",
                            "false kt.FileUtils:renameFile: '" + as + "...' (2097152 bytes)" + outside},
                           {"Image saveToFile 1 MiB", "return kt.Image:new():saveToFile('/' .. long)",
                            "false kt.Image:saveToFile: '/" + as.substr(1) + "...' (1048577 bytes)" + outside},
                       });
}

// What a script hands to the collectors and to tolua's ownership helpers:
// light userdata (a buffer of serialize's, live or released), a live box of
// another class, and a box
// emptied by its collector called by hand, whose address the next object of
// the class takes.
TEST(HostileScriptArguments, CollectorsAndOwnership)
{
    // everyCollector(f) calls f with the collector of every class table of
    // the modules and of the top level and answers how many it called.
    // afterHandCollect(make, collect, use) makes an object, collects it by
    // hand, then makes eight more (the first at the freed address, in the
    // plain build) and answers what use gives for each.
    const char kSetup[] = R"lua(
function everyCollector(f)
    local called = 0
    for _, scope in ipairs({_G, kt, ktui, ktexp, dAre, bones}) do
        for _, class in pairs(scope) do
            local ok, collector = pcall(function() return type(class) == 'table' and class['.collector'] end)
            if ok and type(collector) == 'function' then
                f(collector)
                called = called + 1
            end
        end
    end
    return called
end
function lightBuffer() return (serialize.serialize(serialize.pack())) end
function releasedBuffer() local p = lightBuffer() serialize.release(p) return p end
function afterHandCollect(make, collect, use)
    collect(make())
    local made, used = {}, {}
    for i = 1, 8 do
        made[i] = make()
        used[i] = tostring(use(made[i]))
    end
    return table.concat(used, ' ')
end
)lua";
    // Light userdata is a bare address: Lua keeps no metatable for a single one, so there is no
    // class to find and the message can say no more than 'userdata'. The same text is expected for
    // a live and for a released buffer, so the answer must not depend on what lies at the address.
    const std::string notAnObject = "false error in function 'releaseownership'. argument #1 is 'userdata'; 'object' expected. ";
    // The check for at least 20 collectors keeps the loops from passing because they found none.
    // In the cases with a live object its own collector is left out by comparison with own, and
    // the object is used afterwards: a clock made with scale 2 still says 2 and can still be
    // released from Lua's ownership. The afterHandCollect cases expect the value eight times, one
    // for each object made after the freed one; an object damaged by a second collection would
    // break the row. (pcall(b.size, b)) stands in brackets to keep the status and drop the
    // message.
    expectHostileCases(
        kSetup,
        {
            // collectors and ownership
            {"ByteBuffer collector of a light userdata", "return dAre.ByteBuffer['.collector'](lightBuffer())", "true"},
            {"ByteBuffer collector of a released buffer", "return dAre.ByteBuffer['.collector'](releasedBuffer())", "true"},
            {"every collector of a light userdata",
             "local p = lightBuffer() return everyCollector(function(c) c(p) end) >= 20", "true true"},
            {"every collector of a released buffer",
             "local p = releasedBuffer() return everyCollector(function(c) c(p) end) >= 20", "true true"},
            {"releaseownership of a light userdata", "return tolua.releaseownership(lightBuffer())", notAnObject},
            {"releaseownership of a released buffer", "return tolua.releaseownership(releasedBuffer())", notAnObject},
            {"releaseownership of a number", "return tolua.releaseownership(5)",
             "false error in function 'releaseownership'. argument #1 is 'number'; 'object' expected. "},
            {"releaseownership and takeownership of a clock",
             "local c = bones.WorldClock:new() local released = tolua.releaseownership(c) tolua.takeownership(c) "
             "return released, tolua.releaseownership(kt.Node:create())",
             "true true false"},
            // A live box Lua owns, handed to the collector of every other
            // class: each refuses it, the object and its ownership stay.
            {"every other collector of a clock",
             "local c = bones.WorldClock:new(-1, 2) local own = bones.WorldClock['.collector'] "
             "local called = everyCollector(function(f) if f ~= own then f(c) end end) "
             "return called >= 20, c:getTimeScale(), tolua.releaseownership(c)",
             "true true 2 true"},
            {"every other collector of a byte buffer",
             "local b = dAre.ByteBuffer:new(64) local own = dAre.ByteBuffer['.collector'] "
             "local called = everyCollector(function(f) if f ~= own then f(b) end end) return called >= 20, b:size()",
             "true true 64"},
            {"ByteBuffer after one collected by hand",
             "return afterHandCollect(function() return dAre.ByteBuffer:new(64) end, dAre.ByteBuffer['.collector'], "
             "function(b) return b:size() end)",
             "true 64 64 64 64 64 64 64 64"},
            {"WorldClock after one collected by hand",
             "return afterHandCollect(function() return bones.WorldClock:new(-1, 2) end, bones.WorldClock['.collector'], "
             "function(c) return c:getTimeScale() end)",
             "true 2 2 2 2 2 2 2 2"},
            {"StringBuffer after one collected by hand",
             "return afterHandCollect(function() return dAre.StringBuffer:new(8) end, dAre.StringBuffer.__gc, "
             "function(b) return b:size() end)",
             "true 8 8 8 8 8 8 8 8"},
            {"collected box stays empty",
             "local b = dAre.ByteBuffer:new(64) dAre.ByteBuffer['.collector'](b) local c = dAre.ByteBuffer:new(64) "
             "return rawequal(b, c), (pcall(b.size, b)), c:size()",
             "true false false 64"},
            // Events held by the script while clearObjects deletes the pool:
            // borrowed from it, or made by new; each box is emptied.
            {"pooled events held across clearObjects",
             "local borrowed, made = bones.EventData:borrowObject(7), bones.EventData:new() "
             "bones.EventData:returnObject(borrowed) bones.EventData:returnObject(made) bones.EventData:clearObjects() "
             "local fresh = bones.EventData:borrowObject(3) "
             "return select(2, pcall(borrowed.getType, borrowed)), select(2, pcall(made.getType, made)), fresh:getType()",
             "true invalid arguments in function 'lua_kite_extension_bones_EventData_getType' "
             "invalid arguments in function 'lua_kite_extension_bones_EventData_getType' 3"},
        });
}

// A script's draw reads only the arrays it set up: the engine's own arrays in
// client memory (left enabled by DrawPrimitives and LayerColor, sized for
// their own draws) are not read, whatever count the script asks for; the
// script's arrays beside them draw as before, and after a script's draw and
// its own enables and disables of arrays the engine's next draw in the same
// frame still finds its arrays (the state cache knows what changed).
TEST(HostileScriptArguments, ScriptDrawsBesideTheEnginesArrays)
{
    // ownArray(f): f runs with attribute 0 on a buffer of three two-float
    // vertices; the state is put back.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
function ownArray(f)
    local vertices = gl._createBuffer()
    gl._bindBuffer(0x8892, vertices)
    gl.bufferData(0x8892, 6, {0, 0, 0, 0, 0, 0}, 0x88E4)
    gl.vertexAttribPointer(0, 2, 0x1406, false, 0, 0)
    gl.enableVertexAttribArray(0)
    local results = {pcall(f)}
    gl.disableVertexAttribArray(0)
    gl._bindBuffer(0x8892, 0)
    gl._deleteBuffer(vertices)
    if not results[1] then error(results[2], 0) end
    return unpack(results, 2)
end
function layer(r, g, b) return kt.LayerColor:create({r = r, g = g, b = b, a = 255}) end
function drawing(f)
    local node = kt.GLNode:create()
    node:registerScriptDrawHandler(f)
    return node
end
)lua";
    // drawPoint sets up an array for one point, and the next draws ask for 100000 vertices or for
    // index 65535, far beyond it. 2^24 is the highest count the fixed limit lets through. Beside
    // an own array of three vertices, a count of 3 is drawn and 4 is refused. The last case layers
    // red, a script's draw and blue, with the reading node added last so that it runs after them:
    // "0 0 255 255" is the blue layer on top, where a blue layer that failed to draw would leave
    // the red one's 255 0 0 255.
    expectHostileCases(
        kSetup,
        {
            // the engine's arrays
            {"gl drawArrays after drawPoint", "kt.DrawPrimitives.drawPoint({x = 1, y = 1}) gl.drawArrays(0, 0, 100000) return 'drawn'", "true drawn"},
            {"gl drawElements after drawPoint",
             "kt.DrawPrimitives.drawPoint({x = 1, y = 1}) gl.drawElements(0, 3, 0x1403, 3, {0, 50000, 65535}) return 'drawn'", "true drawn"},
            {"gl drawArrays a frame after a layer", "SCENE:addChild(layer(255, 0, 0)) later(function() gl.drawArrays(4, 0, 2^24) return 'drawn' end)",
             "true drawn"},
            {"gl drawArrays of its own array beside a layer's", "return ownArray(function() gl.drawArrays(0, 0, 3) return 'drawn' end)", "true drawn"},
            {"gl drawArrays past its own array beside a layer's", "return ownArray(function() gl.drawArrays(0, 0, 4) end)",
             "false error in function 'glDrawArrays'. argument #3 is 'number'; 'number of vertices the enabled arrays hold' expected. "},
            {"layer drawn after a script's draw",
             "local seen local holder = kt.Node:create() holder:addChild(layer(255, 0, 0)) "
             "holder:addChild(drawing(function() gl.drawArrays(4, 0, 3) end)) holder:addChild(layer(0, 0, 255)) "
             "holder:addChild(drawing(function() seen = table.concat(gl.readPixels(4, 4, 1, 1, 0x1908, 0x1401, 4), ' ') end)) "
             "SCENE:addChild(holder) later(function() holder:removeFromParent() return seen end)",
             "true 0 0 255 255"},
        });
}

// Functions and data a coroutine of the main state hands to the engine are
// kept as the main state's own: each function is called, each data value
// passed.
TEST(HostileScriptArguments, HandedOverFromCoroutines)
{
    // The coroutine has finished by the time inCoroutine returns and nothing refers to it any
    // more, so a collection can take it before the engine calls the function it handed over.
    // Results go into the global HEARD because those calls come in a later frame, after the case's
    // locals are out of reach. fileName keeps what follows the last slash, as the folder in front
    // is a scratch one and cannot be written into an expected text.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
HEARD = {}
function inCoroutine(f) return coroutine.wrap(f)() end
function fileName(path) return (path:match('[^/]*$')) end
)lua";
    // saveToFile and captureScreen answer after a frame has been drawn. The first case therefore
    // just waits, and the last one reads what its function heard, so these two belong together in
    // this order. The calls to collectgarbage give the finished coroutines a chance to go before
    // the functions or the data are needed; {k = 7} has to arrive as "kt.Node 7" all the same.
    // enumerateChildren differs in that it calls back at once, while the coroutine still runs:
    // "1,2" are the tags of both children.
    expectHostileCases(
        kSetup,
        {
            // functions handed over from a coroutine
            {"saveToFile from a coroutine",
             "TARGET = kt.RenderTexture:create(8, 8) inCoroutine(function() "
             "TARGET:saveToFile('co-target.png', 0, true, function(from, path) HEARD.target = tolua.type(from) .. ' ' .. fileName(path) end) end) "
             "later(function() end)",
             "true"},
            {"captureScreen from a coroutine",
             "inCoroutine(function() kt.utils:captureScreen(function(saved, path) HEARD.capture = tostring(saved) .. ' ' .. fileName(path) end, 'co-capture.png') end) "
             "later(function() collectgarbage() return HEARD.capture end)",
             "true true co-capture.png"},
            {"enumerateChildren from a coroutine",
             "local p = kt.Node:create() for tag = 1, 2 do local c = kt.Node:create() c:setName('kid') c:setTag(tag) p:addChild(c) end "
             "local tags = {} local receiver = inCoroutine(function() return tolua.type(p:enumerateChildren('kid', function(c) tags[#tags + 1] = c:getTag() end)) end) "
             "return receiver, table.concat(tags, ',')",
             "true kt.Node 1,2"},
            {"CallFunc data from a coroutine",
             "local n = kt.Node:create() SCENE:addChild(n) inCoroutine(function() "
             "n:runAction(kt.CallFunc:create(function(target, data) HEARD.callFunc = tolua.type(target) .. ' ' .. tostring(data and data.k) end, {k = 7})) end) "
             "collectgarbage() later(function() return HEARD.callFunc end)",
             "true kt.Node 7"},
            {"saveToFile function heard", "return HEARD.target", "true kt.RenderTexture co-target.png"},
        });
}

// An armature that belongs to a node is not taken by another one, nor given
// another node by a script.
TEST(HostileScriptArguments, ArmaturesOfANode)
{
    // Makes a node around the given armature, or around a fresh one if none is given, and adds it
    // to the scene. The scene then keeps the node alive and draws it in the following frames, so
    // an armature freed too early would be met by a draw and not just by the next script call.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
function armatureNode(armature)
    local node = bones.KiteArmatureNode:create(armature or bones.KiteArmature:new(nil, bones.Animation:new(), nil, kt.Node:create()))
    SCENE:addChild(node)
    return node
end
)lua";
    // Starts with a space because it follows the colon after the function's name. Three ways of
    // making a node share it: create, createWithWorldClock, and init on a node made by new.
    const std::string taken = " the armature already belongs to a node";
    // OWNER is made by the first case and has to come through the refusals unharmed; the later
    // cases advance it after a collection and find it still joined to its armature. Naming the
    // same node again is accepted and returns the armature, so what is refused is a change and not
    // the call. FILTERED lives through two cases: the first collects the script's box and still
    // finds the full type kt.KiteFilterArmature, the second takes the node out of the scene and
    // lets go of it.
    expectHostileCases(
        kSetup,
        {
            // armatures that belong to a node
            {"second node for an armature", "OWNER = armatureNode() return bones.KiteArmatureNode:create(OWNER:getArmature())",
             "false bones.KiteArmatureNode:create:" + taken},
            {"second node with a clock", "return bones.KiteArmatureNode:createWithWorldClock(OWNER:getArmature(), bones.WorldClock:new())",
             "false bones.KiteArmatureNode:createWithWorldClock:" + taken},
            {"armature taken by init", "return bones.KiteArmatureNode:new():initWithKiteArmature(OWNER:getArmature(), bones.WorldClock:new())",
             "false bones.KiteArmatureNode:initWithKiteArmature:" + taken},
            {"armature node taken away by a script", "return OWNER:getArmature():setArmatureNode(nil)",
             "false bones.KiteArmature:setArmatureNode: the armature's node is the node that took it"},
            {"armature node given by a script", "return bones.KiteArmature:new(nil, nil, nil, nil):setArmatureNode(OWNER)",
             "false bones.KiteArmature:setArmatureNode: the armature's node is the node that took it"},
            {"armature node named again", "local a = OWNER:getArmature() return a:setArmatureNode(OWNER) == a", "true true"},
            {"owner keeps its armature",
             "later(function() collectgarbage() OWNER:advanceTime(0.1) return OWNER:getArmature():getArmatureNode() == OWNER end)", "true true"},
            {"armature of no node", "local a = bones.KiteArmature:new(nil, bones.Animation:new(), nil, kt.Node:create()) "
                                    "local n = bones.KiteArmatureNode:create(a) return n:getArmature() == a, a:getArmatureNode() == n",
             "true true true"},
            // A filter armature the script made belongs to the node too: its
            // box, collected, leaves it to the node, which draws it on.
            {"filter armature of a node",
             "FILTERED = armatureNode(kt.KiteFilterArmature:new(nil, bones.Animation:new(), nil, kt.Node:create())) "
             "collectgarbage() collectgarbage() "
             "later(function() FILTERED:advanceTime(0.1) return tolua.type(FILTERED:getArmature()), "
             "FILTERED:getArmature():getArmatureNode() == FILTERED end)",
             "true kt.KiteFilterArmature true"},
            {"filter armature drawn a frame on",
             "later(function() FILTERED:advanceTime(0.1) FILTERED:removeFromParent() FILTERED = nil "
             "collectgarbage() return 'gone' end)",
             "true gone"},
        });
}

// A script releases only the references it holds itself: one for each retain
// it made and the one an owned result (RenderTexture:newImage) starts with.
// Every other reference belongs to an engine owner that goes on using the
// object: a release past the script's own is refused, names the class and
// changes nothing, so the frames after it draw as before.
TEST(HostileScriptArguments, OnlyTheScriptsOwnReferencesAreReleased)
{
    // releases() stops at 64 so that an object that is never refused cannot keep the loop going.
    // The loop throws the message away, so the object is released once more to get it; that call
    // is not counted and relies on a refusal changing nothing. If the last counted release freed
    // the object, the message is the one for an emptied box instead. RT is retained because the
    // cases use it over many frames, and that one reference is given back by the last case.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
NODE = kt.Node:create()
SCENE:addChild(NODE)
RT = kt.RenderTexture:create(4, 4)
RT:retain()
-- Releases the object until refused (64 times at most): how many went
-- through, and the refusal.
function releases(object)
    local times = 0
    while times < 64 and pcall(object.release, object) do times = times + 1 end
    return times, select(2, pcall(object.release, object))
end
)lua";
    // The class name appears twice in the message, at the start and at the end, so it is passed
    // once and the two cannot drift apart. For kt.Node it gives "kt.Node:release: the script holds
    // no reference of its own to this kt.Node".
    auto refusal = [](const std::string& type) {
        return type + ":release: the script holds no reference of its own to this " + type;
    };
    // For cases whose own call to release raises the error: it reaches the driver's pcall, which
    // puts false in front.
    auto refused = [&](const std::string& type) { return "false " + refusal(type); };
    // For cases that go through releases(), which catches the errors itself. The case therefore
    // succeeds, and its results are a count of 0, as the very first release is refused, and then
    // the message. A case may add more results behind it, as the one for the running scene does
    // with " true".
    auto neverReleased = [&](const std::string& type) { return "true 0 " + refusal(type); };
    // A reference counts as the script's by how it came about. An array that drops an object on
    // removal leaves the script nothing to release; with false as the last argument it hands its
    // reference over, so one release goes through and the second finds an emptied box. A new image
    // starts with one: retain makes two, one release leaves it readable with width 4, and
    // releases() then counts the last 1. The brackets around that call keep the count alone. The
    // running scene is replaced and RT given up at the end, since earlier cases draw in the one
    // and take textures and images from the other.
    expectHostileCases(
        kSetup,
        {
            // what a script may release
            {"action a node runs", "local a = kt.MoveBy:create(1, {x = 10, y = 0}) NODE:runAction(a) return a:release()",
             refused("kt.MoveBy")},
            {"action inside a sequence",
             "local a = kt.MoveBy:create(1, {x = 10, y = 0}) NODE:runAction(kt.Sequence:create(a, kt.DelayTime:create(1))) "
             "return a:release()",
             refused("kt.MoveBy")},
            {"target of a running action",
             "local n = kt.Node:create() SCENE:addChild(n) n:runAction(kt.RotateBy:create(1, 90)) "
             "later(function() return releases(n) end)",
             neverReleased("kt.Node")},
            {"action manager of a node", "return releases(NODE:getActionManager())", neverReleased("kt.ActionManager")},
            {"scheduler of a node", "return releases(NODE:getScheduler())", neverReleased("kt.Scheduler")},
            {"event dispatcher of a node", "return releases(NODE:getEventDispatcher())", neverReleased("kt.EventDispatcher")},
            {"listener the dispatcher holds",
             "local l = kt.EventListenerCustom:create('hostile', function() end) "
             "NODE:getEventDispatcher():addEventListenerWithFixedPriority(l, 1) "
             "later(function() return releases(l) end)",
             neverReleased("kt.EventListenerCustom")},
            {"sprite frame the cache holds",
             "local f = kt.SpriteFrame:createWithTexture(RT:getSprite():getTexture(), {x = 0, y = 0, width = 2, height = 2}) "
             "kt.SpriteFrameCache:getInstance():addSpriteFrame(f, 'hostile frame') "
             "later(function() local g = kt.SpriteFrameCache:getInstance():getSpriteFrame('hostile frame') "
             "return releases(g) end)",
             neverReleased("kt.SpriteFrame")},
            {"texture the cache holds",
             "local image = RT:newImage() local t = kt.Director:getInstance():getTextureCache():addImage(image, 'hostile') "
             "image:release() later(function() return releases(t) end)",
             neverReleased("kt.Texture2D")},
            {"texture cache", "return releases(kt.Director:getInstance():getTextureCache())", neverReleased("kt.TextureCache")},
            {"retained once, released twice", "local n = kt.Node:create():retain() n:release() return n:release()",
             refused("kt.Node")},
            {"never retained", "return kt.Node:create():release()", refused("kt.Node")},
            // what keeps working
            {"retained twice, released twice",
             "local n = kt.Node:create() n:retain() n:retain() n:release() n:release() return n:getReferenceCount()",
             "true 1"},
            {"retained, handed to a parent, released",
             "local n = kt.Node:create():retain() NODE:addChild(n) "
             "later(function() n:release() return n:getParent() == NODE, n:getReferenceCount() end)",
             "true true 1"},
            {"retained, run, released",
             "local a = kt.MoveBy:create(1, {x = 1, y = 0}):retain() NODE:runAction(a) "
             "later(function() a:release() return a:getReferenceCount() end)",
             "true 1"},
            {"retained across frames, released",
             "KEPT = kt.Sprite:create():retain() later(function() KEPT:release() return pcall(KEPT.getTag, KEPT) end)",
             "true false invalid arguments in function 'lua_kite_Node_getTag'"},
            {"new image released", "local image = RT:newImage() image:release() return pcall(image.getWidth, image)",
             "true false invalid arguments in function 'lua_kite_Image_getWidth'"},
            {"new image retained, released twice",
             "local image = RT:newImage() image:retain() image:release() return image:getWidth(), (releases(image))",
             "true 4 1"},
            {"new image given to a texture",
             "local image = RT:newImage() local t = kt.Texture2D:new():retain() t:initWithImage(image) image:release() "
             "later(function() local wide = t:getPixelsWide() t:release() return wide end)",
             "true 4"},
            {"array keeping its reference on removal",
             "local a = KTArray:create() local n = kt.Node:create() a:addObject(n) a:removeObject(n) return n:release()",
             refused("kt.Node")},
            {"array handing its reference over on removal",
             "local a = KTArray:create() local n = kt.Node:create() a:addObject(n) a:removeObject(n, false) "
             "later(function() return releases(n) end)",
             "true 1 invalid arguments in function 'lua_kite_Ref_release'"},
            {"array handing its last object over",
             "local a = KTArray:create() local n = kt.Node:create() a:addObject(n) a:removeLastObject(false) "
             "later(function() return releases(n) end)",
             "true 1 invalid arguments in function 'lua_kite_Ref_release'"},
            {"array handing a replaced object over",
             "local a = KTArray:create() local n = kt.Node:create() a:addObject(n) a:replaceObjectAtIndex(0, kt.Node:create(), false) "
             "later(function() return releases(n) end)",
             "true 1 invalid arguments in function 'lua_kite_Ref_release'"},
            {"no script autorelease", "return kt.Node:create().autorelease", "true nil"},
            // the running scene last: the cases above draw in it
            {"running scene, then replaced",
             "local d = kt.Director:getInstance() local s = d:getRunningScene() local refusal = select(2, pcall(s.release, s)) "
             "SCENE = kt.Scene:create() d:replaceScene(SCENE) "
             "later(function() return refusal, d:getRunningScene() == SCENE end)",
             "true " + refusal("kt.Scene") + " true"},
            {"running scene until refused",
             "local s = kt.Director:getInstance():getRunningScene() "
             "later(function() local times, refusal = releases(s) "
             "return times, refusal, kt.Director:getInstance():getRunningScene() == s end)",
             neverReleased("kt.Scene") + " true"},
            {"the script's last hold", "return RT:release() == RT", "true true"},
        });
}

// What cmsgpack.pack writes, cmsgpack.unpack reads: a key no MessagePack
// value stands for (a function, a thread, a file, a table 16 levels down)
// leaves its pair out instead of being written as nil, which no table takes.
TEST(HostileScriptArguments, PackedKeysReadBack)
{
    // keyed(15, {}) wraps the map in 15 tables, so its table key lies 16 levels down and the pair
    // is left out: a is 1 and one pair is counted. With 14 wrappers the key is one level higher
    // and still fits, so two pairs come back. innermost() undoes the wrapping by following t[1]
    // and stops at the map because that has no entry 1. A map with nothing but function keys must
    // come back as an empty table, count 0, and not as an error.
    expectHostileCases(R"lua(
        function keyed(depth, key)
            local t = {a = 1, [key] = 2}
            for i = 1, depth do t = {t} end
            return t
        end
        function innermost(t) while t[1] do t = t[1] end return t end
        function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
        function roundTrip(v) return innermost(cmsgpack.unpack(cmsgpack.pack(v))) end
    )lua",
                       {
                           // packed keys
                           {"cmsgpack table key 16 levels down",
                            "local t = roundTrip(keyed(15, {})) return t.a, count(t)", "true 1 1"},
                           {"cmsgpack table key 15 levels down",
                            "local t = roundTrip(keyed(14, {})) return t.a, count(t)", "true 1 2"},
                           {"cmsgpack function key", "local t = roundTrip(keyed(0, print)) return t.a, count(t)",
                            "true 1 1"},
                           {"cmsgpack thread key",
                            "local t = roundTrip(keyed(3, coroutine.create(print))) return t.a, count(t)", "true 1 1"},
                           {"cmsgpack file key", "local t = roundTrip(keyed(0, io.stdout)) return t.a, count(t)",
                            "true 1 1"},
                           {"cmsgpack function keys only", "return count(roundTrip({[print] = 1, [error] = 2}))",
                            "true 0"},
                           {"cmsgpack array beside a function key",
                            "local t = cmsgpack.unpack(cmsgpack.pack({7, 8, [print] = 9})) return #t, t[2], count(t)",
                            "true 2 8 2"},
                       });
}

// A script's draw handler that makes its own program current, binds its own
// textures on one unit or two, or sets blending its own way leaves the
// engine's next draw in the same frame as it would be without it: the layer
// or sprite after it draws with its own program, texture and blending (the
// state cache forgets what the script's calls changed). With the frames
// drawn on the GL thread and on the main thread.
TEST(HostileScriptArguments, EnginesDrawsAfterAScriptsDrawSetTheirOwnState)
{
    // GREEN_TEXTURE: one green pixel. OWN_PROGRAM paints whatever it draws
    // green, stretched over the whole view. drawnInOrder(later, nodes) adds
    // the nodes in order, then reads the pixel at (4, 4) where they all lie.
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
GREEN_TEXTURE = gl._createTexture()
gl._bindTexture(0x0DE1, GREEN_TEXTURE)
gl.texParameteri(0x0DE1, 0x2801, 0x2601)
gl._texImage2D(0x0DE1, 0, 0x1908, 1, 1, 0, 0x1908, 0x1401, 4, {0, 255, 0, 255})
local function shader(kind, source)
    local s = gl._createShader(kind)
    gl._shaderSource(s, source)
    gl._compileShader(s)
    return s
end
OWN_PROGRAM = gl._createProgram()
gl._attachShader(OWN_PROGRAM, shader(0x8B31,
    'attribute vec4 a_position; void main() { gl_Position = vec4(sign(a_position.xy - 1.0), 0.0, 1.0); }'))
gl._attachShader(OWN_PROGRAM, shader(0x8B30,
    'precision mediump float; void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }'))
gl._bindAttribLocation(OWN_PROGRAM, 0, 'a_position')
gl._linkProgram(OWN_PROGRAM)
function layer(r, g, b, a, blend)
    local l = kt.LayerColor:create({r = r, g = g, b = b, a = a or 255})
    if blend then l:setBlendFunc(blend) end
    return l
end
function sprite()
    local s = kt.Sprite:create()
    s:setTextureRect({x = 0, y = 0, width = 32, height = 32})
    s:setAnchorPoint({x = 0, y = 0})
    s:setPosition({x = 0, y = 0})
    return s
end
function drawing(f)
    local node = kt.GLNode:create()
    node:registerScriptDrawHandler(f)
    return node
end
function drawnInOrder(later, nodes)
    local seen
    local holder = kt.Node:create()
    for _, node in ipairs(nodes) do holder:addChild(node) end
    holder:addChild(drawing(function() seen = table.concat(gl.readPixels(4, 4, 1, 1, 0x1908, 0x1401, 4), ' ') end))
    SCENE:addChild(holder)
    later(function() holder:removeFromParent() return seen end)
end
)lua";
    // Kept in a variable because the same cases run twice. The expected colours are chosen so that
    // a leftover state would show: a program or texture still in use would paint green, 0 255 0
    // 255, instead of the blue layer or the white sprite. A leftover blendFunc(0, 1) keeps what is
    // already there, so red would be read where blue belongs. With blending still off, the clear
    // layer would cover the red one that has to stay visible. The last case writes its colour
    // straight, alpha 0 included, hence the 0 at the end.
    const std::vector<HostileCase> cases = {
        {"layer after a draw with its own program",
         "drawnInOrder(later, {layer(255, 0, 0), drawing(function() gl._useProgram(OWN_PROGRAM) end), layer(0, 0, 255)})",
         "true 0 0 255 255"},
        {"sprite after a draw that binds its own texture",
         "drawnInOrder(later, {sprite(), drawing(function() gl._bindTexture(0x0DE1, GREEN_TEXTURE) end), sprite()})",
         "true 255 255 255 255"},
        {"sprite after a draw that binds textures on two units",
         "drawnInOrder(later, {sprite(), drawing(function() gl._bindTexture(0x0DE1, GREEN_TEXTURE) "
         "gl.activeTexture(0x84C1) gl._bindTexture(0x0DE1, GREEN_TEXTURE) end), sprite()})",
         "true 255 255 255 255"},
        {"layer after a draw with its own blend function",
         "drawnInOrder(later, {layer(255, 0, 0), drawing(function() gl.blendFunc(0, 1) end), layer(0, 0, 255)})",
         "true 0 0 255 255"},
        {"layer after a draw with its own separate blend functions",
         "drawnInOrder(later, {layer(255, 0, 0), drawing(function() gl.blendFuncSeparate(0, 1, 0, 1) end), "
         "layer(0, 0, 255)})",
         "true 0 0 255 255"},
        {"clear layer after a draw that turns blending off",
         "drawnInOrder(later, {layer(255, 0, 0), drawing(function() gl.disable(0x0BE2) end), layer(0, 0, 255, 0)})",
         "true 255 0 0 255"},
        {"opaque layer after a draw that turns blending on",
         "local opaque = {src = 1, dst = 0} drawnInOrder(later, {layer(255, 0, 0, 255, opaque), "
         "drawing(function() gl.enable(0x0BE2) end), layer(0, 0, 255, 0, opaque)})",
         "true 0 0 255 0"},
    };
    {
        // The trace is tied to this block, so its text is added to failures of the first run and
        // is gone before the second starts. The expected lines are the same in both, and without
        // it a failure would not say which run it came from.
        SCOPED_TRACE("frames drawn on the GL thread");
        // With no extra environment the app draws in its default way. The setup is part of the
        // start script, so the texture and the program are made anew in each of the two processes.
        expectHostileCases(kSetup, cases);
    }
    {
        // The same table again with the other way of drawing: a cached state that is forgotten
        // properly in one of them could still be stale in the other.
        SCOPED_TRACE("frames drawn on the main thread");
        // The variable is set for this one app run through the helper's list and not in the test
        // process, so tests that run afterwards are not affected by it.
        expectHostileCases(kSetup, cases, {"KITE_GL_THREAD=0"});
    }
}

} // namespace test
} // namespace kite
