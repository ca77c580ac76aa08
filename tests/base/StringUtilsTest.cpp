/*
 * Pins down the string helpers: printf-style formatting with a length limit, number to text,
 * conversion between UTF-8 and UTF-16, and character counting, classification and trimming. Most
 * tests are tables whose rows run through one function. The converters get an output string that
 * already holds text, which shows whether a call replaces, keeps or empties it. The two directions
 * differ on failure, on byte order marks and on zero characters, so a change to one should not be
 * copied blindly to the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/base/StringUtils.h"

namespace su = kite::StringUtils;

namespace {

// Builds a string from raw byte values. The length comes from the list, so a 0x00 byte is kept,
// and a byte followed by a letter cannot merge with it as it could in a "\x" escape.
std::string bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

} // namespace

TEST(StringUtilsTest, FormatFollowsPrintf)
{
    EXPECT_EQ("<Action | Tag = 7", su::format("<Action | Tag = %d", 7));
    EXPECT_EQ("a-1.50-x", su::format("%s-%.2f-%c", "a", 1.5, 'x'));
    EXPECT_EQ("", su::format("%s", ""));
}

// The result holds at most 102399 characters; longer output is cut without an error.
TEST(StringUtilsTest, FormatCutsLongOutput)
{
    const std::string exact(102399, 'a');
    EXPECT_EQ(exact, su::format("%s", exact.c_str()));

    // The markers sit on both sides of the cut: index 102398 is the last character kept, index
    // 102399 the first one dropped.
    std::string huge(200000, 'b');
    huge[102398] = 'c';
    huge[102399] = 'd';
    std::string out = su::format("%s", huge.c_str());
    // Must stop the test on failure, because back() on an empty string is undefined.
    ASSERT_EQ(102399u, out.size());
    EXPECT_EQ('c', out.back());
    EXPECT_EQ(huge.substr(0, 102399), out);
}

// A null format has to be caught before any printf-style function sees it, since those give it no
// defined meaning.
TEST(StringUtilsTest, FormatOfNullFormatIsEmpty)
{
    const char* nullFormat = nullptr;
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security" // a null format is what is tested
#endif
    EXPECT_EQ("", su::format(nullFormat));
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
}

// A default stream prints six significant digits and no trailing zeros, hence "0.333333" for a
// third and "3" for 3.0f.
TEST(StringUtilsTest, ToStringUsesDefaultStreamFormatting)
{
    EXPECT_EQ("3", su::toString(3.0f));
    EXPECT_EQ("1.5", su::toString(1.5f));
    EXPECT_EQ("0.333333", su::toString(1.0f / 3.0f));
    EXPECT_EQ("-12", su::toString(-12));
}

// One row serves either direction: the UTF-8 text is the input in one test and the expected output
// in the other.
struct Utf8Case
{
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Rows sit at the edges of each sequence length. For example C3 A9 gives (0x03 << 6) | 0x29 =
// 0xE9, and F0 90 80 80 is U+10000, the first code point that needs a surrogate pair. A leading
// byte order mark is kept as U+FEFF, and a zero byte ends the result although the input goes on.
TEST(StringUtilsTest, UTF8ToUTF16ConvertsLegalText)
{
    const Utf8Case cases[] = {
        {"ascii", "Kite", u"Kite"},
        {"two bytes", bytes({0xC3, 0xA9}), u"\u00E9"},
        {"lowest two byte", bytes({0xC2, 0x80}), u"\u0080"},
        {"three bytes", bytes({0xE4, 0xB8, 0xAD}), u"\u4E2D"},
        {"lowest three byte", bytes({0xE0, 0xA0, 0x80}), u"\u0800"},
        {"below surrogates", bytes({0xED, 0x9F, 0xBF}), u"\uD7FF"},
        {"bmp top", bytes({0xEF, 0xBF, 0xBF}), u"\uFFFF"},
        {"four bytes", bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        {"lowest four byte", bytes({0xF0, 0x90, 0x80, 0x80}), std::u16string {0xD800, 0xDC00}},
        {"highest code point", bytes({0xF4, 0x8F, 0xBF, 0xBF}), std::u16string {0xDBFF, 0xDFFF}},
        {"bom kept", bytes({0xEF, 0xBB, 0xBF, 'a'}), u"\uFEFFa"},
        {"zero ends result", std::string("a\0b", 3), u"a"},
        {"mixed", bytes({'x', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 'y'}), u"x\u00E9\U0001F600y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content must be replaced, not appended to.
        std::u16string out = u"previous";
        EXPECT_TRUE(su::UTF8ToUTF16(c.utf8, out));
        EXPECT_EQ(c.utf16, out);
    }

    std::u16string out = u"previous";
    EXPECT_TRUE(su::UTF8ToUTF16("", out));
    EXPECT_TRUE(out.empty());
}

// Illegal input returns false and leaves the output as it was. C0 80 would decode to 0, which has
// a one-byte form; ED A0 80 to the surrogate 0xD800; F4 90 80 80 to 0x110000, beyond the last code
// point. The row with an illegal byte after a zero shows that the whole input is validated, even
// though conversion ends at the zero.
TEST(StringUtilsTest, UTF8ToUTF16RejectsIllegalTextAndKeepsOutput)
{
    const std::pair<const char*, std::string> cases[] = {
        {"overlong C0", bytes({0xC0, 0x80})},
        {"overlong C1", bytes({0xC1, 0xBF})},
        {"overlong three byte", bytes({0xE0, 0x9F, 0xBF})},
        {"overlong four byte", bytes({0xF0, 0x8F, 0xBF, 0xBF})},
        {"encoded surrogate", bytes({0xED, 0xA0, 0x80})},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80})},
        {"lead F5", bytes({0xF5, 0x80, 0x80, 0x80})},
        {"five byte form", bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
        {"six byte form", bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80})},
        {"lead FF", bytes({0xFF})},
        {"lone continuation", bytes({'a', 0x80, 'b'})},
        {"bad continuation", bytes({0xC3, 0x41})},
        {"truncated two byte", bytes({'a', 0xC3})},
        {"truncated three byte", bytes({0xE4, 0xB8})},
        {"truncated four byte", bytes({0xF0, 0x9F, 0x98})},
        {"five byte lead at end", bytes({0xF8})},
        {"illegal after zero", bytes({'a', 0x00, 0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::u16string out = u"previous";
        EXPECT_FALSE(su::UTF8ToUTF16(c.second, out));
        EXPECT_EQ(u"previous", out);
    }
}

TEST(StringUtilsTest, UTF8ToUTF16RejectsEveryTruncationOfASequence)
{
    // Cut a legal four-byte text at every length; each strict prefix that
    // ends inside a sequence must fail without reading past it.
    const std::string full = bytes({0xF0, 0x9F, 0x98, 0x80});
    // Runs over lengths 1 to 3. Length 0 is left out because empty text converts successfully, and
    // length 4 is the legal sequence itself.
    for (size_t n = 1; n < full.size(); ++n) {
        std::string cut = full.substr(0, n);
        std::u16string out;
        EXPECT_FALSE(su::UTF8ToUTF16(cut, out)) << n;
        EXPECT_EQ(0, su::getCharacterCountInUTF8String(cut)) << n;
    }
}

// A leading 0xFEFF is skipped. A leading 0xFFFE means that the units after it have their bytes
// swapped: 0x4100 is read as 0x0041, and 0x3DD8, 0x00DE as the pair D83D DE00, which is U+1F600.
// Unlike the other direction, a zero unit does not end the result.
TEST(StringUtilsTest, UTF16ToUTF8ConvertsAndHandlesByteOrderMarks)
{
    const Utf8Case cases[] = {
        {"ascii", "Kite", u"Kite"},
        {"two bytes", bytes({0xDF, 0xBF}), u"\u07FF"},
        {"three bytes", bytes({0xE0, 0xA0, 0x80}), u"\u0800"},
        {"bmp top", bytes({0xEF, 0xBF, 0xBF}), u"\uFFFF"},
        {"pair", bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        {"highest pair", bytes({0xF4, 0x8F, 0xBF, 0xBF}), std::u16string {0xDBFF, 0xDFFF}},
        {"bom skipped", "A", std::u16string {0xFEFF, 0x0041}},
        {"swapped bom", "A", std::u16string {0xFFFE, 0x4100}},
        {"swapped pair", bytes({'a', 0xF0, 0x9F, 0x98, 0x80}), std::u16string {0xFFFE, 0x6100, 0x3DD8, 0x00DE}},
        {"only bom", "", std::u16string {0xFEFF}},
        {"only swapped bom", "", std::u16string {0xFFFE}},
        {"zero unit kept", std::string("a\0b", 3), std::u16string {'a', 0, 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "previous";
        EXPECT_TRUE(su::UTF16ToUTF8(c.utf16, out));
        EXPECT_EQ(c.utf8, out);
    }

    std::string out = "previous";
    EXPECT_TRUE(su::UTF16ToUTF8(u"", out));
    EXPECT_TRUE(out.empty());
}

// A high surrogate must be followed directly by a low one. On failure the output is emptied, so
// the letters before a bad unit are lost too, whereas UTF8ToUTF16 keeps the previous content. In
// the last row the swapped 0x00D8 becomes 0xD800, so pairing is judged after swapping.
TEST(StringUtilsTest, UTF16ToUTF8RejectsUnpairedSurrogatesAndEmptiesOutput)
{
    const std::pair<const char*, std::u16string> cases[] = {
        {"lone high", std::u16string {0xD800}},
        {"high at end", std::u16string {'a', 'b', 0xDBFF}},
        {"high then letter", std::u16string {0xD800, 'a'}},
        {"high then high", std::u16string {0xD800, 0xD800, 0xDC00}},
        {"lone low", std::u16string {'a', 0xDC00}},
        {"low then high", std::u16string {0xDFFF, 0xD800}},
        {"swapped lone high", std::u16string {0xFFFE, 0x00D8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string out = "previous";
        EXPECT_FALSE(su::UTF16ToUTF8(c.second, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(StringUtilsTest, UTF8RoundTripOfEveryPlaneBoundary)
{
    // Starts at 1 because a zero byte would end the conversion back to UTF-16. 0xD7FF and 0xE000
    // are the neighbours of the surrogate range, which has no legal encoding.
    const char32_t points[] = {0x01, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFF};
    std::u16string utf16;
    for (char32_t cp : points) {
        if (cp >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves of ten. 0x10FFFF leaves 0xFFFFF,
            // which gives DBFF and DFFF.
            utf16 += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            utf16 += static_cast<char16_t>(cp);
        }
    }
    std::string utf8;
    ASSERT_TRUE(su::UTF16ToUTF8(utf16, utf8));
    // Counts code points, not units: the ten points take twelve UTF-16 units, as the last two need
    // pairs.
    EXPECT_EQ(10, su::getCharacterCountInUTF8String(utf8));
    std::u16string back;
    ASSERT_TRUE(su::UTF8ToUTF16(utf8, back));
    EXPECT_EQ(utf16, back);
}

// A character counts once whatever its byte length, so the seven bytes of the mixed row give 3.
// Illegal text gives 0 even when legal characters come first.
TEST(StringUtilsTest, CharacterCount)
{
    EXPECT_EQ(0, su::getCharacterCountInUTF8String(""));
    EXPECT_EQ(4, su::getCharacterCountInUTF8String("Kite"));
    EXPECT_EQ(3, su::getCharacterCountInUTF8String(bytes({'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80})));
    // The count stops at the first zero byte.
    EXPECT_EQ(1, su::getCharacterCountInUTF8String(std::string("a\0bcd", 5)));
    // A cut-short last sequence gives 0, not the count of the whole ones.
    EXPECT_EQ(0, su::getCharacterCountInUTF8String(bytes({'a', 'b', 0xE4, 0xB8})));
    EXPECT_EQ(0, su::getCharacterCountInUTF8String(bytes({'a', 0xED, 0xA0, 0x80})));
}

TEST(StringUtilsTest, UnicodeSpaceAndCJKRanges)
{
    // The run from 0x2000 to 0x200A is sampled at both ends and in the middle; the other values
    // stand alone or in the short run 0x09 to 0x0D.
    const char16_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                               0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char16_t c : spaces)
        EXPECT_TRUE(su::isUnicodeSpace(c)) << std::hex << int(c);
    // Mostly direct neighbours of the spaces above. 0x200B and 0xFEFF have no width but do not
    // count as spaces.
    const char16_t notSpaces[] = {0x08, 0x0E, 0x1F, 0x21, 'a', 0x84, 0x86, 0x9F, 0x1FFF,
                                  0x200B, 0x2027, 0x202A, 0x2030, 0x205E, 0x2060, 0x3001, 0xFEFF};
    for (char16_t c : notSpaces)
        EXPECT_FALSE(su::isUnicodeSpace(c)) << std::hex << int(c);

    // Each range checked at both ends and just outside.
    const std::pair<char16_t, char16_t> ranges[] = {
        {0x2E80, 0x2FDF},
        {0x2FF0, 0x30FF},
        {0x3100, 0x31BF},
        {0x31C0, 0x4DFF},
        {0x4E00, 0x9FBF},
        {0xAC00, 0xD7AF},
        {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},
    };
    for (const auto& r : ranges) {
        EXPECT_TRUE(su::isCJKUnicode(r.first)) << std::hex << int(r.first);
        EXPECT_TRUE(su::isCJKUnicode(r.second)) << std::hex << int(r.second);
    }
    // Some ranges touch, such as 0x30FF and 0x3100, and have nothing between them to test. 0x2FE0
    // and 0x2FEF are the two ends of a real gap.
    const char16_t outside[] = {0x2E7F, 0x2FE0, 0x2FEF, 0x9FC0, 0xABFF, 0xD7B0, 0xF8FF, 0xFB00, 0xFE2F, 0xFE50, 'A'};
    for (char16_t c : outside)
        EXPECT_FALSE(su::isCJKUnicode(c)) << std::hex << int(c);
}

// Removes spaces from the end only, with the same Unicode notion of space as above: 0x3000 and
// 0x2028 go as well as 0x20. Leading and inner spaces stay, and a vector of nothing but spaces
// becomes empty.
TEST(StringUtilsTest, TrimUTF16Vector)
{
    std::vector<char16_t> a = {0x61, 0x3000, 0x20};
    su::trimUTF16Vector(a);
    EXPECT_EQ((std::vector<char16_t> {0x61}), a);

    std::vector<char16_t> b = {0x20, 0x61};
    su::trimUTF16Vector(b);
    EXPECT_EQ((std::vector<char16_t> {0x20, 0x61}), b);

    std::vector<char16_t> c = {0x20, 0x2028, 0x09};
    su::trimUTF16Vector(c);
    EXPECT_TRUE(c.empty());

    std::vector<char16_t> d = {0x20, 0x61, 0x20, 0x62, 0x0A};
    su::trimUTF16Vector(d);
    EXPECT_EQ((std::vector<char16_t> {0x20, 0x61, 0x20, 0x62}), d);

    std::vector<char16_t> empty;
    su::trimUTF16Vector(empty);
    EXPECT_TRUE(empty.empty());
}

// Gives the index of the last element that differs from the character, or -1 if there is none,
// which includes the empty vector. In {b, space, space} that is index 0, so everything after the
// result is a run of the given character.
TEST(StringUtilsTest, IndexOfLastNotChar16)
{
    EXPECT_EQ(-1, su::getIndexOfLastNotChar16({}, u'a'));
    EXPECT_EQ(-1, su::getIndexOfLastNotChar16({u'a', u'a'}, u'a'));
    EXPECT_EQ(1, su::getIndexOfLastNotChar16({u'a', u'b', u'a'}, u'a'));
    EXPECT_EQ(2, su::getIndexOfLastNotChar16({u'a', u'b', u'c'}, u'a'));
    EXPECT_EQ(0, su::getIndexOfLastNotChar16({u'b', u' ', u' '}, u' '));
}
