// The TGA tile map: cells from the map's red values, atlas indexes in column
// order, texture rectangles of tile indexes, changing and reading cells, the
// maps refused (only 24-bit true colour is a map), fractional positions that
// must not reach another tile's quad, and one draw for all tiles.

#include "kite/2d/tilemap/TileMapAtlas.h"

#include "tests/2d/sprite/SpriteTestSupport.h"
#include "kite/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

using namespace kite;

namespace {

struct Cell
{
    int x, y;
    uint8_t r, g, b;
};

class TileMapAtlasTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // Four 32 x 32 items: index 0 red, 1 green, 2 blue, 3 yellow.
        tiles = quadrantFile("tiles.png", 64, 64, kUpright);
    }

    // A TGA of w x h cells, all (0, 0, 0) but the given ones. `depth` 24 or
    // 32 (true colour, type 2 or run-length type 10) or 8 (grey, type 3);
    // `topDown` stores the rows from the top.
    std::string tga(const std::string& name, int w, int h, const std::vector<Cell>& cells, int depth = 24,
                    int type = 2, bool topDown = false)
    {
        const int bytes = depth / 8;
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h * bytes), 0);
        for (const Cell& c : cells) {
            const int row = topDown ? h - 1 - c.y : c.y;
            uint8_t* p = &pixels[static_cast<size_t>((c.x + row * w) * bytes)];
            if (bytes == 1) {
                p[0] = c.r;
            } else {
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                if (bytes == 4)
                    p[3] = 255;
            }
        }
        std::vector<uint8_t> file {0, 0, static_cast<uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                                   static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                                   static_cast<uint8_t>(depth), static_cast<uint8_t>(topDown ? 0x20 : 0)};
        if (type == 10) {
            // One raw packet per pixel.
            for (int i = 0; i < w * h; ++i) {
                file.push_back(0);
                file.insert(file.end(), pixels.begin() + i * bytes, pixels.begin() + (i + 1) * bytes);
            }
        } else {
            file.insert(file.end(), pixels.begin(), pixels.end());
        }
        const std::string path = folder + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, out);
        if (out) {
            std::fwrite(file.data(), 1, file.size(), out);
            std::fclose(out);
        }
        return path;
    }

    static int indexOf(TileMapAtlas* map, const std::string& key)
    {
        auto it = map->getPositionToAtlasIndex().find(key);
        return it == map->getPositionToAtlasIndex().end() ? -1 : it->second.asInt();
    }

    static const V3F_C4B_T2F_Quad& quad(TileMapAtlas* map, int index)
    {
        return map->getTextureAtlas()->getQuads()[index];
    }

    std::string tiles;
};

} // namespace

TEST_F(TileMapAtlasTest, NonEmptyCellsBecomeQuadsInColumnOrder)
{
    const std::vector<Cell> cells {{1, 0, 2, 7, 8}, {0, 2, 3, 0, 0}};
    for (int type : {2, 10}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(type) + (topDown ? " top-down" : " bottom-up"));
            TileMapAtlas* map = TileMapAtlas::create(tiles, tga("map.tga", 4, 3, cells, 24, type, topDown), 10, 12);
            ASSERT_NE(nullptr, map);
            EXPECT_EQ(2, map->getItemsToRender());
            EXPECT_EQ(2, map->getTextureAtlas()->getTotalQuads());
            EXPECT_EQ(2, map->getQuadsToDraw());
            EXPECT_EQ(0, indexOf(map, "0,2"));
            EXPECT_EQ(1, indexOf(map, "1,0"));
            EXPECT_TRUE(map->getContentSize().equals(Size(40, 36))) << map->getContentSize().width << " x " << map->getContentSize().height;
            const Color3B tile = map->getTileAt(Vec2(1, 0));
            EXPECT_EQ(Color3B(2, 7, 8), tile);
            EXPECT_EQ(Color3B(0, 0, 0), map->getTileAt(Vec2(2, 0)));

            // Cell (0, 2) shows item 3: 10-point items, six to a row of 64.
            const V3F_C4B_T2F_Quad& q = quad(map, 0);
            EXPECT_EQ(Vec3(0, 24, 0), q.bl.vertices);
            EXPECT_EQ(Vec3(10, 36, 0), q.tr.vertices);
            EXPECT_FLOAT_EQ(30.0f / 64.0f, q.tl.texCoords.u);
            EXPECT_FLOAT_EQ(0.0f, q.tl.texCoords.v);
            EXPECT_FLOAT_EQ(40.0f / 64.0f, q.br.texCoords.u);
            EXPECT_FLOAT_EQ(12.0f / 64.0f, q.br.texCoords.v);
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
}

TEST_F(TileMapAtlasTest, TileIndexesSelectItemsRowByRowFromTheTop)
{
    // A 128-pixel-wide tile image of 32 x 32 items: four per row.
    const std::string wide = quadrantFile("wide.png", 128, 64, kUpright);
    TileMapAtlas* map = TileMapAtlas::create(wide, tga("five.tga", 1, 1, {{0, 0, 5, 0, 0}}), 32, 32);
    ASSERT_NE(nullptr, map);
    const V3F_C4B_T2F_Quad& q = quad(map, 0);
    EXPECT_FLOAT_EQ(0.25f, q.bl.texCoords.u);
    EXPECT_FLOAT_EQ(0.5f, q.br.texCoords.u);
    EXPECT_FLOAT_EQ(0.5f, q.tl.texCoords.v);
    EXPECT_FLOAT_EQ(1.0f, q.bl.texCoords.v);
}

TEST_F(TileMapAtlasTest, SetTileChangesOnlyNonEmptyCellsOfTheMap)
{
    TileMapAtlas* map = TileMapAtlas::create(tiles, tga("set.tga", 4, 3, {{1, 0, 2, 0, 0}, {0, 2, 3, 0, 0}}), 32, 32);
    ASSERT_NE(nullptr, map);
    const V3F_C4B_T2F_Quad before = quad(map, 0);

    map->setTile(Color3B(9, 9, 9), Vec2(2, 2)); // empty: stays so
    EXPECT_EQ(Color3B(0, 0, 0), map->getTileAt(Vec2(2, 2)));

    // A fractional position is its cell's, and rewrites that cell's quad only.
    map->setTile(Color3B(1, 4, 5), Vec2(1.5f, 0.75f));
    EXPECT_EQ(Color3B(1, 4, 5), map->getTileAt(Vec2(1, 0)));
    EXPECT_FLOAT_EQ(0.5f, quad(map, 1).bl.texCoords.u);
    EXPECT_EQ(before.bl.vertices, quad(map, 0).bl.vertices);
    EXPECT_EQ(before.bl.texCoords.u, quad(map, 0).bl.texCoords.u);
    EXPECT_EQ(Color3B(3, 0, 0), map->getTileAt(Vec2(0, 2)));

    // Red 0 redraws from item 0, then the cell is empty for good.
    map->setTile(Color3B(0, 1, 1), Vec2(1, 0));
    EXPECT_FLOAT_EQ(0.0f, quad(map, 1).bl.texCoords.u);
    map->setTile(Color3B(3, 0, 0), Vec2(1, 0));
    EXPECT_EQ(Color3B(0, 1, 1), map->getTileAt(Vec2(1, 0)));

    // Outside the map, not a number, or after the map is released: nothing.
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(0, -0.5f), Vec2(4, 0), Vec2(0, 3), Vec2(NAN, 0), Vec2(0, INFINITY)}) {
        map->setTile(Color3B(2, 2, 2), outside);
        EXPECT_EQ(Color3B(0, 0, 0), map->getTileAt(outside));
    }
    map->releaseMap();
    EXPECT_EQ(Color3B(0, 0, 0), map->getTileAt(Vec2(0, 2)));
    map->setTile(Color3B(1, 0, 0), Vec2(0, 2));
    EXPECT_EQ(2, map->getTextureAtlas()->getTotalQuads());
}

TEST_F(TileMapAtlasTest, OnlyTwentyFourBitTrueColourMapsAreRead)
{
    const std::vector<Cell> cells {{0, 0, 1, 0, 0}};
    const struct
    {
        const char* name;
        int depth, type;
    } refused[] = {{"rgba.tga", 32, 2}, {"rle-rgba.tga", 32, 10}, {"grey.tga", 8, 3}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(nullptr, TileMapAtlas::create(tiles, tga(r.name, 2, 2, cells, r.depth, r.type), 32, 32));
    }
    EXPECT_EQ(nullptr, TileMapAtlas::create(tiles, folder + "nowhere.tga", 32, 32));
    EXPECT_EQ(nullptr, TileMapAtlas::create(folder + "nowhere.png", tga("ok.tga", 2, 2, cells), 32, 32));

    // Truncated and lying files.
    const std::string good = tga("cut.tga", 2, 2, cells);
    FILE* f = std::fopen(good.c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(0, ftruncate(fileno(f), 20));
    std::fclose(f);
    EXPECT_EQ(nullptr, TileMapAtlas::create(tiles, good, 32, 32));
}

TEST_F(TileMapAtlasTest, AllTilesDrawInOneCall)
{
    // Cells (0, 0) item 2 (blue) and (1, 1) item 1 (green), 32-point tiles.
    TileMapAtlas* map = TileMapAtlas::create(tiles, tga("draw.tga", 2, 2, {{0, 0, 2, 0, 0}, {1, 1, 1, 0, 0}}), 32, 32);
    ASSERT_NE(nullptr, map);
    map->setPosition(Vec2(100, 100));
    EXPECT_EQ(1, drawFrame(map));
    EXPECT_EQ('B', letterAt(116, 116));
    EXPECT_EQ('G', letterAt(148, 148));
    EXPECT_EQ('K', letterAt(148, 116));
}
