/* kite_luac IN OUT: compiles a Lua source file to a LuaJIT bytecode dump
   (the format the runtime loads from .luac files). */
#include <stdio.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

static int writeChunk(lua_State* L, const void* p, size_t size, void* out)
{
    (void)L;
    return fwrite(p, 1, size, (FILE*)out) == size ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: kite_luac IN OUT\n");
        return 2;
    }
    lua_State* L = luaL_newstate();
    if (!L || luaL_loadfile(L, argv[1]) != 0) {
        fprintf(stderr, "kite_luac: %s\n", L ? lua_tostring(L, -1) : "no Lua state");
        return 1;
    }
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 1;
    }
    int failed = lua_dump(L, writeChunk, out);
    failed |= fclose(out);
    lua_close(L);
    return failed ? 1 : 0;
}
