/*
 * Exercises property-list reading and writing through FileUtilsLinux, in both XML and binary form.
 * Inputs come from data files, wrapped XML fragments and binary files assembled byte by byte, and
 * results are checked as Value trees. The fixture gives each test its own temporary folder and
 * routes log output into a shared list, which is as much a result as the returned map: silently
 * ignored input must leave it empty, while malformed input must add exactly one line. A loop that
 * checks this count therefore clears the list before each read.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "kite/base/Log.h"
#include "kite/platform/linux/FileUtilsLinux.h"
#include "kite/platform/linux/PropertyList.h"

using kite::FileUtilsLinux;
using kite::Value;
using kite::ValueMap;
using kite::ValueMapIntKey;
using kite::ValueVector;

namespace {

// Shared by the log sink and the tests. It sits at file scope because recordLog is a plain
// function that receives only the text.
std::vector<std::string> s_logLines;

void recordLog(const char* text)
{
    // Stores a copy of the text, so the line stays readable after the logger's buffer is gone.
    s_logLines.emplace_back(text);
}

// Callback for nftw. It passes on the result of remove(), and a non-zero result stops the walk.
int plistRemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

std::string plistDataPath(const std::string& name)
{
    return std::string(KITE_TEST_DATA_DIR) + "/platform/" + name;
}

// Reads the bytes unchanged in binary mode. A file that can't be opened gives an empty string
// rather than an error, so callers that depend on the content must check it.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Lists a folder without "." and "..", or gives an empty list if it can't be opened. readdir()
// promises no order, so comparing the result with a fixed list works only for a single entry.
std::vector<std::string> plistFolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Puts the body in as it stands, without escaping, so that broken fragments reach the parser
// unchanged.
std::string wrapXml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Assembles "bplist00" files from encoded objects, with one-byte object
// references and two-byte offsets.
class BplistBuilder
{
public:
    // Encodes the marker that starts strings, data, arrays and dictionaries: kind in the high four
    // bits, count in the low four. From 15 up the low bits are 0xF and a two-byte integer object
    // (0x11) holds the count, so n must stay below 65536. For example, 20 ASCII characters start
    // with 5F 11 00 14.
    static std::string count(uint8_t kind, size_t n)
    {
        std::string s;
        if (n < 15) {
            s += static_cast<char>((kind << 4) | n);
        } else {
            s += static_cast<char>((kind << 4) | 0xF);
            s += static_cast<char>(0x11);
            s += static_cast<char>(n >> 8);
            s += static_cast<char>(n & 0xFF);
        }
        return s;
    }
    static std::string ascii(const std::string& text) { return count(0x5, text.size()) + text; }
    // The count is in 16-bit units, not bytes or characters. The four units of é, ✓ and one emoji
    // give marker 0x64 and eight bytes, high byte first.
    static std::string utf16(const std::u16string& text)
    {
        std::string s = count(0x6, text.size());
        for (char16_t c : text) {
            s += static_cast<char>(c >> 8);
            s += static_cast<char>(c & 0xFF);
        }
        return s;
    }
    // Writes 2^log2Bytes bytes, highest first, after a marker that holds the exponent:
    // integer(40000, 1) gives 11 9C 40.
    static std::string integer(uint64_t v, int log2Bytes)
    {
        std::string s(1, static_cast<char>(0x10 | log2Bytes));
        int n = 1 << log2Bytes;
        // With 16 bytes the upper eight are written as zero, because shifting a 64-bit value by 64
        // or more is undefined.
        for (int i = n - 1; i >= 0; --i)
            s += static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
        return s;
    }
    // Writes any marker followed by the low n bytes of v, with n at most 8. The two are not
    // checked against each other, which lets tests build objects whose marker promises another
    // size.
    static std::string bits(uint8_t marker, uint64_t v, int n)
    {
        std::string s(1, static_cast<char>(marker));
        for (int i = n - 1; i >= 0; --i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    }
    static std::string real32(float f)
    {
        // memcpy takes the bit pattern of the float without breaking aliasing rules; 0.25f becomes
        // 22 3E 80 00 00.
        uint32_t b;
        memcpy(&b, &f, 4);
        return bits(0x22, b, 4);
    }
    static std::string real64(double d)
    {
        uint64_t b;
        memcpy(&b, &d, 8);
        return bits(0x23, b, 8);
    }
    static std::string boolean(bool v) { return std::string(1, static_cast<char>(v ? 0x09 : 0x08)); }
    static std::string date(double secondsSince2001)
    {
        std::string s = real64(secondsSince2001);
        // A date has the same eight-byte payload as a double, so only the marker is replaced.
        s[0] = 0x33;
        return s;
    }
    static std::string data(const std::string& bytes) { return count(0x4, bytes.size()) + bytes; }
    static std::string array(const std::vector<uint8_t>& refs)
    {
        return count(0xA, refs.size()) + std::string(refs.begin(), refs.end());
    }
    // The count is the number of pairs, and all key references come before all value references:
    // dict({1, 2}, {3, 4}) gives D2 01 02 03 04. Both lists must have the same length.
    static std::string dict(const std::vector<uint8_t>& keys, const std::vector<uint8_t>& values)
    {
        return count(0xD, keys.size()) + std::string(keys.begin(), keys.end()) + std::string(values.begin(), values.end());
    }

    // Returns the index by which other objects refer to this one. References are one byte wide, so
    // a builder can hold at most 256 objects.
    uint8_t add(const std::string& object)
    {
        _objects.push_back(object);
        return static_cast<uint8_t>(_objects.size() - 1);
    }
    // Replaces an object that was already added, so that a root can take its index first and get
    // its references later. The index must come from add().
    void set(uint8_t index, const std::string& object) { _objects[index] = object; }

    // Lays out the header, the objects in index order, the offset table and a 32-byte trailer.
    // Offsets are counted from the start of the file and stored in two bytes, so objects must
    // start below 65536.
    std::string build(uint64_t top = 0) const
    {
        std::string file = "bplist00";
        std::vector<size_t> offsets;
        for (const auto& o : _objects) {
            offsets.push_back(file.size());
            file += o;
        }
        // Taken before the table is appended, while the file size is still the position where the
        // table begins.
        uint64_t tableOffset = file.size();
        for (size_t off : offsets) {
            file += static_cast<char>(off >> 8);
            file += static_cast<char>(off & 0xFF);
        }
        // Six zero bytes, two size bytes and three 8-byte fields make up the 32 bytes.
        // setTrailerField and the size mutations below count back from the end of the file and
        // rely on this layout.
        std::string trailer(6, '\0');
        trailer += static_cast<char>(2); // offset size
        trailer += static_cast<char>(1); // reference size
        auto be64 = [&trailer](uint64_t v) {
            for (int i = 7; i >= 0; --i)
                trailer += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        be64(_objects.size());
        be64(top);
        be64(tableOffset);
        return file + trailer;
    }

private:
    std::vector<std::string> _objects;
};

// Overwrites the big-endian 64-bit trailer field at index 0 (object count),
// 1 (top object) or 2 (offset table).
void setTrailerField(std::string& file, int index, uint64_t v)
{
    // The three fields fill the last 24 bytes, so index 0 starts 24 bytes before the end and index
    // 2 starts 8 bytes before it.
    size_t pos = file.size() - 24 + 8 * index;
    for (int i = 7; i >= 0; --i)
        file[pos + 7 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Gives each test an empty folder of its own and an empty log list, and removes both the folder
// and the log sink afterwards.
class PlistTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so it needs a string it can modify.
        std::string tmpl = testing::TempDir() + "kite-plist-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        _dir = tmpl + "/";
        s_logLines.clear();
        kite::setLogConsoleSink(&recordLog);
    }

    void TearDown() override
    {
        kite::setLogConsoleSink(nullptr);
        // FTW_DEPTH visits a folder's contents before the folder itself, as remove() can delete
        // only empty folders. FTW_PHYS keeps the walk from following symbolic links out of the
        // temporary folder.
        nftw(_dir.c_str(), plistRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // Passes the length explicitly, so zero bytes inside binary files or damaged text don't end
    // the input early.
    ValueMap fromData(const std::string& bytes)
    {
        return _fu.getValueMapFromData(bytes.data(), static_cast<int>(bytes.size()));
    }

    // Every call writes the same file, so a second round trip in one test replaces the first. The
    // write is checked with EXPECT because ASSERT can't be used in a function that returns a
    // value.
    ValueMap roundTrip(const ValueMap& map)
    {
        const std::string path = _dir + "round.plist";
        EXPECT_TRUE(_fu.writeToFile(map, path));
        return _fu.getValueMapFromFile(path);
    }

    FileUtilsLinux _fu;
    std::string _dir;
};

TEST_F(PlistTest, XmlElementsBecomeValuesByKind)
{
    ValueMap map = _fu.getValueMapFromFile(plistDataPath("kinds.plist"));
    ASSERT_FALSE(map.empty());

    struct Case
    {
        const char* key;
        Value::Type type;
    };
    const Case kinds[] = {
        {"name", Value::Type::STRING},
        {"count", Value::Type::INTEGER},
        {"negative", Value::Type::INTEGER},
        {"hex", Value::Type::INTEGER},
        {"wide", Value::Type::INTEGER},
        {"half", Value::Type::DOUBLE},
        {"yes", Value::Type::BOOLEAN},
        {"no", Value::Type::BOOLEAN},
        {"nested", Value::Type::MAP},
        {"list", Value::Type::VECTOR},
        {"empty", Value::Type::STRING},
        {"spaces", Value::Type::STRING},
        {"infinite", Value::Type::DOUBLE},
    };
    for (const auto& c : kinds) {
        // Stops the test when a key is missing, since at() would throw on the next line.
        ASSERT_EQ(map.count(c.key), 1u) << c.key;
        EXPECT_EQ(map.at(c.key).getType(), c.type) << c.key;
    }
    // Dates and data make no entry.
    EXPECT_EQ(map.count("when"), 0u);
    EXPECT_EQ(map.count("blob"), 0u);
    // The table has 13 rows, so an exact size also rules out entries that the table doesn't name.
    EXPECT_EQ(map.size(), sizeof kinds / sizeof kinds[0]);

    EXPECT_EQ(map.at("name").asString(), "Kite & <friends> \xC3\xA9");
    EXPECT_EQ(map.at("count").asInt(), 7);
    EXPECT_EQ(map.at("negative").asInt(), -42);
    EXPECT_EQ(map.at("hex").asInt(), 255);
    // 4294967303 is 2^32 + 7: only the low 32 bits survive.
    EXPECT_EQ(map.at("wide").asInt(), 7);
    // 1.5 has an exact binary form, so comparing doubles for equality is sound here.
    EXPECT_EQ(map.at("half").asDouble(), 1.5);
    EXPECT_TRUE(map.at("yes").asBool());
    EXPECT_FALSE(map.at("no").asBool());
    EXPECT_EQ(map.at("empty").asString(), "");
    EXPECT_EQ(map.at("spaces").asString(), "  two words  ");
    EXPECT_TRUE(std::isinf(map.at("infinite").asDouble()));

    const ValueMap& nested = map.at("nested").asValueMap();
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested.at("inner").asString(), "deep");

    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u); // the date in the middle is left out
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asString(), "two");
    EXPECT_EQ(list[2].getType(), Value::Type::VECTOR);
    // Leaving out dates and data is normal behaviour and must not be logged.
    EXPECT_TRUE(s_logLines.empty());
}

TEST_F(PlistTest, RootKindDecidesWhatEachReaderAccepts)
{
    const std::string arrayFile = _dir + "array.plist";
    const std::string dictFile = _dir + "dict.plist";
    writeText(arrayFile, wrapXml("<array><integer>1</integer><string>b</string></array>"));
    writeText(dictFile, wrapXml("<dict><key>a</key><integer>1</integer></dict>"));

    // A well-formed file with the other kind of root gives an empty container. The two reads that
    // follow with the matching reader show that the files themselves are good.
    EXPECT_TRUE(_fu.getValueMapFromFile(arrayFile).empty());
    EXPECT_TRUE(_fu.getValueVectorFromFile(dictFile).empty());
    EXPECT_EQ(_fu.getValueMapFromFile(dictFile).size(), 1u);
    ValueVector list = _fu.getValueVectorFromFile(arrayFile);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].asString(), "b");

    EXPECT_TRUE(_fu.getValueMapFromFile(_dir + "missing.plist").empty());
    EXPECT_TRUE(_fu.getValueVectorFromFile("").empty());
    EXPECT_TRUE(fromData(readText(arrayFile)).empty());
    EXPECT_EQ(fromData(readText(dictFile)).size(), 1u);
    // A null pointer with a positive length and a negative length must both give an empty map.
    EXPECT_TRUE(_fu.getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(_fu.getValueMapFromData("<plist/>", -1).empty());
    // Wrong roots and missing files are no malformed input.
    EXPECT_TRUE(s_logLines.empty());
}

TEST_F(PlistTest, WriteAndReadBack)
{
    ValueMap inner {{"n", Value(3)}, {"list", Value(ValueVector {Value("x"), Value(ValueVector {Value(1), Value(2)})})}};
    ValueVector outer {Value(inner), Value("after"), Value(ValueMap {})};
    ValueMap map {
        {"string", Value("a & b < c > d \"quoted\" 'single'")},
        {"unicode", Value("\xE2\x9C\x93 \xF0\x9F\x99\x82")},
        {"crlf", Value("one\r\ntwo\rthree\tfour")},
        {"blank", Value("   ")},
        {"newline", Value("\n")},
        {"control", Value("bell\x07")},
        {"empty", Value("")},
        {"  key with spaces  ", Value(true)},
        {"no", Value(false)},
        {"min", Value(std::numeric_limits<int>::min())},
        {"max", Value(std::numeric_limits<int>::max())},
        {"float", Value(0.5f)},
        {"tenth", Value(0.1)},
        {"huge", Value(1e300)},
        {"inf", Value(-std::numeric_limits<double>::infinity())},
        {"outer", Value(outer)},
        {"emptylist", Value(ValueVector {})},
        // Kinds without an element are left out.
        {"byte", Value(static_cast<unsigned char>(9))},
        {"intkeys", Value(ValueMapIntKey {{1, Value("one")}})},
        {"none", Value()},
        {"badutf8", Value("\xC3\x28")},
        {"\xFF", Value("bad key")},
    };
    ValueMap back = roundTrip(map);
    // 22 entries go in and 17 come back. Three have kinds without an element; the other two are
    // not valid UTF-8, as 0xC3 must be followed by a continuation byte, which 0x28 is not, and
    // 0xFF never occurs in UTF-8.
    EXPECT_EQ(back.size(), map.size() - 5);
    for (const char* key : {"byte", "intkeys", "none", "badutf8", "\xFF"})
        EXPECT_EQ(back.count(key), 0u) << key;

    // These strings are the ones XML tends to alter: markup characters, carriage returns that
    // parsers normalise to line feeds, text of white space alone, and the control character 0x07,
    // which XML 1.0 does not allow.
    for (const char* key : {"string", "unicode", "crlf", "blank", "newline", "control", "empty"}) {
        ASSERT_EQ(back.count(key), 1u) << key;
        EXPECT_EQ(back.at(key).asString(), map.at(key).asString()) << key;
    }
    EXPECT_TRUE(back.at("  key with spaces  ").asBool());
    EXPECT_EQ(back.at("no").getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(back.at("min").asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(back.at("max").asInt(), std::numeric_limits<int>::max());
    // A FLOAT is written as a real and comes back as DOUBLE.
    EXPECT_EQ(back.at("float").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(back.at("float").asDouble(), 0.5);
    // 0.1 has no exact binary form, so equality holds only if enough digits are written to recover
    // the same double.
    EXPECT_EQ(back.at("tenth").asDouble(), 0.1);
    EXPECT_EQ(back.at("huge").asDouble(), 1e300);
    EXPECT_EQ(back.at("inf").asDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(back.at("emptylist").asValueVector().empty());

    // Nested lists inside maps inside lists keep their order.
    const ValueVector& outerBack = back.at("outer").asValueVector();
    ASSERT_EQ(outerBack.size(), 3u);
    EXPECT_EQ(outerBack[1].asString(), "after");
    EXPECT_EQ(outerBack[2].getType(), Value::Type::MAP);
    // These references point into the map held by back, which must stay alive and unchanged while
    // they are used.
    const ValueMap& innerBack = outerBack[0].asValueMap();
    EXPECT_EQ(innerBack.at("n").asInt(), 3);
    const ValueVector& listBack = innerBack.at("list").asValueVector();
    ASSERT_EQ(listBack.size(), 2u);
    EXPECT_EQ(listBack[0].asString(), "x");
    EXPECT_EQ(listBack[1].asValueVector()[0].asInt(), 1);
    EXPECT_EQ(listBack[1].asValueVector()[1].asInt(), 2);

    // A map of a BYTE, an INT_KEY_MAP and a STRING keeps the string alone.
    ValueMap mixed = roundTrip({{"b", Value(static_cast<unsigned char>(1))},
                                {"m", Value(ValueMapIntKey {{1, Value(2)}})},
                                {"s", Value("kept")}});
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed.at("s").asString(), "kept");
    EXPECT_TRUE(s_logLines.empty());
}

TEST_F(PlistTest, WrittenDocumentIsSortedXml)
{
    // The keys are given out of order, so the expected text shows that the writer sorts them. It
    // also fixes the short form of an empty dictionary and a real without trailing zeros.
    ValueMap map {{"b", Value(ValueVector {Value(1), Value(2.5)})}, {"a", Value("x")}, {"c", Value(ValueMap {})}};
    EXPECT_EQ(kite::PropertyList::toXml(map),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<string>x</string>\n"
              "\t<key>b</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t\t<real>2.5</real>\n"
              "\t</array>\n"
              "\t<key>c</key>\n"
              "\t<dict/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST_F(PlistTest, FailedWriteReportsFalseAndLeavesNoFiles)
{
    ValueMap map {{"k", Value("v")}};
    // Missing parent folders are not created by the write; it fails instead.
    EXPECT_FALSE(_fu.writeToFile(map, _dir + "no/such/folder/out.plist"));
    EXPECT_FALSE(_fu.writeToFile(map, ""));

    // A folder in the target's place stays, and no temporary file is left.
    const std::string folder = _dir + "taken.plist";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    writeText(folder + "/inside", "keep");
    EXPECT_FALSE(_fu.writeToFile(map, folder));
    EXPECT_EQ(readText(folder + "/inside"), "keep");
    EXPECT_EQ(plistFolderEntries(_dir), std::vector<std::string> {"taken.plist"});
    // One line for each failed write: the missing folder, the empty path and the target that is a
    // folder.
    EXPECT_EQ(s_logLines.size(), 3u);

    // Replacing an existing file leaves only the new file.
    const std::string target = _dir + "target.plist";
    writeText(target, "old");
    EXPECT_TRUE(_fu.writeToFile(map, target));
    EXPECT_EQ(_fu.getValueMapFromFile(target).at("k").asString(), "v");
    // Only taken.plist and target.plist may remain, so a leftover temporary file would raise the
    // count to three.
    EXPECT_EQ(plistFolderEntries(_dir).size(), 2u);
}

TEST_F(PlistTest, BinaryPlistFromHandBuiltBytes)
{
    using B = BplistBuilder;
    B b;
    const uint8_t rootIndex = b.add(""); // set once every reference is known
    // Each pair holds a key and an encoded object. The integers cover widths of 1, 2, 4, 8 and 16
    // bytes, and the 20-character string needs the long count form.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"ascii", B::ascii("kite")},
        {"utf16", B::utf16(u"\u00e9\u2713\U0001F642")},
        {"byte", B::integer(200, 0)},
        {"short", B::integer(40000, 1)},
        {"word", B::integer(0xFFFFFFFFu, 2)},
        {"negative", B::integer(static_cast<uint64_t>(-5), 3)},
        {"wide", B::integer((uint64_t(1) << 32) + 7, 3)},
        {"big", B::integer(9, 4)},
        {"float", B::real32(0.25f)},
        {"double", B::real64(1.5)},
        {"yes", B::boolean(true)},
        {"no", B::boolean(false)},
        {"when", B::date(1000.0)},
        {"blob", B::data("\x01\x02\x03")},
        {"long", B::ascii(std::string(20, 'L'))},
    };
    std::vector<uint8_t> keys, values;
    // Adds each key and its value as separate objects and keeps their indices in parallel lists,
    // which is the order that dict() needs.
    for (const auto& e : entries) {
        keys.push_back(b.add(B::ascii(e.first)));
        values.push_back(b.add(e.second));
    }
    // A list with a shared string, a date, an empty dictionary and a key
    // string used as a value too.
    const uint8_t shared = b.add(B::ascii("same"));
    const uint8_t when = b.add(B::date(0));
    const uint8_t emptyDict = b.add(B::dict({}, {}));
    keys.push_back(b.add(B::ascii("list")));
    // Five references, two of them to the same string and one to the key "ascii". The date is
    // dropped on reading, so four elements are expected.
    values.push_back(b.add(B::array({shared, when, emptyDict, shared, keys[0]})));
    // With the list there are 16 pairs, so the root also uses the long count form, DF 11 00 10.
    b.set(rootIndex, B::dict(keys, values));
    const std::string file = b.build(rootIndex);

    ValueMap map = fromData(file);
    EXPECT_TRUE(s_logLines.empty()) << (s_logLines.empty() ? "" : s_logLines[0]);
    // 15 entries minus the date and the data plus the list makes 14.
    EXPECT_EQ(map.size(), entries.size() - 2 + 1); // no date, no data; plus the list
    EXPECT_EQ(map.at("ascii").asString(), "kite");
    // The last four bytes are one character that was stored as a surrogate pair, so the reader
    // must join both units before it writes UTF-8.
    EXPECT_EQ(map.at("utf16").asString(), "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x99\x82");
    EXPECT_EQ(map.at("byte").asInt(), 200);
    EXPECT_EQ(map.at("short").asInt(), 40000);
    // The low 32 bits are kept and read as a signed int, so 0xFFFFFFFF becomes -1, and 2^32 + 7
    // below becomes 7.
    EXPECT_EQ(map.at("word").asInt(), -1);
    EXPECT_EQ(map.at("negative").asInt(), -5);
    EXPECT_EQ(map.at("wide").asInt(), 7);
    EXPECT_EQ(map.at("big").asInt(), 9);
    // A four-byte real keeps its kind here, whereas a real read from XML is a DOUBLE.
    EXPECT_EQ(map.at("float").getType(), Value::Type::FLOAT);
    EXPECT_EQ(map.at("float").asFloat(), 0.25f);
    EXPECT_EQ(map.at("double").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(map.at("double").asDouble(), 1.5);
    EXPECT_EQ(map.at("yes").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(map.at("yes").asBool());
    EXPECT_FALSE(map.at("no").asBool());
    EXPECT_EQ(map.count("when"), 0u);
    EXPECT_EQ(map.count("blob"), 0u);
    EXPECT_EQ(map.at("long").asString(), std::string(20, 'L'));
    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].asString(), "same");
    EXPECT_EQ(list[1].getType(), Value::Type::MAP);
    EXPECT_EQ(list[2].asString(), "same");
    EXPECT_EQ(list[3].asString(), "ascii");

    // The same file read from disk.
    const std::string path = _dir + "small.bplist";
    writeText(path, file);
    EXPECT_EQ(_fu.getValueMapFromFile(path).size(), map.size());

    // A binary array root reads as a vector.
    B arr;
    // The root comes first because build() takes object 0 as the top by default. It refers to
    // indices 1 and 2, which the next two calls fill.
    arr.add(B::array({1, 2}));
    arr.add(B::integer(1, 0));
    arr.add(B::ascii("two"));
    writeText(path, arr.build());
    ValueVector vec = _fu.getValueVectorFromFile(path);
    ASSERT_EQ(vec.size(), 2u);
    EXPECT_EQ(vec[1].asString(), "two");
}

// Both files were written by another property-list implementation from the
// same tree (a sprite-sheet-like dictionary, numbers, a date and data).
TEST_F(PlistTest, FilesFromAnotherWriterReadAlikeInBothForms)
{
    ValueMap xml = _fu.getValueMapFromFile(plistDataPath("python_xml.plist"));
    ValueMap binary = _fu.getValueMapFromFile(plistDataPath("python_binary.plist"));
    ASSERT_EQ(xml.size(), 5u); // the date and the data are left out
    // Compares the whole trees. The loop below also checks actual values, since two readers that
    // went wrong in the same way would still agree.
    EXPECT_TRUE(Value(xml) == Value(binary));

    for (const ValueMap* map : {&xml, &binary}) {
        const ValueMap& frames = map->at("frames").asValueMap();
        EXPECT_EQ(frames.at("b.png").asValueMap().at("frame").asString(), "{{16,0},{16,16}}");
        EXPECT_TRUE(frames.at("b.png").asValueMap().at("rotated").asBool());
        EXPECT_EQ(map->at("metadata").asValueMap().at("format").asInt(), 2);
        EXPECT_EQ(map->at("unicode").asString(), "caf\xC3\xA9 \xE2\x9C\x93");
        const ValueVector& numbers = map->at("numbers").asValueVector();
        ASSERT_EQ(numbers.size(), 7u);
        const int ints[] = {0, -1, 255, 65536, 3};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(numbers[i].getType(), Value::Type::INTEGER);
            EXPECT_EQ(numbers[i].asInt(), ints[i]);
        }
        EXPECT_EQ(numbers[5].getType(), Value::Type::DOUBLE);
        EXPECT_EQ(numbers[6].asDouble(), -2.25);
        EXPECT_TRUE(map->at("empty").asValueVector().empty());
        // The sum is zero only if both keys are absent.
        EXPECT_EQ(map->count("when") + map->count("blob"), 0u);
    }
    EXPECT_TRUE(s_logLines.empty());
}

TEST_F(PlistTest, MalformedXmlFailsCleanly)
{
    const std::string good = readText(plistDataPath("kinds.plist"));
    ASSERT_FALSE(fromData(good).empty());

    // Every cut before the closing tag is complete fails.
    const size_t end = good.find("</plist>") + strlen("</plist>");
    // end lies just past the closing tag, so white space after it is never part of a cut. Each cut
    // must return nothing and log once.
    for (size_t len = 1; len < end; ++len) {
        s_logLines.clear();
        EXPECT_TRUE(fromData(good.substr(0, len)).empty()) << "cut at " << len;
        EXPECT_EQ(s_logLines.size(), 1u) << "cut at " << len;
    }

    // Some damaged texts are still valid, so the result is ignored. The loop only demands that the
    // reader gets through each one.
    for (size_t pos = 0; pos < good.size(); ++pos) {
        for (char v : {'<', '>', '/', '\0'}) {
            std::string damaged = good;
            damaged[pos] = v;
            fromData(damaged);
        }
    }

    // Builds 150 nested arrays, which the document list below wraps in one more.
    std::string deep;
    for (int i = 0; i < 150; ++i)
        deep += "<array>";
    for (int i = 0; i < 150; ++i)
        deep += "</array>";

    const char* const bodies[] = {
        "<dict><key>a</key></dict>", // key without a value
        "<dict><string>x</string></dict>", // value without a key
        "<dict><key>a</key><string>x</dict></string>", // wrong nesting
        "<dict><key>a</key><foo/></dict>", // unknown element
        "<dict>junk<key>a</key><true/></dict>", // text in a container
        "<dict><key>a<b/></key><true/></dict>", // element inside a key
        "<dict><key>a</key><string>x<i/>y</string></dict>", // element inside a string
        "<dict><key>a</key><integer>12x</integer></dict>", // bad number
        "<dict><key>a</key><integer></integer></dict>", // empty number
        "<dict><key>a</key><integer>99999999999999999999</integer></dict>", // beyond 64 bits
        "<dict><key>a</key><real>abc</real></dict>",
        "<dict/><dict/>", // two objects
        "", // no object
        "text",
    };
    for (const char* body : bodies) {
        s_logLines.clear();
        EXPECT_TRUE(fromData(wrapXml(body)).empty()) << body;
        // An empty map alone proves little, because a wrong root also gives one without a message.
        // The log line shows that the text was refused as malformed.
        ASSERT_EQ(s_logLines.size(), 1u) << body;
        EXPECT_NE(s_logLines[0].find("Malformed property list"), std::string::npos);
    }
    static const char nulInside[] = "<plist><dict><key>a</key><string>x\0</string></dict></plist>";
    const std::string documents[] = {
        wrapXml("<array>" + deep + "</array>"),
        "<plist><dict/></plist><plist><dict/></plist>",
        "not xml at all",
        std::string(nulInside, sizeof nulInside - 1),
    };
    for (const auto& doc : documents) {
        s_logLines.clear();
        EXPECT_TRUE(fromData(doc).empty()) << doc;
        EXPECT_EQ(s_logLines.size(), 1u) << doc;
    }

    // A file names itself in the log line.
    const std::string path = _dir + "broken.plist";
    writeText(path, wrapXml("<dict><key>a</key>"));
    s_logLines.clear();
    EXPECT_TRUE(_fu.getValueMapFromFile(path).empty());
    ASSERT_EQ(s_logLines.size(), 1u);
    EXPECT_NE(s_logLines[0].find(path), std::string::npos);
}

TEST_F(PlistTest, MalformedBinaryFailsCleanly)
{
    using B = BplistBuilder;
    B good;
    // Object 0 maps "key" to an array of "leaf" and 2.0, and "k2" to 12345, so every object is
    // reachable from the root.
    good.add(B::dict({1, 2}, {3, 4}));
    good.add(B::ascii("key"));
    good.add(B::utf16(u"k2"));
    good.add(B::array({5, 6}));
    good.add(B::integer(12345, 1));
    good.add(B::ascii("leaf"));
    good.add(B::real64(2.0));
    const std::string file = good.build();
    ASSERT_EQ(fromData(file).size(), 2u);

    for (size_t len = 1; len < file.size(); ++len) {
        s_logLines.clear();
        EXPECT_TRUE(fromData(file.substr(0, len)).empty()) << "cut at " << len;
        EXPECT_EQ(s_logLines.size(), 1u) << "cut at " << len;
    }

    // Any single damaged byte reads either as some tree or as a failure,
    // within the bytes given (the sanitizers watch).
    for (size_t pos = 0; pos < file.size(); ++pos) {
        for (char v : {'\x00', '\x0F', '\x7F', '\x80', '\xFF'}) {
            std::string damaged = file;
            damaged[pos] = v;
            fromData(damaged);
        }
    }

    std::vector<std::pair<const char*, std::string>> cases;
    // Applies a change to a copy of the good file, so each case carries a single fault.
    auto mutated = [&file](auto change) {
        std::string f = file;
        change(f);
        return f;
    };
    // Steps back over the 32-byte trailer and seven two-byte offsets. The file is 88 bytes long
    // and its table starts at 42, where the first entry is the root's offset, 8. Changing that
    // entry's low byte to 0x7F points past the file, and 0x02 points into the header.
    const size_t tableOffset = file.size() - 32 - 2 * 7;
    cases.push_back({"offset past the objects", mutated([&](std::string& f) { f[tableOffset + 1] = 0x7F; })});
    cases.push_back({"offset into the header", mutated([&](std::string& f) { f[tableOffset + 1] = 0x02; })});
    cases.push_back({"offset table past the end", mutated([](std::string& f) { setTrailerField(f, 2, 1u << 30); })});
    cases.push_back({"offset table in the header", mutated([](std::string& f) { setTrailerField(f, 2, 3); })});
    cases.push_back({"object count too large", mutated([](std::string& f) { setTrailerField(f, 0, 1ull << 40); })});
    cases.push_back({"no objects", mutated([](std::string& f) { setTrailerField(f, 0, 0); })});
    // Seven objects have indices 0 to 6, so 7 is the first invalid one.
    cases.push_back({"top object out of range", mutated([](std::string& f) { setTrailerField(f, 1, 7); })});
    // The byte just before the three 8-byte fields is the reference size, and the one before that
    // is the offset size.
    cases.push_back({"reference size 0", mutated([](std::string& f) { f[f.size() - 25] = 0; })});
    cases.push_back({"offset size 9", mutated([](std::string& f) { f[f.size() - 26] = 9; })});
    cases.push_back({"header version", mutated([](std::string& f) { f[7] = '1'; })});

    // Builds a file whose root is the first object given; references in the cases below count from
    // it.
    auto single = [](std::vector<std::string> objects) {
        B b;
        for (const auto& o : objects)
            b.add(o);
        return b.build();
    };
    cases.push_back({"reference out of range", single({B::array({0x40})})});
    cases.push_back({"array holding itself", single({B::array({0})})});
    // The dictionary's value is object 2, an array that leads back to the dictionary, so a check
    // for direct self-reference would miss it.
    cases.push_back({"indirect cycle", single({B::dict({1}, {2}), B::ascii("k"), B::array({0})})});
    cases.push_back({"key that is no string", single({B::dict({1}, {1}), B::integer(1, 0)})});
    // The count is an eight-byte integer with the largest signed 64-bit value, which tests that
    // bounds checks don't overflow. The length 10 is passed so that the bytes are taken as
    // counted.
    cases.push_back({"string longer than the data", single({std::string("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)})});
    cases.push_back({"array longer than the data", single({std::string("\xAF\x12\x7F\xFF\xFF\xFF", 6)})});
    cases.push_back({"dict longer than the data", single({std::string("\xDF\x10\xF0", 3)})});
    cases.push_back({"count marker not an integer", single({std::string("\x5F\x23\x00", 3)})});
    cases.push_back({"unknown marker", single({std::string("\x70", 1)})});
    cases.push_back({"real of 2 bytes", single({B::bits(0x21, 0, 2)})});
    // The low four bits of the marker are an exponent: 0x15 announces 2^5 = 32 bytes, and 0x14 in
    // the next case 16, while only 8 are supplied.
    cases.push_back({"integer of 32 bytes", single({B::bits(0x15, 0, 8)})});
    cases.push_back({"cut 16-byte integer", single({B::bits(0x14, 0, 8)})});
    cases.push_back({"non-ASCII ASCII string", single({B::ascii("\xC3\xA9")})});
    cases.push_back({"unpaired surrogate", single({B::utf16(u"a\xD800")})});
    cases.push_back({"lone low surrogate", single({B::utf16(u"\xDC00")})});

    // Shared arrays doubling 40 times describe 2^40 leaves in a few bytes.
    {
        // Array i refers twice to object i + 1, and object 40 is the string. References only point
        // forward, so looking for cycles would not stop the expansion.
        B bomb;
        for (uint8_t i = 0; i < 40; ++i)
            bomb.add(B::array({static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1)}));
        bomb.add(B::ascii(std::string(2000, 'x')));
        cases.push_back({"expansion bomb", bomb.build()});
    }
    // Arrays nested deeper than the limit.
    {
        // Each array has one element, so the tree stays small and only its depth of 150 is at
        // fault.
        B deep;
        for (uint8_t i = 0; i < 150; ++i)
            deep.add(B::array({static_cast<uint8_t>(i + 1)}));
        deep.add(B::integer(1, 0));
        cases.push_back({"nested too deeply", deep.build()});
    }

    for (const auto& c : cases) {
        s_logLines.clear();
        EXPECT_TRUE(fromData(c.second).empty()) << c.first;
        // Several of these roots are arrays or strings, which would give an empty map even if
        // accepted, so the single log line is what proves the refusal.
        ASSERT_EQ(s_logLines.size(), 1u) << c.first;
        EXPECT_NE(s_logLines[0].find("Malformed property list"), std::string::npos) << c.first;
    }
}

} // namespace
