// The Lua class "Crypto" of module "kt": AES-256, XXTEA, Base64 and MD5 for
// the scripts, all static (kt.Crypto:MD5(text)). Results land on the calling
// state. A length argument counts the bytes of its string to use, so strings
// may hold zero bytes; one that is negative or longer than its string gives
// nil instead of reading past the string.

#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
}

#include <cassert>
#include <cstring>
#include <typeinfo>

#include "app/crypto/Crypto.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/HandWrittenClass.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

using kite::extra::Crypto;

namespace {

// A string (or number) argument; anything else, nil included, is a script
// error rather than a read of memory.
const char* stringArgument(lua_State* L, int position, const char* function, size_t* length)
{
    const int type = lua_type(L, position);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        luaL_error(L, "error in function '%s'.\n     argument #%d is '%s'; 'string' expected.", function, position,
                   lua_typename(L, type));
        return nullptr;
    }
    return lua_tolstring(L, position, length);
}

// A number argument; a missing one reads as 0.
int intArgument(lua_State* L, int position)
{
    return kite::luaconv::toInt32Saturated(lua_tonumber(L, position));
}

bool fits(int length, size_t available)
{
    return length >= 0 && size_t(length) <= available;
}

// Arguments 2-5 of the AES and XXTEA functions: data, its length, key, its
// length. False when a length does not fit its string.
struct CipherArguments
{
    const char* data = nullptr;
    int dataLength = 0;
    const char* key = nullptr;
    int keyLength = 0;

    bool read(lua_State* L, const char* function)
    {
        size_t dataAvailable = 0;
        size_t keyAvailable = 0;
        data = stringArgument(L, 2, function, &dataAvailable);
        dataLength = intArgument(L, 3);
        key = stringArgument(L, 4, function, &keyAvailable);
        keyLength = intArgument(L, 5);
        return fits(dataLength, dataAvailable) && fits(keyLength, keyAvailable);
    }
};

int tolua_Crypto_luabinding_Crypto_getAES256KeyLength00(lua_State* L)
{
    lua_pushinteger(L, Crypto::getAES256KeyLength());
    return 1;
}

int cryptAES256(lua_State* L, bool isDecrypt, const char* function)
{
    CipherArguments arguments;
    if (!arguments.read(L, function)) {
        lua_pushnil(L);
        return 1;
    }
    return Crypto::cryptAES256Lua(L, isDecrypt, arguments.data, arguments.dataLength, arguments.key,
                                  arguments.keyLength);
}

int tolua_Crypto_luabinding_Crypto_encryptAES25600(lua_State* L)
{
    return cryptAES256(L, false, "encryptAES256");
}

int tolua_Crypto_luabinding_Crypto_decryptAES25600(lua_State* L)
{
    return cryptAES256(L, true, "decryptAES256");
}

using XXTEALua = int (*)(lua_State*, const char*, int, const char*, int);

int cryptXXTEA(lua_State* L, XXTEALua crypt, const char* function)
{
    CipherArguments arguments;
    if (!arguments.read(L, function)) {
        lua_pushnil(L);
        return 1;
    }
    return crypt(L, arguments.data, arguments.dataLength, arguments.key, arguments.keyLength);
}

int tolua_Crypto_luabinding_Crypto_encryptXXTEA00(lua_State* L)
{
    return cryptXXTEA(L, &Crypto::encryptXXTEALua, "encryptXXTEA");
}

int tolua_Crypto_luabinding_Crypto_decryptXXTEA00(lua_State* L)
{
    return cryptXXTEA(L, &Crypto::decryptXXTEALua, "decryptXXTEA");
}

int tolua_Crypto_luabinding_Crypto_encodeBase6400(lua_State* L)
{
    size_t available = 0;
    const char* data = stringArgument(L, 2, "encodeBase64", &available);
    const int length = intArgument(L, 3);
    if (!fits(length, available)) {
        lua_pushnil(L);
        return 1;
    }
    return Crypto::encodingBase64Lua(L, false, data, length);
}

// The text is read up to its first zero byte.
int tolua_Crypto_luabinding_Crypto_decodeBase6400(lua_State* L)
{
    size_t available = 0;
    const char* text = stringArgument(L, 2, "decodeBase64", &available);
    return Crypto::encodingBase64Lua(L, true, text, 0);
}

int tolua_Crypto_luabinding_Crypto_MD500(lua_State* L)
{
    size_t available = 0;
    const char* text = stringArgument(L, 2, "MD5", &available);
    return Crypto::MD5Lua(L, text, lua_toboolean(L, 3) != 0);
}

// A path with a zero byte inside names no file.
int tolua_Crypto_luabinding_Crypto_MD5File00(lua_State* L)
{
    size_t length = 0;
    const char* path = stringArgument(L, 2, "MD5File", &length);
    if (std::strlen(path) != length) {
        lua_pushnil(L);
        return 1;
    }
    return Crypto::MD5FileLua(L, path);
}

} // namespace

int tolua_Crypto_luabinding_open(lua_State* L)
{
    kite::lua::registerHandWrittenClass(L, "Crypto", typeid(Crypto), {
                                                                         {"getAES256KeyLength", tolua_Crypto_luabinding_Crypto_getAES256KeyLength00},
                                                                         {"encryptAES256", tolua_Crypto_luabinding_Crypto_encryptAES25600},
                                                                         {"decryptAES256", tolua_Crypto_luabinding_Crypto_decryptAES25600},
                                                                         {"encryptXXTEA", tolua_Crypto_luabinding_Crypto_encryptXXTEA00},
                                                                         {"decryptXXTEA", tolua_Crypto_luabinding_Crypto_decryptXXTEA00},
                                                                         {"encodeBase64", tolua_Crypto_luabinding_Crypto_encodeBase6400},
                                                                         {"decodeBase64", tolua_Crypto_luabinding_Crypto_decodeBase6400},
                                                                         {"MD5", tolua_Crypto_luabinding_Crypto_MD500},
                                                                         {"MD5File", tolua_Crypto_luabinding_Crypto_MD5File00},
                                                                     });
    return 1;
}

int luaopen_Crypto_luabinding(lua_State* L)
{
    return tolua_Crypto_luabinding_open(L);
}
