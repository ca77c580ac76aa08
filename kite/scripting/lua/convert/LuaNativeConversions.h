#pragma once
// Engine values handed to scripts. Every *_to_luaval function pushes exactly
// one value onto the stack of L (nothing at all when L is null): as a rule a
// new table whose string keys mirror the record's fields, the same keys the
// Lua-to-native conversions read. Tables are filled with raw sets, so no
// metamethod runs while they are built. Numbers arrive as Lua numbers (floats
// widened to double), strings end at their first zero byte. The object
// templates (object_to_luaval and its kin) come with this header.

#include "kite/base/Value.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"

#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace kite {
class Vec2;
class Vec3;
class Vec4;
class Quaternion;
class Size;
class Rect;
class Mat4;
struct Color3B;
struct Color4B;
struct Color4F;
struct AffineTransform;
struct BlendFunc;
struct Uniform;
struct VertexAttrib;
struct FontDefinition;
struct PhysicsMaterial;
struct PhysicsRayCastInfo;
struct PhysicsContactData;
struct _ttfConfig;
} // namespace kite

// Records: a new table with the keys named beside each function, in order.
void vec2_to_luaval(lua_State* L, const kite::Vec2& vec2); // x, y
void vec3_to_luaval(lua_State* L, const kite::Vec3& vec3); // x, y, z
void vec4_to_luaval(lua_State* L, const kite::Vec4& vec4); // x, y, z, w
void quaternion_to_luaval(lua_State* L, const kite::Quaternion& inValue); // x, y, z, w
void size_to_luaval(lua_State* L, const kite::Size& sz); // width, height
void rect_to_luaval(lua_State* L, const kite::Rect& rt); // x, y, width, height
void color3b_to_luaval(lua_State* L, const kite::Color3B& cc); // r, g, b
void color4b_to_luaval(lua_State* L, const kite::Color4B& cc); // r, g, b, a
void color4f_to_luaval(lua_State* L, const kite::Color4F& cc); // r, g, b, a
void affinetransform_to_luaval(lua_State* L, const kite::AffineTransform& inValue); // a, b, c, d, tx, ty
void blendfunc_to_luaval(lua_State* L, const kite::BlendFunc& func); // src, dst
void uniform_to_luaval(lua_State* L, const kite::Uniform& uniform); // location, size, type, name
void vertexattrib_to_luaval(lua_State* L, const kite::VertexAttrib& verAttrib); // index, size, type, name
// fontName, fontSize, fontAlignmentH, fontAlignmentV, fontFillColor (r, g, b),
// fontDimensions (width, height), shadowEnabled, shadowOffset (width, height),
// shadowBlur, shadowOpacity, strokeEnabled, strokeColor (r, g, b), strokeSize.
void fontdefinition_to_luaval(lua_State* L, const kite::FontDefinition& inValue);
// fontFilePath, fontSize, glyphs (the collection's number), customGlyphs (the
// empty text when there is none), distanceFieldEnabled, outlineSize.
void ttfconfig_to_luaval(lua_State* L, const kite::_ttfConfig& config);
void physics_material_to_luaval(lua_State* L, const kite::PhysicsMaterial& pm); // density, restitution, friction
// shape (the hit shape's object, or nil), start, ended (the ray's end),
// contact, normal, fraction.
void physics_raycastinfo_to_luaval(lua_State* L, const kite::PhysicsRayCastInfo& info);
// points (an array of the first count points), normal, POINT_MAX; nil for
// a null pointer.
void physics_contactdata_to_luaval(lua_State* L, const kite::PhysicsContactData* data);

// Arrays: keys 1 to n.
// Point tables of points[0 .. count-1]; a count of 0 or less (or no points)
// gives the empty table.
void vec2_array_to_luaval(lua_State* L, const kite::Vec2* points, int count);
// The 16 floats of the matrix in storage order (column by column).
void mat4_to_luaval(lua_State* L, const kite::Mat4& mat);
// Read from a copy: pushing can run a collector step, whose finalizers may
// change the engine's own list. The forms taking a temporary (a getter's
// result by value, which no finalizer reaches) read it in place; so do the
// value trees' below.
void ktvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue);
void ktvector_std_string_to_luaval(lua_State* L, std::vector<std::string>&& inValue);

// Value trees. Integers, floats, doubles become numbers, booleans booleans,
// strings strings, vectors dense arrays, maps tables. Values of the kinds none
// and byte have no Lua counterpart: alone they push nil, inside a container
// they are left out (and in a vector take no index). Integer map keys become
// their decimal texts ("42", "-5"). Containers nested deeper than
// kMaxLuaValueDepth are left out the same way, and logged.
constexpr int kMaxLuaValueDepth = 512;
void ktvalue_to_luaval(lua_State* L, const kite::Value& inValue);
void ktvalue_to_luaval(lua_State* L, kite::Value&& inValue);
void ktvaluevector_to_luaval(lua_State* L, const kite::ValueVector& inValue);
void ktvaluevector_to_luaval(lua_State* L, kite::ValueVector&& inValue);
void ktvaluemap_to_luaval(lua_State* L, const kite::ValueMap& inValue);
void ktvaluemap_to_luaval(lua_State* L, kite::ValueMap&& inValue);
void ktvaluemapintkey_to_luaval(lua_State* L, const kite::ValueMapIntKey& inValue);
void ktvaluemapintkey_to_luaval(lua_State* L, kite::ValueMapIntKey&& inValue);
