/*
 * Wraps a std::string in a reference-counted object and reads it as a number or boolean on demand.
 * The factories and clone end in makeString, which turns a failed allocation into null instead of
 * an exception. The conversions cache nothing: each call parses the text again, and an empty
 * string gives 0 or false.
 */
#include "kite/base/legacy/ktString.h"

#include "kite/base/ktUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kite {

__String::__String() {}

__String::__String(const char* text)
    : _string(text ? text : "")
{}

__String::__String(const std::string& text)
    : _string(text)
{}

__String::~__String()
{
    _string.clear();
}

namespace {

// A new autoreleased string, or null when the object or its copy of the
// text cannot be allocated.
template <class Text>
__String* makeString(const Text& text)
{
    __String* result = nullptr;
    try {
        // One try covers both the object and its text; if copying the text throws, the new
        // expression has already given the object's memory back.
        result = new __String(text);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    result->autorelease();
    return result;
}

} // namespace

__String* __String::create(const std::string& text)
{
    return makeString(text);
}

__String* __String::createWithData(const unsigned char* data, unsigned long length)
{
    // The largest length is refused because length + 1 would wrap to 0 and leave no room for the
    // data.
    if (!data || length == static_cast<unsigned long>(-1))
        return nullptr;

    char* buffer = static_cast<char*>(malloc(length + 1));
    if (!buffer)
        return nullptr;
    memcpy(buffer, data, length);
    buffer[length] = '\0';

    // Read as a C string: the text ends at the first NUL of the data.
    __String* result = makeString(static_cast<const char*>(buffer));
    free(buffer);
    return result;
}

int __String::intValue() const
{
    if (_string.empty())
        return 0;
    // atoi's reading, but out-of-range values saturate instead of being
    // undefined.
    const long value = strtol(_string.c_str(), nullptr, 10);
    // "12px" gives 12 and "abc" gives 0. "3000000000" fits a 64-bit long and is cut to 2147483647
    // here; a 32-bit long is already saturated by strtol.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

unsigned int __String::uintValue() const
{
    return static_cast<unsigned int>(intValue());
}

float __String::floatValue() const
{
    if (_string.empty())
        return 0.0f;
    return static_cast<float>(utils::atof(_string.c_str()));
}

double __String::doubleValue() const
{
    if (_string.empty())
        return 0.0;
    return utils::atof(_string.c_str());
}

bool __String::boolValue() const
{
    if (_string.empty())
        return false;
    const char* text = _string.c_str();
    // Only these exact texts are false, so "00" and "False" count as true.
    return strcmp(text, "0") != 0 && strcmp(text, "false") != 0;
}

int __String::compare(const char* text) const
{
    return strcmp(_string.c_str(), text ? text : "");
}

bool __String::isEqual(const Ref* object)
{
    const __String* other = dynamic_cast<const __String*>(object);
    // Compares the whole text, even past an embedded NUL, where compare stops. Null or an object
    // of another class is unequal.
    return other && other->_string == _string;
}

__String* __String::clone() const
{
    return create(_string);
}

} // namespace kite
