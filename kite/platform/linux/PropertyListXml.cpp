// The XML form of property lists: reading on tinyxml2's document model and
// writing as text.

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kite/platform/linux/PropertyList.h"

namespace kite {

namespace PropertyList {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// The four characters XML counts as white space; unlike isspace, this does not depend on the
// locale or take in form feeds.
bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Text of white space only comes back empty, which parseInteger and parseReal both refuse.
std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isXmlSpace(s[b]))
        ++b;
    while (e > b && isXmlSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// An integer element: optional sign, decimal digits or "0x" and hex digits.
// Anything that does not fit 64 bits is refused; the Value keeps the low 32
// bits of what fits.
bool parseInteger(const std::string& raw, int& out)
{
    std::string text = trimmed(raw);
    size_t i = 0;
    bool negative = false;
    // The sign is taken off here because from_chars reads no sign into an unsigned number. That
    // also makes "+-5" fail, as the second sign is not a digit.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // from_chars does not accept the "0x" prefix, so it is skipped here. A bare "0x" leaves no
    // digits and is refused by the test below.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    uint64_t magnitude = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto result = std::from_chars(first, last, magnitude, base);
    // The pointer test refuses trailing characters: "12a" stops at the "a". A magnitude beyond 64
    // bits sets the error code.
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    // Negative values reach down to INT64_MIN; positive ones may use the
    // whole unsigned range.
    if (negative && magnitude > (uint64_t(1) << 63))
        return false;
    // Subtracting from unsigned zero gives the two's complement without signed overflow: "-1"
    // becomes 64 one bits, whose low half is -1. "4294967297" is 2^32 + 1 and comes out as 1.
    uint64_t bits = negative ? uint64_t(0) - magnitude : magnitude;
    out = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return true;
}

bool parseReal(const std::string& raw, double& out)
{
    std::string text = trimmed(raw);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars refuses a leading plus, yet realText writes "+infinity"; skipping the sign lets
    // that text be read back.
    if (first < last && *first == '+')
        ++first;
    if (first == last)
        return false;
    auto result = std::from_chars(first, last, out, std::chars_format::general);
    // The whole text must be used and the number must fit a double: "1.5x" and "1e999" are both
    // refused.
    return result.ec == std::errc() && result.ptr == last;
}

// Turns the element tree into Values by recursion: readObject picks the kind by element name and
// hands containers to readDict or readArray, which call it for each child. The first failure
// stores its message in error and every level above returns false.
class XmlReader
{
public:
    bool readObject(const XMLElement* element, int depth, Value& out, bool& present);

    std::string error;

private:
    bool fail(const XMLNode* at, const std::string& message)
    {
        error = message + " at line " + std::to_string(at->GetLineNum());
        return false;
    }

    // The text content of a leaf element (several text pieces around comments
    // are joined); an element inside it is an error.
    bool leafText(const XMLElement* element, std::string& out);

    bool readDict(const XMLElement* element, int depth, ValueMap& out);
    bool readArray(const XMLElement* element, int depth, ValueVector& out);
};

bool XmlReader::leafText(const XMLElement* element, std::string& out)
{
    out.clear();
    for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (child->ToElement())
            return fail(child, std::string("unexpected <") + child->Value() + "> inside <" + element->Name() + ">");
        // Joins the pieces, so "ab", a comment and "cd" read as "abcd". An element without text
        // gives an empty string.
        if (child->ToText())
            out += child->Value();
    }
    return true;
}

bool XmlReader::readDict(const XMLElement* element, int depth, ValueMap& out)
{
    // Null while a <key> is expected, else the key waiting for its value. Elements thus go in
    // pairs, and comments between the two do not break a pair.
    const XMLElement* key = nullptr;
    for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        // Indentation does not end up here: tinyxml2 makes no text node of white space that stands
        // alone between tags.
        if (child->ToText())
            return fail(child, "unexpected text inside <dict>");
        const XMLElement* e = child->ToElement();
        if (!e)
            continue; // comments and declarations
        if (!key) {
            if (strcmp(e->Name(), "key") != 0)
                return fail(e, std::string("expected <key> inside <dict>, found <") + e->Name() + ">");
            key = e;
            continue;
        }
        std::string keyText;
        if (!leafText(key, keyText))
            return false;
        key = nullptr;
        Value value;
        bool present = false;
        if (!readObject(e, depth, value, present))
            return false;
        // A later entry with the same key replaces the earlier one, but one that makes no Value
        // leaves it in place.
        if (present)
            out[keyText] = std::move(value);
    }
    // Still set after the loop when the last key had nothing following it.
    if (key)
        return fail(key, "<key> without a value");
    return true;
}

bool XmlReader::readArray(const XMLElement* element, int depth, ValueVector& out)
{
    for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (child->ToText())
            return fail(child, "unexpected text inside <array>");
        const XMLElement* e = child->ToElement();
        if (!e)
            continue;
        Value value;
        bool present = false;
        // depth is passed on unchanged, because readObject already added one for this container.
        if (!readObject(e, depth, value, present))
            return false;
        if (present)
            out.push_back(std::move(value));
    }
    return true;
}

// Reads one element. On success present is false for a valid element that makes no Value, and out
// is then left alone. Element names are compared exactly, so case matters and an unknown name
// fails the whole document.
bool XmlReader::readObject(const XMLElement* element, int depth, Value& out, bool& present)
{
    const char* name = element->Name();
    present = true;
    std::string text;
    if (strcmp(name, "string") == 0) {
        if (!leafText(element, text))
            return false;
        out = Value(text);
    } else if (strcmp(name, "integer") == 0) {
        int v = 0;
        if (!leafText(element, text))
            return false;
        // The offending text is cut to 64 bytes, so a huge element cannot make a huge message.
        if (!parseInteger(text, v))
            return fail(element, "bad <integer> \"" + trimmed(text).substr(0, 64) + "\"");
        out = Value(v);
    } else if (strcmp(name, "real") == 0) {
        double v = 0;
        if (!leafText(element, text))
            return false;
        if (!parseReal(text, v))
            return fail(element, "bad <real> \"" + trimmed(text).substr(0, 64) + "\"");
        out = Value(v);
    } else if (strcmp(name, "true") == 0 || strcmp(name, "false") == 0) {
        out = Value(name[0] == 't');
    } else if (strcmp(name, "date") == 0 || strcmp(name, "data") == 0) {
        // The text is neither decoded nor checked; the call only refuses elements nested inside.
        if (!leafText(element, text))
            return false;
        present = false;
    } else if (strcmp(name, "dict") == 0 || strcmp(name, "array") == 0) {
        // The outermost container has depth 0, so 100 levels pass and the 101st is refused, as in
        // the binary reader.
        if (depth >= MAX_NESTING_DEPTH)
            return fail(element, "containers nested too deeply");
        if (name[0] == 'd') {
            ValueMap map;
            if (!readDict(element, depth + 1, map))
                return false;
            out = Value(std::move(map));
        } else {
            ValueVector list;
            if (!readArray(element, depth + 1, list))
                return false;
            out = Value(std::move(list));
        }
    } else {
        return fail(element, std::string("unknown element <") + name + ">");
    }
    return true;
}

// --- writing ---------------------------------------------------------------

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const char* s, size_t n)
{
    auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text, before its continuation bytes are
        // read.
        if (n - i < len)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Smallest code point that needs each length, indexed by len; anything lower is an
        // overlong form. C0 80 decodes to 0, below the 0x80 required for two bytes, and is
        // refused.
        static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Escapes text for element content. A carriage return and the other control
// characters go as character references (a raw CR would be read back as a
// newline); so does all of a text made only of white space, which the reader
// would otherwise drop.
void appendEscaped(std::string& out, const char* s)
{
    size_t n = strlen(s);
    bool onlySpace = n > 0;
    // Stops at the first character that is not white space. An empty text is not onlySpace and
    // writes nothing.
    for (size_t i = 0; i < n && onlySpace; ++i)
        onlySpace = isXmlSpace(s[i]);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // In "a", tab, "b" the tab is written raw, while a text of one tab becomes "&#9;". A
            // carriage return becomes "&#13;" in either case.
            if (c < 0x20 && (onlySpace || (c != '\t' && c != '\n'))) {
                // Only values below 32 get here, so the longest reference is five characters plus
                // the closing zero.
                char ref[8];
                snprintf(ref, sizeof ref, "&#%u;", static_cast<unsigned>(c));
                out += ref;
            } else if (c == ' ' && onlySpace) {
                out += "&#32;";
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

template <typename T>
std::string realText(T v)
{
    // Spelled out by hand so that these words are fixed; parseReal accepts all three.
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "+infinity" : "-infinity";
    char buf[64];
    // Gives the shortest text that reads back as the same value of type T. That is why float has
    // its own instance: 0.1f is written as "0.1", but widened to double it would show the digits
    // of its rounding error.
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

// A string usable as a property-list string: its text up to the first zero
// byte, when that is valid UTF-8.
bool plistString(const std::string& s, const char*& out)
{
    // Points into s, so it is valid only while s lives and is not changed. The bytes after the
    // first zero are not examined.
    out = s.c_str();
    return isValidUtf8(out, strlen(out));
}

// Appends to out as it walks the values: writeValue hands maps and vectors to writeDict and
// writeArray, which call it for their members one tab deeper. Both containers ask hasElement
// first, so that their tags fit what will really be written.
class XmlWriter
{
public:
    std::string out;

    void writeDict(const ValueMap& map, int indent);
    void writeArray(const ValueVector& list, int indent);
    // False when the value has no element (nothing is written then).
    bool writeValue(const Value& value, int indent);

private:
    void tabs(int indent) { out.append(static_cast<size_t>(indent), '\t'); }
};

// Must agree with the switches in writeValue, where any type let through here without a case of
// its own is written as a string. A map or vector passes even when nothing in it can be written;
// it then becomes an empty element.
bool hasElement(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
    case Value::Type::INTEGER:
    case Value::Type::MAP:
    case Value::Type::VECTOR:
        return true;
    case Value::Type::STRING: {
        const char* s = nullptr;
        return plistString(value.asString(), s);
    }
    default:
        return false;
    }
}

void XmlWriter::writeDict(const ValueMap& map, int indent)
{
    // Sorted keys give the same file for the same map on every run; a key cut
    // at a zero byte may meet another, and the later one wins.
    std::vector<std::pair<std::string, const Value*>> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) {
        const char* key = nullptr;
        // Both halves are tested before anything is written: a <key> whose value was then left out
        // would make a document that readDict refuses.
        if (!plistString(entry.first, key) || !hasElement(entry.second))
            continue;
        // Points at the value inside the map instead of copying whole subtrees, so the map must
        // not change until the entries are written.
        entries.emplace_back(key, &entry.second);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Going backwards, unique keeps the last of each run of equal keys and packs the kept entries
    // at the back; base() marks where they begin. Entries a1, a2, b are seen as b, a2, a1, and
    // erasing the front leaves a2, b. The sort has to be stable, or "later" would lose its
    // meaning.
    auto last = std::unique(entries.rbegin(), entries.rend(),
                            [](const auto& a, const auto& b) { return a.first == b.first; });
    entries.erase(entries.begin(), last.base());

    if (entries.empty()) {
        tabs(indent);
        out += "<dict/>\n";
        return;
    }
    tabs(indent);
    out += "<dict>\n";
    for (const auto& entry : entries) {
        tabs(indent + 1);
        out += "<key>";
        appendEscaped(out, entry.first.c_str());
        out += "</key>\n";
        // The result can be ignored, as entries without an element were dropped above.
        writeValue(*entry.second, indent + 1);
    }
    tabs(indent);
    out += "</dict>\n";
}

void XmlWriter::writeArray(const ValueVector& list, int indent)
{
    // A list whose members all lack an element is written like an empty one, as "<array/>".
    bool any = std::any_of(list.begin(), list.end(), hasElement);
    tabs(indent);
    if (!any) {
        out += "<array/>\n";
        return;
    }
    out += "<array>\n";
    for (const auto& value : list)
        writeValue(value, indent + 1);
    tabs(indent);
    out += "</array>\n";
}

bool XmlWriter::writeValue(const Value& value, int indent)
{
    if (!hasElement(value))
        return false;
    // Containers are dealt with first because they write their own indentation; the tabs below are
    // for single-line elements.
    switch (value.getType()) {
    case Value::Type::MAP:
        writeDict(value.asValueMap(), indent);
        return true;
    case Value::Type::VECTOR:
        writeArray(value.asValueVector(), indent);
        return true;
    default:
        break;
    }
    tabs(indent);
    switch (value.getType()) {
    case Value::Type::FLOAT:
        out += "<real>" + realText(value.asFloat()) + "</real>\n";
        break;
    case Value::Type::DOUBLE:
        out += "<real>" + realText(value.asDouble()) + "</real>\n";
        break;
    case Value::Type::BOOLEAN:
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        break;
    case Value::Type::INTEGER:
        out += "<integer>" + std::to_string(value.asInt()) + "</integer>\n";
        break;
    // Only strings arrive here, as hasElement has turned away the other kinds. appendEscaped stops
    // at the first zero byte, the same cut plistString made before validating, so no unchecked
    // bytes are written.
    default: {
        std::string s = value.asString();
        out += "<string>";
        appendEscaped(out, s.c_str());
        out += "</string>\n";
        break;
    }
    }
    return true;
}

} // namespace

bool readXml(const char* text, size_t size, Value& root, std::string* error)
{
    auto failWith = [error](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!text || size == 0)
        return failWith("empty input");

    // The first argument has entities decoded, which undoes what appendEscaped writes.
    // PRESERVE_WHITESPACE keeps spaces and line breaks inside strings as they are.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS)
        return failWith(std::string("XML error: ") + doc.ErrorStr());

    const XMLElement* top = doc.RootElement();
    if (!top)
        return failWith("no root element");
    if (top->NextSiblingElement())
        return failWith("more than one root element");

    // The object sits inside <plist>; a document that is only the object is
    // accepted too.
    const XMLElement* object = top;
    if (strcmp(top->Name(), "plist") == 0) {
        object = nullptr;
        for (const XMLNode* child = top->FirstChild(); child; child = child->NextSibling()) {
            if (child->ToText())
                return failWith("unexpected text inside <plist> at line " + std::to_string(child->GetLineNum()));
            // Comments are passed over. A second element is an error, not a replacement for the
            // first.
            if (const XMLElement* e = child->ToElement()) {
                if (object)
                    return failWith("more than one object inside <plist>");
                object = e;
            }
        }
        if (!object)
            return failWith("empty <plist>");
    }

    XmlReader reader;
    Value value;
    bool present = false;
    // The object is read into a local, so a document that fails halfway leaves root untouched.
    if (!reader.readObject(object, 0, value, present))
        return failWith(reader.error);
    root = std::move(value);
    return true;
}

std::string toXml(const ValueMap& dict)
{
    XmlWriter writer;
    writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                 "<plist version=\"1.0\">\n";
    // Called directly, not through writeValue, so there is a root element in every case: an empty
    // dictionary gives "<dict/>", which readXml accepts, whereas a bare <plist> would be refused.
    writer.writeDict(dict, 0);
    writer.out += "</plist>\n";
    return writer.out;
}

} // namespace PropertyList

} // namespace kite
