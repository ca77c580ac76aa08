// The global matrix and vector functions of the scripts: on plain tables
// they give what the engine's Mat4 and Vec3 give for a table of matrices
// (general, perspective, mirrored, singular), and misuse (counts they do not
// serve, short and long tables, nil, strings) gives no result at all, raises
// nothing and reads no element past the sixteenth.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

// numbers(...) prints numbers as the C++ side does; matText, pointText3 and
// vecText4 print matrices, points and vectors; count(...) is the number of
// results; keysOf(t) the sorted keys of a table.
const char* kMathHelpers = R"(
    function numbers(...)
        local t = {}
        for i = 1, select('#', ...) do t[i] = string.format('%.9g', (select(i, ...))) end
        return table.concat(t, ' ')
    end
    function matText(m) return numbers(unpack(m, 1, 16)) end
    function pointText3(p) return numbers(p.x, p.y, p.z) end
    function vecText4(v) return numbers(v.x, v.y, v.z, v.w) end
    function count(...) return select('#', ...) end
    function keysOf(t)
        local keys = {}
        for key in pairs(t) do keys[#keys + 1] = key end
        table.sort(keys)
        return table.concat(keys, ' ')
    end
)";

// Prints floats just as the Lua helper numbers does, so both sides can be compared as text: {1,
// 0.5} gives "1 0.5". Nine significant digits tell any two different finite floats apart, so equal
// text means equal values, and a negative zero shows as "-0".
std::string mathNumbers(std::initializer_list<float> values)
{
    std::string text;
    // The longest finite text has 15 characters, as in -1.17549435e-38, so the buffer is wide
    // enough.
    char buffer[32];
    for (float value : values) {
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

// Keeps the storage order of the array, which is also the order of the Lua table: m[0] here is
// element 1 there, and m[15] is element 16.
std::string mathMatrixText(const Mat4& m)
{
    return mathNumbers({m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5], m.m[6], m.m[7], m.m[8], m.m[9], m.m[10],
                        m.m[11], m.m[12], m.m[13], m.m[14], m.m[15]});
}

std::string mathPointText(const Vec3& v)
{
    return mathNumbers({v.x, v.y, v.z});
}

std::string mathVectorText(const Vec4& v)
{
    return mathNumbers({v.x, v.y, v.z, v.w});
}

// Holds each test matrix twice, as a C++ member and as a Lua global with the same values. The
// tests compute the expected numbers from the members and let the scripts work on the globals.
class LuaMathBindingsTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        // A fatal failure in the base SetUp does not stop this function by itself.
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run(kMathHelpers));

        // general: translated, rotated about a slanted axis, scaled unevenly.
        Mat4::createTranslation(5.0f, -6.0f, 7.0f, &general);
        Quaternion turn;
        Quaternion::createFromAxisAngle(Vec3(1.0f, 2.0f, 3.0f), 0.7f, &turn);
        // Rotation and scale are applied within the translated frame, so the translation stays 5,
        // -6, 7, as the decompose test expects.
        general.rotate(turn);
        general.scale(Vec3(2.0f, 3.0f, 4.0f));
        Mat4::createPerspective(60.0f, 1.5f, 0.1f, 100.0f, &perspective);
        Mat4::createTranslation(1.0f, 2.0f, 3.0f, &mirrored);
        // One negative factor turns the axes into a mirror image, with a determinant of 2 * 2 * -2
        // = -8.
        mirrored.scale(Vec3(2.0f, 2.0f, -2.0f));
        // The x axis has length zero, so the determinant is 0 and there is neither an inverse nor
        // a rotation to find.
        Mat4::createScale(0.0f, 1.0f, 1.0f, &singular);
        singular.translate(4.0f, 5.0f, 6.0f);
        Mat4::createTranslation(5.0f, -6.0f, 7.0f, &translation);

        setMatrix("I", Mat4());
        setMatrix("G", general);
        setMatrix("P", perspective);
        setMatrix("M", mirrored);
        setMatrix("S", singular);
        setMatrix("T", translation);
    }

    void setMatrix(const char* name, const Mat4& matrix)
    {
        // Pushes the matrix as a Lua table, which lua_setglobal takes off again, so the stack ends
        // as it began.
        mat4_to_luaval(lua.state(), matrix);
        lua_setglobal(lua.state(), name);
    }

    Mat4 general, perspective, mirrored, singular, translation;
};

// Compares inverses and products with the engine's own results, and the inverse of the translation
// also with numbers written out by hand.
TEST_F(LuaMathBindingsTest, InverseAndProductMatchTheEngine)
{
    // multiply changes the matrix it is called on, so each product starts from a copy. Both orders
    // are computed because G * P and P * G differ.
    Mat4 gp = general;
    gp.multiply(perspective);
    Mat4 pg = perspective;
    pg.multiply(general);
    Mat4 withZero = general;
    // The script changes the same entry as m[1], because Lua counts from 1; in the same way m[5]
    // below is m[6] in the script.
    withZero.m[0] = 0.0f;
    Mat4 withTwo = general;
    withTwo.m[5] = 2.0f;
    // The inverse of T needs no engine value: undoing a move by (5, -6, 7) is a move by (-5, 6,
    // -7), found in elements 13 to 15. The helper functions in the scripts copy G with unpack, so
    // the shared global stays as it was for the other cases.
    expectValues({
        {"matText(mat4_getInversed(I))", mathMatrixText(Mat4())},
        {"matText(mat4_getInversed(G))", mathMatrixText(general.getInversed())},
        {"matText(mat4_getInversed(P))", mathMatrixText(perspective.getInversed())},
        {"matText(mat4_getInversed(M))", mathMatrixText(mirrored.getInversed())},
        {"matText(mat4_getInversed(S))", mathMatrixText(singular)}, // cannot be inverted: unchanged
        {"matText(mat4_getInversed(T))", "1 0 0 0 0 1 0 0 0 0 1 0 -5 6 -7 1"},
        {"matText(mat4_multiply(G, P))", mathMatrixText(gp)},
        {"matText(mat4_multiply(P, G))", mathMatrixText(pg)},
        {"matText(mat4_multiply(I, G))", mathMatrixText(general)},
        {"matText(mat4_multiply(G, I))", mathMatrixText(general)},
        // Entries that are not numbers read as 0, numeric strings as their number.
        {"matText(mat4_getInversed((function() local m = {unpack(G)} m[1] = 'a' return m end)()))",
         mathMatrixText(withZero.getInversed())},
        {"matText(mat4_multiply(I, (function() local m = {unpack(G)} m[6] = '2' return m end)()))",
         mathMatrixText(withTwo)},
        // The arguments are read, not written.
        {"(function() local a = {unpack(G)} mat4_multiply(a, P) return matText(a) end)()", mathMatrixText(general)},
    });
}

// Covers the form with four numbers and a table, which answers x, y and z, and the form with a
// vector table, which answers w as well.
TEST_F(LuaMathBindingsTest, TransformVectorMatchesTheEngineInBothForms)
{
    Vec3 point;
    general.transformVector(1.0f, 2.0f, 3.0f, 1.0f, &point);
    Vec3 projected;
    perspective.transformVector(0.5f, -0.25f, -2.0f, 1.0f, &projected);
    Vec3 direction;
    // The script passes '1', 'a', 3 and nil for this vector. The numeric string counts as 1, the
    // other two as 0, which leaves (1, 0, 3) with w = 0.
    general.transformVector(1.0f, 0.0f, 3.0f, 0.0f, &direction);
    Vec4 vector;
    perspective.transformVector(Vec4(1.0f, 2.0f, -3.0f, 1.0f), &vector);
    Vec4 mirroredVector;
    mirrored.transformVector(Vec4(1.0f, 1.0f, 1.0f, 1.0f), &mirroredVector);
    // With w = 1 the translation is added, so T takes (1, 2, 3) to (6, -4, 10); with w = 0 it
    // drops out and the vector comes back unchanged. The last argument must be a table, but its
    // values do not affect the result: the one filled with 9 changes nothing.
    expectValues({
        {"pointText3(mat4_transformVector(G, 1, 2, 3, 1, {}))", mathPointText(point)},
        {"pointText3(mat4_transformVector(P, 0.5, -0.25, -2, 1, {x = 9, y = 9, z = 9}))", mathPointText(projected)},
        // x, y, z, w that are not numbers read as 0.
        {"pointText3(mat4_transformVector(G, '1', 'a', 3, nil, {}))", mathPointText(direction)},
        {"pointText3(mat4_transformVector(T, 1, 2, 3, 1, {}))", "6 -4 10"},
        {"pointText3(mat4_transformVector(T, 1, 2, 3, 0, {}))", "1 2 3"},
        {"keysOf(mat4_transformVector(T, 1, 2, 3, 1, {}))", "x y z"},
        {"vecText4(mat4_transformVector(P, {x = 1, y = 2, z = -3, w = 1}, {x = 0, y = 0, z = 0, w = 0}))",
         mathVectorText(vector)},
        {"vecText4(mat4_transformVector(M, {x = 1, y = 1, z = 1, w = 1}, {}))", mathVectorText(mirroredVector)},
        {"vecText4(mat4_transformVector(T, {x = 1, y = 2, z = 3, w = 1}, {}))", "6 -4 10 1"},
    });
}

// Checks first which keys the result table has and then the values under them.
TEST_F(LuaMathBindingsTest, DecomposeGivesThePartsAskedForAsTheEngineComputesThem)
{
    Vec3 scale, translationPart;
    Quaternion rotation;
    // The expected numbers are only usable if the engine can split the matrix, so a failure ends
    // the test here.
    ASSERT_TRUE(general.decompose(&scale, &rotation, &translationPart));
    Vec3 mirroredScale;
    Quaternion mirroredRotation;
    // The null pointer leaves out the translation, just as a nil argument does in the scripts.
    ASSERT_TRUE(mirrored.decompose(&mirroredScale, &mirroredRotation, nullptr));
    const std::string q = mathNumbers({rotation.x, rotation.y, rotation.z, rotation.w});

    // Which parts come back follows which arguments are given (values unused).
    expectValues({
        {"keysOf(mat4_decompose(G, nil, {}, {}))", "rotation translation"},
        {"keysOf(mat4_decompose(G, nil, nil, {}))", "translation"},
        {"keysOf(mat4_decompose(G, {}, nil, {}))", "scale translation"},
        {"keysOf(mat4_decompose(G, {}, nil, nil))", "scale"},
        {"keysOf(mat4_decompose(G, {}, {}, nil))", "rotation scale"},
        {"keysOf(mat4_decompose(G, nil, {}, nil))", "rotation"},
        {"keysOf(mat4_decompose(G, nil, {}))", "rotation"},
        {"keysOf(mat4_decompose(G, {}, {}, {}))", "rotation scale translation"},
        {"count(mat4_decompose(G, nil, nil, nil))", "0"},
        {"count(mat4_decompose(G))", "0"},
    });
    // The mirror of M shows up as a negative factor on z. For S the zero axis costs only the
    // rotation; when nothing but the rotation was asked for, the answer is an empty table, unlike
    // the call that asks for no part and gives no result.
    expectValues({
        {"pointText3(mat4_decompose(G, {}, {}, {}).scale)", mathPointText(scale)},
        {"vecText4(mat4_decompose(G, {}, {}, {}).rotation)", q},
        {"vecText4(mat4_decompose(G, nil, {x = 9, y = 9, z = 9, w = 9}).rotation)", q},
        {"pointText3(mat4_decompose(G, nil, nil, {x = 1}).translation)", "5 -6 7"},
        {"pointText3(mat4_decompose(M, {}).scale)", mathPointText(mirroredScale)},
        {"pointText3(mat4_decompose(M, {}).scale)", "2 2 -2"},
        {"vecText4(mat4_decompose(M, nil, {}).rotation)",
         mathNumbers({mirroredRotation.x, mirroredRotation.y, mirroredRotation.z, mirroredRotation.w})},
        // An axis of length zero: the rotation cannot be found and is left out.
        {"keysOf(mat4_decompose(S, {}, {}, {}))", "scale translation"},
        {"pointText3(mat4_decompose(S, {}, {}, {}).scale)", "0 1 1"},
        {"keysOf(mat4_decompose(S, nil, {}))", ""},
    });
}

// Swapping the two unit vectors turns the sign of the result, so a mix-up of the arguments would
// show.
TEST_F(LuaMathBindingsTest, CrossProductMatchesTheEngine)
{
    Vec3 cross;
    // Works out to (2 * 0.5 - 3 * 5, 3 * -4 - 1 * 0.5, 1 * 5 - 2 * -4) = (-14, -12.5, 13). The
    // script repeats it with a third table full of 7s, which must not change the numbers.
    Vec3::cross(Vec3(1.0f, 2.0f, 3.0f), Vec3(-4.0f, 5.0f, 0.5f), &cross);
    expectValues({
        {"pointText3(vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}))", "0 0 1"},
        {"pointText3(vec3_cross({x = 0, y = 1, z = 0}, {x = 1, y = 0, z = 0}))", "0 0 -1"},
        {"pointText3(vec3_cross({x = 1, y = 2, z = 3}, {x = -4, y = 5, z = 0.5}))", mathPointText(cross)},
        {"pointText3(vec3_cross({x = 1, y = 2, z = 3}, {x = -4, y = 5, z = 0.5}, {x = 7, y = 7, z = 7}))",
         mathPointText(cross)},
        {"pointText3(vec3_cross({x = 1}, {y = 1}))", "0 0 1"}, // missing fields read as 0
    });
}

TEST_F(LuaMathBindingsTest, MisuseGivesNoResultAndNoError)
{
    // These tables miss the required length by one on either side: only exactly 16 elements count
    // as a matrix.
    ASSERT_EQ("", lua.run(R"(
        short = {unpack(I, 1, 15)}
        long = {unpack(I)} long[17] = 1
        v = {x = 1, y = 2, z = 3, w = 1}
    )"));
    // Each call breaks one or more rules: the number of arguments, the length of a matrix, or the
    // kind of value in a place that needs a table. A nil given explicitly as the last argument of
    // vec3_cross is refused, although leaving that argument out is allowed.
    const std::vector<std::string> calls = {
        "mat4_getInversed()",
        "mat4_getInversed(nil)",
        "mat4_getInversed({})",
        "mat4_getInversed(short)",
        "mat4_getInversed(long)",
        "mat4_getInversed('1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1')",
        "mat4_getInversed(42)",
        "mat4_multiply(I)",
        "mat4_multiply(I, short)",
        "mat4_multiply(long, I)",
        "mat4_multiply(nil, I)",
        "mat4_transformVector()",
        "mat4_transformVector(I, 1, 2, 3)",
        "mat4_transformVector(I, 1, 2, 3, 1)",
        "mat4_transformVector(I, 1, 2, 3, 1, {}, {})",
        "mat4_transformVector(I, v)",
        "mat4_transformVector(I, 1, 2, 3, 1, nil)",
        "mat4_transformVector(I, 1, 2, 3, 1, 'point')",
        "mat4_transformVector(short, 1, 2, 3, 1, {})",
        "mat4_transformVector(I, v, nil)",
        "mat4_transformVector(I, 5, v)",
        "mat4_transformVector(short, v, v)",
        "mat4_decompose()",
        "mat4_decompose(short, {}, {}, {})",
        "mat4_decompose(I, 'scale', nil, nil)",
        "mat4_decompose(I, 'scale', {}, {})",
        "mat4_decompose(I, nil, 5, nil)",
        "mat4_decompose(I, nil, nil, true)",
        "vec3_cross()",
        "vec3_cross({x = 1})",
        "vec3_cross({x = 1}, {y = 1}, {z = 1}, {})",
        "vec3_cross({x = 1}, 'b')",
        "vec3_cross(nil, {y = 1})",
        "vec3_cross({x = 1}, {y = 1}, 'c')",
        "vec3_cross({x = 1}, {y = 1}, nil)",
    };
    // Counting tells no result from a returned nil, which would give "1". A raised error would not
    // read as "0" either.
    for (const std::string& call : calls)
        EXPECT_EQ("0", lua.eval("count(" + call + ")")) << call;
    // The refused calls must not leave anything behind on the stack.
    EXPECT_EQ(0, lua_gettop(lua.state()));
}

// Lua calls __index only for keys a table lacks, so reading elements 1 to 16 of probe goes
// unnoticed while a read of element 17 would be recorded. In shortProbe element 16 is missing too,
// so its length has to be checked before that element is read.
TEST_F(LuaMathBindingsTest, MatricesAreReadOnlyUpToTheirSixteenthElement)
{
    // Every read of a missing element reaches __index: none may happen.
    ASSERT_EQ("", lua.run(R"(
        reads = {}
        local watch = {__index = function(_, key) reads[#reads + 1] = tostring(key) end}
        probe = setmetatable({unpack(G)}, watch)
        shortProbe = setmetatable({unpack(G, 1, 15)}, watch)
        results = {
            count(mat4_getInversed(probe)), count(mat4_multiply(probe, probe)),
            count(mat4_transformVector(probe, 1, 2, 3, 1, {x = 0, y = 0, z = 0})),
            count(mat4_decompose(probe, {}, {}, {})),
            count(mat4_getInversed(shortProbe)), count(mat4_multiply(probe, shortProbe)),
        }
    )"));
    // The four calls on the full matrix give one result each; the two that involve the short one
    // are refused. This also shows that the empty list of reads below does not come from calls
    // that did nothing.
    EXPECT_EQ("1 1 1 1 0 0", lua.eval("table.concat(results, ' ')"));
    EXPECT_EQ("", lua.eval("table.concat(reads, ' ')"));
}

} // namespace
} // namespace test
} // namespace kite
