// The creators of "kt.Sequence" and "kt.Spawn" from any number of actions (or
// one array of them), and of the spline and Bezier actions from an array of
// point tables.
#include "kite/2d/actions/interval/BezierBy.h"
#include "kite/2d/actions/interval/BezierTo.h"
#include "kite/2d/actions/spline/CardinalSplineBy.h"
#include "kite/2d/actions/spline/CatmullRomBy.h"
#include "kite/2d/actions/spline/CatmullRomTo.h"
#include "kite/2d/actions/spline/PointArray.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/composite/Spawn.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"

#include <memory>

namespace kite {
namespace lua {

namespace {

constexpr ManualWrongNumberForm kActionForm = ManualWrongNumberForm::A;

// Appends the action at index when it is one (a box of a destroyed action, nil
// and values of any other kind add nothing).
void appendAction(lua_State* L, int index, Vector<FiniteTimeAction*>* actions)
{
    if (!lua_isuserdata(L, index))
        return;
    FiniteTimeAction* action = nullptr;
    if (luaval_to_object<FiniteTimeAction>(L, index, "kt.FiniteTimeAction", &action) && action)
        actions->pushBack(action);
}

// The actions of a Sequence or Spawn create: one array argument (its entries 1
// to its length), else every argument in order. Entries and arguments that
// are not actions are skipped.
Vector<FiniteTimeAction*> actionList(lua_State* L, int argc)
{
    Vector<FiniteTimeAction*> actions;
    if (argc == 1 && lua_istable(L, 2)) {
        const int length = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= length; ++i) {
            lua_rawgeti(L, 2, i);
            appendAction(L, lua_gettop(L), &actions);
            lua_pop(L, 1);
        }
        return actions;
    }
    for (int index = 2; index <= argc + 1; ++index)
        appendAction(L, index, &actions);
    return actions;
}

template <class T>
int createFromActionList(lua_State* L, const char* name, const char* luaType)
{
    const int argc = lua_gettop(L) - 1;
    if (argc < 1)
        return manualWrongNumberOfArguments(L, kActionForm, name, argc, 1);
    // An empty list makes no action: nil.
    object_to_luaval<T>(L, luaType, T::create(actionList(L, argc)));
    return 1;
}

int tolua_kite_Sequence_create(lua_State* L)
{
    return createFromActionList<Sequence>(L, "kt.Sequence:create", "kt.Sequence");
}

int tolua_kite_Spawn_create(lua_State* L)
{
    return createFromActionList<Spawn>(L, "kt.Spawn:create", "kt.Spawn");
}

// The duration at index 2 and the points at index 3. False when either does
// not convert; an empty table gives true and no points.
bool pathArguments(lua_State* L, const char* name, float* duration, std::unique_ptr<Vec2[]>* points, int* count)
{
    double seconds = 0;
    if (!luaval_to_number(L, 2, &seconds, name))
        return false;
    *duration = static_cast<float>(seconds);
    Vec2* read = nullptr;
    *count = 0;
    if (!luaval_to_array_of_vec2(L, 3, &read, count, name))
        return false;
    points->reset(read);
    return true;
}

// CardinalSplineBy (with the tension at index 4), CatmullRomBy, CatmullRomTo.
template <class T, class Create>
int createSpline(lua_State* L, const char* name, const char* luaType, int expected, Create create)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        return manualWrongNumberOfArguments(L, kActionForm, name, argc, expected);
    float duration = 0;
    std::unique_ptr<Vec2[]> points;
    int count = 0;
    if (!pathArguments(L, name, &duration, &points, &count))
        return 0;
    double tension = 0;
    if (expected == 3 && !luaval_to_number(L, 4, &tension, name))
        return 0;
    if (count > 0) {
        PointArray* array = PointArray::create(count);
        if (!array)
            return 0;
        for (int i = 0; i < count; ++i)
            array->addControlPoint(points[i]);
        T* action = create(duration, array, static_cast<float>(tension));
        if (action) {
            object_to_luaval<T>(L, luaType, action);
            return 1;
        }
    }
    return manualWrongNumberOfArguments(L, kActionForm, name, argc, expected);
}

int lua_kite_CardinalSplineBy_create(lua_State* L)
{
    return createSpline<CardinalSplineBy>(L, "kt.CardinalSplineBy:create", "kt.CardinalSplineBy", 3,
                                          [](float d, PointArray* p, float t) { return CardinalSplineBy::create(d, p, t); });
}

int tolua_kite_CatmullRomBy_create(lua_State* L)
{
    return createSpline<CatmullRomBy>(L, "kt.CatmullRomBy:create", "kt.CatmullRomBy", 2,
                                      [](float d, PointArray* p, float) { return CatmullRomBy::create(d, p); });
}

int tolua_kite_CatmullRomTo_create(lua_State* L)
{
    return createSpline<CatmullRomTo>(L, "kt.CatmullRomTo:create", "kt.CatmullRomTo", 2,
                                      [](float d, PointArray* p, float) { return CatmullRomTo::create(d, p); });
}

// BezierBy, BezierTo: the first three points are the two control points and
// the end; fewer than three make nothing.
template <class T>
int createBezier(lua_State* L, const char* name, const char* luaType)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manualWrongNumberOfArguments(L, kActionForm, name, argc, 2);
    float duration = 0;
    std::unique_ptr<Vec2[]> points;
    int count = 0;
    if (!pathArguments(L, name, &duration, &points, &count) || count < 3)
        return 0;
    ktBezierConfig config;
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    T* action = T::create(duration, config);
    if (!action)
        return manualWrongNumberOfArguments(L, kActionForm, name, argc, 2);
    object_to_luaval<T>(L, luaType, action);
    return 1;
}

int tolua_kite_BezierBy_create(lua_State* L)
{
    return createBezier<BezierBy>(L, "kt.BezierBy:create", "kt.BezierBy");
}

int tolua_kite_BezierTo_create(lua_State* L)
{
    return createBezier<BezierTo>(L, "kt.BezierTo:create", "kt.BezierTo");
}

} // namespace

void registerActionCreateFunctions(lua_State* L)
{
    setClassCreate(L, "kt.Sequence", tolua_kite_Sequence_create);
    setClassCreate(L, "kt.Spawn", tolua_kite_Spawn_create);
    setClassCreate(L, "kt.CardinalSplineBy", lua_kite_CardinalSplineBy_create);
    setClassCreate(L, "kt.CatmullRomBy", tolua_kite_CatmullRomBy_create);
    setClassCreate(L, "kt.CatmullRomTo", tolua_kite_CatmullRomTo_create);
    setClassCreate(L, "kt.BezierBy", tolua_kite_BezierBy_create);
    setClassCreate(L, "kt.BezierTo", tolua_kite_BezierTo_create);
}

} // namespace lua
} // namespace kite
