// TMX layers and maps: cell positions in every orientation, tile depth,
// flips drawn on screen, setting and removing tiles, the layer a map makes
// for each layer record. Maps are the editor-written fixtures of
// tests/data/2d/tmx/ or small documents over their tileset image.

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/tilemap/TMXLayer.h"
#include "kite/2d/tilemap/TMXTiledMap.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"

#include "tests/2d/sprite/SpriteTestSupport.h"

#include <string>
#include <vector>

namespace kite {
namespace {

// The trailing slash lets file names be appended directly. The next constant drops it for
// createWithXML, and it has to come second because it is cut from this one.
const std::string kTMXTiledMapMaps = std::string(KITE_TEST_DATA_DIR) + "/2d/tmx/";
const std::string kTMXTiledMapFolder = kTMXTiledMapMaps.substr(0, kTMXTiledMapMaps.size() - 1);
// In a document these bits are OR-ed into the GID itself. In calls to setTileGID and getTileGIDAt
// they travel apart from it, as the flags argument.
constexpr uint32_t TMXTiledMapH = TMXTileFlipHorizontal, TMXTiledMapV = TMXTileFlipVertical, TMXTiledMapD = TMXTileFlipDiagonal;

// Fills a layer with one GID. Three cells of GID 1 give "1,1,1", and zero cells give an empty
// string. The cell count must equal width times height of the layer it goes into.
std::string tmxTiledMapCsvOf(int cells, uint32_t gid)
{
    std::string csv;
    for (int i = 0; i < cells; ++i)
        csv += (i ? "," : "") + std::to_string(gid);
    return csv;
}

// A map over the fixture tileset (first GID 1, 8 tiles of 16 pixels).
std::string tmxTiledMapMapXml(const char* orientation, int w, int h, int tw, int th, const std::string& layers)
{
    // The layers text is pasted in unchanged, so it must hold complete layer elements in drawing
    // order. The tileset source is a relative name, so the document only works with the folder
    // that mapOf passes along.
    return "<map orientation=\"" + std::string(orientation) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" + std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\"><tileset firstgid=\"1\" source=\"tiles.tsx\"/>" + layers + "</map>";
}

// The text in more lands inside the opening tag straight after the height, so it must start with a
// space, as in " x=\"1\" y=\"2\"". Child elements such as properties do not fit there, which is
// why tests that need them write out the whole layer.
std::string layerXml(const char* name, int w, int h, const std::string& csv, const std::string& more = "")
{
    return "<layer name=\"" + std::string(name) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" + more + "><data encoding=\"csv\">" + csv + "</data></layer>";
}

class TMXTiledMapTest : public SpriteFixture
{
protected:
    void TearDown() override
    {
        // The cache belongs to the shared Director and outlives a test, so the tileset texture is
        // dropped here by its full path. Otherwise a later test would start with a texture loaded
        // by an earlier one.
        Director::getInstance()->getTextureCache()->removeTextureForKey(kTMXTiledMapMaps + "tiles.png");
        SpriteFixture::TearDown();
    }

    // Returns null when no map can be built, so callers assert on the result before using it. The
    // folder stands in for the map file's own location when relative tileset and image names are
    // looked up.
    static TMXTiledMap* mapOf(const std::string& xml) { return TMXTiledMap::createWithXML(xml, kTMXTiledMapFolder); }

    // The bottom-left corners of the layer's quads, in atlas order.
    static std::vector<Vec2> quadCorners(TMXLayer* layer)
    {
        std::vector<Vec2> corners;
        TextureAtlas* atlas = layer->getTextureAtlas();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
            const Vec3& v = atlas->getQuads()[i].bl.vertices;
            corners.emplace_back(v.x, v.y);
        }
        return corners;
    }
};

// Cell rows count down from the top while positions count up from the bottom, so row 0 has the
// largest y.
TEST_F(TMXTiledMapTest, CellPositionsInEveryOrientation)
{
    struct Case
    {
        const char* orientation;
        int tw, th;
        Vec2 cell, position;
    };
    // Worked out for 10 x 10 cells. Orthogonal (0,0) is (10 - 0 - 1) * 32 = 288 high. Isometric
    // (9,0) is 32 * (10 + 9 - 0 - 1) = 576 across and 16 * (20 - 9 - 0 - 2) = 144 high. Staggered
    // rows lie half a tile apart, so row 0 is at 9 * 16 = 144. Hexagonal columns advance by three
    // quarters of a tile, 24 of 32.
    const Case cases[] = {
        {"orthogonal", 32, 32, Vec2(0, 0), Vec2(0, 288)},
        {"orthogonal", 32, 32, Vec2(9, 9), Vec2(288, 0)},
        {"isometric", 64, 32, Vec2(0, 0), Vec2(288, 288)},
        {"isometric", 64, 32, Vec2(9, 0), Vec2(576, 144)},
        // Odd rows of a staggered map shift right by half a tile.
        {"staggered", 32, 32, Vec2(0, 0), Vec2(0, 144)},
        {"staggered", 32, 32, Vec2(0, 1), Vec2(16, 128)},
        // Odd columns of a hexagonal map shift down by half a tile.
        {"hexagonal", 32, 32, Vec2(0, 0), Vec2(0, 288)},
        {"hexagonal", 32, 32, Vec2(1, 0), Vec2(24, 272)},
    };
    for (const Case& c : cases) {
        TMXTiledMap* map = mapOf(tmxTiledMapMapXml(c.orientation, 10, 10, c.tw, c.th, layerXml("l", 10, 10, tmxTiledMapCsvOf(100, 1))));
        ASSERT_NE(nullptr, map) << c.orientation;
        TMXLayer* layer = map->getLayer("l");
        ASSERT_NE(nullptr, layer) << c.orientation;
        const Vec2 at = layer->getPositionAt(c.cell);
        EXPECT_FLOAT_EQ(c.position.x, at.x) << c.orientation << " " << c.cell.x << "," << c.cell.y;
        EXPECT_FLOAT_EQ(c.position.y, at.y) << c.orientation << " " << c.cell.x << "," << c.cell.y;
    }
    TMXTiledMap* map = mapOf(tmxTiledMapMapXml("orthogonal", 10, 10, 32, 32, layerXml("l", 10, 10, tmxTiledMapCsvOf(100, 1))));
    // Ten cells of 32 points each way.
    EXPECT_TRUE(Size(320, 320).equals(map->getContentSize()));
}

TEST_F(TMXTiledMapTest, LayerOffsetAndDepth)
{
    TMXTiledMap* map = mapOf(tmxTiledMapMapXml(
        "orthogonal", 10, 10, 32, 32,
        layerXml("moved", 10, 10, tmxTiledMapCsvOf(100, 1), " x=\"1\" y=\"2\"") + "<layer name=\"fixed\" width=\"10\" height=\"10\"><properties><property name=\"kt_vertexz\" value=\"-5\"/>"
                                                                                  "</properties><data encoding=\"csv\">"
            + tmxTiledMapCsvOf(100, 1) + "</data></layer><layer name=\"auto\" width=\"10\" height=\"10\"><properties>"
                                         "<property name=\"kt_vertexz\" value=\"automatic\"/></properties><data encoding=\"csv\">"
            + tmxTiledMapCsvOf(100, 1) + "</data></layer>"));
    ASSERT_NE(nullptr, map);
    // The offset counts in cells: one cell right is 32, and two cells down is -64 because layer y
    // grows upward.
    EXPECT_EQ(Vec2(32, -64), map->getLayer("moved")->getPosition());

    // Every cell is filled, so a quad's index is x + y * 10. Index 0 is the top left cell, 99 the
    // bottom right one and 90 the first cell of the bottom row. A fixed depth must reach both the
    // first and the last quad.
    const V3F_C4B_T2F_Quad* fixed = map->getLayer("fixed")->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(-5, fixed[0].bl.vertices.z);
    EXPECT_FLOAT_EQ(-5, fixed[99].tr.vertices.z);
    // Automatic depth: row 0 (the top) is deepest.
    const V3F_C4B_T2F_Quad* automatic = map->getLayer("auto")->getTextureAtlas()->getQuads();
    // The depth is the row minus the row count: 0 - 10 = -10 for the top row and 9 - 10 = -1 for
    // the bottom one. Lower rows are thus nearer and cover the rows above them.
    EXPECT_FLOAT_EQ(-10, automatic[0].bl.vertices.z);
    EXPECT_FLOAT_EQ(-1, automatic[90].bl.vertices.z);
}

// The editor's orthogonal map: row 1 holds tile 5 upright, flipped
// horizontally and vertically; row 2 its diagonal flips. Tile 5 shows red,
// green over blue, yellow.
TEST_F(TMXTiledMapTest, FlipBitsDrawAsTheEditorShowsThem)
{
    // All three files must give the same picture, so one set of expectations serves them all, and
    // the trace names the file that fails.
    for (const char* name : {"ortho-csv.tmx", "ortho-zlib.tmx", "ortho-xml.tmx"}) {
        SCOPED_TRACE(name);
        TMXTiledMap* map = TMXTiledMap::create(kTMXTiledMapMaps + name);
        ASSERT_NE(nullptr, map);
        map->setPosition(16, 16);
        drawFrame(map);
        // Turns a cell into the screen point at the centre of its tile. The map stands at (16, 16)
        // and has three rows, so cell (0, 1) is read around x = 16 + 8 = 24 and y = 16 + 16 + 8 =
        // 40.
        const auto quadrantsOf = [](int x, int y) {
            return quadrantsOnScreen(16 + 16 * x + 8.0f, 16 + (3 - y - 1) * 16 + 8.0f, 16, 16);
        };
        // The letters read left to right, upper half before the slash and lower half after it.
        EXPECT_EQ("RG/BY", quadrantsOf(0, 1));
        EXPECT_EQ("GR/YB", quadrantsOf(2, 1)); // horizontal
        EXPECT_EQ("BY/RG", quadrantsOf(3, 1)); // vertical
        // The diagonal flip comes first and swaps green with blue. The horizontal flip then turns
        // RB/GY into BR/YG, and the vertical one turns that into YG/BR. Applying the diagonal last
        // would give other pictures for the combined cases.
        EXPECT_EQ("RB/GY", quadrantsOf(0, 2)); // diagonal: the tile mirrored about its main diagonal
        EXPECT_EQ("BR/YG", quadrantsOf(1, 2)); // diagonal and horizontal: a quarter turn clockwise
        EXPECT_EQ("YG/BR", quadrantsOf(2, 2)); // all three
        EXPECT_EQ("KK/KK", quadrantsOf(1, 1)); // the empty cell
        // Height 40 within the map is 2 * 16 + 8, the middle of the top row. Across, 8 is the
        // middle of column 0 and 56 that of column 3.
        EXPECT_EQ('R', letterAt(16 + 8, 16 + 40)); // tile 1
        EXPECT_EQ('Y', letterAt(16 + 56, 16 + 40)); // tile 4
    }
}

TEST_F(TMXTiledMapTest, EveryOrientationDraws)
{
    struct Probe
    {
        // A point measured from the map's own corner. The map is drawn at (32, 32), so the probe
        // (24, 24) is read at (56, 56) on screen.
        int x, y;
        // K stands for a point that no tile covers.
        char letter;
    };
    struct Case
    {
        const char* file;
        std::vector<Probe> probes;
    };
    // Tiles 1..4 (red, green, blue, yellow) in the cells (0,0) (1,0) (0,1) (1,1).
    const Case cases[] = {
        {"iso.tmx", {{24, 24, 'R'}, {40, 16, 'G'}, {8, 16, 'B'}, {24, 8, 'Y'}, {4, 4, 'K'}}},
        {"hex.tmx", {{4, 28, 'R'}, {24, 12, 'G'}, {4, 4, 'B'}, {24, 4, 'Y'}, {40, 40, 'K'}}},
        {"staggered.tmx", {{4, 20, 'R'}, {28, 20, 'G'}, {12, 4, 'B'}, {36, 4, 'Y'}, {2, 2, 'K'}}},
    };
    for (const Case& c : cases) {
        TMXTiledMap* map = TMXTiledMap::create(kTMXTiledMapMaps + c.file);
        ASSERT_NE(nullptr, map) << c.file;
        map->setPosition(32, 32);
        drawFrame(map);
        for (const Probe& p : c.probes)
            EXPECT_EQ(p.letter, letterAt(32 + p.x, 32 + p.y)) << c.file << " at " << p.x << "," << p.y;
    }
}

// The steps build on each other, so their order matters. The quad count goes from 2 to 3 with the
// insertion, back to 2 when cell 0 is removed, and to 1 once the sprite's cell is emptied.
TEST_F(TMXTiledMapTest, TilesAreReadSetAndRemoved)
{
    // Cell 1 starts empty, leaving room for a later insertion between two drawn tiles. Cell 2
    // holds GID 3 with the horizontal bit set in the same number.
    TMXTiledMap* map = mapOf(tmxTiledMapMapXml("orthogonal", 3, 1, 16, 16, layerXml("l", 3, 1, "1,0," + std::to_string(3u | TMXTiledMapH))));
    ASSERT_NE(nullptr, map);
    TMXLayer* layer = map->getLayer("l");
    ASSERT_NE(nullptr, layer);

    TMXTileFlags_ flags = 0;
    // The flip bits are split off: the GID comes back as plain 3 and the bits arrive through the
    // flags.
    EXPECT_EQ(3u, layer->getTileGIDAt(Vec2(2, 0), &flags));
    EXPECT_EQ(TMXTiledMapH, flags);
    // The last position matters most: converting -0.5 to an integer gives 0, which would be a real
    // row. The sign must therefore be checked before the fraction is cut off.
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(3, 0), Vec2(0, 1), Vec2(0.5f, -0.5f)}) {
        EXPECT_EQ(0u, layer->getTileGIDAt(outside, &flags));
        EXPECT_EQ(nullptr, layer->getTileAt(outside));
        layer->setTileGID(2, outside);
        layer->removeTileAt(outside);
    }
    // The writes and removals outside the map left both quads alone.
    EXPECT_EQ(2, layer->getTextureAtlas()->getTotalQuads());

    // A sprite taken before the insertion keeps showing its own cell.
    Sprite* right = layer->getTileAt(Vec2(2, 0));
    ASSERT_NE(nullptr, right);
    // A second request returns the same sprite, so a cell never has two of them competing for one
    // quad.
    EXPECT_EQ(right, layer->getTileAt(Vec2(2, 0)));
    // Cell 1 lies between the two drawn cells, so its quad goes in at index 1 and the quad of cell
    // 2 moves from index 1 to 2. The sprite must follow, or it would write over its neighbour.
    layer->setTileGID(2, Vec2(1, 0));
    EXPECT_EQ(2u, layer->getTileGIDAt(Vec2(1, 0)));
    EXPECT_EQ((std::vector<Vec2> {Vec2(0, 0), Vec2(16, 0), Vec2(32, 0)}), quadCorners(layer));
    EXPECT_EQ(2, right->getAtlasIndex());
    right->setPosition(40, 0);
    // Drawing brings the moved sprite's position into the atlas. Finding 40 at index 2 shows that
    // the sprite writes to its shifted quad.
    drawFrame(map);
    EXPECT_FLOAT_EQ(40, layer->getTextureAtlas()->getQuads()[2].bl.vertices.x);

    // The same GID and flags change nothing; GID 0 removes.
    layer->setTileGID(2, Vec2(1, 0), 0);
    EXPECT_EQ(3, layer->getTextureAtlas()->getTotalQuads());
    // Removing the first quad closes the gap, so the sprite's index drops from 2 to 1.
    layer->setTileGID(0, Vec2(0, 0));
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(0, 0)));
    EXPECT_EQ(2, layer->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(1, right->getAtlasIndex());

    // Changing a drawn tile rewrites its quad in place.
    layer->setTileGID(4, Vec2(1, 0), TMXTiledMapV);
    EXPECT_EQ(4u, layer->getTileGIDAt(Vec2(1, 0), &flags));
    EXPECT_EQ(TMXTiledMapV, flags);
    EXPECT_EQ(2, layer->getTextureAtlas()->getTotalQuads());

    // Removing the tile sprite empties its cell.
    layer->removeChild(right, true);
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(2, 0)));
    EXPECT_EQ(1, layer->getTextureAtlas()->getTotalQuads());
    EXPECT_TRUE(layer->getChildren().empty());

    // Nodes are not added by hand.
    layer->addChild(Sprite::create(), 0, 5);
    EXPECT_TRUE(layer->getChildren().empty());

    // Releasing the map gives up the cell data but keeps what is drawn. Reads then give 0 or null,
    // writes do nothing, and the one remaining quad stays.
    layer->releaseMap();
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(1, 0)));
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(1, 0)));
    layer->setTileGID(1, Vec2(0, 0));
    EXPECT_EQ(1, layer->getTextureAtlas()->getTotalQuads());
}

// GIDs below the layer's tileset or past the tiles of its image are never drawn.
TEST_F(TMXTiledMapTest, GidsOutsideTheTilesetGetNoQuad)
{
    // Both tilesets use the same image of 8 tiles, so "a" can draw GIDs 1 to 8 and "b" 101 to 108.
    // Each layer draws from a single tileset.
    const std::string xml = "<map orientation=\"orthogonal\" width=\"3\" height=\"1\" tilewidth=\"16\" tileheight=\"16\">"
                            "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"16\" tileheight=\"16\"><image source=\"tiles.png\"/></tileset>"
                            "<tileset firstgid=\"101\" name=\"b\" tilewidth=\"16\" tileheight=\"16\"><image source=\"tiles.png\"/></tileset>"
        + layerXml("first", 3, 1, "57,2,0") + layerXml("second", 3, 1, "3,150,102") + layerXml("none", 3, 1, "0,0,0") + "</map>";
    TMXTiledMap* map = mapOf(xml);
    ASSERT_NE(nullptr, map);
    TMXLayer* first = map->getLayer("first");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("a", first->getTileSet()->name);
    EXPECT_EQ(1, first->getTextureAtlas()->getTotalQuads()); // 57 lies past the 8 tiles
    EXPECT_EQ(nullptr, first->getTileAt(Vec2(0, 0)));
    // 99 lies between the two ranges, so the write is refused and the cell keeps its 0.
    first->setTileGID(99, Vec2(2, 0));
    EXPECT_EQ(0u, first->getTileGIDAt(Vec2(2, 0)));

    TMXLayer* second = map->getLayer("second");
    ASSERT_NE(nullptr, second);
    // The layer takes "b" although its first cell holds 3. That GID is below 101 and 150 is past
    // 108, so only 102 gets a quad.
    EXPECT_EQ("b", second->getTileSet()->name);
    EXPECT_EQ(1, second->getTextureAtlas()->getTotalQuads());
    // A cell without a quad is only cleared; setting a drawable GID gives it one.
    second->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(0u, second->getTileGIDAt(Vec2(0, 0)));
    second->setTileGID(103, Vec2(1, 0));
    EXPECT_EQ(2, second->getTextureAtlas()->getTotalQuads());
    // The new quad for cell 1 goes in front of the existing one for cell 2, keeping the atlas in
    // cell order even after cells without quads.
    EXPECT_EQ((std::vector<Vec2> {Vec2(16, 0), Vec2(32, 0)}), quadCorners(second));

    // A layer with nothing but empty cells gets no node, so the map has two children for three
    // layer records.
    EXPECT_EQ(nullptr, map->getLayer("none"));
    EXPECT_EQ(2, map->getChildrenCount());
}

TEST_F(TMXTiledMapTest, LayersGroupsAndLookups)
{
    TMXTiledMap* map = TMXTiledMap::create(kTMXTiledMapMaps + "ortho-csv.tmx");
    ASSERT_NE(nullptr, map);
    // The hidden layer gets no node and no index.
    ASSERT_EQ(2, map->getChildrenCount());
    EXPECT_EQ("ground", static_cast<TMXLayer*>(map->getChildByTag(0))->getLayerName());
    EXPECT_EQ("top", static_cast<TMXLayer*>(map->getChildByTag(1))->getLayerName());
    // The layer's index serves as both its tag and its z-order, so later layers draw on top.
    EXPECT_EQ(1, map->getLayer("top")->getLocalZOrder());
    EXPECT_EQ(nullptr, map->getLayer("hidden"));
    EXPECT_EQ("2", map->getLayer("ground")->getProperty("depth").asString());
    // Four columns and three rows of 16-point tiles.
    EXPECT_TRUE(Size(64, 48).equals(map->getContentSize()));
    EXPECT_EQ(TMXOrientationOrthogonal, map->getMapOrientation());

    EXPECT_EQ("fixture", map->getProperty("title").asString());
    EXPECT_TRUE(map->getProperty("none").isNull());
    ASSERT_NE(nullptr, map->getObjectGroup("things"));
    EXPECT_EQ(nullptr, map->getObjectGroup("nothing"));
    EXPECT_EQ("quadrants", map->getPropertiesForGID(5).asValueMap().at("kind").asString());
    EXPECT_TRUE(map->getPropertiesForGID(1).isNull());
    // Asked twice on purpose: if the first lookup left an entry behind for a GID without
    // properties, the second would find it.
    EXPECT_TRUE(map->getPropertiesForGID(1).isNull());

    map->setTag(7);
    EXPECT_EQ("<TMXTiledMap | Tag = 7, Layers = 2", map->getDescription());
    EXPECT_EQ("<TMXLayer | tag = 0, size = 16,16>", map->getLayer("ground")->getDescription());
}

TEST_F(TMXTiledMapTest, SameNamedLayersAndMaxContentSize)
{
    TMXTiledMap* map = mapOf(tmxTiledMapMapXml("orthogonal", 20, 20, 16, 16,
                                               layerXml("twin", 20, 10, tmxTiledMapCsvOf(200, 1)) + layerXml("twin", 10, 20, tmxTiledMapCsvOf(200, 2))));
    ASSERT_NE(nullptr, map);
    // A lookup by name returns the first match. The second layer can still be reached by its tag,
    // 1.
    EXPECT_EQ(map->getChildByTag(0), map->getLayer("twin"));
    // Width and height are each the largest among the layers: 20 * 16 from the first twin and 20 *
    // 16 from the second, though neither layer is that big both ways.
    EXPECT_TRUE(Size(320, 320).equals(map->getContentSize()));
}

TEST_F(TMXTiledMapTest, MapsThatCannotBeDrawn)
{
    // Without a readable document there is no map at all. A readable one whose layers fail still
    // gives a map, as the cases below show.
    EXPECT_EQ(nullptr, TMXTiledMap::create(kTMXTiledMapMaps + "missing.tmx"));
    EXPECT_EQ(nullptr, TMXTiledMap::createWithXML("", kTMXTiledMapFolder));

    // A tileset image that does not load, data that does not decode, a
    // tileset outside the map's folder: the map is built without those layers.
    const char* bad[] = {
        "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"16\" tileheight=\"16\">"
        "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"16\" tileheight=\"16\"><image source=\"gone.png\"/></tileset>"
        "<layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data></layer></map>",
        "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"16\" tileheight=\"16\">"
        "<tileset firstgid=\"1\" source=\"tiles.tsx\"/>"
        "<layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"base64\" compression=\"zlib\">AAAA</data></layer>"
        "</map>",
    };
    for (const char* xml : bad) {
        TMXTiledMap* map = mapOf(xml);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(0, map->getChildrenCount());
        // The size comes from the layers that were built, not from the map's width and height
        // attributes, so without layers it stays zero.
        EXPECT_TRUE(Size::ZERO.equals(map->getContentSize()));
    }
    // Loaded from a file rather than from text, so the folder the tileset must stay within is that
    // of the map file itself.
    TMXTiledMap* escape = TMXTiledMap::create(kTMXTiledMapMaps + "bad/escape.tmx");
    ASSERT_NE(nullptr, escape);
    EXPECT_EQ(0, escape->getChildrenCount());
}

} // namespace
} // namespace kite
