/*
 * Turns script values on the Lua stack into native numbers, strings, geometry, colours and arrays.
 * Scalars go through readNumber, or test the Lua type themselves, and then apply a width rule from
 * LuaConversionRules.h. Records first pass recordTable, which checks the arguments and fixes the
 * table's position, and then pull fields one at a time through small push, index, convert, pop
 * helpers. Composite records and arrays reuse the record conversions on elements they have just
 * pushed. No state is kept between calls, and each pushed value is popped before a return, on
 * failures too.
 */
#include "kite/scripting/lua/convert/LuaBasicConversions.h"

#include "kite/scripting/lua/convert/LuaConversionRules.h"

using namespace kite::luaconv;

namespace {

// One field of a record: push the key, index the table (metamethods apply),
// convert, pop. Each read leaves the stack as it found it.
double readNumberField(lua_State* L, int table, const char* key, double fallback)
{
    // table must be an absolute position: after this push a relative -1 would mean the key, not
    // the table.
    lua_pushstring(L, key);
    lua_gettable(L, table);
    // The fallback stands in for nil alone. A value that is present but not number-like reads as
    // 0, so a colour with a = "abc" gets alpha 0 and not 255.
    double value = lua_isnil(L, -1) ? fallback : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

float readFloatField(lua_State* L, int table, const char* key)
{
    return toFloat(readNumberField(L, table, key, 0.0));
}

uint8_t readColorByteField(lua_State* L, int table, const char* key, double fallback)
{
    // The fallback takes the same narrowing as a script's number, so it has to be within 0 to 255
    // to arrive unchanged.
    return toColorByte(readNumberField(L, table, key, fallback));
}

bool isNumberLike(lua_State* L, int lo)
{
    // hasValue comes first because lo comes straight from the binding and may name no stack slot.
    // lua_isnumber also accepts strings such as "12", and leaves the slot as it is.
    return hasValue(L, lo) && lua_isnumber(L, lo);
}

// The number at a number-like position, or false.
bool readNumber(lua_State* L, int lo, double* value)
{
    // On false *value stays unset, so callers must return before using their local.
    if (!L || !isNumberLike(L, lo))
        return false;
    *value = lua_tonumber(L, lo);
    return true;
}

// A table at lo for a record conversion: its position counted from the bottom.
bool recordTable(lua_State* L, int lo, const void* outValue, int* table)
{
    // outValue is only tested for null, never written; taking it as a void pointer lets one check
    // serve all the record types.
    if (!L || !outValue || !isTableAt(L, lo))
        return false;
    *table = absolutePosition(L, lo);
    return true;
}

} // namespace

// ---- scalars -------------------------------------------------------------------

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName)
{
    // The number lands in a local first, so a failed read leaves the caller's output as it was.
    // The other numeric conversions follow the same pattern.
    double value;
    if (!outValue || !readNumber(L, lo, &value))
        return false;
    *outValue = value;
    return true;
}

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName)
{
    double value;
    if (!outValue || !readNumber(L, lo, &value))
        return false;
    *outValue = toInt32(value);
    return true;
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName)
{
    double value;
    if (!outValue || !readNumber(L, lo, &value))
        return false;
    *outValue = toUint32(value);
    return true;
}

bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName)
{
    double value;
    if (!outValue || !readNumber(L, lo, &value))
        return false;
    *outValue = toUint16(value);
    return true;
}

bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName)
{
    return luaval_to_ushort(L, lo, outValue, funcName);
}

bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName)
{
    // The value passes through a double, so whole numbers beyond 2^53 may lose their low digits:
    // 9007199254740993 arrives as 9007199254740992.
    double value;
    if (!outValue || !readNumber(L, lo, &value))
        return false;
    *outValue = toInt64(value);
    return true;
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName)
{
    static_assert(sizeof(ssize_t) == sizeof(long), "a size-type count converts as a long");
    // A separate long is needed because ssize_t may be a different type of the same size, and a
    // pointer to one can't be passed as a pointer to the other.
    long value;
    if (!outValue || !luaval_to_long(L, lo, &value, funcName))
        return false;
    *outValue = value;
    return true;
}

bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char* funcName)
{
    double value;
    if (!outValue || !readNumber(L, lo, &value))
        return false;
    *outValue = toUint64(value);
    return true;
}

// A flag given as 1 or "true" fails and leaves outValue alone. luaval_to_fontdefinition ignores
// the result and relies on this, presetting its local to false.
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName)
{
    if (!L || !outValue)
        return false;
    // A positive position past the top reads as LUA_TNONE; the others take
    // the full test. One type look-up: setters of flags are hot.
    if (lo <= 0 && !hasValue(L, lo))
        return false;
    switch (lua_type(L, lo)) {
    case LUA_TBOOLEAN:
        *outValue = lua_toboolean(L, lo) != 0;
        return true;
    case LUA_TNIL:
        *outValue = false;
        return true;
    default:
        return false;
    }
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName)
{
    if (!L || !outValue || !hasValue(L, lo))
        return false;
    // Nil needs its own branch, since lua_isstring is false for it and the call would fail below.
    if (lua_isnil(L, lo)) {
        outValue->clear();
        return true;
    }
    if (!lua_isstring(L, lo)) // strings and numbers
        return false;
    size_t length = 0;
    // The text belongs to Lua, so it is copied at once. Taking the length along keeps zero bytes
    // inside the string, where a plain C string copy would stop at the first one.
    const char* text = lua_tolstring(L, lo, &length);
    outValue->assign(text, length);
    return true;
}

// ---- fixed-key records ---------------------------------------------------------

bool luaval_to_vec2(lua_State* L, int lo, kite::Vec2* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->x = readFloatField(L, t, "x");
    outValue->y = readFloatField(L, t, "y");
    return true;
}

bool luaval_to_vec3(lua_State* L, int lo, kite::Vec3* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->x = readFloatField(L, t, "x");
    outValue->y = readFloatField(L, t, "y");
    outValue->z = readFloatField(L, t, "z");
    return true;
}

bool luaval_to_vec4(lua_State* L, int lo, kite::Vec4* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->x = readFloatField(L, t, "x");
    outValue->y = readFloatField(L, t, "y");
    outValue->z = readFloatField(L, t, "z");
    outValue->w = readFloatField(L, t, "w");
    return true;
}

// Reads width and height alone: a table holding just x and y still converts, to a size of 0 by 0.
bool luaval_to_size(lua_State* L, int lo, kite::Size* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->width = readFloatField(L, t, "width");
    outValue->height = readFloatField(L, t, "height");
    return true;
}

bool luaval_to_rect(lua_State* L, int lo, kite::Rect* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    // The script's record is flat although the native one is nested: {x = 1, y = 2, width = 3,
    // height = 4} fills origin (1, 2) and size 3 by 4.
    outValue->origin.x = readFloatField(L, t, "x");
    outValue->origin.y = readFloatField(L, t, "y");
    outValue->size.width = readFloatField(L, t, "width");
    outValue->size.height = readFloatField(L, t, "height");
    return true;
}

bool luaval_to_color3b(lua_State* L, int lo, kite::Color3B* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    // Channels wrap and don't clamp: r = 256 gives 0, not 255.
    outValue->r = readColorByteField(L, t, "r", 0);
    outValue->g = readColorByteField(L, t, "g", 0);
    outValue->b = readColorByteField(L, t, "b", 0);
    return true;
}

bool luaval_to_color4b(lua_State* L, int lo, kite::Color4B* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->r = readColorByteField(L, t, "r", 0);
    outValue->g = readColorByteField(L, t, "g", 0);
    outValue->b = readColorByteField(L, t, "b", 0);
    // The one channel with a nonzero fallback: {r = 10} becomes the opaque (10, 0, 0, 255).
    outValue->a = readColorByteField(L, t, "a", 255);
    return true;
}

bool luaval_to_color4f(lua_State* L, int lo, kite::Color4F* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->r = readFloatField(L, t, "r");
    outValue->g = readFloatField(L, t, "g");
    outValue->b = readFloatField(L, t, "b");
    // Unlike the byte colour, a missing alpha is 0 here, so {r = 1, g = 1, b = 1} comes out fully
    // transparent.
    outValue->a = readFloatField(L, t, "a");
    return true;
}

// An empty table gives all zeros, not the identity rotation (0, 0, 0, 1); scripts have to pass w
// themselves.
bool luaval_to_quaternion(lua_State* L, int lo, kite::Quaternion* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->x = readFloatField(L, t, "x");
    outValue->y = readFloatField(L, t, "y");
    outValue->z = readFloatField(L, t, "z");
    outValue->w = readFloatField(L, t, "w");
    return true;
}

bool luaval_to_tex2f(lua_State* L, int lo, kite::Tex2F* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->u = readFloatField(L, t, "u");
    outValue->v = readFloatField(L, t, "v");
    return true;
}

bool luaval_to_blendfunc(lua_State* L, int lo, kite::BlendFunc* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    // Factors saturate, so a negative one becomes 0 and doesn't wrap to a large unsigned value.
    outValue->src = toUint32(readNumberField(L, t, "src", 0));
    outValue->dst = toUint32(readNumberField(L, t, "dst", 0));
    return true;
}

bool luaval_to_physics_material(lua_State* L, int lo, kite::PhysicsMaterial* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    outValue->density = readFloatField(L, t, "density");
    outValue->restitution = readFloatField(L, t, "restitution");
    outValue->friction = readFloatField(L, t, "friction");
    return true;
}

// ---- structured records --------------------------------------------------------

bool luaval_to_mat4(lua_State* L, int lo, kite::Mat4* outValue, const char* funcName)
{
    int t;
    // The length is checked before the first write, so a table of the wrong size leaves the matrix
    // as it was. lua_objlen takes the raw length and ignores a __len metamethod.
    if (!recordTable(L, lo, outValue, &t) || lua_objlen(L, t) != 16)
        return false;
    for (int i = 0; i < 16; ++i) {
        // Lua counts from 1 and m from 0: element 1 fills m[0], and element 13 fills m[12].
        lua_pushinteger(L, i + 1);
        lua_gettable(L, t);
        outValue->m[i] = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_affinetransform(lua_State* L, int lo, kite::AffineTransform* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;
    static const char* const keys[] = {"a", "b", "c", "d", "tx", "ty"};
    // Runs parallel to keys: entry i of one belongs to entry i of the other, so both must be
    // changed together.
    float* const fields[] = {&outValue->a, &outValue->b, &outValue->c, &outValue->d, &outValue->tx, &outValue->ty};
    for (int i = 0; i < 6; ++i) {
        lua_pushstring(L, keys[i]);
        lua_gettable(L, t);
        // Noted before the pop, because the failure return below has to come after it to keep the
        // stack balanced. Only nil counts as missing; a value that is not number-like is written
        // as 0.
        bool present = !lua_isnil(L, -1);
        if (present)
            *fields[i] = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (!present)
            return false;
    }
    return true;
}

bool luaval_to_v3f_c4b_t2f(lua_State* L, int lo, kite::V3F_C4B_T2F* outValue, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, outValue, &t))
        return false;

    // Each part is pushed, converted at its own position and popped.
    lua_pushstring(L, "vertices");
    lua_gettable(L, t);
    // lua_gettop gives the pushed part's absolute position. The table test also covers a missing
    // part, which arrives as nil.
    bool ok = lua_istable(L, -1) && luaval_to_vec3(L, lua_gettop(L), &outValue->vertices, funcName);
    lua_pop(L, 1);
    if (!ok)
        return false;

    lua_pushstring(L, "colors");
    lua_gettable(L, t);
    ok = lua_istable(L, -1) && luaval_to_color4b(L, lua_gettop(L), &outValue->colors, funcName);
    lua_pop(L, 1);
    if (!ok)
        return false;

    lua_pushstring(L, "texCoords");
    lua_gettable(L, t);
    ok = lua_istable(L, -1) && luaval_to_tex2f(L, lua_gettop(L), &outValue->texCoords, funcName);
    lua_pop(L, 1);
    return ok;
}

// ---- arrays --------------------------------------------------------------------

bool luaval_to_array_of_vec2(lua_State* L, int lo, kite::Vec2** points, int* numPoints, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, points, &t) || !numPoints)
        return false;
    size_t count = lua_objlen(L, t);
    // True with nothing written: a caller should set its pointer to null and its count to 0
    // beforehand, or it can't tell this case from a filled array.
    if (count == 0)
        return true;

    // Owned here until the loop has finished. The outputs are assigned only after that, so a
    // caller never sees a partly filled array.
    kite::Vec2* array = new kite::Vec2[count];
    for (size_t i = 0; i < count; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
        lua_gettable(L, t);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            // One element that is not a table rejects the whole list, and the points read so far
            // are released.
            delete[] array;
            return false;
        }
        luaval_to_vec2(L, lua_gettop(L), &array[i], funcName);
        lua_pop(L, 1);
    }
    *points = array;
    *numPoints = static_cast<int>(count);
    return true;
}

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, ret, &t))
        return false;
    size_t count = lua_objlen(L, t);
    for (size_t i = 1; i <= count; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, t);
        // Skipped elements leave no gap, so positions may shift: {"a", true, "b"} appends "a" and
        // "b", and the script's third entry is the second one added.
        if (lua_isstring(L, -1)) // the element is a copy: converting a number in place is harmless
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            ret->emplace_back(text, length);
        }
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_std_vector_ushort(lua_State* L, int lo, std::vector<unsigned short>* ret, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, ret, &t))
        return false;
    size_t count = lua_objlen(L, t);
    for (size_t i = 1; i <= count; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, t);
        // Number-like strings count and values wrap: {1, "2", {}, -1} appends 1, 2 and 65535.
        if (lua_isnumber(L, -1))
            ret->push_back(toUint16(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_std_vector_vec2(lua_State* L, int lo, std::vector<kite::Vec2>* ret, const char* funcName)
{
    int t;
    if (!recordTable(L, lo, ret, &t))
        return false;
    size_t count = lua_objlen(L, t);
    bool ok = true;
    for (size_t i = 1; i <= count; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, t);
        // Elements of other kinds are passed over without failing, unlike in
        // luaval_to_array_of_vec2: {{x = 1, y = 2}, 5} appends one point and returns true.
        if (lua_istable(L, -1)) {
            kite::Vec2 point;
            ok = ok && luaval_to_vec2(L, lua_gettop(L), &point, funcName);
            if (ok)
                ret->push_back(point);
        }
        lua_pop(L, 1);
    }
    return ok;
}

bool luaval_to_std_vector_v3f_c4b_t2f(lua_State* L, int lo, std::vector<kite::V3F_C4B_T2F>* ret,
                                      const char* funcName)
{
    int t;
    if (!recordTable(L, lo, ret, &t))
        return false;
    size_t count = lua_objlen(L, t);
    bool ok = true;
    for (size_t i = 1; i <= count; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, t);
        if (lua_istable(L, -1)) {
            // Later elements are still read after a failure, none is appended.
            kite::V3F_C4B_T2F vertex = {};
            bool converted = luaval_to_v3f_c4b_t2f(L, lua_gettop(L), &vertex, funcName);
            if (ok && converted)
                ret->push_back(vertex);
            // Once false, ok stays false. With a good, a bad and another good vertex, the first is
            // appended, the third is not, and the call returns false. The first stays in ret, so a
            // caller must not take false to mean an unchanged vector.
            ok = ok && converted;
        }
        lua_pop(L, 1);
    }
    return ok;
}
