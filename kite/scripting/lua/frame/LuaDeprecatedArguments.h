#pragma once
// The argument tests of the deprecated globals and classes, and of the other
// hand-written classes in tolua's form ("kt.WebSocket"), in tolua's manner:
// the tests run in order, the first that fails is kept, and the call raises
// "#ferror in function '<name>'." with it, from which tolua adds the argument's
// position and the expected and found types. Object and array arguments are
// stricter than tolua's own test, which lets nil through: they must be boxes of
// live objects, so no binding ever reaches the engine with a null pointer.

#include <tolua++.h>

namespace kite {
namespace lua {

class DeprecatedArguments
{
public:
    DeprecatedArguments(lua_State* L, const char* name)
        : _L(L)
        , _name(name)
    {
        _err.index = 0;
        _err.array = 0;
        _err.type = "";
    }

    // Argument 1: the class table registered as type (a static function).
    DeprecatedArguments& classTable(const char* type)
    {
        if (_ok)
            _ok = tolua_isusertable(_L, 1, type, 0, &_err) != 0;
        return *this;
    }
    // Argument 1: an object of type or of a type derived from it (a method).
    DeprecatedArguments& self(const char* type)
    {
        if (_ok)
            _ok = tolua_isusertype(_L, 1, type, 0, &_err) != 0;
        return *this;
    }
    DeprecatedArguments& number(int lo)
    {
        if (_ok)
            _ok = tolua_isnumber(_L, lo, 0, &_err) != 0;
        return *this;
    }
    // A string (or a number, as Lua converts it); not nil.
    DeprecatedArguments& string(int lo)
    {
        return nonNil(lo, "string") && tolua_isstring(_L, lo, 0, &_err) ? *this : fail();
    }
    DeprecatedArguments& table(int lo)
    {
        if (_ok)
            _ok = tolua_istable(_L, lo, 0, &_err) != 0;
        return *this;
    }
    // An object box of type (or derived from it) that still holds its object.
    DeprecatedArguments& object(int lo, const char* type)
    {
        if (!nonNil(lo, type) || !tolua_isusertype(_L, lo, type, 0, &_err))
            return fail();
        if (!tolua_tousertype(_L, lo, nullptr))
            return refuse(lo, type);
        return *this;
    }
    // tolua's own object test, which lets nil through.
    DeprecatedArguments& usertype(int lo, const char* type)
    {
        if (_ok)
            _ok = tolua_isusertype(_L, lo, type, 0, &_err) != 0;
        return *this;
    }
    // An optional boolean: absent, nil or a boolean.
    DeprecatedArguments& flag(int lo)
    {
        if (_ok)
            _ok = tolua_isboolean(_L, lo, 1, &_err) != 0;
        return *this;
    }
    // The number at lo, which passed number(), names a position below limit
    // (at or below it when inclusive), once truncated. Tested once the
    // receiver is known.
    DeprecatedArguments& index(int lo, long limit, bool inclusive = false);
    // The number at lo, which passed number(), is not above limit; expected
    // names the range in the refusal.
    DeprecatedArguments& atMost(int lo, lua_Number limit, const char* expected)
    {
        if (_ok && lua_tonumber(_L, lo) > limit)
            refuse(lo, expected);
        return *this;
    }

    // Whether every test passed and nothing follows the argument before lo.
    bool passes(int lo)
    {
        if (_ok)
            _ok = tolua_isnoobj(_L, lo, &_err) != 0;
        return _ok;
    }
    // passes, else raises the failure. Does not return on failure.
    void check(int lo)
    {
        if (!passes(lo))
            raise();
    }
    // Raises the kept failure.
    void raise();

private:
    bool nonNil(int lo, const char* type)
    {
        if (_ok && lua_isnil(_L, lo))
            refuse(lo, type);
        return _ok;
    }
    DeprecatedArguments& fail()
    {
        _ok = false;
        return *this;
    }
    DeprecatedArguments& refuse(int lo, const char* expected)
    {
        _err.index = lo;
        _err.array = 0;
        _err.type = expected;
        return fail();
    }

    lua_State* _L;
    const char* _name;
    tolua_Error _err;
    bool _ok = true;
};

// The receiver after its tests; a null one (nil, or the box of a destroyed
// object) raises "invalid 'self' in function '<name>'".
void* deprecatedSelf(lua_State* L, const char* name);

} // namespace lua
} // namespace kite
