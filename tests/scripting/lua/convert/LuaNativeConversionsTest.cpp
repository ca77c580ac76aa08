// Native values pushed to scripts: every record, array and value tree arrives
// as one Lua value of the agreed shape.

#include "tests/support/LuaTestHarness.h"

#include "kite/platform/FontDefinition.h"
#include "kite/2d/label/TTFConfig.h"
#include "kite/physics/PhysicsContact.h"
#include "kite/physics/core/PhysicsMaterial.h"
#include "kite/physics/PhysicsWorld.h"
#include "kite/base/Types.h"
#include "kite/math/AffineTransform.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace {

// describe(v): a value as text with table keys sorted (numbers first, then
// strings), numbers to 17 digits: {x=1.5,y=-2}, {[1]=3,[2]=a}.
const char* kDescribe = R"(
function describe(v)
    if type(v) == 'number' then return string.format('%.17g', v) end
    if type(v) ~= 'table' then return tostring(v) end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
        if type(a) ~= type(b) then return type(a) == 'number' end
        return a < b
    end)
    local parts = {}
    for _, k in ipairs(keys) do
        local name = type(k) == 'number' and ('[' .. k .. ']') or k
        parts[#parts + 1] = name .. '=' .. describe(v[k])
    end
    return '{' .. table.concat(parts, ',') .. '}'
end
)";

// Each test gets its own fixture object, and so its own harness and Lua state. SetUp defines the
// script function describe; pushed() then turns whatever a conversion leaves on the stack into
// text, so a whole table compares as one string.
class NativeConversionsTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, where every call of pushed() would
    // fail for want of describe.
    void SetUp() override { ASSERT_EQ(lua.run(kDescribe), ""); }

    // Runs push, checks that it added exactly one value, and describes it.
    std::string pushed(const std::function<void(lua_State*)>& push)
    {
        lua_State* L = lua.state();
        // The height is taken before the push so that the check holds whatever already lies on the
        // stack. The check is an EXPECT because ASSERT macros work only in functions returning
        // void.
        int top = lua_gettop(L);
        push(L);
        EXPECT_EQ(lua_gettop(L), top + 1);
        // eval takes script text, so the value must be reachable by name. lua_setglobal pops it,
        // settop drops extras, and the global stays set after the return. A pushed nil clears the
        // global, which describe then prints as nil.
        lua_setglobal(L, "pushed");
        lua_settop(L, top);
        return lua.eval("describe(pushed)");
    }

    test::LuaTestHarness lua;
};

// One row of a table-driven test. The push is a std::function so that lambdas with and without
// captures fit the same array.
struct PushCase
{
    const char* name;
    std::function<void(lua_State*)> push;
    // Written in the format of describe: keys sorted, text without quotes, number keys in
    // brackets.
    const char* expected;
};

// Compares whole tables, so a missing, extra or renamed key fails as surely as a wrong value.
TEST_F(NativeConversionsTest, RecordsArriveAsTablesOfTheirFields)
{
    FontDefinition font;
    font.fontName = "Marker Felt";
    font.fontSize = 24;
    // Enumerators reach the script as plain numbers; RIGHT and BOTTOM are both expected as 2.
    font.fontAlignmentH = TextHAlignment::RIGHT;
    font.fontAlignmentV = TextVAlignment::BOTTOM;
    font.fontFillColor = Color3B(1, 2, 3);
    font.fontDimensions = Size(100, 50);
    font.shadowEnabled = false;
    font.shadowOffset = Size(2, -2);
    // Fractions such as 0.5, 0.25 and 1.5 are exact in binary, so they print short even at 17
    // digits.
    font.shadowBlur = 0.5f;
    font.shadowOpacity = 0.25f;
    font.strokeEnabled = true;
    font.strokeColor = Color3B(255, 0, 128);
    font.strokeSize = 1.5f;
    // Both alphas are set although the expected text has no key for them; describe lists every key
    // it finds, so writing either one would fail the row.
    font.fontAlpha = 7;
    font.strokeAlpha = 9;

    Mat4 mat;
    // Element i holds i + 1, which is also its Lua index: m[0] arrives as [1]=1 and m[15] as
    // [16]=16. A shifted or transposed copy would therefore show.
    for (int i = 0; i < 16; ++i)
        mat.m[i] = static_cast<float>(i + 1);
    // Rows below pass this array with counts 2, 0 and -3; the last two must give an empty table.
    // The lambdas capture it by reference, which holds because they run before this function
    // returns.
    const Vec2 points[] = {Vec2(1, 2), Vec2(-3, 0.5f)};

    // Sorting puts w before x in the four-part records, whatever order the fields were written in.
    // The hexadecimal type numbers come back in decimal: 0x8B52 is 35666 and 0x1406 is 5126.
    const PushCase cases[] = {
        {"vec2", [](lua_State* L) { vec2_to_luaval(L, Vec2(1.5f, -2)); }, "{x=1.5,y=-2}"},
        {"vec3", [](lua_State* L) { vec3_to_luaval(L, Vec3(1, 2, 3)); }, "{x=1,y=2,z=3}"},
        {"vec4", [](lua_State* L) { vec4_to_luaval(L, Vec4(1, 2, 3, 4)); }, "{w=4,x=1,y=2,z=3}"},
        {"quaternion", [](lua_State* L) { quaternion_to_luaval(L, Quaternion(0, 0, 0, 1)); }, "{w=1,x=0,y=0,z=0}"},
        {"size", [](lua_State* L) { size_to_luaval(L, Size(640, 480)); }, "{height=480,width=640}"},
        {"rect", [](lua_State* L) { rect_to_luaval(L, Rect(1, 2, 3, 4)); }, "{height=4,width=3,x=1,y=2}"},
        {"color3b", [](lua_State* L) { color3b_to_luaval(L, Color3B(255, 0, 7)); }, "{b=7,g=0,r=255}"},
        {"color4b", [](lua_State* L) { color4b_to_luaval(L, Color4B(1, 2, 3, 255)); }, "{a=255,b=3,g=2,r=1}"},
        // Floats are widened, not rounded to a short decimal.
        {"color4f", [](lua_State* L) { color4f_to_luaval(L, Color4F(0.1f, 0, 1, 0.5f)); },
         "{a=0.5,b=1,g=0,r=0.10000000149011612}"},
        {"affine", [](lua_State* L) { affinetransform_to_luaval(L, AffineTransform {1, 2, 3, 4, 5, 6}); },
         "{a=1,b=2,c=3,d=4,tx=5,ty=6}"},
        {"blendfunc", [](lua_State* L) { blendfunc_to_luaval(L, BlendFunc::ALPHA_NON_PREMULTIPLIED); },
         "{dst=771,src=770}"},
        {"uniform", [](lua_State* L) { uniform_to_luaval(L, Uniform {-1, 2, 0x8B52, "u_color"}); },
         "{location=-1,name=u_color,size=2,type=35666}"},
        {"vertexattrib", [](lua_State* L) { vertexattrib_to_luaval(L, VertexAttrib {3, 4, 0x1406, "a_position"}); },
         "{index=3,name=a_position,size=4,type=5126}"},
        // Text ends at its first zero byte.
        {"zero byte", [](lua_State* L) { uniform_to_luaval(L, Uniform {0, 1, 0, std::string("ab\0cd", 5)}); },
         "{location=0,name=ab,size=1,type=0}"},
        // fontAlpha and strokeAlpha are not written.
        {"font", [&font](lua_State* L) { fontdefinition_to_luaval(L, font); },
         "{fontAlignmentH=2,fontAlignmentV=2,fontDimensions={height=50,width=100},fontFillColor={b=3,g=2,r=1},"
         "fontName=Marker Felt,fontSize=24,shadowBlur=0.5,shadowEnabled=false,shadowOffset={height=-2,width=2},"
         "shadowOpacity=0.25,strokeColor={b=128,g=0,r=255},strokeEnabled=true,strokeSize=1.5}"},
        {"ttf config", [](lua_State* L) { ttfconfig_to_luaval(L, _ttfConfig("fonts/a.ttf", 30, GlyphCollection::CUSTOM, "abc", true, 2)); },
         "{customGlyphs=abc,distanceFieldEnabled=true,fontFilePath=fonts/a.ttf,fontSize=30,glyphs=3,outlineSize=2}"},
        {"ttf config without glyph text", [](lua_State* L) { ttfconfig_to_luaval(L, _ttfConfig()); },
         "{customGlyphs=,distanceFieldEnabled=false,fontFilePath=,fontSize=12,glyphs=0,outlineSize=0}"},
        {"physics material", [](lua_State* L) { physics_material_to_luaval(L, PhysicsMaterial(1, 0.5f, 0.25f)); },
         "{density=1,friction=0.25,restitution=0.5}"},
        {"ray-cast info without a shape",
         [](lua_State* L) {
             // The end point is expected under the key "ended", since "end" is a reserved word in
             // Lua and could not follow a dot. The two null pointers have no key in the expected
             // table.
             const PhysicsRayCastInfo info = {nullptr, Vec2(1, 2), Vec2(3, 4), Vec2(2, 3), Vec2(0, 1), 0.5f, nullptr};
             physics_raycastinfo_to_luaval(L, info);
         },
         "{contact={x=2,y=3},ended={x=3,y=4},fraction=0.5,normal={x=0,y=1},start={x=1,y=2}}"},
        {"contact data of three points",
         [](lua_State* L) {
             PhysicsContactData data;
             // Three of the four slots are in use, so the list must stop at [3] and leave out the
             // fourth, while POINT_MAX still reports 4.
             data.count = 3;
             data.points[0] = Vec2(1, 1);
             data.points[1] = Vec2(2, 2);
             data.points[2] = Vec2(3, 0.5f);
             data.normal = Vec2(0, -1);
             physics_contactdata_to_luaval(L, &data);
         },
         "{POINT_MAX=4,normal={x=0,y=-1},points={[1]={x=1,y=1},[2]={x=2,y=2},[3]={x=3,y=0.5}}}"},
        {"contact data counting past its points",
         [](lua_State* L) {
             PhysicsContactData data;
             // A count of 9 exceeds the four points the record can hold. The list must end at [4],
             // which means the conversion limits the count instead of reading past the array.
             data.count = 9;
             physics_contactdata_to_luaval(L, &data);
         },
         "{POINT_MAX=4,normal={x=0,y=0},points={[1]={x=0,y=0},[2]={x=0,y=0},[3]={x=0,y=0},[4]={x=0,y=0}}}"},
        {"no contact data", [](lua_State* L) { physics_contactdata_to_luaval(L, nullptr); }, "nil"},
        {"mat4", [&mat](lua_State* L) { mat4_to_luaval(L, mat); },
         "{[1]=1,[2]=2,[3]=3,[4]=4,[5]=5,[6]=6,[7]=7,[8]=8,[9]=9,[10]=10,[11]=11,[12]=12,[13]=13,[14]=14,"
         "[15]=15,[16]=16}"},
        {"points", [&points](lua_State* L) { vec2_array_to_luaval(L, points, 2); },
         "{[1]={x=1,y=2},[2]={x=-3,y=0.5}}"},
        {"no points", [&points](lua_State* L) { vec2_array_to_luaval(L, points, 0); }, "{}"},
        {"negative count", [&points](lua_State* L) { vec2_array_to_luaval(L, points, -3); }, "{}"},
        {"null points", [](lua_State* L) { vec2_array_to_luaval(L, nullptr, 5); }, "{}"},
        {"strings", [](lua_State* L) { ktvector_std_string_to_luaval(L, {"a", "", "b"}); }, "{[1]=a,[2]=,[3]=b}"},
        {"no strings", [](lua_State* L) { ktvector_std_string_to_luaval(L, {}); }, "{}"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
    // Rows do not disturb each other because pushed() restores the stack height.
    for (const auto& c : cases)
        EXPECT_EQ(pushed(c.push), c.expected) << c.name;
}

// Values with no Lua counterpart, here none and byte, become nil on their own and are left out of
// containers. Vectors close the gap, so a script can walk them with ipairs.
TEST_F(NativeConversionsTest, ValueTreesKeepWhatLuaCanHoldAndStayDense)
{
    ValueMapIntKey intKeys;
    intKeys[5] = Value(true);
    intKeys[-5] = Value("minus");
    // An entry holding none must vanish: 42 appears in neither expected text.
    intKeys[42] = Value();
    // Of these four entries two survive. "none" and "byte" are dropped, "n" stays, and "list"
    // shows that conversion goes down through a vector into a map.
    ValueMap map;
    map["n"] = Value(1);
    map["none"] = Value();
    map["byte"] = Value(static_cast<unsigned char>(9));
    map["list"] = Value(ValueVector {Value(1), Value(ValueMap {{"deep", Value(2.5)}})});
    ValueVector emptyVector;

    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so the
    // plain literal would have another type. In the vector row 3, none, "a" becomes [1]=3, [2]=a:
    // the index advances only for values that are written.
    const PushCase cases[] = {
        {"none", [](lua_State* L) { ktvalue_to_luaval(L, Value()); }, "nil"},
        {"byte", [](lua_State* L) { ktvalue_to_luaval(L, Value(static_cast<unsigned char>(1))); }, "nil"},
        {"integer", [](lua_State* L) { ktvalue_to_luaval(L, Value(-2147483647 - 1)); }, "-2147483648"},
        {"float", [](lua_State* L) { ktvalue_to_luaval(L, Value(0.1f)); }, "0.10000000149011612"},
        {"double", [](lua_State* L) { ktvalue_to_luaval(L, Value(1e300)); }, "1.0000000000000001e+300"},
        {"boolean", [](lua_State* L) { ktvalue_to_luaval(L, Value(false)); }, "false"},
        {"string", [](lua_State* L) { ktvalue_to_luaval(L, Value(std::string("a\0b", 3))); }, "a"},
        {"vector skips none",
         [](lua_State* L) { ktvaluevector_to_luaval(L, {Value(3), Value(), Value("a")}); }, "{[1]=3,[2]=a}"},
        {"vector as value",
         [](lua_State* L) { ktvalue_to_luaval(L, Value(ValueVector {Value(), Value(true)})); }, "{[1]=true}"},
        {"empty vector", [&emptyVector](lua_State* L) { ktvaluevector_to_luaval(L, emptyVector); }, "{}"},
        {"map", [&map](lua_State* L) { ktvaluemap_to_luaval(L, map); }, "{list={[1]=1,[2]={deep=2.5}},n=1}"},
        {"map as value", [&map](lua_State* L) { ktvalue_to_luaval(L, Value(map)); },
         "{list={[1]=1,[2]={deep=2.5}},n=1}"},
        // Integer keys arrive as their decimal texts, not as numbers.
        {"int keys", [&intKeys](lua_State* L) { ktvaluemapintkey_to_luaval(L, intKeys); }, "{-5=minus,5=true}"},
        {"int keys as value", [&intKeys](lua_State* L) { ktvalue_to_luaval(L, Value(intKeys)); },
         "{-5=minus,5=true}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pushed(c.push), c.expected) << c.name;
    // The global still holds the table of the last row, so a row with integer keys has to stay
    // last. next returns one of its keys, whose type must be string; number keys would also have
    // printed in brackets, as [-5]=minus.
    EXPECT_EQ(lua.eval("type(next(pushed))"), "string");
}

// Checks both sides of the limit: a deeper tree still yields one value with the excess cut off,
// and a tree exactly at the limit loses nothing.
TEST_F(NativeConversionsTest, ATreeTooDeepIsCutAtTheDepthLimitAndLogged)
{
    // The start is already one table, and each pass wraps it in another, giving kMaxLuaValueDepth
    // + 101 nested tables, 101 more than may arrive.
    Value tree(ValueVector {Value("leaf")});
    for (int i = 0; i < kMaxLuaValueDepth + 100; ++i)
        tree = Value(ValueVector {tree});
    lua_State* L = lua.state();
    int top = lua_gettop(L);
    ktvalue_to_luaval(L, tree);
    // Cutting the tree short must not leave half-built tables on the stack; lua_setglobal would
    // then also take the wrong value.
    ASSERT_EQ(lua_gettop(L), top + 1);
    lua_setglobal(L, "tree");
    // The script follows the first element downwards, counting tables until it meets something
    // else. The count must equal the limit exactly, so the outer levels are kept and the cut is
    // made inside.
    EXPECT_EQ(lua.eval("(function() local d, t = 0, tree while type(t) == 'table' do d, t = d + 1, t[1] end "
                       "return d end)()"),
              std::to_string(kMaxLuaValueDepth));
    EXPECT_TRUE(lua.logContains("nested deeper"));

    // A tree at the limit converts whole.
    Value fits(ValueVector {Value("leaf")});
    // One table from the start plus kMaxLuaValueDepth - 1 wrappings makes exactly
    // kMaxLuaValueDepth tables, the deepest tree that must survive.
    for (int i = 0; i < kMaxLuaValueDepth - 1; ++i)
        fits = Value(ValueVector {fits});
    ktvalue_to_luaval(L, fits);
    lua_setglobal(L, "tree");
    // Reaching "leaf" proves that no level was replaced, since a cut tree would end in another
    // value.
    EXPECT_EQ(lua.eval("(function() local t = tree while type(t) == 'table' do t = t[1] end return t end)()"),
              "leaf");
}

// Passing means above all that each call returns before it uses the state, as the Lua API does not
// accept a null one.
TEST_F(NativeConversionsTest, ANullStateIsLeftAlone)
{
    vec2_to_luaval(nullptr, Vec2(1, 2));
    rect_to_luaval(nullptr, Rect(1, 2, 3, 4));
    fontdefinition_to_luaval(nullptr, FontDefinition());
    // State and array are both null here while the count is 3, so neither may be touched.
    vec2_array_to_luaval(nullptr, nullptr, 3);
    mat4_to_luaval(nullptr, Mat4());
    ktvector_std_string_to_luaval(nullptr, {"a"});
    ktvalue_to_luaval(nullptr, Value(1));
    ktvaluevector_to_luaval(nullptr, {Value(1)});
    ktvaluemap_to_luaval(nullptr, ValueMap {{"a", Value(1)}});
    ktvaluemapintkey_to_luaval(nullptr, ValueMapIntKey {{1, Value(1)}});
    // The fixture's own state must still have an empty stack, so no conversion fell back to it.
    // The absolute 0 also relies on SetUp leaving nothing behind.
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

} // namespace
} // namespace kite
