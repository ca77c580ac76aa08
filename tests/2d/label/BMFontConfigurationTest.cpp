// The bitmap-font description reader: the text and binary forms of one font
// give the same configuration; later definitions win; the description cache;
// and hostile files (long lines and names, blocks that lie about their size,
// truncation at every byte, values past their fields) fail cleanly.

#include "kite/2d/label/BMFontConfiguration.h"
#include "kite/2d/label/FontFNT.h"

#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Ends in a slash so that file names can be added directly; the expected atlas paths are built
// from it too.
const std::string kFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";

// One expected letter, with the rectangle in floats because it is compared with a Rect.
struct Letter
{
    uint32_t id;
    float x, y, width, height;
    int xOffset, yOffset, xAdvance;
};

// The letters of the fixtures, in file order (make_bmfonts.py).
const std::vector<Letter> kLetters = {
    {32, 0, 0, 0, 0, 0, 0, 5},
    {65, 1, 1, 10, 12, 0, 2, 11},
    {86, 13, 1, 10, 12, -1, 3, 10},
    {66, 25, 1, 9, 12, 1, 2, 10},
    {106, 36, 1, 5, 15, -2, 4, 4},
};

// A vector of the four values lets EXPECT_EQ compare them exactly and print all of them on
// failure.
std::vector<float> box(const Rect& rect)
{
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// Opened as binary so that no line ending is changed on the way in. A file that cannot be opened
// gives an empty vector and no error, so callers have to check the size.
std::vector<unsigned char> bmFontConfigurationReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Follows the links of the hash from its head, which visits letters in the order they were added
// and not by their code. An empty dictionary has a null head and gives an empty list.
std::vector<uint32_t> letterOrder(const BMFontConfiguration& configuration)
{
    std::vector<uint32_t> ids;
    for (auto* e = configuration.getFontDefDictionary(); e;
         e = static_cast<const BMFontConfiguration::BMFontDefHashElement*>(e->hh.next))
        ids.push_back(e->key);
    return ids;
}

// Parses bytes held in memory; null when the parse fails.
Ref* parse(const std::vector<unsigned char>& bytes, BMFontConfiguration** out)
{
    // The path passed along names no file to be read; its folder is what page names are joined to.
    // On success the caller owns the one reference and releases it through the returned pointer.
    auto* configuration = new BMFontConfiguration();
    if (!configuration->initWithFNTData(bytes.data(), bytes.size(), kFonts + "memory.fnt")) {
        // The half-filled object is released here, so a failed parse leaves the caller with
        // nothing to clean up.
        configuration->release();
        *out = nullptr;
        return nullptr;
    }
    *out = configuration;
    return configuration;
}

// The description cache is shared by the whole process, so it is emptied after each test together
// with the pool. Otherwise a test could be handed a configuration parsed by an earlier one.
class BMFontConfigurationTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsGiveTheSameConfiguration)
{
    for (const char* name : {"basic.fnt", "basic-binary.fnt", "basic-crlf.fnt"}) {
        SCOPED_TRACE(name);
        BMFontConfiguration* configuration = BMFontConfiguration::create(kFonts + name);
        ASSERT_NE(nullptr, configuration);

        EXPECT_EQ(18, configuration->getCommonHeight());
        // The four paddings all differ, so two sides read in the wrong order would show.
        EXPECT_EQ(4, configuration->getPadding().left);
        EXPECT_EQ(1, configuration->getPadding().top);
        EXPECT_EQ(2, configuration->getPadding().right);
        EXPECT_EQ(3, configuration->getPadding().bottom);
        // The file gives a bare name; the configuration joins it to the folder of the font.
        EXPECT_EQ(kFonts + "basic.png", configuration->getAtlasName());

        // This is file order, with 86 before 66, so the list also shows that the letters are not
        // sorted.
        EXPECT_EQ((std::vector<uint32_t> {32, 65, 86, 66, 106}), letterOrder(*configuration));
        ASSERT_NE(nullptr, configuration->getCharacterSet());
        EXPECT_EQ(5u, configuration->getCharacterSet()->size());
        for (const Letter& letter : kLetters) {
            SCOPED_TRACE(letter.id);
            const _BMFontDef* def = configuration->getFontDef(letter.id);
            // An ASSERT, because the following lines read through the pointer.
            ASSERT_NE(nullptr, def);
            EXPECT_EQ(letter.id, def->charID);
            EXPECT_EQ(box(Rect(letter.x, letter.y, letter.width, letter.height)), box(def->rect));
            EXPECT_EQ(letter.xOffset, def->xOffset);
            EXPECT_EQ(letter.yOffset, def->yOffset);
            EXPECT_EQ(letter.xAdvance, def->xAdvance);
        }
        EXPECT_EQ(nullptr, configuration->getFontDef(67));

        EXPECT_EQ(3u, configuration->getKerningPairCount());
        // The order of the two letters counts: 65 then 86 gives -2, while 86 then 65 gives -1. A
        // pair that is not in the file, such as 66 then 65, gives 0.
        EXPECT_EQ(-2, configuration->getKerningAmount(BMFontConfiguration::kerningPairKey(65, 86)));
        EXPECT_EQ(-1, configuration->getKerningAmount(BMFontConfiguration::kerningPairKey(86, 65)));
        EXPECT_EQ(1, configuration->getKerningAmount(BMFontConfiguration::kerningPairKey(65, 66)));
        EXPECT_EQ(0, configuration->getKerningAmount(BMFontConfiguration::kerningPairKey(66, 65)));
    }
}

TEST_F(BMFontConfigurationTest, LaterPagesLettersAndPairsReplaceEarlierOnes)
{
    BMFontConfiguration* twoPages = BMFontConfiguration::create(kFonts + "two-pages.fnt");
    ASSERT_NE(nullptr, twoPages);
    EXPECT_EQ(kFonts + "basic.png", twoPages->getAtlasName());

    BMFontConfiguration* redefined = BMFontConfiguration::create(kFonts + "redefined.fnt");
    ASSERT_NE(nullptr, redefined);
    // The A keeps its place in the order with its later rectangle.
    EXPECT_EQ((std::vector<uint32_t> {32, 65, 86, 66, 106}), letterOrder(*redefined));
    // This is the rectangle that letter 66 has in the table above, so the later line for 65 has
    // replaced the first one, which began at (1, 1).
    EXPECT_EQ(box(Rect(25, 1, 9, 12)), box(redefined->getFontDef(65)->rect));
    EXPECT_EQ(10, redefined->getFontDef(65)->xAdvance);
    // Still three pairs: the repeated one overwrote its amount, from -2 to -3, and added no entry.
    EXPECT_EQ(3u, redefined->getKerningPairCount());
    EXPECT_EQ(-3, redefined->getKerningAmount(BMFontConfiguration::kerningPairKey(65, 86)));
}

TEST_F(BMFontConfigurationTest, LineAndPageNameLimits)
{
    const std::string page = "page id=0 file=\"a.png\"\n";
    // A line may hold 511 characters before its line feed and a page name 254. The carriage return
    // counts: 511 plus one is 512 and is refused. The page cases stay far below the line limit,
    // with 16 + 255 + 1 = 272 characters, so their refusal comes from the name alone.
    struct Case
    {
        std::string text;
        bool accepted;
    } cases[] = {
        {page + std::string(511, 'x') + "\n", true},
        {page + std::string(512, 'x') + "\n", false},
        {page + std::string(511, 'x') + "\r\n", false},
        // Without a line feed the long text is never a line.
        {page + std::string(4000, 'x'), true},
        {"page id=0 file=\"" + std::string(254, 'p') + "\"\n", true},
        {"page id=0 file=\"" + std::string(255, 'p') + "\"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        BMFontConfiguration* configuration = nullptr;
        Ref* owner = parse(std::vector<unsigned char>(c.text.begin(), c.text.end()), &configuration);
        EXPECT_EQ(c.accepted, configuration != nullptr);
        // A refused text gives no owner, so there is something to release only when the parse
        // succeeded.
        if (owner)
            owner->release();
    }
}

TEST_F(BMFontConfigurationTest, KerningKeysOfHighCodesAndMissingKeys)
{
    // The second code, 65601, is 65536 + 65, so it does not fit the 16 bits it has in a key and
    // comes out as 65.
    const std::string text = "kerning first=40000 second=65601 amount=3\n"
                             "kerning first=66\n"
                             "char id=70 width=4\n"
                             "char\n";
    BMFontConfiguration* configuration = nullptr;
    Ref* owner = parse(std::vector<unsigned char>(text.begin(), text.end()), &configuration);
    ASSERT_NE(nullptr, configuration);
    // Only the low 16 bits of the second code count.
    EXPECT_EQ(3, configuration->getKerningAmount(BMFontConfiguration::kerningPairKey(40000, 65)));
    // The first code fills the upper half and the second the lower: 40000 is 0x9C40 and 65 is
    // 0x0041. From 32768 on, the first code sets the sign bit and the key is negative.
    EXPECT_EQ(static_cast<int32_t>(0x9C400041u), BMFontConfiguration::kerningPairKey(40000, 65));
    EXPECT_EQ(0, configuration->getKerningAmount(BMFontConfiguration::kerningPairKey(66, 0)));
    // An amount of 0 is also the answer for a pair that does not exist, so it is the count that
    // shows the line without second and amount was stored.
    EXPECT_EQ(2u, configuration->getKerningPairCount());
    // Keys a line lacks read as 0.
    EXPECT_EQ(box(Rect(0, 0, 4, 0)), box(configuration->getFontDef(70)->rect));
    // The bare "char" line has no id either, and so defines letter 0.
    ASSERT_NE(nullptr, configuration->getFontDef(0));
    EXPECT_EQ(0, configuration->getFontDef(0)->xAdvance);
    owner->release();
}

TEST_F(BMFontConfigurationTest, HostileFilesFailCleanly)
{
    // A file can be made and still hold nothing: made tells whether create gave an object, and the
    // counts tell how far the reading came.
    struct Case
    {
        const char* name;
        bool made;
        size_t letters;
        size_t pairs;
        int lineHeight;
    } cases[] = {
        {"bad/missing.fnt", false, 0, 0, 0},
        {"bad/empty.fnt", false, 0, 0, 0},
        {"bad/zero-first.fnt", false, 0, 0, 0},
        {"bad/long-line.fnt", false, 0, 0, 0},
        {"bad/long-page.fnt", false, 0, 0, 0},
        {"bad/long-page-binary.fnt", false, 0, 0, 0},
        {"bad/long-line-cut.fnt", true, 0, 0, 0},
        {"bad/no-linefeed.fnt", true, 0, 0, 0},
        {"bad/no-letters.fnt", true, 0, 0, 18},
        {"bad/header-only.fnt", true, 0, 0, 0},
        // Reading stops at the block that claims more than the file holds.
        {"bad/chars-lie.fnt", true, 0, 0, 18},
        {"bad/kerning-lie.fnt", true, 5, 0, 18},
        {"bad/short-info.fnt", true, 5, 3, 18},
        {"bad/short-common.fnt", true, 5, 3, 0},
        {"bad/odd-records.fnt", true, 5, 3, 18},
        {"bad/page-no-zero.fnt", true, 5, 3, 18},
        {"bad/unquoted-page.fnt", true, 5, 3, 18},
        {"bad/huge-values.fnt", true, 6, 4, 18},
        {"bad/wide-id.fnt", true, 6, 3, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontConfiguration* configuration = BMFontConfiguration::create(kFonts + c.name);
        ASSERT_EQ(c.made, configuration != nullptr);
        if (!configuration)
            continue;
        EXPECT_EQ(c.letters, configuration->getCharacterSet()->size());
        // The set of characters and the dictionary are two stores of the same letters and must
        // agree even after a reading that broke off.
        EXPECT_EQ(c.letters, letterOrder(*configuration).size());
        EXPECT_EQ(c.pairs, configuration->getKerningPairCount());
        EXPECT_EQ(c.lineHeight, configuration->getCommonHeight());
    }

    // Only the padding is lost when the info block is too short for it. The table above expects
    // this file's letters, pairs and line height to be read as usual.
    BMFontConfiguration* shortInfo = BMFontConfiguration::create(kFonts + "bad/short-info.fnt");
    EXPECT_EQ(0, shortInfo->getPadding().top);
    EXPECT_EQ(0, shortInfo->getPadding().left);
    // The folder and the name are joined as they are, so the ".." stays in the path.
    EXPECT_EQ(kFonts + "bad/../basic.png",
              BMFontConfiguration::create(kFonts + "bad/page-no-zero.fnt")->getAtlasName());
    // An unterminated name is no name: the page stays unset.
    EXPECT_EQ("", BMFontConfiguration::create(kFonts + "bad/unquoted-page.fnt")->getAtlasName());

    // Values past their fields are narrowed, never read past the line.
    BMFontConfiguration* huge = BMFontConfiguration::create(kFonts + "bad/huge-values.fnt");
    // The id in the file is too large for 32 bits and ends up at the largest value, so the letter
    // is found there.
    const _BMFontDef* saturated = huge->getFontDef(0xFFFFFFFFu);
    ASSERT_NE(nullptr, saturated);
    // The offset is kept in 16 bits, where 70000 wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(static_cast<int16_t>(70000), saturated->xOffset);
    EXPECT_EQ(3.0f, saturated->rect.size.width);
}

TEST_F(BMFontConfigurationTest, TruncatedAtEveryByteReadsOnlyWhatIsComplete)
{
    // Binary: a block counts once all of it is present.
    const std::vector<unsigned char> binary = bmFontConfigurationReadFile(kFonts + "basic-binary.fnt");
    // Stops here if the file could not be read, as the helper gives an empty vector then and the
    // loops below would check nothing.
    ASSERT_GT(binary.size(), 100u);
    size_t charsEnd = 0;
    // Walks the blocks the way the reader has to: after a header of 4 bytes, each block has one
    // byte for its type, four for its size with the lowest first, and then the content.
    for (size_t offset = 4; offset + 5 <= binary.size();) {
        const uint32_t size = binary[offset + 1] | (binary[offset + 2] << 8) | (binary[offset + 3] << 16)
            | (static_cast<uint32_t>(binary[offset + 4]) << 24);
        // The offset moves to the end of the block first, so the next line goes back by 5 + size
        // to reach the type byte. If the letters are block type 4, charsEnd is then the first
        // length that contains them whole.
        offset += 5 + size;
        if (binary[offset - 5 - size] == 4)
            charsEnd = offset;
    }
    ASSERT_GT(charsEnd, 0u);
    // The full length is left out on purpose. The pairs come last in the file, so at any shorter
    // length their block is cut and the count stays 0.
    for (size_t length = 0; length < binary.size(); ++length) {
        SCOPED_TRACE(length);
        BMFontConfiguration* configuration = nullptr;
        Ref* owner = parse(std::vector<unsigned char>(binary.begin(), binary.begin() + length), &configuration);
        // Nothing at all is an error, while a single byte already gives an empty configuration.
        if (length == 0) {
            EXPECT_EQ(nullptr, configuration);
            continue;
        }
        ASSERT_NE(nullptr, configuration);
        // The letters come all together or not at all: no length may give one to four of them.
        EXPECT_EQ(length >= charsEnd ? 5u : 0u, configuration->getCharacterSet()->size());
        EXPECT_EQ(0u, configuration->getKerningPairCount());
        owner->release();
    }

    // Text: a line counts once its line feed is present.
    const std::vector<unsigned char> text = bmFontConfigurationReadFile(kFonts + "basic.fnt");
    // Starts at 1 because empty input is refused, and includes the full length this time.
    for (size_t length = 1; length <= text.size(); ++length) {
        SCOPED_TRACE(length);
        size_t letters = 0;
        size_t lineStart = 0;
        // Works out the expected number independently of the reader by counting finished lines.
        // The space in "char " keeps the line that begins with "chars" from being counted as a
        // letter.
        for (size_t i = 0; i < length; ++i) {
            if (text[i] != '\n')
                continue;
            if (text.size() > lineStart + 5 && std::string(text.begin() + lineStart, text.begin() + lineStart + 5) == "char ")
                ++letters;
            lineStart = i + 1;
        }
        BMFontConfiguration* configuration = nullptr;
        Ref* owner = parse(std::vector<unsigned char>(text.begin(), text.begin() + length), &configuration);
        ASSERT_NE(nullptr, configuration);
        EXPECT_EQ(letters, configuration->getCharacterSet()->size());
        owner->release();
    }
}

TEST_F(BMFontConfigurationTest, TheCacheSharesOneConfigurationPerFileName)
{
    const std::string path = kFonts + "basic.fnt";
    BMFontConfiguration* first = FNTConfigLoadFile(path);
    ASSERT_NE(nullptr, first);
    // The same pointer, not just equal content: the second request must not parse the file again.
    EXPECT_EQ(first, FNTConfigLoadFile(path));
    // Not keyed by the resolved path: another name of the file parses again.
    BMFontConfiguration* other = FNTConfigLoadFile(kFonts + "./basic.fnt");
    ASSERT_NE(nullptr, other);
    EXPECT_NE(first, other);
    // Failures are not cached.
    EXPECT_EQ(nullptr, FNTConfigLoadFile(kFonts + "bad/long-line.fnt"));
    // Asked twice because the first failure might have left an entry behind that the second
    // request would be given.
    EXPECT_EQ(nullptr, FNTConfigLoadFile(kFonts + "bad/long-line.fnt"));

    // A holder keeps its configuration through a purge; the next request parses anew.
    first->retain();
    // Clears the references waiting in the pool, and the purge then drops the one held by the
    // cache. The count of 1 below is the test's own.
    PoolManager::getInstance()->getCurrentPool()->clear();
    FontFNT::purgeCachedData();
    EXPECT_EQ(1u, first->getReferenceCount());
    // The content is still readable after the purge, so the cache did not tear down what it
    // shared.
    EXPECT_EQ(18, first->getCommonHeight());
    BMFontConfiguration* again = FNTConfigLoadFile(path);
    EXPECT_NE(nullptr, again);
    // Gives back the reference taken by retain; first must not be used after this.
    first->release();
}

} // namespace
