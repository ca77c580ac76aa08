#pragma once
// Text services: printf-style formatting, strict UTF-8 <-> UTF-16 conversion
// and the Unicode character tests used by text layout.

#include <sstream>
#include <string>
#include <vector>

namespace kite {

namespace StringUtils {

// The number written with the stream's default settings (floats with up to 6
// significant digits and no trailing zeros, so 3.0 gives "3").
template <typename T>
std::string toString(T arg)
{
    std::ostringstream ss;
    ss << arg;
    return ss.str();
}

// printf-style formatting; output longer than 102,399 characters is cut there.
// A null format or a failed allocation gives the empty string.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Strict conversion. On invalid or truncated UTF-8 it returns false and leaves
// outUtf16 unchanged. A U+0000 in the input ends the result.
bool UTF8ToUTF16(const std::string& inUtf8, std::u16string& outUtf16);

// Strict conversion; a leading byte-order mark selects the byte order and is
// dropped. On an unpaired surrogate it returns false and empties outUtf8.
bool UTF16ToUTF8(const std::u16string& inUtf16, std::string& outUtf8);

// Number of code points up to the first zero byte; 0 when any sequence is
// illegal or cut short.
int getCharacterCountInUTF8String(const std::string& utf8);

bool isUnicodeSpace(char16_t ch);
bool isCJKUnicode(char16_t ch);

// Erases the trailing run of Unicode spaces; leading spaces stay.
void trimUTF16Vector(std::vector<char16_t>& str);

// Index of the last unit that differs from c, or -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

} // namespace StringUtils

} // namespace kite
