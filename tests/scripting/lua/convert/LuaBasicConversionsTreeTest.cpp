/*
 * Checks conversions of nested Lua tables into trees of Value, and of option tables into font
 * definitions and TrueType configurations. Native results are turned into one line of text and
 * compared with the expected line, so a row covers a whole tree or structure at once. Outputs
 * start with an old entry or with sentinel fields, which shows whether a conversion adds,
 * overwrites or leaves things alone. The later tests look at lifetime: glyph texts have to stay
 * readable after the script's strings and even the Lua state are gone, with one address per text
 * across threads.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/scripting/lua/convert/LuaBasicConversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace {

// Integers beyond nine digits would be rounded here, 2147483647 to 2.14748365e+09, so the
// describers below print font sizes with std::to_string instead.
std::string luaBasicConversionsTreeFmt(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A Value tree as text: doubles as numbers, strings quoted, vectors in
// brackets, maps in braces with their keys sorted.
std::string describe(const Value& value);

// Serves both string and integer keys. The key type decides at compile time which branch exists,
// as std::to_string would not compile for a string key.
template <typename Map>
std::string describeMap(const Map& map)
{
    std::vector<std::string> entries;
    for (const auto& entry : map) {
        std::string key;
        if constexpr (std::is_same<typename Map::key_type, int>::value)
            key = std::to_string(entry.first);
        else
            key = entry.first;
        entries.push_back(key + "=" + describe(entry.second));
    }
    // Sorting makes the text independent of the map's own order. It compares text, not numbers, so
    // 12=1 comes before 3=3 and negative keys come first; expected strings must follow that.
    std::sort(entries.begin(), entries.end());
    std::string text = "{";
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i ? " " : "") + entries[i];
    return text + "}";
}

std::string describeVector(const ValueVector& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? " " : "") + describe(values[i]);
    return text + "]";
}

// Calls itself through the vector and map helpers, one level of nesting at a time. A kind without
// a case prints its number, so a Lua number stored as anything but a double shows up as a
// mismatch.
std::string describe(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::DOUBLE:
        return luaBasicConversionsTreeFmt(value.asDouble());
    case Value::Type::STRING:
        return "'" + value.asString() + "'";
    case Value::Type::BOOLEAN:
        return value.asBool() ? "true" : "false";
    case Value::Type::VECTOR:
        return describeVector(value.asValueVector());
    case Value::Type::MAP:
        return describeMap(value.asValueMap());
    default:
        return "<kind " + std::to_string(static_cast<int>(value.getType())) + ">";
    }
}

class LuaBasicConversionsTree : public ::testing::Test
{
protected:
    lua_State* L() { return lua.state(); }

    // Takes a single expression; the ASSERT macros need this to be void and return from here
    // alone. A pcall failure prints the message Lua left on top.
    void push(const std::string& expression)
    {
        std::string code = "return " + expression;
        ASSERT_EQ(luaL_loadstring(L(), code.c_str()), 0) << expression;
        ASSERT_EQ(lua_pcall(L(), 0, 1, 0), 0) << lua_tostring(L(), -1);
    }

    test::LuaTestHarness lua;
};

// The ok flag is kept apart from the tree because {} and a refused value leave the same contents.
struct TreeCase
{
    const char* lua; // an expression; a chunk's result where it starts with "do"
    bool ok;
    const char* tree;
};

// Cyclic tables are built by a chunk: "local t = {} t[1] = t return t".
void pushCase(lua_State* L, const char* lua)
{
    // A leading "local " marks a whole chunk that has its own return; other text is taken as an
    // expression and gets one. A chunk beginning in another way would be read as an expression.
    std::string code = std::strncmp(lua, "local ", 6) == 0 ? lua : std::string("return ") + lua;
    ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua;
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
}

// Each conversion starts from an output holding one entry: they add, never
// clear, and a failure leaves the output as it was.
TEST_F(LuaBasicConversionsTree, ValueVectors)
{
    // A table with elements from 1 becomes a vector, a keyed one a map, and an empty inner one
    // prints as a map. At the top the target is always a vector, so {x = 1} adds nothing yet
    // succeeds. Functions are dropped without failing. The string '5' and the number 5 keep their
    // kinds. In {x, x, {x}} the same table appears three times without containing itself, so it
    // must not be taken for a cycle. The 100000 levels could exhaust a stack if they were followed
    // to the end.
    const TreeCase cases[] = {
        {"{1, 'a', true, {2}, {k = 1}, print}", true, "['old' 1 'a' true [2] {k=1}]"},
        {"{}", true, "['old']"},
        {"{{}}", true, "['old' {}]"},
        {"{'5', 5, 2.5}", true, "['old' '5' 5 2.5]"},
        {"{x = 1}", true, "['old']"},
        {"{'a\\0b'}", true, "['old' 'a\\0b']"},
        {"{{1, {2, {3}}}, {a = {b = {c = 'd'}}}}", true, "['old' [1 [2 [3]]] {a={b={c='d'}}}]"},
        // a shared table that is no cycle converts at each place
        {"local x = {1} return {x, x, {x}}", true, "['old' [1] [1] [[1]]]"},
        // cycles and hostile nesting fail and add nothing
        {"local t = {} t[1] = t return t", false, "['old']"},
        {"local t = {1} t[2] = {t} return t", false, "['old']"},
        {"local t = {k = 1} t.self = t return {t}", false, "['old']"},
        {"local t = {} for i = 1, 200 do t = {t} end return t", false, "['old']"},
        {"local t = {} for i = 1, 100000 do t = {t} end return t", false, "['old']"},
        {"local t = {} for i = 1, 100 do t = {t} end return {}", true, "['old']"},
        {"'abc'", false, "['old']"},
        {"3", false, "['old']"},
        {"nil", false, "['old']"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.lua);
        lua_settop(L(), 0);
        pushCase(L(), c.lua);
        ValueVector out = {Value("old")};
        EXPECT_EQ(luaval_to_ktvaluevector(L(), 1, &out, "kt.Test:tree"), c.ok);
        // Expected texts are C strings, which a real zero would cut short, so they hold a
        // backslash and a 0. The loop ends because the byte put in no longer matches the search.
        std::string expected = c.tree;
        // "\\0" in a case stands for a zero byte
        for (size_t at; (at = expected.find("\\0")) != std::string::npos;)
            expected.replace(at, 2, std::string(1, '\0'));
        // On failure this proves that elements converted before the bad one were not added: {1,
        // {t}} with a cycle must not leave the 1 behind.
        EXPECT_EQ(describeVector(out), expected);
        EXPECT_EQ(lua_gettop(L()), 1);
    }
}

TEST_F(LuaBasicConversionsTree, NestingUpToTheLimitConverts)
{
    // The innermost table holds the leaf and 120 more are wrapped round it, 121 in all. The
    // function call makes the loop usable as an expression.
    push("(function() local t = {'leaf'} for i = 1, 120 do t = {t} end return t end)()");
    ValueVector out;
    // Must stop the test on failure, since the next line takes the address of the first element.
    ASSERT_TRUE(luaval_to_ktvaluevector(L(), 1, &out));
    const Value* level = &out[0];
    // Starts at 1 for the argument table, which is the output vector itself. The 120 vectors
    // inside add one each, giving 121.
    int depth = 1;
    while (level->getType() == Value::Type::VECTOR) {
        level = &level->asValueVector()[0];
        ++depth;
    }
    EXPECT_EQ(depth, 121); // the leaf sits below 121 tables
    EXPECT_EQ(level->asString(), "leaf");
}

TEST_F(LuaBasicConversionsTree, ValueMaps)
{
    // Keys that are booleans or tables are skipped, and so are values that are functions or
    // threads. A key already in the output is replaced, as old = 'new' shows. [1] = nil stores
    // nothing in Lua, so that inner table has just z and becomes a map. lua_tolstring turns a
    // number key into text in place, which would confuse lua_next, so mixed and fractional keys
    // check that the traversal still reaches all entries.
    const TreeCase cases[] = {
        // a number key is taken by its text and the traversal goes on from it
        {"{[1] = 'x', b = 2}", true, "{1='x' b=2 old='kept'}"},
        {"{[2.5] = 1, [-3] = 2, [1e20] = 3}", true, "{-3=2 1e+20=3 2.5=1 old='kept'}"},
        {"{[true] = 1, c = print, d = coroutine.create(print)}", true, "{old='kept'}"},
        {"{old = 'new', list = {1, 2}, map = {[1] = nil, z = false}}", true,
         "{list=[1 2] map={z=false} old='new'}"},
        {"{[{}] = 1, n = '7'}", true, "{n='7' old='kept'}"},
        {"local t = {} t.self = t return t", false, "{old='kept'}"},
        {"local t = {} t.a = {b = {t}} return t", false, "{old='kept'}"},
        {"local t = {} for i = 1, 1000 do t = {k = t} end return t", false, "{old='kept'}"},
        {"true", false, "{old='kept'}"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.lua);
        lua_settop(L(), 0);
        pushCase(L(), c.lua);
        ValueMap out = {{"old", Value("kept")}};
        EXPECT_EQ(luaval_to_ktvaluemap(L(), 1, &out, "kt.Test:tree"), c.ok);
        // For a cycle this shows that the entries gathered before it was found were kept out of
        // the caller's map.
        EXPECT_EQ(describeMap(out), c.tree);
        EXPECT_EQ(lua_gettop(L()), 1);
    }
}

TEST_F(LuaBasicConversionsTree, KeysThatShareATextShareOneEntry)
{
    // The number 1 and the string '1' are two keys in Lua but have the same text, so they meet in
    // one entry.
    push("{[1] = 'number', ['1'] = 'string'}");
    ValueMap out;
    ASSERT_TRUE(luaval_to_ktvaluemap(L(), 1, &out));
    ASSERT_EQ(out.size(), 1u);
    std::string winner = out.at("1").asString();
    // Lua doesn't define the order of a traversal, so either value may be written last and both
    // are accepted.
    EXPECT_TRUE(winner == "number" || winner == "string") << winner;
}

TEST_F(LuaBasicConversionsTree, IntegerKeyedMaps)
{
    // Keys go through their text and the leading integer counts: blanks and a sign are allowed,
    // '12abc' gives 12, 3.7 gives 3, and abc has no digits and gives 0. 1e20 has the text 1e+20,
    // so it ends as 1 rather than as a large number. Values beyond 32 bits stop at the nearest
    // limit, 99999999999 at 2147483647. The starting key -1 is an ordinary key and can be
    // replaced.
    const TreeCase cases[] = {
        {"{[5] = 'x', ['7'] = true}", true, "{-1='old' 5='x' 7=true}"},
        {"{['12abc'] = 1, [3.7] = 3, [-2] = 4, ['  +8'] = 5, ['\\t-9x'] = 6}", true,
         "{-1='old' -2=4 -9=6 12=1 3=3 8=5}"},
        {"{abc = 'zero'}", true, "{-1='old' 0='zero'}"},
        {"{['99999999999'] = 1, ['-99999999999'] = 2}", true,
         "{-1='old' -2147483648=2 2147483647=1}"},
        {"{[-1] = 'new'}", true, "{-1='new'}"},
        {"{[1e20] = 'exp'}", true, "{-1='old' 1='exp'}"},
        {"local t = {} t[1] = {t} return t", false, "{-1='old'}"},
        {"'5'", false, "{-1='old'}"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.lua);
        lua_settop(L(), 0);
        pushCase(L(), c.lua);
        ValueMapIntKey out = {{-1, Value("old")}};
        EXPECT_EQ(luaval_to_ktvaluemapintkey(L(), 1, &out, "kt.Test:tree"), c.ok);
        EXPECT_EQ(describeMap(out), c.tree);
        EXPECT_EQ(lua_gettop(L()), 1);
    }
}

// The arguments after the object a binding was called on.
TEST_F(LuaBasicConversionsTree, TrailingArguments)
{
    struct Case
    {
        const char* arguments;
        int count;
        bool ok;
        const char* tree;
    };
    // The count leaves out the object at position 1, so 2 covers positions 2 and 3. Nil and print
    // add nothing but use up a place, which is why 4 is needed to reach the table in the second
    // row. A count above what was passed is cut to the stack; with INT_MAX, adding a position
    // would overflow an int. Zero and negative counts fail.
    const Case cases[] = {
        {"1, '2', {3}", 3, true, "['old' 1 '2' [3]]"},
        {"1, nil, print, {k = true}", 4, true, "['old' 1 {k=true}]"},
        {"1, '2', {3}", 2, true, "['old' 1 '2']"},
        {"1", 5, true, "['old' 1]"},
        {"1", INT_MAX, true, "['old' 1]"},
        {"1", 0, false, "['old']"},
        {"1", -1, false, "['old']"},
        {"1, (function() local t = {} t[1] = t return t end)()", 2, false, "['old']"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        lua_settop(L(), 0);
        // 'self' takes position 1, and its absence from the expected trees shows that reading
        // starts at 2.
        std::string code = std::string("return 'self', ") + c.arguments;
        ASSERT_EQ(luaL_loadstring(L(), code.c_str()), 0);
        // LUA_MULTRET keeps all the results, including nils, so the stack looks as it does inside
        // a binding.
        ASSERT_EQ(lua_pcall(L(), 0, LUA_MULTRET, 0), 0);
        int top = lua_gettop(L());
        ValueVector out = {Value("old")};
        EXPECT_EQ(luavals_variadic_to_ktvaluevector(L(), c.count, &out), c.ok);
        EXPECT_EQ(describeVector(out), c.tree);
        EXPECT_EQ(lua_gettop(L()), top);
    }
    ValueVector out;
    // A count of 1 and an empty vector are otherwise valid, so the null argument is what makes
    // these calls fail.
    EXPECT_FALSE(luavals_variadic_to_ktvaluevector(nullptr, 1, &out));
    EXPECT_FALSE(luavals_variadic_to_ktvaluevector(L(), 1, nullptr));
}

// An error raised by a script's __index while a tree is half built reaches the
// script; the values built so far are freed (the sanitizer build checks).
int convertTree(lua_State* L)
{
    ValueVector out;
    // The flag is pushed first and the size second. When __index raises an error, neither push is
    // reached and control goes straight to the script's pcall.
    lua_pushboolean(L, luaval_to_ktvaluevector(L, 1, &out, "kt.Test:convertTree"));
    lua_pushinteger(L, static_cast<lua_Integer>(out.size()));
    return 2;
}

TEST_F(LuaBasicConversionsTree, ErrorsOfScriptMetamethodsReachTheScript)
{
    lua_register(L(), "convertTree", convertTree);
    // The error comes from the third element, when 'a' and the vector {1, 2} have been built, so
    // there is something to free. Level 0 keeps the message as plain "probe".
    EXPECT_EQ(lua.eval("select(2, pcall(convertTree, {'a', {1, 2}, "
                       "setmetatable({}, {__index = function() error('probe', 0) end})}))"),
              "probe");
    // The same shape without an error: the size counts top-level values, 'a' and the table
    // answered by __index, hence 2.
    EXPECT_EQ(lua.eval("select(2, convertTree({'a', setmetatable({}, {__index = function(t, k) "
                       "return k == 1 and 'one' or nil end})}))"),
              "2");
}

// Rows for both the font definition and the TrueType tests. There is no success flag, as the tests
// derive it from whether the expected text is the untouched one.
struct FontCase
{
    const char* lua;
    const char* expected;
};

// The definition's fields as text; the caller's definition starts with 9s
// and flags on, so the fields left unchanged show.
std::string describeFont(const FontDefinition& f)
{
    auto color = [](const Color3B& c) { return luaBasicConversionsTreeFmt(c.r) + "," + luaBasicConversionsTreeFmt(c.g) + "," + luaBasicConversionsTreeFmt(c.b); };
    auto size = [](const Size& s) { return luaBasicConversionsTreeFmt(s.width) + "x" + luaBasicConversionsTreeFmt(s.height); };
    // The two numbers after alpha are fontAlpha and strokeAlpha. They are 9 in all expected rows,
    // so the conversion is required to leave them alone.
    return "'" + f.fontName + "' " + std::to_string(f.fontSize) + " " + std::to_string(static_cast<int>(f.fontAlignmentH)) + " " + std::to_string(static_cast<int>(f.fontAlignmentV)) + " fill " + color(f.fontFillColor) + " box " + size(f.fontDimensions) + " shadow " + (f.shadowEnabled ? "on " : "off ") + size(f.shadowOffset) + " " + luaBasicConversionsTreeFmt(f.shadowBlur) + " " + luaBasicConversionsTreeFmt(f.shadowOpacity) + " stroke " + (f.strokeEnabled ? "on " : "off ") + color(f.strokeColor) + " " + luaBasicConversionsTreeFmt(f.strokeSize) + " alpha " + luaBasicConversionsTreeFmt(f.fontAlpha) + " " + luaBasicConversionsTreeFmt(f.strokeAlpha);
}

// The values are chosen to differ from the conversion's defaults: 9 is no default size or
// alignment, and the flags start on because an empty table must turn them off.
FontDefinition sentinelFont()
{
    FontDefinition f;
    f.fontName = "old";
    f.fontSize = 9;
    f.fontAlignmentH = static_cast<TextHAlignment>(9);
    f.fontAlignmentV = static_cast<TextVAlignment>(9);
    f.fontDimensions = Size(9, 9);
    f.fontFillColor = Color3B(9, 9, 9);
    f.fontAlpha = 9;
    f.shadowEnabled = true;
    f.shadowOffset = Size(9, 9);
    f.shadowBlur = 9;
    f.shadowOpacity = 9;
    f.strokeEnabled = true;
    f.strokeColor = Color3B(9, 9, 9);
    f.strokeAlpha = 9;
    f.strokeSize = 9;
    return f;
}

TEST_F(LuaBasicConversionsTree, FontDefinitions)
{
    const char* untouched = "'old' 9 9 9 fill 9,9,9 box 9x9 shadow on 9x9 9 9 stroke on 9,9,9 9 alpha 9 9";
    // An empty table resets name, size, alignments, fill and both flags, but the box stays 9x9
    // unless a table is given. shadowEnabled = true brings in 5x5, 1 and 1 for missing shadow
    // keys; with false or 1, missing keys keep their 9s. An offset of {width = 2} is a valid size
    // whose height is 0, hence 2x0. A stroke that is on falls back to 0,0,255 and size 1, also
    // when strokeColor is no table, while {r = 300} wraps to 44. fontSize = 2^40 saturates to
    // 2147483647.
    const FontCase cases[] = {
        {"{}", "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{shadowEnabled = true}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow on 5x5 1 1 stroke off 9,9,9 9 alpha 9 9"},
        {"{shadowEnabled = true, shadowOffset = {width = 2}, shadowBlur = '3', shadowOpacity = 0.5}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow on 2x0 3 0.5 stroke off 9,9,9 9 alpha 9 9"},
        // the shadow keys are read whenever the flag is given, even false or not a boolean
        {"{shadowEnabled = false, shadowBlur = 3}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 3 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{shadowEnabled = 1, shadowOffset = 4, shadowOpacity = 2}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 2 stroke off 9,9,9 9 alpha 9 9"},
        {"{shadowBlur = 3}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        // the stroke keys only when the stroke is turned on
        {"{strokeEnabled = false, strokeSize = 4}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{strokeEnabled = 1, strokeSize = 4}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{strokeEnabled = true}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke on 0,0,255 1 alpha 9 9"},
        {"{strokeEnabled = true, strokeColor = {r = 300}, strokeSize = 2.5}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke on 44,0,0 2.5 alpha 9 9"},
        {"{strokeEnabled = true, strokeColor = 'red'}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke on 0,0,255 1 alpha 9 9"},
        // names, sizes, alignments, fill and box
        {"{fontName = 12, fontSize = '20', fontAlignmentH = 2, fontAlignmentV = 1.9}",
         "'12' 20 2 1 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{fontName = true, fontSize = 2^40}",
         "'Arial' 2147483647 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{fontName = 'a\\0b', fontSize = 0/0, fontAlignmentH = -1e10}",
         "'a\\0b' 0 -2147483648 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{fontFillColor = 5, fontDimensions = 3}",
         "'Arial' 32 0 0 fill 255,255,255 box 9x9 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"{fontFillColor = {r = 1, g = 2, b = 3}, fontDimensions = {width = 10, height = 20}}",
         "'Arial' 32 0 0 fill 1,2,3 box 10x20 shadow off 9x9 9 9 stroke off 9,9,9 9 alpha 9 9"},
        {"'Arial'", untouched},
        {"32", untouched},
        {"nil", untouched},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.lua);
        lua_settop(L(), 0);
        push(c.lua);
        FontDefinition font = sentinelFont();
        bool ok = luaval_to_fontdefinition(L(), 1, &font, "kt.Test:font");
        // The row with an embedded zero needs the same replacement as the vector test, since
        // describeFont copies fontName with its full length.
        std::string expected = c.expected;
        for (size_t at; (at = expected.find("\\0")) != std::string::npos;)
            expected.replace(at, 2, std::string(1, '\0'));
        // This compares contents, not pointers, because one side is a std::string. Rows that
        // aren't tables must both fail and change nothing.
        EXPECT_EQ(ok, expected != untouched);
        EXPECT_EQ(describeFont(font), expected);
        EXPECT_EQ(lua_gettop(L()), 1);
    }
}

std::string describeTTF(const _ttfConfig& c)
{
    // Null custom glyphs print as none and an empty text as '', which keeps the two apart. The
    // check also guards the std::string constructor, which must not get a null pointer.
    return "'" + c.fontFilePath + "' " + std::to_string(c.fontSize) + " " + std::to_string(static_cast<int>(c.glyphs)) + " " + (c.customGlyphs ? "'" + std::string(c.customGlyphs) + "'" : "none") + " " + (c.distanceFieldEnabled ? "df" : "nodf") + " " + std::to_string(c.outlineSize);
}

TEST_F(LuaBasicConversionsTree, TrueTypeConfigurations)
{
    // Unlike a font definition's size, these numbers wrap: 2^32 + 5 keeps its low 32 bits, 5, and
    // 3e9 becomes 3000000000 - 4294967296 = -1294967296. NaN and 1e30 are both expected as 0. A
    // missing or non-numeric glyphs gives 1, while an explicit 0 stays 0. The distance field needs
    // a real true; 1 and 'true' leave it off. customGlyphs becomes an empty text, not null, when
    // it is missing or a boolean.
    const FontCase cases[] = {
        {"{}", "'' 0 1 '' nodf 0"},
        {"{fontFilePath = 'a.ttf', fontSize = 24.9, glyphs = 3, customGlyphs = 'abc', distanceFieldEnabled = true, "
         "outlineSize = 2}",
         "'a.ttf' 24 3 'abc' df 2"},
        {"{distanceFieldEnabled = 1}", "'' 0 1 '' nodf 0"},
        {"{distanceFieldEnabled = 'true'}", "'' 0 1 '' nodf 0"},
        {"{fontFilePath = 7, customGlyphs = 12}", "'7' 0 1 '12' nodf 0"},
        {"{fontFilePath = {}, customGlyphs = true}", "'' 0 1 '' nodf 0"},
        {"{fontSize = '16', glyphs = 'x', outlineSize = -2.5}", "'' 16 1 '' nodf -2"},
        {"{glyphs = 0}", "'' 0 0 '' nodf 0"},
        // sizes are kept in 32 bits of the 64-bit integer
        {"{fontSize = 2^32 + 5, outlineSize = 3e9}", "'' 5 1 '' nodf -1294967296"},
        {"{fontSize = 0/0, outlineSize = 1e30}", "'' 0 1 '' nodf 0"},
        {"'a.ttf'", "'old.ttf' 9 2 none df 9"},
        {"nil", "'old.ttf' 9 2 none df 9"},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.lua);
        lua_settop(L(), 0);
        push(c.lua);
        // Each starting field differs from what an empty table produces, null glyphs included, so
        // a table has to overwrite all six and a refused value none.
        _ttfConfig config("old.ttf", 9, GlyphCollection::ASCII, nullptr, true, 9);
        bool ok = luaval_to_ttfconfig(L(), 1, &config, "kt.Test:ttf");
        // The prefix is nine characters long with its quotes. Only rows expected to stay untouched
        // begin with it, so it stands for failure.
        EXPECT_EQ(ok, std::strncmp(c.expected, "'old.ttf'", 9) != 0);
        EXPECT_EQ(describeTTF(config), c.expected);
        EXPECT_EQ(lua_gettop(L()), 1);
    }
}

// A label keeps its configuration past the call: the custom glyph text must
// outlive the script's string, one kept copy per distinct text.
TEST_F(LuaBasicConversionsTree, CustomGlyphTextsOutliveTheScriptsStrings)
{
    // Popping the table drops the last reference this code holds to it, so the returned pointer
    // has to be good without Lua's help. EXPECT is used because ASSERT can't appear in a lambda
    // that returns a value.
    auto convert = [this](const char* expression) {
        push(expression);
        _ttfConfig config;
        EXPECT_TRUE(luaval_to_ttfconfig(L(), -1, &config));
        lua_pop(L(), 1);
        return config.customGlyphs;
    };
    const char* first = convert("{customGlyphs = string.rep('xy', 50)}");
    // Gives the same 100 characters as the first by another route, while the third text has equal
    // length and letters but another order.
    const char* again = convert("{customGlyphs = 'xy' .. string.rep('xy', 49)}");
    const char* other = convert("{customGlyphs = string.rep('yx', 50)}");
    // Full collections let Lua free the popped strings, so a pointer into its memory would no
    // longer hold the text read below.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    // For const char* these macros compare addresses, which is the point here: equal texts share
    // one copy and different texts don't.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += "xy";
    EXPECT_EQ(std::string(first), expected);
}

// Worker threads convert in their own states at the same time as others: the
// kept texts are shared, one copy per text across every state.
TEST(LuaBasicConversionsThreads, CustomGlyphTextsAreSharedAcrossStates)
{
    const int threadCount = 4;
    // Sized before the threads start, so the vector never moves and each thread writes an element
    // of its own.
    std::vector<const char*> shared(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([t, &shared] {
            // A state of its own per thread, with no libraries opened, so the chunks use just
            // table constructors and a global.
            lua_State* L = luaL_newstate();
            // The 300 texts are distinct in each thread, such as 'thread2-17', so new copies are
            // being added from several threads at once.
            for (int i = 0; i < 300; ++i) {
                std::string code = "return {customGlyphs = 'thread" + std::to_string(t) + "-" + std::to_string(i) + "'}";
                luaL_loadstring(L, code.c_str());
                lua_pcall(L, 0, 1, 0);
                _ttfConfig config;
                luaval_to_ttfconfig(L, 1, &config);
                lua_settop(L, 0);
            }
            // The text goes in through a global, so the four states hold separate Lua strings with
            // the same contents.
            lua_pushstring(L, "shared by all");
            lua_setfield(L, LUA_GLOBALSINDEX, "text");
            luaL_loadstring(L, "return {customGlyphs = text}");
            lua_pcall(L, 0, 1, 0);
            _ttfConfig config;
            luaval_to_ttfconfig(L, 1, &config);
            shared[t] = config.customGlyphs;
            // Closing the state frees its strings. The pointer saved just before is read after the
            // join, so it must not point into that state.
            lua_close(L);
        });
    }
    // All threads must end before the pointers are read, both for their values to be complete and
    // because destroying a joinable thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t) {
        // Four null pointers would pass the equality check, so null is ruled out first.
        ASSERT_NE(shared[t], nullptr);
        EXPECT_EQ(shared[t], shared[0]);
    }
    EXPECT_STREQ(shared[0], "shared by all");
}

TEST_F(LuaBasicConversionsTree, NullStateOrOutputFails)
{
    // An empty table is accepted by all five conversions, so the failures below are due to the
    // null arguments or the position.
    push("{}");
    ValueVector vector;
    ValueMap map;
    ValueMapIntKey intMap;
    FontDefinition font;
    _ttfConfig config;
    EXPECT_FALSE(luaval_to_ktvaluevector(nullptr, 1, &vector));
    EXPECT_FALSE(luaval_to_ktvaluevector(L(), 1, nullptr));
    EXPECT_FALSE(luaval_to_ktvaluemap(nullptr, 1, &map));
    EXPECT_FALSE(luaval_to_ktvaluemap(L(), 1, nullptr));
    EXPECT_FALSE(luaval_to_ktvaluemapintkey(nullptr, 1, &intMap));
    EXPECT_FALSE(luaval_to_ktvaluemapintkey(L(), 1, nullptr));
    EXPECT_FALSE(luaval_to_fontdefinition(nullptr, 1, &font));
    EXPECT_FALSE(luaval_to_fontdefinition(L(), 1, nullptr));
    EXPECT_FALSE(luaval_to_ttfconfig(nullptr, 1, &config));
    EXPECT_FALSE(luaval_to_ttfconfig(L(), 1, nullptr));
    // positions holding no value
    EXPECT_FALSE(luaval_to_ktvaluemap(L(), 2, &map));
    // With one value on the stack, 0 names no slot and -2 reaches below the bottom; 2, just above,
    // is past the top.
    EXPECT_FALSE(luaval_to_ktvaluemap(L(), 0, &map));
    EXPECT_FALSE(luaval_to_ktvaluemap(L(), -2, &map));
    EXPECT_EQ(lua_gettop(L()), 1);
}

} // namespace
} // namespace kite
