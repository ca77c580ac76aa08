#pragma once
// kite::PlatformValue: a value as platform class methods take and give it
// through the scripts' bridge (LuaObjcBridge): nothing, a boolean, an int or
// a single-precision number, a text, a dictionary keyed by text, or any other
// object, which crosses as its description text.

#include <map>
#include <memory>
#include <string>

namespace kite {

class PlatformValue
{
public:
    enum class Kind
    {
        Nil,
        Boolean,
        Integer,
        Float,
        String,
        Dictionary,
        // Any other object (arrays among them): only its description crosses.
        Described,
    };
    typedef std::map<std::string, PlatformValue> Dictionary;

    static PlatformValue nil();
    static PlatformValue boolean(bool value);
    static PlatformValue integer(int value);
    static PlatformValue number(float value);
    static PlatformValue string(const std::string& value);
    static PlatformValue dictionary(const Dictionary& value);
    static PlatformValue described(const std::string& description);

    PlatformValue();

    Kind kind() const { return _kind; }
    bool isNil() const { return _kind == Kind::Nil; }
    // Numbers and booleans read as each other (true is 1; a float is
    // truncated toward zero, saturating at the int range, NaN as 0);
    // other kinds read as false or 0.
    bool booleanValue() const;
    int intValue() const;
    float floatValue() const;
    // The text of a string or the description of another object; "" else.
    const std::string& stringValue() const;
    // The entries of a dictionary; empty for other kinds.
    const Dictionary& dictionaryValue() const;
    // The entry under key of a dictionary; null when missing or not a dictionary.
    const PlatformValue* find(const std::string& key) const;

private:
    Kind _kind;
    int _int;
    float _float;
    std::string _text;
    // Shared and never changed once made, so copies are cheap and no
    // dictionary can come to contain itself.
    std::shared_ptr<const Dictionary> _dictionary;
};

} // namespace kite
