#include "kite/scripting/lua/LuaModuleFrame.h"

#include <atomic>
#include <thread>

namespace kite {
namespace lua {

namespace {

// No thread until the Lua engine is made: before that no call is a main-thread one.
std::atomic<std::thread::id> s_luaModuleFrameMainThread {};

} // namespace

void rememberMainThread()
{
    s_luaModuleFrameMainThread.store(std::this_thread::get_id());
}

bool onMainThread()
{
    return s_luaModuleFrameMainThread.load() == std::this_thread::get_id();
}

} // namespace lua
} // namespace kite
