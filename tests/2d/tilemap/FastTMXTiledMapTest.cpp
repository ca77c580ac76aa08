// Fast TMX maps and layers: cell layout, flips drawn on screen, only the
// visible cells indexed and drawn (one draw per vertex-Z group), index
// uploads only after a change, tile sprites, and the refusals (cells outside
// the layer, more tiles than 16-bit indices address). Maps are the fixtures
// of tests/data/2d/tmx/ or small documents over their tileset image.

#include "kite/2d/tilemap/FastTMXLayer.h"
#include "kite/2d/tilemap/FastTMXTiledMap.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/TextureCache.h"

#include "tests/2d/sprite/SpriteTestSupport.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace kite {
namespace {

using FastMap = experimental::TMXTiledMap;
using FastLayer = experimental::TMXLayer;

const std::string kMaps = std::string(KITE_TEST_DATA_DIR) + "/2d/tmx/";
const std::string kFolder = kMaps.substr(0, kMaps.size() - 1);
constexpr uint32_t H = TMXTileFlipHorizontal, D = TMXTileFlipDiagonal;

std::string csvOf(int cells, uint32_t gid)
{
    std::string csv;
    for (int i = 0; i < cells; ++i)
        csv += (i ? "," : "") + std::to_string(gid);
    return csv;
}

// A map of one layer "l" over the fixture tileset (first GID 1, 8 tiles of 16 pixels).
std::string mapXml(const char* orientation, int w, int h, int tw, int th, const std::string& csv,
                   const std::string& layerProperties = "")
{
    return "<map orientation=\"" + std::string(orientation) + "\" width=\"" + std::to_string(w) + "\" height=\""
        + std::to_string(h) + "\" tilewidth=\"" + std::to_string(tw) + "\" tileheight=\"" + std::to_string(th)
        + "\"><tileset firstgid=\"1\" source=\"tiles.tsx\"/><layer name=\"l\" width=\"" + std::to_string(w)
        + "\" height=\"" + std::to_string(h) + "\">" + layerProperties + "<data encoding=\"csv\">" + csv
        + "</data></layer></map>";
}

const std::string kAutomaticDepth = "<properties><property name=\"kt_vertexz\" value=\"automatic\"/></properties>";

// Index uploads seen since the counter was reset.
int g_indexUploads = 0;
PFNGLBUFFERSUBDATAPROC g_realBufferSubData = nullptr;

void GL_APIENTRY countingBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        ++g_indexUploads;
    g_realBufferSubData(target, offset, size, data);
}

// Exposes the commands a layer queued in its last frame.
class InspectedLayer : public FastLayer
{
public:
    std::vector<float> queuedDepths() const
    {
        std::vector<float> depths;
        for (const PrimitiveCommand& command : _renderCommands)
            depths.push_back(command.getGlobalOrder());
        return depths;
    }
};

class FastTMXTiledMapTest : public SpriteFixture
{
protected:
    void TearDown() override
    {
        Director::getInstance()->getTextureCache()->removeTextureForKey(kMaps + "tiles.png");
        SpriteFixture::TearDown();
    }

    static FastMap* mapOf(const std::string& xml) { return FastMap::createWithXML(xml, kFolder); }

    // Draws one frame as the Director does, the transform marked dirty only
    // where a node moved; the indices drawn.
    int64_t drawnIndices(Node* root)
    {
        renderer->clear();
        renderer->resetDrawCounters();
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        return renderer->getDrawnVertexCount();
    }
};

TEST_F(FastTMXTiledMapTest, CellLayoutInEveryOrientation)
{
    struct Case
    {
        const char* orientation;
        int tw, th;
        Vec2 cell, position;
    };
    const Case cases[] = {
        {"orthogonal", 32, 32, Vec2(0, 0), Vec2(0, 288)},
        {"orthogonal", 32, 32, Vec2(9, 9), Vec2(288, 0)},
        {"isometric", 64, 32, Vec2(0, 0), Vec2(288, 288)},
        {"isometric", 64, 32, Vec2(9, 0), Vec2(576, 144)},
        {"hexagonal", 32, 32, Vec2(1, 0), Vec2(32 * 0.8660254f, 272)},
        // Staggered maps are not laid out: cells sit at their coordinates.
        {"staggered", 32, 32, Vec2(3, 2), Vec2(3, 2)},
    };
    for (const Case& c : cases) {
        FastMap* map = mapOf(mapXml(c.orientation, 10, 10, c.tw, c.th, csvOf(100, 1)));
        ASSERT_NE(nullptr, map) << c.orientation;
        FastLayer* layer = map->getLayer("l");
        ASSERT_NE(nullptr, layer) << c.orientation;
        const Vec2 at = layer->getPositionAt(c.cell);
        EXPECT_NEAR(c.position.x, at.x, 1e-3) << c.orientation << " " << c.cell.x << "," << c.cell.y;
        EXPECT_NEAR(c.position.y, at.y, 1e-3) << c.orientation << " " << c.cell.x << "," << c.cell.y;
    }
    FastMap* map = mapOf(mapXml("orthogonal", 10, 10, 32, 32, csvOf(100, 1)));
    ASSERT_NE(nullptr, map);
    EXPECT_TRUE(Size(320, 320).equals(map->getContentSize()));
    map->setTag(3);
    EXPECT_EQ("<FastTMXTiledMap | Tag = 3, Layers = 1", map->getDescription());
    EXPECT_EQ("<FastTMXLayer | tag = 0, size = 32,32>", map->getLayer("l")->getDescription());
}

// Row 1 of the editor's map holds tile 5 (red, green over blue, yellow)
// upright and flipped, row 2 its diagonal flips; the second layer is hidden.
TEST_F(FastTMXTiledMapTest, FlipBitsDrawAsTheEditorShowsThem)
{
    for (const char* name : {"ortho-csv.tmx", "ortho-zlib.tmx"}) {
        SCOPED_TRACE(name);
        FastMap* map = FastMap::create(kMaps + name);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(nullptr, map->getLayer("hidden"));
        EXPECT_EQ("quadrants", map->getPropertiesForGID(5).asValueMap().at("kind").asString());
        map->setPosition(16, 16);
        EXPECT_EQ(map->getChildrenCount(), drawFrame(map)); // one draw a layer
        const auto quadrantsOf = [](int x, int y) {
            return quadrantsOnScreen(16 + 16 * x + 8.0f, 16 + (3 - y - 1) * 16 + 8.0f, 16, 16);
        };
        EXPECT_EQ("RG/BY", quadrantsOf(0, 1));
        EXPECT_EQ("GR/YB", quadrantsOf(2, 1)); // horizontal
        EXPECT_EQ("BY/RG", quadrantsOf(3, 1)); // vertical
        EXPECT_EQ("RB/GY", quadrantsOf(0, 2)); // diagonal
        EXPECT_EQ("BR/YG", quadrantsOf(1, 2)); // diagonal and horizontal
        EXPECT_EQ("YG/BR", quadrantsOf(2, 2)); // all three
        EXPECT_EQ("KK/KK", quadrantsOf(1, 1)); // the empty cell
        EXPECT_EQ('R', letterAt(16 + 8, 16 + 40));
        EXPECT_EQ('Y', letterAt(16 + 56, 16 + 40));
    }
}

// A 100 x 100 map of 16-pixel tiles in the 256 x 256 window: only the cells
// the window shows are indexed, and indices are uploaded only after the view
// or a tile changed.
TEST_F(FastTMXTiledMapTest, OnlyVisibleTilesAreDrawnAndIndexedOnChange)
{
    FastMap* map = mapOf(mapXml("orthogonal", 100, 100, 16, 16, csvOf(10000, 1)));
    ASSERT_NE(nullptr, map);
    FastLayer* layer = map->getLayer("l");
    ASSERT_NE(nullptr, layer);
    map->setPosition(0, 256 - 1600); // the top-left corner of the map at the window's

    g_realBufferSubData = ktGL.bufferSubData;
    ktGL.bufferSubData = countingBufferSubData;
    g_indexUploads = 0;
    EXPECT_EQ(16 * 16 * 6, drawnIndices(map));
    EXPECT_EQ(1, renderer->getDrawCallCount());
    EXPECT_EQ(1, g_indexUploads);
    EXPECT_EQ('R', letterAt(1, 254));
    EXPECT_EQ('R', letterAt(254, 1));

    // Still: the same indices, none uploaded.
    EXPECT_EQ(16 * 16 * 6, drawnIndices(map));
    EXPECT_EQ(1, g_indexUploads);

    // Half a tile left and up: 17 x 17 cells reach into the window.
    map->setPosition(-8, 256 - 1600 + 8);
    EXPECT_EQ(17 * 17 * 6, drawnIndices(map));
    EXPECT_EQ(2, g_indexUploads);

    // A tile change re-indexes without a move; an emptied visible cell is not drawn.
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ((17 * 17 - 1) * 6, drawnIndices(map));
    EXPECT_EQ(3, g_indexUploads);

    // Out of the window: nothing drawn.
    map->setPosition(300, 0);
    EXPECT_EQ(0, drawnIndices(map));
    EXPECT_EQ(0, renderer->getDrawCallCount());
    ktGL.bufferSubData = g_realBufferSubData;
}

TEST_F(FastTMXTiledMapTest, AutomaticDepthDrawsEachVisibleRowAtItsOwnZ)
{
    TMXMapInfo* info = TMXMapInfo::createWithXML(mapXml("orthogonal", 10, 10, 16, 16, csvOf(100, 1), kAutomaticDepth),
                                                 kFolder);
    ASSERT_NE(nullptr, info);
    auto* layer = new InspectedLayer();
    ASSERT_TRUE(layer->initWithTilesetInfo(info->getTilesets().at(0), info->getLayers().at(0), info));
    info->getLayers().at(0)->ownsTiles = false;
    layer->setupTiles();
    layer->autorelease();
    EXPECT_EQ(10, drawFrame(layer));
    std::vector<float> depths = layer->queuedDepths();
    std::sort(depths.begin(), depths.end());
    EXPECT_EQ((std::vector<float> {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1}), depths);

    // A tall layer draws only the rows in view, one draw each.
    FastMap* tall = mapOf(mapXml("orthogonal", 4, 100, 16, 16, csvOf(400, 1), kAutomaticDepth));
    ASSERT_NE(nullptr, tall);
    EXPECT_EQ(16, drawFrame(tall));
}

TEST_F(FastTMXTiledMapTest, TileSprites)
{
    FastMap* map = mapOf(mapXml("orthogonal", 3, 1, 16, 16, "5,0," + std::to_string(3u | H)));
    ASSERT_NE(nullptr, map);
    FastLayer* layer = map->getLayer("l");
    ASSERT_NE(nullptr, layer);
    map->setPosition(32, 32);

    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(1, 0)));
    Sprite* tile = layer->getTileAt(Vec2(0, 0));
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(tile, layer->getTileAt(Vec2(0, 0)));
    EXPECT_EQ(5u, layer->getTileGIDAt(Vec2(0, 0)));
    TMXTileFlags_ flags = 0;
    EXPECT_EQ(3u, layer->getTileGIDAt(Vec2(2, 0), &flags));
    EXPECT_EQ(H, flags);
    // The sprite takes the cell's place, upright, where the quad was.
    drawFrame(map);
    EXPECT_EQ("RG/BY", quadrantsOnScreen(40, 40, 16, 16));

    // Re-flagged diagonal and horizontal: a quarter turn clockwise about its centre, on its cell.
    layer->setTileGID(5, Vec2(0, 0), D | H);
    EXPECT_EQ(90.0f, tile->getRotation());
    EXPECT_EQ(5u, layer->getTileGIDAt(Vec2(0, 0), &flags));
    EXPECT_EQ(D | H, flags);
    drawFrame(map);
    EXPECT_EQ("BR/YG", quadrantsOnScreen(40, 40, 16, 16));

    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(0, 0)));
    EXPECT_EQ(0, layer->getChildrenCount());
    drawFrame(map);
    EXPECT_EQ('K', letterAt(40, 40));
    EXPECT_EQ('B', letterAt(72, 40)); // the flipped blue tile stays

    // A new GID in an empty cell draws as a quad.
    layer->setTileGID(2, Vec2(1, 0));
    drawFrame(map);
    EXPECT_EQ('G', letterAt(56, 40));

    // Removing every child forgets the tile sprites too (their cells stay empty, as
    // with one removal); a new GID there makes a new sprite on the next ask.
    ASSERT_NE(nullptr, layer->getTileAt(Vec2(2, 0)));
    layer->removeAllChildren();
    EXPECT_EQ(0, layer->getChildrenCount());
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(2, 0)));
    layer->setTileGID(2, Vec2(2, 0));
    Sprite* again = layer->getTileAt(Vec2(2, 0));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(layer, again->getParent());
    EXPECT_EQ(1, layer->getChildrenCount());
}

TEST_F(FastTMXTiledMapTest, CellsOutsideTheLayerAreRefused)
{
    FastMap* map = mapOf(mapXml("orthogonal", 3, 2, 16, 16, "1,2,3,4,5,6"));
    ASSERT_NE(nullptr, map);
    FastLayer* layer = map->getLayer("l");
    ASSERT_NE(nullptr, layer);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Vec2& outside :
         {Vec2(-1, 0), Vec2(3, 0), Vec2(0, 2), Vec2(0.5f, -0.5f), Vec2(nan, 0), Vec2(0, inf), Vec2(-inf, 0)}) {
        SCOPED_TRACE(std::to_string(outside.x) + "," + std::to_string(outside.y));
        TMXTileFlags_ flags = 7;
        EXPECT_EQ(0u, layer->getTileGIDAt(outside, &flags));
        EXPECT_EQ(0u, flags);
        EXPECT_EQ(nullptr, layer->getTileAt(outside));
        layer->setTileGID(8, outside);
        layer->removeTileAt(outside);
        Sprite* sprite = Sprite::create();
        sprite->setPosition(5, 5);
        layer->setupTileSprite(sprite, outside, 1);
        EXPECT_EQ(Vec2(5, 5), sprite->getPosition());
    }
    map->setPosition(16, 16);
    EXPECT_EQ(6 * 6, drawnIndices(map));
    EXPECT_EQ('R', letterAt(24, 40));
    EXPECT_EQ('B', letterAt(56, 40));

    // Views no cell can be read from (a collapsed or a NaN transform) draw nothing and end nothing.
    map->setScale(0.0f);
    drawFrame(map);
    map->setScale(1.0f);
    map->setPosition(nan, inf);
    drawFrame(map);
}

// 16-bit indices address 65,536 vertices: 16,384 quads.
TEST_F(FastTMXTiledMapTest, LayersPastSixteenBitIndicesAreRefused)
{
    // 128 x 128 tiles and one empty cell at the end.
    FastMap* full = mapOf(mapXml("orthogonal", 129, 128, 2, 2, csvOf(128 * 128, 1) + ",0"));
    ASSERT_NE(nullptr, full);
    FastLayer* layer = full->getLayer("l");
    ASSERT_NE(nullptr, layer);
    EXPECT_EQ(128 * 128 * 6, drawnIndices(full));
    const Vec2 empty(128, 127);
    layer->setTileGID(2, empty);
    EXPECT_EQ(0u, layer->getTileGIDAt(empty));
    // A tile sprite frees its cell's quad.
    ASSERT_NE(nullptr, layer->getTileAt(Vec2(0, 0)));
    layer->setTileGID(2, empty);
    EXPECT_EQ(2u, layer->getTileGIDAt(empty));
    EXPECT_EQ((128 * 128 + 1) * 6, drawnIndices(full)); // and the sprite

    FastMap* over = mapOf(mapXml("orthogonal", 128, 129, 2, 2, csvOf(128 * 129, 1)));
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(nullptr, over->getLayer("l"));
    EXPECT_EQ(0, over->getChildrenCount());

    // Large but sparse layers are fine.
    std::string sparse = csvOf(200 * 200, 0);
    sparse[0] = '1';
    FastMap* wide = mapOf(mapXml("orthogonal", 200, 200, 2, 2, sparse));
    ASSERT_NE(nullptr, wide);
    ASSERT_NE(nullptr, wide->getLayer("l"));
    wide->setPosition(0, 256 - 400);
    EXPECT_EQ(6, drawnIndices(wide));
}

TEST_F(FastTMXTiledMapTest, LookupsAndUnreadableMaps)
{
    FastMap* fixture = FastMap::create(kMaps + "ortho-csv.tmx");
    ASSERT_NE(nullptr, fixture);
    ASSERT_EQ(2, fixture->getChildrenCount()); // the hidden layer gets no node and no index
    EXPECT_EQ(fixture->getChildByTag(1), fixture->getLayer("top"));
    EXPECT_EQ(1, fixture->getLayer("top")->getLocalZOrder());
    EXPECT_EQ("2", fixture->getLayer("ground")->getProperty("depth").asString());
    EXPECT_TRUE(fixture->getLayer("ground")->getProperty("none").isNull());
    EXPECT_EQ("fixture", fixture->getProperty("title").asString());
    EXPECT_NE(nullptr, fixture->getObjectGroup("things"));
    EXPECT_EQ(nullptr, fixture->getObjectGroup("nothing"));
    EXPECT_TRUE(fixture->getPropertiesForGID(1).isNull());

    EXPECT_EQ(nullptr, FastMap::create(kMaps + "missing.tmx"));
    EXPECT_EQ(nullptr, FastMap::createWithXML("", kFolder));

    // No cell names a tile: the layer has no tileset and draws nothing, even after a change.
    FastMap* map = mapOf(mapXml("orthogonal", 2, 2, 16, 16, "0,0,0,0"));
    ASSERT_NE(nullptr, map);
    FastLayer* layer = map->getLayer("l");
    ASSERT_NE(nullptr, layer);
    EXPECT_EQ(nullptr, layer->getTileSet());
    layer->setTileGID(1, Vec2(0, 0));
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(0, 0)));
    EXPECT_EQ(0, drawFrame(map));
}

} // namespace
} // namespace kite
