#pragma once
// The scripts' memory-warning handler and the texture-memory reports (class
// "CachedTexture" of module "kt"). Handler ids of the main Lua state; the
// reports read the Director's texture cache. Main thread only.

extern "C" {
#include <lua.h>
}

namespace kite {

class CachedTexture
{
public:
    // Made on first use, never freed.
    static CachedTexture* getInstance();

    CachedTexture() = default;

    // Replaces the memory-warning handler id (0: none).
    void addMemoryWarningHandle(int handler);
    // Calls the memory-warning handler with no arguments; silent without one.
    void callBackToLua();
    // Calls handler with {counts, ["totalBytes(KB)"], ["size(MB)"]} of the
    // cached textures, then lets the handler id go (it is made for this call).
    void getCachTextureMemory(int handler, lua_State* L);
    // Calls handler with one entry a cached texture: {key, reference count,
    // GL name, width, height, bits per pixel, size in KB}; then lets it go.
    void getCachTextureTable(int handler, lua_State* L);

private:
    int _memoryWarningHandler = 0;
};

} // namespace kite
