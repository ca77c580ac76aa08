// The global matrix and vector functions scripts call with plain tables:
// mat4_getInversed, mat4_transformVector, mat4_decompose, mat4_multiply and
// vec3_cross. A matrix is an array of exactly 16 numbers, a point {x, y, z},
// a vector and a quaternion {x, y, z, w}. None of them raises an error: an
// argument count they do not serve, or an argument that does not read, gives
// no result at all.
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace kite {
namespace lua {

namespace {

// A number argument read directly: 0 for anything that is not a number.
float mathNumberArgument(lua_State* L, int index)
{
    return luaconv::toFloat(lua_tonumber(L, index));
}

// mat4_getInversed(m): the inverse; a singular matrix comes back as it is.
int tolua_kite_Mat4_getInversed(lua_State* L)
{
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix, "mat4_getInversed"))
        return 0;
    mat4_to_luaval(L, matrix.getInversed());
    return 1;
}

// mat4_transformVector(m, x, y, z, w, point): {x, y, z} of m (x, y, z, w);
// mat4_transformVector(m, v, dst): {x, y, z, w} of m v. The tables passed are
// read, never written.
int tolua_kite_Mat4_transformVector(lua_State* L)
{
    const int argc = lua_gettop(L);
    Mat4 matrix;
    if (argc == 6) {
        Vec3 point;
        if (!luaval_to_mat4(L, 1, &matrix, "mat4_transformVector")
            || !luaval_to_vec3(L, 6, &point, "mat4_transformVector"))
            return 0;
        matrix.transformVector(mathNumberArgument(L, 2), mathNumberArgument(L, 3), mathNumberArgument(L, 4),
                               mathNumberArgument(L, 5), &point);
        vec3_to_luaval(L, point);
        return 1;
    }
    if (argc == 3) {
        Vec4 vector;
        Vec4 result;
        if (!luaval_to_mat4(L, 1, &matrix, "mat4_transformVector")
            || !luaval_to_vec4(L, 2, &vector, "mat4_transformVector")
            || !luaval_to_vec4(L, 3, &result, "mat4_transformVector"))
            return 0;
        matrix.transformVector(vector, &result);
        vec4_to_luaval(L, result);
        return 1;
    }
    return 0;
}

// mat4_decompose(m, scale, rotation, translation): a table of the parts whose
// argument is not nil, under "scale", "rotation" and "translation". An
// argument that is given must read as its kind, but only says that the part
// is wanted. A rotation that cannot be found (an axis of zero length) is left
// out rather than reported with made-up values.
int tolua_kite_Mat4_decompose(lua_State* L)
{
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix, "mat4_decompose"))
        return 0;
    const bool wantScale = !lua_isnoneornil(L, 2);
    const bool wantRotation = !lua_isnoneornil(L, 3);
    const bool wantTranslation = !lua_isnoneornil(L, 4);
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    if ((wantScale && !luaval_to_vec3(L, 2, &scale, "mat4_decompose"))
        || (wantRotation && !luaval_to_quaternion(L, 3, &rotation, "mat4_decompose"))
        || (wantTranslation && !luaval_to_vec3(L, 4, &translation, "mat4_decompose")))
        return 0;
    if (!wantScale && !wantRotation && !wantTranslation)
        return 0;

    const bool rotationFound = matrix.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                                                wantTranslation ? &translation : nullptr);
    lua_newtable(L);
    if (wantScale) {
        vec3_to_luaval(L, scale);
        lua_setfield(L, -2, "scale");
    }
    if (wantRotation && rotationFound) {
        quaternion_to_luaval(L, rotation);
        lua_setfield(L, -2, "rotation");
    }
    if (wantTranslation) {
        vec3_to_luaval(L, translation);
        lua_setfield(L, -2, "translation");
    }
    return 1;
}

// mat4_multiply(a, b): a x b, so b applies to a vector first.
int tolua_kite_Mat4_multiply(lua_State* L)
{
    Mat4 product;
    Mat4 right;
    if (!luaval_to_mat4(L, 1, &product, "mat4_multiply") || !luaval_to_mat4(L, 2, &right, "mat4_multiply"))
        return 0;
    product.multiply(right);
    mat4_to_luaval(L, product);
    return 1;
}

// vec3_cross(a, b[, c]): a x b as a new point; a third argument must be a
// point too, and is left as it is.
int tolua_kite_Vec3_cross(lua_State* L)
{
    const int argc = lua_gettop(L);
    if (argc != 2 && argc != 3)
        return 0;
    Vec3 a;
    Vec3 b;
    Vec3 cross;
    if (!luaval_to_vec3(L, 1, &a, "vec3_cross") || !luaval_to_vec3(L, 2, &b, "vec3_cross")
        || (argc == 3 && !luaval_to_vec3(L, 3, &cross, "vec3_cross")))
        return 0;
    Vec3::cross(a, b, &cross);
    vec3_to_luaval(L, cross);
    return 1;
}

} // namespace

void registerMathFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"mat4_getInversed", tolua_kite_Mat4_getInversed},
        {"mat4_transformVector", tolua_kite_Mat4_transformVector},
        {"mat4_decompose", tolua_kite_Mat4_decompose},
        {"mat4_multiply", tolua_kite_Mat4_multiply},
        {"vec3_cross", tolua_kite_Vec3_cross},
        {nullptr, nullptr},
    };
    for (const luaL_Reg* function = functions; function->name; ++function) {
        lua_pushcfunction(L, function->func);
        lua_setfield(L, LUA_GLOBALSINDEX, function->name);
    }
}

} // namespace lua
} // namespace kite
