// Hand-written functions of several engine classes whose results or argument
// forms the generated frame cannot express: the reversed grid and camera
// actions, a batch node's sprites, the TrueType label creators, the orbit
// camera's eye as three results, the platform queries of the application,
// the view's touches and the camera's unprojection.
#include "kite/2d/Camera.h"
#include "kite/2d/actions/camera/ActionCamera.h"
#include "kite/2d/actions/camera/OrbitCamera.h"
#include "kite/2d/grid/ActionGrid.h"
#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/base/events/Touch.h"
#include "kite/platform/ApplicationProtocol.h"
#include "kite/platform/GLView.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"

#include <tolua++.h>

#include <string>
#include <vector>

namespace kite {
namespace lua {

namespace {

constexpr ManualWrongNumberForm kMethodsForm = ManualWrongNumberForm::B;

thread_local ReceiverCache s_methodsGridActionReceiver;
thread_local ReceiverCache s_methodsActionCameraReceiver;
thread_local ReceiverCache s_methodsBatchReceiver;
thread_local ReceiverCache s_methodsOrbitReceiver;
thread_local ReceiverCache s_methodsApplicationReceiver;
thread_local ReceiverCache s_methodsViewReceiver;
thread_local ReceiverCache s_methodsCameraReceiver;

// The receiver of a method of exactly `count` arguments (form B).
template <class T, size_t N>
T* methodsReceiverOf(lua_State* L, const char (&type)[N], ReceiverCache& cache, const char* name, int count)
{
    T* object = manualReceiver<T>(L, type, cache, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != count)
        manualWrongNumberOfArguments(L, kMethodsForm, name, argc, count);
    return object;
}

// ---- kt.ActionCamera, kt.GridAction ----

// A reversed action under the receiver's class only when it is one: most
// reverse into a time-reversing action, which goes to scripts under the
// nearest class it really is (a class it is not would let a script call
// that class's methods on it).
template <class T>
void methodsPushReversed(lua_State* L, const char* type, ActionInterval* reversed)
{
    object_to_luaval<ActionInterval>(L, dynamic_cast<T*>(reversed) ? type : "kt.ActionInterval", reversed);
}

int tolua_kite_GridAction_reverse(lua_State* L)
{
    static const char kName[] = "kt.GridAction:reverse";
    GridAction* action = methodsReceiverOf<GridAction>(L, "kt.GridAction", s_methodsGridActionReceiver, kName, 0);
    methodsPushReversed<GridAction>(L, "kt.GridAction", action->reverse());
    return 1;
}

int tolua_kite_ActionCamera_reverse(lua_State* L)
{
    static const char kName[] = "kt.ActionCamera:reverse";
    ActionCamera* action
        = methodsReceiverOf<ActionCamera>(L, "kt.ActionCamera", s_methodsActionCameraReceiver, kName, 0);
    methodsPushReversed<ActionCamera>(L, "kt.ActionCamera", action->reverse());
    return 1;
}

// ---- kt.SpriteBatchNode ----

// getDescendants(): the sprites the batch draws.
int tolua_kite_SpriteBatchNode_getDescendants(lua_State* L)
{
    static const char kName[] = "kt.SpriteBatchNode:getDescendants";
    SpriteBatchNode* batch
        = methodsReceiverOf<SpriteBatchNode>(L, "kt.SpriteBatchNode", s_methodsBatchReceiver, kName, 0);
    kite::lua::pushObjectList<Sprite>(L, batch->getDescendants(), "kt.Sprite");
    return 1;
}

// ---- kt.Label ----

// createWithTTF(ttfConfig, text[, alignment[, maxLineWidth]]): the form the
// checked form below hands every call it does not take.
int lua_kite_Label_createWithTTF00(lua_State* L)
{
    static const char kName[] = "kt.Label:createWithTTF";
    const int argc = lua_gettop(L) - 1;
    if (argc < 2 || argc > 4)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::C, kName, argc, 2);
    _ttfConfig config; // no font file, size 12
    std::string text;
    if (!luaval_to_ttfconfig(L, 2, &config, kName) || !luaval_to_std_string(L, 3, &text, kName))
        return 0;
    const auto alignment = static_cast<TextHAlignment>(static_cast<int>(tolua_tonumber(L, 4, 1)));
    const auto maxLineWidth = static_cast<int>(tolua_tonumber(L, 5, 0));
    object_to_luaval<Label>(L, "kt.Label", Label::createWithTTF(config, text, alignment, maxLineWidth));
    return 1;
}

// createWithTTF(text, fontFile, fontSize[, dimensions[, hAlignment[,
// vAlignment]]]), every argument tested before one is read; the texts are
// strings, not nil (which tolua's string test lets through).
int lua_kite_Label_createWithTTF01(lua_State* L)
{
    tolua_Error err;
    const bool fits = tolua_isusertable(L, 1, "kt.Label", 0, &err) && lua_isstring(L, 2) && lua_isstring(L, 3)
        && tolua_isnumber(L, 4, 0, &err) && tolua_istable(L, 5, 1, &err)
        && tolua_isnumber(L, 6, 1, &err) && tolua_isnumber(L, 7, 1, &err) && tolua_isnoobj(L, 8, &err);
    if (!fits)
        return lua_kite_Label_createWithTTF00(L);
    const std::string text = tolua_tostring(L, 2, "");
    const std::string fontFile = tolua_tostring(L, 3, "");
    const auto fontSize = static_cast<float>(tolua_tonumber(L, 4, 0));
    Size dimensions;
    if (lua_istable(L, 5) && !luaval_to_size(L, 5, &dimensions, "kt.Label:createWithTTF"))
        dimensions = Size::ZERO;
    const auto hAlignment = static_cast<TextHAlignment>(static_cast<int>(tolua_tonumber(L, 6, 0)));
    const auto vAlignment = static_cast<TextVAlignment>(static_cast<int>(tolua_tonumber(L, 7, 0)));
    object_to_luaval<Label>(L, "kt.Label",
                            Label::createWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment));
    return 1;
}

// ---- kt.OrbitCamera ----

// sphericalRadius(r, zenith, azimuth): the three arguments do not matter;
// the eye's radius, zenith and azimuth come back.
int lua_kite_OrbitCamera_sphericalRadius(lua_State* L)
{
    static const char kName[] = "kt.OrbitCamera:sphericalRadius";
    OrbitCamera* camera = methodsReceiverOf<OrbitCamera>(L, "kt.OrbitCamera", s_methodsOrbitReceiver, kName, 3);
    float radius = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    camera->sphericalRadius(&radius, &zenith, &azimuth);
    tolua_pushnumber(L, radius);
    tolua_pushnumber(L, zenith);
    tolua_pushnumber(L, azimuth);
    return 3;
}

// ---- kt.Application ----

// True on a phone or a tablet, the two platforms there are. Only the live
// application is asked.
int methodsIsIOS64(lua_State* L, const char* name)
{
    ApplicationProtocol* app = methodsReceiverOf<ApplicationProtocol>(L, "kt.Application",
                                                                      s_methodsApplicationReceiver, name, 0);
    if (app != ApplicationProtocol::getInstance())
        return manualInvalidReceiver(L, name);
    const ApplicationProtocol::Platform platform = app->getTargetPlatform();
    lua_pushboolean(L, platform == ApplicationProtocol::Platform::PHONE || platform == ApplicationProtocol::Platform::TABLET);
    return 1;
}

int lua_kite_Application_isIOS64bit(lua_State* L)
{
    return methodsIsIOS64(L, "kt.Application:isIOS64bit");
}

int lua_kite_Application_is64BitIOSDevice(lua_State* L)
{
    return methodsIsIOS64(L, "kt.Application:is64BitIOSDevice");
}

// ---- kt.GLView ----

int lua_kite_GLView_getAllTouches(lua_State* L)
{
    static const char kName[] = "kt.GLView:getAllTouches";
    GLView* view = methodsReceiverOf<GLView>(L, "kt.GLView", s_methodsViewReceiver, kName, 0);
    kite::lua::pushObjectList<Touch>(L, view->getAllTouches(), "kt.Touch");
    return 1;
}

// ---- kt.Camera ----

// unproject(point) with the camera's viewport, or unproject(viewport,
// source, destination): the point in world space.
int lua_kite_Camera_unproject(lua_State* L)
{
    static const char kName[] = "kt.Camera:unproject";
    Camera* camera = manualReceiver<Camera>(L, "kt.Camera", s_methodsCameraReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        Vec3 point;
        if (!luaval_to_vec3(L, 2, &point, kName))
            return invalidArguments(L, "lua_kite_Camera_project");
        vec3_to_luaval(L, camera->unproject(point));
        return 1;
    }
    if (argc == 3) {
        Size viewport;
        Vec3 source;
        Vec3 destination;
        if (!luaval_to_size(L, 2, &viewport, kName) || !luaval_to_vec3(L, 3, &source, kName)
            || !luaval_to_vec3(L, 4, &destination, kName))
            return 0;
        camera->unproject(viewport, &source, &destination);
        vec3_to_luaval(L, destination);
        return 1;
    }
    return manualWrongNumberOfArguments(L, kMethodsForm, kName, argc, 3);
}

} // namespace

void registerSpriteBatchNodeFunctions(lua_State* L)
{
    static const luaL_Reg batch[] = {
        {"getDescendants", tolua_kite_SpriteBatchNode_getDescendants},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.SpriteBatchNode", batch);
}

void registerActionReverseFunctions(lua_State* L)
{
    static const luaL_Reg actionCamera[] = {
        {"reverse", tolua_kite_ActionCamera_reverse},
        {nullptr, nullptr},
    };
    static const luaL_Reg gridAction[] = {
        {"reverse", tolua_kite_GridAction_reverse},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.ActionCamera", actionCamera);
    setClassFunctions(L, "kt.GridAction", gridAction);
}

void registerLabelTTFFunctions(lua_State* L)
{
    // Set twice, as the overload chain is built: the second stays and hands
    // what it does not take to the first.
    static const luaL_Reg first[] = {
        {"createWithTTF", lua_kite_Label_createWithTTF00},
        {nullptr, nullptr},
    };
    static const luaL_Reg second[] = {
        {"createWithTTF", lua_kite_Label_createWithTTF01},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Label", first);
    setClassFunctions(L, "kt.Label", second);
}

void registerOrbitCameraFunctions(lua_State* L)
{
    static const luaL_Reg orbit[] = {
        {"sphericalRadius", lua_kite_OrbitCamera_sphericalRadius},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.OrbitCamera", orbit);
}

void registerPlatformQueryFunctions(lua_State* L)
{
    static const luaL_Reg application[] = {
        {"isIOS64bit", lua_kite_Application_isIOS64bit},
        {"is64BitIOSDevice", lua_kite_Application_is64BitIOSDevice},
        {nullptr, nullptr},
    };
    static const luaL_Reg view[] = {
        {"getAllTouches", lua_kite_GLView_getAllTouches},
        {nullptr, nullptr},
    };
    static const luaL_Reg camera[] = {
        {"unproject", lua_kite_Camera_unproject},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Application", application);
    setClassFunctions(L, "kt.GLView", view);
    setClassFunctions(L, "kt.Camera", camera);
}

} // namespace lua
} // namespace kite
