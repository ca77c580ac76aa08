/*
 * Builds Lua copies of engine values on the stack of a Lua state. Flat records go through
 * setNumber, setBoolean and setString, which add one field to the table on top; setRecord does the
 * same for a nested record by calling that record's own push function. Value containers are walked
 * by ValueTreePusher, which recurses through pushValue and limits the depth. In the paired
 * overloads, the const reference form copies its argument and hands the copy to the temporary
 * form, which does the pushing. The macros at the end instantiate the object templates for chosen
 * classes.
 */
#include "kite/scripting/lua/convert/LuaNativeConversions.h"

#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/Camera.h"
#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/draw/ClippingRectangleNode.h"
#include "kite/2d/Component.h"
#include "kite/2d/actions/FiniteTimeAction.h"
#include "kite/platform/FontDefinition.h"
#include "kite/2d/label/TTFConfig.h"
#include "kite/2d/label/LabelAtlas.h"
#include "kite/2d/Layer.h"
#include "kite/2d/Node.h"
#include "kite/2d/ProtectedNode.h"
#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/Scene.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/actions/Action.h"
#include "kite/2d/actions/ActionManager.h"
#include "kite/3d/Light.h"
#include "kite/physics/PhysicsContact.h"
#include "kite/physics/core/PhysicsMaterial.h"
#include "kite/physics/shapes/PhysicsShape.h"
#include "kite/physics/PhysicsWorld.h"
#include "kite/base/AsyncTaskPool.h"
#include "kite/director/Console.h"
#include "kite/director/Director.h"
#include "kite/base/events/Event.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListener.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/Scheduler.h"
#include "kite/base/events/Touch.h"
#include "kite/base/legacy/ktArray.h"
#include "kite/math/AABB.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/GLView.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"
#include "kite/base/Log.h"
#include "kite/base/Types.h"
#include "kite/math/AffineTransform.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/renderer/GLProgram.h"

#include <algorithm>

namespace {

// Expects the table on top of the stack. With key and value pushed above it, the table sits at -3;
// lua_rawset pops both, so the table is on top again for the next field.
void setNumber(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

void setString(lua_State* L, const char* key, const std::string& value)
{
    lua_pushstring(L, key);
    lua_pushstring(L, value.c_str());
    lua_rawset(L, -3);
}

// Pushes the key, then the record that push leaves on the stack.
template <class Record>
void setRecord(lua_State* L, const char* key, const Record& value, void (*push)(lua_State*, const Record&))
{
    // The callback has to leave exactly one value: with none or two, -3 would no longer be the
    // table when lua_rawset runs.
    lua_pushstring(L, key);
    push(L, value);
    lua_rawset(L, -3);
}

// The tree walk behind the ktvalue functions. Each push leaves one value;
// pushValue answers false (nothing pushed) for a value to leave out.
class ValueTreePusher
{
public:
    explicit ValueTreePusher(lua_State* L)
        : _L(L)
    {}

    // Logs at most once per tree, however many containers were dropped, and only after the walk
    // has ended, since the pusher lives as long as the call that made it.
    ~ValueTreePusher()
    {
        if (_tooDeep)
            kite::log("[LUA ERROR] value tree nested deeper than %d levels: the deeper containers are left out",
                      kMaxLuaValueDepth);
    }

    // On true, one new value is on top of the stack; on false, the stack is as it was. Callers
    // that have already pushed a key rely on this to choose between storing the pair and popping
    // the key.
    bool pushValue(const kite::Value& value, int depth)
    {
        switch (value.getType()) {
        case kite::Value::Type::INTEGER:
            lua_pushnumber(_L, value.asInt());
            return true;
        case kite::Value::Type::FLOAT:
        case kite::Value::Type::DOUBLE:
            lua_pushnumber(_L, value.asDouble());
            return true;
        case kite::Value::Type::BOOLEAN:
            lua_pushboolean(_L, value.asBool());
            return true;
        case kite::Value::Type::STRING:
            lua_pushstring(_L, value.asString().c_str());
            return true;
        case kite::Value::Type::VECTOR:
            // The depth test runs before anything is pushed, so a refused container leaves the
            // stack untouched. The comma operator turns the void push into true.
            return enter(depth) && (pushVector(value.asValueVector(), depth), true);
        case kite::Value::Type::MAP:
            return enter(depth) && (pushMap(value.asValueMap(), depth), true);
        case kite::Value::Type::INT_KEY_MAP:
            return enter(depth) && (pushIntKeyMap(value.asIntKeyMap(), depth), true);
        case kite::Value::Type::NONE:
        case kite::Value::Type::BYTE:
            break;
        }
        return false;
    }

    // A root vector arrives here directly with depth 0, without passing enter; its elements are
    // then pushed at depth 1.
    void pushVector(const kite::ValueVector& vector, int depth)
    {
        lua_newtable(_L);
        int index = 1;
        for (const auto& element : vector) {
            lua_pushnumber(_L, index);
            // The index moves on only after a stored element, which keeps the array free of holes:
            // a vector of 7, none, 9 gives 7 at key 1 and 9 at key 2.
            if (pushValue(element, depth + 1)) {
                lua_rawset(_L, -3);
                ++index;
            } else {
                // Nothing was pushed for the element, so just its key has to go, leaving the table
                // on top for the next round.
                lua_pop(_L, 1);
            }
        }
    }

    void pushMap(const kite::ValueMap& map, int depth)
    {
        lua_newtable(_L);
        for (const auto& entry : map)
            setEntry(entry.first, entry.second, depth);
    }

    void pushIntKeyMap(const kite::ValueMapIntKey& map, int depth)
    {
        lua_newtable(_L);
        // The keys stay strings, so a script reads the entry for 42 as t["42"]; t[42] finds
        // nothing.
        for (const auto& entry : map)
            setEntry(std::to_string(entry.first), entry.second, depth);
    }

private:
    void setEntry(const std::string& key, const kite::Value& value, int depth)
    {
        // The key is cut at its first zero byte, so two map keys that differ only after one share
        // a slot, and the entry visited later wins.
        lua_pushstring(_L, key.c_str());
        if (pushValue(value, depth + 1))
            lua_rawset(_L, -3);
        else
            lua_pop(_L, 1);
    }

    // Whether a container at this depth may be pushed: each level holds its
    // table and a key on the Lua stack, and recurses once natively.
    bool enter(int depth)
    {
        // Depths 0 to 511 pass, which makes 512 levels, and a container at depth 512 is refused.
        // Four slots cover the table, key and value a level needs at once. A Lua stack that cannot
        // grow counts as too deep as well, so the same message is logged for it.
        if (depth >= kMaxLuaValueDepth || !lua_checkstack(_L, 4)) {
            _tooDeep = true;
            return false;
        }
        return true;
    }

    // Borrowed and never null: the functions that create a pusher return early on a null state.
    lua_State* _L;
    // Set by enter and never cleared; the destructor reads it to decide whether to log.
    bool _tooDeep = false;
};

} // namespace

void vec2_to_luaval(lua_State* L, const kite::Vec2& vec2)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "x", vec2.x);
    setNumber(L, "y", vec2.y);
}

void vec3_to_luaval(lua_State* L, const kite::Vec3& vec3)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "x", vec3.x);
    setNumber(L, "y", vec3.y);
    setNumber(L, "z", vec3.z);
}

void vec4_to_luaval(lua_State* L, const kite::Vec4& vec4)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "x", vec4.x);
    setNumber(L, "y", vec4.y);
    setNumber(L, "z", vec4.z);
    setNumber(L, "w", vec4.w);
}

void quaternion_to_luaval(lua_State* L, const kite::Quaternion& inValue)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "x", inValue.x);
    setNumber(L, "y", inValue.y);
    setNumber(L, "z", inValue.z);
    setNumber(L, "w", inValue.w);
}

void size_to_luaval(lua_State* L, const kite::Size& sz)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "width", sz.width);
    setNumber(L, "height", sz.height);
}

// Origin and size are flattened into one table: a rectangle at (1, 2) sized 3 by 4 gives x = 1, y
// = 2, width = 3, height = 4, with no nested tables.
void rect_to_luaval(lua_State* L, const kite::Rect& rt)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "x", rt.origin.x);
    setNumber(L, "y", rt.origin.y);
    setNumber(L, "width", rt.size.width);
    setNumber(L, "height", rt.size.height);
}

void color3b_to_luaval(lua_State* L, const kite::Color3B& cc)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "r", cc.r);
    setNumber(L, "g", cc.g);
    setNumber(L, "b", cc.b);
}

void color4b_to_luaval(lua_State* L, const kite::Color4B& cc)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "r", cc.r);
    setNumber(L, "g", cc.g);
    setNumber(L, "b", cc.b);
    setNumber(L, "a", cc.a);
}

// The components are written as stored, with no scaling to the range of the byte colours.
void color4f_to_luaval(lua_State* L, const kite::Color4F& cc)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "r", cc.r);
    setNumber(L, "g", cc.g);
    setNumber(L, "b", cc.b);
    setNumber(L, "a", cc.a);
}

void affinetransform_to_luaval(lua_State* L, const kite::AffineTransform& inValue)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "a", inValue.a);
    setNumber(L, "b", inValue.b);
    setNumber(L, "c", inValue.c);
    setNumber(L, "d", inValue.d);
    setNumber(L, "tx", inValue.tx);
    setNumber(L, "ty", inValue.ty);
}

void blendfunc_to_luaval(lua_State* L, const kite::BlendFunc& func)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "src", func.src);
    setNumber(L, "dst", func.dst);
}

void uniform_to_luaval(lua_State* L, const kite::Uniform& uniform)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "location", uniform.location);
    setNumber(L, "size", uniform.size);
    setNumber(L, "type", uniform.type);
    setString(L, "name", uniform.name);
}

void vertexattrib_to_luaval(lua_State* L, const kite::VertexAttrib& verAttrib)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "index", verAttrib.index);
    setNumber(L, "size", verAttrib.size);
    setNumber(L, "type", verAttrib.type);
    setString(L, "name", verAttrib.name);
}

void ttfconfig_to_luaval(lua_State* L, const kite::_ttfConfig& config)
{
    if (!L)
        return;
    lua_newtable(L);
    setString(L, "fontFilePath", config.fontFilePath);
    setNumber(L, "fontSize", config.fontSize);
    setNumber(L, "glyphs", static_cast<int>(config.glyphs));
    // setString takes a std::string, and building one from a null pointer is undefined, so a null
    // customGlyphs has to be replaced first.
    setString(L, "customGlyphs", config.customGlyphs ? config.customGlyphs : "");
    setBoolean(L, "distanceFieldEnabled", config.distanceFieldEnabled);
    setNumber(L, "outlineSize", config.outlineSize);
}

void physics_material_to_luaval(lua_State* L, const kite::PhysicsMaterial& pm)
{
    if (!L)
        return;
    lua_newtable(L);
    setNumber(L, "density", pm.density);
    setNumber(L, "restitution", pm.restitution);
    setNumber(L, "friction", pm.friction);
}

void physics_raycastinfo_to_luaval(lua_State* L, const kite::PhysicsRayCastInfo& info)
{
    if (!L)
        return;
    lua_newtable(L);
    // The pair is stored by hand because object_to_luaval also needs a type name and so does not
    // fit the callback of setRecord. It too has to leave one value above the key.
    lua_pushstring(L, "shape");
    object_to_luaval<kite::Ref>(L, "kt.PhysicsShape", info.shape);
    lua_rawset(L, -3);
    setRecord(L, "start", info.start, vec2_to_luaval);
    // The key differs from the field name because "end" is a reserved word in Lua: info.ended
    // parses in a script, info.end would not.
    setRecord(L, "ended", info.end, vec2_to_luaval);
    setRecord(L, "contact", info.contact, vec2_to_luaval);
    setRecord(L, "normal", info.normal, vec2_to_luaval);
    setNumber(L, "fraction", info.fraction);
}

void physics_contactdata_to_luaval(lua_State* L, const kite::PhysicsContactData* data)
{
    if (!L)
        return;
    // Pushing nil keeps the promise of one value per call, so a caller's stack positions hold for
    // a null pointer too.
    if (!data) {
        lua_pushnil(L);
        return;
    }
    lua_newtable(L);
    lua_pushstring(L, "points");
    // The clamp stops the read after POINT_MAX points even if count is larger. The cast gives
    // std::min two arguments of the same type.
    vec2_array_to_luaval(L, data->points, std::min(data->count, static_cast<int>(kite::PhysicsContactData::POINT_MAX)));
    lua_rawset(L, -3);
    setRecord(L, "normal", data->normal, vec2_to_luaval);
    setNumber(L, "POINT_MAX", kite::PhysicsContactData::POINT_MAX);
}

// Alignments go out as the plain numbers of their enumerators, while colours and sizes become
// nested tables through setRecord.
void fontdefinition_to_luaval(lua_State* L, const kite::FontDefinition& inValue)
{
    if (!L)
        return;
    lua_newtable(L);
    setString(L, "fontName", inValue.fontName);
    setNumber(L, "fontSize", inValue.fontSize);
    setNumber(L, "fontAlignmentH", static_cast<int>(inValue.fontAlignmentH));
    setNumber(L, "fontAlignmentV", static_cast<int>(inValue.fontAlignmentV));
    setRecord(L, "fontFillColor", inValue.fontFillColor, color3b_to_luaval);
    setRecord(L, "fontDimensions", inValue.fontDimensions, size_to_luaval);
    setBoolean(L, "shadowEnabled", inValue.shadowEnabled);
    setRecord(L, "shadowOffset", inValue.shadowOffset, size_to_luaval);
    setNumber(L, "shadowBlur", inValue.shadowBlur);
    setNumber(L, "shadowOpacity", inValue.shadowOpacity);
    setBoolean(L, "strokeEnabled", inValue.strokeEnabled);
    setRecord(L, "strokeColor", inValue.strokeColor, color3b_to_luaval);
    setNumber(L, "strokeSize", inValue.strokeSize);
}

void vec2_array_to_luaval(lua_State* L, const kite::Vec2* points, int count)
{
    if (!L)
        return;
    lua_newtable(L);
    // Tested after the table is pushed, so null points still leave one value on the stack.
    if (!points)
        return;
    for (int i = 0; i < count; ++i) {
        // Lua arrays start at 1, so points[0] lands at key 1 and points[count - 1] at key count.
        lua_pushnumber(L, i + 1);
        vec2_to_luaval(L, points[i]);
        lua_rawset(L, -3);
    }
}

void mat4_to_luaval(lua_State* L, const kite::Mat4& mat)
{
    if (!L)
        return;
    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        // Keys are shifted by one from the storage index: m[0] is at key 1 and m[12] at key 13.
        lua_pushnumber(L, i + 1);
        lua_pushnumber(L, mat.m[i]);
        lua_rawset(L, -3);
    }
}

void ktvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue)
{
    // The explicit temporary selects the && overload; passing inValue itself would call this same
    // function again without end. The copy lives until that call returns, and testing L first
    // spares making it for nothing.
    if (L)
        ktvector_std_string_to_luaval(L, std::vector<std::string>(inValue));
}

void ktvector_std_string_to_luaval(lua_State* L, std::vector<std::string>&& inValue)
{
    if (!L)
        return;
    lua_newtable(L);
    int index = 1;
    for (const auto& text : inValue) {
        // Every string takes an index, empty ones included, so n strings fill keys 1 to n.
        lua_pushnumber(L, index++);
        lua_pushstring(L, text.c_str());
        lua_rawset(L, -3);
    }
}

void ktvalue_to_luaval(lua_State* L, const kite::Value& inValue)
{
    if (L)
        ktvalue_to_luaval(L, kite::Value(inValue));
}

void ktvalue_to_luaval(lua_State* L, kite::Value&& inValue)
{
    if (!L)
        return;
    ValueTreePusher pusher(L);
    // At depth 0 a container is refused only when the Lua stack cannot grow; it then becomes nil,
    // like a value of kind none or byte.
    if (!pusher.pushValue(inValue, 0))
        lua_pushnil(L);
}

void ktvaluevector_to_luaval(lua_State* L, const kite::ValueVector& inValue)
{
    if (L)
        ktvaluevector_to_luaval(L, kite::ValueVector(inValue));
}

void ktvaluevector_to_luaval(lua_State* L, kite::ValueVector&& inValue)
{
    if (!L)
        return;
    // The root skips enter, so a table is pushed even for an empty vector. The unnamed pusher is
    // destroyed at the end of this statement, which is when a depth message is logged.
    ValueTreePusher(L).pushVector(inValue, 0);
}

void ktvaluemap_to_luaval(lua_State* L, const kite::ValueMap& inValue)
{
    if (L)
        ktvaluemap_to_luaval(L, kite::ValueMap(inValue));
}

void ktvaluemap_to_luaval(lua_State* L, kite::ValueMap&& inValue)
{
    if (!L)
        return;
    // Entries are stored in the map's iteration order, but the order in which a script later meets
    // them with pairs is up to Lua.
    ValueTreePusher(L).pushMap(inValue, 0);
}

void ktvaluemapintkey_to_luaval(lua_State* L, const kite::ValueMapIntKey& inValue)
{
    if (L)
        ktvaluemapintkey_to_luaval(L, kite::ValueMapIntKey(inValue));
}

void ktvaluemapintkey_to_luaval(lua_State* L, kite::ValueMapIntKey&& inValue)
{
    if (!L)
        return;
    // Integer keys below the root take the same path through pushValue, so nested maps of this
    // kind get text keys as well.
    ValueTreePusher(L).pushIntKeyMap(inValue, 0);
}

// An explicit instantiation emits the template's code for T in this translation unit, so that
// other units can link to it.
#define KITE_LUA_DEFINE_PUSH(T) template void object_to_luaval<T>(lua_State*, const char*, T*);
// Reopens namespace kite at each use, because an explicit instantiation with an unqualified name
// has to stand in the template's own namespace.
#define KITE_LUA_DEFINE_TYPE_NAME(T)                         \
    namespace kite {                                         \
    template std::string getLuaTypeName<T>(T*, const char*); \
    }
#define KITE_LUA_DEFINE_READ(T) template bool luaval_to_object<T>(lua_State*, int, const char*, T**);
// Each list macro applies the macro it is given to its classes. The plain classes go through
// twice, for the push and for the type name; for the Ref classes the type name is instantiated
// once, for kite::Ref itself.
KITE_LUA_PUSHED_REF_CLASSES(KITE_LUA_DEFINE_PUSH)
KITE_LUA_PUSHED_PLAIN_CLASSES(KITE_LUA_DEFINE_PUSH)
KITE_LUA_PUSHED_PLAIN_CLASSES(KITE_LUA_DEFINE_TYPE_NAME)
KITE_LUA_DEFINE_TYPE_NAME(kite::Ref)
KITE_LUA_READ_CLASSES(KITE_LUA_DEFINE_READ)
template void ktvector_to_luaval<kite::Node>(lua_State*, const kite::Vector<kite::Node*>&);
// Node vectors are instantiated in both directions, FiniteTimeAction vectors only for reading from
// Lua.
template bool luaval_to_ktvector<kite::Node>(lua_State*, int, kite::Vector<kite::Node*>*, const char*);
template bool luaval_to_ktvector<kite::FiniteTimeAction>(lua_State*, int, kite::Vector<kite::FiniteTimeAction*>*,
                                                         const char*);
