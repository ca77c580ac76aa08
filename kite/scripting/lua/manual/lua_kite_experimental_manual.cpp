// The hand-written part of the experimental bindings of module "ktexp": a
// fast layer's getTileGIDAt, which returns the GID and its flip flags, and
// the polygon sprite's create, which tells point lists, vertex records and
// rects apart. A list without elements is no list: it never reaches a native
// creator, and a rect table given where a list may stand reaches the forms
// that take a rect.
#include "kite/2d/sprite/SpritePolygon.h"
#include "kite/2d/tilemap/FastTMXLayer.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaExperimentalChecks.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaModuleFrame.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <tolua++.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using kite::Rect;
using kite::Vec2;
using kite::experimental::SpritePolygon;
using kite::experimental::TMXLayer;

thread_local kite::lua::ReceiverCache s_luaKiteExperimentalLayerReceiver;

// getTileGIDAt(coordinate[, flags]): the GID without its flip bits and those
// bits as a signed 32-bit number (0 without the flags argument). A coordinate
// that does not read or lies outside the layer gives no values.
int lua_kite_experimental_TMXLayer_getTileGIDAt(lua_State* L)
{
    static const char kLabel[] = "ktexp.TMXLayer:getTileGIDAt";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    TMXLayer* layer = nullptr;
    if (!kite::lua::toReceiver(L, "ktexp.TMXLayer", s_luaKiteExperimentalLayerReceiver, &layer))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, kLabel, argc, 1);
    Vec2 coordinate;
    int seed = 0;
    bool ok = luaval_to_vec2(L, 2, &coordinate, kLabel);
    if (argc == 2)
        ok = luaval_to_int32(L, 3, &seed, kLabel) && ok;
    if (!ok || !kite::lua::fastTmxLayerHasTile(layer, coordinate))
        return 0;
    kite::TMXTileFlags_ flags = static_cast<kite::TMXTileFlags_>(seed);
    const uint32_t gid = layer->getTileGIDAt(coordinate, argc == 2 ? &flags : nullptr);
    tolua_pushnumber(L, static_cast<lua_Number>(gid));
    tolua_pushnumber(L, static_cast<lua_Number>(argc == 2 ? static_cast<int32_t>(flags) : 0));
    return 2;
}

// Whether the value at index is a list of vertex records: a table whose first
// element is a table with "vertices", "colors" and "texCoords". Only the first
// element is looked at.
bool isVectorV3FC4BT2F(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return false;
    lua_rawgeti(L, index, 1);
    bool records = lua_istable(L, -1);
    if (records) {
        for (const char* field : {"vertices", "colors", "texCoords"}) {
            lua_getfield(L, -1, field);
            records = records && !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return records;
}

// The number at key of the table on top, else fallback.
double luaKiteExperimentalField(lua_State* L, const char* key, double fallback)
{
    lua_getfield(L, -1, key);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

// A point list: the tables among the array's elements; an array without one
// is refused.
bool luaKiteExperimentalPoints(lua_State* L, int index, std::vector<Vec2>* out)
{
    if (!lua_istable(L, index))
        return false;
    const size_t length = lua_objlen(L, index);
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        if (lua_istable(L, -1))
            out->emplace_back(static_cast<float>(luaKiteExperimentalField(L, "x", 0)),
                              static_cast<float>(luaKiteExperimentalField(L, "y", 0)));
        lua_pop(L, 1);
    }
    return !out->empty();
}

// An index list: the numbers among the array's elements, each truncated and
// kept in its low 16 bits; an array without one is refused.
bool luaKiteExperimentalIndices(lua_State* L, int index, std::vector<unsigned short>* out)
{
    if (!lua_istable(L, index))
        return false;
    const size_t length = lua_objlen(L, index);
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        if (lua_type(L, -1) == LUA_TNUMBER)
            out->push_back(static_cast<unsigned short>(static_cast<int64_t>(lua_tonumber(L, -1)) & 0xffff));
        lua_pop(L, 1);
    }
    return !out->empty();
}

// The table at key of the table on top, pushed; false (nothing pushed) when
// it is not a table.
bool luaKiteExperimentalSubTable(lua_State* L, const char* key)
{
    lua_getfield(L, -1, key);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

unsigned char luaKiteExperimentalByte(lua_State* L, const char* key, double fallback)
{
    return static_cast<unsigned char>(static_cast<int64_t>(luaKiteExperimentalField(L, key, fallback)) & 0xff);
}

// A vertex-record list: every element a table with the three sub-tables,
// else the whole list is refused.
bool luaKiteExperimentalVertices(lua_State* L, int index, std::vector<kite::V3F_C4B_T2F>* out)
{
    if (!lua_istable(L, index))
        return false;
    const size_t length = lua_objlen(L, index);
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        kite::V3F_C4B_T2F vertex {};
        bool ok = lua_istable(L, -1);
        if (ok && (ok = luaKiteExperimentalSubTable(L, "vertices"))) {
            vertex.vertices = kite::Vec3(static_cast<float>(luaKiteExperimentalField(L, "x", 0)),
                                         static_cast<float>(luaKiteExperimentalField(L, "y", 0)),
                                         static_cast<float>(luaKiteExperimentalField(L, "z", 0)));
            lua_pop(L, 1);
        }
        if (ok && (ok = luaKiteExperimentalSubTable(L, "colors"))) {
            vertex.colors = kite::Color4B(luaKiteExperimentalByte(L, "r", 0), luaKiteExperimentalByte(L, "g", 0),
                                          luaKiteExperimentalByte(L, "b", 0), luaKiteExperimentalByte(L, "a", 255));
            lua_pop(L, 1);
        }
        if (ok && (ok = luaKiteExperimentalSubTable(L, "texCoords"))) {
            vertex.texCoords = kite::Tex2F(static_cast<float>(luaKiteExperimentalField(L, "u", 0)),
                                           static_cast<float>(luaKiteExperimentalField(L, "v", 0)));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!ok)
            return false;
        out->push_back(vertex);
    }
    return !out->empty();
}

int luaKiteExperimentalPushSprite(lua_State* L, SpritePolygon* sprite)
{
    object_to_luaval<SpritePolygon>(L, "ktexp.SpritePolygon", sprite);
    return 1;
}

// create(file, ...): the forms below in their order, each tried only for its
// count; the first whose arguments all read is called.
int lua_kite_experimental_SpritePolygon_create(lua_State* L)
{
    static const char kLabel[] = "ktexp.SpritePolygon:create";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    std::string file;
    if (argc >= 1 && luaval_to_std_string(L, 2, &file, kLabel)) {
        const bool records = argc >= 2 && isVectorV3FC4BT2F(L, 3);
        // Points and triangle indices, without and with a rect.
        if ((argc == 3 && !records) || argc == 4) {
            std::vector<Vec2> points;
            std::vector<unsigned short> indices;
            Rect rect = Rect::ZERO;
            if (luaKiteExperimentalPoints(L, 3, &points) && luaKiteExperimentalIndices(L, 4, &indices)
                && (argc == 3 || luaval_to_rect(L, 5, &rect, kLabel)))
                return luaKiteExperimentalPushSprite(L, SpritePolygon::create(file, points, indices, rect));
        }
        // Vertex records and triangle indices.
        if (argc == 3 && records) {
            std::vector<kite::V3F_C4B_T2F> vertices;
            std::vector<unsigned short> indices;
            if (luaKiteExperimentalVertices(L, 3, &vertices) && luaKiteExperimentalIndices(L, 4, &indices))
                return luaKiteExperimentalPushSprite(L, SpritePolygon::create(file, vertices, indices));
        }
        // An outline, triangulated; without and with a rect.
        if (argc == 2 || (argc == 3 && !records)) {
            std::vector<Vec2> points;
            Rect rect = Rect::ZERO;
            if (luaKiteExperimentalPoints(L, 3, &points) && (argc == 2 || luaval_to_rect(L, 4, &rect, kLabel)))
                return luaKiteExperimentalPushSprite(L, SpritePolygon::create(file, points, rect));
        }
        // The image's traced outline: no rect, a rect, a rect and the
        // optimization.
        if (argc >= 1 && argc <= 3) {
            Rect rect = Rect::ZERO;
            double optimization = -1;
            if ((argc == 1 || luaval_to_rect(L, 3, &rect, kLabel))
                && (argc < 3 || luaval_to_number(L, 4, &optimization, kLabel)))
                return luaKiteExperimentalPushSprite(
                    L, SpritePolygon::create(file, rect, static_cast<float>(optimization)));
        }
    }
    return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::StaticOverload, kLabel, argc, 1);
}

const luaL_Reg kLuaKiteExperimentalLayerFunctions[] = {
    {"getTileGIDAt", lua_kite_experimental_TMXLayer_getTileGIDAt},
    {nullptr, nullptr},
};

const luaL_Reg kLuaKiteExperimentalSpriteFunctions[] = {
    {"create", lua_kite_experimental_SpritePolygon_create},
    {nullptr, nullptr},
};

} // namespace

int register_all_kite_experimental_manual(lua_State* L)
{
    if (!L)
        return 0;
    kite::lua::setClassFunctions(L, "ktexp.TMXLayer", kLuaKiteExperimentalLayerFunctions);
    kite::lua::setClassFunctions(L, "ktexp.SpritePolygon", kLuaKiteExperimentalSpriteFunctions);
    return 0;
}
