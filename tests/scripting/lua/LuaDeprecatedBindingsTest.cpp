// The older script interface: the value classes "KTPoint", "KTSize" and
// "KTRect", the containers "KTArray" and "KTString", the kmGL matrix
// functions, the creators and layouts that take arrays, and tolua.cast. Old
// scripts run as they were written; an index past an array's count, an
// object that is not one, and a cast to a class the object is not of are
// refused (matched as the message's end) instead of reaching the engine.

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "tests/app/AppProcess.h"

#include "kite/2d/Layer.h"
#include "kite/2d/actions/animation/Animation.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktString.h"
#include "kite/director/Director.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kite {
namespace test {
namespace {

// Runs old script calls in a Lua state and compares what they return, or how their error messages
// end, with fixed text. SetUp leaves each fixture test the same globals: three tagged nodes, a
// string, an array of all four, and a Lua helper that renders an array as one line. Tests pass C++
// objects in by setting further globals, and steps within a test build on one another, since
// scripts change those objects in place. The last test uses no fixture: it writes a script into a
// temporary bundle, runs the app for one frame and reads the results from its output.
class LuaDeprecatedBindingsTest : public LuaViewBindingFixture
{
protected:
    // The array a is the yardstick for most tests: four objects in a known order, of which only
    // the last is a string. tags() walks indices 0 to count - 1, so an empty array gives an empty
    // text; strings show their characters and other objects their tag, which makes a render as '1
    // 2 3 12'.
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // asked for here before the script below uses the state.
        if (HasFatalFailure())
            return;
        // a: the nodes n1, n2, n3 and the string s ("12"), in that order.
        ASSERT_EQ("", lua.run(R"(
            n1, n2, n3 = kt.Node:create(), kt.Node:create(), kt.Node:create()
            n1:setTag(1) n2:setTag(2) n3:setTag(3)
            s = KTString:create('12')
            a = KTArray:create()
            for _, o in ipairs({n1, n2, n3, s}) do a:addObject(o) end
            function tags(array)
                local t = {}
                for i = 0, array:count() - 1 do
                    local o = array:objectAtIndex(i)
                    t[#t + 1] = tolua.type(o) == 'KTString' and o:getCString() or tostring(o:getTag())
                end
                return table.concat(t, ' ')
            end
        )"));
    }
};

// Both spellings, calling the class and calling its new or new_local, must give a table without a
// metatable, so scripts can use the result wherever a plain point, size or rect table is accepted.
TEST_F(LuaDeprecatedBindingsTest, ValueClassesMakePlainTables)
{
    // Without arguments each field is zero; fractions and negative values pass through unchanged,
    // as -1.5 shows.
    expectValues({
        {"pointText(KTPoint())", "0 0"},
        {"pointText(KTPoint(3, 4))", "3 4"},
        {"type(KTPoint(3, 4)) .. ' ' .. tostring(getmetatable(KTPoint(3, 4)))", "table nil"},
        {"pointText(KTPoint:new(1, 2))", "1 2"},
        {"pointText(KTPoint:new_local(-1.5, 2))", "-1.5 2"},
        {"sizeText(KTSize())", "0 0"},
        {"sizeText(KTSize:new(5, 6))", "5 6"},
        {"rectText(KTRect:new(1, 2, 3, 4))", "1 2 3 4"},
        {"rectText(KTRect())", "0 0 0 0"},
    });
    // The class table itself is argument 1, so the first number a script passes is reported as
    // argument 2. '[no object]' expected there means the call was last matched against the form
    // that takes no values.
    const std::string noObject = "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n";
    // A point takes no values or two, a size none or two, a rect none or four; one, three and
    // three values fit no form. In the last row the dot call passes no class, so the 1 lands in
    // the class's place and is reported as argument 1.
    expectErrors({
        {"KTPoint(1)", noObject},
        {"KTSize:new(1, 2, 3)", noObject},
        {"KTRect(1, 2, 3)", noObject},
        {"KTPoint('a', 'b')", "error in function 'new'.\n     argument #2 is 'string'; '[no object]' expected.\n"},
        {"KTPoint.new(1, 2)", "error in function 'new'.\n     argument #1 is 'number'; 'KTPoint' expected.\n"},
    });
}

// Covers reading first, then a chain of edits on a second array b, so that a keeps its order until
// the chain empties it.
TEST_F(LuaDeprecatedBindingsTest, ArraysHoldObjectsInOrder)
{
    // An object that is not in the array has the index 4294967295, which is -1 in an unsigned
    // 32-bit number. The default capacity is 7, and a negative request such as -3 falls back to
    // it, while 2 is taken as given. randomObject is checked by membership because its pick can
    // vary. The copy of a renders as '12' alone: the nodes cannot be cloned and are left out,
    // which is also why the copy is not equal to a.
    expectValues({
        {"tags(a)", "1 2 3 12"},
        {"a:count() .. ' ' .. a:capacity()", "4 7"},
        {"a:indexOfObject(n2) .. ' ' .. a:indexOfObject(kt.Node:create())", "1 4294967295"},
        {"tostring(a:containsObject(s)) .. tostring(a:containsObject(kt.Node:create()))", "truefalse"},
        {"a:lastObject():getCString()", "12"},
        {"tostring(KTArray:create():lastObject()) .. tostring(KTArray:create():randomObject())", "nilnil"},
        {"a:containsObject(a:randomObject())", "true"},
        // Objects come out under their own types.
        {"tolua.type(a:objectAtIndex(0)) .. ' ' .. tolua.type(a:objectAtIndex(3))", "kt.Node KTString"},
        {"rawequal(a:objectAtIndex(1), n2)", "true"},
        // The copy holds clones of the objects that can be cloned.
        {"tags(KTArray:createWithObject(n3)) .. ' / ' .. tags(KTArray:createWithArray(a))", "3 / 12"},
        {"KTArray:createWithCapacity(2):capacity() .. ' ' .. KTArray:createWithCapacity(-3):capacity()", "2 7"},
        {"tostring(a:isEqualToArray(KTArray:createWithArray(a))) .. tostring(KTArray:create():isEqualToArray(a))",
         "falsetrue"},
    });
    // Each rN is a snapshot after its line, so a wrong step shows up at the first snapshot that
    // differs. Inserting at 6 is an append, because b then holds six objects. The fast removals
    // fill the gap with the last object instead of shifting: '3 3 2 1 12 2' loses index 0 and
    // becomes '2 3 2 1 12', then loses the string at its end.
    ASSERT_EQ("", lua.run(R"(
        b = KTArray:createWithObject(n1)
        b:addObjectsFromArray(a)                     r1 = tags(b)
        b:insertObject(n3, 0) b:insertObject(n2, 6)  r2 = tags(b)
        b:exchangeObjectAtIndex(0, 6) b:exchangeObject(n1, s) r3 = tags(b)
        b:reverseObjects()                           r4 = tags(b)
        b:replaceObjectAtIndex(0, n3) b:removeObjectAtIndex(1) r5 = tags(b)
        b:fastRemoveObjectAtIndex(0) b:fastRemoveObject(s) r6 = tags(b)
        b:removeLastObject() b:removeObject(n1)      r7 = tags(b)
        b:removeObjectsInArray(a) b:reduceMemoryFootprint() r8 = tags(b) .. '|' .. b:capacity()
        a:removeAllObjects()                         r9 = a:count() .. ' ' .. a:capacity()
    )"));
    // Edits by object act on the first match only: exchangeObject(n1, s) swaps the n1 at index 1
    // with the string at 5 and leaves the second n1 alone. In r7 removing n1, which is no longer
    // there, changes nothing. In r8 '2 3 2' loses one 2 and the 3, so one object remains, and the
    // capacity shrinks to 1 with it. Emptying a in r9 keeps its capacity of 7.
    expectValues({
        {"r1", "1 1 2 3 12"},
        {"r2", "3 1 1 2 3 12 2"},
        {"r3", "2 12 1 2 3 1 3"},
        {"r4", "3 1 3 2 1 12 2"},
        {"r5", "3 3 2 1 12 2"},
        {"r6", "2 3 2 1"},
        {"r7", "2 3 2"},
        {"r8", "2|1"},
        {"r9", "0 7"},
    });
}

// The flag decides who owns the array's reference afterwards: normally the array gives it up, with
// false it is left to the caller.
TEST_F(LuaDeprecatedBindingsTest, RemovingAnObjectReleasesItUnlessTheFlagKeepsIt)
{
    // held is the count while a owns a reference to n1, and each addObject brings the count back
    // to it. The removal with false leaves that reference behind, so n1:release() is needed to
    // balance it; without it n1 would stay alive for good.
    ASSERT_EQ("", lua.run(R"(
        held = n1:getReferenceCount()
        a:removeObject(n1)                 r1 = held - n1:getReferenceCount()
        a:addObject(n1) a:removeObject(n1, nil) r2 = held - n1:getReferenceCount()
        a:addObject(n1) a:removeObject(n1, false) r3 = held - n1:getReferenceCount()
        n1:release()
        a:removeLastObject(true)           r4 = a:count()
    )"));
    // A nil flag counts as the default and releases, so r2 is 1 like r1; only an explicit false
    // gives 0. With n1 gone, a holds three objects and removeLastObject leaves 2.
    expectValues({{"r1", "1"}, {"r2", "1"}, {"r3", "0"}, {"r4", "2"}});
}

// Bad indices, wrong types and dead objects must raise a Lua error before anything is changed,
// which the last check confirms by reading a once more.
TEST_F(LuaDeprecatedBindingsTest, ArrayMisuseIsRefused)
{
    // gone: the box of an array that has died.
    __Array* gone = __Array::createWithContentsOfFileThreadSafe("/no/such/file");
    lua_State* L = lua.state();
    // The box has to be made and stored while the array still lives; the release below then ends
    // the array and leaves the global holding a box without an object.
    object_to_luaval<__Array>(L, "KTArray", gone);
    lua_setglobal(L, "gone");
    gone->release();
    // The ending shared by the methods that need an existing element, valid from 0 to count - 1.
    // insertObject has its own text, since the count itself is a valid place to insert.
    const std::string below = "; '[index below the count]' expected.\n";
    // With four objects in a, index 4 is refused for reading but would do for inserting, so
    // insertObject is tried with 5. 0/0 is NaN, which compares false with every bound and so needs
    // a check that does not let it through. Argument numbers include the receiver: the second
    // index of exchangeObjectAtIndex is argument 3. A dead array keeps its type name, hence the
    // odd 'KTArray'; 'KTArray' expected, whereas as receiver it is reported as an invalid 'self'.
    expectErrors({
        {"a:objectAtIndex(4)", "error in function 'objectAtIndex'.\n     argument #2 is 'number'" + below},
        {"a:objectAtIndex(-1)", "error in function 'objectAtIndex'.\n     argument #2 is 'number'" + below},
        {"a:objectAtIndex(0/0)", "error in function 'objectAtIndex'.\n     argument #2 is 'number'" + below},
        {"KTArray:create():objectAtIndex(0)", "error in function 'objectAtIndex'.\n     argument #2 is 'number'" + below},
        {"a:objectAtIndex('x')", "error in function 'objectAtIndex'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"a:insertObject(n1, 5)", "error in function 'insertObject'.\n     argument #3 is 'number'; '[index up to the count]' expected.\n"},
        {"a:removeObjectAtIndex(4)", "error in function 'removeObjectAtIndex'.\n     argument #2 is 'number'" + below},
        {"a:fastRemoveObjectAtIndex(9)", "error in function 'fastRemoveObjectAtIndex'.\n     argument #2 is 'number'" + below},
        {"a:exchangeObjectAtIndex(0, 4)", "error in function 'exchangeObjectAtIndex'.\n     argument #3 is 'number'" + below},
        {"a:replaceObjectAtIndex(4, n1)", "error in function 'replaceObjectAtIndex'.\n     argument #2 is 'number'" + below},
        // An array is no "kt.Ref" to the type tests; nil and dead objects are no objects.
        {"a:addObject(KTArray:create())", "error in function 'addObject'.\n     argument #2 is 'KTArray'; 'kt.Ref' expected.\n"},
        {"a:addObject(nil)", "error in function 'addObject'.\n     argument #2 is 'nil'; 'kt.Ref' expected.\n"},
        {"a:addObject()", "error in function 'addObject'.\n     argument #2 is '[no object]'; 'kt.Ref' expected.\n"},
        {"a:addObject(gone)", "error in function 'addObject'.\n     argument #2 is 'KTArray'; 'kt.Ref' expected.\n"},
        {"KTArray:createWithObject({})", "error in function 'createWithObject'.\n     argument #2 is 'table'; 'kt.Ref' expected.\n"},
        {"a:addObjectsFromArray(gone)", "error in function 'addObjectsFromArray'.\n     argument #2 is 'KTArray'; 'KTArray' expected.\n"},
        {"a:removeObjectsInArray(nil)", "error in function 'removeObjectsInArray'.\n     argument #2 is 'nil'; 'KTArray' expected.\n"},
        {"a:removeObject(n1, 1)", "error in function 'removeObject'.\n     argument #3 is 'number'; 'boolean' expected.\n"},
        {"a:count(1)", "error in function 'count'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"KTArray.count(s)", "error in function 'count'.\n     argument #1 is 'KTString'; 'KTArray' expected.\n"},
        {"KTArray.create(a)", "error in function 'create'.\n     argument #1 is 'KTArray'; 'KTArray' expected.\n"},
        {"gone:count()", "invalid 'self' in function 'count'"},
    });
    // Some refused calls had one good argument, such as exchangeObjectAtIndex(0, 4); the unchanged
    // order shows that none was carried out halfway.
    EXPECT_EQ("1 2 3 12", lua.eval("tags(a)"));
}

// Property list values arrive as strings whatever their type in the file, and a missing file gives
// an empty array or string rather than nil or an error.
TEST_F(LuaDeprecatedBindingsTest, FilesReadAsArraysAndStrings)
{
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::string path = ::testing::TempDir() + "kite_deprecated_" + std::to_string(getpid()) + ".plist";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script opens the file.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                           "<string>one</string><integer>2</integer><real>3.5</real></array></plist>\n";
    lua_State* L = lua.state();
    // The path goes in as a global instead of being pasted into the script text, where its
    // characters would have to survive Lua's quoting.
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "path");
    // tags() calls getTag on whatever is not a KTString, so this row passes only if the integer
    // and the real became strings too; the real is written out with its trailing zeros. The string
    // form is compared with Lua's own reading of the same file.
    expectValues({
        {"tags(KTArray:createWithContentsOfFile(path))", "one 2 3.5000000000000000"},
        {"KTArray:createWithContentsOfFile('/no/such/file'):count()", "0"},
        {"KTString:createWithContentsOfFile(path):getCString() == io.open(path):read('*a')", "true"},
    });
    std::remove(path.c_str());
}

TEST_F(LuaDeprecatedBindingsTest, StringsReadTheirText)
{
    // The first row adds four readings of '12', giving 48. Number parsing stops at the first
    // foreign character, so '-7x' reads as -7. compare goes by characters, not by value: '12'
    // sorts before '2'. Only its sign is checked, except for equal texts, where it is 0. The data
    // 'ab\0cd' is five bytes long, but getCString shows it up to the zero byte, so the two texts
    // join to 'abab'.
    expectValues({
        {"s:intValue() + s:uintValue() + s:floatValue() + s:doubleValue()", "48"},
        {"KTString:create('-7x'):intValue()", "-7"},
        {"tostring(s:boolValue()) .. tostring(KTString:create('false'):boolValue())", "truefalse"},
        {"s:getCString() .. ' ' .. s:length()", "12 2"},
        {"s:compare('12') .. ' ' .. (s:compare('2') < 0 and '-' or '+') .. ' ' .. (s:compare('1') > 0 and '+' or '-')",
         "0 - +"},
        {"KTString:createWithData('ab\\0cd', 5):getCString() .. KTString:createWithData('abc', 2):getCString()", "abab"},
        {"KTString:createWithData('abc', 3):length()", "3"},
        {"KTString:createWithContentsOfFile('/no/such/file'):length()", "0"},
        {"tolua.type(KTString:create('x'))", "KTString"},
        {"s:isEqual(nil)", "false"},
        // Any kt.Ref or array may be compared; only a string of the same text is equal.
        {"tostring(s:isEqual(s)) .. tostring(s:isEqual(KTString:create('12'))) .. tostring(s:isEqual(KTString:create('1')))",
         "truetruefalse"},
        {"tostring(s:isEqual(a)) .. tostring(s:isEqual(n1))", "falsefalse"},
        {"s:getReferenceCount() > 0", "true"},
    });
    // createWithData takes a length up to the data's own: 3 is accepted for 'abc' above, 4 would
    // read past its end. isEqual lets nil pass and answers false, but refuses a plain number,
    // which is no object at all.
    expectErrors({
        {"KTString:createWithData('abc', 4)", "error in function 'createWithData'.\n     argument #3 is 'number'; '[index up to the count]' expected.\n"},
        {"KTString:create(nil)", "error in function 'create'.\n     argument #2 is 'nil'; 'string' expected.\n"},
        {"s:compare()", "error in function 'compare'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
        {"s:compare({})", "error in function 'compare'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"s:isEqual(12)", "error in function 'isEqual'.\n     argument #2 is 'number'; 'kt.Ref' expected.\n"},
        {"KTString.length(a)", "error in function 'length'.\n     argument #1 is 'KTArray'; 'const KTString' expected.\n"},
    });
}

// The director outlives a single test, so the matrix stacks are reset both before and after; the
// expected texts rely on starting from the identity matrix.
TEST_F(LuaDeprecatedBindingsTest, MatrixFunctionsActOnTheModelViewStack)
{
    Director* director = Director::getInstance();
    director->resetMatrixStack();
    // Lists the sixteen entries of the top matrix in storage order. The cast to int drops
    // fractions, so the test uses whole numbers only.
    auto modelView = [director] {
        const Mat4& m = director->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
        std::string text;
        for (float f : m.m)
            text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(f));
        return text;
    };
    // The push comes first so that the load overwrites a copy and the later pop can bring the
    // identity back.
    ASSERT_EQ("", lua.run("kmGLPushMatrix() kmGLLoadMatrix({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})"));
    // Twelve numbers fill the first twelve entries; the last four read 0 0 0 1, as in the identity
    // matrix.
    EXPECT_EQ("2 3 4 5 6 7 8 9 10 11 12 13 0 0 0 1", modelView());
    // Entries past the sixteenth are not read.
    ASSERT_EQ("", lua.run("kmGLLoadMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 99, 'x'}) kmGLTranslatef(4, 5, 6)"));
    // The translation sits in the thirteenth to fifteenth entries, after the three axes. The text
    // 'x' in the table did no harm, as it stands in eighteenth place.
    EXPECT_EQ("1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1", modelView());
    ASSERT_EQ("", lua.run("kmGLPopMatrix()"));
    EXPECT_EQ("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", modelView());
    // These are plain functions without a class in front, so argument 1 is the first value passed.
    // Here the 'x' is among the entries that are read, and the whole table is refused.
    expectErrors({
        {"kmGLLoadMatrix({1, 'x', 3})", "error in function 'kmGLLoadMatrix'.\n     argument #1 is array of 'table'; array of 'number' expected.\n"},
        {"kmGLLoadMatrix(5)", "error in function 'kmGLLoadMatrix'.\n     argument #1 is 'number'; 'table' expected.\n"},
        {"kmGLTranslatef(1, 2)", "error in function 'kmGLTranslatef'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
        {"kmGLPushMatrix(1)", "error in function 'kmGLPushMatrix'.\n     argument #1 is 'number'; '[no object]' expected.\n"},
    });
    // A refused kmGLTranslatef(1, 2) must not have moved the matrix by the two values it did get.
    EXPECT_EQ("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", modelView());
    director->resetMatrixStack();
}

// A successful cast changes the type of the object's existing box and returns that same box; a
// failed one returns nil and leaves the type as it was.
TEST_F(LuaDeprecatedBindingsTest, CastGoesOnlyToAClassOfTheObject)
{
    // The sprite's box starts as a plain node's, as an old cast left it.
    Sprite* sprite = Sprite::create();
    lua_State* L = lua.state();
    // Pushes the sprite under its base class name, so the box says less than the object is and the
    // first cast has something to correct.
    toluafix_pushusertype_ktobject(L, sprite, sprite, "kt.Node");
    lua_setglobal(L, "sprite");
    // A light userdata is a bare address with no type attached, so a cast has nothing to check it
    // against and must give nil.
    lua_pushlightuserdata(L, sprite);
    lua_setglobal(L, "light");
    // The order of the rows matters: the first one must see the box before any cast, and
    // getTextureRect is only reachable once a cast has turned the box into a kt.Sprite. Old names
    // such as 'KTSprite' and 'Sprite' lead to the same class. Names like 'FILE*' and '_LOADED'
    // exist in Lua's registry without being classes of objects, so finding a name there is not
    // enough for a cast. The last row shows that the failed casts left n1 a kt.Node.
    expectValues({
        {"tolua.type(sprite)", "kt.Node"},
        {"tolua.type(tolua.cast(sprite, 'KTSprite'))", "kt.Sprite"},
        {"tolua.type(tolua.cast(sprite, 'Sprite'))", "kt.Sprite"},
        {"rawequal(tolua.cast(sprite, 'kt.Sprite'), sprite)", "true"},
        {"sprite:getTextureRect().width", "0"},
        // To a base class: the object keeps its own type.
        {"tolua.type(tolua.cast(sprite, 'kt.Node'))", "kt.Sprite"},
        {"rawequal(tolua.cast(n1, 'const kt.Node'), n1)", "true"},
        {"tolua.type(tolua.cast(s, 'kt.Ref'))", "KTString"},
        {"tolua.type(tolua.cast(a:objectAtIndex(3), 'KTString'))", "KTString"},
        {"tolua.type(tolua.cast(a, 'KTArray'))", "KTArray"},
        // A class the object is not of.
        {"tolua.cast(n1, 'kt.Sprite')", "nil"},
        {"tolua.cast(n1, 'KTSprite')", "nil"},
        {"tolua.cast(a, 'kt.Ref')", "nil"},
        {"tolua.cast(a, 'KTObject')", "nil"},
        {"tolua.cast(s, 'KTArray')", "nil"},
        {"tolua.cast(n1, 'KTPoint')", "nil"},

        {"tolua.cast(n1, 'CNode')", "nil"},
        {"tolua.cast(n1, 'FILE*')", "nil"},
        {"tolua.cast(n1, '_LOADED')", "nil"},
        {"tolua.cast(n1, 'tolua_ubox')", "nil"},
        {"tolua.cast(light, 'kt.Sprite')", "nil"},
        {"tolua.cast(nil, 'kt.Node')", "nil"},
        {"tolua.type(n1)", "kt.Node"},
    });
}

// Checks that the array functions are added to existing class tables, and that registration copes
// with a state that lacks some of what it extends.
TEST_F(LuaDeprecatedBindingsTest, ArrayFormsJoinTheClassTables)
{
    expectValues({
        {"type(kt.Sequence.createWithTwoActions) .. type(kt.Menu.createWithArray)", "functionfunction"},
        {"type(kt.LayerMultiplex.createWithArray) .. type(kt.Menu.alignItemsInRowsWithArray)", "functionfunction"},
    });
    // A state without the classes or without tolua gets what it has room for.
    ASSERT_EQ("", lua.run("keep = tolua tolua = nil"));
    // With tolua set to nil there is no table to put cast into; the call must simply return. The
    // second call finds an empty tolua table and has to add cast to it.
    register_all_kite_manual_deprecated(lua.state());
    ASSERT_EQ("", lua.run("tolua = {} "));
    register_all_kite_manual_deprecated(lua.state());
    EXPECT_EQ("function", lua.eval("type(tolua.cast)"));
    // The real table goes back only after the check above, which needs the empty one to show where
    // cast came from.
    ASSERT_EQ("", lua.run("tolua = keep"));
    EXPECT_EQ(0, register_all_kite_manual_deprecated(nullptr));
    // Registration must leave the Lua stack balanced on each path taken here, including those that
    // skip a missing table.
    EXPECT_EQ(0, lua_gettop(lua.state()));
}

// One creator serves several call forms, told apart by the first argument: an array, a table of
// actions, or actions listed one by one.
TEST_F(LuaDeprecatedBindingsTest, SequencesFromArraysOrActions)
{
    // The string between the two actions tests that objects which are not actions are passed over
    // instead of being treated as such.
    ASSERT_EQ("", lua.run(R"(
        d1, d2 = kt.DelayTime:create(1), kt.DelayTime:create(2)
        actions = KTArray:create() actions:addObject(d1) actions:addObject(s) actions:addObject(d2)
        function described(action) return tolua.type(action) .. ' ' .. action:getDuration() end
    )"));
    // The durations show which actions got in: 1 + 2 = 3 for the array, 1 + 2 + 1 = 4 for three
    // listed actions and 2 + 2 = 4 for the table. With no usable action, as with an empty array or
    // a node, the result is nil rather than an empty sequence.
    expectValues({
        {"described(kt.Sequence:create(actions))", "kt.Sequence 3"},
        {"tostring(kt.Sequence:create(KTArray:create()))", "nil"},
        {"described(kt.Sequence:createWithTwoActions(d1, d2))", "kt.Sequence 3"},
        // Actions, or a table of them, reach the creator of any number of actions.
        {"described(kt.Sequence:create(d1, d2, d1))", "kt.Sequence 4"},
        {"described(kt.Sequence:create({d2, d2}))", "kt.Sequence 4"},
        {"tostring(kt.Sequence:create(n1))", "nil"},
    });
    // The wrong-count message counts only what the script passed, hence 0, while the type messages
    // count the class as argument 1, so the second action is argument 3. In the dot call d1 takes
    // the class's place.
    expectErrors({
        {"kt.Sequence:create()", "kt.Sequence:create has wrong number of arguments: 0, was expecting 1\n"},
        {"kt.Sequence:createWithTwoActions(d1, actions)",
         "error in function 'createWithTwoActions'.\n     argument #3 is 'KTArray'; 'kt.FiniteTimeAction' expected.\n"},
        {"kt.Sequence:createWithTwoActions(d1)",
         "error in function 'createWithTwoActions'.\n     argument #3 is '[no object]'; 'kt.FiniteTimeAction' expected.\n"},
        {"kt.Sequence.createWithTwoActions(d1, d2)",
         "error in function 'createWithTwoActions'.\n     argument #1 is 'kt.DelayTime'; 'kt.Sequence' expected.\n"},
    });
}

// Each array given here has an object of the wrong kind in its middle, so a result with the right
// count shows that it was skipped and that the objects after it were still taken.
TEST_F(LuaDeprecatedBindingsTest, MenusMultiplexesAndAnimationsFromArrays)
{
    __Array* frames = __Array::create();
    frames->addObject(SpriteFrame::create("", Rect(0, 0, 4, 4)));
    frames->addObject(__String::create("no frame"));
    frames->addObject(SpriteFrame::create("", Rect(4, 0, 4, 4)));
    lua_State* L = lua.state();
    object_to_luaval<__Array>(L, "KTArray", frames);
    lua_setglobal(L, "frames");
    // The items differ in width and height so that a layout by rows and one by columns cannot
    // place them alike. rows stands for the sizes 1 and 2, which adds up to the three items.
    // where() is stored after each layout, because the next one moves the same items again.
    ASSERT_EQ("", lua.run(R"(
        function item(w, h) local n = kt.Node:create() n:setContentSize({width = w, height = h}) return kt.MenuItemLabel:create(n) end
        i1, i2, i3 = item(10, 10), item(20, 10), item(10, 30)
        items = KTArray:create() for _, o in ipairs({i1, n1, i2, i3}) do items:addObject(o) end
        menu = kt.Menu:createWithArray(items)
        rows = KTArray:create() rows:addObject(KTString:create('1')) rows:addObject(n1) rows:addObject(KTString:create('2'))
        function where() local t = {} for _, i in ipairs({i1, i2, i3}) do t[#t + 1] = string.format('%g,%g', i:getPosition()) end return table.concat(t, ' ') end
        before = where()
        -- The sizes in the array (its strings; the node is no size) lay the
        -- items out as the same sizes given one by one do.
        menu:alignItemsInColumnsWithArray(rows) columns = where()
        menu:alignItemsInColumns(1, 2) columnsByList = where()
        menu:alignItemsInRowsWithArray(rows) inRows = where()
        menu:alignItemsInRows(1, 2) inRowsByList = where()
        layers = KTArray:create() l1, l2 = kt.Layer:create(), kt.Layer:create()
        for _, o in ipairs({l1, s, l2}) do layers:addObject(o) end
        multiplex = kt.LayerMultiplex:createWithArray(layers)
    )"));
    // Comparing with before rules out that both forms agree merely because neither moved anything.
    // The menu has three children out of four objects. The multiplex shows one layer at a time, so
    // its only child is the first one, l1. Without a delay argument an animation gets 0 per frame,
    // and it plays once by default.
    expectValues({
        {"tolua.type(menu) .. ' ' .. menu:getChildrenCount()", "kt.Menu 3"},
        {"before", "0,0 0,0 0,0"},
        {"columns == columnsByList and columns ~= before and columns ~= inRows", "true"},
        {"inRows == inRowsByList and inRows ~= before", "true"},
        {"tolua.type(multiplex) .. ' ' .. multiplex:getChildrenCount()", "kt.LayerMultiplex 1"},
        {"rawequal(multiplex:getChildren()[1], l1)", "true"},
        {"tolua.type(kt.Menu:createWithArray(KTArray:create())) .. ' ' .. kt.Menu:createWithArray(KTArray:create()):getChildrenCount()",
         "kt.Menu 0"},
        {"#kt.Animation:createWithSpriteFrames(frames):getFrames()", "2"},
        {"kt.Animation:createWithSpriteFrames(frames):getDelayPerUnit()", "0"},
        {"kt.Animation:createWithSpriteFrames(frames, 0.5):getDelayPerUnit()", "0.5"},
        {"kt.Animation:createWithSpriteFrames(frames, 0.5):getLoops()", "1"},
        // A table of frames reaches the creator the array forms stand in for.
        {"#kt.Animation:createWithSpriteFrames({frames:objectAtIndex(0)}, 0.25):getFrames()", "1"},
    });
    // The array functions take only a KTArray: neither a Lua table with a valid item in it nor a
    // single layer stands in for one.
    expectErrors({
        {"kt.Menu:createWithArray({i1})", "error in function 'createWithArray'.\n     argument #2 is 'table'; 'KTArray' expected.\n"},
        {"kt.Menu.alignItemsInRowsWithArray(n1, rows)",
         "error in function 'alignItemsInRowsWithArray'.\n     argument #1 is 'kt.Node'; 'kt.Menu' expected.\n"},
        {"menu:alignItemsInColumnsWithArray()",
         "error in function 'alignItemsInColumnsWithArray'.\n     argument #2 is '[no object]'; 'KTArray' expected.\n"},
        {"kt.LayerMultiplex:createWithArray(l1)",
         "error in function 'createWithArray'.\n     argument #2 is 'kt.Layer'; 'KTArray' expected.\n"},
    });
}

// In a game: the cast reads the object's native class, so a text field's
// renderer, a label of the widget's own class that scripts do not know, casts
// to the label and node classes it derives from and to nothing else.
TEST(LuaDeprecatedCastInApp, CastsFollowTheObjectsNativeClass)
{
    // Each case is a Lua expression and the text it must print. Cases that expect a refusal end in
    // 'nil', the text of a failed cast.
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"tolua.type(tolua.cast(renderer(), 'kt.Label'))", "kt.Label"},
        {"tolua.type(tolua.cast(renderer(), 'KTLabel'))", "kt.Label"},
        {"tolua.cast(renderer(), 'kt.Label'):setString('typed'):getString()", "typed"},
        {"tolua.type(tolua.cast(renderer(), 'kt.SpriteBatchNode'))", "kt.SpriteBatchNode"},
        {"tolua.type(tolua.cast(renderer(), 'kt.Node'))", "kt.Node"},
        {"tostring(tolua.cast(renderer(), 'kt.Sprite'))", "nil"},
        {"tostring(tolua.cast(renderer(), 'ktui.Widget'))", "nil"},
        {"tostring(tolua.cast(kt.Sprite:create(), 'kt.Label'))", "nil"},
        {"tolua.type(tolua.cast(kt.Sprite:create(), 'kt.Node'))", "kt.Sprite"},
    };
    // Each call makes a new text field, so a cast that changes a box's type in one case cannot
    // influence the next.
    std::string script = "function renderer() return ktui.TextField:create():getVirtualRenderer() end\n";
    // Numbers each printed line with its case, so the result can be found among whatever else the
    // app prints.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        script += "release_print('cast " + std::to_string(i) + ": ' .. tostring(" + cases[i].expression + "))\n";
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", script);
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1", "--fixed-dt"});
    // Checked before the single lines, because an app that ended early would make every missing
    // line look like a failed cast.
    ASSERT_EQ(0, run.status) << run.out << run.err;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(cases[i].expression);
        // The colon is part of the tag so that a search for case 1 would not stop at a case 10.
        const std::string tag = "cast " + std::to_string(i) + ": ";
        const int line = lineIndex(run.lines, tag);
        ASSERT_NE(-1, line) << run.out << run.err;
        const std::string& text = run.lines[line];
        // Takes what follows the tag wherever it stands in the line, so text printed in front of
        // it does not matter.
        EXPECT_EQ(cases[i].expected, text.substr(text.find(tag) + tag.size()));
    }
}

} // namespace
} // namespace test
} // namespace kite
