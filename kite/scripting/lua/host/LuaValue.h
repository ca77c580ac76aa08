#pragma once
// kite::LuaValue: a native variant that owns its payload (strings, tables and
// arrays are deep copies, objects are retained), pushed to scripts with
// LuaStack::pushLuaValue.

#include <map>
#include <string>
#include <vector>

namespace kite {

class Ref;
class LuaValue;

// Pushed in key order.
typedef std::map<std::string, LuaValue> LuaValueDict;
typedef std::vector<LuaValue> LuaValueArray;

enum LuaValueType
{
    LuaValueTypeInt = 0,
    LuaValueTypeFloat = 1,
    LuaValueTypeBoolean = 2,
    LuaValueTypeString = 3,
    LuaValueTypeDict = 4,
    LuaValueTypeArray = 5,
    LuaValueTypeObject = 6,
};

class LuaValue
{
public:
    static LuaValue intValue(int intValue);
    static LuaValue floatValue(float floatValue);
    static LuaValue booleanValue(bool booleanValue);
    // A null text gives the empty string.
    static LuaValue stringValue(const char* stringValue);
    static LuaValue stringValue(const std::string& stringValue);
    static LuaValue dictValue(const LuaValueDict& dictValue);
    static LuaValue arrayValue(const LuaValueArray& arrayValue);
    // Retains the object; typeName is the Lua type it is pushed under.
    static LuaValue ktobjectValue(Ref* object, const char* typeName);
    static LuaValue ktobjectValue(Ref* object, const std::string& typeName);

    // The integer 0.
    LuaValue();
    LuaValue(const LuaValue& rhs);
    LuaValue& operator=(const LuaValue& rhs);
    ~LuaValue();

    LuaValueType getType() const { return _type; }
    // The object's Lua type name; "" for other kinds.
    const std::string& getObjectTypename() const;

    int intValue() const { return _field.intValue; }
    float floatValue() const { return _field.floatValue; }
    bool booleanValue() const { return _field.booleanValue; }
    const std::string& stringValue() const;
    const LuaValueDict& dictValue() const;
    const LuaValueArray& arrayValue() const;
    Ref* ktobjectValue() const { return _type == LuaValueTypeObject ? _field.ktobjectValue : nullptr; }

private:
    union
    {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        LuaValueDict* dictValue;
        LuaValueArray* arrayValue;
        Ref* ktobjectValue;
    } _field;
    LuaValueType _type;
    std::string* _ktobjectType;

    void copy(const LuaValue& rhs);
    void release();
};

} // namespace kite
