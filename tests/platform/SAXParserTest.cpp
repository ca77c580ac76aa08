/*
 * Feeds XML text and files to SAXParser and compares the callbacks it makes with an expected list.
 * A recorder set as the delegator turns every start, end and text call into one string, so order,
 * attributes and text lengths are all checked by comparing two vectors. The delegator has to be
 * set before parse, and the recorder has to outlive that call. The last test reads from disk and
 * changes the search paths of the shared FileUtils, which it puts back afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kite/platform/FileUtils.h"
#include "kite/platform/SAXParser.h"

using kite::SAXDelegator;
using kite::SAXParser;

namespace {

// Writes every call down as one line, and checks the context of each.
class SAXParserRecorder : public SAXDelegator
{
public:
    // The parser is kept only for its address, which checkContext compares with ctx; it is not
    // called through this pointer.
    explicit SAXParserRecorder(const SAXParser* parser)
        : _parser(parser)
    {}

    void startElement(void* ctx, const char* name, const char** atts) override
    {
        checkContext(ctx);
        std::string line = std::string("start ") + name;
        // Names and values alternate in one flat array that ends with a null pointer, so
        // version="1.0" adds " version 1.0" to the line.
        for (const char** a = atts; *a; ++a)
            line += std::string(" ") + *a;
        calls.push_back(line);
    }
    void endElement(void* ctx, const char* name) override
    {
        checkContext(ctx);
        calls.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override
    {
        checkContext(ctx);
        // The text is cut by len rather than by a terminator. The bar and the length after it make
        // trailing spaces and the byte count visible in a failure.
        calls.push_back("text " + std::string(s, static_cast<size_t>(len)) + "|" + std::to_string(len));
    }

    std::vector<std::string> calls;
    bool wrongContext = false;

private:
    void checkContext(void* ctx)
    {
        // The flag is set once and not cleared, so one check after the parse covers all the
        // callbacks.
        if (ctx != _parser)
            wrongContext = true;
    }
    const SAXParser* _parser;
};

struct ParseResult
{
    bool ok;
    std::vector<std::string> calls;
};

// Builds a new parser and recorder for each document and returns copies, because both are gone
// when the function ends. EXPECT is used since the ASSERT macros cannot be used in a function that
// returns a value.
ParseResult parseText(const std::string& xml)
{
    SAXParser parser;
    SAXParserRecorder recorder(&parser);
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    bool ok = parser.parse(xml.data(), xml.size());
    EXPECT_FALSE(recorder.wrongContext);
    return {ok, recorder.calls};
}

using SAXParserCalls = std::vector<std::string>;

void saxParserWriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

} // namespace

TEST(SAXParserTest, ReportsElementsTextAndAttributesInDocumentOrder)
{
    struct Case
    {
        const char* xml;
        SAXParserCalls calls;
    } cases[] = {
        {"<root><child/>hello</root>", {"start root", "start child", "end child", "text hello|5", "end root"}},
        {"<map version=\"1.0\" orientation=\"ortho\"><layer/></map>",
         {"start map version 1.0 orientation ortho", "start layer", "end layer", "end map"}},
        // Entities are replaced and the length counts the replaced text.
        {"<t>a &amp; b &lt;&#x41;</t>", {"start t", "text a & b <A|8", "end t"}},
        {"<t a=\"x&amp;y\"/>", {"start t a x&y", "end t"}},
        {"<t><![CDATA[<raw> & ]]></t>", {"start t", "text <raw> & |8", "end t"}},
        // Declarations, comments and unknown constructs report nothing.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- note --><!DOCTYPE r><r><!-- in --></r>",
         {"start r", "end r"}},
        // Whitespace inside a text is kept as it is.
        {"<t>  two  words </t>", {"start t", "text   two  words |13", "end t"}},
        {"<a><b><c>x</c></b><d/></a>",
         {"start a", "start b", "start c", "text x|1", "end c", "end b", "start d", "end d", "end a"}},
        // Multi-byte UTF-8: the length is in bytes.
        {"<t>\xC3\xA9t\xC3\xA9</t>", {"start t", "text \xC3\xA9t\xC3\xA9|5", "end t"}},
    };
    // A run of text with entities is expected as a single call: "a &amp; b &lt;&#x41;" becomes "a
    // & b <A", which is 8 bytes. A self-closing element still reports both its start and its end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        ParseResult run = parseText(c.xml);
        EXPECT_TRUE(run.ok);
        EXPECT_EQ(run.calls, c.calls);
    }
}

TEST(SAXParserTest, AttributeArrayHoldsOnlyTheTerminatorWhenThereAreNone)
{
    struct Probe : SAXDelegator
    {
        void startElement(void*, const char*, const char** atts) override
        {
            // The array is examined inside the callback. If startElement is not called at all, the
            // flag stays false and the test fails as well.
            firstIsNull = atts != nullptr && atts[0] == nullptr;
        }
        void endElement(void*, const char*) override {}
        void textHandler(void*, const char*, int) override {}
        bool firstIsNull = false;
    } probe;
    SAXParser parser;
    parser.setDelegator(&probe);
    const char xml[] = "<empty/>";
    EXPECT_TRUE(parser.parse(xml, sizeof xml - 1));
    EXPECT_TRUE(probe.firstIsNull);
}

TEST(SAXParserTest, LengthBoundsTheInput)
{
    // Only the first element lies inside the given length; no terminator is
    // needed after it.
    const std::string xml = "<a>kept</a><b>ignored</b>";
    // "<a>kept</a>" is 3 + 4 + 4 = 11 bytes, so the cut falls exactly after the first element.
    ParseResult run = parseText(xml.substr(0, 11));
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.calls, (SAXParserCalls {"start a", "text kept|4", "end a"}));

    SAXParser parser;
    SAXParserRecorder recorder(&parser);
    parser.setDelegator(&recorder);
    // A std::string has a terminator after its data, so this case uses a plain array to have none.
    const char unterminated[] = {'<', 'x', '/', '>'};
    EXPECT_TRUE(parser.parse(unterminated, sizeof unterminated));
    EXPECT_EQ(recorder.calls, (SAXParserCalls {"start x", "end x"}));
}

TEST(SAXParserTest, MalformedOrEmptyDocumentFailsWithoutAnyCall)
{
    // Some of these break only near the end, such as "<root><child>text</root>". Since no call may
    // come even for the valid beginning, the whole document has to be checked before the first
    // event is delivered.
    const char* cases[] = {
        "",
        "   ",
        "<root><child>text</root>",
        "<root>",
        "<root a=\"1\" a=\"2\"/>",
        "<a/><b/>junk<",
        "just text",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        ParseResult run = parseText(xml);
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(run.calls.empty());
    }

    SAXParser parser;
    SAXParserRecorder recorder(&parser);
    parser.setDelegator(&recorder);
    EXPECT_FALSE(parser.parse(nullptr, 10));
}

TEST(SAXParserTest, ParserIsReusableAcrossDocuments)
{
    SAXParser parser;
    SAXParserRecorder recorder(&parser);
    parser.setDelegator(&recorder);
    // The recorder is not cleared between the parses, so the final list also shows that the failed
    // document added nothing.
    const std::string bad = "<a><b></a>";
    const std::string good = "<c/>";
    EXPECT_FALSE(parser.parse(bad.data(), bad.size()));
    EXPECT_TRUE(parser.parse(good.data(), good.size()));
    EXPECT_TRUE(parser.parse(good.data(), good.size()));
    EXPECT_EQ(recorder.calls, (SAXParserCalls {"start c", "end c", "start c", "end c"}));
}

TEST(SAXParserTest, ParsesFilesFoundThroughTheSearchPaths)
{
    kite::FileUtils* fileUtils = kite::FileUtils::getInstance();
    ASSERT_NE(fileUtils, nullptr);
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char dirTemplate[] = "/tmp/kite-sax-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    saxParserWriteFile(dir + "/map.tmx",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a small map -->\n"
                       "<map version=\"1.0\" tilewidth=\"32\">\n  <layer name=\"ground\">a&amp;b</layer>\n</map>\n");
    saxParserWriteFile(dir + "/empty.xml", "");
    // The search paths belong to the shared instance, so they are saved here and restored at the
    // end for later tests.
    const std::vector<std::string> savedPaths = fileUtils->getSearchPaths();
    fileUtils->setSearchPaths({dir});

    SAXParser parser;
    SAXParserRecorder recorder(&parser);
    parser.setDelegator(&recorder);
    // The std::string argument selects the overload that takes a file name. The line breaks and
    // indentation between the elements of the file produce no text calls.
    EXPECT_TRUE(parser.parse(std::string("map.tmx")));
    EXPECT_EQ(recorder.calls, (SAXParserCalls {"start map version 1.0 tilewidth 32", "start layer name ground", "text a&b|3", "end layer", "end map"}));

    recorder.calls.clear();
    EXPECT_FALSE(parser.parse(std::string("no_such_map.tmx")));
    EXPECT_FALSE(parser.parse(std::string("empty.xml")));
    EXPECT_FALSE(parser.parse(std::string("")));
    EXPECT_TRUE(recorder.calls.empty());

    fileUtils->setSearchPaths(savedPaths);
    // rmdir removes only an empty directory, so both files go first.
    unlink((dir + "/map.tmx").c_str());
    unlink((dir + "/empty.xml").c_str());
    rmdir(dir.c_str());
}
