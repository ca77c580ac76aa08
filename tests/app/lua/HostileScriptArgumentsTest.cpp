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

namespace kite {
namespace test {
namespace {

// The driver: CASES[i] = {name, f} runs in frame i (one case a frame). f gets
// later(g): g then runs in the next frame and its results are the case's.
// Each case prints "hostile <name> => <pcall's results>", the results joined
// by spaces, whitespace squeezed and an error's position dropped.
const char kHostileDriver[] = R"lua(
local function report(name, results)
    if not results[1] then
        results[2] = tostring(results[2]):gsub('^.-:%d+: ', '')
    end
    local words = {}
    for i = 1, results.n do
        words[#words + 1] = tostring(results[i])
    end
    release_print('hostile ' .. name .. ' => ' .. (table.concat(words, ' '):gsub('%s+', ' ')))
end
local function pack(...) return {n = select('#', ...), ...} end
local index, pending = 0, nil
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    if pending then
        local case = pending
        pending = nil
        report(case.name, pack(pcall(case.f)))
        return
    end
    index = index + 1
    local case = CASES[index]
    if not case then
        if index == #CASES + 1 then release_print('hostile: every case ran') end
        return
    end
    local following
    local results = pack(pcall(case.f, function(g) following = g end))
    if results[1] and following then
        pending = {name = case.name, f = following}
    else
        report(case.name, results)
    end
end, 0, false)
)lua";

struct HostileCase
{
    std::string name;
    std::string body; // a function body; `later` is its argument
    std::string expected; // what the case prints after "=>"
};

// Runs the cases in one kite-app and checks every case's line, the clean end
// and the absence of a sanitizer report.
void expectHostileCases(const std::string& setup, const std::vector<HostileCase>& cases)
{
    ASSERT_FALSE(cases.empty());
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::string script = setup + "\nCASES = {}\n";
    for (const HostileCase& c : cases)
        script += "CASES[#CASES + 1] = {name = [==[" + c.name + "]==], f = function(later)\n" + c.body + "\nend}\n";
    script += kHostileDriver;
    bundle.write("src/start/main.lua", script);
    const std::string frames = std::to_string(2 * cases.size() + 4);
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", frames, "--fixed-dt"});
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("hostile: every case ran\n")) << run.out << run.err;
    for (const HostileCase& c : cases)
        EXPECT_NE(std::string::npos, run.out.find("hostile " + c.name + " => " + c.expected + "\n"))
            << c.name << " => " << c.expected << "\n"
            << run.out;
    EXPECT_EQ(std::string::npos, run.err.find("ERROR: AddressSanitizer")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("runtime error:")) << run.err;
}

} // namespace

// Metamethods, collectors and helpers with the wrong receiver; objects a
// parent or a pool still holds; a node made its own part.
TEST(HostileScriptArguments, ReceiversAndOwnership)
{
    expectHostileCases("", {
                               // receivers and ownership
                           });
}

// Numbers the physics library cannot take.
TEST(HostileScriptArguments, PhysicsNumbers)
{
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
    const char fn[] = "error in function ";
    const std::string number = "; a number expected.", finite = "; a finite number expected.",
                      fields = "; finite numbers expected.";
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
    const char setup[] = R"lua(
scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
view = kt.Director:getInstance():getOpenGLView()
function added(node) scene:addChild(node) return node end
)lua";
    const std::string int32 = "; an integer from -2147483648 to 2147483647 expected.";
    const char fn[] = "false error in function ";
    expectHostileCases(setup, {
                                  // integers and enums
                                  {"tag truncated", "local n = kt.Node:create() n:setTag(-3.7) return n:getTag()", "true -3"},
                                  {"tag top bit", "local n = kt.Node:create() n:setTag(2^31) return n:getTag()", "true -2147483648"},
                                  {"tag past int", "return kt.Node:create():setTag(2^31 + 1)", fn + std::string("'kt.Node:setTag'. argument #2 is 2147483649") + int32},
                                  {"tag nan", "return kt.Node:create():setTag(0/0)", fn + std::string("'kt.Node:setTag'. argument #2 is nan") + int32},
                                  {"tag -inf", "return kt.Node:create():setTag(-1/0)", fn + std::string("'kt.Node:setTag'. argument #2 is -inf") + int32},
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
                                  {"contact handler type", "return kt.EventListenerPhysicsContact:create():registerScriptHandler(print, 0/0)", fn + std::string("'kt.EventListenerPhysicsContact:registerScriptHandler'. argument #3 is nan") + int32},
                                  {"margins", "local c = added(kt.ControlButton:create('t', 'Arial', 12)) c:setMargins(2^31, 2^31 - 1) later(function() end)", "true"},
                                  {"atlas start", "return kt.LabelAtlas:_create('12', 'missing.png', 8, 8, -2^31 - 1)", fn + std::string("'kt.LabelAtlas:create'. argument #6 is -2147483649") + int32},
                                  {"batch index", "local t = kt.Texture2D:new() local s = kt.Sprite:create() "
                                                  "return kt.SpriteBatchNode:createWithTexture(t):rebuildIndexInOrder(s, 1/0)",
                                   fn + std::string("'kt.SpriteBatchNode:rebuildIndexInOrder'. argument #3 is inf; an integer from -9223372036854775808 to 9223372036854775807 expected.")},
                                  {"fade-out mode", "return bones.Animation:new():gotoAndStop('walk', 0, -1, 0, -1, 0, '', -1)", fn + std::string("'bones.Animation:gotoAndStop'. argument #9 is -1; an integer from 0 to 7 expected.")},
                                  {"fade-out mode 4", "return tostring(bones.Animation:new():gotoAndStop('walk', 0, -1, 0, -1, 0, '', 4))", "true nil"},
                              });
}

// Sizes and counts past any a game asks for.
TEST(HostileScriptArguments, Sizes)
{
    expectHostileCases("", {
                               // sizes
                           });
}

// Refusals that quote their argument quote a sane length of it.
TEST(HostileScriptArguments, EchoedArguments)
{
    expectHostileCases("", {
                               // echoed arguments
                           });
}

} // namespace test
} // namespace kite
