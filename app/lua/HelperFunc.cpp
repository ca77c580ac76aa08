/*
 * Reads whole files and hands their bytes to Lua as one string, or nil when there is nothing to
 * give. The raw reader resolves the path, checks the size before and after reading, and returns a
 * malloc'ed buffer; the two Lua overloads wrap that buffer so it is freed once Lua has copied it.
 * The overload taking a lua_State picks between the registered LuaStack and a direct push.
 */
#include "app/lua/HelperFunc.h"

#include <cstdlib>
#include <memory>

#include "kite/base/Log.h"
#include "app/dare/MapStateStack.h"
#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

// The size is cast to int for pushString, so the limit may be raised only up to 2147483647; at
// present it is 256 * 1024 * 1024 = 268435456.
static_assert(HelperFunc::kMaxFileSize <= 0x7fffffff, "a file's length must fit the Lua stack's count");

namespace {

// Freed also when Lua raises out of the push (out of memory).
struct FreeBuffer
{
    // The buffer comes from malloc, so it has to go back through free and not delete.
    void operator()(unsigned char* data) const { free(data); }
};
using FileBuffer = std::unique_ptr<unsigned char, FreeBuffer>;

// The file's bytes pushed as one string, or nil.
void pushFile(lua_State* L, const char* path)
{
    unsigned long size = 0;
    FileBuffer data(HelperFunc::getFileData(path, "rb", &size));
    if (data)
        lua_pushlstring(L, reinterpret_cast<const char*>(data.get()), size);
    else
        lua_pushnil(L);
}

} // namespace

unsigned char* HelperFunc::getFileData(const char* path, const char* mode, unsigned long* size)
{
    // Set before any early return, so a caller that gets null also reads a size of 0.
    if (size)
        *size = 0;
    if (!path || !*path || !mode)
        return nullptr;
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return nullptr;
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        log("HelperFunc::getFileData: %s not found", path);
        return nullptr;
    }
    // Refused before anything is allocated; the read below checks again, in
    // case the file grew in between.
    const long fileSize = files->getFileSize(fullPath);
    if (fileSize > static_cast<long>(kMaxFileSize)) {
        log("HelperFunc::getFileData: %s has %ld bytes, more than the %lu read whole", fullPath.c_str(), fileSize,
            kMaxFileSize);
        return nullptr;
    }
    ssize_t length = 0;
    unsigned char* data = files->getFileData(fullPath, mode, &length);
    if (!data) {
        log("HelperFunc::getFileData: %s cannot be read", fullPath.c_str());
        return nullptr;
    }
    // A length of 0 or less is tested first, so the cast to unsigned long sees positive values
    // alone; a negative one would otherwise turn into a huge number. An empty file ends here
    // without a log line, and the buffer is freed because the caller gets null.
    if (length <= 0 || static_cast<unsigned long>(length) > kMaxFileSize) {
        if (length > 0)
            log("HelperFunc::getFileData: %s grew past the %lu bytes read whole", fullPath.c_str(), kMaxFileSize);
        free(data);
        return nullptr;
    }
    if (size)
        *size = static_cast<unsigned long>(length);
    return data;
}

int HelperFunc::getFileData(LuaStack* stack, const char* path)
{
    if (!stack)
        return 0;
    unsigned long size = 0;
    FileBuffer data(getFileData(path, "rb", &size));
    if (data)
        stack->pushString(reinterpret_cast<const char*>(data.get()), static_cast<int>(size));
    else
        stack->pushNil();
    return 1;
}

int HelperFunc::getFileData(lua_State* state, const char* path)
{
    LuaStack* stack = MapStateStack::getInstance()->getStackByState(state);
    // The stack found must run on exactly the calling state, or the result would be pushed where
    // the caller does not look for it.
    if (stack && stack->getLuaState() == state)
        return getFileData(stack, path);
    pushFile(state, path);
    return 1;
}

} // namespace kite
