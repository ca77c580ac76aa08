#include "kite/scripting/lua/LuaBindingFrame.h"

namespace kite {
namespace lua {

std::atomic<unsigned> g_bindingGeneration {1};

} // namespace lua
} // namespace kite
