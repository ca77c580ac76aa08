/*
 * Builds, copies and frees a tagged union: _type says which member of _field is live and so what
 * has to be freed. The factories fill in a fresh integer 0, and copying and assignment go through
 * copy() and release(), which pair each new or retain with one delete or release. Strings,
 * dictionaries, arrays and type names live on the heap, so a payload pointer must stay with a
 * single value. Getters that return references fall back to shared empty objects when the value is
 * of another kind.
 */
#include "kite/scripting/lua/host/LuaValue.h"

#include "kite/base/Ref.h"

namespace kite {

namespace {

// The getters return references, so the fallback needs an object that outlives the call; a
// temporary would dangle.
const std::string& emptyText()
{
    static const std::string empty;
    return empty;
}

} // namespace

LuaValue LuaValue::intValue(int value)
{
    LuaValue v;
    v._type = LuaValueTypeInt;
    v._field.intValue = value;
    return v;
}

LuaValue LuaValue::floatValue(float value)
{
    LuaValue v;
    v._type = LuaValueTypeFloat;
    v._field.floatValue = value;
    return v;
}

LuaValue LuaValue::booleanValue(bool value)
{
    LuaValue v;
    v._type = LuaValueTypeBoolean;
    v._field.booleanValue = value;
    return v;
}

LuaValue LuaValue::stringValue(const char* value)
{
    LuaValue v;
    v._type = LuaValueTypeString;
    v._field.stringValue = new std::string(value ? value : "");
    return v;
}

LuaValue LuaValue::stringValue(const std::string& value)
{
    return stringValue(value.c_str());
}

LuaValue LuaValue::dictValue(const LuaValueDict& value)
{
    LuaValue v;
    v._type = LuaValueTypeDict;
    v._field.dictValue = new LuaValueDict(value);
    return v;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& value)
{
    LuaValue v;
    v._type = LuaValueTypeArray;
    v._field.arrayValue = new LuaValueArray(value);
    return v;
}

LuaValue LuaValue::ktobjectValue(Ref* object, const char* typeName)
{
    LuaValue v;
    v._type = LuaValueTypeObject;
    v._field.ktobjectValue = object;
    // A null object is allowed: the value is still of the object type and keeps its type name, and
    // copy() and release() repeat this null check.
    if (object)
        object->retain();
    v._ktobjectType = new std::string(typeName ? typeName : "");
    return v;
}

LuaValue LuaValue::ktobjectValue(Ref* object, const std::string& typeName)
{
    return ktobjectValue(object, typeName.c_str());
}

LuaValue::LuaValue()
    : _type(LuaValueTypeInt)
    , _ktobjectType(nullptr)
{
    _field.intValue = 0;
}

LuaValue::LuaValue(const LuaValue& rhs)
    : _type(LuaValueTypeInt)
    , _ktobjectType(nullptr)
{
    // copy() never frees what it overwrites, so the value starts as an integer that owns nothing.
    _field.intValue = 0;
    copy(rhs);
}

LuaValue& LuaValue::operator=(const LuaValue& rhs)
{
    if (this != &rhs) {
        // Copy first: rhs may live inside what this value owns.
        LuaValue keep(rhs);
        // Must come before copy(), which would otherwise overwrite the old pointers and leak them.
        // For v = v.arrayValue()[0], this deletes the array holding the source, and keep still has
        // the element.
        release();
        copy(keep);
    }
    return *this;
}

LuaValue::~LuaValue()
{
    release();
}

const std::string& LuaValue::getObjectTypename() const
{
    // The pointer is set only while the value is an object; release() nulls it again.
    return _ktobjectType ? *_ktobjectType : emptyText();
}

const std::string& LuaValue::stringValue() const
{
    return _type == LuaValueTypeString ? *_field.stringValue : emptyText();
}

const LuaValueDict& LuaValue::dictValue() const
{
    static const LuaValueDict empty;
    return _type == LuaValueTypeDict ? *_field.dictValue : empty;
}

const LuaValueArray& LuaValue::arrayValue() const
{
    static const LuaValueArray empty;
    return _type == LuaValueTypeArray ? *_field.arrayValue : empty;
}

// Expects a value that owns nothing. Copying a dictionary or array copies each element through the
// copy constructor, so nested values are duplicated to any depth, while objects in them are shared
// and retained once more.
void LuaValue::copy(const LuaValue& rhs)
{
    _type = rhs._type;
    switch (_type) {
    case LuaValueTypeString:
        _field.stringValue = new std::string(*rhs._field.stringValue);
        break;
    case LuaValueTypeDict:
        _field.dictValue = new LuaValueDict(*rhs._field.dictValue);
        break;
    case LuaValueTypeArray:
        _field.arrayValue = new LuaValueArray(*rhs._field.arrayValue);
        break;
    case LuaValueTypeObject:
        _field.ktobjectValue = rhs._field.ktobjectValue;
        if (_field.ktobjectValue)
            _field.ktobjectValue->retain();
        _ktobjectType = new std::string(rhs.getObjectTypename());
        break;
    default:
        // Integer, float and boolean own nothing, so copying the whole union is enough.
        _field = rhs._field;
        break;
    }
}

void LuaValue::release()
{
    switch (_type) {
    case LuaValueTypeString:
        delete _field.stringValue;
        break;
    case LuaValueTypeDict:
        delete _field.dictValue;
        break;
    case LuaValueTypeArray:
        delete _field.arrayValue;
        break;
    case LuaValueTypeObject:
        if (_field.ktobjectValue)
            _field.ktobjectValue->release();
        delete _ktobjectType;
        _ktobjectType = nullptr;
        break;
    default:
        break;
    }
    // Back to the integer 0, so a second release() frees nothing and copy() may follow.
    _type = LuaValueTypeInt;
    _field.intValue = 0;
}

} // namespace kite
