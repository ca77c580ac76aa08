// The TMX reader over maps written by the map editor (tests/data/2d/tmx/,
// made by make_fixtures.py) and over small documents that show one rule or
// one kind of bad input each.

#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kite {
namespace {

// Feeds TMX text to TMXMapInfo, as fixture files through create or as strings through
// createWithXML, and checks the layers, tilesets, objects and properties that come back. For
// encoded layers the helpers form a chain: gidBytes lays tile ids out as bytes, zlibOf may
// compress them, base64Of turns them into text, and layerWith and mapWith wrap that in XML. On the
// way back gidsOf copies a layer's decoded cells into a vector, so a whole layer is compared at
// once. The factories' records are not released by the tests; the pool is cleared after each one.
// The cell bound is static state, so the test that lowers it also puts it back.
const std::string kTMXMapInfoMaps = std::string(KITE_TEST_DATA_DIR) + "/2d/tmx/";
constexpr uint32_t kTileFlipH = TMXTileFlipHorizontal, kTileFlipV = TMXTileFlipVertical, kTileFlipD = TMXTileFlipDiagonal;
// Row by row for a map 4 cells wide and 3 high, so the empty cell, 0, is the second of the middle
// row. Flip flags share the 32-bit cell value with the tile id and have to survive decoding.
const std::vector<uint32_t> kOrthoGids = {1, 2, 3, 4, 5, 0, 5 | kTileFlipH, 5 | kTileFlipV, 5 | kTileFlipD, 5 | kTileFlipH | kTileFlipD, 5 | kTileFlipH | kTileFlipV | kTileFlipD, 6};

// A layer without tiles gives an empty vector, so it can be compared with {}. A layer of zero
// cells would give the same, so a test that means "no tiles" also checks the pointer.
std::vector<uint32_t> gidsOf(const TMXLayerInfo* layer)
{
    if (!layer->tiles)
        return {};
    return std::vector<uint32_t>(layer->tiles, layer->tiles + layer->cellCount());
}

// Three bytes become four characters of six bits each, and a shorter rest is padded with '='. For
// the bytes 1, 0, 0, 0 the loop writes "AQAA" and the single byte left over "AA==".
std::string base64Of(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte of 0x80 or more would otherwise extend its
        // sign over the upper bits and push the alphabet index out of range. With them n stays
        // within 24 bits, so n >> 18 needs no mask.
        const uint32_t n = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    // The loop leaves at most two bytes. One byte fills two characters and two bytes fill three,
    // the unused low bits being zero; with nothing left neither branch runs.
    if (i + 1 == bytes.size()) {
        const uint32_t n = uint8_t(bytes[i]) << 16;
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t n = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8;
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '='};
    }
    return out;
}

// Four bytes an id, lowest first, made by shifts so that the result doesn't depend on the host's
// byte order: 0x80000005 becomes 05 00 00 80.
std::string gidBytes(const std::vector<uint32_t>& gids)
{
    std::string bytes;
    for (uint32_t g : gids)
        bytes += {char(g & 0xFF), char((g >> 8) & 0xFF), char((g >> 16) & 0xFF), char(g >> 24)};
    return bytes;
}

std::string zlibOf(const std::string& bytes)
{
    // compressBound gives the worst-case size for the buffer. compress2 takes length as that
    // capacity and overwrites it with the number of bytes it wrote.
    uLongf length = compressBound(bytes.size());
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(),
              9);
    // Cuts off the unused end of the buffer; otherwise zero bytes would follow the stream in the
    // encoded text.
    out.resize(length);
    return out;
}

// A map of 32-pixel tiles, 10 tiles high, around the given body.
std::string mapWith(const std::string& body, const std::string& size = "width=\"2\" height=\"2\"")
{
    // Without a size argument the map is 2 x 2 tiles. A test that checks object y passes its own
    // height, since y is counted from the map's bottom edge.
    return "<map version=\"1.0\" orientation=\"orthogonal\" " + size + " tilewidth=\"32\" tileheight=\"32\">" + body + "</map>";
}

// The size belongs to the layer alone, so a test can give it a bad one inside a sound map. The
// data string is the whole body and may hold properties before the data element.
std::string layerWith(const std::string& data, const std::string& size = "width=\"2\" height=\"2\"")
{
    return "<layer name=\"l\" " + size + ">" + data + "</layer>";
}

class TMXMapInfoTest : public ::testing::Test
{
protected:
    // Drops the pool's hold on the records one test created, so they don't pile up over the run.
    // Pointers from a factory must not be kept beyond the test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(TMXMapInfoTest, EveryEncodingTheEditorWritesGivesTheSameMap)
{
    for (const char* name : {"ortho-csv.tmx", "ortho-base64.tmx", "ortho-zlib.tmx", "ortho-gzip.tmx", "ortho-xml.tmx"}) {
        SCOPED_TRACE(name);
        TMXMapInfo* info = TMXMapInfo::create(kTMXMapInfoMaps + name);
        // A failed ASSERT leaves the whole test, not just this pass, so the files after it are not
        // tried.
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(TMXOrientationOrthogonal, info->getOrientation());
        EXPECT_TRUE(Size(4, 3).equals(info->getMapSize()));
        EXPECT_TRUE(Size(16, 16).equals(info->getTileSize()));
        EXPECT_EQ("fixture", info->getProperties()["title"].asString());

        ASSERT_EQ(3, info->getLayers().size());
        TMXLayerInfo* ground = info->getLayers().at(0);
        EXPECT_EQ("ground", ground->name);
        EXPECT_EQ(kOrthoGids, gidsOf(ground));
        EXPECT_TRUE(ground->visible);
        EXPECT_EQ(255, ground->opacity);
        EXPECT_EQ("2", ground->getProperties()["depth"].asString());
        EXPECT_FALSE(info->getLayers().at(1)->visible);
        // A hidden layer is still decoded. The parentheses make this twelve cells of tile 2;
        // braces would make a list of the two numbers 12 and 2.
        EXPECT_EQ(std::vector<uint32_t>(12, 2), gidsOf(info->getLayers().at(1)));
        EXPECT_EQ(127, info->getLayers().at(2)->opacity);
        EXPECT_EQ(7u, gidsOf(info->getLayers().at(2)).back());

        // The external tileset, its image beside the map, its tile properties.
        ASSERT_EQ(1, info->getTilesets().size());
        TMXTilesetInfo* tileset = info->getTilesets().at(0);
        EXPECT_EQ("tiles", tileset->name);
        EXPECT_EQ(1, tileset->firstGid);
        EXPECT_TRUE(Size(16, 16).equals(tileset->tileSize));
        EXPECT_EQ(kTMXMapInfoMaps + "tiles.png", tileset->sourceImage);
        // Tile properties are keyed by global id, the tileset's first GID plus the tile's own id:
        // with first GID 1, key 5 is the tile with id 4.
        EXPECT_EQ("quadrants", info->getTileProperties()[5].asValueMap()["kind"].asString());
        EXPECT_EQ("true", info->getTileProperties()[6].asValueMap()["solid"].asString());
    }
}

TEST_F(TMXMapInfoTest, OrientationWords)
{
    const std::pair<const char*, int> cases[] = {
        {"iso.tmx", TMXOrientationIsometric},
        {"hex.tmx", TMXOrientationHexagonal},
        {"staggered.tmx", TMXOrientationStaggered},
        {"ortho-csv.tmx", TMXOrientationOrthogonal},
    };
    for (const auto& [name, code] : cases) {
        TMXMapInfo* info = TMXMapInfo::create(kTMXMapInfoMaps + name);
        ASSERT_NE(nullptr, info) << name;
        EXPECT_EQ(code, info->getOrientation()) << name;
        // The orthogonal fixture holds a different ground layer, compared in full in the encoding
        // test.
        if (code != TMXOrientationOrthogonal) {
            EXPECT_EQ((std::vector<uint32_t> {1, 2, 3, 4}), gidsOf(info->getLayers().at(0))) << name;
        }
    }
    // Pins the numbers themselves: renumbering the constants would pass the comparisons by name
    // above but fail here.
    EXPECT_EQ(1, TMXOrientationHexagonal);
    EXPECT_EQ(2, TMXOrientationIsometric);
}

TEST_F(TMXMapInfoTest, ObjectsWithTheirShapesAndProperties)
{
    TMXMapInfo* info = TMXMapInfo::create(kTMXMapInfoMaps + "ortho-csv.tmx");
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(1, info->getObjectGroups().size());
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ("things", group->getGroupName());
    EXPECT_EQ("front", group->getProperty("layer").asString());
    EXPECT_TRUE(group->getProperty("missing").isNull());
    ASSERT_EQ(5u, group->getObjects().size());

    // y turned upwards to the bottom edge: 48 - 8 - 8.
    ValueMap spawn = group->getObject("spawn");
    EXPECT_FLOAT_EQ(16, spawn["x"].asFloat());
    EXPECT_FLOAT_EQ(32, spawn["y"].asFloat());
    EXPECT_FLOAT_EQ(16, spawn["width"].asFloat());
    EXPECT_FLOAT_EQ(8, spawn["height"].asFloat());
    EXPECT_EQ("start", spawn["type"].asString());
    // Custom properties share one map with the object's own attributes, and their values stay
    // strings.
    EXPECT_EQ("3", spawn["speed"].asString());
    // operator[] adds a null value for an absent key, so this holds whether "gid" is missing or
    // null. It also needs a map that isn't const.
    EXPECT_TRUE(spawn["gid"].isNull());

    // The unnamed object answers to the empty name; its "name" is null.
    ValueMap unnamed = group->getObject("");
    // Counted before the lookup below, which would itself create the key. Together they show that
    // "name" is present and null, not absent.
    ASSERT_EQ(1u, unnamed.count("name"));
    EXPECT_TRUE(unnamed["name"].isNull());
    EXPECT_FLOAT_EQ(44, unnamed["y"].asFloat());

    const ValueMap fence = group->getObject("fence");
    const ValueVector& polygon = fence.at("points").asValueVector();
    ASSERT_EQ(3u, polygon.size());
    EXPECT_EQ(16, polygon[2].asValueMap().at("x").asInt());
    EXPECT_EQ(8, polygon[2].asValueMap().at("y").asInt());
    const ValueMap path = group->getObject("path");
    const ValueVector& polyline = path.at("polylinePoints").asValueVector();
    ASSERT_EQ(2u, polyline.size());
    EXPECT_EQ(-8, polyline[1].asValueMap().at("y").asInt());
    // An unknown name gives an empty map, while an unknown property gives a null value.
    EXPECT_TRUE(group->getObject("nobody").empty());
}

TEST_F(TMXMapInfoTest, PropertyOwnersAndRepeats)
{
    // Repeated names follow the owner: a layer keeps the first value, a tile and an object keep
    // the last. The object's property "x" also collides with its attribute of that name, and the
    // property wins.
    const std::string xml = mapWith(
        "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
        "<tile id=\"2\"><properties><property name=\"a\" value=\"1\"/><property name=\"a\" value=\"2\"/></properties>"
        "</tile></tileset>"
            + layerWith("<properties><property name=\"p\" value=\"first\"/><property name=\"p\" value=\"second\"/>"
                        "</properties><data encoding=\"csv\">1,2,3,4</data>")
            + "<objectgroup name=\"g\" x=\"2\"><object name=\"o\" x=\"1\" y=\"0\" height=\"32\">"
              "<properties><property name=\"q\" value=\"first\"/><property name=\"q\" value=\"last\"/>"
              "<property name=\"x\" value=\"replaced\"/></properties>"
              "<polygon points=\"1,2 3,4\"/></object></objectgroup>",
        "width=\"2\" height=\"10\"");
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, "");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("first", info->getLayers().at(0)->getProperties()["p"].asString());
    // Tile id 2 in a tileset whose first GID is 1 gives key 3.
    EXPECT_EQ("2", info->getTileProperties()[3].asValueMap()["a"].asString());
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    // The group's x counts tiles: 2 x 32 = 64 pixels.
    EXPECT_EQ(Vec2(64, 0), group->getPositionOffset());
    ValueMap object = group->getObject("o");
    EXPECT_EQ("last", object["q"].asString());
    EXPECT_EQ("replaced", object["x"].asString());
    // The map is 10 tiles of 32 pixels high, so its bottom edge lies at 320; y 0 and height 32
    // leave 288.
    EXPECT_FLOAT_EQ(320 - 0 - 32, object["y"].asFloat());
    // The point's x of 1 plus the group's 64. The object's own x of 1 is not added, or this would
    // be 66.
    EXPECT_EQ(65, object["points"].asValueVector()[0].asValueMap().at("x").asInt());
}

TEST_F(TMXMapInfoTest, LayerAttributes)
{
    struct Case
    {
        const char* attributes;
        bool visible;
        int opacity;
    };
    // Only "0" and "false" are shown to hide a layer; another word such as "no" leaves it visible.
    // Opacity is scaled to 0..255 and cut, not rounded (0.5 x 255 = 127.5 gives 127), and a value
    // far above 1 ends at 255 instead of overflowing.
    const Case cases[] = {
        {"", true, 255},
        {"visible=\"0\"", false, 255},
        {"visible=\"false\"", false, 255},
        {"visible=\"no\"", true, 255},
        {"opacity=\"0.5\"", true, 127},
        {"opacity=\"1e30\"", true, 255},
    };
    for (const Case& c : cases) {
        // The layer has no data element; its attributes alone are enough for a record.
        TMXMapInfo* info = TMXMapInfo::createWithXML(mapWith("<layer name=\"l\" width=\"1\" height=\"1\" " + std::string(c.attributes) + "/>"),
                                                     "");
        ASSERT_NE(nullptr, info) << c.attributes;
        EXPECT_EQ(c.visible, info->getLayers().at(0)->visible) << c.attributes;
        EXPECT_EQ(c.opacity, info->getLayers().at(0)->opacity) << c.attributes;
    }
}

TEST_F(TMXMapInfoTest, FirstGidOfExternalAndInlineTilesets)
{
    const std::string xml = mapWith("<tileset firstgid=\"5\" source=\"tiles.tsx\"/>"
                                    "<tileset firstgid=\"40\" name=\"inline\" tilewidth=\"8\" tileheight=\"8\"/>"
                                    "<tileset firstgid=\"-3\" name=\"negative\"/>");
    // The folder is passed without its final slash because the reader puts one between folder and
    // file name, as the expected image path shows.
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, kTMXMapInfoMaps.substr(0, kTMXMapInfoMaps.size() - 1));
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(3, info->getTilesets().size());
    EXPECT_EQ("tiles", info->getTilesets().at(0)->name);
    // The reference's firstgid counts for the external file's tiles: the tile with id 4, key 5 in
    // maps where the tileset starts at 1, moves to 5 + 4 = 9.
    EXPECT_EQ(5, info->getTilesets().at(0)->firstGid);
    EXPECT_EQ(kTMXMapInfoMaps + "tiles.png", info->getTilesets().at(0)->sourceImage);
    EXPECT_EQ(40, info->getTilesets().at(1)->firstGid);
    // A negative first GID is read as 0, and the tileset is still kept.
    EXPECT_EQ(0, info->getTilesets().at(2)->firstGid);
    // Tile properties of the external file count from its first GID.
    EXPECT_EQ(1u, info->getTileProperties().count(9));
}

TEST_F(TMXMapInfoTest, ExternalTilesetImagesAreFoundFromTheTilesetsFolder)
{
    const std::string xml = mapWith("<tileset firstgid=\"1\" source=\"tilesets/nested.tsx\"/>"
                                    "<tileset firstgid=\"20\" source=\"tilesets/legacy.tsx\"/>"
                                    "<tileset firstgid=\"40\" source=\"tiles.tsx\"/>");
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, kTMXMapInfoMaps.substr(0, kTMXMapInfoMaps.size() - 1));
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(3, info->getTilesets().size());
    // Beside the tileset, as the map editor saves it.
    EXPECT_EQ(kTMXMapInfoMaps + "tilesets/nested.png", info->getTilesets().at(0)->sourceImage);
    // Not there: the map's folder, as before.
    EXPECT_EQ(kTMXMapInfoMaps + "tiles.png", info->getTilesets().at(1)->sourceImage);
    // This tileset lies in the map's folder itself, so both places to look are the same.
    EXPECT_EQ(kTMXMapInfoMaps + "tiles.png", info->getTilesets().at(2)->sourceImage);
}

// The layers of one map hold at most the map bound of cells together: a
// small file of many large empty layers is refused before it takes the memory.
TEST_F(TMXMapInfoTest, MapsPastTheCellBoundAreRefused)
{
    // One layer claims 2048 x 2048 = 4,194,304 cells. Four make 16,777,216, which the default
    // bound must allow, and forty make 167,772,160, which it must refuse.
    auto layers = [](int count, const char* data) {
        std::string body;
        for (int i = 0; i < count; ++i)
            body += "<layer name=\"l\" width=\"2048\" height=\"2048\">" + std::string(data) + "</layer>";
        return mapWith(body, "width=\"2048\" height=\"2048\"");
    };
    EXPECT_EQ(TMXMapInfo::getMaxMapCells(), TMXMapInfo::kDefaultMaxMapCells);
    // None of these bodies fills its layer: the bound counts the cells claimed by width and
    // height, not the values written.
    for (const char* data : {"<data encoding=\"csv\"></data>", "<data encoding=\"csv\">1,2</data>", "<data></data>"}) {
        SCOPED_TRACE(data);
        EXPECT_EQ(nullptr, TMXMapInfo::createWithXML(layers(40, data), ""));
        TMXMapInfo* info = TMXMapInfo::createWithXML(layers(4, data), "");
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(4, info->getLayers().size());
    }
    // Two layers of 2 x 2 reach 8 exactly and pass, so the bound is inclusive. A third makes 12
    // and the whole map is refused, though its data has a single value.
    TMXMapInfo::setMaxMapCells(8);
    EXPECT_EQ(nullptr, TMXMapInfo::createWithXML(mapWith(layerWith("<data encoding=\"csv\">1,2,3,4</data>") + layerWith("<data encoding=\"csv\">1,2,3,4</data>") + layerWith("<data encoding=\"csv\">1</data>")), ""));
    EXPECT_NE(nullptr, TMXMapInfo::createWithXML(mapWith(layerWith("<data encoding=\"csv\">1,2,3,4</data>") + layerWith("<data encoding=\"csv\">1,2,3,4</data>")), ""));
    // Zero restores the default. The setting outlives the test, so no ASSERT may stand between
    // lowering and restoring it: a failure there would leave later tests with a bound of 8.
    TMXMapInfo::setMaxMapCells(0);
    EXPECT_EQ(TMXMapInfo::getMaxMapCells(), TMXMapInfo::kDefaultMaxMapCells);
}

TEST_F(TMXMapInfoTest, RectForGidCountsColumnsWithSpacingAndMargin)
{
    TMXTilesetInfo tileset;
    tileset.firstGid = 1;
    tileset.tileSize = Size(32, 32);
    tileset.spacing = 2;
    tileset.margin = 1;
    tileset.imageSize = Size(340, 100);
    // Tiles repeat every 32 + 2 = 34 pixels, and ten columns fit in 340. GID 21 is index 20, so
    // column 0 of row 2: x = 1 and y = 1 + 2 x 34 = 69.
    EXPECT_TRUE(Rect(1, 69, 32, 32).equals(tileset.getRectForGID(21)));
    // Flip bits are masked off before the index is worked out.
    EXPECT_TRUE(Rect(1, 69, 32, 32).equals(tileset.getRectForGID(21 | TMXTileFlipAll)));
    EXPECT_TRUE(Rect(35, 1, 32, 32).equals(tileset.getRectForGID(2)));
    // A height of 100 holds two whole rows: 2 x 10 = 20.
    EXPECT_EQ(20u, tileset.tileCount());

    // Zero-height tiles with a cancelling spacing make the row count infinite: no tiles, no overflow.
    tileset.tileSize = Size(32, 0);
    tileset.spacing = 0;
    tileset.imageSize = Size(0, 100);
    // An image of width 0 has no columns, so the count is 0 however many rows there seem to be.
    EXPECT_EQ(0u, tileset.tileCount());
    tileset.imageSize = Size(340, 100);
    // Now ten columns meet an endless number of rows, and the count stops at the largest 32-bit
    // value.
    EXPECT_EQ(0xFFFFFFFFu, tileset.tileCount());
}

TEST_F(TMXMapInfoTest, EachLayerIsDecodedWithItsOwnEncoding)
{
    const std::string gids = gidBytes({1, 2, 3, 4});
    const std::string plain = base64Of(gids);
    // The same text broken over lines and indented.
    std::string broken;
    // Breaking after five characters puts white space inside base64's groups of four, so the
    // decoder has to skip it anywhere, not just between groups.
    for (size_t i = 0; i < plain.size(); ++i)
        broken += (i % 5 == 0 ? "\n   " : "") + std::string(1, plain[i]);
    // The order matters: plain base64 follows zlib, so a compression setting carried over from the
    // layer before would spoil the second result. The third layer has two tile elements for four
    // cells, one of them without a gid.
    const std::string xml = mapWith(layerWith("<data encoding=\"base64\" compression=\"zlib\">" + base64Of(zlibOf(gids)) + "</data>") + layerWith("<data encoding=\"base64\">" + broken + "</data>") + layerWith("<data><tile gid=\"" + std::to_string(1u | kTileFlipH | kTileFlipD) + "\"/><tile/></data>") + layerWith("<data encoding=\"csv\">\n4,3,\n2,1\n</data>"));
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, "");
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(4, info->getLayers().size());
    EXPECT_EQ((std::vector<uint32_t> {1, 2, 3, 4}), gidsOf(info->getLayers().at(0)));
    EXPECT_EQ((std::vector<uint32_t> {1, 2, 3, 4}), gidsOf(info->getLayers().at(1)));
    EXPECT_EQ((std::vector<uint32_t> {1u | kTileFlipH | kTileFlipD, 0, 0, 0}), gidsOf(info->getLayers().at(2)));
    EXPECT_EQ((std::vector<uint32_t> {4, 3, 2, 1}), gidsOf(info->getLayers().at(3)));
}

// Bad tile data: the layer ends with no tiles, or with its missing cells
// empty; nothing is read outside the data.
TEST_F(TMXMapInfoTest, BadTileDataLeavesCellsEmptyOrTheLayerWithout)
{
    const std::string gids = gidBytes({1, 2, 3, 4});
    std::string lyingZlib = zlibOf(gids);
    // Changes a byte in the middle, past the two-byte zlib header, so the stream starts well and
    // fails only while it is being unpacked or checked.
    lyingZlib[lyingZlib.size() / 2] ^= 0x5A;
    struct Case
    {
        const char* what;
        std::string layer;
        std::vector<uint32_t> expected; // empty: no tiles
    };
    // Plain data that runs short keeps its whole ids: 9 bytes are two ids and a stray byte, giving
    // 1, 2, 0, 0. Extra ids are cut. A broken stream, an unknown compression or a word in the CSV
    // costs the layer all its tiles. Fractional sizes are cut to whole cells, so 1.5 x 1.9 is one
    // cell.
    const Case cases[] = {
        {"short base64", layerWith("<data encoding=\"base64\">" + base64Of(gids.substr(0, 9)) + "</data>"), {1, 2, 0, 0}},
        {"long base64", layerWith("<data encoding=\"base64\">" + base64Of(gids + gids) + "</data>"), {1, 2, 3, 4}},
        {"truncated zlib",
         layerWith("<data encoding=\"base64\" compression=\"zlib\">" + base64Of(zlibOf(gids).substr(0, 6)) + "</data>"),
         {}},
        {"lying zlib", layerWith("<data encoding=\"base64\" compression=\"zlib\">" + base64Of(lyingZlib) + "</data>"), {}},
        {"gzip header on zlib data",
         layerWith("<data encoding=\"base64\" compression=\"gzip\">" + base64Of("\x1f\x8b" + zlibOf(gids)) + "</data>"),
         {}},
        {"unknown compression",
         layerWith("<data encoding=\"base64\" compression=\"zstd\">" + base64Of(gids) + "</data>"),
         {}},
        {"not base64", layerWith("<data encoding=\"base64\">A</data>"), {}},
        {"short csv", layerWith("<data encoding=\"csv\">7,8</data>"), {7, 8, 0, 0}},
        {"csv with words", layerWith("<data encoding=\"csv\">1,two,3,4</data>"), {}},
        {"more xml tiles than cells",
         layerWith("<data><tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"3\"/><tile gid=\"4\"/><tile gid=\"5\"/>"
                   "</data>"),
         {1, 2, 3, 4}},
        {"fractional size",
         layerWith("<data encoding=\"csv\">1,2,3</data>", "width=\"1.5\" height=\"1.9\""),
         {1}},
        {"negative size", layerWith("<data encoding=\"csv\">1,2,3</data>", "width=\"-2\" height=\"2\""), {}},
        {"huge layer", layerWith("<data encoding=\"csv\">1,2,3</data>", "width=\"100000\" height=\"100000\""), {}},
    };
    for (const Case& c : cases) {
        TMXMapInfo* info = TMXMapInfo::createWithXML(mapWith(c.layer), "");
        // Bad tile data costs only the layer's tiles: the map still loads and the layer keeps its
        // place in the list.
        ASSERT_NE(nullptr, info) << c.what;
        ASSERT_EQ(1, info->getLayers().size()) << c.what;
        EXPECT_EQ(c.expected, gidsOf(info->getLayers().at(0))) << c.what;
        // gidsOf gives {} for a null array and for zero cells alike; this makes sure the array is
        // really absent.
        if (c.expected.empty()) {
            EXPECT_EQ(nullptr, info->getLayers().at(0)->tiles) << c.what;
        }
    }
}

TEST_F(TMXMapInfoTest, InflatedDataIsCutAtTheLayerSize)
{
    // 64 MiB of zeros in about 64 KiB: only the layer's 16 bytes are kept.
    const std::string bomb = zlibOf(std::string(64u << 20, '\0'));
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        mapWith(layerWith("<data encoding=\"base64\" compression=\"zlib\">" + base64Of(bomb) + "</data>")), "");
    ASSERT_NE(nullptr, info);
    // Four cells of four bytes. Unlike a broken stream, one that is merely too long keeps its
    // tiles.
    EXPECT_EQ(std::vector<uint32_t>(4, 0), gidsOf(info->getLayers().at(0)));
}

TEST_F(TMXMapInfoTest, ElementsWithoutTheirOwnerAreIgnored)
{
    // Each element but the property stands outside the parent it needs, such as data without a
    // layer or a polyline in a group but not in an object. A property straight under the map
    // belongs to the map.
    const std::string xml = mapWith("<data encoding=\"base64\">AQAAAA==</data><tile gid=\"3\"/><image source=\"x.png\"/>"
                                    "<property name=\"m\" value=\"1\"/><object name=\"o\"/><polygon points=\"1,2\"/>"
                                    "<objectgroup name=\"g\"><polyline points=\"1,2\"/></objectgroup>");
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, "");
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(info->getLayers().empty());
    EXPECT_TRUE(info->getTilesets().empty());
    EXPECT_TRUE(info->getObjectGroups().at(0)->getObjects().empty());
    EXPECT_EQ("1", info->getProperties()["m"].asString());
}

TEST_F(TMXMapInfoTest, ReferencesThatLeaveTheMapFolderOrNestAreRefused)
{
    // The tileset file names itself: it is read once, its nested reference is not followed.
    TMXMapInfo* loop = TMXMapInfo::create(kTMXMapInfoMaps + "bad/loop.tmx");
    ASSERT_NE(nullptr, loop);
    ASSERT_EQ(1, loop->getTilesets().size());
    EXPECT_EQ("loop", loop->getTilesets().at(0)->name);
    // Its image climbs out of the folder: no image.
    EXPECT_EQ("", loop->getTilesets().at(0)->sourceImage);

    TMXMapInfo* escape = TMXMapInfo::create(kTMXMapInfoMaps + "bad/escape.tmx");
    ASSERT_NE(nullptr, escape);
    // A reference that leaves the folder drops the whole tileset, while an image path that does so
    // only leaves the tileset without an image.
    EXPECT_TRUE(escape->getTilesets().empty());

    // The first path steps down and back up, ending inside the folder, so it is allowed. The
    // second is absolute, and the third climbs once more than it descends.
    const std::string images = mapWith("<tileset firstgid=\"1\" name=\"a\"><image source=\"sub/../tiles.png\"/></tileset>"
                                       "<tileset firstgid=\"2\" name=\"b\"><image source=\"/etc/passwd\"/></tileset>"
                                       "<tileset firstgid=\"3\" name=\"c\"><image source=\"sub/../../x.png\"/></tileset>");
    TMXMapInfo* info = TMXMapInfo::createWithXML(images, "res");
    ASSERT_NE(nullptr, info);
    // The accepted path is joined as written; "sub/.." is not shortened.
    EXPECT_EQ("res/sub/../tiles.png", info->getTilesets().at(0)->sourceImage);
    EXPECT_EQ("", info->getTilesets().at(1)->sourceImage);
    EXPECT_EQ("", info->getTilesets().at(2)->sourceImage);
}

TEST_F(TMXMapInfoTest, UnreadableInputGivesNoRecord)
{
    EXPECT_EQ(nullptr, TMXMapInfo::create(kTMXMapInfoMaps + "missing.tmx"));
    EXPECT_EQ(nullptr, TMXMapInfo::createWithXML("", ""));
    // Unclosed elements make the entire document unreadable: the result is null, not a map of what
    // came before the error.
    EXPECT_EQ(nullptr, TMXMapInfo::createWithXML("<map><layer>", ""));
}

} // namespace
} // namespace kite
