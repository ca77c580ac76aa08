#pragma once
// kite::extra::Crypto: byte-string transforms for the scripts (AES-256,
// XXTEA, Base64, MD5 of strings and files). Static and stateless, so safe on
// any thread; each Lua-facing function pushes its one result on the state
// that called it (the main state or a worker state) and leaves the values
// below it in place.
//
// AES-256-ECB with zero-padded keys and MD5 are weak (ECB shows repeated
// blocks, a short key is a weak key, MD5 collides); they stay because data
// the game has stored and the game server use them.

extern "C" {
#include <lua.h>
}

namespace kite {
namespace extra {

class Crypto
{
public:
    static const int kAES256KeyLength = 32;
    static const int kMD5Length = 16;

    static int getAES256KeyLength() { return kAES256KeyLength; }

    // AES-256 in ECB mode with PKCS#7 padding, no initialisation vector. The
    // key is its first 32 bytes, a shorter one padded with zero bytes. The
    // result needs its length + 1 bytes of room: on success output is
    // zero-filled over outputBufferLength and the result copied to its
    // start, and its length returned. 0 (output untouched) when it does not
    // fit, for negative lengths, and when the cipher fails (a ciphertext
    // that is not whole blocks, a wrong key or bad padding).
    static int cryptAES256(bool isDecrypt, const unsigned char* input, int inputLength, unsigned char* output,
                           int outputBufferLength, const unsigned char* key, int keyLength);

    // The 16-byte MD5 digest of the bytes (none for a negative length).
    static void MD5(const void* input, int inputLength, unsigned char* output);

    // The digest of the file's bytes, read in pieces of 1,024 bytes. False,
    // output untouched, when the file cannot be opened or a read fails (a
    // folder).
    static bool MD5File(const char* path, unsigned char* output);

    // A new zero-terminated text of 2 * length lower-case hex digits, high
    // nibble first, which the caller frees with free().
    static char* bin2hex(const unsigned char* input, int length);

    // Lua-facing: each pushes one value on L and returns 1. The lengths have
    // been checked against their strings by the caller. Failures push nil.
    static int cryptAES256Lua(lua_State* L, bool isDecrypt, const char* input, int inputLength, const char* key,
                              int keyLength);
    static int encryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength);
    static int decryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength);
    // Decoding reads the zero-terminated text; encoding the length's bytes.
    static int encodingBase64Lua(lua_State* L, bool isDecoding, const char* input, int inputLength);
    // The digest of the text up to its first zero byte: 16 raw bytes, or
    // its 32 hex digits.
    static int MD5Lua(lua_State* L, const char* input, bool isRawOutput);
    // The hex digits of the file's digest, or nil.
    static int MD5FileLua(lua_State* L, const char* path);
};

} // namespace extra
} // namespace kite
