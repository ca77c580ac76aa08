/*
 * Runs AES-256, XXTEA, Base64 and MD5 over byte strings and hands the results to Lua. The
 * Lua-facing functions call a plain transform, push its bytes with an explicit length, or nil, and
 * return 1. Heap results sit in a Buffer until Lua has copied them. For AES, XXTEA and Base64 a
 * length of zero stands for failure, so an empty result also reaches the script as nil.
 */
#include "app/crypto/Crypto.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/crypto/Base64.h"
#include "app/platform/AesCipher.h"
#include "kite/platform/FileMd5.h"
#include "kite/base/xxtea.h"

namespace kite {
namespace extra {

// Digest arrays here are sized by kMD5Length but filled by Md5, so a longer Md5::kLength would
// overrun them.
static_assert(Crypto::kMD5Length == Md5::kLength, "an MD5 digest is 16 bytes");

namespace {

// Freed also when Lua raises out of the push (out of memory).
struct FreeBuffer
{
    void operator()(void* data) const { free(data); }
};
// Owns malloc memory; unique_ptr's default deleter would call delete on it, which does not match
// malloc.
template <typename T>
using Buffer = std::unique_ptr<T, FreeBuffer>;

// length must not be negative, because it also sizes the push. Nil here means bin2hex ran out of
// memory.
void pushHex(lua_State* L, const unsigned char* bytes, int length)
{
    Buffer<char> hex(Crypto::bin2hex(bytes, length));
    if (hex)
        lua_pushlstring(L, hex.get(), size_t(length) * 2);
    else
        lua_pushnil(L);
}

} // namespace

// The cipher writes to a scratch buffer and output is touched only after every check has passed,
// so input and output may overlap.
int Crypto::cryptAES256(bool isDecrypt, const unsigned char* input, int inputLength, unsigned char* output,
                        int outputBufferLength, const unsigned char* key, int keyLength)
{
    if (inputLength < 0 || (!input && inputLength > 0) || !output || outputBufferLength <= 0)
        return 0;

    // The zero initialiser supplies the key padding: a 5-byte key is followed by 27 zero bytes.
    unsigned char fullKey[AesCipher::kKeyLength] = {};
    if (key && keyLength > 0)
        std::memcpy(fullKey, key, std::min<size_t>(size_t(keyLength), sizeof fullKey));

    // Padding adds 1 to 16 bytes, so one extra block is enough: 16 bytes of input encrypt to 32,
    // and 20 also to 32.
    Buffer<unsigned char> result(static_cast<unsigned char*>(malloc(size_t(inputLength) + AesCipher::kBlockLength)));
    if (!result)
        return 0;
    size_t length = 0;
    const AesCipher::Status status = AesCipher::cryptECB256(isDecrypt, fullKey, input, size_t(inputLength),
                                                            result.get(), size_t(inputLength) + AesCipher::kBlockLength, &length);
    // The extra byte keeps a zero after the result: 16 bytes need an output of at least 17.
    if (status != AesCipher::Status::Success || length == 0 || length + 1 > size_t(outputBufferLength))
        return 0;
    std::memset(output, 0, size_t(outputBufferLength));
    std::memcpy(output, result.get(), length);
    return int(length);
}

void Crypto::MD5(const void* input, int inputLength, unsigned char* output)
{
    Md5::digest(input, inputLength > 0 ? size_t(inputLength) : 0, output);
}

bool Crypto::MD5File(const char* path, unsigned char* output)
{
    return path && fileMd5(path, output);
}

char* Crypto::bin2hex(const unsigned char* input, int length)
{
    static const char kDigits[] = "0123456789abcdef";
    // A negative length gives an empty text, so null means only that malloc failed.
    if (length < 0)
        length = 0;
    char* text = static_cast<char*>(malloc(size_t(length) * 2 + 1));
    if (!text)
        return nullptr;
    for (int i = 0; i < length; ++i) {
        // The byte 0xa7 gives 'a', then '7'.
        text[2 * i] = kDigits[input[i] >> 4];
        text[2 * i + 1] = kDigits[input[i] & 0x0f];
    }
    text[size_t(length) * 2] = '\0';
    return text;
}

int Crypto::cryptAES256Lua(lua_State* L, bool isDecrypt, const char* input, int inputLength, const char* key,
                           int keyLength)
{
    // Room for the input, a whole padding block and the result's extra byte.
    const int room = inputLength >= 0 && inputLength <= 0x7fffffff - 32 ? inputLength + 32 : 0;
    // A length that is negative or too near the int limit leaves room at 0, so the cipher is
    // skipped and nil is pushed.
    Buffer<unsigned char> output(room > 0 ? static_cast<unsigned char*>(malloc(size_t(room))) : nullptr);
    const int length = output ? cryptAES256(isDecrypt, reinterpret_cast<const unsigned char*>(input), inputLength,
                                            output.get(), room, reinterpret_cast<const unsigned char*>(key), keyLength)
                              : 0;
    if (length > 0)
        lua_pushlstring(L, reinterpret_cast<const char*>(output.get()), size_t(length));
    else
        lua_pushnil(L);
    return 1;
}

namespace {

using XXTEAFunction = unsigned char* (*)(const unsigned char*, unsigned int, const unsigned char*, unsigned int,
                                         unsigned int*);

int xxteaLua(lua_State* L, XXTEAFunction crypt, const char* input, int inputLength, const char* key, int keyLength)
{
    unsigned int length = 0;
    Buffer<unsigned char> result;
    // Signs are checked before the casts, since -1 would turn into 4294967295 as unsigned.
    if (inputLength >= 0 && keyLength >= 0 && (input || inputLength == 0) && (key || keyLength == 0))
        result.reset(crypt(reinterpret_cast<const unsigned char*>(input), unsigned(inputLength),
                           reinterpret_cast<const unsigned char*>(key), unsigned(keyLength), &length));
    if (result && length > 0)
        lua_pushlstring(L, reinterpret_cast<const char*>(result.get()), length);
    else
        lua_pushnil(L);
    return 1;
}

} // namespace

int Crypto::encryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength)
{
    return xxteaLua(L, xxtea_encrypt, input, inputLength, key, keyLength);
}

int Crypto::decryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength)
{
    return xxteaLua(L, xxtea_decrypt, input, inputLength, key, keyLength);
}

int Crypto::encodingBase64Lua(lua_State* L, bool isDecoding, const char* input, int inputLength)
{
    // A null input gives size 0, hence no buffer and nil.
    const int size = !input ? 0 : isDecoding ? Base64decode_len(input)
                                             : Base64encode_len(inputLength);
    Buffer<char> output(size > 0 ? static_cast<char*>(malloc(size_t(size))) : nullptr);
    int length = 0;
    // Decoding ignores inputLength. Base64encode counts the terminating zero, hence the -1: 3
    // bytes give 4 characters, it returns 5, and 4 are pushed.
    if (output && isDecoding)
        length = Base64decode(output.get(), input);
    else if (output && inputLength > 0)
        length = Base64encode(output.get(), input, inputLength) - 1;
    if (length > 0)
        lua_pushlstring(L, output.get(), size_t(length));
    else
        lua_pushnil(L);
    return 1;
}

int Crypto::MD5Lua(lua_State* L, const char* input, bool isRawOutput)
{
    unsigned char digest[kMD5Length];
    // The cap keeps the length within the int that MD5 takes; a null input counts as zero bytes.
    MD5(input, input ? int(std::min<size_t>(std::strlen(input), 0x7fffffff)) : 0, digest);
    // Raw digests may contain zero bytes, so the push needs the explicit length.
    if (isRawOutput)
        lua_pushlstring(L, reinterpret_cast<const char*>(digest), kMD5Length);
    else
        pushHex(L, digest, kMD5Length);
    return 1;
}

int Crypto::MD5FileLua(lua_State* L, const char* path)
{
    // Left uninitialised, so it may be read only after MD5File returns true.
    unsigned char digest[kMD5Length];
    if (MD5File(path, digest))
        pushHex(L, digest, kMD5Length);
    else
        lua_pushnil(L);
    return 1;
}

} // namespace extra
} // namespace kite
