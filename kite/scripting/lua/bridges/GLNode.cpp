#include "kite/scripting/lua/bridges/GLNode.h"

#include "kite/renderer/Renderer.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

extern "C" {
#include <lua.h>
}

GLNode::~GLNode() = default;

void GLNode::draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags)
{
    _customCommand.init(getGlobalZOrder());
    _customCommand.callback = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
    // The renderer runs the command after the visit, and draw handlers run
    // scripts in between that may remove this node: it stays alive until the
    // frame's pool is drained, after the render.
    retain();
    autorelease();
}

void GLNode::onDraw(const kite::Mat4& transform, uint32_t flags)
{
    const int handler = kite::ScriptHandlerMgr::getInstance()->getObjectHandler(
        this, kite::ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    if (handler == 0)
        return;
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    if (!L)
        return;
    // A frame drawn from inside a script call (a script calling drawScene)
    // finds that call's values on the stack: they stay.
    const int top = lua_gettop(L);
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        stack->pushFloat(transform.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
    stack->pushInt(static_cast<int>(flags));
    stack->executeFunctionByHandler(handler, 2);
    lua_settop(L, top);
}
