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

// Runs the cases in one kite-app and checks every case's line, the clean end
// and the absence of a sanitizer report.
void expectHostileCases(const std::string& setup, const std::vector<HostileCase>& cases)
{
    ASSERT_FALSE(cases.empty());
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::string script = setup + "\n" + scriptCaseTable(cases);
    script += kScriptResultsText;
    script += kScriptCaseFrames;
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
    const char kSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
)lua";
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
            {"one release too many", "return ktui.Button:create():release()", "false invalid arguments in function 'lua_kite_Ref_release'"},
            {"release of a child", "local n = kt.Node:create() SCENE:addChild(n) later(function() return n:release() end)", "false invalid arguments in function 'lua_kite_Ref_release'"},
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
    const char fn[] = "false error in function ";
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
    const std::string newRefused = "false invalid arguments in function 'lua_kite_bytebuffer_ByteBuffer_constructor'";
    const std::string initRefused = "false invalid arguments in function 'lua_kite_bytebuffer_ByteBuffer_init'";
    const std::string capacityRefused = "false error in function 'createWithCapacity'. argument #2 is 'number'; "
                                        "'[capacity of at most 1048576]' expected. ";
    const std::string packRefused = "false MessagePack pack output would exceed 16777216 bytes.";
    auto glRefused = [](const char* function, int argument, const char* expected) {
        return std::string("false error in function '") + function + "'. argument #" + std::to_string(argument)
            + " is 'number'; '" + expected + "' expected. ";
    };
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
    const std::string outside = " is outside the writable folder";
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

// What cmsgpack.pack writes, cmsgpack.unpack reads: a key no MessagePack
// value stands for (a function, a thread, a file, a table 16 levels down)
// leaves its pair out instead of being written as nil, which no table takes.
TEST(HostileScriptArguments, PackedKeysReadBack)
{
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

} // namespace test
} // namespace kite
