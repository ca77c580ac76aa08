// Hand-written functions of "kt.TMXLayer" and "kt.TMXTiledMap": a cell's GID
// with its flip flags as two results, a whole new GID array from a Lua array,
// and the properties of a tile. A layer's array always covers every cell of
// the layer.
#include "kite/2d/tilemap/TMXLayer.h"
#include "kite/2d/tilemap/TMXTiledMap.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"

#include <tolua++.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kite {
namespace lua {

namespace {

// The receiver of a function of one argument; any other count raises the
// wrong-number error.
template <class T, size_t N>
T* tileMapReceiverOfOne(lua_State* L, const char (&type)[N], ReceiverCache& cache, const char* name)
{
    T* object = manualReceiver<T>(L, type, cache, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        manualWrongNumberOfArguments(L, ManualWrongNumberForm::B, name, argc, 1);
    return object;
}

// getTileGIDAt(position[, flags]): the GID without its flip bits, and those
// bits as a signed 32-bit number (0 without the second argument). Nothing is
// returned when an argument does not read.
int lua_kite_TMXLayer_getTileGIDAt(lua_State* L)
{
    static const char kName[] = "kt.TMXLayer:getTileGIDAt";
    static thread_local ReceiverCache cache;
    TMXLayer* layer = manualReceiver<TMXLayer>(L, "kt.TMXLayer", cache, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::B, kName, argc, 1);
    Vec2 position;
    int ignored = 0;
    if (!luaval_to_vec2(L, 2, &position, kName) || (argc == 2 && !luaval_to_int32(L, 3, &ignored, kName)))
        return 0;
    TMXTileFlags_ flags = 0;
    const uint32_t gid = layer->getTileGIDAt(position, argc == 2 ? &flags : nullptr);
    tolua_pushnumber(L, static_cast<lua_Number>(gid));
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(flags)));
    return 2;
}

// setTiles(array): the layer's new GIDs, row by row from the top row. The
// array covers every cell: a shorter one is refused, and entries past the
// layer's last cell are left out.
int lua_kite_TMXLayer_setTiles(lua_State* L)
{
    static const char kName[] = "kt.TMXLayer:setTiles";
    static thread_local ReceiverCache cache;
    TMXLayer* layer = tileMapReceiverOfOne<TMXLayer>(L, "kt.TMXLayer", cache, kName);
    if (!lua_istable(L, 2))
        return invalidArguments(L, "lua_kite_TMXLayer_setTiles");
    const size_t length = lua_objlen(L, 2);
    if (length == 0)
        return luaL_error(L, "Table's len equal 0");
    const Size& size = layer->getLayerSize();
    const double cells = static_cast<double>(size.width) * size.height;
    uint32_t* tiles = nullptr;
    if (cells > 0.0 && cells <= kMaxLayerCells) {
        const auto count = static_cast<size_t>(cells);
        if (length < count)
            return luaL_error(L, "%s: %d tiles for the %d cells of the layer", kName, static_cast<int>(length),
                              static_cast<int>(count));
        tiles = static_cast<uint32_t*>(calloc(count, sizeof(uint32_t)));
        if (!tiles)
            return luaL_error(L, "%s: no memory for %d tiles", kName, static_cast<int>(count));
        for (size_t i = 0; i < count && i < length; ++i)
            tiles[i] = static_cast<uint32_t>(tolua_tofieldnumber(L, 2, static_cast<int>(i + 1), 0));
    }
    layer->setTiles(tiles);
    lua_settop(L, 1);
    return 1;
}

// getPropertiesForGID(gid): the tile's property table, nil when it has none;
// nothing when the gid does not read.
int lua_kite_TMXTiledMap_getPropertiesForGID(lua_State* L)
{
    static const char kName[] = "kt.TMXTiledMap:getPropertiesForGID";
    static thread_local ReceiverCache cache;
    TMXTiledMap* map = tileMapReceiverOfOne<TMXTiledMap>(L, "kt.TMXTiledMap", cache, kName);
    int gid = 0;
    if (!luaval_to_int32(L, 2, &gid, kName))
        return 0;
    ktvalue_to_luaval(L, map->getPropertiesForGID(gid));
    return 1;
}

} // namespace

void registerTileMapFunctions(lua_State* L)
{
    static const luaL_Reg layer[] = {
        {"getTileGIDAt", lua_kite_TMXLayer_getTileGIDAt},
        {"setTiles", lua_kite_TMXLayer_setTiles},
        {nullptr, nullptr},
    };
    static const luaL_Reg map[] = {
        {"getPropertiesForGID", lua_kite_TMXTiledMap_getPropertiesForGID},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.TMXLayer", layer);
    setClassFunctions(L, "kt.TMXTiledMap", map);
}

} // namespace lua
} // namespace kite
