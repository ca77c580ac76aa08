// The Lua class "Crypto" of module "kt": results with zero bytes, nil for
// every failure, the hand-written rules for missing arguments (numbers read
// as 0, a missing string is a script error), lengths that do not fit their
// strings, and results on the calling state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/lua_module_register.h"
#include "tests/support/LuaTestHarness.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace kite {
namespace test {

namespace {

// Run once per state, after the class is registered, because the first line reads kt.Crypto. The
// extra parentheses around gsub drop its second result, the number of replacements. hex hands nil
// through, so a failed call still shows as nil.
const char kHelpers[] = "C = kt.Crypto\n"
                        "function hex(s) return s and (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end\n"
                        "function unhex(h) return (h:gsub('..', function(x) return string.char(tonumber(x, 16)) end)) end\n";

// The bytes a Lua expression gives as one string: its bytes, "nil", "true"
// or "false" for those values, or "error: ..." when it raises.
std::string evaluate(lua_State* L, const std::string& expression)
{
    // Both ways out go back to this height, so a long list of cases does not fill the stack of the
    // state under test.
    const int top = lua_gettop(L);
    // The chunk ends at the first real zero byte of the C++ string, so the cases write '\\0' and
    // leave the escape to Lua. One result is asked for, which is why cases that count results wrap
    // the call in select('#', ...).
    if (luaL_loadstring(L, ("return " + expression).c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        std::string error = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }
    size_t length = 0;
    // Only true strings are read with their length, which keeps zero bytes. Numbers are left to
    // the conversion below.
    const char* bytes = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    // An empty string has a non-null pointer and stays "", apart from nil. A nil value and the
    // string 'nil' look the same here, and a table would read as "true".
    std::string result = bytes ? std::string(bytes, length)
        : lua_isnil(L, -1)     ? "nil"
        : lua_tostring(L, -1)  ? lua_tostring(L, -1)
        : lua_toboolean(L, -1) ? "true"
                               : "false";
    lua_settop(L, top);
    return result;
}

class CryptoBindingTest : public testing::Test
{
protected:
    CryptoBindingTest()
    {
        luaopen_Crypto_luabinding(lua.state());
        EXPECT_EQ("", lua.run(kHelpers));
    }

    std::string eval(const std::string& expression) { return evaluate(lua.state(), expression); }

    LuaTestHarness lua;
};

// The expected value is a std::string, not a char pointer, so that it can hold zero bytes.
struct Case
{
    const char* expression;
    std::string expected;
};

// Cases run in order on one state and see the globals of earlier chunks. A mismatch prints its
// expression and the remaining cases still run.
void expectCases(lua_State* L, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, evaluate(L, c.expression)) << c.expression;
}

} // namespace

TEST_F(CryptoBindingTest, ResultsCarryZeroBytesAndFailuresAreNil)
{
    // The plain text is 17 bytes long and ends in a zero byte, so a length taken up to the first
    // zero, or a trimmed tail, would show. AES pads 17 up to 32 bytes. XXTEA rounds 17 up to 20
    // and adds a 4-byte length word, giving 24.
    EXPECT_EQ("", lua.run("plain = 'a\\0b\\0c\\0\\0\\0defghijk\\0'; key = 'k\\0e\\0y'\n"
                          "cipher = C:encryptAES256(plain, #plain, key, #key)\n"
                          "tea = C:encryptXXTEA(plain, #plain, key, #key)"));
    // A full 16-byte AES block still gains a padding block, hence 64 hex digits. A 5-byte key
    // padded with 27 zero bytes equals the short key, and bytes past the stated key length have no
    // effect. Base64 decoding stops at the first foreign character: 'Zm 9v' leaves 'Zm', which
    // holds one whole byte, 'f'. MD5 reads its text only up to a zero byte.
    const std::vector<Case> cases = {
        {"C:getAES256KeyLength()", "32"},
        {"#cipher", "32"},
        {"C:decryptAES256(cipher, #cipher, key, #key) == plain", "true"},
        {"C:decryptAES256(cipher, #cipher, 'other', 5)", "nil"},
        {"C:decryptAES256(cipher, 31, key, #key)", "nil"},
        {"C:decryptAES256('', 0, key, #key)", "nil"},
        {"cipher == C:encryptAES256(plain, #plain, key .. string.rep('\\0', 27), 32)", "true"},
        {"C:encryptAES256(plain, 16, 'abcde', 5) == C:encryptAES256(plain, 16, 'abcde' .. string.rep('x', 35), 5)", "true"},
        {"hex(C:encryptAES256(unhex('00112233445566778899aabbccddeeff'), 16,"
         " unhex('000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'), 32))",
         "8ea2b7ca516745bfeafc49904b4960899f3b7504926f8bd36e3118e903a4cd4a"},

        {"hex(C:encryptXXTEA('kite\\0xxtea', 10, 'key', 3))", "fbc9628a254198d432c205056a978cb8"},
        {"#tea", "24"},
        {"C:decryptXXTEA(tea, #tea, key, #key) == plain", "true"},
        {"C:decryptXXTEA(tea, #tea, 'other', 5)", "nil"},
        {"C:decryptXXTEA('abc', 3, key, #key)", "nil"},

        {"C:encodeBase64('foo', 3)", "Zm9v"},
        {"C:encodeBase64('fo', 2)", "Zm8="},
        {"C:encodeBase64('\\0\\255', 2)", "AP8="},
        {"C:encodeBase64('', 0)", "nil"},
        {"C:decodeBase64('AP8=') == '\\0\\255'", "true"},
        {"C:decodeBase64('Zm 9v')", "f"},
        {"C:decodeBase64('====')", "nil"},
        {"C:decodeBase64('')", "nil"},
        {"C:decodeBase64('Zm9v\\0Zm9v')", "foo"},

        {"C:MD5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"C:MD5('abc', false)", "900150983cd24fb0d6963f7d28e17f72"},
        {"hex(C:MD5('abc', true))", "900150983cd24fb0d6963f7d28e17f72"},
        {"C:MD5('abc\\0def')", "900150983cd24fb0d6963f7d28e17f72"},
        {"C:MD5('')", "d41d8cd98f00b204e9800998ecf8427e"},
        {"C:MD5(123) == C:MD5('123')", "true"},
    };
    expectCases(lua.state(), cases);
}

TEST_F(CryptoBindingTest, MissingNumbersReadAsZeroAndMissingStringsRaise)
{
    // Argument numbers count the receiver as #1, so the first string is #2 and the AES key #4. A
    // length read as 0 still encrypts: AES gives one padding block of 16 bytes, XXTEA just its
    // 4-byte length word. The select cases show that a failure returns one nil rather than no
    // value.
    const std::vector<Case> cases = {
        {"C:encodeBase64('abc')", "nil"},
        {"C:encryptAES256('abc', 3, 'k') == C:encryptAES256('abc', 3, string.rep('\\0', 32), 32)", "true"},
        {"#C:encryptAES256('abc', nil, 'k', 1)", "16"},
        {"#C:encryptXXTEA('abc', nil, 'k', 1)", "4"},
        {"select('#', C:encodeBase64('abc'))", "1"},
        {"select('#', C:decodeBase64('***'))", "1"},
        {"C:MD5File()", "error: error in function 'MD5File'.\n     argument #2 is 'no value'; 'string' expected."},
        {"C:encryptAES256('abc', 3)", "error: error in function 'encryptAES256'.\n     argument #4 is 'no value'; 'string' expected."},
        {"C:decryptXXTEA({}, 1, 'k', 1)", "error: error in function 'decryptXXTEA'.\n     argument #2 is 'table'; 'string' expected."},
        {"C:MD5()", "error: error in function 'MD5'.\n     argument #2 is 'no value'; 'string' expected."},
        {"C:decodeBase64(nil)", "error: error in function 'decodeBase64'.\n     argument #2 is 'nil'; 'string' expected."},
    };
    expectCases(lua.state(), cases);
}

TEST_F(CryptoBindingTest, LengthsThatDoNotFitTheirStringsGiveNil)
{
    // A length may be shorter than its string but not longer, negative or too large for an
    // integer. Fractions are cut off: 2.9 reads as 2, so only 'ab' is encoded, giving "YWI=".
    const std::vector<Case> cases = {
        {"C:encryptAES256('abc', 4, 'k', 1)", "nil"},
        {"C:encryptAES256('abc', 3, 'k', 2)", "nil"},
        {"C:encryptAES256('abc', -1, 'k', 1)", "nil"},
        {"C:decryptAES256(string.rep('x', 16), 1e300, 'k', 1)", "nil"},
        {"C:encryptXXTEA('abc', 3, 'k', 1e300)", "nil"},
        {"C:decryptXXTEA(string.rep('x', 8), 9, 'k', 1)", "nil"},
        {"C:encodeBase64('abc', 4)", "nil"},
        {"C:encodeBase64('abc', -5)", "nil"},
        {"C:encodeBase64('abc', 2.9)", "YWI="},
        {"C:encodeBase64('abc', 0/0)", "nil"},
    };
    expectCases(lua.state(), cases);
}

TEST_F(CryptoBindingTest, FileDigestsAreHexOrNil)
{
    TempFolder folder;
    const std::string path = folder.write("data.bin", std::string("message digest"));
    // The path goes in as a global, so it needs no quoting inside the expressions. The '\0ignored'
    // case starts with the name of an existing file and must still give nil.
    lua_State* L = lua.state();
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "path");
    const std::vector<Case> cases = {
        {"C:MD5File(path)", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"C:MD5File(path .. '.absent')", "nil"},
        {"C:MD5File(path .. '\\0ignored')", "nil"},
        {"C:MD5File('')", "nil"},
    };
    expectCases(L, cases);
}

TEST(CryptoBindingStart, StartUpRegistersTheClassAmongTheGameServices)
{
    // Plain TEST without the fixture: nothing else here registers Crypto, so the class can only
    // come from the start-up registration.
    LuaTestHarness lua;
    lua_module_register_proj(lua.state());
    EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661 32", lua.eval("kt.Crypto:MD5('a') .. ' ' .. kt.Crypto:getAES256KeyLength()"));
}

// A state of its own (as a worker thread's is) gets its results there.
TEST_F(CryptoBindingTest, ResultsLandOnTheCallingState)
{
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    luaopen_Crypto_luabinding(other);
    ASSERT_EQ(0, luaL_dostring(other, kHelpers));
    // The fixture's state has the same class registered. If a binding pushed its result there
    // instead of on the caller, this height would change.
    const int mainTop = lua_gettop(lua.state());
    // Three bytes make one XXTEA word plus the length word, hence the 8 passed to decryptXXTEA.
    // The expected string needs its explicit length 3, or it would end after 'x'.
    const std::vector<Case> cases = {
        {"C:MD5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"C:encodeBase64('foo', 3)", "Zm9v"},
        {"C:decryptXXTEA(C:encryptXXTEA('x\\0y', 3, 'k', 1), 8, 'k', 1)", std::string("x\0y", 3)},
        {"#C:encryptAES256('abc', 3, 'k', 1)", "16"},
    };
    expectCases(other, cases);
    EXPECT_EQ(mainTop, lua_gettop(lua.state()));
    lua_close(other);
}

} // namespace test
} // namespace kite
