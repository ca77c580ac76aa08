/*
 * Converts text between UTF-8 and UTF-16, formats strings printf-style and answers small questions
 * about UTF-16 units. Both UTF8ToUTF16 and the character count walk their input through
 * decodeUTF8, so they reject the same malformed sequences; UTF16ToUTF8 checks surrogate pairing
 * itself and leaves the byte encoding to appendUTF8. The conversions build their result in a local
 * string and swap it into the output only on success. The functions share no mutable state.
 */
#include "kite/base/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kite {

namespace StringUtils {

namespace {

// Buffer size in bytes for format, terminator included, so at most 102399 characters survive.
const int kMaxStringLength = 100 * 1024;

// Decodes one well-formed UTF-8 sequence at s (remaining bytes available).
// Returns its length and stores the code point, or returns 0 when the
// sequence is illegal or runs past the end. Overlong forms, encoded
// surrogates, values above U+10FFFF and 5/6-byte forms are illegal.
int decodeUTF8(const unsigned char* s, size_t remaining, char32_t& cp)
{
    unsigned char b0 = s[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }

    int length;
    if (b0 < 0xC0)
        length = 1; // a lone continuation byte
    else if (b0 < 0xE0)
        length = 2;
    else if (b0 < 0xF0)
        length = 3;
    else if (b0 < 0xF8)
        length = 4;
    else if (b0 < 0xFC)
        length = 5;
    else
        length = 6;

    // Checked before any continuation byte is read, so a sequence cut off by the end of the input
    // never causes a read past it.
    if (static_cast<size_t>(length) > remaining)
        return 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and lead bytes above 0xF4 would
    // exceed U+10FFFF.
    if (length == 1 || length > 4 || b0 < 0xC2 || b0 > 0xF4)
        return 0;

    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    }
    unsigned char b1 = s[1];
    // The second byte settles what the lead byte cannot: after E0 or F0 a low value is overlong,
    // after ED a high one encodes a surrogate, after F4 a high one passes U+10FFFF.
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F))
        return 0;

    switch (length) {
    case 2:
        cp = (char32_t(b0 & 0x1F) << 6) | char32_t(b1 & 0x3F);
        break;
    case 3:
        // For example, E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(s[2] & 0x3F);
        break;
    default:
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) | char32_t(s[3] & 0x3F);
        break;
    }
    return length;
}

// Does not validate cp: the caller must already have joined surrogate pairs and rejected lone
// ones.
void appendUTF8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp >= 0x10000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Returns an empty string for a null format, a failed allocation or a formatting error; longer
// output is cut to the buffer size.
std::string format(const char* format, ...)
{
    std::string ret;
    if (format == nullptr)
        return ret;

    char* buf = static_cast<char*>(malloc(kMaxStringLength));
    if (buf == nullptr)
        return ret;

    va_list args;
    va_start(args, format);
    int written = vsnprintf(buf, kMaxStringLength, format, args);
    va_end(args);

    if (written >= 0)
        ret = buf;
    free(buf);
    return ret;
}

// On malformed input returns false and leaves outUtf16 as it was, unlike UTF16ToUTF8, which clears
// its output.
bool UTF8ToUTF16(const std::string& inUtf8, std::u16string& outUtf16)
{
    if (inUtf8.empty()) {
        outUtf16.clear();
        return true;
    }

    const unsigned char* s = reinterpret_cast<const unsigned char*>(inUtf8.data());
    const size_t length = inUtf8.size();
    std::u16string result;
    // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
    result.reserve(length);

    size_t i = 0;
    while (i < length) {
        char32_t cp = 0;
        int n = decodeUTF8(s + i, length - i, cp);
        if (n == 0)
            return false;
        i += static_cast<size_t>(n);

        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600, whose upper ten bits (0x3D) give D83D and lower ten (0x200)
            // give DE00.
            cp -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (cp >> 10));
            result += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            result += static_cast<char16_t>(cp);
        }
    }

    // The result ends at the first U+0000.
    size_t zero = result.find(char16_t(0));
    if (zero != std::u16string::npos)
        result.resize(zero);
    outUtf16.swap(result);
    return true;
}

bool UTF16ToUTF8(const std::u16string& inUtf16, std::string& outUtf8)
{
    if (inUtf16.empty()) {
        outUtf8.clear();
        return true;
    }

    // A byte-swapped mark means the whole text is in the other byte order.
    std::u16string swapped;
    const char16_t* units = inUtf16.data();
    size_t length = inUtf16.size();
    if (units[0] == 0xFFFE) {
        swapped = inUtf16;
        for (char16_t& u : swapped)
            u = static_cast<char16_t>((u << 8) | (u >> 8));
        // The swapped copy now starts with 0xFEFF, so the next test drops the mark in either byte
        // order.
        units = swapped.data();
    }
    if (units[0] == 0xFEFF) {
        ++units;
        --length;
    }

    std::string result;
    // A single unit needs at most three bytes, and a surrogate pair takes four for its two units.
    result.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate needs a low one right after it.
            if (i + 1 >= length || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
                outUtf8.clear();
                return false;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra increment skips the
            // low surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            outUtf8.clear();
            return false;
        }
        appendUTF8(cp, result);
    }
    outUtf8.swap(result);
    return true;
}

// Counts code points up to the first zero byte, so a base letter plus a combining accent counts as
// two. A result of 0 means either empty or malformed text.
int getCharacterCountInUTF8String(const std::string& utf8)
{
    const char* text = utf8.c_str();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strlen(text);

    int count = 0;
    size_t i = 0;
    while (i < length) {
        char32_t cp = 0;
        int n = decodeUTF8(s + i, length - i, cp);
        if (n == 0)
            return 0;
        i += static_cast<size_t>(n);
        ++count;
    }
    return count;
}

bool isUnicodeSpace(char16_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

// Judges a single unit, so ideographs beyond U+FFFF, which arrive as surrogates, answer false.
bool isCJKUnicode(char16_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF) // CJK radicals and Kangxi radicals
        || (ch >= 0x2FF0 && ch <= 0x30FF) // description characters, punctuation, kana
        || (ch >= 0x3100 && ch <= 0x31BF) // Bopomofo, Hangul compatibility jamo, Kanbun
        || (ch >= 0x31C0 && ch <= 0x4DFF) // strokes ... CJK extension A
        || (ch >= 0x4E00 && ch <= 0x9FBF) // CJK unified ideographs
        || (ch >= 0xAC00 && ch <= 0xD7AF) // Hangul syllables
        || (ch >= 0xF900 && ch <= 0xFAFF) // CJK compatibility ideographs
        || (ch >= 0xFE30 && ch <= 0xFE4F); // CJK compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str)
{
    if (str.empty() || !isUnicodeSpace(str.back()))
        return;

    // Here end is the number of units to keep; the last is already known to be a space. With 'a',
    // space, space it goes from 2 to 1, and a vector of only spaces becomes empty.
    size_t end = str.size() - 1;
    while (end > 0 && isUnicodeSpace(str[end - 1]))
        --end;
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(end), str.end());
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c)
{
    // Running i one above the index lets the unsigned counter stop at 0 without wrapping. For a,
    // b, c, c and the character c the result is 1; an empty vector or one holding only c gives -1.
    for (size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != c)
            return static_cast<int>(i - 1);
    }
    return -1;
}

} // namespace StringUtils

} // namespace kite
