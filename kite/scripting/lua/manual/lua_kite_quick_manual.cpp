// The node touch switches of "kt.Node" (stored in each node's LuaEventNode),
// its cascade bounding box, and kt.LuaLoadChunksFromZIP.
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include "kite/2d/Node.h"
#include "kite/director/ktUtilsScene.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/events/LuaEventNode.h"
#include "kite/scripting/lua/host/LuaGuard.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/events/LuaNodeManager.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <tolua++.h>

namespace {

using kite::LuaEventNode;
using kite::LuaNodeManager;
using kite::Node;

// Lets scripts read and change the touch settings of a node, measure its cascade bounding box and
// load script chunks from a ZIP. A node function first resolves the node at index 1 through
// nodeReceiver and its shared cache, then works on the LuaEventNode that LuaNodeManager keeps for
// that node. The getters look settings up without making them and answer a default when there are
// none, while the setters go through settingsToChange, except when touch is switched off.
// removeLuaTouchNode ends that life cycle, and register_all_quick_manual makes the functions
// visible to Lua.
kite::lua::ReceiverCache s_nodeReceiver;

// The node at index 1, or a Lua error naming the binding.
Node* nodeReceiver(lua_State* L, const char* binding)
{
    Node* node = nullptr;
    if (!kite::lua::toReceiver(L, "kt.Node", s_nodeReceiver, &node)) {
        // Raises the Lua error, so control does not come back and the return below only completes
        // the function. The callers rely on this and use the node without a null check.
        kite::lua::invalidArguments(L, binding);
        return nullptr;
    }
    return node;
}

// The true asks the manager to make settings for a node that has none. Callers still test the
// result for null before using it.
LuaEventNode* settingsToChange(Node* node)
{
    return LuaNodeManager::getInstance()->getLuaNodeByNode(node, true);
}

// A missing argument reads as false; any other value as its truth.
bool booleanArgument(lua_State* L)
{
    return tolua_toboolean(L, 2, 0) != 0;
}

// A number truncated toward zero, saturated to int; 0 when absent or no number.
int modeArgument(lua_State* L)
{
    return kite::luaconv::toInt32Saturated(tolua_tonumber(L, 2, 0));
}

int tolua_Kite_Node_isTouchEnabled(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_isTouchEnabled");
    LuaEventNode* settings = kite::findLuaEventNode(node);
    lua_pushboolean(L, settings && settings->isTouchEnabled());
    return 1;
}

int tolua_Kite_Node_setTouchEnabled(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_setTouchEnabled");
    // Read first because it decides the lookup below. Calling setTouchEnabled() with no argument
    // therefore switches touch off.
    const bool enabled = booleanArgument(L);
    // Switching off never makes settings for a node that has none.
    LuaEventNode* settings = enabled ? settingsToChange(node) : kite::findLuaEventNode(node);
    if (settings)
        settings->setLuaTouchEnabled(enabled);
    return 0;
}

int tolua_Kite_Node_isTouchSwallowEnabled(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_isTouchSwallowEnabled");
    LuaEventNode* settings = kite::findLuaEventNode(node);
    // A node without settings reads as false, and asking does not create any.
    lua_pushboolean(L, settings && settings->isTouchSwallowEnabled());
    return 1;
}

int tolua_Kite_Node_setTouchSwallowEnabled(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_setTouchSwallowEnabled");
    // Unlike setTouchEnabled, this asks for settings even when the argument is false, so the
    // choice is stored whether or not touch has been switched on.
    if (LuaEventNode* settings = settingsToChange(node))
        settings->setTouchSwallowEnabled(booleanArgument(L));
    return 0;
}

int tolua_Kite_Node_isTouchCaptureEnabled(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_isTouchCaptureEnabled");
    LuaEventNode* settings = kite::findLuaEventNode(node);
    lua_pushboolean(L, settings && settings->isTouchCaptureEnabled());
    return 1;
}

int tolua_Kite_Node_setTouchCaptureEnabled(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_setTouchCaptureEnabled");
    if (LuaEventNode* settings = settingsToChange(node))
        settings->setTouchCaptureEnabled(booleanArgument(L));
    return 0;
}

// The number is not compared with the known modes here: 1.9 is stored as 1, and a missing argument
// as 0.
int tolua_Kite_Node_setTouchMode(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_setTouchMode");
    if (LuaEventNode* settings = settingsToChange(node))
        settings->setTouchMode(modeArgument(L));
    return 0;
}

int tolua_Kite_Node_getTouchMode(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_getTouchMode");
    LuaEventNode* settings = kite::findLuaEventNode(node);
    // Without settings the answer is kOneTouch, so a script gets a number in either case.
    lua_pushinteger(L, settings ? settings->getTouchMode() : LuaEventNode::kOneTouch);
    return 1;
}

int tolua_Kite_Node_removeTouchEvent(lua_State* L)
{
    Node* node = nodeReceiver(L, "tolua_Kite_Node_removeTouchEvent");
    // The -1 for a node without settings is dropped, so a script may call this twice without an
    // error.
    removeLuaTouchNode(node);
    return 0;
}

int lua_kite_Node_getCascadeBoundingBox(lua_State* L)
{
    Node* node = nodeReceiver(L, "lua_kite_Node_getCascadeBoundingBox");
    // Index 1 is the receiver, so it is not counted. With one extra argument the top is 2, 2 - 1
    // is 1, and the script gets no result instead of an error.
    if (lua_gettop(L) - 1 != 0)
        return 0;
    rect_to_luaval(L, kite::utils::getCascadeBoundingBox(node));
    return 1;
}

// Kept as a function of its own so that callGuarded can take it as a pointer. The arguments stay
// on L for the stack object, whose return value is passed on as the number of results.
int loadChunks(lua_State* L)
{
    kite::LuaStack* stack = kite::LuaEngine::getInstance()->getLuaStack();
    return stack->luaLoadChunksFromZIP(L);
}

int tolua_Kite_Function_loadChunksFromZIP(lua_State* L)
{
    return kite::callGuarded(L, loadChunks, "LuaLoadChunksFromZIP");
}

// The null pair marks the end of the list and has to stay last.
const luaL_Reg kNodeTouchFunctions[] = {
    {"isTouchEnabled", tolua_Kite_Node_isTouchEnabled},
    {"setTouchEnabled", tolua_Kite_Node_setTouchEnabled},
    {"isTouchSwallowEnabled", tolua_Kite_Node_isTouchSwallowEnabled},
    {"setTouchSwallowEnabled", tolua_Kite_Node_setTouchSwallowEnabled},
    {"isTouchCaptureEnabled", tolua_Kite_Node_isTouchCaptureEnabled},
    {"setTouchCaptureEnabled", tolua_Kite_Node_setTouchCaptureEnabled},
    {"setTouchMode", tolua_Kite_Node_setTouchMode},
    {"getTouchMode", tolua_Kite_Node_getTouchMode},
    {"removeTouchEvent", tolua_Kite_Node_removeTouchEvent},
    {"getCascadeBoundingBox", lua_kite_Node_getCascadeBoundingBox},
    {nullptr, nullptr},
};

} // namespace

int register_all_quick_manual(lua_State* L)
{
    if (!L)
        return 0;
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    // A null module name means the global table. Each tolua_beginmodule needs its tolua_endmodule,
    // or later registrations would land in the wrong table.
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    tolua_function(L, "LuaLoadChunksFromZIP", tolua_Kite_Function_loadChunksFromZIP);
    tolua_endmodule(L);
    tolua_endmodule(L);
    kite::lua::setClassFunctions(L, "kt.Node", kNodeTouchFunctions);
    // Puts the stack back to its height on entry, whatever the calls above left on it.
    lua_settop(L, top);
    return 0;
}

// Switches touch off first, while the settings manager still holds the
// settings, then forgets the node and drops the settings.
int removeLuaTouchNode(kite::Node* node)
{
    LuaEventNode* settings = kite::findLuaEventNode(node);
    if (!settings)
        return -1;
    settings->setLuaTouchEnabled(false);
    settings->detachNode();
    // The last use of settings: the manager drops them here, so the pointer must not be used
    // afterwards.
    LuaNodeManager::getInstance()->removeLuaNode(settings);
    return 0;
}
