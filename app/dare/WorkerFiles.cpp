#include "app/dare/WorkerFiles.h"

#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {
namespace dare {

int runScriptFile(LuaStack* stack, const std::string& name)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    return stack->executeScriptFile(path.c_str());
}

} // namespace dare
} // namespace kite
