// The script classes of the interval actions: which native form each create
// call reaches (seen on the node it runs to its end), the narrowing of bytes
// and shorts, required objects, the three error forms, the classes that
// register a type only, and both type maps.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/Node.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/composite/Spawn.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace kite {
namespace test {

namespace {

// Joins the values with single blanks into the text that the case tables compare. The %g format
// drops trailing zeros and keeps six significant digits, so 90.0f prints as 90 and 0.5f as 0.5,
// and tiny float errors left by an action disappear. An empty list gives an empty text, and a
// negative zero would print as -0.
std::string numbers(std::initializer_list<float> values)
{
    std::string text;
    for (float v : values) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        // The separator is chosen before the append, while the text is still empty for the first
        // value. The values 2, 3 and 1 grow the text as "2", "2 3", "2 3 1", with no blank at
        // either end.
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

std::string positionOf(Node* n)
{
    const Vec3 p = n->getPosition3D();
    return numbers({p.x, p.y, p.z});
}

// The skew is read next to the three angles because the two-angle form shows up there: angles 10
// and 20 give "0 0 10 20", while one angle of 90 gives "0 0 90 90". Without the fourth number, the
// one-angle form and the two-angle form with an equal first angle would look the same.
std::string rotationOf(Node* n)
{
    const Vec3 r = n->getRotation3D();
    return numbers({r.x, r.y, r.z, n->getRotationSkewY()});
}

// Reading the z axis as well tells the forms of ScaleTo apart: one factor of 2 gives "2 2 2",
// while the factors 2 and 3 leave z alone and give "2 3 1".
std::string scaleOf(Node* n)
{
    return numbers({n->getScaleX(), n->getScaleY(), n->getScaleZ()});
}

// The bytes are cast because a braced list of float does not accept a narrowing conversion from an
// integer variable. A float holds the values 0 to 255 exactly, so the text shows the stored byte.
std::string colourOf(Node* n)
{
    const Color3B c = n->getColor();
    return numbers({float(c.r), float(c.g), float(c.b)});
}

std::string opacityOf(Node* n)
{
    return numbers({float(n->getOpacity())});
}

// Adds one helper to the fixture from which the tests take the Lua state, the globals and the
// table checks. The tests look at the bindings from three sides: the native effect on a node
// through endState, the values a script gets back, and the error texts.
class LuaIntervalBindingsTest : public LuaBindingFixture
{
protected:
    // Runs the action the expression makes on a fresh node, from its start
    // to its end, and describes the node afterwards.
    std::string endState(const std::string& expression, const std::function<std::string(Node*)>& describe)
    {
        // A new node for each call keeps the cases independent, as relative actions such as MoveBy
        // start from the node's present state. The script global is replaced at the same time, so
        // an expression may name the node too, as the TargetedAction case does.
        Node* target = Node::create();
        setGlobal("target", target, "kt.Node");
        // The action is started and then set straight to fraction 1, its end, so the duration does
        // not affect the result: MoveBy over 2 seconds still covers its full offset. Lua needs no
        // separator here because the next statement begins with a name, which cannot continue the
        // expression.
        const std::string error = lua.run("local a = " + expression + " a:startWithTarget(target) a:update(1)");
        // A script error is returned in place of the description, so a create call that fails
        // shows its Lua error in the failed comparison.
        if (!error.empty())
            return error;
        return describe(target);
    }
};

TEST_F(LuaIntervalBindingsTest, CreateReachesTheNativeFormItsArgumentsName)
{
    struct Case
    {
        const char* expression;
        std::function<std::string(Node*)> describe;
        const char* expected;
    };
    // Computed first as the reference for the row that passes 40000. Since 40000 - 65536 = -25536,
    // both calls must end in the same colour, whatever that colour is. The string has to outlive
    // the table, which keeps a pointer into it.
    const std::string wrapped = endState("kt.TintBy:create(1, -25536, 0, 0)", colourOf);
    // The expected texts follow from the node's defaults. Repeat adds an offset of 2 three times
    // and ends at 6; TintBy takes 5 from red 255 and ends at 250. Jump heights and counts leave no
    // trace at the end, so those rows show the offset or the destination alone. The string '45'
    // counts as a number, and an opacity of 12.7 is cut to 12, not rounded.
    const Case cases[] = {
        // One angle, an angle vector (z read as 0 when absent), two angles.
        {"kt.RotateTo:create(1, 90)", rotationOf, "0 0 90 90"},
        {"kt.RotateTo:create(1, {x = 10, y = 20})", rotationOf, "10 20 0 0"},
        {"kt.RotateTo:create(1, 10, 20)", rotationOf, "0 0 10 20"},
        {"kt.RotateTo:create(1, '45')", rotationOf, "0 0 45 45"},
        {"kt.RotateBy:create(1, 30)", rotationOf, "0 0 30 30"},
        {"kt.RotateBy:create(1, {x = 5, y = 6, z = 7})", rotationOf, "5 6 7 7"},
        {"kt.RotateBy:create(1, 10, 20)", rotationOf, "0 0 10 20"},
        // Offsets and positions are always vectors of three.
        {"kt.MoveBy:create(2, {x = 10, y = 5, z = 3})", positionOf, "10 5 3"},
        {"kt.MoveBy:create(2, {x = 10})", positionOf, "10 0 0"},
        {"kt.MoveTo:create(1, {x = 7, y = 8})", positionOf, "7 8 0"},
        {"kt.JumpBy:create(1, {x = 10, y = 2}, 30, 2)", positionOf, "10 2 0"},
        {"kt.JumpTo:create(1, {x = -4, y = 6}, 30, 3)", positionOf, "-4 6 0"},
        {"kt.ScaleTo:create(1, 2)", scaleOf, "2 2 2"},
        {"kt.ScaleTo:create(1, 2, 3)", scaleOf, "2 3 1"},
        {"kt.ScaleTo:create(1, 2, 3, 4)", scaleOf, "2 3 4"},
        {"kt.ScaleBy:create(1, 3)", scaleOf, "3 3 3"},
        {"kt.ScaleBy:create(1, 2, 0.5, 4)", scaleOf, "2 0.5 4"},
        // Bytes keep their low 8 bits: 300 is 44, -1 is 255.
        {"kt.TintTo:create(1, 300, 0, -1)", colourOf, "44 0 255"},
        {"kt.TintTo:create(1, {r = 300, g = 0, b = 0})", colourOf, "44 0 0"},
        {"kt.TintTo:create(1, {g = 7})", colourOf, "0 7 0"},
        {"kt.FadeTo:create(1, 300)", opacityOf, "44"},
        {"kt.FadeTo:create(1, -1)", opacityOf, "255"},
        {"kt.FadeTo:create(1, 12.7)", opacityOf, "12"},
        {"kt.FadeOut:create(1)", opacityOf, "0"},
        // Shorts keep their low 16 bits: 40000 is -25536.
        {"kt.TintBy:create(1, 40000, 0, 0)", colourOf, wrapped.c_str()},
        {"kt.TintBy:create(1, -5, 0, 0)", colourOf, "250 255 255"},
        {"kt.SkewTo:create(1, 10, 20)",
         [](Node* n) { return numbers({n->getSkewX(), n->getSkewY()}); }, "10 20"},
        {"kt.SkewBy:create(1, -3, 4)",
         [](Node* n) { return numbers({n->getSkewX(), n->getSkewY()}); }, "-3 4"},
        {"kt.TargetedAction:create(target, kt.MoveBy:create(1, {x = 3}))", positionOf,
         "3 0 0"},
        {"kt.Repeat:create(kt.MoveBy:create(1, {x = 2}), 3)", positionOf, "6 0 0"},
        {"makeSequence({kt.MoveBy:create(1, {x = 2}), kt.DelayTime:create(1), kt.MoveBy:create(1, {y = 3})})",
         positionOf, "2 3 0"},
        {"makeSpawn({kt.MoveBy:create(1, {x = 2}), kt.ScaleTo:create(2, 5)})", scaleOf, "5 5 5"},
    };
    // The two sides compare as text, because endState returns a std::string. The expression is
    // added to the message since the rows share this one check.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, endState(c.expression, c.describe)) << c.expression;
}

// Checks what scripts get back: the Lua class that tolua.type reports, durations, inner objects,
// and setters that return their receiver so that a getter can follow in the same chain.
TEST_F(LuaIntervalBindingsTest, ResultsAndAccessors)
{
    setGlobal("target", Node::create(), "kt.Node");
    // Composite durations are worked out from their parts: three repeats of 0.5 give 1.5, and a
    // sequence of 1 and 2 gives 3. Rows that need statements wrap them in a function called on the
    // spot, which makes them one expression. The rawequal rows demand the same Lua object back,
    // not just an equal one.
    expectValues({
        {"tolua.type(kt.Repeat:create(kt.MoveBy:create(1, {}), 3))", "kt.Repeat"},
        {"kt.Repeat:create(kt.MoveBy:create(0.5, {}), 3):getDuration()", "1.5"},
        {"tolua.type(kt.Repeat:create(makeSequence({kt.MoveBy:create(1, {}), kt.DelayTime:create(1)}), 2):getInnerAction())",
         "kt.Sequence"},
        {"tolua.type(kt.Repeat:create(kt.MoveBy:create(1, {}), 2):setInnerAction(kt.FadeIn:create(1)):getInnerAction())",
         "kt.FadeIn"},
        {"tolua.type(kt.RepeatForever:create(makeSpawn({kt.MoveBy:create(1, {}), kt.DelayTime:create(1)})):getInnerAction())",
         "kt.Spawn"},
        {"tolua.type(kt.RepeatForever:create(kt.MoveBy:create(1, {})):setInnerAction(kt.Blink:create(1, 2)):getInnerAction())",
         "kt.Blink"},
        {"kt.RepeatForever:create(kt.MoveBy:create(1, {})):isDone()", "false"},
        // An inner action that holds the repeat is refused: the old one stays.
        {"(function() local r = kt.Repeat:create(kt.DelayTime:create(1), 2) local s = makeSequence({kt.DelayTime:create(1), r}) return tolua.type(r:setInnerAction(r):setInnerAction(s):getInnerAction()) end)()",
         "kt.DelayTime"},
        {"kt.DelayTime:create(2):getDuration()", "2"},
        {"kt.DelayTime:create(2):getElapsed()", "0"},
        {"tolua.type(kt.FadeIn:create(1):setReverseAction(nil))", "kt.FadeIn"},
        {"tolua.type(kt.FadeOut:create(1):setReverseAction(kt.FadeIn:create(2)))", "kt.FadeOut"},
        {"tolua.type(kt.FadeIn:create(1):reverse())", "kt.FadeOut"},
        {"tolua.type(kt.MoveTo:create(1, {}))", "kt.MoveTo"},
        {"tolua.type(kt.SkewBy:create(1, 1, 1))", "kt.SkewBy"},
        {"tolua.type(kt.JumpTo:create(1, {}, 1, 1))", "kt.JumpTo"},
        {"tolua.type(kt.ScaleBy:create(1, 1):reverse())", "kt.ScaleBy"},
        {"(function() local anim = kt.Animation:create() local a = kt.Animate:create(anim) return tolua.type(a) .. ' ' .. tostring(rawequal(a:getAnimation(), anim)) end)()",
         "kt.Animate true"},
        {"(function() local other = kt.Animation:create() return rawequal(kt.Animate:create(kt.Animation:create()):setAnimation(other):getAnimation(), other) end)()",
         "true"},
        {"rawequal(kt.TargetedAction:create(target, kt.DelayTime:create(1)):getForcedTarget(), target)",
         "true"},
        // Type only: no generated function of their own (their creators are
        // written by hand); their objects reach the inherited ones.
        {"type(kt.Sequence) .. ' ' .. type(kt.Sequence.create) .. ' ' .. type(kt.Spawn.create) .. ' ' .. type(kt.BezierBy.create) .. ' ' .. type(kt.BezierTo.create)",
         "table function function function function"},
        {"makeSequence({kt.DelayTime:create(1), kt.DelayTime:create(2)}):getDuration()", "3"},
        {"makeSpawn({kt.DelayTime:create(1), kt.DelayTime:create(2)}):setTag(4):getTag()", "4"},
    });
}

// The node in target serves both as a valid forced target and as an object of the wrong class
// where an action is needed.
TEST_F(LuaIntervalBindingsTest, Errors)
{
    Node* target = Node::create();
    setGlobal("target", target, "kt.Node");
    // The ending of a count error tells the kind of function: none for overloaded creates, a line
    // break and a blank for a single static form, a blank and a line break for instance functions.
    // An overloaded create reports a count even when only a conversion failed, hence "2, was
    // expecting 2". A call with a dot and no arguments counts -1, as the missing receiver is
    // subtracted. An explicit nil counts as an argument, so TintBy with a nil fails on conversion,
    // not on count.
    expectErrors({
        // Overloaded creates: a count or a conversion that fits no form.
        {"kt.TintTo:create(1, 2, 3)", "kt.TintTo:create has wrong number of arguments: 3, was expecting 4"},
        {"kt.TintTo:create(1, 2, 'x', 4)", "kt.TintTo:create has wrong number of arguments: 4, was expecting 4"},
        {"kt.TintTo:create(1, 5)", "kt.TintTo:create has wrong number of arguments: 2, was expecting 4"},
        {"kt.RotateTo:create(1)", "kt.RotateTo:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.RotateTo:create(1, 'x')", "kt.RotateTo:create has wrong number of arguments: 2, was expecting 2"},
        {"kt.RotateBy:create(1, 2, 3, 4)", "kt.RotateBy:create has wrong number of arguments: 4, was expecting 2"},
        {"kt.MoveBy:create(2, 10)", "kt.MoveBy:create has wrong number of arguments: 2, was expecting 2"},
        {"kt.MoveTo:create({}, {})", "kt.MoveTo:create has wrong number of arguments: 2, was expecting 2"},
        {"kt.MoveTo:create(1)", "kt.MoveTo:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.ScaleTo:create(1, 2, 3, 4, 5)", "kt.ScaleTo:create has wrong number of arguments: 5, was expecting 4"},
        {"kt.ScaleBy:create(1, 'big')", "kt.ScaleBy:create has wrong number of arguments: 2, was expecting 4"},
        {"kt.ScaleBy.create()", "kt.ScaleBy:create has wrong number of arguments: -1, was expecting 4"},
        // Static creates of one form.
        {"kt.Repeat:create(kt.MoveBy:create(1, {}))", "kt.Repeat:create has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.DelayTime:create()", "kt.DelayTime:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.JumpBy:create(1, {}, 5)", "kt.JumpBy:create has wrong number of arguments: 3, was expecting 4\n "},
        {"kt.TargetedAction:create(target)", "kt.TargetedAction:create has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.Blink:create(1, 'x')", "invalid arguments in function 'lua_kite_Blink_create'"},
        {"kt.SkewTo:create(1, 2, {})", "invalid arguments in function 'lua_kite_SkewTo_create'"},
        {"kt.FadeTo:create(1, 'opaque')", "invalid arguments in function 'lua_kite_FadeTo_create'"},
        {"kt.TintBy:create(1, 2, 3, nil)", "invalid arguments in function 'lua_kite_TintBy_create'"},
        {"kt.JumpTo:create(1, 5, 5, 1)", "invalid arguments in function 'lua_kite_JumpTo_create'"},
        // Required objects.
        {"kt.Repeat:create(nil, 3)", "invalid arguments in function 'lua_kite_Repeat_create'"},
        {"kt.Repeat:create(target, 3)", "invalid arguments in function 'lua_kite_Repeat_create'"},
        {"kt.RepeatForever:create(nil)", "invalid arguments in function 'lua_kite_RepeatForever_create'"},
        {"kt.RepeatForever:create(kt.Speed:create(kt.MoveBy:create(1, {}), 1))",
         "invalid arguments in function 'lua_kite_RepeatForever_create'"},
        {"kt.Animate:create(nil)", "invalid arguments in function 'lua_kite_Animate_create'"},
        {"kt.TargetedAction:create(target, nil)", "invalid arguments in function 'lua_kite_TargetedAction_create'"},
        {"kt.TargetedAction:create(nil, kt.DelayTime:create(1))",
         "invalid arguments in function 'lua_kite_TargetedAction_create'"},
        {"kt.Repeat:create(kt.DelayTime:create(1), 2):setInnerAction(nil)",
         "invalid arguments in function 'lua_kite_Repeat_setInnerAction'"},
        {"kt.RepeatForever:create(kt.DelayTime:create(1)):setInnerAction(kt.Speed:create(kt.DelayTime:create(1), 1))",
         "invalid arguments in function 'lua_kite_RepeatForever_setInnerAction'"},
        {"kt.Animate:create(kt.Animation:create()):setAnimation(nil)",
         "invalid arguments in function 'lua_kite_Animate_setAnimation'"},
        {"kt.TargetedAction:create(target, kt.DelayTime:create(1)):setForcedTarget(nil)",
         "invalid arguments in function 'lua_kite_TargetedAction_setForcedTarget'"},
        {"kt.FadeIn:create(1):setReverseAction(target)", "invalid arguments in function 'lua_kite_FadeIn_setReverseAction'"},
        {"kt.FadeOut:create(1):setReverseAction(kt.DelayTime:create(1))",
         "invalid arguments in function 'lua_kite_FadeOut_setReverseAction'"},
        // Instance functions: the instance form of the wrong-number text.
        {"kt.RepeatForever:create(kt.DelayTime:create(1)):setInnerAction()",
         "kt.RepeatForever:setInnerAction has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.DelayTime:create(1):getElapsed(1)",
         "kt.ActionInterval:getElapsed has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.ActionInterval.getElapsed(target)", "invalid arguments in function 'lua_kite_ActionInterval_getElapsed'"},
        {"kt.Repeat.getInnerAction(kt.RepeatForever:create(kt.DelayTime:create(1)))",
         "invalid arguments in function 'lua_kite_Repeat_getInnerAction'"},
    });
}

// A class can be looked up by its plain name or by its type_info name, and both must lead to the
// same kt name. The last table then checks the registered bases through the functions that objects
// can reach.
TEST_F(LuaIntervalBindingsTest, EveryClassIsInBothTypeMaps)
{
    struct Case
    {
        const char* name;
        const char* rtti;
    };
    // The type_info names come from typeid except for TargetedAction, whose name is spelled out
    // with its length prefixes, 4 for kite and 14 for the class. That spelling is the one GCC and
    // Clang use, so this row depends on the compiler's naming scheme.
    const Case cases[] = {
        {"Action", typeid(Action).name()},
        {"FiniteTimeAction", typeid(FiniteTimeAction).name()},
        {"ActionInterval", typeid(ActionInterval).name()},
        {"Sequence", typeid(Sequence).name()},
        {"Spawn", typeid(Spawn).name()},
        {"TargetedAction", "N4kite14TargetedActionE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string("kt.") + c.name, findLuaTypeForClass(c.name));
        EXPECT_EQ(std::string("kt.") + c.name, findLuaTypeForRtti(c.rtti));
    }
    // These classes are checked by class name alone; the lookup by type_info name is covered by
    // the table above.
    for (const char* name :
         {"Speed", "Follow", "SpriteFrame", "AnimationFrame", "Animation", "Repeat", "RepeatForever", "RotateTo",
          "RotateBy", "MoveBy", "MoveTo", "SkewTo", "SkewBy", "JumpBy", "JumpTo", "BezierBy", "BezierTo", "ScaleTo",
          "ScaleBy", "Blink", "FadeTo", "FadeIn", "FadeOut", "TintTo", "TintBy", "DelayTime", "Animate", "Sprite"})
        EXPECT_EQ(std::string("kt.") + name, findLuaTypeForClass(name));

    // Bases as registered: an object finds its bases' functions, and only those.
    setGlobal("target", Node::create(), "kt.Node");
    // The first row joins an elapsed time of 0, a duration of 1 and a tag of -1 into "01-1". Speed
    // finds getTag but no getDuration, so its bases include the action class and not the interval
    // one. Reading a function that an object lacks gives nil instead of raising an error, so these
    // rows leave out the call.
    expectValues({
        {"kt.SkewBy:create(1, 1, 1):getElapsed() .. kt.MoveTo:create(1, {}):getDuration() .. kt.Speed:create(kt.DelayTime:create(1), 1):getTag()",
         "01-1"},
        {"kt.Speed:create(kt.DelayTime:create(1), 1).getDuration", "nil"},
        {"kt.Follow:create(target).getElapsed", "nil"},
        {"type(kt.FadeOut:create(1).create) .. ' ' .. type(kt.FadeOut:create(1).getElapsed)", "function function"},
    });
}

} // namespace
} // namespace test
} // namespace kite
