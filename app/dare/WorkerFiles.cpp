#include "app/dare/WorkerFiles.h"

#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {
namespace dare {

int runScriptFile(LuaStack* stack, const std::string& name)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    // A name the search paths do not find resolves to no path at all: the
    // error names the file as the script asked for it.
    if (path.empty()) {
        log("[LUA ERROR] cannot read script file %s", name.c_str());
        return 0;
    }
    return stack->executeScriptFile(path.c_str());
}

} // namespace dare
} // namespace kite
