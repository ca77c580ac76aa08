// The module "kt.DrawPrimitives": the engine's immediate-mode primitives for
// scripts, meant for a GL node's draw handler. Arguments are checked with
// tolua's tests first; nothing is drawn when one fails.
#include "kite/scripting/lua/frame/LuaOpenGLRegistrations.h"

#include "kite/2d/actions/spline/PointArray.h"
#include "kite/2d/draw/DrawPrimitives.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
}

#include <memory>
#include <vector>

namespace DP = kite::DrawPrimitives;
using kite::luaconv::toFloat;
using kite::luaconv::toUint32;

namespace {

// The default stands in only when the stack ends before index, so callers whose argument tests
// already demanded a number can leave it at 0; the circle functions pass 1 for their optional last
// two.
float drawPrimitivesFloat(lua_State* L, int index, double def = 0)
{
    return toFloat(tolua_tonumber(L, index, def));
}

// Counts and segment numbers share this one conversion from Lua's double to unsigned, so the
// drawing functions agree on how an odd number is turned into a count.
unsigned int drawPrimitivesCount(lua_State* L, int index)
{
    return toUint32(tolua_tonumber(L, index, 0));
}

// Three outcomes, because the caller treats them differently: an entry that is no table becomes a
// Lua error, while a table that does not convert just draws nothing.
enum class DrawPrimitivesListRead
{
    // The vector holds exactly count converted points.
    Read,
    NotATable, // an entry up to the count is no table: it is left on the stack
    // The entry was a table but luaval_to_vec2 refused it; it is already popped and the
    // tolua_Error describes nothing.
    Failed,
};

// Entries 1 to count of the list at index 1 into points. Raw reads: the entry
// after the list's length is nil, so a count beyond it fails there before
// anything is allocated.
DrawPrimitivesListRead drawPrimitivesReadPoints(lua_State* L, unsigned int count, std::vector<kite::Vec2>* points,
                                                tolua_Error* err)
{
    const size_t length = lua_objlen(L, 1);
    // With a list of 3 points and a count of 5, entry 4 is pushed, found to be nil and reported;
    // entries 1 to 3 are not looked at, so a bad one among them is not the one named.
    if (count > length) {
        lua_rawgeti(L, 1, static_cast<int>(length + 1));
        // The result is ignored on purpose: the test is known to fail on nil and is run to fill
        // err, which the caller hands to tolua_error.
        tolua_istable(L, -1, 0, err);
        return DrawPrimitivesListRead::NotATable;
    }
    // Sized once up front, so the loop can convert straight into each slot; on a later failure the
    // rest stay at (0, 0), and the vector must not be drawn.
    points->assign(count, kite::Vec2(0, 0));
    for (unsigned int i = 0; i < count; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i + 1));
        // The entry stays on the stack because err records it as index -1, and tolua_error looks
        // up that index again to name the type it found. Popping it first would make the message
        // describe another value.
        if (!tolua_istable(L, -1, 0, err))
            return DrawPrimitivesListRead::NotATable;
        // The absolute index keeps naming this entry even if the conversion pushes values of its
        // own.
        const bool converted = luaval_to_vec2(L, lua_gettop(L), &(*points)[i]);
        // Popped before the result is checked, so both a converted and a refused entry leave the
        // stack as it was.
        lua_pop(L, 1);
        if (!converted)
            return DrawPrimitivesListRead::Failed;
    }
    return DrawPrimitivesListRead::Read;
}

// The point list at 1 with the count at 2, for a function whose argument
// tests passed; false when nothing is to be drawn. An entry that is no table
// raises message once the points are freed.
bool drawPrimitivesPointList(lua_State* L, const char* message, std::vector<kite::Vec2>* points)
{
    // A count of 0 draws nothing and raises nothing, whatever the list holds, since the list is
    // not read at all.
    const unsigned int count = drawPrimitivesCount(L, 2);
    if (count == 0)
        return false;
    // Filled by the reader only for NotATable, the one outcome that uses it below.
    tolua_Error err;
    const DrawPrimitivesListRead read = drawPrimitivesReadPoints(L, count, points, &err);
    if (read == DrawPrimitivesListRead::NotATable) {
        // tolua_error leaves through lua_error, which in a C build of Lua jumps past C++
        // destructors, so the caller's vector would leak its buffer. Swapping with a temporary
        // gives the memory back at once; clear() would keep the capacity.
        std::vector<kite::Vec2>().swap(*points);
        tolua_error(L, message, &err);
    }
    // Only a failed conversion can still make this false here; the caller then skips its draw
    // without an error.
    return read == DrawPrimitivesListRead::Read;
}

// The control points of the list at index 1, null when an entry is no table.
kite::PointArray* drawPrimitivesSpline(lua_State* L)
{
    kite::Vec2* converted = nullptr;
    int count = 0;
    // The conversion takes the number of points from the list itself, so the spline functions have
    // no count argument for it. A refused list gives null and no Lua error, unlike a bad entry in
    // drawPoints.
    if (!luaval_to_array_of_vec2(L, 1, &converted, &count))
        return nullptr;
    // The converted array belongs to this function from here on; the owner releases it with
    // delete[] on both returns below, after the points have been handed to the PointArray.
    std::unique_ptr<kite::Vec2[]> points(converted);
    kite::PointArray* array = kite::PointArray::create(count);
    if (!array)
        return nullptr;
    for (int i = 0; i < count; ++i)
        array->addControlPoint(points[i]);
    return array;
}

bool drawPrimitivesPoint(lua_State* L, int index, kite::Vec2* point)
{
    // One label serves all functions here, so a conversion message names the module and not the
    // function that was called.
    return luaval_to_vec2(L, index, point, "kt.DrawPrimitives");
}

int tolua_kite_DrawPrimitives_drawPoint00(lua_State* L)
{
    tolua_Error err;
    // These are plain module functions without a receiver, so arguments start at index 1. The
    // tests stop at the first failure, which is the one err describes, and tolua_isnoobj at the
    // end refuses a surplus argument.
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        // tolua_error does not return; the leading #f asks it to add the argument, the type found
        // and the type expected from err. The return after it only completes the branch.
        tolua_error(L, "#ferror in function 'drawPoint'.", &err);
        return 0;
    }
    kite::Vec2 point;
    if (drawPrimitivesPoint(L, 1, &point))
        DP::drawPoint(point);
    return 0;
}

// What follows the point list and its count in drawPoints, drawPoly and
// drawSolidPoly.
enum class DrawPrimitivesListTail
{
    // The argument list ends after the count.
    Nothing,
    // A boolean at index 3, read by the caller once the points are in.
    Flag,
    // A table at index 3, tested here only for being a table; the caller converts it.
    Colour,
};

// The tests of a function taking a point list, a count and its tail, then the
// list itself; false when nothing is to be drawn.
bool drawPrimitivesCountedPoints(lua_State* L, const char* message, DrawPrimitivesListTail tail,
                                 std::vector<kite::Vec2>* points)
{
    tolua_Error err;
    // The first index that must be empty: 3 for drawPoints(points, 2), 4 for drawPoly(points, 2,
    // true).
    const int end = tail == DrawPrimitivesListTail::Nothing ? 3 : 4;
    // Tested in argument order, so the error names the leftmost bad argument; a tail test counts
    // only for its own kind of tail.
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err)
        || (tail == DrawPrimitivesListTail::Flag && !tolua_isboolean(L, 3, 0, &err))
        || (tail == DrawPrimitivesListTail::Colour && !tolua_istable(L, 3, 0, &err)) || !tolua_isnoobj(L, end, &err)) {
        tolua_error(L, message, &err);
        return false;
    }
    // Reached only with a table at 1 and a number at 2, which the raw reads and the count
    // conversion rely on.
    return drawPrimitivesPointList(L, message, points);
}

int tolua_kite_DrawPrimitives_drawPoints00(lua_State* L)
{
    std::vector<kite::Vec2> points;
    // On success the vector's size equals the script's count, so it can be passed on in its place.
    if (drawPrimitivesCountedPoints(L, "#ferror in function 'drawPoints'.", DrawPrimitivesListTail::Nothing, &points))
        DP::drawPoints(points.data(), static_cast<unsigned int>(points.size()));
    return 0;
}

// drawLine and drawRect: two points.
int drawPrimitivesTwoPoints(lua_State* L, const char* message, void (*draw)(const kite::Vec2&, const kite::Vec2&))
{
    tolua_Error err;
    // Both points are required tables; the message is the caller's, so the error names the Lua
    // function that was used.
    if (!tolua_istable(L, 1, 0, &err) || !tolua_istable(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, message, &err);
        return 0;
    }
    kite::Vec2 origin;
    kite::Vec2 destination;
    // Both points are converted before draw is called, so a bad second point does not leave half a
    // shape.
    if (drawPrimitivesPoint(L, 1, &origin) && drawPrimitivesPoint(L, 2, &destination))
        draw(origin, destination);
    return 0;
}

int tolua_kite_DrawPrimitives_drawLine00(lua_State* L)
{
    return drawPrimitivesTwoPoints(L, "#ferror in function 'drawLine'.", DP::drawLine);
}

int tolua_kite_DrawPrimitives_drawRect00(lua_State* L)
{
    return drawPrimitivesTwoPoints(L, "#ferror in function 'drawRect'.", DP::drawRect);
}

int tolua_kite_DrawPrimitives_drawSolidRect00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_istable(L, 2, 0, &err) || !tolua_istable(L, 3, 0, &err)
        || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'drawSolidRect'.", &err);
        return 0;
    }
    kite::Vec2 origin;
    kite::Vec2 destination;
    kite::Color4F color;
    // The colour is converted last, and a failure in one of the three conversions skips the draw
    // without raising an error.
    if (drawPrimitivesPoint(L, 1, &origin) && drawPrimitivesPoint(L, 2, &destination)
        && luaval_to_color4f(L, 3, &color, "kt.DrawPrimitives"))
        DP::drawSolidRect(origin, destination, color);
    return 0;
}

int tolua_kite_DrawPrimitives_drawPoly00(lua_State* L)
{
    std::vector<kite::Vec2> points;
    // Index 3 still holds the flag after the points are read, since a successful read leaves the
    // stack balanced.
    if (drawPrimitivesCountedPoints(L, "#ferror in function 'ktDrawPoly'.", DrawPrimitivesListTail::Flag, &points))
        DP::drawPoly(points.data(), static_cast<unsigned int>(points.size()), tolua_toboolean(L, 3, 0) != 0);
    return 0;
}

int tolua_kite_DrawPrimitives_drawSolidPoly00(lua_State* L)
{
    std::vector<kite::Vec2> points;
    kite::Color4F color;
    // The order matters for what a script sees: a non-table point raises an error before the
    // colour is even converted.
    if (drawPrimitivesCountedPoints(L, "#ferror in function 'drawSolidPoly'.", DrawPrimitivesListTail::Colour, &points)
        && luaval_to_color4f(L, 3, &color, "kt.DrawPrimitives"))
        DP::drawSolidPoly(points.data(), static_cast<unsigned int>(points.size()), color);
    return 0;
}

int tolua_kite_DrawPrimitives_drawCircle00(lua_State* L)
{
    tolua_Error err;
    // A 1 as the third argument of tolua_isnumber lets the number be left out, so indices 6 and 7
    // are optional. A call with five arguments passes and draws with 1 for both; a wrong type in
    // either place still raises.
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err)
        || !tolua_isnumber(L, 4, 0, &err) || !tolua_isboolean(L, 5, 0, &err) || !tolua_isnumber(L, 6, 1, &err)
        || !tolua_isnumber(L, 7, 1, &err) || !tolua_isnoobj(L, 8, &err)) {
        tolua_error(L, "#ferror in function 'drawCircle'.", &err);
        return 0;
    }
    kite::Vec2 center;
    if (drawPrimitivesPoint(L, 1, &center))
        DP::drawCircle(center, drawPrimitivesFloat(L, 2), drawPrimitivesFloat(L, 3), drawPrimitivesCount(L, 4),
                       tolua_toboolean(L, 5, 0) != 0, drawPrimitivesFloat(L, 6, 1), drawPrimitivesFloat(L, 7, 1));
    return 0;
}

int tolua_kite_DrawPrimitives_drawSolidCircle00(lua_State* L)
{
    // There is no boolean here, so the optional pair sits at 5 and 6, one place earlier than in
    // drawCircle, and the end test at 7.
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err)
        || !tolua_isnumber(L, 4, 0, &err) || !tolua_isnumber(L, 5, 1, &err) || !tolua_isnumber(L, 6, 1, &err)
        || !tolua_isnoobj(L, 7, &err)) {
        tolua_error(L, "#ferror in function 'drawSolidCircle'.", &err);
        return 0;
    }
    kite::Vec2 center;
    if (drawPrimitivesPoint(L, 1, &center))
        DP::drawSolidCircle(center, drawPrimitivesFloat(L, 2), drawPrimitivesFloat(L, 3), drawPrimitivesCount(L, 4),
                            drawPrimitivesFloat(L, 5, 1), drawPrimitivesFloat(L, 6, 1));
    return 0;
}

int tolua_kite_DrawPrimitives_drawQuadBezier00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_istable(L, 2, 0, &err) || !tolua_istable(L, 3, 0, &err)
        || !tolua_isnumber(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err)) {
        tolua_error(L, "#ferror in function 'drawQuadBezier'.", &err);
        return 0;
    }
    kite::Vec2 origin;
    kite::Vec2 control;
    kite::Vec2 destination;
    // The tests above prove only that the three are tables; each must also convert before the
    // curve is drawn.
    if (drawPrimitivesPoint(L, 1, &origin) && drawPrimitivesPoint(L, 2, &control)
        && drawPrimitivesPoint(L, 3, &destination))
        DP::drawQuadBezier(origin, control, destination, drawPrimitivesCount(L, 4));
    return 0;
}

int tolua_kite_DrawPrimitives_drawCubicBezier00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_istable(L, 2, 0, &err) || !tolua_istable(L, 3, 0, &err)
        || !tolua_istable(L, 4, 0, &err) || !tolua_isnumber(L, 5, 0, &err) || !tolua_isnoobj(L, 6, &err)) {
        tolua_error(L, "#ferror in function 'drawCubicBezier'.", &err);
        return 0;
    }
    kite::Vec2 origin;
    kite::Vec2 control1;
    kite::Vec2 control2;
    kite::Vec2 destination;
    // Points are passed on in argument order, start, two controls, end, with the segment count
    // after them at index 5.
    if (drawPrimitivesPoint(L, 1, &origin) && drawPrimitivesPoint(L, 2, &control1)
        && drawPrimitivesPoint(L, 3, &control2) && drawPrimitivesPoint(L, 4, &destination))
        DP::drawCubicBezier(origin, control1, control2, destination, drawPrimitivesCount(L, 5));
    return 0;
}

int tolua_kite_DrawPrimitives_drawCatmullRom00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'drawCatmullRom'.", &err);
        return 0;
    }
    // The number at 2 is the segment count and not the length of the list, and a null array means
    // nothing is drawn.
    if (kite::PointArray* array = drawPrimitivesSpline(L))
        DP::drawCatmullRom(array, drawPrimitivesCount(L, 2));
    return 0;
}

int tolua_kite_DrawPrimitives_drawCardinalSpline00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err)
        || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'drawCardinalSpline'.", &err);
        return 0;
    }
    // Index 2 is read as a fraction and index 3 as a count, so the two numbers are not
    // interchangeable.
    if (kite::PointArray* array = drawPrimitivesSpline(L))
        DP::drawCardinalSpline(array, drawPrimitivesFloat(L, 2), drawPrimitivesCount(L, 3));
    return 0;
}

// drawColor4B and drawColor4F: four numbers.
bool drawPrimitivesFourNumbers(lua_State* L, const char* message)
{
    tolua_Error err;
    // tolua_isnumber accepts what Lua can convert, so a numeric string such as "255" passes as
    // well; all four components are required.
    if (!tolua_isnumber(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err)
        || !tolua_isnumber(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err)) {
        tolua_error(L, message, &err);
        return false;
    }
    return true;
}

int tolua_kite_DrawPrimitives_drawColor4B00(lua_State* L)
{
    if (drawPrimitivesFourNumbers(L, "#ferror in function 'drawColor4B'.")) {
        using kite::luaconv::toColorByte;
        // Each component is narrowed to a byte by the shared colour rule, not by a plain cast
        // here.
        DP::setDrawColor4B(toColorByte(tolua_tonumber(L, 1, 0)), toColorByte(tolua_tonumber(L, 2, 0)),
                           toColorByte(tolua_tonumber(L, 3, 0)), toColorByte(tolua_tonumber(L, 4, 0)));
    }
    return 0;
}

int tolua_kite_DrawPrimitives_drawColor4F00(lua_State* L)
{
    // The components go on as floats, with no scaling or clamping at this point.
    if (drawPrimitivesFourNumbers(L, "#ferror in function 'drawColor4F'."))
        DP::setDrawColor4F(drawPrimitivesFloat(L, 1), drawPrimitivesFloat(L, 2), drawPrimitivesFloat(L, 3),
                           drawPrimitivesFloat(L, 4));
    return 0;
}

int tolua_kite_DrawPrimitives_setPointSize00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isnumber(L, 1, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'setPointSize'.", &err);
        return 0;
    }
    DP::setPointSize(drawPrimitivesFloat(L, 1));
    return 0;
}

// In registration order.
const luaL_Reg kDrawPrimitivesFunctions[] = {
    {"drawPoint", tolua_kite_DrawPrimitives_drawPoint00},
    {"drawPoints", tolua_kite_DrawPrimitives_drawPoints00},
    {"drawLine", tolua_kite_DrawPrimitives_drawLine00},
    {"drawRect", tolua_kite_DrawPrimitives_drawRect00},
    {"drawSolidRect", tolua_kite_DrawPrimitives_drawSolidRect00},
    {"drawPoly", tolua_kite_DrawPrimitives_drawPoly00},
    {"drawSolidPoly", tolua_kite_DrawPrimitives_drawSolidPoly00},
    {"drawCircle", tolua_kite_DrawPrimitives_drawCircle00},
    {"drawSolidCircle", tolua_kite_DrawPrimitives_drawSolidCircle00},
    {"drawQuadBezier", tolua_kite_DrawPrimitives_drawQuadBezier00},
    {"drawCubicBezier", tolua_kite_DrawPrimitives_drawCubicBezier00},
    {"drawCatmullRom", tolua_kite_DrawPrimitives_drawCatmullRom00},
    {"drawCardinalSpline", tolua_kite_DrawPrimitives_drawCardinalSpline00},
    {"drawColor4B", tolua_kite_DrawPrimitives_drawColor4B00},
    {"drawColor4F", tolua_kite_DrawPrimitives_drawColor4F00},
    {"setPointSize", tolua_kite_DrawPrimitives_setPointSize00},
};

} // namespace

void tolua_kite_draw_primitives_open(lua_State* L)
{
    // The table that is to hold the module must be on top of the stack. The 0 says that the module
    // has no variables, so it needs no accessors for them.
    tolua_module(L, "DrawPrimitives", 0);
    // Pushes the module's table, into which tolua_function stores; the tolua_endmodule below pops
    // it again, so the pair must stay matched for the caller's stack to be intact.
    tolua_beginmodule(L, "DrawPrimitives");
    // The loop takes its length from the array, which is why the array has no closing null entry;
    // adding one would register a null name.
    for (const luaL_Reg& function : kDrawPrimitivesFunctions)
        tolua_function(L, function.name, function.func);
    tolua_endmodule(L);
}
