// The font structures and value trees of LuaBasicConversions.h.

#include "kite/scripting/lua/convert/LuaBasicConversions.h"

#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <mutex>
#include <unordered_set>

using namespace kite::luaconv;

namespace {

// Deeper trees are refused: no script data nests this far, and a limit keeps
// hostile nesting from exhausting the native or the Lua stack.
constexpr size_t kMaxTreeDepth = 128;

// Pushes t[key] (metamethods apply); the caller pops it.
void pushField(lua_State* L, int table, const char* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, table);
}

// The text of a string or number on top of the stack (a pushed copy, so
// Lua's in-place conversion of a number harms nothing), else fallback.
std::string topText(lua_State* L, const char* fallback)
{
    if (!lua_isstring(L, -1))
        return fallback;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return std::string(text, length);
}

// A copy of a custom glyph text that lives as long as the process: labels keep
// the pointer after the script's own string may have been collected. One copy
// per distinct text; the table is shared by every Lua state and thread.
const char* keptGlyphText(const std::string& text)
{
    static std::mutex mutex;
    static auto* texts = new std::unordered_set<std::string>(); // never destroyed: pointers outlive exit
    std::lock_guard<std::mutex> lock(mutex);
    return texts->insert(text).first->c_str();
}

// An integer key from its text, read as atoi reads it; saturated at the
// signed 32-bit limits instead of overflowing.
int intKeyFromText(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// Walks one tree of Lua tables. A table met again on its own path (a cycle)
// or nesting past kMaxTreeDepth stops the walk with false; the caller then
// restores the stack top, whatever the walk left on it.
class TreeReader
{
public:
    explicit TreeReader(lua_State* L)
        : _L(L)
    {
    }

    // The Value of the value at an absolute position; *has is false for the
    // kinds that give nothing.
    bool readValue(int index, kite::Value* out, bool* has)
    {
        *has = true;
        switch (lua_type(_L, index)) {
        case LUA_TTABLE: {
            lua_pushinteger(_L, 1);
            lua_gettable(_L, index);
            bool isVector = !lua_isnil(_L, -1);
            lua_pop(_L, 1);
            if (isVector) {
                kite::ValueVector values;
                if (!readVector(index, &values))
                    return false;
                *out = kite::Value(std::move(values));
            } else {
                kite::ValueMap values;
                if (!readMap(index, &values, [](const std::string& key) { return key; }))
                    return false;
                *out = kite::Value(std::move(values));
            }
            return true;
        }
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(_L, index, &length);
            *out = kite::Value(std::string(text, length));
            return true;
        }
        case LUA_TBOOLEAN:
            *out = kite::Value(lua_toboolean(_L, index) != 0);
            return true;
        case LUA_TNUMBER:
            *out = kite::Value(static_cast<double>(lua_tonumber(_L, index)));
            return true;
        default:
            *has = false;
            return true;
        }
    }

    bool readVector(int index, kite::ValueVector* out)
    {
        if (!enter(index))
            return false;
        size_t count = lua_objlen(_L, index);
        for (size_t i = 1; i <= count; ++i) {
            lua_pushinteger(_L, static_cast<lua_Integer>(i));
            lua_gettable(_L, index);
            kite::Value value;
            bool has;
            if (!readValue(lua_gettop(_L), &value, &has))
                return false;
            if (has)
                out->push_back(std::move(value));
            lua_pop(_L, 1);
        }
        leave();
        return true;
    }

    // Every pair whose key is a string or a number; keyOf turns the key's
    // text into the map's key.
    template <typename Map, typename KeyOf>
    bool readMap(int index, Map* out, KeyOf keyOf)
    {
        if (!enter(index))
            return false;
        lua_pushnil(_L);
        while (lua_next(_L, index) != 0) {
            int keyType = lua_type(_L, -2);
            if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
                // The key's text from a copy: the key itself must stay as it
                // is for lua_next to go on from it.
                lua_pushvalue(_L, -2);
                std::string key = topText(_L, "");
                lua_pop(_L, 1);
                kite::Value value;
                bool has;
                if (!readValue(lua_gettop(_L), &value, &has))
                    return false;
                if (has)
                    (*out)[keyOf(key)] = std::move(value);
            }
            lua_pop(_L, 1);
        }
        leave();
        return true;
    }

private:
    bool enter(int index)
    {
        const void* table = lua_topointer(_L, index);
        if (_path.size() >= kMaxTreeDepth || std::find(_path.begin(), _path.end(), table) != _path.end())
            return false;
        // Each level holds a key and a value, plus a copy of the key or a probe.
        if (!lua_checkstack(_L, 4))
            return false;
        _path.push_back(table);
        return true;
    }

    void leave() { _path.pop_back(); }

    lua_State* _L;
    std::vector<const void*> _path;
};

// Moves converted entries into a caller's map, replacing equal keys.
template <typename Map>
void storeInto(Map* out, Map&& values)
{
    if (out->empty()) {
        *out = std::move(values);
        return;
    }
    for (auto& entry : values)
        (*out)[entry.first] = std::move(entry.second);
}

void appendInto(kite::ValueVector* out, kite::ValueVector&& values)
{
    if (out->empty())
        *out = std::move(values);
    else
        out->insert(out->end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
}

bool tableFor(lua_State* L, int lo, const void* out, int* table)
{
    if (!L || !out || !isTableAt(L, lo))
        return false;
    *table = absolutePosition(L, lo);
    return true;
}

} // namespace

// ---- font structures -----------------------------------------------------------

bool luaval_to_fontdefinition(lua_State* L, int lo, kite::FontDefinition* outValue, const char* funcName)
{
    int t;
    if (!tableFor(L, lo, outValue, &t))
        return false;

    outValue->shadowEnabled = false;
    outValue->strokeEnabled = false;
    outValue->fontFillColor = kite::Color3B(255, 255, 255);

    pushField(L, t, "fontName");
    outValue->fontName = topText(L, "Arial");
    lua_pop(L, 1);

    pushField(L, t, "fontSize");
    outValue->fontSize = lua_isnil(L, -1) ? 32 : toInt32Saturated(lua_tonumber(L, -1));
    lua_pop(L, 1);

    pushField(L, t, "fontAlignmentH");
    outValue->fontAlignmentH = static_cast<kite::TextHAlignment>(lua_isnil(L, -1) ? 0 : toInt32Saturated(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    pushField(L, t, "fontAlignmentV");
    outValue->fontAlignmentV = static_cast<kite::TextVAlignment>(lua_isnil(L, -1) ? 0 : toInt32Saturated(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    // A value that is not a table leaves the white fill and the dimensions.
    pushField(L, t, "fontFillColor");
    if (!lua_isnil(L, -1))
        luaval_to_color3b(L, lua_gettop(L), &outValue->fontFillColor, funcName);
    lua_pop(L, 1);

    pushField(L, t, "fontDimensions");
    if (!lua_isnil(L, -1))
        luaval_to_size(L, lua_gettop(L), &outValue->fontDimensions, funcName);
    lua_pop(L, 1);

    // The shadow keys are read whenever "shadowEnabled" is given, true or not.
    pushField(L, t, "shadowEnabled");
    bool shadowGiven = !lua_isnil(L, -1);
    if (shadowGiven) {
        bool enabled = false;
        luaval_to_boolean(L, lua_gettop(L), &enabled, funcName);
        outValue->shadowEnabled = enabled;
        if (enabled) {
            outValue->shadowOffset = kite::Size(5, 5);
            outValue->shadowBlur = 1;
            outValue->shadowOpacity = 1;
        }
    }
    lua_pop(L, 1);
    if (shadowGiven) {
        pushField(L, t, "shadowOffset");
        if (!lua_isnil(L, -1))
            luaval_to_size(L, lua_gettop(L), &outValue->shadowOffset, funcName);
        lua_pop(L, 1);

        pushField(L, t, "shadowBlur");
        if (!lua_isnil(L, -1))
            outValue->shadowBlur = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);

        pushField(L, t, "shadowOpacity");
        if (!lua_isnil(L, -1))
            outValue->shadowOpacity = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }

    // The stroke keys are read only when the stroke is turned on.
    pushField(L, t, "strokeEnabled");
    bool stroke = false;
    if (!lua_isnil(L, -1))
        luaval_to_boolean(L, lua_gettop(L), &stroke, funcName);
    lua_pop(L, 1);
    if (stroke) {
        outValue->strokeEnabled = true;
        outValue->strokeSize = 1;
        outValue->strokeColor = kite::Color3B(0, 0, 255);

        pushField(L, t, "strokeColor");
        if (!lua_isnil(L, -1))
            luaval_to_color3b(L, lua_gettop(L), &outValue->strokeColor, funcName);
        lua_pop(L, 1);

        pushField(L, t, "strokeSize");
        if (!lua_isnil(L, -1))
            outValue->strokeSize = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_ttfconfig(lua_State* L, int lo, kite::_ttfConfig* outValue, const char* funcName)
{
    int t;
    if (!tableFor(L, lo, outValue, &t))
        return false;

    pushField(L, t, "fontFilePath");
    outValue->fontFilePath = topText(L, "");
    lua_pop(L, 1);

    pushField(L, t, "fontSize");
    outValue->fontSize = lua_isnumber(L, -1) ? toInt32Wrapped(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);

    pushField(L, t, "glyphs");
    outValue->glyphs = lua_isnumber(L, -1) ? static_cast<kite::GlyphCollection>(toInt32Wrapped(lua_tonumber(L, -1)))
                                           : kite::GlyphCollection::NEHE;
    lua_pop(L, 1);

    pushField(L, t, "customGlyphs");
    outValue->customGlyphs = lua_isstring(L, -1) ? keptGlyphText(topText(L, "")) : "";
    lua_pop(L, 1);

    pushField(L, t, "distanceFieldEnabled");
    outValue->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);

    pushField(L, t, "outlineSize");
    outValue->outlineSize = lua_isnumber(L, -1) ? toInt32Wrapped(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return true;
}

// ---- value trees ---------------------------------------------------------------

bool luaval_to_ktvaluevector(lua_State* L, int lo, kite::ValueVector* ret, const char* funcName)
{
    int t;
    if (!tableFor(L, lo, ret, &t))
        return false;
    int top = lua_gettop(L);
    kite::ValueVector values;
    bool ok = TreeReader(L).readVector(t, &values);
    lua_settop(L, top);
    if (ok)
        appendInto(ret, std::move(values));
    return ok;
}

bool luaval_to_ktvaluemap(lua_State* L, int lo, kite::ValueMap* ret, const char* funcName)
{
    int t;
    if (!tableFor(L, lo, ret, &t))
        return false;
    int top = lua_gettop(L);
    kite::ValueMap values;
    bool ok = TreeReader(L).readMap(t, &values, [](const std::string& key) { return key; });
    lua_settop(L, top);
    if (ok)
        storeInto(ret, std::move(values));
    return ok;
}

bool luaval_to_ktvaluemapintkey(lua_State* L, int lo, kite::ValueMapIntKey* ret, const char* funcName)
{
    int t;
    if (!tableFor(L, lo, ret, &t))
        return false;
    int top = lua_gettop(L);
    kite::ValueMapIntKey values;
    bool ok = TreeReader(L).readMap(t, &values, intKeyFromText);
    lua_settop(L, top);
    if (ok)
        storeInto(ret, std::move(values));
    return ok;
}

bool luavals_variadic_to_ktvaluevector(lua_State* L, int argc, kite::ValueVector* ret)
{
    if (!L || !ret || argc <= 0)
        return false;
    int top = lua_gettop(L);
    // Positions past the top hold nothing and would give nothing.
    int last = static_cast<int>(std::min<long long>(static_cast<long long>(argc) + 1, top));
    TreeReader reader(L);
    kite::ValueVector values;
    for (int position = 2; position <= last; ++position) {
        kite::Value value;
        bool has;
        if (!reader.readValue(position, &value, &has)) {
            lua_settop(L, top);
            return false;
        }
        if (has)
            values.push_back(std::move(value));
    }
    lua_settop(L, top);
    appendInto(ret, std::move(values));
    return true;
}
