// The hand-written part of the physics bindings: creators and calculators
// that take point lists, the getters that return them, a body's joints, the
// world's scene and its ray, rectangle and point queries (a Lua function
// called per shape found), the world's debug-draw constants and
// PHYSICS_INFINITY; and the checks the generated bindings make
// (kite/scripting/lua/frame/LuaPhysicsChecks.h).
//
// The wrong-number texts name the bare method and show the binding's own
// expected count, which for most of them is one more than the arguments
// they take (rayCast takes 3 and shows 4): scripts match these texts.
#include "kite/2d/Scene.h"
#include "kite/base/Log.h"
#include "kite/physics/EventListenerPhysicsContact.h"
#include "kite/physics/PhysicsContact.h"
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/joints/PhysicsJoint.h"
#include "kite/physics/shapes/PhysicsShapeBox.h"
#include "kite/physics/shapes/PhysicsShapeEdgeBox.h"
#include "kite/physics/shapes/PhysicsShapeEdgeChain.h"
#include "kite/physics/shapes/PhysicsShapeEdgePolygon.h"
#include "kite/physics/shapes/PhysicsShapePolygon.h"
#include "kite/physics/PhysicsWorld.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaModuleFrame.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/frame/LuaPhysicsChecks.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kite::lua {

// Indices count from 0: with 4 points, 3 passes while 4 and -1 are refused. The polygon is
// dereferenced for its count, so the caller must hand in a non-null one.
bool physicsPolygonHasPoint(const PhysicsShapePolygon* polygon, int index)
{
    return index >= 0 && index < polygon->getPointsCount();
}

// The state parameter is unnamed because the answer depends on the pointer alone; the world
// methods below make the same PhysicsWorld::isLive test through luaKitePhysicsWorldSelf.
bool isLivePhysicsWorld(lua_State*, const PhysicsWorld* world)
{
    return PhysicsWorld::isLive(world);
}

namespace {

// The solve objects of the handler calls running now (main thread only).
std::vector<const void*>& physicsLiveSolves()
{
    // Function-local, so the list is built on first use and then shared by the marker class that
    // fills it and the two checks that read it. It is a stack: a handler that steps the world can
    // start another handler call before its own ends.
    static std::vector<const void*> solves;
    return solves;
}

// Null is never live. The whole list is searched and not just its last entry, because an outer
// handler's solve object stays valid while a nested handler call runs.
bool physicsSolveIsLive(const void* solve)
{
    const auto& solves = physicsLiveSolves();
    return solve && std::find(solves.begin(), solves.end(), solve) != solves.end();
}

} // namespace

// Compares addresses only and never reads through the pointer, so it can be asked about an object
// whose handler call is already over.
bool isLivePhysicsContactPreSolve(lua_State*, const PhysicsContactPreSolve* solve)
{
    return physicsSolveIsLive(solve);
}

// Uses the same list as the pre-solve check; the list holds untyped addresses, so one stack serves
// both kinds.
bool isLivePhysicsContactPostSolve(lua_State*, const PhysicsContactPostSolve* solve)
{
    return physicsSolveIsLive(solve);
}

// Marks a solve object live for one handler call.
class PhysicsLiveSolve
{
public:
    // The destructor pops the last entry without looking at it, so markers must end in the reverse
    // order of their creation. Keep them as local variables: a marker stored elsewhere could
    // remove another call's entry.
    explicit PhysicsLiveSolve(const void* solve) { physicsLiveSolves().push_back(solve); }
    ~PhysicsLiveSolve() { physicsLiveSolves().pop_back(); }
    // A copy would pop an entry it never pushed.
    PhysicsLiveSolve(const PhysicsLiveSolve&) = delete;
    PhysicsLiveSolve& operator=(const PhysicsLiveSolve&) = delete;
};

} // namespace kite::lua

// The generated contact bindings declare these.
int lua_kite_physics_PhysicsContact_getContactData(lua_State* L);
int lua_kite_physics_PhysicsContact_getPreContactData(lua_State* L);

namespace {

using kite::PhysicsBody;
using kite::PhysicsMaterial;
using kite::PhysicsShape;
using kite::PhysicsWorld;
using kite::Vec2;

// The points of a point-list argument; an array made by the conversion is
// freed with it.
struct LuaKitePhysicsPoints
{
    // Null until the conversion stores a new[] array here; deleting null does nothing, so an early
    // return before or after a failed conversion needs no special case.
    kite::Vec2* points = nullptr;
    int count = 0;
    ~LuaKitePhysicsPoints() { delete[] points; }
};

// What makes the value at index no list of points: not a table, an empty
// one, or an entry that is not a table.
std::string luaKitePhysicsPointListFault(lua_State* L, int index)
{
    // The index must be a positive stack position: the loop pushes a key before it reads the
    // table, which would shift a negative index by one.
    if (!lua_istable(L, index))
        return std::string("is '") + luaL_typename(L, index) + "'; a list of points expected";
    // Lua lists start at 1, so the loop does too, and the first bad entry ends it. For {{x=1,y=2},
    // 5} entry 1 is a table and entry 2 gives "has [2] = 'number'; a point {x, y} expected".
    const size_t count = lua_objlen(L, index);
    for (size_t i = 1; i <= count; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, index);
        const bool point = lua_istable(L, -1);
        // The type name has to be read before the pop, while the entry is still on top of the
        // stack.
        const std::string type = luaL_typename(L, -1);
        lua_pop(L, 1);
        if (!point)
            return "has [" + std::to_string(i) + "] = '" + type + "'; a point {x, y} expected";
    }
    // An empty table has length 0, so the loop body never runs and control comes straight here.
    return "is an empty table; a list of points expected";
}

// Converts the point list at index. A value that is not a list of points, and
// an empty list (no native creator takes one), are logged with the binding's
// name and what was wrong, and refused (the binding then returns no value); a
// point the physics library cannot take (not finite) raises the argument error.
bool luaKitePhysicsToPoints(lua_State* L, int index, LuaKitePhysicsPoints* out, const char* binding,
                            const char* label)
{
    // The array belongs to out from here on, so whichever return is taken below, the caller's
    // LuaKitePhysicsPoints frees it.
    const bool converted = luaval_to_array_of_vec2(L, index, &out->points, &out->count, binding);
    if (!converted || !out->points || out->count <= 0) {
        // The fault text is worked out only now, by a second walk over the Lua value, so a good
        // list does not pay for it.
        kite::log("invalid arguments in function '%s': argument #%d %s", binding, index,
                  luaKitePhysicsPointListFault(L, index).c_str());
        kite::log("Invalid Native Object");
        return false;
    }
    // Stops at the first coordinate that is infinite or NaN.
    for (int i = 0; i < out->count; ++i) {
        const Vec2& point = out->points[i];
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            // x is tested first, so a finite x means y is the bad one. The native index is raised
            // by one to match the script's: with i = 1 and an infinite y the field reads "[2].y".
            const std::string field = "[" + std::to_string(i + 1) + (std::isfinite(point.x) ? "].y" : "].x");
            return kite::lua::fieldArgumentError(L, label, index, field.c_str(),
                                                 std::isfinite(point.x) ? point.y : point.x, "finite numbers");
        }
    }
    return true;
}

// Reads a double under the given bound and narrows it to float. On failure out keeps its old
// value, so a caller's default survives, though the callers here return without using it.
template <kite::lua::NumberBound Bound>
bool luaKitePhysicsToFloat(lua_State* L, int index, float* out, const char* label)
{
    double value = 0.0;
    if (!kite::lua::toBoundedNumber<Bound>(L, index, &value, label))
        return false;
    *out = static_cast<float>(value);
    return true;
}

// A creator taking (point list [, material [, <third>]]): the third is an
// offset point or a border number. A failed conversion returns no value.
enum class LuaKitePhysicsThird
{
    // The third argument is a point that is handed to the native creator as its offset.
    Offset,
    // The third argument is a single number that is handed to the native creator as its border.
    Border
};

// Shared body of the six creators: it checks thread and argument count, converts what was given
// and leaves defaults for the rest, then hands over to create. The point array lives only until
// this function returns, so create must not keep the pointer beyond its call.
template <class Create>
int luaKitePhysicsPointListCreator(lua_State* L, const char* name, const char* binding, const char* label,
                                   const PhysicsMaterial& defaultMaterial, LuaKitePhysicsThird third, Create create)
{
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, label);
    // Slot 1 holds the class the method was called on, so it is not counted: the point list is at
    // 2, the material at 3 and the third argument at 4.
    const int argc = lua_gettop(L) - 1;
    // One to three arguments pass, while the text shows 2 for every creator: a call with four
    // arguments reports 4 against an expected 2.
    if (argc < 1 || argc > 3)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, name, argc, 2);
    LuaKitePhysicsPoints points;
    // These defaults stand for arguments the script left out; a nil that is passed explicitly
    // still counts in argc and goes through conversion.
    PhysicsMaterial material = defaultMaterial;
    Vec2 offset = Vec2::ZERO;
    float border = 1.0f;
    bool ok = luaKitePhysicsToPoints(L, 2, &points, binding, label);
    // The conversion stands to the left of && ok so that it runs even after an earlier failure;
    // swapping the operands would skip it and its error report.
    if (argc >= 2)
        ok = kite::lua::toFinitePhysicsMaterial(L, 3, &material, label) && ok;
    if (argc >= 3) {
        if (third == LuaKitePhysicsThird::Offset)
            ok = kite::lua::toFiniteVec2(L, 4, &offset, label) && ok;
        else
            ok = luaKitePhysicsToFloat<kite::lua::NumberBound::FiniteFloat>(L, 4, &border, label) && ok;
    }
    // Leaves before create runs, so no native object is made from half-converted arguments.
    if (!ok)
        return 0;
    // Both extras are passed whichever kind is in use: offset creators get a border of 0 that they
    // ignore, and border creators get a zero offset that they ignore.
    create(points, material, third == LuaKitePhysicsThird::Offset ? 0.0f : border, offset);
    // One value is announced to Lua, so create has to leave exactly one on the stack.
    return 1;
}

// T is deduced from the creator's return type, while the Lua type name is a separate string; the
// two have to name the same class.
template <class T>
void luaKitePhysicsPushRef(lua_State* L, T* object, const char* type)
{
    object_to_luaval<T>(L, type, object);
}

// The unnamed float in the callback is the border slot of the shared creator, which has no meaning
// for a filled polygon.
int lua_kite_physics_PhysicsBody_createPolygon(lua_State* L)
{
    return luaKitePhysicsPointListCreator(
        L, "createPolygon", "lua_kite_physics_PhysicsBody_createPolygon", "kt.PhysicsBody:createPolygon",
        kite::PHYSICSBODY_MATERIAL_DEFAULT, LuaKitePhysicsThird::Offset,
        [L](const LuaKitePhysicsPoints& p, const PhysicsMaterial& m, float, const Vec2& offset) {
            luaKitePhysicsPushRef(L, PhysicsBody::createPolygon(p.points, p.count, m, offset), "kt.PhysicsBody");
        });
}

// The third script argument is the border here; the unnamed Vec2 is the unused offset slot.
int lua_kite_physics_PhysicsBody_createEdgePolygon(lua_State* L)
{
    return luaKitePhysicsPointListCreator(
        L, "createEdgePolygon", "lua_kite_physics_PhysicsBody_createEdgePolygon", "kt.PhysicsBody:createEdgePolygon",
        kite::PHYSICSBODY_MATERIAL_DEFAULT, LuaKitePhysicsThird::Border,
        [L](const LuaKitePhysicsPoints& p, const PhysicsMaterial& m, float border, const Vec2&) {
            luaKitePhysicsPushRef(L, PhysicsBody::createEdgePolygon(p.points, p.count, m, border), "kt.PhysicsBody");
        });
}

// Takes the same arguments as createEdgePolygon and differs only in the native creator called.
int lua_kite_physics_PhysicsBody_createEdgeChain(lua_State* L)
{
    return luaKitePhysicsPointListCreator(
        L, "createEdgeChain", "lua_kite_physics_PhysicsBody_createEdgeChain", "kt.PhysicsBody:createEdgeChain",
        kite::PHYSICSBODY_MATERIAL_DEFAULT, LuaKitePhysicsThird::Border,
        [L](const LuaKitePhysicsPoints& p, const PhysicsMaterial& m, float border, const Vec2&) {
            luaKitePhysicsPushRef(L, PhysicsBody::createEdgeChain(p.points, p.count, m, border), "kt.PhysicsBody");
        });
}

// Shape creators start from PHYSICSSHAPE_MATERIAL_DEFAULT where the body creators use
// PHYSICSBODY_MATERIAL_DEFAULT, so leaving out the material selects the default for the kind of
// object made.
int lua_kite_physics_PhysicsShapePolygon_create(lua_State* L)
{
    return luaKitePhysicsPointListCreator(
        L, "create", "lua_kite_physics_PhysicsShapePolygon_create", "kt.PhysicsShapePolygon:create",
        kite::PHYSICSSHAPE_MATERIAL_DEFAULT, LuaKitePhysicsThird::Offset,
        [L](const LuaKitePhysicsPoints& p, const PhysicsMaterial& m, float, const Vec2& offset) {
            luaKitePhysicsPushRef(L, kite::PhysicsShapePolygon::create(p.points, p.count, m, offset),
                                  "kt.PhysicsShapePolygon");
        });
}

// Its script name is plain "create", as for the other shape classes; the binding name and label
// passed beside it are what tell them apart in the logged texts.
int lua_kite_physics_PhysicsShapeEdgePolygon_create(lua_State* L)
{
    return luaKitePhysicsPointListCreator(
        L, "create", "lua_kite_physics_PhysicsShapeEdgePolygon_create", "kt.PhysicsShapeEdgePolygon:create",
        kite::PHYSICSSHAPE_MATERIAL_DEFAULT, LuaKitePhysicsThird::Border,
        [L](const LuaKitePhysicsPoints& p, const PhysicsMaterial& m, float border, const Vec2&) {
            luaKitePhysicsPushRef(L, kite::PhysicsShapeEdgePolygon::create(p.points, p.count, m, border),
                                  "kt.PhysicsShapeEdgePolygon");
        });
}

// The callback captures the state by value, which is enough because it runs before the shared
// creator returns.
int lua_kite_physics_PhysicsShapeEdgeChain_create(lua_State* L)
{
    return luaKitePhysicsPointListCreator(
        L, "create", "lua_kite_physics_PhysicsShapeEdgeChain_create", "kt.PhysicsShapeEdgeChain:create",
        kite::PHYSICSSHAPE_MATERIAL_DEFAULT, LuaKitePhysicsThird::Border,
        [L](const LuaKitePhysicsPoints& p, const PhysicsMaterial& m, float border, const Vec2&) {
            luaKitePhysicsPushRef(L, kite::PhysicsShapeEdgeChain::create(p.points, p.count, m, border),
                                  "kt.PhysicsShapeEdgeChain");
        });
}

// The four point-list computations below reach no engine object: they answer
// on any thread, worker states' included.
int lua_kite_physics_PhysicsShape_recenterPoints(lua_State* L)
{
    static const char kLabel[] = "kt.PhysicsShape:recenterPoints";
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, "recenterPoints", argc, 2);
    LuaKitePhysicsPoints points;
    // A center that is left out means the origin.
    Vec2 center = Vec2::ZERO;
    bool ok = luaKitePhysicsToPoints(L, 2, &points, "lua_kite_physics_PhysicsShape_recenterPoints", kLabel);
    if (argc == 2)
        ok = kite::lua::toFiniteVec2(L, 3, &center, kLabel) && ok;
    if (!ok)
        return 0;
    // Works on the converted array, not on the script's table: the points are changed in place and
    // then returned as the result, so a script has to use the returned list.
    PhysicsShape::recenterPoints(points.points, points.count, center);
    vec2_array_to_luaval(L, points.points, points.count);
    return 1;
}

// The spelling of the name is part of the script interface, since the registration table and the
// wrong-number text use it as it stands.
int lua_kite_physics_PhysicsShape_getPolyonCenter(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, "getPolyonCenter", argc, 2);
    LuaKitePhysicsPoints points;
    if (!luaKitePhysicsToPoints(L, 2, &points, "lua_kite_physics_PhysicsShape_getPolyonCenter",
                                "kt.PhysicsShape:getPolyonCenter"))
        return 0;
    vec2_to_luaval(L, PhysicsShape::getPolyonCenter(points.points, points.count));
    return 1;
}

// Needs no receiver object: slot 1 is skipped and the answer comes from the list at slot 2 alone.
int lua_kite_physics_PhysicsShapePolygon_calculateArea(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, "calculateArea", argc, 2);
    LuaKitePhysicsPoints points;
    if (!luaKitePhysicsToPoints(L, 2, &points, "lua_kite_physics_PhysicsShapePolygon_calculateArea",
                                "kt.PhysicsShapePolygon:calculateArea"))
        return 0;
    lua_pushnumber(L, kite::PhysicsShapePolygon::calculateArea(points.points, points.count));
    return 1;
}

// The mass comes first, at slot 2, and the point list second, at slot 3, unlike the creators,
// where the list leads.
int lua_kite_physics_PhysicsShapePolygon_calculateMoment(lua_State* L)
{
    static const char kLabel[] = "kt.PhysicsShapePolygon:calculateMoment";
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, "calculateMoment", argc, 3);
    float mass = 0.0f;
    LuaKitePhysicsPoints points;
    // The bound is NotNaN and not the FiniteFloat used for a border, so the two arguments are held
    // to different rules.
    bool ok = luaKitePhysicsToFloat<kite::lua::NumberBound::NotNaN>(L, 2, &mass, kLabel);
    ok = luaKitePhysicsToPoints(L, 3, &points, "lua_kite_physics_PhysicsShapePolygon_calculateMoment", kLabel) && ok;
    if (!ok)
        return 0;
    // The native function also takes an offset; scripts have no argument for it, and zero is
    // passed.
    lua_pushnumber(L, kite::PhysicsShapePolygon::calculateMoment(mass, points.points, points.count, Vec2::ZERO));
    return 1;
}

// getPoints of a live receiver of luaType: count() points read by read().
template <class T, size_t N, class Count, class Read>
int luaKitePhysicsGetPoints(lua_State* L, const char (&luaType)[N], kite::lua::ReceiverCache& cache,
                            const char* label, Count count, Read read)
{
    // The thread is checked before the receiver is resolved, so a call from another thread never
    // touches the engine object.
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, label);
    T* shape = nullptr;
    // luaType, cache and T have to agree, because the receiver found under luaType is written
    // through a T pointer.
    if (!kite::lua::toReceiver(L, luaType, cache, &shape))
        return kite::lua::invalidSelf(L, label);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "getPoints", argc, 1);
    // The buffer is sized from count and then filled by read without a length, so both must go by
    // the same shape: a read that writes more than count points would run past the end. A count of
    // 0 or less skips the read and yields an empty list.
    const int n = count(shape);
    std::vector<Vec2> points(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0)
        read(shape, points.data());
    vec2_array_to_luaval(L, points.data(), static_cast<int>(points.size()));
    return 1;
}

// Each getPoints binding passes its own cache together with its one type name; the world cache is
// shared by the world methods, which all ask for kt.PhysicsWorld. Being thread_local, they need no
// lock.
thread_local kite::lua::ReceiverCache s_luaKitePhysicsBoxPoints;
thread_local kite::lua::ReceiverCache s_luaKitePhysicsPolygonPoints;
thread_local kite::lua::ReceiverCache s_luaKitePhysicsEdgeBoxPoints;
thread_local kite::lua::ReceiverCache s_luaKitePhysicsEdgePolygonPoints;
thread_local kite::lua::ReceiverCache s_luaKitePhysicsEdgeChainPoints;
thread_local kite::lua::ReceiverCache s_luaKitePhysicsWorldReceiver;

// A template, so each shape class is asked through its own static type and the classes need no
// common base that declares getPointsCount.
template <class T>
int luaKitePhysicsPolygonCount(T* shape)
{
    return shape->getPointsCount();
}

// Count and read are passed separately because the buffer has to exist, at its full size, before
// the shape writes into it.
int lua_kite_physics_PhysicsShapeBox_getPoints(lua_State* L)
{
    return luaKitePhysicsGetPoints<kite::PhysicsShapeBox>(
        L, "kt.PhysicsShapeBox", s_luaKitePhysicsBoxPoints, "kt.PhysicsShapeBox:getPoints",
        luaKitePhysicsPolygonCount<kite::PhysicsShapeBox>,
        [](kite::PhysicsShapeBox* s, Vec2* out) { s->getPoints(out); });
}

// A new shape class needs the same set as here: its C++ type, Lua type name, cache and label, plus
// a row in its registration table.
int lua_kite_physics_PhysicsShapePolygon_getPoints(lua_State* L)
{
    return luaKitePhysicsGetPoints<kite::PhysicsShapePolygon>(
        L, "kt.PhysicsShapePolygon", s_luaKitePhysicsPolygonPoints, "kt.PhysicsShapePolygon:getPoints",
        luaKitePhysicsPolygonCount<kite::PhysicsShapePolygon>,
        [](kite::PhysicsShapePolygon* s, Vec2* out) { s->getPoints(out); });
}

// The edge box goes by its own Lua type name and cache, separate from those of kt.PhysicsShapeBox.
int lua_kite_physics_PhysicsShapeEdgeBox_getPoints(lua_State* L)
{
    return luaKitePhysicsGetPoints<kite::PhysicsShapeEdgeBox>(
        L, "kt.PhysicsShapeEdgeBox", s_luaKitePhysicsEdgeBoxPoints, "kt.PhysicsShapeEdgeBox:getPoints",
        luaKitePhysicsPolygonCount<kite::PhysicsShapeEdgeBox>,
        [](kite::PhysicsShapeEdgeBox* s, Vec2* out) { s->getPoints(out); });
}

// The reading lambda captures nothing; the shape and the buffer reach it as parameters from the
// shared body.
int lua_kite_physics_PhysicsShapeEdgePolygon_getPoints(lua_State* L)
{
    return luaKitePhysicsGetPoints<kite::PhysicsShapeEdgePolygon>(
        L, "kt.PhysicsShapeEdgePolygon", s_luaKitePhysicsEdgePolygonPoints, "kt.PhysicsShapeEdgePolygon:getPoints",
        luaKitePhysicsPolygonCount<kite::PhysicsShapeEdgePolygon>,
        [](kite::PhysicsShapeEdgePolygon* s, Vec2* out) { s->getPoints(out); });
}

// For a chain, as for the closed shapes, the length of the returned list is whatever
// getPointsCount answers.
int lua_kite_physics_PhysicsShapeEdgeChain_getPoints(lua_State* L)
{
    return luaKitePhysicsGetPoints<kite::PhysicsShapeEdgeChain>(
        L, "kt.PhysicsShapeEdgeChain", s_luaKitePhysicsEdgeChainPoints, "kt.PhysicsShapeEdgeChain:getPoints",
        luaKitePhysicsPolygonCount<kite::PhysicsShapeEdgeChain>,
        [](kite::PhysicsShapeEdgeChain* s, Vec2* out) { s->getPoints(out); });
}

// Kept apart from the shape and world caches because getJoints asks for a different type,
// kt.PhysicsBody.
thread_local kite::lua::ReceiverCache s_luaKitePhysicsBodyJointsReceiver;

// getJoints(): the body's joints in list order, each a plain box of its kind.
int lua_kite_physics_PhysicsBody_getJoints(lua_State* L)
{
    static const char kLabel[] = "kt.PhysicsBody:getJoints";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    PhysicsBody* body = nullptr;
    if (!kite::lua::toReceiver(L, "kt.PhysicsBody", s_luaKitePhysicsBodyJointsReceiver, &body))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    // The text shows 0 as the expected count here, where getPoints shows 1 for the same empty
    // argument list; scripts may match either text, so keep both as they are.
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "getJoints", argc, 0);
    kite::lua::pushPlainObjectList<kite::PhysicsJoint>(L, body->getJoints(), "kt.PhysicsJoint", [](lua_State*) {});
    return 1;
}

// The receiver of a world method: a world that still exists.
PhysicsWorld* luaKitePhysicsWorldSelf(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    // The order matters: isLive is asked only when toReceiver succeeded and set the pointer. Both
    // failures give null, so the callers report a world that is gone in the same way as a wrong
    // receiver.
    if (!kite::lua::toReceiver(L, "kt.PhysicsWorld", s_luaKitePhysicsWorldReceiver, &world) || !PhysicsWorld::isLive(world))
        return nullptr;
    return world;
}

int lua_kite_physics_PhysicsWorld_getScene(lua_State* L)
{
    static const char kLabel[] = "kt.PhysicsWorld:getScene";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    PhysicsWorld* world = luaKitePhysicsWorldSelf(L);
    if (!world)
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "getScene", argc, 0);
    // getScene hands out a reference, so its address is passed on and there is no null case to
    // answer.
    object_to_luaval<kite::Scene>(L, "kt.Scene", &world->getScene());
    return 1;
}

// A query's handler id, released on every way out of the binding.
class LuaKitePhysicsQueryHandler
{
public:
    // Takes a reference on the Lua function at index. An id of 0 means there is none; the
    // destructor and call both test for it.
    LuaKitePhysicsQueryHandler(lua_State* L, int index)
        : _L(L)
        , _handler(toluafix_ref_function(L, index, 0))
    {
    }
    ~LuaKitePhysicsQueryHandler()
    {
        // Runs after a finished query as well as after a failed argument conversion, so the
        // bindings need no release code of their own.
        if (_handler != 0)
            toluafix_remove_function_by_refid(_L, _handler);
    }
    // Two copies would hold the same id and release it twice.
    LuaKitePhysicsQueryHandler(const LuaKitePhysicsQueryHandler&) = delete;
    LuaKitePhysicsQueryHandler& operator=(const LuaKitePhysicsQueryHandler&) = delete;

    // Calls the handler with the world and what push leaves; true goes on.
    template <class Push>
    bool call(PhysicsWorld& world, Push push) const
    {
        // With no function or no engine the answer is false, which ends the query at the first
        // shape reported.
        kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
        if (_handler == 0 || !engine)
            return false;
        kite::LuaStack* stack = engine->getLuaStack();
        // The arguments go onto the engine's own state, because the handler is executed there; it
        // need not be the state the binding was called with.
        lua_State* S = stack->getLuaState();
        object_to_luaval<PhysicsWorld>(S, "kt.PhysicsWorld", &world);
        // push must leave exactly one value: with the world below it that makes the 2 arguments
        // announced to the call. The handler thus sees the world first and the shape or hit
        // second.
        push(S);
        return stack->executeFunctionByHandler(_handler, 2) != 0;
    }

private:
    // Kept only to release the id on the state it was taken from.
    lua_State* _L;
    int _handler;
};

// The world again as the result: the handler calls emptied the stack.
int luaKitePhysicsReturnWorld(lua_State* L, PhysicsWorld* world)
{
    object_to_luaval<PhysicsWorld>(L, "kt.PhysicsWorld", world);
    return 1;
}

// The script passes the handler first, then the start and end points, at slots 2, 3 and 4; the
// native call takes the handler first too, with its unused user data last.
int lua_kite_physics_PhysicsWorld_rayCast(lua_State* L)
{
    static const char kLabel[] = "kt.PhysicsWorld:rayCast";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    PhysicsWorld* world = luaKitePhysicsWorldSelf(L);
    if (!world)
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "rayCast", argc, 4);
    // Declared before the points are converted, so a bad point that leads to the early return
    // below still releases the function.
    LuaKitePhysicsQueryHandler handler(L, 2);
    Vec2 start;
    Vec2 end;
    // Both points are copied out of the Lua stack before the cast starts; reading them later would
    // fail, since the handler calls empty that stack.
    bool ok = kite::lua::toFiniteVec2(L, 3, &start, kLabel);
    ok = kite::lua::toFiniteVec2(L, 4, &end, kLabel) && ok;
    if (!ok)
        return 0;
    // The callback holds the handler by reference, so it may be used only while this binding is
    // running. Both lambdas pass their captures straight on and store nothing.
    world->rayCast(
        [&handler](PhysicsWorld& w, const kite::PhysicsRayCastInfo& info, void*) {
            return handler.call(w, [&info](lua_State* S) { physics_raycastinfo_to_luaval(S, info); });
        },
        start, end, nullptr);
    return luaKitePhysicsReturnWorld(L, world);
}

// Shared body of the rectangle and point queries. query converts the area at slot 3 and runs the
// search with the callback it is given; it answers false when the conversion failed, and then no
// value is returned.
template <class Query>
int luaKitePhysicsShapeQuery(lua_State* L, const char* name, const char* label, Query query)
{
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, label);
    PhysicsWorld* world = luaKitePhysicsWorldSelf(L);
    if (!world)
        return kite::lua::invalidSelf(L, label);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, name, argc, 3);
    LuaKitePhysicsQueryHandler handler(L, 2);
    // Adapts the native callback to the script handler: the shape found becomes the second
    // argument, and the handler's result decides whether the search goes on.
    auto callback = [&handler](PhysicsWorld& w, PhysicsShape& shape, void*) {
        return handler.call(w, [&shape](lua_State* S) { object_to_luaval<PhysicsShape>(S, "kt.PhysicsShape", &shape); });
    };
    // The conversion happens inside query, before the search, so a false answer means no handler
    // has been called.
    if (!query(world, callback))
        return 0;
    return luaKitePhysicsReturnWorld(L, world);
}

// kLabel is static, so the lambda can use it without capturing it; as an ordinary local it would
// have to be captured.
int lua_kite_physics_PhysicsWorld_queryRect(lua_State* L)
{
    static const char kLabel[] = "kt.PhysicsWorld:queryRect";
    return luaKitePhysicsShapeQuery(L, "queryRect", kLabel, [L](PhysicsWorld* world, const auto& callback) {
        kite::Rect rect;
        if (!kite::lua::toFiniteRect(L, 3, &rect, kLabel))
            return false;
        world->queryRect(callback, rect, nullptr);
        return true;
    });
}

// Differs from queryRect only in the conversion and the native call; the handler is at slot 2 and
// the point at slot 3.
int lua_kite_physics_PhysicsWorld_queryPoint(lua_State* L)
{
    static const char kLabel[] = "kt.PhysicsWorld:queryPoint";
    return luaKitePhysicsShapeQuery(L, "queryPoint", kLabel, [L](PhysicsWorld* world, const auto& callback) {
        Vec2 point;
        if (!kite::lua::toFiniteVec2(L, 3, &point, kLabel))
            return false;
        world->queryPoint(callback, point, nullptr);
        return true;
    });
}

// ---- contacts ----

thread_local kite::lua::ReceiverCache s_luaKitePhysicsContactReceiver;
// Used by registerScriptHandler alone, with the type kt.EventListenerPhysicsContact.
thread_local kite::lua::ReceiverCache s_luaKitePhysicsListenerReceiver;

// data picks which of the contact's two records is wanted. A null record becomes nil, so a valid
// call returns one value either way and scripts have to test it before reading fields.
template <class Data>
int luaKitePhysicsContactData(lua_State* L, const char* label, Data data)
{
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, label);
    kite::PhysicsContact* contact = nullptr;
    if (!kite::lua::toReceiver(L, "kt.PhysicsContact", s_luaKitePhysicsContactReceiver, &contact))
        return kite::lua::invalidSelf(L, label);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, label, argc, 0);
    const kite::PhysicsContactData* contactData = data(contact);
    if (contactData)
        physics_contactdata_to_luaval(L, contactData);
    else
        lua_pushnil(L);
    return 1;
}

} // namespace

// Stands outside the unnamed namespace and has no row in the tables below, because the generated
// bindings refer to it by name; making it local would break their link.
int lua_kite_physics_PhysicsContact_getContactData(lua_State* L)
{
    return luaKitePhysicsContactData(L, "kt.PhysicsContact:getContactData",
                                     [](kite::PhysicsContact* c) { return c->getContactData(); });
}

// Needs external linkage for the same reason as getContactData, and likewise gives nil when the
// contact has no such record.
int lua_kite_physics_PhysicsContact_getPreContactData(lua_State* L)
{
    return luaKitePhysicsContactData(L, "kt.PhysicsContact:getPreContactData",
                                     [](kite::PhysicsContact* c) { return c->getPreContactData(); });
}

namespace {

// Calls the listener's handler of the type with the contact (and the solve
// object, live for the call only); the handler's result, 0 without one. A
// script's world:step runs the handlers inside its call: its stack stays.
int luaKitePhysicsRunContactHandler(kite::EventListenerPhysicsContact* listener, uint32_t objectId,
                                    kite::ScriptHandlerMgr::HandlerType type, kite::PhysicsContact& contact,
                                    const void* solve, const char* solveType)
{
    // The listener serves only as a key in this function and is not dereferenced here; it is
    // looked up together with the object id taken at registration.
    kite::ScriptHandlerMgr* handlers = kite::ScriptHandlerMgr::getInstance();
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    // The 0 returned here turns into false in the begin and pre-solve callbacks, the same answer a
    // handler gives by returning 0.
    if (!engine || !handlers->isHandlerOfObject(listener, objectId, type))
        return 0;
    // Looked up on each call and not captured at registration, so a handler registered later for
    // the same listener and type is the one that runs.
    const int handler = handlers->getObjectHandler(listener, type);
    kite::LuaStack* stack = engine->getLuaStack();
    lua_State* state = stack->getLuaState();
    // Remembers the height before any push, so the reset at the end drops only what this call
    // added and keeps the values of a script that is in the middle of world:step.
    const int top = lua_gettop(state);
    stack->pushObject(&contact, "kt.PhysicsContact");
    int result = 0;
    if (solve) {
        // The marker covers the push and the whole handler call and ends with this block. A script
        // that stores the solve object and uses it later is then refused by the isLive checks
        // above.
        kite::lua::PhysicsLiveSolve live(solve);
        // Userdata holds a plain void pointer, so const has to be cast away; the post-solve object
        // arrives const.
        toluafix_pushusertype(state, const_cast<void*>(solve), solveType);
        result = stack->executeFunctionByHandler(handler, 2);
    } else {
        result = stack->executeFunctionByHandler(handler, 1);
    }
    lua_settop(state, top);
    return result;
}

// Takes the function at slot 2 and the event type at slot 3. The function goes to the handler
// manager, while the listener gets a native callback that finds it again by listener and type.
int tolua_kite_EventListenerPhysicsContact_registerScriptHandler(lua_State* L)
{
    static const char kLabel[] = "kt.EventListenerPhysicsContact:registerScriptHandler";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::EventListenerPhysicsContact* listener = nullptr;
    if (!kite::lua::toReceiver(L, "kt.EventListenerPhysicsContact", s_luaKitePhysicsListenerReceiver, &listener))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    // Raises its own text through luaL_error, which does not return, and shows the real count of
    // 2, unlike the bindings that go through wrongNumberOfArguments.
    if (argc != 2)
        return luaL_error(L, "'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n", argc, 2);
    using Type = kite::ScriptHandlerMgr::HandlerType;
    // Not a number: no handler type (ignored below); a number with no int: the argument error.
    int type = 0;
    // lua_isnumber also accepts a string that reads as a number. A failed conversion puts the type
    // back to 0, which is meant to fall outside the contact range tested next.
    if (lua_isnumber(L, 3) && !kite::lua::toInt32(L, 3, &type, kLabel))
        type = 0;
    // Checked before the function is referenced, so an unknown type returns without leaving a
    // reference that nobody would release. The test relies on the contact types lying together
    // between BEGIN and SEPARATE.
    if (type < static_cast<int>(Type::EVENT_PHYSICS_CONTACT_BEGIN) || type > static_cast<int>(Type::EVENT_PHYSICS_CONTACT_SEPARATE))
        return 0;
    const int handler = toluafix_ref_function(L, 2, 0);
    if (handler == 0)
        return 0;
    // The manager has the handler before the callback is installed, so the first event to arrive
    // can already find it.
    kite::ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, static_cast<Type>(type));
    // Copied into the callbacks by value, so the later lookup can compare the id from registration
    // without reading it from the listener.
    const uint32_t objectId = listener->_objectId;
    switch (static_cast<Type>(type)) {
    case Type::EVENT_PHYSICS_CONTACT_BEGIN:
        // Assigning replaces any earlier begin callback of the listener, whether it was set from
        // Lua or from native code. Any result other than 0 becomes true.
        listener->onBeginCallback = [listener, objectId](kite::PhysicsContact& contact) {
            return luaKitePhysicsRunContactHandler(listener, objectId, Type::EVENT_PHYSICS_CONTACT_BEGIN, contact,
                                                   nullptr, nullptr)
                != 0;
        };
        break;
    case Type::EVENT_PHYSICS_CONTACT_PRESOLVE:
        // The solve object is passed by address and marked live only inside the handler call; the
        // result is returned as a bool, as for begin.
        listener->onPreSolveCallback = [listener, objectId](kite::PhysicsContact& contact,
                                                            kite::PhysicsContactPreSolve& solve) {
            return luaKitePhysicsRunContactHandler(listener, objectId, Type::EVENT_PHYSICS_CONTACT_PRESOLVE, contact,
                                                   &solve, "kt.PhysicsContactPreSolve")
                != 0;
        };
        break;
    case Type::EVENT_PHYSICS_CONTACT_POSTSOLVE:
        // The native callback returns nothing here, so the handler's result is dropped.
        listener->onPostSolveCallback = [listener, objectId](kite::PhysicsContact& contact,
                                                             const kite::PhysicsContactPostSolve& solve) {
            luaKitePhysicsRunContactHandler(listener, objectId, Type::EVENT_PHYSICS_CONTACT_POSTSOLVE, contact, &solve,
                                            "kt.PhysicsContactPostSolve");
        };
        break;
    // Only the separate event is left at this point: the other three have their own cases and the
    // range test has turned away what lies outside. A type added inside that range would need its
    // own case.
    default:
        listener->onSeparateCallback = [listener, objectId](kite::PhysicsContact& contact) {
            luaKitePhysicsRunContactHandler(listener, objectId, Type::EVENT_PHYSICS_CONTACT_SEPARATE, contact, nullptr,
                                            nullptr);
        };
        break;
    }
    return 0;
}

// The null pair ends the list, as luaL_Reg arrays require; a row placed after it would not be
// registered.
const luaL_Reg kLuaKitePhysicsListenerFunctions[] = {
    {"registerScriptHandler", tolua_kite_EventListenerPhysicsContact_registerScriptHandler},
    {nullptr, nullptr},
};

// Methods called on a body and creators called on the class sit in one table, because both are
// looked up in the same class; each function does its own checks on slot 1.
const luaL_Reg kLuaKitePhysicsBodyFunctions[] = {
    {"getJoints", lua_kite_physics_PhysicsBody_getJoints},
    {"createPolygon", lua_kite_physics_PhysicsBody_createPolygon},
    {"createEdgeChain", lua_kite_physics_PhysicsBody_createEdgeChain},
    {"createEdgePolygon", lua_kite_physics_PhysicsBody_createEdgePolygon},
    {nullptr, nullptr},
};

// Both entries are point-list computations that make no main-thread check, so they can be called
// from worker states.
const luaL_Reg kLuaKitePhysicsShapeFunctions[] = {
    {"recenterPoints", lua_kite_physics_PhysicsShape_recenterPoints},
    {"getPolyonCenter", lua_kite_physics_PhysicsShape_getPolyonCenter},
    {nullptr, nullptr},
};

// Has no create row, unlike the polygon and edge classes that are built from point lists; only the
// point getter is written by hand here.
const luaL_Reg kLuaKitePhysicsShapeBoxFunctions[] = {
    {"getPoints", lua_kite_physics_PhysicsShapeBox_getPoints},
    {nullptr, nullptr},
};

// The key is the same as in the other shape tables, but the function behind it resolves a
// different receiver type.
const luaL_Reg kLuaKitePhysicsShapeEdgeBoxFunctions[] = {
    {"getPoints", lua_kite_physics_PhysicsShapeEdgeBox_getPoints},
    {nullptr, nullptr},
};

// Mixes both threading rules: getPoints and create insist on the main thread, while the two
// calculations do not.
const luaL_Reg kLuaKitePhysicsShapePolygonFunctions[] = {
    {"getPoints", lua_kite_physics_PhysicsShapePolygon_getPoints},
    {"create", lua_kite_physics_PhysicsShapePolygon_create},
    {"calculateArea", lua_kite_physics_PhysicsShapePolygon_calculateArea},
    {"calculateMoment", lua_kite_physics_PhysicsShapePolygon_calculateMoment},
    {nullptr, nullptr},
};

// The keys are the names scripts use, and the wrong-number texts repeat them as separate strings,
// so renaming a method means changing both places.
const luaL_Reg kLuaKitePhysicsShapeEdgePolygonFunctions[] = {
    {"getPoints", lua_kite_physics_PhysicsShapeEdgePolygon_getPoints},
    {"create", lua_kite_physics_PhysicsShapeEdgePolygon_create},
    {nullptr, nullptr},
};

// Mirrors the edge polygon's table, with functions that resolve and create the chain type.
const luaL_Reg kLuaKitePhysicsShapeEdgeChainFunctions[] = {
    {"getPoints", lua_kite_physics_PhysicsShapeEdgeChain_getPoints},
    {"create", lua_kite_physics_PhysicsShapeEdgeChain_create},
    {nullptr, nullptr},
};

// All four functions resolve their receiver through luaKitePhysicsWorldSelf, so a world that no
// longer exists is refused before its arguments are looked at.
const luaL_Reg kLuaKitePhysicsWorldFunctions[] = {
    {"getScene", lua_kite_physics_PhysicsWorld_getScene},
    {"queryPoint", lua_kite_physics_PhysicsWorld_queryPoint},
    {"queryRect", lua_kite_physics_PhysicsWorld_queryRect},
    {"rayCast", lua_kite_physics_PhysicsWorld_rayCast},
    {nullptr, nullptr},
};

// Finds the class table in the registry under its type name and writes the constants into it, so
// that scripts read them as fields of the class. The class has to be registered first: otherwise
// the lookup gives nil and nothing is set.
void luaKitePhysicsSetWorldConstants(lua_State* L)
{
    lua_pushstring(L, "kt.PhysicsWorld");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        const struct
        {
            const char* name;
            int value;
        } constants[] = {
            {"DEBUGDRAW_NONE", PhysicsWorld::DEBUGDRAW_NONE},
            {"DEBUGDRAW_SHAPE", PhysicsWorld::DEBUGDRAW_SHAPE},
            {"DEBUGDRAW_JOINT", PhysicsWorld::DEBUGDRAW_JOINT},
            {"DEBUGDRAW_CONTACT", PhysicsWorld::DEBUGDRAW_CONTACT},
            {"DEBUGDRAW_ALL", PhysicsWorld::DEBUGDRAW_ALL},
        };
        for (const auto& constant : constants) {
            lua_pushstring(L, constant.name);
            lua_pushnumber(L, constant.value);
            // With key and value pushed, the class table is third from the top; rawset takes both
            // off again, so every round starts with the table on top, and no metamethod of the
            // class runs.
            lua_rawset(L, -3);
        }
    }
    // Stands outside the if because the lookup left one value either way, the table or nil;
    // without it the caller would no longer find its own table on top.
    lua_pop(L, 1);
}

} // namespace

// Adds the hand-written functions to the classes and must leave the stack as it found it, since
// the last step goes by what is on top. Run it after the physics classes have been registered.
int register_all_kite_physics_manual(lua_State* L)
{
    kite::lua::setClassFunctions(L, "kt.PhysicsBody", kLuaKitePhysicsBodyFunctions);
    kite::lua::setClassFunctions(L, "kt.PhysicsShape", kLuaKitePhysicsShapeFunctions);
    kite::lua::setClassFunctions(L, "kt.PhysicsShapeBox", kLuaKitePhysicsShapeBoxFunctions);
    kite::lua::setClassFunctions(L, "kt.PhysicsShapeEdgeBox", kLuaKitePhysicsShapeEdgeBoxFunctions);
    kite::lua::setClassFunctions(L, "kt.PhysicsShapePolygon", kLuaKitePhysicsShapePolygonFunctions);
    kite::lua::setClassFunctions(L, "kt.PhysicsShapeEdgePolygon", kLuaKitePhysicsShapeEdgePolygonFunctions);
    kite::lua::setClassFunctions(L, "kt.PhysicsShapeEdgeChain", kLuaKitePhysicsShapeEdgeChainFunctions);
    kite::lua::setClassFunctions(L, "kt.PhysicsWorld", kLuaKitePhysicsWorldFunctions);
    // Balanced on the stack, so the table test further down still sees the caller's value.
    luaKitePhysicsSetWorldConstants(L);
    kite::lua::setClassFunctions(L, "kt.EventListenerPhysicsContact", kLuaKitePhysicsListenerFunctions);
    // Into the table on top (the global table), or the globals when the stack
    // holds no table.
    const lua_Number infinity = static_cast<lua_Number>(std::numeric_limits<float>::infinity());
    // The height is tested first, because index -1 names no value on an empty stack.
    if (lua_gettop(L) > 0 && lua_istable(L, -1)) {
        lua_pushstring(L, "PHYSICS_INFINITY");
        lua_pushnumber(L, infinity);
        // Key and value lie above the caller's table, which is therefore at -3; it stays on the
        // stack for the caller.
        lua_rawset(L, -3);
    } else {
        // lua_setglobal takes the value off the stack, so this branch leaves nothing behind
        // either.
        lua_pushnumber(L, infinity);
        lua_setglobal(L, "PHYSICS_INFINITY");
    }
    return 0;
}
