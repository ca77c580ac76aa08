// The hand-written methods of "kt.Node", "kt.Scene" and a few other classes:
// two results and two argument forms, the enumeration of children with a
// Lua function (its stack kept, a tree changed under it), the additional
// transform drawn on screen, physics bodies and worlds through a stand-in
// physics layer, TrueType labels, camera actions and grid actions reversed,
// a batch node's sprites, the view's touches and the camera's
// unprojection; misuse raises the error texts (matched as the end of the
// message).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/2d/Camera.h"
#include "kite/2d/Node.h"
#include "kite/2d/NodePhysicsHook.h"
#include "kite/director/Director.h"
#include "kite/platform/GLView.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <gtest/gtest.h>

extern "C" {
#include <lualib.h>
}

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace kite {
namespace test {
namespace {

// An absolute path, so the label test needs this font installed on the machine. SetUp hands it to
// the scripts as the global fontFile.
const char* kNodeMethodsFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A physics layer of stand-in worlds and bodies (addresses the nodes only
// hand back): it makes one world and remembers which node holds a body.
class NodeMethodsPhysics : public NodePhysicsHook
{
public:
    PhysicsWorld* createWorld(Scene&) override { return world(); }
    void destroyWorld(PhysicsWorld*) override {}
    bool isBodyTransformDirty(const PhysicsWorld*) const override { return false; }
    void setBodyTransformDirty(PhysicsWorld*, bool) override {}
    void addBody(PhysicsWorld*, PhysicsBody* body) override { inWorld[body] = true; }
    // The entry is set to false and not erased. A body that was never added reads as false through
    // operator[] too, so a test has to see true first for the false to mean a removal.
    void removeBody(PhysicsBody* body) override { inWorld[body] = false; }
    // Uses find and not operator[], because the method is const and a question about an unknown
    // body must not add an entry. An unknown body and one whose node was set to null both give
    // null.
    Node* getBodyNode(const PhysicsBody* body) const override
    {
        auto it = owners.find(body);
        return it == owners.end() ? nullptr : it->second;
    }
    void setBodyNode(PhysicsBody* body, Node* node) override { owners[body] = node; }
    bool getBodyPlace(PhysicsBody*, Vec2*, float*) override { return false; }
    void setBodyPlace(PhysicsBody*, const Vec2&, float, float, float) override {}

    // The result points at one byte and not at a real world, so it may be compared and handed
    // around but not dereferenced. World and body use different bytes, which keeps their addresses
    // distinct.
    static PhysicsWorld* world() { return reinterpret_cast<PhysicsWorld*>(&s_places[0]); }
    static PhysicsBody* body() { return reinterpret_cast<PhysicsBody*>(&s_places[1]); }

    std::map<const PhysicsBody*, Node*> owners;
    std::map<const PhysicsBody*, bool> inWorld;

private:
    // Static storage, so the addresses stay valid after the layer object itself is gone.
    static inline char s_places[2] = {};
};

// Runs scripts against a fixed tree, reached through the globals parent and tagsOf. tagsOf returns
// the visited tags followed by whether the enumeration gave back parent itself, so "1 2 true"
// means two visits and the right result.
class LuaNodeMethodsBindingsTest : public LuaSceneBindingFixture
{
protected:
    // An ASSERT leaves only the function it stands in, so a failure in the base SetUp has to be
    // looked up before the state is used.
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        lua_pushstring(lua.state(), kNodeMethodsFont);
        lua_setglobal(lua.state(), "fontFile");
        lua_pushstring(lua.state(), (std::string(KITE_TEST_DATA_DIR) + "/2d/tmx/tiles.png").c_str());
        lua_setglobal(lua.state(), "tilesImage");
        // A parent with three children named "kid" (tags 1 to 3), one named
        // "other" and a grandchild "kid" under the first.
        ASSERT_EQ("", lua.run(R"(
            parent = kt.Node:create()
            parent:retain()
            for tag = 1, 3 do
                local kid = kt.Node:create()
                kid:setName('kid')
                kid:setTag(tag)
                parent:addChild(kid)
            end
            local other = kt.Node:create()
            other:setName('other')
            parent:addChild(other)
            local grandchild = kt.Node:create()
            grandchild:setName('kid')
            grandchild:setTag(11)
            parent:getChildByTag(1):addChild(grandchild)
            function tagsOf(name, stopAt)
                local seen = {}
                local result = parent:enumerateChildren(name, function(node)
                    seen[#seen + 1] = node:getTag()
                    return node:getTag() == stopAt
                end)
                return table.concat(seen, ' ') .. ' ' .. tostring(rawequal(result, parent))
            end
        )"));
    }

    // The release pairs with the retain on parent in SetUp and needs the state, so it runs before
    // the base TearDown. The hook put back was read when the fixture was constructed, before a
    // test could replace it.
    void TearDown() override
    {
        lua.run("parent:release()");
        NodePhysicsHook::install(previousHook);
        LuaSceneBindingFixture::TearDown();
    }

    // The Director's own physics, put back after a test replaced it.
    NodePhysicsHook* previousHook = NodePhysicsHook::installed();
};

// The rows share the node n and build on one another: a refused setter is checked by reading back
// what an earlier row set. After 30 by 40 was accepted, the call with 'wide' gives "0 30 40",
// meaning no results and then the unchanged size.
TEST_F(LuaNodeMethodsBindingsTest, TwoFormSettersAndThePositionAsTwoResults)
{
    ASSERT_EQ("", lua.run("n = kt.Node:create() n:setPosition({x = 3, y = -4.5})"));
    // select('#', ...) counts results, which tells a call that returns nothing from one that
    // returns nil. Fractions such as -4.5 and 0.25 are exact in binary, so they come back from
    // float as the same text.
    expectValues({
        {"select('#', n:getPosition()) .. ' ' .. table.concat({n:getPosition()}, ' ')", "2 3 -4.5"},
        {"table.concat({n:getPosition(7, 'ignored')}, ' ')", "3 -4.5"},
        {"sizeText(n:setContentSize(10, 20):getContentSize())", "10 20"},
        {"sizeText(n:setContentSize({width = 30, height = 40}):getContentSize())", "30 40"},
        {"pointText(n:setAnchorPoint(0.25, 1):getAnchorPoint())", "0.25 1"},
        {"pointText(n:setAnchorPoint({x = 0, y = 0.5}):getAnchorPoint())", "0 0.5"},
        // A reading that fails sets nothing and returns nothing.
        {"select('#', n:setContentSize('wide', 1)) .. ' ' .. sizeText(n:getContentSize())", "0 30 40"},
        {"select('#', n:setAnchorPoint(5)) .. ' ' .. pointText(n:getAnchorPoint())", "0 0 0.5"},
        {"rawequal(n:setRotationQuat({x = 0, y = 0, z = 0, w = 1}), n)", "true"},
        {"select('#', n:setRotationQuat('still'))", "0"},
    });
    // getPosition takes two extra arguments without complaint, as a row above shows, and refuses
    // three. The trailing space and newline belong to the texts, because the end of the message is
    // what is compared.
    expectErrors({
        {"n:getPosition(1, 2, 3)", "kt.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n"},
        {"n:setContentSize()", "kt.Node:setContentSize has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:setAnchorPoint(1, 2, 3)", "kt.Node:setAnchorPoint has wrong number of arguments: 3, was expecting 1 \n"},
        {"n:setRotationQuat()", "kt.Node:setRotationQuat has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.Node.getPosition(kt.Director:getInstance())", "invalid 'self' in function 'kt.Node:getPosition'"},
        {"kt.Node.setContentSize(nil, 1, 2)", "invalid 'self' in function 'kt.Node:setContentSize'"},
    });
}

// In tagsOf a missing stopAt is nil, which equals no tag, so the walk runs to the end. With 2 the
// function returns true at the second kid, and the third is not visited.
TEST_F(LuaNodeMethodsBindingsTest, EnumerationCallsTheFunctionForEachMatchUntilItReturnsTrue)
{
    // A plain name looks at the direct children. A leading // takes in the whole tree, which adds
    // the grandchild 11 after the three kids. In 'k.d/kid' the first part is a pattern for the
    // child and the second for its child, so 11 is the one match. The lone '[' is no valid pattern
    // and matches nothing instead of raising an error. Without visits the list is empty, hence the
    // texts that start with a space.
    expectValues({
        {"tagsOf('kid')", "1 2 3 true"},
        {"tagsOf('kid', 2)", "1 2 true"},
        {"tagsOf('//kid')", "1 2 3 11 true"},
        {"tagsOf('k.d/kid')", "11 true"},
        {"tagsOf('nobody')", " true"},
        {"tagsOf('[')", " true"},
        // A function that is none calls nothing.
        {"rawequal(parent:enumerateChildren('kid', 5), parent)", "true"},
    });
    // The function is released after the call.
    ASSERT_EQ("", lua.run("before = 0 for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do "
                          "before = before + 1 end tagsOf('kid')"));
    // before was counted ahead of the tagsOf call in the same chunk, so a reference left behind by
    // that call would make n one larger and the comparison false.
    EXPECT_EQ("true", lua.eval("(function() local n = 0 for _ in pairs(debug.getregistry()"
                               ".toluafix_refid_function_mapping) do n = n + 1 end return n == before end)()"));
    expectErrors({
        {"parent:enumerateChildren('kid')", "enumerateChildren has wrong number of arguments: 1, was expecting 2 \n"},
        {"kt.Node.enumerateChildren(5, 'kid', print)", "invalid 'self' in function 'kt.Node:enumerateChildren'"},
    });
}

// A call in the middle of a list of expressions is cut to one value, so a, b and c get 'below',
// the node and 'after'; a value left over or overwritten on the stack would show up in one of
// them. Where the function raises an error, the enumeration still returns its one result.
TEST_F(LuaNodeMethodsBindingsTest, EnumerationKeepsItsStackAndSurvivesTheTreeChangingUnderIt)
{
    // The result survives functions that run other bindings and handlers,
    // nested enumerations included, and values the caller had below it.
    expectValues({
        {"(function() local a, b, c = 'below', parent:enumerateChildren('kid', function(node) "
         "parent:enumerateChildren('other', function() end) return false end), 'after' "
         "return a .. ' ' .. tostring(rawequal(b, parent)) .. ' ' .. c end)()",
         "below true after"},
        {"select('#', parent:enumerateChildren('kid', function() error('refused') end))", "1"},
    });
    // A function that removes nodes, the receiver and the node it was given
    // among them, still gets every match collected before it ran.
    ASSERT_EQ("", lua.run(R"(
        holder = kt.Node:create()
        holder:addChild(parent)
        parent:release()
        removed = {}
        result = parent:enumerateChildren('//kid', function(node)
            removed[#removed + 1] = node:getTag()
            node:removeFromParent()
            parent:removeFromParent()
            collectgarbage()
            return false
        end)
        parent:retain()
    )"));
    // The script gave up the retain from SetUp before the walk and took it again afterwards, which
    // keeps the release in TearDown matched. Removing kid 1 took the grandchild along, yet 11 is
    // still visited. Of four children the three kids are gone, which leaves other and a count of
    // 1.
    expectValues({
        {"table.concat(removed, ' ')", "1 2 3 11"},
        {"rawequal(result, parent) and parent:getChildrenCount()", "1"},
        {"tostring(parent:getParent())", "nil"},
    });
}

TEST_F(LuaNodeMethodsBindingsTest, EnumerationFromAnotherStateCallsNothing)
{
    // Handlers run on the main stack only: a function of another state (a
    // worker's) is never called there, and the call still returns the node.
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    toluafix_open(other);
    tolua_open(other);
    register_all_kite(other);
    register_all_kite_manual(other);
    lua_settop(other, 0);
    // The pointer is read from the fixture's state and pushed into the second one, so both states
    // refer to the same C++ node. The classes had to be registered there first, as the push names
    // "kt.Node".
    object_to_luaval<Node>(other, "kt.Node", global<Node>("parent", "kt.Node"));
    lua_setglobal(other, "parent");
    // The chunk leaves its answer in a global, which is read once luaL_dostring has returned 0 for
    // success. The function would raise calls, so "0 true" means it did not run while the node
    // still came back.
    ASSERT_EQ(0, luaL_dostring(other, "calls = 0 result = parent:enumerateChildren('kid', function() calls = calls + 1 end) "
                                      "answer = calls .. ' ' .. tostring(rawequal(result, parent))"));
    lua_getglobal(other, "answer");
    EXPECT_STREQ("0 true", lua_tostring(other, -1));
    lua_close(other);
}

TEST_F(LuaNodeMethodsBindingsTest, AdditionalTransformMovesWhatTheNodeDraws)
{
    // A red square at the origin, shifted by the additional transform.
    ASSERT_EQ("", lua.run(R"(
        d = kt.Director:getInstance()
        d:setClearColor({r = 0, g = 0, b = 0, a = 1})
        scene = kt.Scene:create()
        d:runWithScene(scene)
        square = kt.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 32, 32)
        scene:addChild(square)
    )"));
    struct Shift
    {
        const char* value;
        int x, y; // the square's lower left corner on screen
    };
    // The first form names the parts of an affine transform. The second lists the sixteen numbers
    // of a matrix column by column, so the shift of 40 and 150 stands in the 13th and 14th place.
    // The third doubles the size and moves the square up by 60.
    const Shift shifts[] = {
        {"{a = 1, b = 0, c = 0, d = 1, tx = 100, ty = 0}", 100, 0},
        {"{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 150, 0, 1}", 40, 150},
        {"{a = 2, b = 0, c = 0, d = 2, tx = 0, ty = 60}", 0, 60},
    };
    // The rows act on the same square, so a transform has to replace the one before: were they
    // added up, the second would put the corner at x = 140 and not at 40.
    for (const Shift& shift : shifts) {
        ASSERT_EQ("true", lua.eval(std::string("rawequal(square:setAdditionalTransform(") + shift.value + "), square)"));
        frames(1);
        EXPECT_EQ((std::array<uint8_t, 3> {255, 0, 0}), rgbAt(shift.x + 2, shift.y + 2)) << shift.value;
        // Seventy points above the corner is clear of the square in either size, 32 high or 64
        // when doubled. For the last row the sample is at y = 132, above the top edge at 124.
        EXPECT_EQ((std::array<uint8_t, 3> {0, 0, 0}), rgbAt(shift.x + 2, shift.y + 70)) << shift.value;
    }
    // Scaled twice: 64 points wide.
    EXPECT_EQ((std::array<uint8_t, 3> {255, 0, 0}), rgbAt(60, 120));
    // Fifteen numbers, a table without ty and a plain number are one argument each, so a value
    // that cannot be read is reported with the text for a wrong count, "1, was expecting 1".
    expectErrors({
        {"square:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 150, 0})",
         "kt.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n"},
        {"square:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 5})",
         "kt.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n"},
        {"square:setAdditionalTransform(5)", "kt.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n"},
        {"square:setAdditionalTransform()", "kt.Node:setAdditionalTransform has wrong number of arguments: 0, was expecting 1 \n"},
    });
    // A new frame would show a transform that had got through. The point 60, 120 lies in the
    // doubled square, which covers x 0 to 64 and y 60 to 124.
    frames(1);
    EXPECT_EQ((std::array<uint8_t, 3> {255, 0, 0}), rgbAt(60, 120)) << "nothing refused reached the node";
}

TEST_F(LuaNodeMethodsBindingsTest, PhysicsBodiesAndWorldsThroughThePhysicsLayer)
{
    // Without a physics layer there is no world and no body.
    NodePhysicsHook::install(nullptr);
    // Having no layer is not an error: the getters give nil, and the setters still return the
    // node.
    expectValues({
        {"tostring(kt.Scene:createWithPhysics())", "nil"},
        {"tostring(kt.Scene:create():getPhysicsWorld())", "nil"},
        {"tostring(kt.Node:create():getPhysicsBody())", "nil"},
        {"(function() local n = kt.Node:create() return rawequal(n:setPhysicsBody(nil), n) and "
         "rawequal(n:removeFromPhysicsWorld(), n) end)()",
         "true"},
    });

    NodeMethodsPhysics physics;
    // The hook gets the address of a local, so the scene made from here on has to be taken down
    // before this function returns.
    NodePhysicsHook::install(&physics);
    declareStandInClasses(lua.state(), {{"kt.PhysicsBody", ""}, {"kt.PhysicsWorld", ""}});
    tolua_pushusertype(lua.state(), NodeMethodsPhysics::body(), "kt.PhysicsBody");
    lua_setglobal(lua.state(), "body");
    ASSERT_EQ("", lua.run(R"(
        scene = kt.Scene:createWithPhysics()
        scene:retain()
        ball = kt.Node:create()
        scene:addChild(ball)
    )"));
    // Setting a body also puts the node's anchor at its middle, 0.5 0.5. rawequal asks for the
    // very Lua object that was pushed above and not a second one for the same address.
    expectValues({
        {"tolua.type(scene) .. ' ' .. tolua.type(scene:getPhysicsWorld())", "kt.Scene kt.PhysicsWorld"},
        {"rawequal(ball:setPhysicsBody(body), ball) and pointText(ball:getAnchorPoint())", "0.5 0.5"},
        {"rawequal(ball:getPhysicsBody(), body)", "true"},
    });
    // The layer is looked at directly here: ball was already in a scene with a world, so setting
    // the body both named its node and added it to that world.
    Node* ball = global<Node>("ball", "kt.Node");
    EXPECT_EQ(ball, physics.owners[NodeMethodsPhysics::body()]);
    EXPECT_TRUE(physics.inWorld[NodeMethodsPhysics::body()]);
    ASSERT_EQ("", lua.run("ball:removeFromPhysicsWorld()"));
    EXPECT_FALSE(physics.inWorld[NodeMethodsPhysics::body()]);
    expectValues({
        {"tostring(ball:setPhysicsBody(nil):getPhysicsBody())", "nil"},
    });
    EXPECT_EQ(nullptr, physics.owners[NodeMethodsPhysics::body()]);
    // A wrong type is reported with the name of the C function, a wrong count with class and
    // method. The methods' texts close with a space and a newline, that of the static
    // createWithPhysics with a newline and a space.
    expectErrors({
        {"ball:setPhysicsBody(ball)", "invalid arguments in function 'lua_kite_Node_setPhysicsBody'"},
        {"ball:setPhysicsBody(5)", "invalid arguments in function 'lua_kite_Node_setPhysicsBody'"},
        {"ball:setPhysicsBody()", "kt.Node:setPhysicsBody has wrong number of arguments: 0, was expecting 1 \n"},
        {"ball:getPhysicsBody(1)", "kt.Node:getPhysicsBody has wrong number of arguments: 1, was expecting 0 \n"},
        {"ball:removeFromPhysicsWorld(1)", "kt.Node:removeFromPhysicsWorld has wrong number of arguments: 1, was expecting 0 \n"},
        {"scene:getPhysicsWorld(1)", "kt.Scene:getPhysicsWorld has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.Scene.getPhysicsWorld(ball)", "invalid 'self' in function 'kt.Scene:getPhysicsWorld'"},
        {"kt.Scene:createWithPhysics(1)", "kt.Scene:createWithPhysics has wrong number of arguments: 1, was expecting 0\n "},
    });
    // The globals are cleared and collected and the pool is drained while physics still exists,
    // since taking the scene down may call into the layer.
    ASSERT_EQ("", lua.run("scene:release() scene = nil ball = nil collectgarbage()"));
    drainPool();
}

TEST_F(LuaNodeMethodsBindingsTest, TrueTypeLabelsFromBothForms)
{
    // The first form takes text, file and size, then dimensions and two alignments; the second
    // takes a table and text, then an alignment and a line width. An alignment left out of the
    // second reads back as 1. A missing font file gives one result, nil, while arguments that
    // neither form can read give no result.
    expectValues({
        {"tolua.type(kt.Label:createWithTTF('Hi', fontFile, 20))", "kt.Label"},
        {"kt.Label:createWithTTF('Hi', fontFile, 20, {width = 90, height = 30}, 1, 1):getDimensions().width", "90"},
        {"kt.Label:createWithTTF('Hi', fontFile, 20, {width = 90, height = 30}, 2):getHorizontalAlignment()", "2"},
        {"kt.Label:createWithTTF({fontFilePath = fontFile, fontSize = 18}, 'Hi'):getString()", "Hi"},
        {"kt.Label:createWithTTF({fontFilePath = fontFile, fontSize = 16}, 'Hi', 0, 50):getMaxLineWidth()", "50"},
        {"kt.Label:createWithTTF({fontFilePath = fontFile, fontSize = 16}, 'Hi'):getHorizontalAlignment()", "1"},
        {"kt.Label:createWithTTF('Hi', fontFile, 20):getTTFConfig().fontSize", "20"},
        {"tostring(kt.Label:createWithTTF('Hi', '/no/such/font.ttf', 20))", "nil"},
        // What the first form does not take goes to the second, which reads
        // its table and text or returns nothing.
        {"select('#', kt.Label:createWithTTF('Hi', 5))", "0"},
        {"select('#', kt.Label:createWithTTF({fontFilePath = fontFile}, {}))", "0"},
    });
    // One argument and seven lie just outside the two to six that the rows above use.
    expectErrors({
        {"kt.Label:createWithTTF('Hi')", "kt.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.Label:createWithTTF('Hi', fontFile, 20, {}, 1, 1, 1)",
         "kt.Label:createWithTTF has wrong number of arguments: 7, was expecting 2\n "},
    });
}

TEST_F(LuaNodeMethodsBindingsTest, CameraAndGridActionsViewsAndBatches)
{
    // target is retained because no scene holds it; the last line of the test stops its actions
    // and releases it. The orbit runs on it so that the action has a target when its values are
    // asked for.
    ASSERT_EQ("", lua.run(R"(
        orbit = kt.OrbitCamera:create(1, 2, 0, 0, 90, 0, 0)
        target = kt.Node:create()
        target:retain()
        target:runAction(orbit)
        waves = kt.Waves3D:create(1, {width = 4, height = 4}, 2, 5)
        batch = kt.SpriteBatchNode:create(tilesImage)
        for i = 1, 3 do batch:addChild(kt.Sprite:createWithTexture(batch:getTexture())) end
        camera = kt.Camera:createOrthographic(256, 256, -1024, 1024)
    )"));
    // unproject takes a point alone, or a size, a point and a third table. Camera and size both
    // span 256 by 256, so the middle 128, 128 maps to itself, and would do so whichever end y is
    // counted from. A string in place of the point gives no result.
    expectValues({
        {"select('#', orbit:sphericalRadius(0, 0, 0))", "3"},
        // The eye where the camera starts: one FLT_EPSILON out on the z axis.
        {"string.format('%.3f %.3f %.3f', orbit:sphericalRadius(0, 0, 0))", "1.000 0.000 0.000"},
        // Both reverse into a time-reversing action, which is neither class:
        // it must not take their methods.
        {"tolua.type(orbit:reverse()) .. ' ' .. tolua.type(waves:reverse())", "kt.ActionInterval kt.ActionInterval"},
        {"tostring(orbit:reverse().getEye) .. ' ' .. tostring(waves:reverse().getGrid)", "nil nil"},
        {"#batch:getDescendants() .. ' ' .. tolua.type(batch:getDescendants()[3])", "3 kt.Sprite"},
        {"rawequal(batch:getDescendants()[1], batch:getChildren()[1])", "true"},
        {"#kt.SpriteBatchNode:create(tilesImage):getDescendants()", "0"},
        {"#kt.Director:getInstance():getOpenGLView():getAllTouches()", "0"},
        {"(function() local p = camera:unproject({x = 0, y = 0, z = 0}) return tostring(p.x ~= nil and p.z ~= nil) end)()",
         "true"},
        {"(function() local p = camera:unproject({width = 256, height = 256}, {x = 128, y = 128, z = 0}, {x = 0, y = 0, z = 0}) "
         "return string.format('%g %g', p.x, p.y) end)()",
         "128 128"},
        {"select('#', camera:unproject({width = 256, height = 256}, 'source', {x = 0, y = 0, z = 0}))", "0"},
    });

    // Touches the view tracks come back as "kt.Touch" objects.
    GLView* view = Director::getInstance()->getOpenGLView();
    // The three arrays run in parallel: finger 7 is at 10, 30 and finger 9 at 20, 40.
    intptr_t ids[] = {7, 9};
    float xs[] = {10, 20};
    float ys[] = {30, 40};
    view->handleTouchesBegin(2, ids, xs, ys);
    EXPECT_EQ("2 kt.Touch kt.Touch", lua.eval("(function() local t = kt.Director:getInstance():getOpenGLView():getAllTouches() "
                                              "return #t .. ' ' .. tolua.type(t[1]) .. ' ' .. tolua.type(t[2]) end)()"));
    view->handleTouchesEnd(2, ids, xs, ys);
    EXPECT_EQ("0", lua.eval("#kt.Director:getInstance():getOpenGLView():getAllTouches()"));

    // The texts name the class that supplies the method: kt.ActionCamera for the orbit's reverse,
    // kt.GridAction for that of the waves. unproject works with one argument or three, so none and
    // two are refused, and a single argument of the wrong type gets the text with a C function's
    // name.
    expectErrors({
        {"orbit:sphericalRadius()", "kt.OrbitCamera:sphericalRadius has wrong number of arguments: 0, was expecting 3 \n"},
        {"orbit:reverse(1)", "kt.ActionCamera:reverse has wrong number of arguments: 1, was expecting 0 \n"},
        {"waves:reverse(1)", "kt.GridAction:reverse has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.GridAction.reverse(orbit)", "invalid 'self' in function 'kt.GridAction:reverse'"},
        {"batch:getDescendants(1)", "kt.SpriteBatchNode:getDescendants has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.GLView.getAllTouches(batch)", "invalid 'self' in function 'kt.GLView:getAllTouches'"},
        {"camera:unproject('here')", "invalid arguments in function 'lua_kite_Camera_project'"},
        {"camera:unproject()", "kt.Camera:unproject has wrong number of arguments: 0, was expecting 3 \n"},
        {"camera:unproject(1, 2)", "kt.Camera:unproject has wrong number of arguments: 2, was expecting 3 \n"},
    });
    ASSERT_EQ("", lua.run("target:stopAllActions() target:release()"));
}

} // namespace
} // namespace test
} // namespace kite
