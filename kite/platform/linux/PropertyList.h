#pragma once
// Property lists for this platform: a reader of the XML form (on tinyxml2)
// and of the binary form ("bplist00"), and a writer of the XML form.
//
// Elements become Values as the file utilities define: string -> STRING,
// true/false -> BOOLEAN, integer -> INTEGER (the low 32 bits, so wider values
// do not survive), real -> DOUBLE (a 4-byte binary real -> FLOAT), dict ->
// MAP, array -> VECTOR. Dates, data, UIDs, sets and nulls make no Value: a
// dictionary entry or array element holding one is left out.
//
// Property lists arrive with downloaded updates, so every reader checks all
// sizes and offsets against the input, refuses reference cycles and nesting
// deeper than a fixed limit, and caps how far shared binary objects may
// expand. A malformed input gives false and a description in *error.

#include <cstddef>
#include <string>

#include "kite/base/Value.h"

namespace kite {

namespace PropertyList {

// Deepest nesting of dictionaries and arrays the readers accept (tinyxml2
// refuses XML documents nested deeper than this on its own as well).
constexpr int MAX_NESTING_DEPTH = 100;

// Reads either form (binary when the bytes start with "bplist"). On success
// root holds the top object (NONE when it is of a kind that makes no Value).
bool read(const unsigned char* bytes, size_t size, Value& root, std::string* error);

bool readXml(const char* text, size_t size, Value& root, std::string* error);

bool readBinary(const unsigned char* bytes, size_t size, Value& root, std::string* error);

// The XML document of a dictionary. Keys are written in sorted order. Values
// of kinds without a property-list element (NONE, BYTE, INT_KEY_MAP) and
// keys or strings that are not valid UTF-8 are left out; a string or key is
// taken up to its first zero byte. FLOAT and DOUBLE both become reals.
std::string toXml(const ValueMap& dict);

// Writes toXml(dict) to path through a temporary file in the same folder that
// is then renamed over path, so a failed write leaves an existing file as it
// was. False (with *error) when any step fails.
bool writeXmlFile(const ValueMap& dict, const std::string& path, std::string* error);

} // namespace PropertyList

} // namespace kite
