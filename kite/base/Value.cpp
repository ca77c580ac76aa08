/*
 * Implements a tagged union whose scalars sit in the value itself and whose strings and containers
 * are heap objects it alone owns. The type tag decides which union member may be read and what has
 * to be freed, so the two must change together. Copying builds a complete duplicate and then hands
 * it over through move assignment, which steals the payload and leaves the source NONE.
 * Conversions read the payload without changing the stored kind. The text dump walks nested
 * containers recursively, one tab deeper for each level.
 */
#include "kite/base/Value.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "kite/base/ktUtils.h"

namespace kite {

// The extern declarations in the header give these const objects external linkage; without them
// each would be private to this file.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

const Value Value::Null;

namespace {

// Truncation toward zero; values beyond the int range give the nearest bound,
// NaN gives 0 (a plain cast would be undefined there).
int truncateToInt(double d)
{
    // NaN has to be caught first: it fails both range tests below and would reach the cast.
    // Otherwise 3e9 gives INT_MAX and -2.9 gives -2.
    if (std::isnan(d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

// The C library's atoi rules (white space, sign, digits), with an overflowing
// number giving the nearest int bound instead of an unspecified value.
int textToInt(const std::string& text)
{
    // strtoll itself stops at the long long bounds, so even a very long digit string reaches the
    // clamps below with the right sign. "12abc" gives 12, and text without leading digits gives 0.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

// Each of these constructors first delegates to Value(), which zeroes the union and sets NONE, and
// then stores the payload and its tag.
Value::Value(unsigned char v)
    : Value()
{
    _field.byteVal = v;
    _type = Type::BYTE;
}
Value::Value(int v)
    : Value()
{
    _field.intVal = v;
    _type = Type::INTEGER;
}
Value::Value(float v)
    : Value()
{
    _field.floatVal = v;
    _type = Type::FLOAT;
}
Value::Value(double v)
    : Value()
{
    _field.doubleVal = v;
    _type = Type::DOUBLE;
}
Value::Value(bool v)
    : Value()
{
    _field.boolVal = v;
    _type = Type::BOOLEAN;
}

Value::Value(const char* v)
    : Value()
{
    // A null pointer becomes an empty STRING, not NONE. The tag is set after the allocation: once
    // the delegated constructor has finished, a throwing new runs the destructor, which must still
    // see NONE and free nothing.
    _field.strVal = new std::string(v ? v : "");
    _type = Type::STRING;
}

Value::Value(const std::string& v)
    : Value()
{
    _field.strVal = new std::string(v);
    _type = Type::STRING;
}

Value::Value(const ValueVector& v)
    : Value()
{
    _field.vectorVal = new ValueVector(v);
    _type = Type::VECTOR;
}

Value::Value(ValueVector&& v)
    : Value()
{
    _field.vectorVal = new ValueVector(std::move(v));
    v.clear();
    _type = Type::VECTOR;
}

Value::Value(const ValueMap& v)
    : Value()
{
    _field.mapVal = new ValueMap(v);
    _type = Type::MAP;
}

Value::Value(ValueMap&& v)
    : Value()
{
    _field.mapVal = new ValueMap(std::move(v));
    // A moved-from map is only promised to be in a valid state, so this makes the caller's map
    // definitely empty.
    v.clear();
    _type = Type::MAP;
}

Value::Value(const ValueMapIntKey& v)
    : Value()
{
    _field.intKeyMapVal = new ValueMapIntKey(v);
    _type = Type::INT_KEY_MAP;
}

Value::Value(ValueMapIntKey&& v)
    : Value()
{
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
    v.clear();
    _type = Type::INT_KEY_MAP;
}

Value::Value(const Value& other)
    : Value()
{
    *this = other;
}

// Being noexcept lets a growing ValueVector move its elements to the new storage instead of
// deep-copying them.
Value::Value(Value&& other) noexcept
    : Value()
{
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;

    // The source may live inside this value's own container, so everything is
    // read or copied out of it before this value lets go of its payload.
    switch (other._type) {
    case Type::NONE:
        clear();
        break;
    case Type::BYTE: {
        // In list = list.asValueVector()[0] the source is destroyed inside reset(), so the number
        // has to be in a local first.
        unsigned char v = other._field.byteVal;
        reset(Type::BYTE);
        _field.byteVal = v;
        break;
    }
    case Type::INTEGER: {
        int v = other._field.intVal;
        reset(Type::INTEGER);
        _field.intVal = v;
        break;
    }
    case Type::FLOAT: {
        float v = other._field.floatVal;
        reset(Type::FLOAT);
        _field.floatVal = v;
        break;
    }
    case Type::DOUBLE: {
        double v = other._field.doubleVal;
        reset(Type::DOUBLE);
        _field.doubleVal = v;
        break;
    }
    case Type::BOOLEAN: {
        bool v = other._field.boolVal;
        reset(Type::BOOLEAN);
        _field.boolVal = v;
        break;
    }
    case Type::STRING:
        if (_type == Type::STRING) {
            // A string holds no values, so the source cannot be inside it.
            *_field.strVal = *other._field.strVal;
        } else {
            Value copy(*other._field.strVal);
            *this = std::move(copy);
        }
        break;
    case Type::VECTOR: {
        // Copying the vector copies each element through the copy constructor, which makes the
        // copy deep. If an allocation throws here, this value still holds its old contents.
        Value copy(*other._field.vectorVal);
        *this = std::move(copy);
        break;
    }
    case Type::MAP: {
        Value copy;
        copy.reset(Type::MAP);
        // The source's load-factor limit is set while the copy is still empty, before the entries
        // arrive.
        copy._field.mapVal->max_load_factor(other._field.mapVal->max_load_factor());
        *copy._field.mapVal = *other._field.mapVal;
        *this = std::move(copy);
        break;
    }
    case Type::INT_KEY_MAP: {
        Value copy;
        copy.reset(Type::INT_KEY_MAP);
        copy._field.intKeyMapVal->max_load_factor(other._field.intKeyMapVal->max_load_factor());
        *copy._field.intKeyMapVal = *other._field.intKeyMapVal;
        *this = std::move(copy);
        break;
    }
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;

    // Detach the source first: it may live inside this value's container,
    // which clear() is about to free.
    auto field = other._field;
    Type type = other._type;
    // The source must own nothing before clear() runs. If it lives inside this value's container,
    // its destructor runs there and would otherwise free the payload that is about to be stored
    // here.
    std::memset(&other._field, 0, sizeof(other._field));
    other._type = Type::NONE;

    clear();
    _field = field;
    _type = type;
    return *this;
}

Value& Value::operator=(int v)
{
    if (_type != Type::INTEGER) {
        clear();
        _type = Type::INTEGER;
    }
    _field.intVal = v;
    return *this;
}

bool Value::operator==(const Value& v)
{
    // The cast selects the const overload; without it this function would call itself without end.
    return static_cast<const Value&>(*this) == v;
}

bool Value::operator==(const Value& v) const
{
    if (this == &v)
        return true;
    // Kinds are not converted for comparison: INTEGER 1 differs from DOUBLE 1.0.
    if (v._type != _type)
        return false;

    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return v._field.byteVal == _field.byteVal;
    case Type::INTEGER:
        return v._field.intVal == _field.intVal;
    case Type::BOOLEAN:
        return v._field.boolVal == _field.boolVal;
    case Type::FLOAT:
        // The tolerance is absolute, about 1.2e-7, so it matters for small numbers; large
        // neighbouring floats lie further apart than that and must match exactly. A NaN differs
        // from a NaN held by another value.
        return std::fabs(v._field.floatVal - _field.floatVal) <= FLT_EPSILON;
    case Type::DOUBLE:
        // The float tolerance applies to doubles too, so 1.0 and 1.00000001 are equal.
        return std::fabs(v._field.doubleVal - _field.doubleVal) <= FLT_EPSILON;
    case Type::STRING:
        return *v._field.strVal == *_field.strVal;
    case Type::VECTOR: {
        const ValueVector& a = *_field.vectorVal;
        const ValueVector& b = *v._field.vectorVal;
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            // Elements are compared by this same operator, so nested containers recurse and
            // numeric tolerance holds at every depth.
            if (!(a[i] == b[i]))
                return false;
        }
        return true;
    }
    case Type::MAP: {
        const ValueMap& b = *v._field.mapVal;
        for (const auto& entry : *_field.mapVal) {
            auto it = b.find(entry.first);
            if (it == b.end() || !(it->second == entry.second))
                return false;
        }
        return true;
    }
    case Type::INT_KEY_MAP: {
        const ValueMapIntKey& b = *v._field.intKeyMapVal;
        for (const auto& entry : *_field.intKeyMapVal) {
            auto it = b.find(entry.first);
            if (it == b.end() || !(it->second == entry.second))
                return false;
        }
        return true;
    }
    }
    return false;
}

int Value::asInt() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        // Widening a float to double is exact, so one helper serves both kinds.
        return truncateToInt(_field.floatVal);
    case Type::DOUBLE:
        return truncateToInt(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return textToInt(*_field.strVal);
    // NONE and the containers have no number and give 0, as they do in the other numeric
    // conversions.
    default:
        return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        // A float holds integers exactly only up to 16777216; 16777217 comes back as 16777216.
        // asDouble() keeps every int exact.
        return static_cast<float>(_field.intVal);
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return static_cast<float>(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING:
        return static_cast<float>(utils::atof(_field.strVal->c_str()));
    default:
        return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        // Only these two exact spellings are false, so "0.0", "False" and an empty string are all
        // true.
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const
{
    if (_type == Type::STRING)
        return *_field.strVal;

    std::ostringstream ret;
    switch (_type) {
    case Type::BYTE:
        // A stream writes an unsigned char as a character, so byte 65 gives "A".
        ret << _field.byteVal;
        break;
    case Type::INTEGER:
        ret << _field.intVal;
        break;
    case Type::FLOAT:
        // Fixed notation keeps trailing zeros: 0.5 gives "0.5000000" here and sixteen decimals in
        // the double case.
        ret << std::fixed << std::setprecision(7) << _field.floatVal;
        break;
    case Type::DOUBLE:
        ret << std::fixed << std::setprecision(16) << _field.doubleVal;
        break;
    case Type::BOOLEAN:
        ret << (_field.boolVal ? "true" : "false");
        break;
    default:
        break;
    }
    return ret.str();
}

ValueVector& Value::asValueVector()
{
    if (_type == Type::VECTOR)
        return *_field.vectorVal;
    // Every mismatched call on one thread returns this same object, so a reference to it is useful
    // only until the next such call. Being per thread, it needs no lock.
    static thread_local ValueVector scratch;
    scratch.clear();
    return scratch;
}

const ValueVector& Value::asValueVector() const
{
    // Both arms are lvalues of one class, so the conditional yields a reference and copies no
    // container.
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap()
{
    if (_type == Type::MAP)
        return *_field.mapVal;
    static thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}

const ValueMap& Value::asValueMap() const
{
    return _type == Type::MAP ? *_field.mapVal : ValueMapNull;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

void Value::clear()
{
    switch (_type) {
    case Type::STRING:
        delete _field.strVal;
        break;
    // Deleting a container runs the destructor of each value in it, which calls clear() again, so
    // a nested tree is freed recursively.
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    // Zeroed bits and NONE make a second clear() harmless, such as the one from the destructor.
    std::memset(&_field, 0, sizeof(_field));
    _type = Type::NONE;
}

void Value::reset(Type type)
{
    // Contents survive here: reset(Type::VECTOR) on a filled vector does not empty it.
    if (_type == type)
        return;

    clear();
    switch (type) {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        break;
    // Scalars need no allocation; the bytes zeroed by clear() already read as 0 or false.
    default:
        break;
    }
    // Set last, so that a failed allocation above leaves a consistent NONE value.
    _type = type;
}

// Indentation of the description dump.
static std::string getTabs(int depth)
{
    std::string tabs;
    for (int i = 0; i < depth; ++i)
        tabs += "\t";
    return tabs;
}

// visit() and visitMap() call each other, so one has to be declared ahead of both definitions.
static std::string visit(const Value& v, int depth);

// One body serves both map kinds, since the key is only written to the stream.
template <class Map>
static std::string visitMap(const Map& map, int depth)
{
    std::ostringstream ret;
    // A nested map follows its parent's "key: " on the same line, so it breaks the line first; at
    // depth 0 getDescription() supplies that break.
    if (depth > 0)
        ret << "\n";
    ret << getTabs(depth) << "{\n";
    // Entries come in the hash table's own order, so the dump is not sorted by key.
    for (const auto& entry : map)
        ret << getTabs(depth + 1) << entry.first << ": " << visit(entry.second, depth + 1);
    ret << getTabs(depth) << "}\n";
    return ret.str();
}

static std::string visit(const Value& v, int depth)
{
    std::ostringstream ret;
    switch (v.getType()) {
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
    case Value::Type::STRING:
        ret << v.asString() << "\n";
        break;
    case Value::Type::VECTOR: {
        if (depth > 0)
            ret << "\n";
        ret << getTabs(depth) << "[\n";
        int i = 0;
        for (const auto& child : v.asValueVector()) {
            ret << getTabs(depth + 1) << i << ": " << visit(child, depth + 1);
            ++i;
        }
        ret << getTabs(depth) << "]\n";
        break;
    }
    case Value::Type::MAP:
        ret << visitMap(v.asValueMap(), depth);
        break;
    case Value::Type::INT_KEY_MAP:
        ret << visitMap(v.asIntKeyMap(), depth);
        break;
    default:
        break;
    }
    return ret.str();
}

std::string Value::getDescription() const
{
    // A vector holding 7 and "a" gives a blank first line, "[", then "0: 7" and "1: a" indented by
    // one tab, then "]" and a final line break.
    return "\n" + visit(*this, 0);
}

} // namespace kite
