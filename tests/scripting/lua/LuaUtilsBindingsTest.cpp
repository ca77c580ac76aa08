// The table "utils" of module "kt". captureScreen saves the next drawn frame
// (the file decodes to what the scene showed) and calls the script's
// function once, during that frame, with the file complete on disk; of two
// requests made before one frame only the later function runs, and every
// function id is released. findChildren returns the matching nodes under
// their own Lua types, as the engine finds them, and refuses what is not a
// live node with a Lua error.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/ktUtilsScene.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

// A red view with a blue 64 x 32 patch in its lower left corner.
const char* kUtilsScene = R"(
    scene = kt.Scene:create()
    kt.Director:getInstance():runWithScene(scene)
    scene:addChild(kt.LayerColor:create({r = 255, g = 0, b = 0, a = 255}))
    scene:addChild(kt.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 64, 32))
    function functionIds()
        local count = 0
        for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do count = count + 1 end
        return count
    end
    heard = {}
    function hear(tag)
        return function(saved, path)
            local image = kt.Image:new()
            local decoded = image:initWithImageFile(path)
            heard[#heard + 1] = string.format('%s %s %s %s %dx%d', tag, tostring(saved), path, tostring(decoded),
                image:getWidth(), image:getHeight())
        end
    end
)";

// A fresh writable folder for one test, removed with its files afterwards.
class LuaUtilsWritableFolder
{
public:
    LuaUtilsWritableFolder()
    {
        char pattern[] = "/tmp/kite-lua-utils-XXXXXX";
        if (mkdtemp(pattern))
            _path = std::string(pattern) + "/";
        FileUtils::getInstance()->setWritablePath(_path);
    }
    ~LuaUtilsWritableFolder()
    {
        FileUtils::getInstance()->setWritablePath("");
        if (!_path.empty())
            std::filesystem::remove_all(_path);
    }
    LuaUtilsWritableFolder(const LuaUtilsWritableFolder&) = delete;
    LuaUtilsWritableFolder& operator=(const LuaUtilsWritableFolder&) = delete;

    const std::string& path() const { return _path; }

private:
    std::string _path;
};

class LuaUtilsBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Made here: setting up the fixture puts the writable path back.
        folder = std::make_unique<LuaUtilsWritableFolder>();
        writable = folder->path();
        ASSERT_FALSE(writable.empty());
        lua_pushstring(lua.state(), writable.c_str());
        lua_setglobal(lua.state(), "W");
        ASSERT_EQ("", lua.run(kUtilsScene));
    }

    // How many functions the state holds under handler ids.
    int functionIds() { return std::atoi(lua.eval("functionIds()").c_str()); }

    // The RGB colour at column x of row y (top row 0) of a saved file.
    std::array<int, 3> savedPixel(const std::string& name, int x, int y)
    {
        Image image;
        if (!image.initWithImageFile(writable + name))
            return {-1, -1, -1};
        const int channels = image.hasAlpha() ? 4 : 3;
        const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * channels;
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<LuaUtilsWritableFolder> folder;
    std::string writable;
};

const std::array<int, 3> kUtilsRed {255, 0, 0};
const std::array<int, 3> kUtilsBlue {0, 0, 255};

TEST_F(LuaUtilsBindingsTest, CaptureSavesTheNextFrameAndCallsTheFunctionOnceWithTheFileComplete)
{
    frames(1);
    const int idsBefore = functionIds();
    EXPECT_EQ("0", lua.eval("select('#', kt.utils:captureScreen(hear('shot'), 'shot.png'))"));
    EXPECT_EQ(idsBefore + 1, functionIds());
    EXPECT_FALSE(std::filesystem::exists(writable + "shot.png")) << "saved when the frame is drawn";
    EXPECT_EQ("0", lua.eval("#heard"));

    frames(1);
    EXPECT_EQ("shot true " + writable + "shot.png true 256x256", lua.eval("heard[1]"));
    EXPECT_EQ(kUtilsRed, savedPixel("shot.png", 128, 10));
    EXPECT_EQ(kUtilsRed, savedPixel("shot.png", 70, 250));
    EXPECT_EQ(kUtilsBlue, savedPixel("shot.png", 60, 250));
    EXPECT_EQ(kUtilsBlue, savedPixel("shot.png", 0, 224));
    EXPECT_EQ(kUtilsRed, savedPixel("shot.png", 0, 222));

    frames(2);
    EXPECT_EQ("1", lua.eval("#heard"));
    EXPECT_EQ(idsBefore, functionIds()) << "the function's id is released after its call";

    // An absolute name is used as it is.
    ASSERT_EQ("", lua.run("kt.utils:captureScreen(hear('absolute'), W .. 'absolute.png')"));
    frames(1);
    EXPECT_EQ("absolute true " + writable + "absolute.png true 256x256", lua.eval("heard[2]"));
}

TEST_F(LuaUtilsBindingsTest, OfTwoRequestsBeforeOneFrameOnlyTheLaterFunctionRuns)
{
    frames(1);
    const int idsBefore = functionIds();
    ASSERT_EQ("", lua.run(R"(
        kt.utils:captureScreen(hear('first'), 'first.png')
        kt.utils:captureScreen(hear('second'), 'second.png')
    )"));
    EXPECT_EQ(idsBefore + 1, functionIds()) << "the replaced function's id is released at once";
    frames(1);
    EXPECT_EQ("1", lua.eval("#heard"));
    EXPECT_EQ("second true " + writable + "second.png true 256x256", lua.eval("heard[1]"));
    EXPECT_EQ(kUtilsBlue, savedPixel("second.png", 10, 250));
    EXPECT_EQ(idsBefore, functionIds());

    // A request without a function replaces one too; the next frame's
    // request is served as usual.
    ASSERT_EQ("", lua.run(R"(
        kt.utils:captureScreen(hear('dropped'), 'dropped.png')
        kt.utils:captureScreen(nil, 'silent.png')
    )"));
    frames(1);
    EXPECT_EQ("1", lua.eval("#heard"));
    EXPECT_TRUE(std::filesystem::exists(writable + "silent.png"));
    ASSERT_EQ("", lua.run("kt.utils:captureScreen(hear('next'), 'next.png')"));
    frames(1);
    EXPECT_EQ("next true " + writable + "next.png true 256x256", lua.eval("heard[2]"));
    EXPECT_EQ(idsBefore, functionIds());
}

TEST_F(LuaUtilsBindingsTest, CaptureArgumentsThatAreNotAFunctionOrANameAreReadAsNoneAndEmpty)
{
    frames(1);
    const int idsBefore = functionIds();
    ASSERT_EQ("", lua.run(R"(
        kt.utils:captureScreen()
        kt.utils:captureScreen('not a function', {})
        kt.utils:captureScreen(hear('table name'), {})
    )"));
    EXPECT_EQ(idsBefore + 1, functionIds());
    frames(1);
    // An empty name saves nothing, and says so.
    EXPECT_EQ("1", lua.eval("#heard"));
    EXPECT_EQ("table name false " + writable + " false 0x0", lua.eval("heard[1]"));
    EXPECT_EQ(idsBefore, functionIds());
    // A number is a name.
    ASSERT_EQ("", lua.run("kt.utils:captureScreen(hear('number'), 7)"));
    frames(1);
    EXPECT_EQ("number true " + writable + "7 true 256x256", lua.eval("heard[2]"));
}

TEST_F(LuaUtilsBindingsTest, FindChildrenGivesTheEnginesMatchesUnderTheirOwnTypes)
{
    ASSERT_EQ("", lua.run(R"(
        root = kt.Node:create()
        scene:addChild(root)
        local function child(parent, node, name) node:setName(name) parent:addChild(node) return node end
        child(root, kt.Sprite:create(), 'enemy1')
        child(root, kt.Node:create(), 'hero')
        child(root, kt.LayerColor:create({r = 0, g = 0, b = 0, a = 255}), 'enemy2')
        child(root:getChildByName('hero'), kt.Node:create(), 'enemy3')
        function found(t)
            local parts = {}
            for i, node in ipairs(t) do parts[i] = node:getName() .. ':' .. tolua.type(node) end
            return #t .. ' ' .. table.concat(parts, ' ')
        end
    )"));
    Node* root = global<Node>("root", "kt.Node");
    ASSERT_NE(nullptr, root);
    for (const char* pattern : {"enemy.*", "//enemy.*", "hero/enemy3", "//.*", "*"}) {
        const std::vector<Node*> nodes = utils::findChildren(*root, pattern);
        std::string expected = std::to_string(nodes.size()) + " ";
        for (size_t i = 0; i < nodes.size(); ++i) {
            setGlobal("native", nodes[i], "kt.Node");
            expected += (i ? " " : "") + nodes[i]->getName() + ":" + lua.eval("tolua.type(native)");
        }
        EXPECT_EQ(expected, lua.eval(std::string("found(kt.utils:findChildren(root, '") + pattern + "'))"))
            << pattern;
    }
    expectValues({
        {"found(kt.utils:findChildren(root, 'enemy.*'))", "2 enemy1:kt.Sprite enemy2:kt.LayerColor"},
        {"found(kt.utils:findChildren(root, '//enemy.*'))", "3 enemy1:kt.Sprite enemy2:kt.LayerColor enemy3:kt.Node"},
        {"found(kt.utils:findChildren(root, 'nobody'))", "0 "},
        {"type(kt.utils:findChildren(root, 'nobody'))", "table"},
        {"found(kt.utils:findChildren(root))", "0 "},
        {"found(kt.utils:findChildren(root, {}))", "0 "},
        {"found(kt.utils:findChildren(root, '(('))", "0 "},
        {"found(kt.utils:findChildren(root:getChildByName('enemy1'), '//.*'))", "0 "},
    });
}

TEST_F(LuaUtilsBindingsTest, FindChildrenRefusesWhatIsNotALiveNode)
{
    ASSERT_EQ("", lua.run("dead = kt.Node:create()"));
    drainPool();
    expectErrors({
        {"kt.utils:findChildren()", "error in function 'findChildren'.\n     argument #2 is '[no object]'; 'kt.Node' expected.\n"},
        {"kt.utils:findChildren(nil, 'x')", "argument #2 is 'nil'; 'kt.Node' expected.\n"},
        {"kt.utils:findChildren(5, 'x')", "argument #2 is 'number'; 'kt.Node' expected.\n"},
        {"kt.utils:findChildren({}, 'x')", "argument #2 is 'table'; 'kt.Node' expected.\n"},
        {"kt.utils:findChildren(kt.DelayTime:create(1), 'x')", "argument #2 is 'kt.DelayTime'; 'kt.Node' expected.\n"},
        {"kt.utils:findChildren(dead, 'x')", "invalid 'node' in function 'findChildren'"},
    });
}

// A request still pending when its Lua state closes is served without a
// call into the closed state, and a later state's request is served as usual.
using LuaUtilsClosedStateTest = GLTestFixture;

int s_utilsClosedStateCalls = 0;

int utilsClosedStateMark(lua_State*)
{
    ++s_utilsClosedStateCalls;
    return 0;
}

TEST_F(LuaUtilsClosedStateTest, ARequestOfAClosedStateIsServedWithoutItsFunction)
{
    ensureDirectorHasTestView();
    LuaUtilsWritableFolder folder;
    const std::string writable = folder.path();
    ASSERT_FALSE(writable.empty());
    Renderer* renderer = Director::getInstance()->getRenderer();
    s_utilsClosedStateCalls = 0;
    {
        LuaTestHarness closing;
        lua_register(closing.state(), "mark", utilsClosedStateMark);
        ASSERT_EQ("", closing.run("kt.utils:captureScreen(function() mark() end, 'late.png')"));
    }
    PoolManager::getInstance()->getCurrentPool()->clear(); // the state closes
    renderer->render();
    EXPECT_TRUE(std::filesystem::exists(writable + "late.png"));
    EXPECT_EQ(0, s_utilsClosedStateCalls);

    LuaTestHarness lua;
    ASSERT_EQ("", lua.run("kt.utils:captureScreen(function() error('replaced') end, 'one.png')"));
    ASSERT_EQ("", lua.run("kt.utils:captureScreen(function(saved, path) heard = path end, 'two.png')"));
    renderer->render();
    EXPECT_EQ(writable + "two.png", lua.eval("heard"));
    EXPECT_FALSE(lua.logContains("replaced"));
}

} // namespace
} // namespace test
} // namespace kite
