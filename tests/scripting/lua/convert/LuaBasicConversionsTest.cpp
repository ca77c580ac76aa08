/*
 * Runs conversions from Lua stack values to native scalars, records, arrays and vectors and
 * compares the outcome, as text, with rows of expected strings. A row names a conversion, which is
 * looked up in a map of wrappers sharing one signature, so one checking routine serves outputs of
 * different types. A wrapper gives its output a starting value, calls the conversion and prints
 * what it finds; the starting value shows where nothing was written. Conversions into arrays and
 * vectors are called directly, since their results need loops of their own. Stacks are cleared
 * between rows, so positions keep their meaning.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/scripting/lua/convert/LuaBasicConversions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace {

// Nine significant digits are enough to tell any two floats apart, so 0.1 stored as a float prints
// as 0.100000001. A blend factor of 4294967295 would come out as 4.2949673e+09 that way, which is
// why whole numbers take the other format.
std::string fmt(double value)
{
    // Whole numbers in full (blend factors reach 2^32), others as floats need.
    char text[64];
    // The range test has to come first: casting a double beyond the range of long long is
    // undefined, and && stops before the cast. NaN and the infinities fail these comparisons and
    // go to the general format.
    bool whole = value > -1e18 && value < 1e18 && value == static_cast<double>(static_cast<long long>(value));
    std::snprintf(text, sizeof text, whole ? "%.0f" : "%.9g", value);
    return text;
}

// The cast to double lets byte, short and float members share one list, so a colour byte of 44
// prints as 44 and not as a character. At least one number is needed, since no list type can be
// deduced from empty braces.
template <typename... Numbers>
std::string fmtAll(Numbers... numbers)
{
    std::string text;
    for (double value : {static_cast<double>(numbers)...})
        text += (text.empty() ? "" : " ") + fmt(value);
    return text;
}

// A conversion run on the value at a position: "false" or, for records, the
// output after the call ("false " and the output when it failed, so partial
// writes and untouched sentinels show).
using Converter = std::function<std::string(lua_State*, int)>;

// T is deduced from the conversion's output pointer, so the wrapper follows the width under test.
// A function pointer carries no default arguments, hence the explicit name in the call.
template <typename T>
Converter scalar(bool (*convert)(lua_State*, int, T*, const char*))
{
    return [convert](lua_State* L, int lo) {
        T out {};
        if (!convert(L, lo, &out, "kt.Test:scalar"))
            return std::string("false");
        // std::to_string prints a double with six decimals, so 2.5 is expected as 2.500000, while
        // integers print plainly.
        return std::to_string(out);
    };
}

// Callers name T explicitly, which lets a lambda convert to the std::function parameter; T could
// not be deduced from a lambda. The parameters are captured by copy because the returned converter
// outlives this call.
template <typename T>
Converter record(bool (*convert)(lua_State*, int, T*, const char*), T sentinel,
                 std::function<std::string(const T&)> show)
{
    return [=](lua_State* L, int lo) {
        // A fresh copy of the sentinel per run keeps the output of one run from passing for that
        // of the next, as check calls the same converter more than once.
        T out = sentinel;
        bool ok = convert(L, lo, &out, "kt.Test:record");
        return (ok ? "" : "false ") + show(out);
    };
}

// The table is built on first use and lives until the program ends, so references into it stay
// valid. A name with no entry makes at() throw, which fails the test instead of skipping the row.
const std::map<std::string, Converter>& converters()
{
    static const std::map<std::string, Converter> table = {
        {"number", scalar(luaval_to_number)},
        {"int32", scalar(luaval_to_int32)},
        {"uint32", scalar(luaval_to_uint32)},
        {"ushort", scalar(luaval_to_ushort)},
        {"uint16", scalar(luaval_to_uint16)},
        {"long", scalar(luaval_to_long)},
        {"ssize", scalar(luaval_to_ssize)},
        {"ulong", scalar(luaval_to_ulong)},
        {"boolean", [](lua_State* L, int lo) {
             // Starting at true makes the write visible, since nil must turn it to false. The word
             // "converted" separates a successful false from a refused value, which gives a bare
             // "false".
             bool out = true;
             if (!luaval_to_boolean(L, lo, &out))
                 return std::string("false");
             return std::string(out ? "true" : "false") + " converted";
         }},
        {"string", [](lua_State* L, int lo) {
             // A conversion that reported success without writing would print 'untouched'. The
             // quotes make an empty result visible: nil is expected as ''.
             std::string out = "untouched";
             if (!luaval_to_std_string(L, lo, &out))
                 return std::string("false");
             return "'" + out + "'";
         }},
        {"vec2", record<Vec2>(luaval_to_vec2, Vec2(9, 9), [](const Vec2& v) { return fmtAll(v.x, v.y); })},
        {"vec3", record<Vec3>(luaval_to_vec3, Vec3(9, 9, 9), [](const Vec3& v) { return fmtAll(v.x, v.y, v.z); })},
        {"vec4", record<Vec4>(luaval_to_vec4, Vec4(9, 9, 9, 9), [](const Vec4& v) { return fmtAll(v.x, v.y, v.z, v.w); })},
        {"size", record<Size>(luaval_to_size, Size(9, 9), [](const Size& s) { return fmtAll(s.width, s.height); })},
        {"rect", record<Rect>(luaval_to_rect, Rect(9, 9, 9, 9), [](const Rect& r) {
             return fmtAll(r.origin.x, r.origin.y, r.size.width, r.size.height);
         })},
        {"color3b", record<Color3B>(luaval_to_color3b, Color3B(9, 9, 9), [](const Color3B& c) { return fmtAll(c.r, c.g, c.b); })},
        {"color4b", record<Color4B>(luaval_to_color4b, Color4B(9, 9, 9, 9), [](const Color4B& c) { return fmtAll(c.r, c.g, c.b, c.a); })},
        {"color4f", record<Color4F>(luaval_to_color4f, Color4F(9, 9, 9, 9), [](const Color4F& c) { return fmtAll(c.r, c.g, c.b, c.a); })},
        {"quaternion", record<Quaternion>(luaval_to_quaternion, Quaternion(9, 9, 9, 9), [](const Quaternion& q) { return fmtAll(q.x, q.y, q.z, q.w); })},
        {"tex2f", record<Tex2F>(luaval_to_tex2f, Tex2F(9, 9), [](const Tex2F& t) { return fmtAll(t.u, t.v); })},
        {"blendfunc", record<BlendFunc>(luaval_to_blendfunc, BlendFunc {9, 9}, [](const BlendFunc& b) { return fmtAll(b.src, b.dst); })},
        {"material", record<PhysicsMaterial>(luaval_to_physics_material, PhysicsMaterial(9, 9, 9), [](const PhysicsMaterial& m) {
             return fmtAll(m.density, m.restitution, m.friction);
         })},
        {"mat4", record<Mat4>(luaval_to_mat4, Mat4(), [](const Mat4& m) {
             // The matrix starts as Mat4(), which the failing rows expect to print as an identity,
             // not as 9s. Its elements form an array, so they are joined by a loop in storage
             // order instead of by fmtAll.
             std::string text;
             for (float f : m.m)
                 text += (text.empty() ? "" : " ") + fmt(f);
             return text;
         })},
        {"affine", record<AffineTransform>(luaval_to_affinetransform, AffineTransform {9, 9, 9, 9, 9, 9}, [](const AffineTransform& t) {
             // The print order matches the order in which keys are expected to be read. With ty
             // missing, "1 2 3 4 5 9" shows five written fields and one sentinel.
             return fmtAll(t.a, t.b, t.c, t.d, t.tx, t.ty);
         })},
        {"v3f", record<V3F_C4B_T2F>(luaval_to_v3f_c4b_t2f, V3F_C4B_T2F {Vec3(9, 9, 9), Color4B(9, 9, 9, 9), Tex2F(9, 9)}, [](const V3F_C4B_T2F& v) {
             // Bars part the three members, so a conversion that stopped after the first one shows
             // as "1 0 0 | 9 9 9 9 | 9 9".
             return fmtAll(v.vertices.x, v.vertices.y, v.vertices.z) + " | " + fmtAll(v.colors.r, v.colors.g, v.colors.b, v.colors.a) + " | " + fmtAll(v.texCoords.u, v.texCoords.v);
         })},
    };
    return table;
}

// One row of a test table. The expected text carries the whole outcome, success and output
// together, in the form the converters print.
struct ConversionCase
{
    const char* conversion;
    const char* lua; // an expression; "<absent>" for a position above the top
    const char* expected;
};

class LuaBasicConversions : public ::testing::Test
{
protected:
    lua_State* L() { return lua.state(); }

    // Pushes the value of a Lua expression.
    void push(const std::string& expression)
    {
        // The chunk returns the expression's value, and pcall keeps exactly one result.
        // luaL_loadstring stops at a zero byte, so rows write an embedded zero as a Lua escape.
        // The ASSERT macros return from the enclosing function, which must therefore be void; they
        // end push, not the test that called it.
        std::string code = "return " + expression;
        ASSERT_EQ(luaL_loadstring(L(), code.c_str()), 0) << expression;
        ASSERT_EQ(lua_pcall(L(), 0, 1, 0), 0) << lua_tostring(L(), -1);
    }

    // Runs one case at the value's absolute and relative positions (with
    // another value above it for the relative one); both must agree and leave
    // the stack as they found it.
    void check(const ConversionCase& c)
    {
        SCOPED_TRACE(std::string(c.conversion) + " of " + c.lua);
        const Converter& convert = converters().at(c.conversion);
        // Values left by the previous row go first, so the row's own value lands at position 2,
        // above 'below'.
        lua_settop(L(), 0);
        push("'below'");
        if (std::string(c.lua) == "<absent>") {
            // With one value on the stack, 2 lies above the top, -2 reaches below the bottom and 0
            // names no slot. The three must give the same result and push nothing.
            EXPECT_EQ(convert(L(), 2), c.expected);
            EXPECT_EQ(convert(L(), -2), c.expected);
            EXPECT_EQ(convert(L(), 0), c.expected);
            EXPECT_EQ(lua_gettop(L()), 1);
            return;
        }
        push(c.lua);
        EXPECT_EQ(convert(L(), 2), c.expected);
        EXPECT_EQ(lua_gettop(L()), 2);
        // The value is pushed anew because the first run may have changed it: converting the
        // number 12 to a string leaves text in its slot.
        lua_settop(L(), 1);
        push(c.lua);
        push("'above'");
        // The value is at position 2 of 3, so -2 names it. A conversion that pushed something
        // before resolving a relative position would read another slot.
        EXPECT_EQ(convert(L(), -2), c.expected);
        EXPECT_EQ(lua_gettop(L()), 3);
        // The neighbours are compared as well, because a pop too many followed by a push would
        // still leave the right count.
        EXPECT_STREQ(lua_tostring(L(), 1), "below");
        EXPECT_STREQ(lua_tostring(L(), 3), "above");
    }

    test::LuaTestHarness lua;
};

// Out-of-range numbers wrap or saturate exactly as stored scripts expect.
TEST_F(LuaBasicConversions, WidthRules)
{
    // Worked numbers: 70000.7 drops its fraction and 70000 - 65536 leaves 4464; a colour of 300
    // leaves 300 - 256 = 44. 2^40 first saturates to 2147483647, whose low 16 bits are all ones,
    // giving 65535, while -2^40 saturates to -2147483648, whose low bits are zero. So -1 becomes
    // 65535 as ushort but 0 as uint32, which clamps. NaN gives 0 in the integer rows. For floats,
    // 3.4028235e38 still rounds down to the largest float, but 3.4028236e38 is past the halfway
    // point and becomes infinity.
    const ConversionCase cases[] = {
        // signed 32-bit: 2^31 up to 2^31 + 1 gives the top-bit pattern
        {"int32", "2147483648", "-2147483648"},
        {"int32", "2147483648.9", "-2147483648"},
        {"int32", "2147483649", "2147483647"},
        {"int32", "2147483647.9", "2147483647"},
        {"int32", "1e300", "2147483647"},
        {"int32", "math.huge", "2147483647"},
        {"int32", "-2147483648.9", "-2147483648"},
        {"int32", "-1e300", "-2147483648"},
        {"int32", "-3.7", "-3"},
        {"int32", "0/0", "0"},
        {"int32", "'12'", "12"},
        {"int32", "' 0x10 '", "16"},
        // unsigned 32-bit (also blend factors)
        {"uint32", "-1", "0"},
        {"uint32", "-0.5", "0"},
        {"uint32", "4294967295.9", "4294967295"},
        {"uint32", "4294967296", "4294967295"},
        {"uint32", "0/0", "0"},
        {"blendfunc", "{src = -1, dst = 1e10}", "0 4294967295"},
        {"blendfunc", "{src = 0/0, dst = 771.9}", "0 771"},
        // unsigned 16-bit: the low bits of a saturated signed 32-bit number
        {"ushort", "65536", "0"},
        {"ushort", "-1", "65535"},
        {"ushort", "70000.7", "4464"},
        {"ushort", "2^40", "65535"},
        {"ushort", "-2^40", "0"},
        {"ushort", "0/0", "0"},
        {"uint16", "65537", "1"},
        // colour bytes: the same, low 8 bits
        {"color3b", "{r = 256, g = 300, b = -1}", "0 44 255"},
        {"color3b", "{r = 255.9, g = 1e10, b = -1e10}", "255 255 0"},
        {"color3b", "{r = 0/0, g = '7', b = 'x'}", "0 7 0"},
        {"color4b", "{a = 511}", "0 0 0 255"},
        // signed and unsigned 64-bit
        {"long", "2^53", "9007199254740992"},
        {"long", "2^63", "9223372036854775807"},
        {"long", "-1e19", "-9223372036854775808"},
        {"long", "-3.5", "-3"},
        {"long", "0/0", "0"},
        {"ssize", "-2^70", "-9223372036854775808"},
        {"ulong", "-1", "0"},
        {"ulong", "1e19", "10000000000000000000"},
        {"ulong", "2^64", "18446744073709551615"},
        {"ulong", "0/0", "0"},
        // floats: the nearest float, infinity beyond half a step above the largest
        {"vec2", "{x = 0.1, y = 1/3}", "0.100000001 0.333333343"},
        {"vec2", "{x = 3.4028235e38, y = 3.4028236e38}", "3.40282347e+38 inf"},
        {"vec2", "{x = -1e39, y = -3.4028235e38}", "-inf -3.40282347e+38"},
        {"number", "'2.5'", "2.500000"},
        {"number", "-0x10", "-16.000000"},
    };
    for (const ConversionCase& c : cases)
        check(c);
}

TEST_F(LuaBasicConversions, ScalarShapes)
{
    // Nil is refused as a number but accepted as a boolean (false) and as a string (empty). An
    // absent position is refused by all three, so a conversion has to tell nil from no value.
    // Strings count as numbers only if the whole text is one: '12' passes in the width rows, '12x'
    // fails here. Booleans take no numbers or strings.
    const ConversionCase cases[] = {
        {"int32", "nil", "false"},
        {"int32", "<absent>", "false"},
        {"int32", "true", "false"},
        {"int32", "'abc'", "false"},
        {"int32", "{}", "false"},
        {"number", "nil", "false"},
        {"ulong", "'12x'", "false"},
        {"boolean", "nil", "false converted"},
        {"boolean", "true", "true converted"},
        {"boolean", "false", "false converted"},
        {"boolean", "1", "false"},
        {"boolean", "'true'", "false"},
        {"boolean", "<absent>", "false"},
        {"string", "nil", "''"},
        {"string", "12", "'12'"},
        {"string", "2.5", "'2.5'"},
        {"string", "true", "false"},
        {"string", "{}", "false"},
        {"string", "<absent>", "false"},
    };
    for (const ConversionCase& c : cases)
        check(c);
}

TEST_F(LuaBasicConversions, StringsKeepEmbeddedZerosAndNumbersBecomeTheirText)
{
    push("'a\\0b'");
    std::string out;
    ASSERT_TRUE(luaval_to_std_string(L(), -1, &out));
    // The length is given because the plain constructor would stop at the zero and compare with
    // "a" alone.
    EXPECT_EQ(out, std::string("a\0b", 3));

    // As Lua's own conversion does, the slot of a number then holds its text.
    push("12");
    ASSERT_TRUE(luaval_to_std_string(L(), -1, &out));
    EXPECT_EQ(out, "12");
    // The type check pins the change of the slot itself. Code that still needs the number
    // afterwards, such as a key during a table traversal, has to convert a copy.
    EXPECT_EQ(lua_type(L(), -1), LUA_TSTRING);
    EXPECT_EQ(lua_gettop(L()), 2);
}

TEST_F(LuaBasicConversions, Records)
{
    // A 9 in the expected text marks a member that was not written. Simple records need only a
    // table: missing or non-numeric fields become 0, except the alpha of color4b, which defaults
    // to 255, unlike that of color4f. Fields are looked up by name, so {2, 3} gives a size of 0 0,
    // and the lookup honours __index. For the affine transform a key that is present but holds a
    // table counts as 0, while a missing b stops the reading, so c stays 9 even though the script
    // supplied it.
    const ConversionCase cases[] = {
        {"vec2", "{}", "0 0"},
        {"vec2", "{x = '3'}", "3 0"},
        {"vec2", "{x = 'abc', y = {}}", "0 0"},
        {"vec2", "5", "false 9 9"},
        {"vec2", "'x'", "false 9 9"},
        {"vec2", "nil", "false 9 9"},
        {"vec2", "<absent>", "false 9 9"},
        {"vec2", "setmetatable({}, {__index = function(t, k) return k == 'y' and 7 or nil end})", "0 7"},
        {"vec3", "{x = 1, y = 2, z = 3}", "1 2 3"},
        {"vec4", "{w = 4}", "0 0 0 4"},
        {"size", "{width = 2, height = '3'}", "2 3"},
        {"size", "{2, 3}", "0 0"},
        {"rect", "{x = 1, y = 2, width = 3, height = 4}", "1 2 3 4"},
        {"color4b", "{r = 300}", "44 0 0 255"},
        {"color4b", "{a = 0}", "0 0 0 0"},
        {"color4f", "{}", "0 0 0 0"},
        {"color4f", "{r = 0.5, a = 1}", "0.5 0 0 1"},
        {"quaternion", "{}", "0 0 0 0"},
        {"tex2f", "{u = 0.5, v = 1}", "0.5 1"},
        {"blendfunc", "{src = 1, dst = 771}", "1 771"},
        {"material", "{density = 1, restitution = 0.5, friction = 0.25}", "1 0.5 0.25"},
        {"material", "true", "false 9 9 9"},
        // the matrix: exactly 16 elements, in storage order
        {"mat4", "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}", "false 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {"mat4", "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17}", "false 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {"mat4", "{1,2,'x',4,5,6,7,8,9,10,11,12,13,14,15,'16'}", "1 2 0 4 5 6 7 8 9 10 11 12 13 14 15 16"},
        {"mat4", "{x = 1}", "false 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        // the affine transform: every key required; fields before a missing one are written
        {"affine", "{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}", "1 2 3 4 5 6"},
        {"affine", "{a = 1, b = 2, c = 3, d = 4, tx = 5}", "false 1 2 3 4 5 9"},
        {"affine", "{a = 1, c = 3}", "false 1 9 9 9 9 9"},
        {"affine", "{a = {}, b = '2', c = 3, d = 4, tx = 5, ty = 6}", "0 2 3 4 5 6"},
        // the textured vertex: three required tables, in order
        {"v3f", "{vertices = {x = 1, y = 2, z = 3}, colors = {r = 1, g = 2, b = 3, a = 4}, texCoords = {u = 0.5}}",
         "1 2 3 | 1 2 3 4 | 0.5 0"},
        {"v3f", "{vertices = {x = 1}, texCoords = {u = 0.5}}", "false 1 0 0 | 9 9 9 9 | 9 9"},
        {"v3f", "{vertices = {x = 1}, colors = {}, texCoords = 5}", "false 1 0 0 | 0 0 0 255 | 9 9"},
        {"v3f", "{vertices = 1, colors = {}, texCoords = {}}", "false 9 9 9 | 9 9 9 9 | 9 9"},
    };
    for (const ConversionCase& c : cases)
        check(c);
}

TEST_F(LuaBasicConversions, NullStateOrOutputFails)
{
    // The table would convert to a point, so the vec2 failures below come from the null arguments
    // and not from the value.
    push("{x = 1}");
    Vec2 point(9, 9);
    // A null state has to be refused before any Lua call is made with it.
    EXPECT_FALSE(luaval_to_vec2(nullptr, 1, &point));
    EXPECT_FALSE(luaval_to_vec2(L(), 1, nullptr));
    int number = 9;
    EXPECT_FALSE(luaval_to_int32(nullptr, 1, &number));
    EXPECT_FALSE(luaval_to_int32(L(), 1, nullptr));
    EXPECT_FALSE(luaval_to_std_string(L(), 1, nullptr));
    Vec2* points = nullptr;
    // The array conversion has two outputs; here the pointer is given and the count is null, which
    // must fail as well.
    EXPECT_FALSE(luaval_to_array_of_vec2(L(), 1, &points, nullptr));
    EXPECT_FALSE(luaval_to_std_vector_vec2(L(), 1, nullptr));
    EXPECT_EQ(point.x, 9);
    EXPECT_EQ(number, 9);
    EXPECT_EQ(lua_gettop(L()), 1);
}

TEST_F(LuaBasicConversions, ArrayOfPoints)
{
    struct Case
    {
        const char* lua;
        bool ok;
        // An empty table and a failure both leave this empty; the ok flag tells them apart.
        std::string points; // "" when the outputs stay untouched
    };
    const Case cases[] = {
        {"{}", true, ""},
        {"{{x = 1, y = 2}, {}, {y = '3'}}", true, "1 2 0 0 0 3"},
        {"{{x = 1}, 5}", false, ""},
        {"{5, {x = 1}}", false, ""},
        {"'{}'", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        lua_settop(L(), 0);
        push(c.lua);
        // Null and 0 are the values that must survive a failure. They also keep the loop below
        // from running then.
        Vec2* points = nullptr;
        int count = 0;
        // EXPECT lets the row go on after a mismatch, so the array is still freed at the end.
        EXPECT_EQ(luaval_to_array_of_vec2(L(), 1, &points, &count), c.ok);
        EXPECT_EQ(lua_gettop(L()), 1);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (text.empty() ? "" : " ") + fmtAll(points[i].x, points[i].y);
        EXPECT_EQ(text, c.points);
        // An empty table succeeds without an array: the pointer stays null. In {{x = 1}, 5} the
        // first point is good, yet the bad second element means that nothing is handed out.
        EXPECT_EQ(points == nullptr, c.points.empty());
        // The caller owns the array and must free it with delete[], which does nothing for null.
        delete[] points;
    }
}

TEST_F(LuaBasicConversions, VectorsAppendAndSkipOtherKinds)
{
    // Every vector starts with one element: they append, never clear.
    struct Case
    {
        const char* conversion;
        const char* lua;
        bool ok;
        const char* contents;
    };
    // Skipping an element is no failure: in the ushort row 'x' and {} vanish, while 65536 stays as
    // 0. A table whose one entry is at 2 adds nothing and succeeds. In the first v3f row the
    // second vertex lacks members, so the result is false, the 1 already appended stays and the 3
    // is not added.
    const Case cases[] = {
        {"string", "{'a', 2, true, 'b', {}, 2.5}", true, "'old' 'a' '2' 'b' '2.5'"},
        {"string", "{}", true, "'old'"},
        {"string", "{[2] = 'x'}", true, "'old'"},
        {"ushort", "{1, '2', -1, 65536, 'x', {}}", true, "7 1 2 65535 0"},
        {"vec2", "{{x = 1}, 3, {y = 2}}", true, "9 9 1 0 0 2"},
        // the first element that fails stops appending; later ones are still read
        {"v3f", "{{vertices = {x = 1}, colors = {}, texCoords = {}}, {vertices = {}}, "
                "{vertices = {x = 3}, colors = {}, texCoords = {}}, 7}",
         false, "9 1"},
        {"v3f", "{7, {vertices = {x = 2}, colors = {}, texCoords = {}}}", true, "9 2"},
        {"string", "5", false, "'old'"},
        {"ushort", "nil", false, "7"},
        {"vec2", "<absent>", false, "9 9"},
        {"v3f", "'x'", false, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.conversion) + " of " + c.lua);
        lua_settop(L(), 0);
        // For an absent value the stack stays empty, so position 1 lies above the top and the
        // final count is 0 instead of 1.
        bool absent = std::string(c.lua) == "<absent>";
        if (!absent)
            push(c.lua);
        std::string conversion = c.conversion;
        std::string contents;
        auto add = [&contents](const std::string& text) { contents += (contents.empty() ? "" : " ") + text; };
        bool ok = false;
        if (conversion == "string") {
            std::vector<std::string> out = {"old"};
            ok = luaval_to_std_vector_string(L(), 1, &out);
            for (const std::string& s : out)
                add("'" + s + "'");
        } else if (conversion == "ushort") {
            std::vector<unsigned short> out = {7};
            ok = luaval_to_std_vector_ushort(L(), 1, &out);
            for (unsigned short n : out)
                add(std::to_string(n));
        } else if (conversion == "vec2") {
            std::vector<Vec2> out = {Vec2(9, 9)};
            ok = luaval_to_std_vector_vec2(L(), 1, &out);
            for (const Vec2& p : out)
                add(fmtAll(p.x, p.y));
        } else {
            // Only vertices.x is printed for this type, so a 9 there is enough to recognise the
            // starting element.
            std::vector<V3F_C4B_T2F> out = {V3F_C4B_T2F {Vec3(9, 9, 9), Color4B(), Tex2F()}};
            ok = luaval_to_std_vector_v3f_c4b_t2f(L(), 1, &out);
            for (const V3F_C4B_T2F& v : out)
                add(fmt(v.vertices.x));
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(contents, c.contents);
        EXPECT_EQ(lua_gettop(L()), absent ? 0 : 1);
    }
}

// A conversion called by a binding: an error raised by a script's __index
// reaches the script's pcall and the native side loses nothing.
int convertVec2(lua_State* L)
{
    Vec2 point;
    // The success flag is the first result and x the second, so scripts reach x with select(2,
    // ...).
    lua_pushboolean(L, luaval_to_vec2(L, 1, &point, "kt.Test:convertVec2"));
    lua_pushnumber(L, point.x);
    return 2;
}

TEST_F(LuaBasicConversions, ErrorsOfScriptMetamethodsReachTheScript)
{
    lua_register(L(), "convertVec2", convertVec2);
    // Level 0 keeps Lua from putting a position before the message, so the text is exactly "boom".
    // pcall returns false first and select(2, ...) picks the message.
    EXPECT_EQ(lua.eval("select(2, pcall(convertVec2, setmetatable({}, {__index = function() error('boom', 0) end})))"),
              "boom");
    // This __index answers 4 for any missing key and raises nothing, so x arrives as 4 through the
    // same route.
    EXPECT_EQ(lua.eval("select(2, convertVec2(setmetatable({}, {__index = function(t, k) return 4 end})))"), "4");
    EXPECT_EQ(lua.eval("convertVec2(7)"), "false");
}

} // namespace
} // namespace kite
