/*
 * Builds, reads and searches a tagged value that carries data between scripts and platform
 * classes. The factories start from the nil state set by the constructor, then set the tag and one
 * payload: a boolean shares the integer field, and a description shares the text field with
 * strings. The readers pick the payload by the tag and fall back to false, zero or an empty result
 * instead of failing, so a caller that must tell a real 0 from a mismatch has to check the kind
 * first.
 */
#include "kite/scripting/lua/bridges/PlatformValue.h"

#include <climits>
#include <cmath>

namespace kite {

PlatformValue::PlatformValue()
    : _kind(Kind::Nil)
    , _int(0)
    , _float(0.0f)
{
}

PlatformValue PlatformValue::nil()
{
    return PlatformValue();
}

PlatformValue PlatformValue::boolean(bool value)
{
    PlatformValue result;
    result._kind = Kind::Boolean;
    result._int = value ? 1 : 0;
    return result;
}

PlatformValue PlatformValue::integer(int value)
{
    PlatformValue result;
    result._kind = Kind::Integer;
    result._int = value;
    return result;
}

PlatformValue PlatformValue::number(float value)
{
    PlatformValue result;
    result._kind = Kind::Float;
    result._float = value;
    return result;
}

PlatformValue PlatformValue::string(const std::string& value)
{
    PlatformValue result;
    result._kind = Kind::String;
    result._text = value;
    return result;
}

PlatformValue PlatformValue::dictionary(const Dictionary& value)
{
    PlatformValue result;
    result._kind = Kind::Dictionary;
    // The entries are copied once here; copies of the result then share that one const map, so
    // later changes to the caller's map don't show.
    result._dictionary = std::make_shared<const Dictionary>(value);
    return result;
}

PlatformValue PlatformValue::described(const std::string& description)
{
    PlatformValue result;
    result._kind = Kind::Described;
    result._text = description;
    return result;
}

bool PlatformValue::booleanValue() const
{
    switch (_kind) {
    case Kind::Boolean:
    case Kind::Integer:
        return _int != 0;
    case Kind::Float:
        return _float != 0.0f;
    default:
        return false;
    }
}

int PlatformValue::intValue() const
{
    switch (_kind) {
    case Kind::Boolean:
    case Kind::Integer:
        return _int;
    case Kind::Float:
        // NaN fails both comparisons below and would reach the cast, which is undefined for it.
        if (std::isnan(_float))
            return 0;
        // INT_MAX has no exact float and rounds up to 2147483648, so the test must be >=: that
        // value itself would overflow the cast. The largest float below it, 2147483520, casts
        // exactly.
        if (_float >= static_cast<float>(INT_MAX))
            return INT_MAX;
        if (_float <= static_cast<float>(INT_MIN))
            return INT_MIN;
        return static_cast<int>(_float);
    default:
        return 0;
    }
}

float PlatformValue::floatValue() const
{
    switch (_kind) {
    case Kind::Boolean:
    case Kind::Integer:
        return static_cast<float>(_int);
    case Kind::Float:
        return _float;
    default:
        return 0.0f;
    }
}

const std::string& PlatformValue::stringValue() const
{
    return _text;
}

const PlatformValue::Dictionary& PlatformValue::dictionaryValue() const
{
    // One shared empty map, so the returned reference stays valid for kinds without entries.
    static const Dictionary empty;
    return _dictionary ? *_dictionary : empty;
}

const PlatformValue* PlatformValue::find(const std::string& key) const
{
    if (!_dictionary)
        return nullptr;
    auto it = _dictionary->find(key);
    // The pointer leads into the shared map: it is good only while some PlatformValue still holds
    // that map.
    return it == _dictionary->end() ? nullptr : &it->second;
}

} // namespace kite
