// Hand-written drawing of "kt.DrawNode": polygons, outlines and GL points from
// a Lua array of points with a count, and splines through a Lua array of
// control points. A point that does not read draws nothing at all.
#include "kite/2d/actions/spline/PointArray.h"
#include "kite/2d/draw/DrawNode.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"

#include <tolua++.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace kite {
namespace lua {

namespace {

thread_local ReceiverCache s_drawNodeManualReceiver;

// The receiver of a drawing method; a count of arguments outside
// [fewest, most] raises the method's wrong-number error.
DrawNode* drawNodeReceiver(lua_State* L, const char* name, ManualWrongNumberForm form, int fewest, int most)
{
    DrawNode* node = manualReceiver<DrawNode>(L, "kt.DrawNode", s_drawNodeManualReceiver, name);
    const int argc = lua_gettop(L) - 1;
    if (argc < fewest || argc > most)
        manualWrongNumberOfArguments(L, form, name, argc, fewest);
    return node;
}

// The count at index 3, as a number of points: below 1, or no number,
// raises the method's wrong-number error although the argument count is
// right. drawPolygon truncates the number; the others convert it unsigned.
size_t drawNodePointCount(lua_State* L, const char* name, ManualWrongNumberForm form, int expected, bool truncated)
{
    double count = 0;
    if (truncated) {
        count = luaconv::toInt32Saturated(tolua_tonumber(L, 3, 0));
    } else {
        unsigned int read = 0;
        if (luaval_to_uint32(L, 3, &read, name))
            count = read;
    }
    if (count < 1)
        manualWrongNumberOfArguments(L, form, name, lua_gettop(L) - 1, expected);
    return static_cast<size_t>(count);
}

// Entries 1 to count of the points table at index 2, each a table {x, y};
// false at the first entry that is missing or no table. A count past the
// table's length always meets a missing entry, so it is refused before
// anything is allocated.
bool drawNodePoints(lua_State* L, size_t count, const char* name, std::vector<Vec2>* points)
{
    if (!lua_istable(L, 2) || count > lua_objlen(L, 2))
        return false;
    points->assign(count, Vec2::ZERO);
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        const bool read = lua_istable(L, -1) && luaval_to_vec2(L, lua_gettop(L), &(*points)[i], name);
        lua_pop(L, 1);
        if (!read)
            return false;
    }
    return true;
}

// The receiver, the count and the points of a call that draws an array of
// points; node is null when the points do not read (nothing is drawn).
struct DrawNodePointCall
{
    DrawNode* node = nullptr;
    std::vector<Vec2> points;
};

DrawNodePointCall drawNodePointCall(lua_State* L, const char* name, ManualWrongNumberForm form, int fewest, int most,
                                    bool truncatedCount)
{
    DrawNodePointCall call;
    DrawNode* node = drawNodeReceiver(L, name, form, fewest, most);
    const size_t count = drawNodePointCount(L, name, form, fewest, truncatedCount);
    if (drawNodePoints(L, count, name, &call.points))
        call.node = node;
    return call;
}

// drawPolygon(points, count, fill, borderWidth, border)
int tolua_kite_DrawNode_drawPolygon(lua_State* L)
{
    static const char kName[] = "kt.DrawNode:drawPolygon";
    DrawNodePointCall call = drawNodePointCall(L, kName, ManualWrongNumberForm::A, 5, 5, true);
    Color4F fill, border;
    if (!call.node || !luaval_to_color4f(L, 4, &fill, kName) || !luaval_to_color4f(L, 6, &border, kName))
        return 0;
    const auto borderWidth = static_cast<float>(tolua_tonumber(L, 5, 0));
    call.node->drawPolygon(call.points.data(), static_cast<int>(call.points.size()), fill, borderWidth, border);
    return 0;
}

// drawSolidPoly(points, count, color)
int tolua_kite_DrawNode_drawSolidPoly(lua_State* L)
{
    static const char kName[] = "kt.DrawNode:drawSolidPoly";
    DrawNodePointCall call = drawNodePointCall(L, kName, ManualWrongNumberForm::B, 3, 3, false);
    Color4F color;
    if (call.node && luaval_to_color4f(L, 4, &color, kName))
        call.node->drawSolidPoly(call.points.data(), static_cast<unsigned int>(call.points.size()), color);
    return 0;
}

// drawPoly(points, count, closed, color)
int tolua_kite_DrawNode_drawPoly(lua_State* L)
{
    static const char kName[] = "kt.DrawNode:drawPoly";
    DrawNodePointCall call = drawNodePointCall(L, kName, ManualWrongNumberForm::B, 4, 4, false);
    bool closed = false;
    Color4F color;
    if (call.node && luaval_to_boolean(L, 4, &closed, kName) && luaval_to_color4f(L, 5, &color, kName))
        call.node->drawPoly(call.points.data(), static_cast<unsigned int>(call.points.size()), closed, color);
    return 0;
}

// drawPoints(points, count, color) or drawPoints(points, count, pointSize, color)
int tolua_kite_DrawNode_drawPoints(lua_State* L)
{
    static const char kName[] = "kt.DrawNode:drawPoints";
    DrawNodePointCall call = drawNodePointCall(L, kName, ManualWrongNumberForm::B, 3, 4, false);
    const bool sized = lua_gettop(L) - 1 == 4;
    Color4F color;
    if (!call.node || !luaval_to_color4f(L, sized ? 5 : 4, &color, kName))
        return 0;
    const auto count = static_cast<unsigned int>(call.points.size());
    if (sized)
        call.node->drawPoints(call.points.data(), count, static_cast<float>(tolua_tonumber(L, 4, 0)), color);
    else
        call.node->drawPoints(call.points.data(), count, color);
    return 0;
}

// The control points of the table at index 2 as a point array; null when
// they do not read, the table is empty or the array cannot be made.
PointArray* drawNodeControlPoints(lua_State* L, const char* name)
{
    Vec2* read = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, 2, &read, &count, name))
        return nullptr;
    std::unique_ptr<Vec2[]> points(read);
    if (count == 0)
        return nullptr;
    PointArray* array = PointArray::create(count);
    if (!array)
        return nullptr;
    for (int i = 0; i < count; ++i)
        array->addControlPoint(points[i]);
    return array;
}

// drawCardinalSpline(points, tension, segments, color)
int tolua_kite_DrawNode_drawCardinalSpline(lua_State* L)
{
    static const char kName[] = "kt.DrawNode:drawCardinalSpline";
    DrawNode* node = drawNodeReceiver(L, kName, ManualWrongNumberForm::B, 4, 4);
    PointArray* points = drawNodeControlPoints(L, kName);
    double tension = 0;
    unsigned int segments = 0;
    Color4F color;
    if (!points || !luaval_to_number(L, 3, &tension, kName) || !luaval_to_uint32(L, 4, &segments, kName)
        || !luaval_to_color4f(L, 5, &color, kName))
        return 0;
    node->drawCardinalSpline(points, static_cast<float>(tension), segments, color);
    return 0;
}

// drawCatmullRom(points, segments, color)
int tolua_kite_DrawNode_drawCatmullRom(lua_State* L)
{
    static const char kName[] = "kt.DrawNode:drawCatmullRom";
    DrawNode* node = drawNodeReceiver(L, kName, ManualWrongNumberForm::B, 3, 3);
    PointArray* points = drawNodeControlPoints(L, kName);
    unsigned int segments = 0;
    Color4F color;
    if (!points || !luaval_to_uint32(L, 3, &segments, kName) || !luaval_to_color4f(L, 4, &color, kName))
        return 0;
    node->drawCatmullRom(points, segments, color);
    return 0;
}

} // namespace

void registerDrawNodeFunctions(lua_State* L)
{
    static const luaL_Reg drawNode[] = {
        {"drawPolygon", tolua_kite_DrawNode_drawPolygon},
        {"drawSolidPoly", tolua_kite_DrawNode_drawSolidPoly},
        {"drawPoly", tolua_kite_DrawNode_drawPoly},
        {"drawCardinalSpline", tolua_kite_DrawNode_drawCardinalSpline},
        {"drawCatmullRom", tolua_kite_DrawNode_drawCatmullRom},
        {"drawPoints", tolua_kite_DrawNode_drawPoints},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.DrawNode", drawNode);
}

} // namespace lua
} // namespace kite
