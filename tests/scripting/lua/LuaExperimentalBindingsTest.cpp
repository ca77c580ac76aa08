// Module "ktexp" from Lua: a fast TMX map and its layers (GIDs with their
// flip flags, tiles changed and removed, coordinates outside the layer and
// missing sprites refused), polygon sprites in every create form (empty lists
// never reach a creator), misuse texts, and both the physics and the
// experimental families in a worker's Lua state, where calls on the main
// thread's objects raise.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/tilemap/FastTMXLayer.h"
#include "kite/renderer/TextureCache.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kite {
namespace test {
namespace {

// Evaluates Lua expressions on a fast tile map, its layers and polygon sprites, and compares their
// text or error message with the expected one. Each test gets a newly loaded map and a few script
// globals from the fixture, and a change made by one expression stays visible to the later ones of
// that test. The last test adds a second Lua state on another thread, lends it a layer of the main
// state and collects the refusals as one string, which is compared after the thread has ended. The
// folder path ends in a slash because file names are appended to it directly.
const std::string kLuaExperimentalMaps = std::string(KITE_TEST_DATA_DIR) + "/2d/tmx/";

// Gives every test the globals maps, map, ground, image and square; the last is a 16 by 16 outline
// starting at the origin.
class LuaExperimentalBindingsTest : public LuaBindingFixtureOn<SpriteFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<SpriteFixture>::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // Passing the path as a value, not as part of the script text, means that quotes or
        // backslashes in it need no escaping. It must be set before the script below, which builds
        // its file names from maps.
        lua_pushstring(lua.state(), kLuaExperimentalMaps.c_str());
        lua_setglobal(lua.state(), "maps");
        ASSERT_EQ("", lua.run(R"(
            map = ktexp.TMXTiledMap:create(maps .. 'ortho-csv.tmx')
            ground = map:getLayer('ground')
            image = maps .. 'tiles.png'
            square = {{x = 0, y = 0}, {x = 16, y = 0}, {x = 16, y = 16}, {x = 0, y = 16}}
        )"));
    }

    void TearDown() override
    {
        // The key has to be the same text as the script's image global. Removing the texture keeps
        // it from being found in the cache by a later test, and it is done before the base class
        // takes its own state down.
        Director::getInstance()->getTextureCache()->removeTextureForKey(kLuaExperimentalMaps + "tiles.png");
        LuaBindingFixtureOn<SpriteFixture>::TearDown();
    }
};

// The second argument of getTileGIDAt only asks for the flags; its value is ignored, as 12345 and
// 0 show. The flags come back as a signed 32-bit number, so the top bit 0x80000000 reads
// -2147483648, while 0x40000000 reads 1073741824. Outside the layer this call returns no values at
// all, which select('#') tells apart from nil; the calls that return or change a tile raise an
// error there instead.
TEST_F(LuaExperimentalBindingsTest, FastMapAndLayerFromLua)
{
    // The layer is 4 by 3, so x runs from 0 to 3 and y from 0 to 2. Rows count from the top while
    // positions count from the bottom: cell (1,0) lies at x = 1 * 16 = 16 and y = (3 - 1 - 0) * 16
    // = 32. Order matters, as cell (1,1) is checked as empty before it gets 3 and then 4, and the
    // sprite of (0,0) is read before that tile is removed.
    expectValues({
        {"tolua.type(map) .. ' ' .. tolua.type(ground)", "ktexp.TMXTiledMap ktexp.TMXLayer"},
        {"sizeText(map:getMapSize()) .. ' ' .. sizeText(map:getTileSize())", "4 3 16 16"},
        {"map:getProperty('title') .. ' ' .. tostring(map:getProperty('none'))", "fixture nil"},
        {"tolua.type(map:getObjectGroups()[1]) .. ' ' .. map:getObjectGroup('things'):getGroupName()",
         "kt.TMXObjectGroup things"},
        {"tostring(map:getLayer('nowhere'))", "nil"},
        {"ground:getLayerName() .. ' ' .. sizeText(ground:getLayerSize()) .. ' ' .. ground:getProperty('depth')",
         "ground 4 3 2"},
        // One value pair each: the GID, and its flags only when asked for.
        {"table.concat({ground:getTileGIDAt({x = 2, y = 1})}, ' ')", "5 0"},
        {"table.concat({ground:getTileGIDAt({x = 2, y = 1}, 12345)}, ' ')", "5 -2147483648"},
        {"table.concat({ground:getTileGIDAt({x = 3, y = 1}, 0)}, ' ')", "5 1073741824"},
        {"table.concat({ground:getTileGIDAt({x = 0, y = 2}, 0)}, ' ')", "5 536870912"},
        {"select('#', ground:getTileGIDAt('x'))", "0"},
        {"select('#', ground:getTileGIDAt({x = 4, y = 0}))", "0"},
        {"select('#', ground:getTileGIDAt({x = 0, y = -1}, 0))", "0"},
        {"tolua.type(ground:getTileAt({x = 0, y = 0}))", "kt.Sprite"},
        {"tostring(ground:getTileAt({x = 1, y = 1}))", "nil"},
        {"tolua.type(ground:getTileSet())", "kt.TMXTilesetInfo"},
        // Changes return the layer and reach it.
        {"rawequal(ground:setTileGID(3, {x = 1, y = 1}), ground) and ground:getTileGIDAt({x = 1, y = 1})", "3"},
        {"table.concat({ground:setTileGID(4, {x = 1, y = 1}, 0x40000000):getTileGIDAt({x = 1, y = 1}, 0)}, ' ')",
         "4 1073741824"},
        {"ground:removeTileAt({x = 0, y = 0}):getTileGIDAt({x = 0, y = 0})", "0"},
        {"pointText(ground:getPositionAt({x = 1, y = 0}))", "16 32"},
    });
    // Coordinates outside the layer and missing objects touch nothing.
    expectErrors({
        {"ground:getTileAt({x = 4, y = 0})", "invalid arguments in function 'lua_kite_experimental_TMXLayer_getTileAt'"},
        {"ground:getTileAt({x = -1, y = 0})", "invalid arguments in function 'lua_kite_experimental_TMXLayer_getTileAt'"},
        {"ground:removeTileAt({x = 0, y = 3})", "invalid arguments in function 'lua_kite_experimental_TMXLayer_removeTileAt'"},
        {"ground:setTileGID(1, {x = 9, y = 9})", "invalid arguments in function 'lua_kite_experimental_TMXLayer_setTileGID'"},
        {"ground:setTileGID(1, {x = 0, y = 0 / 0}, 0)", "invalid arguments in function 'lua_kite_experimental_TMXLayer_setTileGID'"},
        {"ground:setTileGID('x', {})", "ktexp.TMXLayer:setTileGID has wrong number of arguments: 2, was expecting 2 \n"},
        {"ground:setupTileSprite(nil, {x = 0, y = 0}, 1)",
         "invalid arguments in function 'lua_kite_experimental_TMXLayer_setupTileSprite'"},
        {"ktexp.TMXLayer:create(ground:getTileSet(), nil, nil)",
         "invalid arguments in function 'lua_kite_experimental_TMXLayer_create'"},
        {"ktexp.TMXLayer:create()", "ktexp.TMXLayer:create has wrong number of arguments: 0, was expecting 3\n "},
        {"ktexp.TMXLayer:new(1)", "ktexp.TMXLayer:TMXLayer has wrong number of arguments: 1, was expecting 0 \n"},
        {"ground:getTileGIDAt()", "ktexp.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"map:setObjectGroups({ground})", "invalid arguments in function 'lua_kite_experimental_TMXTiledMap_setObjectGroups'"},
        {"ktexp.TMXTiledMap:createWithXML('x')",
         "ktexp.TMXTiledMap:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
        {"ktexp.TMXLayer.getLayerName(map)", "invalid self in function 'ktexp.TMXLayer:getLayerName'"},
    });
    // The first two rows look for side effects of the refused calls: the map still has its one
    // object group after setObjectGroups failed, and cell (3,2) keeps its GID.
    expectValues({
        {"#map:getObjectGroups()", "1"},
        {"table.concat({ground:getTileGIDAt({x = 3, y = 2})}, ' ')", "6 0"},
        // A layer made with "new" has no cells: every coordinate lies outside.
        {"select('#', ktexp.TMXLayer:new():getTileGIDAt({x = 0, y = 0}))", "0"},
        {"tostring(ktexp.TMXTiledMap:create(maps .. 'nowhere.tmx'))", "nil"},
        {"tolua.type(ktexp.TMXTiledMap:createWithXML(io.open(maps .. 'ortho-xml.tmx'):read('*a'), maps))",
         "ktexp.TMXTiledMap"},
    });
}

// A layer made from a map description owns its cells: the description, a
// second layer made from it and a later setLayerSize reach no freed or
// foreign memory.
TEST_F(LuaExperimentalBindingsTest, LayersMadeFromDescriptionsOwnTheirCells)
{
    // Both layers come from the same description, the second without a tileset, so that cells
    // shared between them would show in the reads below.
    ASSERT_EQ("", lua.run(R"(
        info = kt.TMXMapInfo:create(maps .. 'ortho-csv.tmx')
        layerInfo = info:getLayers()[1]
        tileset = info:getTilesets()[1]
        first = ktexp.TMXLayer:create(tileset, layerInfo, info)
        second = ktexp.TMXLayer:create(nil, layerInfo, info)
    )"));
    // Setting the size to 40 by 30 claims 1200 cells while the layer holds 4 * 3 = 12. Coordinate
    // (39,29) is then inside the stated size, so two values come back, but the GID is 0 because no
    // cell stands behind it.
    expectValues({
        {"tolua.type(first) .. ' ' .. sizeText(first:getLayerSize())", "ktexp.TMXLayer 4 3"},
        {"table.concat({first:getTileGIDAt({x = 0, y = 0})}, ' ')", "1 0"},
        {"tostring(second:getTileSet())", "nil"},
        {"first:setTileSet(nil):getTileSet()", "nil"},
        // A larger size reads no cell past those the layer holds.
        {"select('#', first:setLayerSize({width = 40, height = 30}):getTileGIDAt({x = 39, y = 29}))", "2"},
        {"first:getTileGIDAt({x = 39, y = 29})", "0"},
        {"tostring(first:getTileAt({x = 10, y = 10}))", "nil"},
    });
    // A single nil on the right clears all five globals, since Lua fills the missing values with
    // nil. The collection and the pool are then run here, so that trouble in tearing down the
    // layers and their description appears in this test and not in a later one.
    ASSERT_EQ("", lua.run("info, layerInfo, tileset, first, second = nil collectgarbage()"));
    drainPool();
}

// Bad input is handled at two levels. Stray elements in a list of points or indices are skipped,
// but a record without its sub-tables refuses the whole call. Failures of create take the
// wrong-number form even when the count is a valid one, so the number in the text does not tell
// which argument was wrong.
TEST_F(LuaExperimentalBindingsTest, PolygonSpritesInEveryForm)
{
    // made turns a missing sprite into the text 'nil', so one helper serves successes and
    // failures. The records carry the corners of square with texture coordinates divided by 16,
    // which gives values from 0 to 1.
    ASSERT_EQ("", lua.run(R"(
        function made(s) return s and (tolua.type(s) .. ' ' .. s:getVertCount() .. ' ' .. s:getTrianglesCount()) or 'nil' end
        records = {}
        for i, p in ipairs(square) do
            records[i] = {vertices = {x = p.x, y = p.y}, colors = {r = 255, g = 255, b = 255}, texCoords = {u = p.x / 16, v = p.y / 16}}
        end
    )"));
    // Three indices make one triangle, so six give 2 and three give 1. With no indices, or an
    // empty list, the outline is triangulated and the square again gives 2. In the skipping case
    // 'x' and 'y' drop out, leaving 3 points and the indices 0, 1, 2. Four points allow the
    // indices 0 to 3, so 7 yields no sprite. The area is 16 * 16 = 256.
    expectValues({
        {"made(ktexp.SpritePolygon:create(image, square, {0, 1, 2, 0, 2, 3}))", "ktexp.SpritePolygon 4 2"},
        {"made(ktexp.SpritePolygon:create(image, square, {0, 1, 2}, {x = 0, y = 0, width = 16, height = 16}))",
         "ktexp.SpritePolygon 4 1"},
        {"made(ktexp.SpritePolygon:create(image, records, {0, 1, 2, 0, 2, 3}))", "ktexp.SpritePolygon 4 2"},
        {"made(ktexp.SpritePolygon:create(image, square))", "ktexp.SpritePolygon 4 2"},
        {"made(ktexp.SpritePolygon:create(image, square, {x = 0, y = 0, width = 16, height = 16}))",
         "ktexp.SpritePolygon 4 2"},
        {"made(ktexp.SpritePolygon:create(image, square, {}))", "ktexp.SpritePolygon 4 2"},
        {"tolua.type(ktexp.SpritePolygon:create(image))", "ktexp.SpritePolygon"},
        // A rect table is no outline: it reaches the traced forms.
        {"tolua.type(ktexp.SpritePolygon:create(image, {x = 0, y = 0, width = 8, height = 8}))", "ktexp.SpritePolygon"},
        {"tolua.type(ktexp.SpritePolygon:create(image, {x = 0, y = 0, width = 8, height = 8}, 2))", "ktexp.SpritePolygon"},
        // Elements that are not points or numbers are skipped.
        {"made(ktexp.SpritePolygon:create(image, {square[1], 'x', square[2], square[3]}, {0, 1, 'y', 2}))",
         "ktexp.SpritePolygon 3 1"},
        // Indices keep their low 16 bits: 65536 is 0.
        {"made(ktexp.SpritePolygon:create(image, square, {65536, 1, 2}))", "ktexp.SpritePolygon 4 1"},
        // Indices past the points give no sprite.
        {"made(ktexp.SpritePolygon:create(image, square, {0, 1, 7}))", "nil"},
        {"(function() local s = ktexp.SpritePolygon:create(image, square) return s:getArea() .. ' ' .. "
         "tostring(rawequal(s:showDebug(true), s)) .. ' ' .. tolua.type(s:getTexture()) end)()",
         "256 true kt.Texture2D"},
        {"tolua.type(ktexp.SpritePolygon:create(image, square):setTexture(nil):getTexture())", "kt.Texture2D"},
        {"tolua.type(ktexp.SpritePolygon:create(image, square):setTexture(image):getTexture())", "kt.Texture2D"},
    });
    // Empty lists, and records short of a sub-table, never reach a creator.
    expectErrors({
        {"ktexp.SpritePolygon:create(image, {}, {0, 1, 2})", "ktexp.SpritePolygon:create has wrong number of arguments: 3, was expecting 1"},
        {"ktexp.SpritePolygon:create(image, {{vertices = {}, colors = {}, texCoords = {}}, {vertices = {}}}, {0, 1, 2})",
         "ktexp.SpritePolygon:create has wrong number of arguments: 3, was expecting 1"},
        {"ktexp.SpritePolygon:create(image, 5)", "ktexp.SpritePolygon:create has wrong number of arguments: 2, was expecting 1"},
        {"ktexp.SpritePolygon:create()", "ktexp.SpritePolygon:create has wrong number of arguments: 0, was expecting 1"},
        {"ktexp.SpritePolygon:create(image, square, {0, 1, 2}, {}, 1)",
         "ktexp.SpritePolygon:create has wrong number of arguments: 5, was expecting 1"},
        {"ktexp.SpritePolygon:create(image, square):initWithCache(image, {})",
         "invalid arguments in function 'lua_kite_experimental_SpritePolygon_initWithCache'"},
        {"ktexp.SpritePolygon:create(image, square):initWithCache(image)",
         "ktexp.SpritePolygon:initWithCache has wrong number of arguments: 1, was expecting 2 \n"},
        {"ktexp.SpritePolygon:create(image, square):setTexture({})",
         "ktexp.SpritePolygon:setTexture has wrong number of arguments: 1, was expecting 1 \n"},
        {"ktexp.SpritePolygon.getArea(ground)", "invalid self in function 'ktexp.SpritePolygon:getArea'"},
    });
}

// A worker's stack as a worker thread makes it: owned by the worker alone.
class LuaExperimentalWorkerStack : public LuaStack
{
public:
    // Returns a stack whose one reference belongs to the caller, or null when init fails, in which
    // case that reference is already released. It is not put into an autorelease pool, so the
    // worker decides when and on which thread it goes away.
    static LuaStack* make()
    {
        auto* stack = new LuaExperimentalWorkerStack();
        if (!stack->init()) {
            stack->release();
            return nullptr;
        }
        return stack;
    }
};

// Both families are registered in a worker's state; calls there raise, also
// on boxes of the main thread's objects.
TEST_F(LuaExperimentalBindingsTest, WorkerStatesHaveBothFamiliesAndRefuseCalls)
{
    // Fetched before the worker starts, so the main Lua state is used by the main thread alone.
    auto* layer = global<experimental::TMXLayer>("ground", "ktexp.TMXLayer");
    ASSERT_NE(nullptr, layer);
    std::string results;
    // The worker writes results and the main thread reads it only after join, so no lock is
    // needed. The thread only gathers text; the checks are made outside it.
    std::thread worker([&results, layer] {
        LuaStack* stack = LuaExperimentalWorkerStack::make();
        if (!stack) {
            results = "no stack";
            return;
        }
        lua_State* L = stack->getLuaState();
        // Lends the main thread's layer under its proper type, so the self check passes and the
        // error must come from the thread check.
        tolua_pushusertype(L, layer, "ktexp.TMXLayer");
        lua_setglobal(L, "ground");
        // match cuts off the source position in front of each message. A message of another form
        // gives nil, which adds no entry, so the joined text comes out short and the comparison
        // fails. In the last function create raises first, which is why the expected text names
        // create and not getJoints.
        const char* script = R"(
            local out = {type(ktexp.TMXLayer), type(ktexp.SpritePolygon), type(kt.PhysicsJointPin), type(kt.PhysicsWorld)}
            for _, f in ipairs({
                function() return ground:getLayerSize() end,
                function() return ground:getTileGIDAt({x = 0, y = 0}) end,
                function() return ktexp.TMXTiledMap:create('x.tmx') end,
                function() return ktexp.SpritePolygon:create('x.png', {{x = 0, y = 0}}) end,
                function() return kt.PhysicsJointPin:construct(nil, nil, {}) end,
                function() return kt.PhysicsBody:create():getJoints() end,
            }) do
                local ok, e = pcall(f)
                out[#out + 1] = ok and 'no error' or tostring(e):match('[%w.]+:%w+ can only .*')
            end
            return table.concat(out, '|')
        )";
        // On success the joined text is on top of the stack, on failure the error message, so
        // either one reaches the comparison. The text must be copied into results before the
        // release below, as it belongs to the Lua state.
        if (luaL_dostring(L, script) == 0 && lua_isstring(L, -1))
            results = lua_tostring(L, -1);
        else
            results = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
        // Gives up the only reference on the thread that made the stack; L must not be used after
        // this.
        stack->release();
    });
    worker.join();
    EXPECT_EQ("table|table|table|table|"
              "ktexp.TMXLayer:getLayerSize can only be called on the main thread|"
              "ktexp.TMXLayer:getTileGIDAt can only be called on the main thread|"
              "ktexp.TMXTiledMap:create can only be called on the main thread|"
              "ktexp.SpritePolygon:create can only be called on the main thread|"
              "kt.PhysicsJointPin:construct can only be called on the main thread|"
              "kt.PhysicsBody:create can only be called on the main thread",
              results);
    // Runs after the worker's state is gone and shows that neither the refused calls nor the
    // release of the borrowing state harmed the layer.
    EXPECT_EQ("4 3", lua.eval("sizeText(ground:getLayerSize())")) << "the main state still reaches the layer";
}

} // namespace
} // namespace test
} // namespace kite
