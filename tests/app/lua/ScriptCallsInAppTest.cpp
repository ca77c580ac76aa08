// Calls a game's scripts make first, run in kite-app: the array forms of the
// older creators, the argument errors of the hand-written creators (nil where
// a text belongs), getters of types that have no Lua form, and the calls a
// worker thread's state may make to the physics classes.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/app/lua/ScriptResultsText.h"
#include "tests/support/LoopbackServer.h"

namespace kite {
namespace test {
namespace {

// try(emit, name, f, ...) emits "<name> => <pcall's results>", the results
// joined by spaces, whitespace squeezed and an error's position dropped.
const char kScriptCallsTry[] = R"lua(
function try(emit, name, f, ...)
    local results = (function(...) return {n = select('#', ...), ...} end)(pcall(f, ...))
    emit(name .. ' => ' .. resultsText(results))
end
)lua";

// Writes a bundle whose main.lua defines the helpers first and then runs the script, so a script
// can call try at once and can draw with res/cells.png. The folder belongs to the caller and has
// to outlive the run.
std::string scriptCallsBundle(const TempFolder& bundle, const std::string& script)
{
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::ifstream png(KITE_TEST_DATA_DIR "/extensions/switch-mask.png", std::ios::binary);
    bundle.write("res/cells.png", std::string(std::istreambuf_iterator<char>(png), {}));
    // The helpers go in as the text TRY and are loaded from it. The main state gets its functions
    // that way, and a script can still send the same text to a worker's state. The level-two
    // brackets keep quotes and line ends in the text as they are, but the helpers must not contain
    // the closing bracket themselves.
    return bundle.write("src/start/main.lua", std::string("TRY = [==[") + kScriptResultsText + kScriptCallsTry + "]==]\n" + "assert(loadstring(TRY))()\n" + script);
}

// One expected line of a script's output, written by try.
struct ScriptCallsCase
{
    // Has to equal the name given to try in the script, since it is the only link between the two.
    std::string name;
    // The text after "=>", beginning with pcall's flag: "true 3" is a call that gave 3, "true nil"
    // one that gave nil, and a bare "true" one that gave no value.
    std::string result;
};

// Looks for each case's whole line anywhere in the output, so the order of the lines doesn't
// matter and one match is enough for a line printed twice. The closing line end keeps "true 3"
// from matching "true 35", and it makes a trailing space in the result count.
void expectScriptCalls(const std::string& out, const std::string& prefix, const std::vector<ScriptCallsCase>& cases)
{
    for (const ScriptCallsCase& c : cases)
        EXPECT_NE(std::string::npos, out.find(prefix + c.name + " => " + c.result + "\n"))
            << c.name << " => " << c.result << "\n"
            << out;
}

// Runs every call inside try, so one that raises an error becomes a line of output and the calls
// after it still run. The start script does all of it, and the few frames only let the run come to
// its end.
TEST(ScriptCallsInApp, OlderCreatorsArgumentErrorsAndGettersWithoutALuaForm)
{
    TempFolder bundle, documents;
    // The arrays mix in d1, an action, where items, layers or frames belong, to see that the
    // creators leave it out. The objects are made once at the top and shared by the cases, so a
    // new case should not change them in a way that alters a later result.
    scriptCallsBundle(bundle, R"lua(
        local emit = release_print
        local function array(...)
            local a = KTArray:create()
            for _, o in ipairs({...}) do a:addObject(o) end
            return a
        end
        local function described(o) return tolua.type(o), o:getChildrenCount() end
        local item = kt.MenuItemLabel:create(kt.Label:create())
        local d1, d2 = kt.DelayTime:create(1), kt.DelayTime:create(2)
        local frame = kt.SpriteFrame:create('res/cells.png', {x = 0, y = 0, width = 8, height = 8})

        try(emit, 'menu', function() return described(kt.Menu:createWithArray(array(item, d1))) end)
        try(emit, 'multiplex', function()
            local l1, l2 = kt.Layer:create(), kt.Layer:create()
            local multiplex = kt.LayerMultiplex:createWithArray(array(l1, d1, l2))
            multiplex:switchTo(1)
            return tolua.type(multiplex), rawequal(multiplex:getChildren()[1], l2)
        end)
        try(emit, 'sequence', function() return kt.Sequence:create(array(d1, d2)):getDuration() end)
        try(emit, 'two actions', function() return kt.Sequence:createWithTwoActions(d2, d2):getDuration() end)
        try(emit, 'animation', function()
            local a = kt.Animation:createWithSpriteFrames(array(frame, d1, frame), 0.5)
            return #a:getFrames(), a:getDelayPerUnit()
        end)
        try(emit, 'menu of a table', kt.Menu.createWithArray, kt.Menu, {item})

        try(emit, 'socket', kt.WebSocket.create, kt.WebSocket, nil)
        try(emit, 'socket protocol', kt.WebSocket.createByAProtocol, kt.WebSocket, 'ws://127.0.0.1:9/', nil)
        try(emit, 'socket array', kt.WebSocket.createByProtocolArray, kt.WebSocket, nil, nil)
        local request = kt.XMLHttpRequest:new()
        try(emit, 'request open', request.open, request, nil, 'http://127.0.0.1:9/')
        try(emit, 'request header', request.getResponseHeader, request, nil)
        try(emit, 'label', kt.Label.createWithTTF, kt.Label, nil, 'res/none.ttf', 12)
        local node = kt.Node:create()
        try(emit, 'children', node.enumerateChildren, node, nil, print)
        try(emit, 'gl name', gl._getUniformLocation, 0, nil)

        local batch = kt.SpriteBatchNode:create('res/cells.png')
        local batched = kt.Sprite:createWithTexture(batch:getTexture())
        batch:addChild(batched)
        local spline = kt.CatmullRomTo:create(1, {{x = 0, y = 0}, {x = 8, y = 8}})
        for _, case in ipairs({
            {'batch atlas', batch.getTextureAtlas, batch},
            {'sprite atlas', batched.getTextureAtlas, batched},
            {'atlas node atlas', function() return kt.AtlasNode:create('res/cells.png', 8, 8, 4):getTextureAtlas() end},
            {'particle batch atlas', function() return kt.ParticleBatchNode:create('res/cells.png'):getTextureAtlas() end},
            {'spline points', spline.getPoints, spline},
        }) do
            -- Twice: every call answers the same, and quietly.
            try(emit, case[1], case[2], case[3])
            try(emit, case[1], case[2], case[3])
        end
        try(emit, 'streak', function()
            local streak = kt.MotionStreak:create(1, 1, 4, {r = 255, g = 255, b = 255}, nil)
            return tolua.type(streak), streak:getTexture()
        end)
    )lua");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The space at the end is part of the expected line, because the search runs up to the line
    // end.
    const std::string kStringExpected = "; 'string' expected. ";
    // Leaving out d1 explains the counts: the menu has 1 child, layer index 1 is l2 rather than
    // the action, and the animation has 2 frames. The sequences add up their durations, 1 + 2 = 3
    // and 2 + 2 = 4. The label with a nil text expects a bare "true", which is no value at all,
    // while the getters without a Lua form expect an explicit nil.
    expectScriptCalls(run.out, "[LUA-print] ",
                      {
                          {"menu", "true kt.Menu 1"},
                          {"multiplex", "true kt.LayerMultiplex true"},
                          {"sequence", "true 3"},
                          {"two actions", "true 4"},
                          {"animation", "true 2 0.5"},
                          {"menu of a table",
                           "false error in function 'createWithArray'. argument #2 is 'table'; 'KTArray' expected. "},
                          {"socket", "false error in function 'create'. argument #2 is 'nil'" + kStringExpected},
                          {"socket protocol",
                           "false error in function 'createByAProtocol'. argument #3 is 'nil'" + kStringExpected},
                          {"socket array",
                           "false error in function 'createByProtocolArray'. argument #2 is 'nil'" + kStringExpected},
                          {"request open", "false invalid arguments in function 'lua_kite_XMLHttpRequest_open'"},
                          {"request header", "false invalid arguments in function 'lua_kite_XMLHttpRequest_getResponseHeader'"},
                          {"label", "true"},
                          {"children", "false invalid arguments in function 'lua_kite_Node_enumerateChildren'"},
                          {"gl name", "false error in function 'glGetUniformLocation'. argument #2 is 'nil'" + kStringExpected},
                          {"batch atlas", "true nil"},
                          {"sprite atlas", "true nil"},
                          {"atlas node atlas", "true nil"},
                          {"particle batch atlas", "true nil"},
                          {"spline points", "true nil"},
                          {"streak", "true kt.MotionStreak nil"},
                      });
    // One matching line satisfies expectScriptCalls, so the second call of each getter is covered
    // here: a complaint that a repeated call writes to the log under either of these marks fails
    // the test.
    EXPECT_EQ(std::string::npos, run.out.find("[LUA ERROR]")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("C++ exception")) << run.out;
}

// A worker's state computes with the physics statics that take and give
// values only; what makes or reaches an engine object is refused there.
TEST(ScriptCallsInApp, WorkerStatesReachThePurePhysicsStaticsOnly)
{
    TempFolder bundle, documents;
    // The worker's state doesn't share the main state's globals, so TRY is put in front of its
    // code to define try there. Its emit sends each line to thread 1, where __DARE_RECEIVE__
    // prints it with the "worker " prefix. That function counts to 9, the number of try calls in
    // the worker, so adding or removing a case means changing the count too.
    scriptCallsBundle(bundle, R"lua(
        local tm = dAre.ThreadManager:getInstance()
        local heard = 0
        function __DARE_RECEIVE__(from, to, text)
            release_print('worker ' .. text)
            heard = heard + 1
            if heard == 9 then release_print('worker done') end
            return ''
        end
        tm:startThread(1, 0)
        tm:doStr(tm:getNewThread():getID(), TRY .. [==[
            local function emit(text)
                dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, text, nil)
            end
            local square = {{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}}
            local function point(f, ...) local p = f(...) return p.x, p.y end
            local function points(f, ...)
                local t = {}
                for _, p in ipairs(f(...)) do t[#t + 1] = p.x .. ',' .. p.y end
                return table.concat(t, ' ')
            end
            try(emit, 'circle area', kt.PhysicsShapeCircle.calculateArea, kt.PhysicsShapeCircle, 1)
            try(emit, 'circle moment', kt.PhysicsShapeCircle.calculateMoment, kt.PhysicsShapeCircle, 2, 2, {x = 0, y = 0})
            try(emit, 'polygon area', kt.PhysicsShapePolygon.calculateArea, kt.PhysicsShapePolygon, square)
            try(emit, 'polygon moment', kt.PhysicsShapePolygon.calculateMoment, kt.PhysicsShapePolygon, 6, square)
            try(emit, 'centre', point, kt.PhysicsShape.getPolyonCenter, kt.PhysicsShape, square)
            try(emit, 'recentred', points, kt.PhysicsShape.recenterPoints, kt.PhysicsShape, square)
            try(emit, 'circle', kt.PhysicsShapeCircle.create, kt.PhysicsShapeCircle, 1)
            try(emit, 'shape area', kt.PhysicsShape.getArea, {})
            try(emit, 'body', kt.PhysicsBody.createBox, kt.PhysicsBody, {width = 1, height = 1})
        ]==])
    )lua");
    // The worker answers in its own time, so the app is started in the background with far more
    // frames than it needs, and the test decides when to stop it.
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"}));
    // "worker done" follows the ninth message, so all the results are in the output once this
    // returns. A worker that stops early never gets there and fails the wait.
    ASSERT_TRUE(app.waitForText("[LUA-print] worker done")) << app.out();
    // Nothing in the script ends the run, so the signal has to. Status 0 below shows that the app
    // treats it as a normal end.
    app.sendSignal(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
    // The area is pi in single precision, hence the digits after 3.1415927. The circle's moment is
    // 2 * 2 * 2 / 2 = 4. The square has an area of 4, negative for this order of points. Its
    // moment is about the origin: 6 * 4 / 6 = 4 around its own centre plus 6 * 2 = 12 for the
    // centre's distance, 16 in all. Recentring takes (1, 1) from each point. "shape area" passes a
    // plain table as the receiver, so its message shows that the thread is checked before the
    // receiver.
    expectScriptCalls(app.out(), "[LUA-print] worker ",
                      {
                          {"circle area", "true 3.1415927410126"},
                          {"circle moment", "true 4"},
                          {"polygon area", "true -4"},
                          {"polygon moment", "true 16"},
                          {"centre", "true 1 1"},
                          {"recentred", "true -1,-1 1,-1 1,1 -1,1"},
                          {"circle", "false kt.PhysicsShapeCircle:create can only be called on the main thread"},
                          {"shape area", "false kt.PhysicsShape:getArea can only be called on the main thread"},
                          {"body", "false kt.PhysicsBody:createBox can only be called on the main thread"},
                      });
}

// A request header's name is a token: one that would make its line another
// header (a colon, a space, a line end) or is no text of HTTP is refused
// with the line-end refusal, and the server sees only the headers kept.
TEST(ScriptCallsInApp, RequestHeaderNamesAreTokens)
{
    // A real server is needed because the test compares what was sent, not only what
    // setRequestHeader answered.
    LoopbackServer server("http_server.py", {});
    ASSERT_GT(server.port(), 0);
    struct Case
    {
        const char* name; // a Lua string literal's text
        // True if the call succeeds and the server receives the header; false if the call is
        // refused and the header never goes out.
        bool kept;
    };
    // The doubled backslashes leave the escapes for Lua to read: \r\n becomes a line end, \127 the
    // DEL character and \195\169 two bytes outside ASCII. The last name gathers the punctuation
    // and digits that a token may have, so a check that is too strict fails as well.
    const Case cases[] = {
        {"X-I: forged", false},
        {"X Space", false},
        {"X-Line\\r\\nForged", false},
        {"X(Paren)", false},
        {"X-Del\\127", false},
        {"X-\\195\\169", false},
        {"", false},
        {"X-Token!#$%&'*+.^_`|~09", true},
    };
    TempFolder bundle, documents;
    // One request serves all the names. It is opened before the headers are set and sent after
    // them, so a refused name must also leave the request fit to carry the accepted one.
    std::string script = "local x = kt.XMLHttpRequest:new()\nx:open('GET', '" + server.url("http", "/echo") + "')\n";
    // Each name is written twice. Between the long brackets Lua leaves escapes alone, so the label
    // stays on one line and equals the C++ text; between the quotes Lua turns them into the real
    // characters passed to the call.
    for (const Case& c : cases)
        script += std::string("try(release_print, [==[") + c.name + "]==], x.setRequestHeader, x, \"" + c.name
            + "\", 'v')\n";
    // The handler prints the reply between brackets and ends the run, so the output holds the
    // server's view of the request.
    script += R"lua(
        x:registerScriptHandler(function()
            release_print('echo [[' .. x.responseText .. ']]')
            os.exit(0)
        end)
        x:send()
    )lua";
    scriptCallsBundle(bundle, script);
    // Real time: the reply ends the run.
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1800"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // Everything before the reply is cut off, because the lines printed by try contain the refused
    // names too, "forged" and "Forged" among them, and would upset the searches below.
    const size_t echo = run.out.find("echo [[GET /echo\n");
    ASSERT_NE(std::string::npos, echo) << run.out;
    const std::string received = run.out.substr(echo);
    const std::string refused = "false 'setRequestHeader' function of XMLHttpRequest refuses a name that is no token or a value with CR, LF or NUL";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::string::npos, run.out.find(std::string(c.name) + " => " + (c.kept ? "true" : refused)));
        // The leading line end ties the name to the start of a header line. An empty name would
        // leave only the line end, which matches everywhere, so a line starting with a colon is
        // looked for instead, the form a nameless header would take.
        EXPECT_EQ(c.kept, received.find(std::string("\n") + (*c.name ? c.name : ":")) != std::string::npos)
            << received;
    }
    // Catches the colon case by its tail: had the name gone through, the server would have read a
    // header X-I with a value starting with "forged".
    EXPECT_EQ(std::string::npos, received.find("forged")) << received;
    // The same for the line end, which would have put "Forged" on a line of its own. The search
    // for the whole name can't see that, since c.name holds the escapes as written.
    EXPECT_EQ(std::string::npos, received.find("Forged")) << received;
}

} // namespace
} // namespace test
} // namespace kite
