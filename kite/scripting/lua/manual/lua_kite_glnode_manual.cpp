// The class "kt.GLNode": a node whose drawing is a script function.
#include "kite/scripting/lua/frame/LuaOpenGLRegistrations.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include "kite/renderer/GLProgram.h"
#include "kite/scripting/lua/bridges/GLNode.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <new>

using kite::ScriptHandlerMgr;

namespace {

// Registration, type tests and pushes all go by this string, so a node pushed under another name
// would fail the checks below.
const char* const kGLNodeLuaType = "kt.GLNode";

// The receiver after the tests passed: nil there raises message.
GLNode* glNodeSelf(lua_State* L, const char* message)
{
    auto* self = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tolua_error(L, message, nullptr);
    // tolua_error does not return, so self is non-null here and callers use it untested.
    return self;
}

// A node lives by its reference count, which no box holds a share of: a box
// handed to the collector (tolua.takeownership) frees nothing.
int tolua_collect_GLNode(lua_State* L)
{
    (void)L;
    return 0;
}

int tolua_Kite_GLNode_create00(lua_State* L)
{
    tolua_Error err;
    // The receiver must be the class table itself, as in kt.GLNode:create(), not a node;
    // tolua_isnoobj at 2 refuses extra arguments.
    if (!tolua_isusertable(L, 1, kGLNodeLuaType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    GLNode* node = new (std::nothrow) GLNode();
    // A failed allocation leaves the script with no result instead of raising an error.
    if (!node)
        return 0;
    // Gives up the creating reference to the autorelease pool; since the box holds no share,
    // something else must retain the node for it to outlive the pool.
    node->autorelease();
    toluafix_pushusertype_ktobject(L, node, node, kGLNodeLuaType);
    return 1;
}

int tolua_Kite_GLNode_setShaderProgram00(lua_State* L)
{
    tolua_Error err;
    // tolua_isusertype lets nil through, so passing this test does not prove there is a receiver;
    // glNodeSelf settles that.
    if (!tolua_isusertype(L, 1, kGLNodeLuaType, 0, &err) || !tolua_isusertype(L, 2, "kt.GLProgram", 0, &err)
        || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'setShaderProgram'.", &err);
        return 0;
    }
    GLNode* self = glNodeSelf(L, "invalid 'self' in function 'setShaderProgram'");
    self->setGLProgram(static_cast<kite::GLProgram*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int tolua_Kite_GLNode_registerScriptDrawHandler00(lua_State* L)
{
    tolua_Error err;
    // tolua_isvaluenil is the one test here not negated: true means an explicit nil handler, which
    // is refused. Removing a handler goes through unregisterScriptDrawHandler.
    if (!tolua_isusertype(L, 1, kGLNodeLuaType, 0, &err) || tolua_isvaluenil(L, 2, &err)
        || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptDrawHandler'.", &err);
        return 0;
    }
    GLNode* self = glNodeSelf(L, "invalid 'self' in function 'registerScriptDrawHandler'");
    // The reference is taken only after the argument and receiver checks, because an error raised
    // later would leave it with no owner.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    return 0;
}

int tolua_Kite_GLNode_unregisterScriptDrawHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kGLNodeLuaType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptDrawHandler'.", &err);
        return 0;
    }
    GLNode* self = glNodeSelf(L, "invalid 'self' in function 'unregisterScriptDrawHandler'");
    // The node and GL_NODE_DRAW, the same pair used to register, pick the handler, so the script
    // passes no function or id.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(self, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    return 0;
}

} // namespace

// Expects the enclosing module table on top of the stack, where tolua places the class. The draw
// handler functions are not added here but by register_glnode_manual.
void tolua_kite_glnode_open(lua_State* L)
{
    toluafix_cclass(L, "GLNode", kGLNodeLuaType, "kt.Node", tolua_collect_GLNode);
    tolua_beginmodule(L, "GLNode");
    tolua_function(L, "create", tolua_Kite_GLNode_create00);
    tolua_function(L, "setShaderProgram", tolua_Kite_GLNode_setShaderProgram00);
    tolua_endmodule(L);
}

int register_glnode_manual(lua_State* L)
{
    if (!L)
        return 0;
    // The null pair ends the list, so new entries go above it.
    const luaL_Reg handlerFunctions[] = {
        {"registerScriptDrawHandler", tolua_Kite_GLNode_registerScriptDrawHandler00},
        {"unregisterScriptDrawHandler", tolua_Kite_GLNode_unregisterScriptDrawHandler00},
        {nullptr, nullptr},
    };
    kite::lua::setClassFunctions(L, kGLNodeLuaType, handlerFunctions);
    return 1;
}
