/*
 * Reports on cached textures to Lua and passes memory warnings on to it. A report walks a copy of
 * the cache's map, builds a table on the main Lua state's stack and gives it to deliver, which
 * calls the handler and drops its id. The memory-warning handler is instead kept for repeated
 * calls.
 */
#include "app/platform/CachedTexture.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "kite/director/Director.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "app/platform/MainLuaState.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

// Returned by value, so the walk is over a map of its own. The textures in it are bare pointers
// with no added reference. Without a cache the map is empty and the reports come out empty too.
std::unordered_map<std::string, Texture2D*> cachedTextures()
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->getCachedTextureMap() : std::unordered_map<std::string, Texture2D*>();
}

// Bits of the texture's pixels, in 64 bits: a 16384-square RGBA texture
// alone has more than 32 bits' worth.
uint64_t pixelBits(const Texture2D* texture)
{
    return uint64_t(texture->getBitsPerPixelForFormat()) * uint64_t(texture->getPixelsWide())
        * uint64_t(texture->getPixelsHigh());
}

void setNumber(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    // The table must be on top when setNumber is called: the key and value push it to -3, and
    // rawset pops both, leaving it on top again.
    lua_rawset(L, -3);
}

// Calls the one-off report handler with the table on the top of the main
// stack, then removes the handler id: nothing else holds it.
void deliver(LuaStack* stack, int handler)
{
    stack->executeFunctionByHandler(handler, 1);
    stack->removeScriptHandler(handler);
}

} // namespace

CachedTexture* CachedTexture::getInstance()
{
    static CachedTexture* instance = new CachedTexture();
    return instance;
}

void CachedTexture::addMemoryWarningHandle(int handler)
{
    _memoryWarningHandler = handler;
}

void CachedTexture::callBackToLua()
{
    LuaStack* stack = mainLuaStack();
    // The handler id stays registered after the call, so the next warning reaches it as well.
    if (_memoryWarningHandler && stack)
        stack->executeFunctionByHandler(_memoryWarningHandler, 0);
}

void CachedTexture::getCachTextureMemory(int handler, lua_State* L)
{
    LuaStack* stack = mainLuaStack();
    if (!stack || !handler)
        return;
    uint64_t total = 0;
    int count = 0;
    for (const auto& entry : cachedTextures()) {
        total += pixelBits(entry.second) / 8;
        ++count;
    }
    // The table is built on the main state because deliver runs the handler there.
    lua_State* S = stack->getLuaState();
    lua_newtable(S);
    setNumber(S, "counts", count);
    // The shifts round down: 1500000 bytes are reported as 1464 KB and 1 MB.
    setNumber(S, "totalBytes(KB)", double(total >> 10));
    setNumber(S, "size(MB)", double(total >> 20));
    deliver(stack, handler);
}

void CachedTexture::getCachTextureTable(int handler, lua_State* L)
{
    LuaStack* stack = mainLuaStack();
    if (!stack || !handler)
        return;
    lua_State* S = stack->getLuaState();
    lua_newtable(S);
    int n = 0;
    for (const auto& entry : cachedTextures()) {
        const Texture2D* texture = entry.second;
        lua_createtable(S, 7, 0);
        // Pushed with its length, so a key is passed on whole whatever bytes it holds.
        lua_pushlstring(S, entry.first.data(), entry.first.size());
        lua_rawseti(S, -2, 1);
        // Shifting by 13 divides by 8 for bytes and by 1024 for KB: a 512 by 512 texture of 32
        // bits has 8388608 bits, which is 1024 KB.
        const double fields[] = {double(texture->getReferenceCount()), double(texture->getName()),
                                 double(texture->getPixelsWide()), double(texture->getPixelsHigh()),
                                 double(texture->getBitsPerPixelForFormat()), double(pixelBits(texture) >> 13)};
        for (int i = 0; i < 6; ++i) {
            lua_pushnumber(S, fields[i]);
            // The key has slot 1, so the six numbers go to slots 2 to 7.
            lua_rawseti(S, -2, i + 2);
        }
        // Rows are numbered from 1 in the map's own order, which is unspecified.
        lua_rawseti(S, -2, ++n);
    }
    deliver(stack, handler);
}

} // namespace kite
