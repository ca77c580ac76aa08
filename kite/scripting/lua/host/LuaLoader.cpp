/*
 * Turns the module name given to require into a path, looks for that path in the entries of
 * package.path through FileUtils, and loads the bytes found as a chunk on the calling state.
 * Finding nothing returns no value, so require goes on to its next loader.
 */
#include "kite/scripting/lua/host/LuaLoader.h"

#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaGuard.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <cstdlib>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace {

// "a.b.c" -> "a/b/c"; a ".luac" and what follows, or a final ".lua", is cut.
std::string fileNameOfModule(std::string name)
{
    size_t pos = name.rfind(".luac");
    if (pos != std::string::npos) {
        name.erase(pos);
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
        // Cut before the dots are replaced, or "ui.menu.lua" would become "ui/menu/lua" instead of
        // "ui/menu".
        name.erase(name.size() - 4);
    }
    for (char& c : name) {
        if (c == '.')
            c = '/';
    }
    return name;
}

// Finds the file; "" when no directory of the path has it.
std::string findModuleFile(const std::string& name, const std::string& searchPath)
{
    kite::FileUtils* utils = kite::FileUtils::getInstance();
    size_t begin = 0;
    // With name "ui/menu", the path "./src/?.lua;res/?.lua" tries src/ui/menu.luac,
    // src/ui/menu.lua, then the same two under res/. The last entry sets begin past the size,
    // which ends the loop.
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string entry = searchPath.substr(begin, end - begin);
        begin = end + 1;
        if (entry.compare(0, 2, "./") == 0)
            entry.erase(0, 2);
        // An entry such as "lib/?/init.lua" has no "?.lua" and is skipped.
        size_t mark = entry.find("?.lua");
        if (mark == std::string::npos)
            continue;
        std::string base = entry.substr(0, mark) + name;
        for (const char* extension : {".luac", ".lua"}) {
            std::string candidate = base + extension;
            if (utils->isFileExist(candidate))
                return candidate;
        }
    }
    return std::string();
}

int loadModule(lua_State* L)
{
    std::string name = fileNameOfModule(luaL_checkstring(L, 1));

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const char* path = lua_tostring(L, -1);
    // Copied before the pop, as Lua keeps the pointer valid only while the string is referenced.
    std::string searchPath = path ? path : "";
    lua_pop(L, 2);

    std::string found = findModuleFile(name, searchPath);
    if (found.empty())
        return 0;

    ssize_t size = 0;
    // Freed also when loading raises (a finalizer's error at a collector step).
    std::unique_ptr<unsigned char, void (*)(void*)> data(
        kite::FileUtils::getInstance()->getFileData(found, "rb", &size), free);
    if (!data) {
        // A string result is no loader to require, which adds it to its "module not found"
        // message.
        lua_pushfstring(L, "\n\tcannot read file '%s'", found.c_str());
        return 1;
    }
    kite::LuaStack* stack = kite::LuaEngine::getInstance()->getLuaStack();
    stack->luaLoadBuffer(L, reinterpret_cast<const char*>(data.get()), static_cast<int>(size), found.c_str());
    return 1;
}

} // namespace

int kite_lua_loader(lua_State* L)
{
    return kite::callGuarded(L, loadModule, "kite_lua_loader");
}
