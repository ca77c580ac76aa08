#pragma once
// Reading script values into native ones: the luaval_to_ family every binding
// uses for its arguments.
//
// Each conversion takes the Lua state, a stack position, the native value to
// fill and the calling binding's name ("kt.Action:setTag", kept for the
// binding's own error report; nothing here logs or raises). It returns true
// when the value was converted and false for a null state or output, a
// position with no value (0, or beyond the stack top) or a value of the wrong
// shape; on false the output keeps what it had unless noted. Every
// conversion returns with the Lua stack as it found it. Records are tables
// with fixed string keys read with ordinary indexing (so __index applies);
// a nil field takes its default. Numbers go through Lua's numeric conversion
// (number-like strings count, anything else is 0) and then the width rule of
// the field:
//   float          the nearest float
//   colour byte    truncated to a saturated signed 32-bit integer (NaN 0), low 8 bits: 300 -> 44, -1 -> 255
//   unsigned 16    as the colour byte, low 16 bits: 65536 -> 0, -1 -> 65535
//   signed 32      luaval_to_int32 below
//   unsigned 32    truncated and saturated at 0 and 4294967295 (NaN 0)
//   signed 64      truncated (record fields: saturated at the 64-bit limits, NaN 0)
//   unsigned 64    truncated and saturated at 0 and 18446744073709551615 (NaN 0)

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "kite/platform/FontDefinition.h"
#include "kite/2d/label/TTFConfig.h"
#include "kite/base/Types.h"
#include "kite/base/Value.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/AffineTransform.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/physics/core/PhysicsMaterial.h"

extern "C" {
#include <lua.h>
}

static_assert(sizeof(long) == 8, "luaval_to_long and luaval_to_ulong convert 64-bit numbers");

// ---- scalars: numbers, booleans, strings --------------------------------------
// Numbers accept numbers and number-like strings.
bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName = "");
// Truncated toward zero, as scripts rely on (-3.7 gives -3), saturating at
// the limits, NaN gives 0; 2147483648 up to (not including) 2147483649 gives
// -2147483648.
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName = "");
// Truncated toward zero, saturating at the signed 64-bit limits; NaN gives 0.
bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName = "");
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "");
bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char* funcName = "");
// A boolean, or nil (false); numbers and strings fail.
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
// A string (exact bytes), a number (its Lua text; the stack slot then holds
// that string, as Lua's own conversion leaves it) or nil (the empty string).
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");

// ---- fixed-key records: any table converts, missing fields take 0 -------------
bool luaval_to_vec2(lua_State* L, int lo, kite::Vec2* outValue, const char* funcName = "");
bool luaval_to_vec3(lua_State* L, int lo, kite::Vec3* outValue, const char* funcName = "");
bool luaval_to_vec4(lua_State* L, int lo, kite::Vec4* outValue, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, kite::Size* outValue, const char* funcName = "");
// "x", "y", "width", "height".
bool luaval_to_rect(lua_State* L, int lo, kite::Rect* outValue, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, kite::Color3B* outValue, const char* funcName = "");
// A missing "a" gives 255.
bool luaval_to_color4b(lua_State* L, int lo, kite::Color4B* outValue, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int lo, kite::Color4F* outValue, const char* funcName = "");
bool luaval_to_quaternion(lua_State* L, int lo, kite::Quaternion* outValue, const char* funcName = "");
bool luaval_to_tex2f(lua_State* L, int lo, kite::Tex2F* outValue, const char* funcName = "");
// "src", "dst" as unsigned 32-bit blend factors.
bool luaval_to_blendfunc(lua_State* L, int lo, kite::BlendFunc* outValue, const char* funcName = "");
bool luaval_to_physics_material(lua_State* L, int lo, kite::PhysicsMaterial* outValue, const char* funcName = "");

// ---- structured records -------------------------------------------------------
// A table of exactly 16 elements, in the matrix's storage order (column by
// column); an element that is not number-like gives 0.
bool luaval_to_mat4(lua_State* L, int lo, kite::Mat4* outValue, const char* funcName = "");
// "a", "b", "c", "d", "tx", "ty", all required: the first nil one stops the
// conversion with false, the fields before it stay written.
bool luaval_to_affinetransform(lua_State* L, int lo, kite::AffineTransform* outValue, const char* funcName = "");
// Tables "vertices", "colors", "texCoords", all required, converted in that
// order; the first missing one gives false, what was converted stays written.
bool luaval_to_v3f_c4b_t2f(lua_State* L, int lo, kite::V3F_C4B_T2F* outValue, const char* funcName = "");

// ---- arrays -------------------------------------------------------------------
// Every element must be a table. On success *points is a new array of
// *numPoints points that the caller frees with delete[]; an empty table gives
// true and leaves both outputs untouched, as does any failure.
bool luaval_to_array_of_vec2(lua_State* L, int lo, kite::Vec2** points, int* numPoints, const char* funcName = "");
// The vector conversions append (never clear) and skip elements of other kinds.
// Strings and numbers (by their Lua text).
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char* funcName = "");
// Number-like elements by the unsigned 16-bit rule.
bool luaval_to_std_vector_ushort(lua_State* L, int lo, std::vector<unsigned short>* ret, const char* funcName = "");
bool luaval_to_std_vector_vec2(lua_State* L, int lo, std::vector<kite::Vec2>* ret, const char* funcName = "");
// The first table element that does not convert makes the result false; no
// element after it is appended.
bool luaval_to_std_vector_v3f_c4b_t2f(lua_State* L, int lo, std::vector<kite::V3F_C4B_T2F>* ret,
                                      const char* funcName = "");

// ---- font structures ----------------------------------------------------------
// Missing keys: "fontName" "Arial", "fontSize" 32, alignments 0, white fill,
// shadow and stroke off. "shadowEnabled" true sets offset (5, 5), blur 1 and
// opacity 1 before the shadow keys are read; "strokeEnabled" true sets size 1
// and blue before the stroke keys are read (they are not read otherwise).
bool luaval_to_fontdefinition(lua_State* L, int lo, kite::FontDefinition* outValue, const char* funcName = "");
// Missing keys: empty path, size 0, glyphs NEHE, empty custom glyphs, no
// distance field, outline 0. The custom glyph text points at a copy the
// process keeps (one per distinct text), since a label holds it past the call.
bool luaval_to_ttfconfig(lua_State* L, int lo, kite::_ttfConfig* outValue, const char* funcName = "");

// ---- value trees --------------------------------------------------------------
// A table whose [1] is not nil becomes a vector Value, any other table a map
// Value; strings, booleans and numbers (always doubles) become Values of their
// Lua type; nil, functions, userdata and threads are left out. A tree that
// contains itself or nests deeper than a fixed limit gives false and leaves
// the output as it was.
// Appends the array elements 1..#t.
bool luaval_to_ktvaluevector(lua_State* L, int lo, kite::ValueVector* ret, const char* funcName = "");
// Stores every pair with a string or number key (a number by its Lua text),
// replacing a Value already stored under that key.
bool luaval_to_ktvaluemap(lua_State* L, int lo, kite::ValueMap* ret, const char* funcName = "");
// As the map, with the key text read as a decimal integer the way atoi does
// ("12abc" 12, "abc" 0, 3.7 -> 3), saturated at the signed 32-bit limits.
bool luaval_to_ktvaluemapintkey(lua_State* L, int lo, kite::ValueMapIntKey* ret, const char* funcName = "");
// The binding's trailing arguments, at positions 2 to argc + 1, appended as
// Values; false for a null state or output or a count below 1.
bool luavals_variadic_to_ktvaluevector(lua_State* L, int argc, kite::ValueVector* ret);
