#pragma once
// The legacy reference-counted text object.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"

#include <cstddef>
#include <string>

namespace kite {

class DataVisitor;

// A reference-counted copy of a text, with C-string style number and truth
// readings. The scripts know it as "KTString".
class __String : public Ref, public Clonable
{
public:
    __String();
    explicit __String(const char* text);
    explicit __String(const std::string& text);

    // New autoreleased strings; null when the object cannot be allocated.
    static __String* create(const std::string& text);
    // The bytes up to the first NUL of the data (or all length bytes when
    // there is none). Null for null data or when no copy can be allocated.
    static __String* createWithData(const unsigned char* data, unsigned long length);
    // The file's whole text as the file utilities read it; an unreadable
    // file gives the empty text. Defined in
    // kite/platform/ktContainerFiles.cpp, beside the file utilities.
    static __String* createWithContentsOfFile(const std::string& filename);

    const char* getCString() const { return _string.c_str(); }
    // In bytes.
    size_t length() const { return _string.size(); }

    // 0 for the empty text; otherwise the leading decimal integer, with
    // values beyond the int range saturated to INT_MIN or INT_MAX.
    int intValue() const;
    // intValue taken as unsigned.
    unsigned int uintValue() const;
    // 0 for the empty text, else the engine's decimal reader (utils::atof).
    float floatValue() const;
    double doubleValue() const;
    // False for the empty text, "0" and "false"; true for anything else.
    bool boolValue() const;

    // strcmp of the text with the argument.
    int compare(const char* text) const;

    ~__String() override;
    // True only for another __String with the same bytes.
    virtual bool isEqual(const Ref* object);
    virtual void acceptVisitor(DataVisitor& visitor);
    // A new autoreleased string with the same text.
    __String* clone() const override;

private:
    std::string _string;
};

} // namespace kite
