// The hand-written saveToFile of "kt.RenderTexture". It keeps the generated
// frame (receiver, the six argument lists in their order, counts, error
// texts) and calls back: a script function in the callback position runs
// once, on the main thread, after the request has been carried out and the
// file (written atomically by the image) is complete on disk. It is called
// at the next scheduler update after the render that saved, never from
// inside the render, so that it may change the scene freely, with the render
// texture and the full path written ("" when nothing could be written).
#include "kite/2d/draw/RenderTexture.h"
#include "kite/base/Scheduler.h"
#include "kite/director/Director.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <memory>
#include <string>
#include <utility>

namespace kite {
namespace lua {

namespace {

// A script function of the main state waiting for one save. Its handler id is
// removed with the holder: after the call, or with a request that never ran.
class RenderTextureSaveHandler
{
public:
    RenderTextureSaveHandler(LuaStack* stack, int handler)
        : _stack(stack)
        , _lifetime(stack->lifetime())
        , _handler(handler)
    {
    }
    ~RenderTextureSaveHandler()
    {
        if (!_lifetime.expired())
            _stack->removeScriptHandler(_handler);
    }
    RenderTextureSaveHandler(const RenderTextureSaveHandler&) = delete;
    RenderTextureSaveHandler& operator=(const RenderTextureSaveHandler&) = delete;

    void call(RenderTexture* renderTexture, const std::string& path)
    {
        if (_called || _lifetime.expired())
            return;
        _called = true;
        _stack->callProtected([&](lua_State*) {
            _stack->pushObject(renderTexture, "kt.RenderTexture");
            _stack->pushString(path.c_str());
            _stack->executeFunctionByHandler(_handler, 2);
        });
    }

private:
    LuaStack* _stack;
    std::weak_ptr<const void> _lifetime;
    int _handler;
    bool _called = false;
};

// The engine's callback for the script function at `index`; none for any
// other value (it is accepted without being read) and in a worker's state,
// where no handler can run later.
RenderTexture::SaveCallback scriptSaveCallback(lua_State* L, int index)
{
    LuaStack* stack = LuaEngine::mainStackOf(L);
    if (!stack || !lua_isfunction(L, index))
        return nullptr;
    auto handler = std::make_shared<RenderTextureSaveHandler>(stack, toluafix_ref_function(L, index, 0));
    return [handler](RenderTexture* renderTexture, const std::string& path) {
        // Kept until the script has been called, or the call is dropped.
        renderTexture->retain();
        std::shared_ptr<RenderTexture> keep(renderTexture, [](RenderTexture* held) { held->release(); });
        Director::getInstance()->getScheduler()->performFunctionInKiteThread(
            [handler, keep, path]() { handler->call(keep.get(), path); });
    };
}

} // namespace

} // namespace lua
} // namespace kite

// saveToFile(name, format[, isRGBA[, callback]]) or saveToFile(name[, isRGBA[,
// callback]]): a number second selects the member with a format, a boolean
// the other one.
int lua_kite_RenderTexture_saveToFile(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kName[] = "kt.RenderTexture:saveToFile";
    kite::RenderTexture* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "kt.RenderTexture", receiver, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_RenderTexture_saveToFile");
    const int argc = lua_gettop(L) - 1;
    bool saved = false;
    bool matched = false;
    {
        std::string name;
        int format = 0;
        bool isRGBA = true;
        if (argc >= 2 && argc <= 4 && luaval_to_std_string(L, 2, &name, kName)
            && kite::lua::toInt32(L, 3, &format, kName) && (argc == 2 || luaval_to_boolean(L, 4, &isRGBA, kName))) {
            matched = true;
            saved = cobj->saveToFile(name, static_cast<kite::Image::Format>(format), isRGBA,
                                     argc == 4 ? kite::lua::scriptSaveCallback(L, 5) : nullptr);
        } else if (argc >= 1 && argc <= 3 && luaval_to_std_string(L, 2, &name, kName)
                   && (argc == 1 || luaval_to_boolean(L, 3, &isRGBA, kName))) {
            matched = true;
            saved = cobj->saveToFile(name, isRGBA, argc == 3 ? kite::lua::scriptSaveCallback(L, 4) : nullptr);
        }
    }
    if (!matched)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, kName, argc, 1);
    tolua_pushboolean(L, saved);
    return 1;
}
