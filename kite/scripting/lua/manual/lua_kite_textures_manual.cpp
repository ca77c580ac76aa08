// The texture cache's asynchronous load with a Lua callback.
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <memory>
#include <string>

namespace kite {
namespace lua {

namespace {

thread_local ReceiverCache s_texturesManualCacheReceiver;

// ---- kt.TextureCache ----

// The Lua function of one asynchronous load: called at most once, on the
// main thread. Its id is released after the call, or when the cache drops
// the request without calling it (unbound, or the loader stopped).
class TextureLoadHandler
{
public:
    explicit TextureLoadHandler(int handler)
        : _handler(handler)
    {
    }
    ~TextureLoadHandler() { release(); }
    TextureLoadHandler(const TextureLoadHandler&) = delete;
    TextureLoadHandler& operator=(const TextureLoadHandler&) = delete;

    void call(Texture2D* texture)
    {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (_handler == 0 || !engine || !engine->getLuaStack())
            return;
        LuaStack* stack = engine->getLuaStack();
        object_to_luaval<Texture2D>(stack->getLuaState(), "kt.Texture2D", texture);
        stack->executeFunctionByHandler(_handler, 1);
        release();
    }

private:
    void release()
    {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (_handler != 0 && engine && engine->getLuaStack())
            engine->removeScriptHandler(_handler);
        _handler = 0;
    }

    int _handler;
};

// addImageAsync(path, function): loads the file on the cache's loader thread
// and calls the function on the main thread with the texture (nil when the
// file cannot be loaded).
int lua_kite_TextureCache_addImageAsync(lua_State* L)
{
    static const char kName[] = "kt.TextureCache:addImageAsync";
    TextureCache* cache = manualReceiver<TextureCache>(L, "kt.TextureCache", s_texturesManualCacheReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n", kName,
                          argc, 2);
    // A value that is no string (a table, a boolean) names no file.
    const std::string path = manualTextArgument(L, 2);
    auto handler = std::make_shared<TextureLoadHandler>(toluafix_ref_function(L, 3, 0));
    cache->addImageAsync(path, [handler](Texture2D* texture) { handler->call(texture); });
    return 0;
}

} // namespace

void registerTextureCacheFunctions(lua_State* L)
{
    static const luaL_Reg cache[] = {
        {"addImageAsync", lua_kite_TextureCache_addImageAsync},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.TextureCache", cache);
}

} // namespace lua
} // namespace kite
