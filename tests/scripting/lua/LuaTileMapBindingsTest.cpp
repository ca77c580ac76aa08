// The script classes of tile maps: "kt.TMXTiledMap", "kt.TMXLayer",
// "kt.TileMapAtlas" and the records "kt.TMXMapInfo", "kt.TMXLayerInfo",
// "kt.TMXTilesetInfo" and "kt.TMXObjectGroup". A script loads the
// editor-written maps of tests/data/2d/tmx/ (one a layer encoding, an
// external tileset, flipped tiles, properties of the map, its layers and
// tiles, an object group), reads and changes them, and the screen shows the
// changed tiles; misuse raises the error texts (matched as the message's end).

#include "kite/2d/tilemap/TMXTiledMap.h"
#include "kite/2d/tilemap/TileMapAtlas.h"
#include "kite/renderer/TextureCache.h"
#include "tests/2d/sprite/SpriteTestSupport.h"
#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kite {
namespace test {
namespace {

// Ends in a slash so that a file name can be appended directly. TearDown builds the cache key of
// the tileset image from the same text, so the two must stay spelled alike.
const std::string kTileMapBindingMaps = std::string(KITE_TEST_DATA_DIR) + "/2d/tmx/";

// Gives each test the map folder under two Lua names and two Lua helpers, cellsText and mapText,
// which flatten a layer or a whole map into one line of text. Comparing such lines checks many
// values in one go. Tests that need pixels fetch the native node by its global name and draw it.
class LuaTileMapBindingsTest : public LuaBindingFixtureOn<SpriteFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<SpriteFixture>::SetUp();
        // Stops if the base fixture could not be built, since its Lua state is used from the next
        // line on.
        if (HasFatalFailure())
            return;
        lua_State* L = lua.state();
        lua_pushstring(L, kTileMapBindingMaps.c_str());
        lua_setglobal(L, "maps");
        // The same folder without its closing slash. Scripts pass it with map text, which by
        // itself does not tell where an external tileset lies.
        lua_pushstring(L, kTileMapBindingMaps.substr(0, kTileMapBindingMaps.size() - 1).c_str());
        lua_setglobal(L, "folder");
        // The ground layer's GIDs and flip flags, row by row; the map's
        // sizes and properties, its layers and its tiles' properties.
        ASSERT_EQ("", lua.run(R"(
            function cellsText(layer, w, h)
                local rows = {}
                for y = 0, h - 1 do
                    local row = {}
                    for x = 0, w - 1 do
                        local gid, flags = layer:getTileGIDAt({x = x, y = y}, 0)
                        row[#row + 1] = gid .. ':' .. flags
                    end
                    rows[#rows + 1] = table.concat(row, ' ')
                end
                return table.concat(rows, ' / ')
            end
            function mapText(map)
                local ground, top = map:getLayer('ground'), map:getLayer('top')
                return table.concat({
                    sizeText(map:getMapSize()), sizeText(map:getTileSize()), map:getMapOrientation(),
                    tostring(map:getProperty('title')), tostring(map:getProperty('missing')),
                    tolua.type(ground), tostring(map:getLayer('hidden')), top:getLayerName(),
                    tostring(ground:getProperty('depth')), tostring(ground:getProperty('missing')),
                    map:getPropertiesForGID(5).kind, map:getPropertiesForGID(6).solid,
                    tostring(map:getPropertiesForGID(1)), cellsText(ground, 4, 3), (top:getTileGIDAt({x = 3, y = 2}))}, ', ')
            end
        )"));
    }

    // Takes out what the tests leave outside the fixture, the cached tileset image and the
    // temporary files, before the base class is torn down.
    void TearDown() override
    {
        // The texture cache belongs to the Director and not to the fixture, so the image is
        // removed by its key, the full path.
        Director::getInstance()->getTextureCache()->removeTextureForKey(kTileMapBindingMaps + "tiles.png");
        // Empty unless the test called tgaRow. The result of remove is not checked, so a path that
        // is listed twice or already gone is passed over.
        for (const std::string& file : files)
            std::remove(file.c_str());
        LuaBindingFixtureOn<SpriteFixture>::TearDown();
    }

    // A 24-bit TGA map of w x 1 cells with these red values (green and blue 0).
    std::string tgaRow(const std::vector<uint8_t>& reds)
    {
        // The width is kept in one byte, so a row may have at most 255 cells; 256 would wrap to 0.
        const auto w = static_cast<uint8_t>(reds.size());
        // 18 header bytes, followed by three bytes for each cell: the row {1, 0, 3} makes a file
        // of 18 + 3 * 3 = 27 bytes.
        std::vector<uint8_t> bytes {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, 1, 0, 24, 0};
        // TGA stores a 24-bit pixel as blue, green, red, so the red value goes last.
        for (uint8_t red : reds)
            bytes.insert(bytes.end(), {0, 0, red});
        // The process id keeps test processes that run side by side from writing the same file.
        // Within one process the path is the same for each call, so a second row replaces the
        // first.
        const std::string path = ::testing::TempDir() + "kite_tilemap_row_" + std::to_string(getpid()) + ".tga";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a script opens it. Binary mode keeps bytes that look like line ends
        // unchanged.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Listed here so that TearDown deletes the file.
        files.push_back(path);
        return path;
    }

    // The colours of a map cell drawn with the map at (16, 16): "RG/BY".
    static std::string cellOnScreen(int x, int y) { return quadrantsOnScreen(16 + 16 * x + 8.0f, 16 + (3 - y - 1) * 16 + 8.0f, 16, 16); }

    // Paths written by tgaRow during the current test, deleted in TearDown.
    std::vector<std::string> files;
};

// Four files hold the same map in different layer encodings, so one expected text serves for all
// of them, whether the map is loaded from its path or from its text.
TEST_F(LuaTileMapBindingsTest, EveryEncodingReadsAsTheSameMap)
{
    // Each cell reads gid:flags, where the flags are the top three bits of the tile number as a
    // signed 32-bit value. Bit 31 alone gives -2147483648, bit 30 gives 1073741824 and bit 29
    // gives 536870912. Bits 31 and 29 together are 2684354560, less 2^32 = -1610612736, and all
    // three give -536870912. The final 7 is the gid of the top layer's cell (3, 2).
    const std::string expected = "4 3, 16 16, 0, fixture, nil, kt.TMXLayer, nil, top, 2, nil, quadrants, true, nil, "
                                 "1:0 2:0 3:0 4:0 / 5:0 0:0 5:-2147483648 5:1073741824 / "
                                 "5:536870912 5:-1610612736 5:-536870912 6:0, 7";
    // The name is streamed into both checks, so a failure tells which encoding broke.
    for (const char* name : {"ortho-csv.tmx", "ortho-base64.tmx", "ortho-zlib.tmx", "ortho-gzip.tmx"}) {
        EXPECT_EQ(expected, lua.eval(std::string("mapText(kt.TMXTiledMap:create(maps .. '") + name + "'))")) << name;
        // The same text with its folder for the external tileset.
        EXPECT_EQ(expected, lua.eval(std::string("mapText(kt.TMXTiledMap:createWithXML(io.open(maps .. '") + name + "'):read('*a'), folder))")) << name;
    }
    // A map that is missing or does not parse answers nil and raises no error.
    expectValues({
        {"tostring(kt.TMXTiledMap:create(maps .. 'missing.tmx'))", "nil"},
        {"tostring(kt.TMXTiledMap:createWithXML('<map', folder))", "nil"},
        {"kt.TMXTiledMap:create(maps .. 'iso.tmx'):getMapOrientation()", "2"},
    });
}

// Reads the object group of a loaded map first, then swaps it for a group built in Lua and checks
// that the map follows.
TEST_F(LuaTileMapBindingsTest, ObjectGroupsAndTheirObjects)
{
    // The three globals stay in use for the whole test. spawn is a Lua table with the object's
    // fields, not a userdata.
    ASSERT_EQ("", lua.run(R"(
        map = kt.TMXTiledMap:create(maps .. 'ortho-csv.tmx')
        things = map:getObjectGroup('things')
        spawn = things:getObject('spawn')
    )"));
    // An unknown group is nil, but an unknown object is an empty table, which is why that row asks
    // next() for a first key. Lists count from 1, so getObjects()[3] is the third of the five
    // objects. rawequal shows that the group comes back as the same Lua value each time.
    expectValues({
        {"tolua.type(things) .. ' ' .. things:getGroupName() .. ' ' .. #map:getObjectGroups()", "kt.TMXObjectGroup things 1"},
        {"rawequal(map:getObjectGroups()[1], things) and 'same'", "same"},
        {"tostring(map:getObjectGroup('nobody'))", "nil"},
        {"#things:getObjects() .. ' ' .. things:getObjects()[3].name", "5 fence"},
        {"spawn.type .. ' ' .. spawn.speed .. ' ' .. spawn.x .. ' ' .. spawn.y .. ' ' .. spawn.width", "start 3 16 32 16"},
        {"#things:getObjects()[3].points .. ' ' .. things:getObjects()[4].polylinePoints[2].y", "3 -8"},
        {"tostring(next(things:getObject('nobody')))", "nil"},
        {"things:getProperty('layer') .. ' ' .. tostring(things:getProperty('missing'))", "front nil"},
        {"pointText(things:getPositionOffset()) .. ' ' .. things:getProperties().layer", "0 0 front"},
    });
    // A group made by the script replaces the map's groups.
    ASSERT_EQ("", lua.run(R"(
        made = kt.TMXObjectGroup:new():setGroupName('made'):setPositionOffset({x = 4, y = 2})
        made:setProperties({depth = 3, name = 'x'}):setObjects({{name = 'o', x = 1}, {name = 'o', x = 2}})
        map:setObjectGroups({made})
    )"));
    // Both objects of the new group are called 'o', and getObject answers the first, with x = 1.
    // The map's list was replaced and not extended, so 'things' is no longer found. An empty table
    // clears the list.
    expectValues({
        {"made:getObject('o').x .. ' ' .. made:getProperty('depth') .. ' ' .. pointText(made:getPositionOffset())", "1 3 4 2"},
        {"#map:getObjectGroups() .. ' ' .. tostring(map:getObjectGroup('things'))", "1 nil"},
        {"rawequal(map:getObjectGroup('made'), made) and 'made'", "made"},
        {"#map:setObjectGroups({}):getObjectGroups()", "0"},
    });
}

// Works on the parsed record of a map, without map or layer nodes. The first table reads what the
// file holds; the second replaces one field after another and reads it back.
TEST_F(LuaTileMapBindingsTest, MapRecordsReadAndReplaced)
{
    // names() lists the name property of each record and falls back to its position, so the order
    // of a list can be compared as text. layers keeps the list as it was first read, for the check
    // further down.
    ASSERT_EQ("", lua.run(R"(
        info = kt.TMXMapInfo:create(maps .. 'ortho-csv.tmx')
        layers = info:getLayers()
        function names(list) local t = {} for i, l in ipairs(list) do t[i] = tostring(l:getProperties().name or i) end return table.concat(t, ' ') end
    )"));
    // Tile properties are keyed by the gid as a string, '5' and not 5. sub(-13) keeps the 13
    // characters of "ortho-csv.tmx", so the row does not depend on the folder. Both the creators
    // and the init methods accept a path or the map's text, and the creators answer nil where
    // loading fails.
    expectValues({
        {"tolua.type(info) .. ' ' .. #layers .. ' ' .. tolua.type(layers[1])", "kt.TMXMapInfo 3 kt.TMXLayerInfo"},
        {"layers[1]:getProperties().depth .. ' ' .. tostring(next(layers[2]:getProperties()))", "2 nil"},
        {"#info:getTilesets() .. ' ' .. tolua.type(info:getTilesets()[1])", "1 kt.TMXTilesetInfo"},
        {"info:getObjectGroups()[1]:getGroupName()", "things"},
        {"sizeText(info:getMapSize()) .. ' ' .. sizeText(info:getTileSize()) .. ' ' .. info:getOrientation()", "4 3 16 16 0"},
        {"info:getProperties().title .. ' ' .. info:getTileProperties()['5'].kind .. ' ' .. info:getTileProperties()['6'].solid",
         "fixture quadrants true"},
        {"info:getTMXFileName():sub(-13)", "ortho-csv.tmx"},
        // A root class: counted, but without the methods of kt.Ref.
        {"tostring(info.retain) .. ' ' .. type(kt.TMXLayerInfo:new().retain)", "nil function"},
        {"tostring(kt.TMXMapInfo:create(maps .. 'missing.tmx'))", "nil"},
        {"tostring(kt.TMXMapInfo:createWithXML('<map', ''))", "nil"},
        {"#kt.TMXMapInfo:createWithXML(io.open(maps .. 'ortho-zlib.tmx'):read('*a'), folder):getLayers()", "3"},
        {"tostring(kt.TMXMapInfo:new():initWithXML(io.open(maps .. 'ortho-gzip.tmx'):read('*a'), folder))", "true"},
        {"tostring(kt.TMXMapInfo:new():initWithTMXFile(maps .. 'ortho-base64.tmx'))", "true"},
    });
    // Lists and maps are replaced whole; integer keys are read as numbers or numeric strings.
    ASSERT_EQ("", lua.run(R"(
        a = kt.TMXLayerInfo:new():setProperties({name = 'a'})
        b = kt.TMXLayerInfo:new():setProperties({name = 'b'})
    )"));
    // The setters return the record, so each row sets and reads in one expression. The getter's
    // table is a copy: after setLayers({}) the record lists 0 layers while the table read earlier
    // still has 3. A tile property key given as the number 5 or the string '5' reads back as '5'
    // in both cases.
    expectValues({
        {"names(info:setLayers({b, a}):getLayers())", "b a"},
        {"#info:setLayers({}):getLayers() .. ' ' .. #layers", "0 3"},
        {"#info:setTilesets({}):getTilesets() .. ' ' .. #info:setObjectGroups({}):getObjectGroups()", "0 0"},
        {"info:setTileProperties({[5] = {kind = 'number'}}):getTileProperties()['5'].kind", "number"},
        {"info:setTileProperties({['5'] = {kind = 'text'}}):getTileProperties()['5'].kind", "text"},
        {"info:setProperties({x = 1}):getProperties().x .. ' ' .. sizeText(info:setMapSize({width = 2, height = 5}):getMapSize())", "1 2 5"},
        {"sizeText(info:setTileSize({width = 8, height = 4}):getTileSize()) .. ' ' .. info:setOrientation(3):getOrientation()", "8 4 3"},
        {"info:setParentElement(2):getParentElement() .. ' ' .. info:setParentGID(9):getParentGID() .. ' ' .. info:setLayerAttribs(4):getLayerAttribs()", "2 9 4"},
        {"tostring(info:setStoringCharacters(true):isStoringCharacters()) .. ' ' .. info:setCurrentString('abc'):getCurrentString()", "true abc"},
        {"info:setTMXFileName('x.tmx'):getTMXFileName()", "x.tmx"},
    });
}

// The script changes tiles of a map on screen: cells filled, flipped,
// emptied, and one whose sprite it holds.
TEST_F(LuaTileMapBindingsTest, ChangedTilesShowOnScreen)
{
    // cellOnScreen assumes the map at (16, 16), so this position and the offsets in that function
    // have to change together.
    ASSERT_EQ("", lua.run(R"(
        map = kt.TMXTiledMap:create(maps .. 'ortho-csv.tmx')
        map:setPosition(16, 16)
        ground = map:getLayer('ground')
    )"));
    TMXTiledMap* map = global<TMXTiledMap>("map", "kt.TMXTiledMap");
    // The node is dereferenced when drawn, so a global of another type has to end the test here.
    ASSERT_NE(nullptr, map);
    // The first picture shows the map as loaded. Without it, the later checks could not tell a
    // changed tile from one that looked that way from the start.
    drawFrame(map);
    // Map rows count from the top and screen y from the bottom: cell (0, 1) of the 3 rows has its
    // middle at x = 16 + 8 = 24 and y = 16 + (3 - 1 - 1) * 16 + 8 = 40.
    EXPECT_EQ("RG/BY", cellOnScreen(0, 1));
    // The same tile as in cell (0, 1), gid 5, but loaded with the flag -2147483648, which swaps
    // its left and right halves.
    EXPECT_EQ("GR/YB", cellOnScreen(2, 1));
    EXPECT_EQ("KK/KK", cellOnScreen(1, 1));
    EXPECT_EQ("GG/GG", cellOnScreen(1, 0));
    // The flag goes in as 2147483648 and comes back as -2147483648, the same 32 bits read as
    // signed. Setting a tile without flags clears the old ones. The parentheses in the last row
    // cut the two results of getTileGIDAt down to the gid.
    expectValues({
        {"rawequal(ground:setTileGID(1, {x = 1, y = 1}), ground) and 'self'", "self"},
        {"tolua.type(ground:getTileAt({x = 1, y = 1}))", "kt.Sprite"},
        {"select(2, ground:setTileGID(5, {x = 0, y = 1}, 2147483648):getTileGIDAt({x = 0, y = 1}, 0))", "-2147483648"},
        {"select(2, ground:setTileGID(5, {x = 2, y = 1}):getTileGIDAt({x = 2, y = 1}, 0))", "0"},
        {"tostring(ground:removeTileAt({x = 1, y = 0}):getTileAt({x = 1, y = 0}))", "nil"},
        // A cell whose sprite the script holds changes through it.
        {"tolua.type(ground:getTileAt({x = 2, y = 0}))", "kt.Sprite"},
        {"(ground:setTileGID(4, {x = 2, y = 0}):getTileGIDAt({x = 2, y = 0}))", "4"},
    });
    // Drawn again, because the tiles have only been changed in the layer so far and not yet on
    // screen.
    drawFrame(map);
    EXPECT_EQ("RR/RR", cellOnScreen(1, 1));
    // Cells (0, 1) and (2, 1) have traded looks: the first was given the flip and the second lost
    // it.
    EXPECT_EQ("GR/YB", cellOnScreen(0, 1));
    EXPECT_EQ("RG/BY", cellOnScreen(2, 1));
    EXPECT_EQ("KK/KK", cellOnScreen(1, 0));
    EXPECT_EQ("YY/YY", cellOnScreen(2, 0));
    // Cell (0, 0) was not touched by the script and has to look as it did, which shows that the
    // changes stayed within their own cells.
    EXPECT_EQ("RR/RR", cellOnScreen(0, 0));
}

// Layers built from a map's records, as a script assembles a map by hand.
TEST_F(LuaTileMapBindingsTest, LayersBuiltFromRecords)
{
    // Makes three layers: layer, complete with tiles; again, from the record already used up; and
    // empty, made without any record. The rows below compare how each answers the same questions.
    ASSERT_EQ("", lua.run(R"(
        info = kt.TMXMapInfo:create(maps .. 'ortho-csv.tmx')
        record, tileset = info:getLayers()[1], info:getTilesets()[1]
        layer = kt.TMXLayer:create(tileset, record, info):setupTiles()
        -- The first layer took the record's tiles: a second one finds none.
        again = kt.TMXLayer:create(tileset, record, info)
        empty = kt.TMXLayer:new()
    )"));
    // The map is 3 rows high, so cell (1, 0) lies at x = 1 * 16 and y = (3 - 0 - 1) * 16 = 32.
    // 2147483654 is 2^31 + 6: the flip bit is ignored and the rectangle is that of gid 6, one tile
    // to the right of gid 5. A layer without tiles answers gid 0, flags 0 and no sprite, and
    // raises no error.
    expectValues({
        {"tolua.type(layer) .. ' ' .. layer:getLayerName() .. ' ' .. sizeText(layer:getLayerSize())", "kt.TMXLayer ground 4 3"},
        {"cellsText(layer, 4, 1) .. ', ' .. layer:getProperty('depth')", "1:0 2:0 3:0 4:0, 2"},
        {"sizeText(layer:getMapTileSize()) .. ' ' .. layer:getLayerOrientation()", "16 16 0"},
        {"pointText(layer:getPositionAt({x = 1, y = 0}))", "16 32"},
        {"rectText(layer:getTileSet():getRectForGID(5)) .. ' ' .. rectText(tileset:getRectForGID(2147483654))", "0 16 16 16 16 16 16 16"},
        {"sizeText(again:getLayerSize()) .. ' ' .. tostring(again:getTileAt({x = 0, y = 0}))", "0 0 nil"},
        {"tostring(empty:getTileAt({x = 0, y = 0})) .. ' ' .. cellsText(empty, 1, 1)", "nil 0:0"},
        {"rawequal(empty:setTileSet(tileset):getTileSet(), tileset) and 'kept'", "kept"},
        {"empty:setLayerName('made'):setLayerOrientation(1):getLayerName() .. ' ' .. empty:getLayerOrientation()", "made 1"},
        {"empty:setProperties({a = 'b'}):getProperty('a') .. ' ' .. sizeText(empty:setMapTileSize({width = 8, height = 8}):getMapTileSize())", "b 8 8"},
    });
    // A larger size never reaches past the tiles the layer holds; a new
    // array covers every cell.
    expectValues({
        {"cellsText(layer:setLayerSize({width = 40, height = 30}):setTileGID(1, {x = 30, y = 20}), 1, 1)", "1:0"},
        {"(layer:getTileGIDAt({x = 30, y = 20})) .. ' ' .. tostring(layer:getTileAt({x = 30, y = 20}))", "0 nil"},
        {"cellsText(layer:setLayerSize({width = 4, height = 3}):setTiles({7, 8, 2147483654, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 4, 1)", "7:0 8:0 6:-2147483648 0:0"},
        {"cellsText(layer:setTiles({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5}), 4, 3)", "1:0 2:0 3:0 4:0 / 5:0 6:0 7:0 8:0 / 1:0 2:0 3:0 4:0"},
        {"select('#', layer:getTileGIDAt({x = 0, y = 0})) .. ' ' .. select(2, layer:getTileGIDAt({x = 0, y = 0}))", "2 0"},
        {"select('#', layer:getTileGIDAt({x = 0, y = 0}, 'x'))", "0"},
        {"cellsText(layer:releaseMap(), 1, 1) .. ' ' .. tostring(layer:getTileAt({x = 0, y = 0}))", "0:0 nil"},
        {"tostring(kt.TMXLayer:new():initWithTilesetInfo(tileset, kt.TMXLayerInfo:new(), info))", "true"},
    });
}

// Covers the map whose cells come from an image: the red value of each pixel picks the tile, and 0
// leaves the cell empty. The test reads cells, draws them, changes them, and then releases the map
// data.
TEST_F(LuaTileMapBindingsTest, TileMapAtlasCellsOnScreen)
{
    lua_State* L = lua.state();
    // Three cells in one row: tile 1, an empty one, and tile 3.
    lua_pushstring(L, tgaRow({1, 0, 3}).c_str());
    lua_setglobal(L, "row");
    ASSERT_EQ("", lua.run(R"(
        tiles = maps .. 'tiles.png'
        atlas = kt.TileMapAtlas:create(tiles, row, 16, 16)
        atlas:setPosition(16, 16)
    )"));
    // A position of 2.5 is cut to cell 2, whose red is 3. Cell 9 lies past the row of three and
    // reads as black, and so does a cell of an atlas that has no map loaded. A missing map file
    // makes the creator answer nil.
    expectValues({
        {"tolua.type(atlas) .. ' ' .. colourText(atlas:getTileAt({x = 0, y = 0}))", "kt.TileMapAtlas 1 0 0"},
        {"colourText(atlas:getTileAt({x = 2.5, y = 0})) .. ', ' .. colourText(atlas:getTileAt({x = 9, y = 0}))", "3 0 0, 0 0 0"},
        {"tostring(kt.TileMapAtlas:create(tiles, 'missing.tga', 16, 16))", "nil"},
        {"tostring(kt.TileMapAtlas:new():initWithTileFile(tiles, row, 16, 16))", "true"},
        {"colourText(kt.TileMapAtlas:new():getTileAt({x = 0, y = 0}))", "0 0 0"},
    });
    TileMapAtlas* atlas = global<TileMapAtlas>("atlas", "kt.TileMapAtlas");
    ASSERT_NE(nullptr, atlas);
    // Red values count tiles from 0, while the gids of the layer tests count from 1. Value 1
    // therefore shows the green tile that gid 2 shows, and value 3 the yellow one of gid 4.
    drawFrame(atlas);
    // With the atlas at (16, 16) and tiles of 16 x 16, the middles of the three cells lie at x =
    // 24, 40 and 56, all at y = 24.
    EXPECT_EQ('G', letterAt(16 + 8, 16 + 8));
    EXPECT_EQ('K', letterAt(16 + 24, 16 + 8));
    EXPECT_EQ('Y', letterAt(16 + 40, 16 + 8));
    // An empty cell stays empty; a filled one shows its new tile.
    ASSERT_EQ("", lua.run("atlas:setTile({r = 2, g = 0, b = 0}, {x = 0, y = 0}):setTile({r = 1, g = 0, b = 0}, {x = 1, y = 0})"));
    // The first cell went from 1 to 2. The second was 0, so its setTile call was ignored and it
    // still reads as 0.
    EXPECT_EQ("2 0 0, 0 0 0", lua.eval("colourText(atlas:getTileAt({x = 0, y = 0})) .. ', ' .. colourText(atlas:getTileAt({x = 1, y = 0}))"));
    drawFrame(atlas);
    // Green has turned to blue, so the change reached the quads that are drawn and not only the
    // stored map.
    EXPECT_EQ('B', letterAt(16 + 8, 16 + 8));
    EXPECT_EQ('K', letterAt(16 + 24, 16 + 8));
    // After releaseMap the quads stay; cells read as black.
    EXPECT_EQ("0 0 0", lua.eval("colourText(atlas:releaseMap():getTileAt({x = 0, y = 0}))"));
    // Drawn once more to see that the blue tile does not need the map data that was just released.
    drawFrame(atlas);
    EXPECT_EQ('B', letterAt(16 + 8, 16 + 8));
}

// Calls that have to raise an error, each with the text it must end in. Bad counts, bad types and
// bad receivers are covered, and the last checks make sure that the refused calls left the layer
// as it was.
TEST_F(LuaTileMapBindingsTest, Misuse)
{
    // A layer the pool destroys before the others are made.
    ASSERT_EQ("", lua.run("doomed = kt.TMXLayer:new()"));
    // Drained before the next script runs, so that the objects made there are not part of this
    // drain. The Lua variable doomed stays, but the layer behind it is gone, and a later row
    // expects a call on it to be refused.
    drainPool();
    lua_State* L = lua.state();
    // One cell is enough, as the rows only need an atlas that exists.
    lua_pushstring(L, tgaRow({1}).c_str());
    lua_setglobal(L, "row");
    // These globals are shared by the rows below. ground has 4 x 3 = 12 cells, the number that the
    // setTiles texts report, and p is a valid position, so that only the other argument of a call
    // is at fault.
    ASSERT_EQ("", lua.run(R"(
        map = kt.TMXTiledMap:create(maps .. 'ortho-csv.tmx')
        ground = map:getLayer('ground')
        info = kt.TMXMapInfo:create(maps .. 'ortho-csv.tmx')
        record, tileset = info:getLayers()[1], info:getTilesets()[1]
        atlas = kt.TileMapAtlas:create(maps .. 'tiles.png', row, 16, 16)
        p = {x = 0, y = 0}
    )"));
    // The text depends on the kind of function. An overloaded one such as setTileGID reports the
    // count even when a type is wrong, so "2, was expecting 2" is right for 'five'. Others report
    // invalid arguments, and some hand-written ones name 'self' for a wrong receiver. setTiles
    // refuses 3 or 11 values for 12 cells, while the test of built layers passes 13 and the extra
    // one is left out.
    expectErrors({
        // The three wrong-number forms.
        {"ground:setTileGID(5)", "kt.TMXLayer:setTileGID has wrong number of arguments: 1, was expecting 2 \n"},
        {"map:getLayer()", "kt.TMXTiledMap:getLayer has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.TMXTiledMap:create()", "kt.TMXTiledMap:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.TMXMapInfo:create()", "kt.TMXMapInfo:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.TMXTiledMap:createWithXML('<map/>')", "kt.TMXTiledMap:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.TileMapAtlas:create(maps .. 'tiles.png', row, 16)", "kt.TileMapAtlas:create has wrong number of arguments: 3, was expecting 4\n "},
        {"kt.TMXLayerInfo:new(1)", "kt.TMXLayerInfo:TMXLayerInfo has wrong number of arguments: 1, was expecting 0 \n"},
        {"atlas:getTileAt()", "kt.TileMapAtlas:getTileAt has wrong number of arguments: 0, was expecting 1 \n"},
        // setTileGID is overloaded: a failed conversion reports the count.
        {"ground:setTileGID('five', p)", "kt.TMXLayer:setTileGID has wrong number of arguments: 2, was expecting 2 \n"},
        {"ground:setTileGID(5, p, 'flipped')", "kt.TMXLayer:setTileGID has wrong number of arguments: 3, was expecting 2 \n"},
        // Invalid arguments.
        {"tileset:getRectForGID('five')", "invalid arguments in function 'lua_kite_TMXTilesetInfo_getRectForGID'"},
        {"ground:getTileAt('here')", "invalid arguments in function 'lua_kite_TMXLayer_getTileAt'"},
        {"info:setLayers(5)", "invalid arguments in function 'lua_kite_TMXMapInfo_setLayers'"},
        {"info:setLayers({ground})", "invalid arguments in function 'lua_kite_TMXMapInfo_setLayers'"},
        {"info:setTileProperties(5)", "invalid arguments in function 'lua_kite_TMXMapInfo_setTileProperties'"},
        {"kt.TMXObjectGroup:new():setObjects(5)", "invalid arguments in function 'lua_kite_TMXObjectGroup_setObjects'"},
        {"atlas:setTile('red', p)", "invalid arguments in function 'lua_kite_TileMapAtlas_setTile'"},
        // The records a layer is made from, and its tileset, are never nil.
        {"kt.TMXLayer:create(nil, record, info)", "invalid arguments in function 'lua_kite_TMXLayer_create'"},
        {"kt.TMXLayer:create(tileset, nil, info)", "invalid arguments in function 'lua_kite_TMXLayer_create'"},
        {"kt.TMXLayer:create(tileset, record, nil)", "invalid arguments in function 'lua_kite_TMXLayer_create'"},
        {"kt.TMXLayer:create(tileset, tileset, info)", "invalid arguments in function 'lua_kite_TMXLayer_create'"},
        {"kt.TMXLayer:new():initWithTilesetInfo(tileset, record, nil)",
         "invalid arguments in function 'lua_kite_TMXLayer_initWithTilesetInfo'"},
        {"ground:setTileSet(nil)", "invalid arguments in function 'lua_kite_TMXLayer_setTileSet'"},
        // A layer is made once: its tile sprites draw into the atlas it made.
        {"ground:getTileAt(p) ground:initWithTilesetInfo(tileset, record, info)",
         "invalid arguments in function 'lua_kite_TMXLayer_initWithTilesetInfo'"},
        // Only a layer with its tileset's image has quads to set up.
        {"kt.TMXLayer:new():setupTiles()", "invalid arguments in function 'lua_kite_TMXLayer_setupTiles'"},
        // Receivers of another class, none, or destroyed.
        {"kt.TMXLayer.getLayerName(map)", "invalid arguments in function 'lua_kite_TMXLayer_getLayerName'"},
        {"kt.TMXMapInfo.getLayers(record)", "invalid arguments in function 'lua_kite_TMXMapInfo_getLayers'"},
        {"kt.TMXObjectGroup.getObjects(nil)", "invalid arguments in function 'lua_kite_TMXObjectGroup_getObjects'"},
        {"doomed:getLayerName()", "invalid arguments in function 'lua_kite_TMXLayer_getLayerName'"},
        // The hand-written functions.
        {"ground:getTileGIDAt()", "kt.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.TMXLayer.getTileGIDAt(map, p)", "invalid 'self' in function 'kt.TMXLayer:getTileGIDAt'"},
        {"ground:setTiles({})", "Table's len equal 0"},
        {"ground:setTiles({1, 2, 3})", "kt.TMXLayer:setTiles: 3 tiles for the 12 cells of the layer"},
        {"ground:setTiles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})", "kt.TMXLayer:setTiles: 11 tiles for the 12 cells of the layer"},
        {"ground:setTiles(5)", "invalid arguments in function 'lua_kite_TMXLayer_setTiles'"},
        {"ground:setTiles({1}, 2)", "kt.TMXLayer:setTiles has wrong number of arguments: 2, was expecting 1 \n"},
        {"kt.TMXTiledMap.getPropertiesForGID(ground, 5)", "invalid 'self' in function 'kt.TMXTiledMap:getPropertiesForGID'"},
    });
    // A gid that does not read gives nothing.
    EXPECT_EQ("0", lua.eval("select('#', map:getPropertiesForGID('five'))"));
    // Nothing refused reached the layer.
    EXPECT_EQ("5 kt.TMXTilesetInfo", lua.eval("(ground:getTileGIDAt({x = 0, y = 1})) .. ' ' .. tolua.type(ground:getTileSet())"));
}

} // namespace
} // namespace test
} // namespace kite
