// The scripts' decoders of outside data: Base64 text, AES-256 and XXTEA
// ciphertexts, with round trips as the oracle. The first byte picks the mode,
// the second the key length; the key follows, then the data.

#include "app/crypto/Base64.h"
#include "app/crypto/Crypto.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace {

using kite::extra::Crypto;

// Splits each input into a mode, a key and data, then runs the data through one decoder or one
// encode-and-decode pair, aborting when a length or a round trip is wrong. The Base64 helpers size
// their buffers with the library's own length functions and check the count that comes back. The
// Lua-facing calls go through luaResult, which shares one process-wide Lua state, so it needs an
// empty stack before the call and empties it afterwards.
lua_State* luaState()
{
    static lua_State* L = luaL_newstate();
    return L;
}

std::string base64Decode(const std::string& text)
{
    // Only a C string is passed, so data holding a zero byte is decoded just up to it.
    std::string bytes(size_t(kite::extra::Base64decode_len(text.c_str())), '\0');
    const int length = kite::extra::Base64decode(&bytes[0], text.c_str());
    // One byte must stay free behind the decoded data: with 4 bytes of room a length of 3 passes
    // and 4 aborts.
    if (length < 0 || size_t(length) + 1 > bytes.size())
        abort();
    return bytes.substr(0, size_t(length));
}

std::string base64Encode(const std::string& bytes)
{
    std::string text(size_t(kite::extra::Base64encode_len(int(bytes.size()))), '\0');
    const int written = kite::extra::Base64encode(&text[0], bytes.data(), int(bytes.size()));
    // The count includes the closing zero, which is dropped below so that the string holds the
    // text alone.
    if (written != int(text.size()) || text.back() != '\0')
        abort();
    text.pop_back();
    return text;
}

const unsigned char* u(const std::string& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// The Lua-facing call's one result as bytes, "" for nil.
template <typename Call>
std::string luaResult(Call call)
{
    lua_State* L = luaState();
    if (call(L) != 1 || lua_gettop(L) != 1)
        abort();
    size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    // Copied before the stack is cleared, since Lua may free the string once nothing refers to it.
    std::string result = bytes ? std::string(bytes, length) : std::string();
    lua_settop(L, 0);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 5;
    // Lengths run from 0 to 40, either side of AES-256's 32 bytes, and are cut to what is left: a
    // second byte of 50 asks for 9, but an 8-byte input leaves 6 and empty data.
    const size_t keyLength = std::min<size_t>(data[1] % 41, size - 2);
    const std::string key(reinterpret_cast<const char*>(data) + 2, keyLength);
    const std::string input(reinterpret_cast<const char*>(data) + 2 + keyLength, size - 2 - keyLength);
    const int inputLength = int(input.size());

    switch (mode) {
    case 0: {
        // Decoding a decoding's encoding gives the same bytes.
        const std::string bytes = base64Decode(input);
        if (base64Decode(base64Encode(bytes)) != bytes)
            abort();
        luaResult([&](lua_State* L) { return Crypto::encodingBase64Lua(L, true, input.c_str(), 0); });
        break;
    }
    case 1:
        if (base64Decode(base64Encode(input)) != input)
            abort();
        break;
    case 2: {
        // Any ciphertext, in room that fits and room that does not.
        for (int room : {inputLength + 32, inputLength, inputLength / 2 + 1}) {
            // For 32 bytes of data the rooms are 64, 32 and 17; for none they are 32, 0 and 1.
            std::string output(size_t(room), '\0');
            const int length = Crypto::cryptAES256(true, u(input), inputLength, reinterpret_cast<unsigned char*>(&output[0]), room, u(key), int(keyLength));
            // Zero passes whatever the room; a positive length must stay below it, so 31 passes in
            // a room of 32 and 32 aborts.
            if (length < 0 || (length > 0 && (length >= room || length > inputLength)))
                abort();
        }
        luaResult([&](lua_State* L) { return Crypto::cryptAES256Lua(L, true, input.data(), inputLength, key.data(), int(keyLength)); });
        break;
    }
    case 3: {
        const std::string cipher = luaResult([&](lua_State* L) { return Crypto::cryptAES256Lua(L, false, input.data(), inputLength, key.data(), int(keyLength)); });
        // Padding adds 1 to 16 bytes: 15 bytes give 16, and 16 give 32.
        if (cipher.size() != (input.size() / 16 + 1) * 16)
            abort();
        const std::string plain = luaResult([&](lua_State* L) { return Crypto::cryptAES256Lua(L, true, cipher.data(), int(cipher.size()), key.data(), int(keyLength)); });
        if (plain != input)
            abort();
        break;
    }
    case 4: {
        const std::string plain = luaResult([&](lua_State* L) { return Crypto::decryptXXTEALua(L, input.data(), inputLength, key.data(), int(keyLength)); });
        // A nil result counts as empty and passes.
        if (plain.size() > input.size())
            abort();
        const std::string cipher = luaResult([&](lua_State* L) { return Crypto::encryptXXTEALua(L, input.data(), inputLength, key.data(), int(keyLength)); });
        if (!input.empty() && luaResult([&](lua_State* L) { return Crypto::decryptXXTEALua(L, cipher.data(), int(cipher.size()), key.data(), int(keyLength)); }) != input)
            abort();
        break;
    }
    }
    return 0;
}
