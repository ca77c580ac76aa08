#include "app/dare/WorkerFiles.h"

#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/LuaStack.h"

namespace kite {
namespace dare {

std::recursive_mutex& fileUtilsMutex()
{
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

int runScriptFile(LuaStack* stack, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(fileUtilsMutex());
    const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    return stack->executeScriptFile(path.c_str());
}

} // namespace dare
} // namespace kite
