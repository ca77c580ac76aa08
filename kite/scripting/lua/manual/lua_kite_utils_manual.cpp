// The table "utils" of module "kt": captureScreen and findChildren, called
// with a colon on the table (arguments from index 2).
#include "kite/2d/Node.h"
#include "kite/director/ktUtilsScene.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace kite {
namespace lua {

namespace {

// The script function of one capture request, held until it has been called
// once or the request was replaced; its handler id is released then.
class CaptureScreenHandler
{
public:
    CaptureScreenHandler(LuaStack* stack, int handler)
        : _stack(stack)
        , _lifetime(stack ? stack->lifetime() : std::weak_ptr<const void>())
        , _handler(stack ? handler : 0)
    {
    }
    ~CaptureScreenHandler() { forget(); }
    CaptureScreenHandler(const CaptureScreenHandler&) = delete;
    CaptureScreenHandler& operator=(const CaptureScreenHandler&) = delete;

    void forget()
    {
        if (_handler != 0 && !_lifetime.expired())
            _stack->removeScriptHandler(_handler);
        _handler = 0;
    }

    void call(bool saved, const std::string& path)
    {
        if (_handler == 0 || _lifetime.expired())
            return;
        const int handler = _handler;
        _stack->callProtected([&](lua_State*) {
            _stack->pushBoolean(saved);
            _stack->pushString(path.c_str());
            _stack->executeFunctionByHandler(handler, 2);
        });
        forget();
    }

private:
    LuaStack* _stack;
    std::weak_ptr<const void> _lifetime;
    int _handler;
};

// The request of the scripts that has not been served yet. A newer one
// replaces it: the engine still saves the older one's file, but its function
// is dropped unheard.
std::weak_ptr<CaptureScreenHandler>& pendingScriptCapture()
{
    static std::weak_ptr<CaptureScreenHandler> pending;
    return pending;
}

// captureScreen(function, name): after the next frame is drawn, saves it under
// the name (inside the writable folder unless absolute) and calls the
// function with the success of the save and the full path. Only the
// function of the last request made before that frame runs.
int tolua_kite_utils_captureScreen(lua_State* L)
{
    // Handlers run on the main stack: a function of a worker's state is not kept.
    LuaStack* stack = LuaEngine::mainStackOf(L);
    auto request = std::make_shared<CaptureScreenHandler>(stack, stack ? toluafix_ref_function(L, 2, 0) : 0);
    const std::string name = manualTextArgument(L, 3);

    if (auto replaced = pendingScriptCapture().lock())
        replaced->forget();
    pendingScriptCapture() = request;
    utils::captureScreen(
        [request](bool saved, const std::string& path) {
            if (pendingScriptCapture().lock() == request)
                pendingScriptCapture().reset();
            request->call(saved, path);
        },
        name);
    return 0;
}

// findChildren(node, name): the nodes below node that the name matches (as
// enumerateChildren matches), each under its own Lua type.
int tolua_kite_utils_findChildren(lua_State* L)
{
    tolua_Error err;
    if (lua_isnoneornil(L, 2) || !tolua_isusertype(L, 2, "kt.Node", 0, &err)) {
        err.index = 2;
        err.array = 0;
        err.type = "kt.Node";
        tolua_error(L, "#ferror in function 'findChildren'.", &err);
        return 0;
    }
    const Node* node = static_cast<const Node*>(tolua_tousertype(L, 2, nullptr));
    if (!node) {
        tolua_error(L, "invalid 'node' in function 'findChildren'", nullptr);
        return 0;
    }
    kite::lua::pushObjectList<Node>(L, utils::findChildren(*node, manualTextArgument(L, 3)), "kt.Node");
    return 1;
}

} // namespace

void registerUtilsModule(lua_State* L)
{
    const int top = lua_gettop(L);
    tolua_open(L);
    // The global table, then "kt", then "utils" in it.
    for (const char* module : {static_cast<const char*>(nullptr), "kt", "utils"}) {
        tolua_module(L, module, 0);
        tolua_beginmodule(L, module);
    }
    tolua_function(L, "captureScreen", tolua_kite_utils_captureScreen);
    tolua_function(L, "findChildren", tolua_kite_utils_findChildren);
    for (int module = 0; module < 3; ++module)
        tolua_endmodule(L);
    lua_settop(L, top);
}

} // namespace lua
} // namespace kite
