/*
 * Runs the defaults store against real files in a temporary folder, then the user defaults
 * interface that sits on it, together with the older XML file whose values are moved into the
 * store. Store tests mostly write through one store object and read back through another on the
 * same path, so that a value must pass through the file and not just through memory. The user
 * defaults tests share one root folder, because the XML path is fixed at its first use in the
 * process. Both the store and the user defaults are singletons that keep state between calls, so
 * the fixture destroys the store before the files beneath it are replaced.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kite/base/Data.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/UserDefault.h"
#include "kite/platform/linux/DefaultsStore.h"
#include "tests/support/LegacyDefaultsFolder.h"

using kite::Data;
using kite::DefaultsStore;
using kite::FileUtils;
using kite::UserDefault;

namespace {

// Callback for nftw. A result other than 0 ends the walk, so the first entry that cannot be
// deleted also stops the removal of the rest.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

void removeTree(const std::string& path)
{
    // FTW_DEPTH visits the contents before their folder, since remove fails on a folder that still
    // has entries. FTW_PHYS does not follow symbolic links, so a link is deleted and its target
    // stays. The result is ignored, which lets callers pass a folder that does not exist.
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool userDefaultExists(const std::string& path)
{
    struct stat st;
    // True for a folder as well as for a file.
    return stat(path.c_str(), &st) == 0;
}

// Gives an empty string both for an empty file and for one that cannot be opened, so a caller that
// needs the difference has to check existence itself.
std::string userDefaultReadFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buf[4096];
    size_t n;
    // Appending by count keeps zero bytes in the text; a count of 0 ends the loop at the end of
    // the file or on a read error.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A fatal assertion returns from this helper only. The failure is recorded, but the calling
    // test goes on.
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Names come in the order readdir gives them, so sort before comparing more than one. A folder
// that cannot be opened gives an empty list.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(dir);
    }
    return names;
}

std::string makeTempFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with its
    // own terminator.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // The slash is part of the result, so callers append file names directly. Failure gives an
    // empty string, which the fixtures assert against.
    return mkdtemp(buf.data()) ? std::string(buf.data()) + "/" : std::string();
}

std::string bytesOf(const Data& d)
{
    // Null data and an empty byte string look the same in the result; tests that care about null
    // ask isNull instead.
    return d.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(d.getBytes()), d.getSize());
}

Data dataOf(const std::string& bytes)
{
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return d;
}

// The length is explicit because the first byte is zero and a plain C string would end there. 18
// counts the 17 bytes written out plus the terminator of the literal, so the value also ends in a
// zero byte.
const std::string kOddBytes("\x00\x01\xff\xfe zero\x00inside\x80", 18);

} // namespace

// --- the defaults store ----------------------------------------------------

class DefaultsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _root = makeTempFolder("kite-defaults");
        ASSERT_FALSE(_root.empty());
        _path = _root + "UserDefaults.store";
    }
    // Also runs after a failed SetUp. The root is then empty and the walk finds nothing to delete.
    void TearDown() override { removeTree(_root); }

    std::string _root;
    std::string _path;
};

TEST_F(DefaultsStoreTest, EveryKindSurvivesARestart)
{
    // The smallest positive float. It comes back as 0 if the written form has too few digits or
    // the reader rounds subnormal values away.
    const float tiny = std::numeric_limits<float>::denorm_min();
    {
        // This store is confined to the block, so it is gone before the second one opens the same
        // path and the values below can come only from the file.
        DefaultsStore store(_path);
        store.setBool("on", true);
        store.setBool("off", false);
        store.setInteger("min", std::numeric_limits<int>::min());
        store.setInteger("max", std::numeric_limits<int>::max());
        store.setFloat("tenth", 0.1f);
        store.setFloat("tiny", tiny);
        store.setDouble("third", 1.0 / 3.0);
        store.setDouble("negzero", -0.0);
        store.setDouble("inf", -std::numeric_limits<double>::infinity());
        store.setDouble("nan", std::numeric_limits<double>::quiet_NaN());
        store.setString("text", "line one\nline two \xE2\x82\xAC");
        store.setString("odd", kOddBytes);
        store.setString("", "empty key");
        // The key is six bytes: k, a newline, 1, a space, 2 and a zero byte. Newlines and spaces
        // also divide the parts of a record, so such a key survives only if it is cut out by its
        // length.
        store.setString(std::string("k\n1 2\x00", 6), "key with separators");
        store.setData(reinterpret_cast<const unsigned char*>(kOddBytes.data()), kOddBytes.size(), "blob");
        store.setData(nullptr, 0, "emptyblob");
        ASSERT_TRUE(store.synchronize());
    }

    DefaultsStore store(_path);
    bool b = false;
    int i = 0;
    float f = 0;
    double d = 0;
    std::string s;
    EXPECT_TRUE(store.getBool("on", &b) && b);
    EXPECT_TRUE(store.getBool("off", &b) && !b);
    EXPECT_TRUE(store.getInteger("min", &i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    EXPECT_TRUE(store.getInteger("max", &i));
    EXPECT_EQ(i, std::numeric_limits<int>::max());
    EXPECT_TRUE(store.getFloat("tenth", &f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(store.getFloat("tiny", &f));
    EXPECT_EQ(f, tiny);
    EXPECT_TRUE(store.getDouble("third", &d));
    EXPECT_EQ(d, 1.0 / 3.0);
    EXPECT_TRUE(store.getDouble("negzero", &d));
    // Negative zero compares equal to zero, so its sign needs a check of its own.
    EXPECT_TRUE(d == 0 && std::signbit(d));
    EXPECT_TRUE(store.getDouble("inf", &d));
    EXPECT_EQ(d, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(store.getDouble("nan", &d));
    // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(d));
    EXPECT_TRUE(store.getString("text", &s));
    EXPECT_EQ(s, "line one\nline two \xE2\x82\xAC");
    EXPECT_TRUE(store.getString("odd", &s));
    EXPECT_EQ(s, kOddBytes);
    EXPECT_TRUE(store.getString("", &s));
    EXPECT_EQ(s, "empty key");
    EXPECT_TRUE(store.getString(std::string("k\n1 2\x00", 6), &s));
    EXPECT_EQ(s, "key with separators");
    EXPECT_TRUE(store.getData("blob", &s));
    EXPECT_EQ(s, kOddBytes);
    // s still holds the bytes of the previous blob, so an empty result shows that the call
    // replaced it.
    EXPECT_TRUE(store.getData("emptyblob", &s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(store.hasKey("missing"));
}

TEST_F(DefaultsStoreTest, ReadsTheDocumentedLayout)
{
    // A record is a kind letter, the key length and the value length on one line, then key and
    // value run together, then a newline. In "i 3 3" followed by "num-42" the first three bytes
    // are the key num and the next three the value -42. The last record has a newline inside its
    // value, so only the lengths tell where it ends.
    static const char text[] = "KITEDEFAULTS 1\n"
                               "b 4 1\nflag1\n"
                               "i 3 3\nnum-42\n"
                               "f 1 4\nf0.25\n"
                               "d 1 3\ndinf\n"
                               "s 3 0\nnil\n"
                               "x 3 3\nraw\x00\n\x01\n";
    // Passing the size keeps the zero byte within the last record; the 1 taken off is the
    // terminator of the literal.
    writeFile(_path, std::string(text, sizeof text - 1));
    DefaultsStore store(_path);
    bool b = false;
    int i = 0;
    float f = 0;
    double d = 0;
    // Starts non-empty so that reading the zero-length value has a visible effect.
    std::string s = "x";
    EXPECT_TRUE(store.getBool("flag", &b) && b);
    EXPECT_TRUE(store.getInteger("num", &i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(store.getFloat("f", &f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(store.getDouble("d", &d));
    EXPECT_TRUE(std::isinf(d) && d > 0);
    EXPECT_TRUE(store.getString("nil", &s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(store.getData("raw", &s));
    EXPECT_EQ(s, std::string("\x00\n\x01", 3));
}

TEST_F(DefaultsStoreTest, DamagedFileIsRefusedAsAWhole)
{
    // From the fourth case on, the text begins with this valid record. That "keep" is still not
    // found there shows that one bad record discards the whole file, including records read before
    // it.
    const std::string good = "KITEDEFAULTS 1\ni 4 1\nkeep7\n";
    // The lengths are attacked from several sides: 18446744073709551615 is the largest 64-bit
    // unsigned value, so adding it to a position wraps round, and the next case does not fit 64
    // bits at all. Numbers must fill their field exactly, so the two-byte value " 7" with its
    // leading space is refused.
    const std::string cases[] = {
        "",
        "KITEDEFAULTS 2\n",
        "kitedefaults 1\n",
        good + "i 3 2\nabc7", // record without its newline
        good + "s 3 99\nabcdef\n", // value runs past the end
        good + "s 3 18446744073709551615\nabc\n", // length that overflows
        good + "s 99999999999999999999 1\nx\n",
        good + "s -1 1\nx\n",
        good + "s 3 1 \nabcd\n",
        good + "q 1 1\nab\n", // unknown kind
        good + "b 1 1\nb2\n", // bool other than 0/1
        good + "i 1 11\ni99999999999\n", // int out of range
        good + "i 1 2\ni 7\n",
        good + "f 1 3\nf1.x\n",
        good + "d 1 0\nd\n",
        good + "i 4 1\nkeep8\n", // the same key twice
        good + "\n",
        good + "i 1 1\nk1\njunk",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        writeFile(_path, text);
        DefaultsStore store(_path);
        EXPECT_FALSE(store.hasKey("keep"));
        // Reading never rewrites the file.
        EXPECT_EQ(userDefaultReadFile(_path), text);
    }
    // The prefix alone is accepted, so the refusals above were caused by what was appended to it.
    writeFile(_path, good);
    DefaultsStore store(_path);
    int i = 0;
    EXPECT_TRUE(store.getInteger("keep", &i));
    EXPECT_EQ(i, 7);
}

TEST_F(DefaultsStoreTest, SynchronizeWritesThroughARenamedTemporaryFile)
{
    DefaultsStore store(_path);
    EXPECT_TRUE(store.synchronize()); // nothing to write
    // With no change pending, synchronize reports success without creating a file.
    EXPECT_FALSE(userDefaultExists(_path));

    store.setInteger("a", 1);
    EXPECT_TRUE(store.synchronize());
    // Finding just this one name shows that the temporary file did not stay behind.
    EXPECT_EQ(folderEntries(_root), std::vector<std::string> {"UserDefaults.store"});
    const std::string first = userDefaultReadFile(_path);

    // Replacing a value rewrites the file; a second store sees the change.
    store.setString("a", "one");
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(folderEntries(_root), std::vector<std::string> {"UserDefaults.store"});
    EXPECT_NE(userDefaultReadFile(_path), first);
    std::string s;
    // A store made on the spot reads the file afresh, so it cannot be answering from the memory of
    // the first one.
    EXPECT_TRUE(DefaultsStore(_path).getString("a", &s));
    EXPECT_EQ(s, "one");

    // Pending changes reach the file when the store goes away.
    store.setBool("b", true);
    {
        DefaultsStore other(_path);
        // The change to "b" is still only in the memory of the first store.
        EXPECT_FALSE(other.hasKey("b"));
    }
    // Deleting this store is what writes "c". The outer store still has "b" pending, but its
    // destructor runs at the end of the test, after "c" has been looked up.
    DefaultsStore* temporary = new DefaultsStore(_path);
    temporary->setBool("c", true);
    delete temporary;
    EXPECT_TRUE(DefaultsStore(_path).hasKey("c"));
}

TEST_F(DefaultsStoreTest, FailedWriteIsReportedAndKeepsTheChangesPending)
{
    // A folder in the store file's place cannot be replaced by a file.
    ASSERT_EQ(mkdir(_path.c_str(), 0755), 0);
    DefaultsStore store(_path);
    store.setInteger("a", 1);
    EXPECT_FALSE(store.synchronize());
    // The failed attempt leaves no temporary file next to the folder.
    EXPECT_EQ(folderEntries(_root), std::vector<std::string> {"UserDefaults.store"});
    int i = 0;
    EXPECT_TRUE(store.getInteger("a", &i));

    ASSERT_EQ(rmdir(_path.c_str()), 0);
    // No setter runs between the two attempts. If the failure had cleared the pending state, this
    // call would have nothing to write and the fresh store below would not find "a".
    EXPECT_TRUE(store.synchronize());
    EXPECT_TRUE(DefaultsStore(_path).getInteger("a", &i));
    EXPECT_EQ(i, 1);

    DefaultsStore nowhere(_root + "missing/folder/file");
    nowhere.setInteger("a", 1);
    // The parent folders do not exist and are not created for the file, so the write fails.
    EXPECT_FALSE(nowhere.synchronize());

    DefaultsStore memoryOnly("");
    memoryOnly.setInteger("a", 2);
    EXPECT_FALSE(memoryOnly.synchronize());
    // Getters serve values from memory, whether or not they could be written.
    EXPECT_TRUE(memoryOnly.getInteger("a", &i));
    EXPECT_EQ(i, 2);
}

TEST_F(DefaultsStoreTest, ReadingAnotherKindConverts)
{
    DefaultsStore store("");
    store.setBool("bool", true);
    store.setInteger("int", -7);
    store.setFloat("float", 2.75f);
    store.setDouble("double", -3.9);
    store.setDouble("huge", 1e300);
    store.setDouble("nan", std::numeric_limits<double>::quiet_NaN());
    store.setString("s-int", "  -12abc");
    store.setString("s-big", "99999999999");
    store.setString("s-real", " +1.5e2x");
    store.setString("s-yes", "  yes");
    store.setString("s-zero", "-000");
    store.setString("s-digit", "+007");
    store.setString("s-word", "nope");
    store.setString("s-tiny", "1e-999");
    store.setData(reinterpret_cast<const unsigned char*>("ab"), 2, "data");

    // Reals are cut toward zero, so 2.75 gives 2 and -3.9 gives -3. Values above the range, as
    // number or as text, stop at the largest int, and NaN gives 0. Text is read as a leading
    // integer after blanks: "  -12abc" gives -12, and " +1.5e2x" stops at the point and gives 1.
    struct IntCase
    {
        const char* key;
        int value;
    } ints[] = {
        {"bool", 1},
        {"int", -7},
        {"float", 2},
        {"double", -3},
        {"huge", std::numeric_limits<int>::max()},
        {"nan", 0},
        {"s-int", -12},
        {"s-big", std::numeric_limits<int>::max()},
        {"s-real", 1},
        {"s-word", 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.key);
        // 12345 is not an expected result, so a getter that returns true without writing is
        // noticed, even where 0 is expected.
        int v = 12345;
        EXPECT_TRUE(store.getInteger(c.key, &v));
        EXPECT_EQ(v, c.value);
    }

    // Text counts as true here when a nonzero digit follows the sign and zeros, as in "+007", or
    // when it starts with yes after blanks. "-000" has no such digit and is false.
    struct BoolCase
    {
        const char* key;
        bool value;
    } bools[] = {
        {"int", true},
        {"float", true},
        {"s-yes", true},
        {"s-zero", false},
        {"s-digit", true},
        {"s-word", false},
    };
    for (const auto& c : bools) {
        SCOPED_TRACE(c.key);
        // Starts as the opposite of the expected value, so the getter has to write it.
        bool v = !c.value;
        EXPECT_TRUE(store.getBool(c.key, &v));
        EXPECT_EQ(v, c.value);
    }

    double d = 0;
    EXPECT_TRUE(store.getDouble("s-real", &d));
    // The same text gave 1 as an int; read as a real, the exponent counts as well, and 1.5e2 is
    // 150.
    EXPECT_EQ(d, 150.0);
    EXPECT_TRUE(store.getDouble("s-tiny", &d));
    // The number is too small for a double and becomes 0, yet the read still succeeds.
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(store.getDouble("float", &d));
    EXPECT_EQ(d, 2.75);
    float f = 0;
    EXPECT_TRUE(store.getFloat("huge", &f));
    // 1e300 is beyond the float range and turns into infinity, unlike the int read of the same
    // key, which stops at the largest int.
    EXPECT_TRUE(std::isinf(f));

    // Reals come out in a short form: -3.9, not the long run of digits that a fixed 17-digit
    // format would print.
    struct TextCase
    {
        const char* key;
        const char* text;
    } texts[] = {{"bool", "1"}, {"int", "-7"}, {"float", "2.75"}, {"double", "-3.9"}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.key);
        std::string s;
        EXPECT_TRUE(store.getString(c.key, &s));
        EXPECT_EQ(s, c.text);
    }

    // Data is read only as data, and nothing else is data.
    std::string s = "unchanged";
    // Both outputs are preset because a refused read must leave them untouched, which the last two
    // checks confirm.
    int i = 5;
    EXPECT_FALSE(store.getString("data", &s));
    EXPECT_FALSE(store.getInteger("data", &i));
    EXPECT_FALSE(store.getData("int", &s));
    EXPECT_FALSE(store.getData("s-word", &s));
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(i, 5);
}

TEST_F(DefaultsStoreTest, ConcurrentUseIsSafe)
{
    DefaultsStore store(_path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int n = 0; n < 200; ++n) {
                // The thread number is part of the key, so threads never write the same key and
                // the final values are predictable, while the store itself is shared. Each thread
                // rewrites its ten keys 20 times; key 9 gets 9, 19 and so on up to 199, the value
                // checked at the end.
                std::string key = "k" + std::to_string(t) + "-" + std::to_string(n % 10);
                store.setInteger(key, n);
                int v = 0;
                store.getInteger(key, &v);
                // Runs at n = 0, 50, 100 and 150, so files are written while other threads are
                // still setting values. Changes made after that are left to the synchronize that
                // follows the joins.
                if (n % 50 == 0)
                    store.synchronize();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(store.synchronize());
    DefaultsStore reread(_path);
    for (int t = 0; t < 4; ++t) {
        int v = 0;
        EXPECT_TRUE(reread.getInteger("k" + std::to_string(t) + "-9", &v));
        EXPECT_EQ(v, 199);
    }
}

// --- user defaults ---------------------------------------------------------

// Points the caches folder (home of the legacy file, fixed for the process
// at the first use) and the writable folder (home of the defaults store)
// into a temporary folder.
class UserDefaultTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The legacy path is fixed at its first use for the whole process, so
        // a repeated run of the suite uses the same folder again.
        if (s_root.empty())
            s_root = kite::test::legacyDefaultsRoot();
        ASSERT_FALSE(s_root.empty()) << "the legacy path was fixed outside a test folder";
        mkdir(s_root.c_str(), 0700);
        mkdir((s_root + "caches").c_str(), 0700);
        const char* caches = getenv("KITE_CACHES_DIR");
        // Keeps "not set" apart from "set to an empty text", so that the teardown can restore
        // either state.
        s_hadCachesEnv = caches != nullptr;
        s_savedCachesEnv = caches ? caches : "";
        setenv("KITE_CACHES_DIR", (s_root + "caches/").c_str(), 1);
        // Has to come after setenv, since this call fixes the path for the rest of the process.
        UserDefault::initXMLFilePath();
    }

    // The singletons go before the folder, because a store being deleted may still write pending
    // changes into it. s_root keeps its value so that a repeated run can use the same folder.
    static void TearDownTestSuite()
    {
        UserDefault::destroyInstance();
        DefaultsStore::destroyInstance();
        if (FileUtils* fu = FileUtils::getInstance())
            fu->setWritablePath("");
        if (s_hadCachesEnv)
            setenv("KITE_CACHES_DIR", s_savedCachesEnv.c_str(), 1);
        else
            unsetenv("KITE_CACHES_DIR");
        removeTree(s_root);
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_root.empty());
        _legacy = s_root + "caches/UserDefault.xml";
        ASSERT_EQ(UserDefault::getXMLFilePath(), _legacy) << "the legacy path was fixed before this suite ran";
        FileUtils* fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
        // The old store goes first, as its destructor writes pending changes. Destroyed after the
        // folder was cleared, it could put values of the previous test back.
        DefaultsStore::destroyInstance();
        removeTree(s_root + "writable/");
        fu->setWritablePath(s_root + "writable/");
        _storePath = s_root + "writable/UserDefaults.store";
        ASSERT_EQ(DefaultsStore::getStandardPath(), _storePath);
        remove(_legacy.c_str());
        // The instance may be left from the previous test while its store was replaced, so these
        // tests count on it not holding on to an old store.
        _ud = UserDefault::getInstance();
        ASSERT_NE(_ud, nullptr);
    }

    void TearDown() override { DefaultsStore::destroyInstance(); }

    void installLegacyFixture()
    {
        // Works on a copy, because reading and setting values removes elements from the legacy
        // file.
        writeFile(_legacy, userDefaultReadFile(std::string(KITE_TEST_DATA_DIR) + "/platform/UserDefault.xml"));
    }

    // As after a restart of the process: both singletons made again, the
    // store read back from its file.
    void restart()
    {
        UserDefault::destroyInstance();
        DefaultsStore::destroyInstance();
        // The old pointer is dangling after destroyInstance, so it is fetched again.
        _ud = UserDefault::getInstance();
    }

    // What the file on disk holds, through a store of its own.
    std::unique_ptr<DefaultsStore> onDisk() { return std::make_unique<DefaultsStore>(_storePath); }

    // Looks for the bare opening tag in the text. A deleted file reads as empty and therefore has
    // no keys.
    bool legacyHas(const char* key) { return userDefaultReadFile(_legacy).find(std::string("<") + key + ">") != std::string::npos; }

    // Not owned; it points to the singleton and changes with restart.
    UserDefault* _ud = nullptr;
    std::string _legacy;
    std::string _storePath;

    static std::string s_root;
    static std::string s_savedCachesEnv;
    static bool s_hadCachesEnv;
};

std::string UserDefaultTest::s_root;
std::string UserDefaultTest::s_savedCachesEnv;
bool UserDefaultTest::s_hadCachesEnv = false;

TEST_F(UserDefaultTest, ValuesOfEveryTypeSurviveARestart)
{
    _ud->setBoolForKey("sound", true);
    _ud->setIntegerForKey("coins", -123456);
    _ud->setFloatForKey("volume", 0.3f);
    _ud->setDoubleForKey("elapsed", 1234.5678901234567);
    _ud->setStringForKey("player", "Zo\xC3\xAB \"the\" <best> & co");
    _ud->setDataForKey("save", dataOf(kOddBytes));
    EXPECT_EQ(_ud->getIntegerForKey("coins"), -123456); // served at once, before any flush
    _ud->flush();
    // Read through a separate store, so the flush must have reached the file.
    EXPECT_TRUE(onDisk()->hasKey("save"));

    restart();
    EXPECT_TRUE(_ud->getBoolForKey("sound"));
    EXPECT_EQ(_ud->getIntegerForKey("coins"), -123456);
    EXPECT_EQ(_ud->getFloatForKey("volume"), 0.3f);
    EXPECT_EQ(_ud->getDoubleForKey("elapsed"), 1234.5678901234567);
    EXPECT_EQ(_ud->getStringForKey("player"), "Zo\xC3\xAB \"the\" <best> & co");
    EXPECT_EQ(bytesOf(_ud->getDataForKey("save")), kOddBytes);

    // A later value of another type replaces the first.
    _ud->setStringForKey("coins", "many");
    EXPECT_EQ(_ud->getStringForKey("coins"), "many");
}

TEST_F(UserDefaultTest, AbsentKeysGiveTheDefaults)
{
    EXPECT_FALSE(_ud->getBoolForKey("absent"));
    EXPECT_EQ(_ud->getIntegerForKey("absent"), 0);
    EXPECT_EQ(_ud->getFloatForKey("absent"), 0.0f);
    EXPECT_EQ(_ud->getDoubleForKey("absent"), 0.0);
    EXPECT_EQ(_ud->getStringForKey("absent"), "");
    EXPECT_TRUE(_ud->getDataForKey("absent").isNull());

    EXPECT_TRUE(_ud->getBoolForKey("absent", true));
    EXPECT_EQ(_ud->getIntegerForKey("absent", 9), 9);
    EXPECT_EQ(_ud->getFloatForKey("absent", 1.5f), 1.5f);
    EXPECT_EQ(_ud->getDoubleForKey("absent", 2.5), 2.5);
    EXPECT_EQ(_ud->getStringForKey("absent", "dflt"), "dflt");
    EXPECT_EQ(bytesOf(_ud->getDataForKey("absent", dataOf("xyz"))), "xyz");

    // A null key is never stored and always gives the default.
    _ud->setIntegerForKey(nullptr, 5);
    _ud->setStringForKey(nullptr, "x");
    _ud->setDataForKey(nullptr, dataOf("x"));
    EXPECT_EQ(_ud->getIntegerForKey(nullptr, 3), 3);
    EXPECT_EQ(_ud->getStringForKey(nullptr, "d"), "d");
    EXPECT_EQ(bytesOf(_ud->getDataForKey(nullptr, dataOf("d"))), "d");

    // Data of no bytes is a stored value, not an absent one.
    _ud->setDataForKey("nothing", Data());
    EXPECT_TRUE(_ud->getDataForKey("nothing", dataOf("dflt")).isNull());
}

TEST_F(UserDefaultTest, LegacyValueMovesIntoTheStoreOnFirstRead)
{
    installLegacyFixture();
    EXPECT_EQ(_ud->getIntegerForKey("level", 0), 12);
    EXPECT_FALSE(legacyHas("level"));
    EXPECT_TRUE(legacyHas("sound"));
    // Flushed as part of the move.
    int onFile = 0;
    // The test itself has not called flush.
    EXPECT_TRUE(onDisk()->getInteger("level", &onFile));
    EXPECT_EQ(onFile, 12);

    const std::string legacyAfter = userDefaultReadFile(_legacy);
    EXPECT_EQ(_ud->getIntegerForKey("level", 0), 12);
    // The second read is answered from the store, so the legacy file stays the same byte for byte.
    EXPECT_EQ(userDefaultReadFile(_legacy), legacyAfter);
    restart();
    EXPECT_EQ(_ud->getIntegerForKey("level", 0), 12);
}

TEST_F(UserDefaultTest, LegacyTextsConvertByType)
{
    installLegacyFixture();
    EXPECT_TRUE(_ud->getBoolForKey("sound", false));
    EXPECT_FALSE(_ud->getBoolForKey("music", true)); // only "true" is true
    EXPECT_EQ(_ud->getFloatForKey("volume", 0), 0.75f);
    EXPECT_EQ(_ud->getDoubleForKey("ratio", 0), 2.5e-3);
    EXPECT_EQ(_ud->getStringForKey("name"), "Ann & Bob");
    EXPECT_EQ(bytesOf(_ud->getDataForKey("blob")), std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(_ud->getIntegerForKey("notanumber", 5), 0); // not a number: 0, and migrated

    // Checked after the reads above, because a value moves only when its own key is used.
    for (const char* key : {"sound", "music", "volume", "ratio", "name", "blob", "notanumber"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(legacyHas(key));
        EXPECT_TRUE(onDisk()->hasKey(key));
    }
    // Starts as true, so the false must have been read from the file.
    bool music = true;
    EXPECT_TRUE(onDisk()->getBool("music", &music));
    EXPECT_FALSE(music);
}

TEST_F(UserDefaultTest, UnusableLegacyElements)
{
    installLegacyFixture();
    _ud->setDataForKey("badblob", dataOf("stored"));
    // (the setter dropped the legacy element; put the file back to read it)
    installLegacyFixture();
    // Base64 text that decodes to nothing stays in the file; the stored value
    // is served.
    EXPECT_EQ(bytesOf(_ud->getDataForKey("badblob", dataOf("d"))), "stored");
    EXPECT_TRUE(legacyHas("badblob"));
    // The value set above is still only in memory: no flush was asked for, and an element that
    // cannot be decoded does not cause the flush that goes with a move.
    EXPECT_FALSE(onDisk()->hasKey("badblob"));

    // An element without text is dropped and the default served.
    EXPECT_EQ(_ud->getStringForKey("empty", "dflt"), "dflt");
    EXPECT_FALSE(legacyHas("empty"));
    EXPECT_TRUE(legacyHas("badblob"));
}

TEST_F(UserDefaultTest, SetterDropsTheLegacyValue)
{
    installLegacyFixture();
    _ud->setStringForKey("name", "Cy");
    // An old element left in place could be moved at a later read and take over from the newer
    // value.
    EXPECT_FALSE(legacyHas("name"));
    EXPECT_TRUE(legacyHas("level"));
    EXPECT_EQ(_ud->getStringForKey("name"), "Cy");
    _ud->flush();
    restart();
    EXPECT_EQ(_ud->getStringForKey("name"), "Cy");
}

TEST_F(UserDefaultTest, LegacyFileWithAnEmptyRootIsDeleted)
{
    // Text and blanks do not count as content; without child elements the root is empty, and using
    // any key then deletes the file.
    for (const char* text : {"<userDefaultRoot/>", "<?xml version=\"1.0\"?>\n<root>\n  text only\n</root>\n"}) {
        SCOPED_TRACE(text);
        writeFile(_legacy, text);
        EXPECT_TRUE(UserDefault::isXMLFileExist());
        EXPECT_EQ(_ud->getIntegerForKey("anything", 4), 4);
        EXPECT_FALSE(UserDefault::isXMLFileExist());
    }
    // The file empties key by key and goes at the access after the last one.
    writeFile(_legacy, "<r><only>7</only></r>");
    EXPECT_EQ(_ud->getIntegerForKey("only"), 7);
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    _ud->setBoolForKey("other", true);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, DamagedLegacyFileIsLeftAlone)
{
    // The file cases that mention this key say 12, so reading 3 shows that nothing is picked out
    // of a broken document.
    _ud->setIntegerForKey("level", 3);
    const char* cases[] = {
        "",
        "<userDefaultRoot><level>12</level>",
        "<userDefaultRoot><level>12</lvl></userDefaultRoot>",
        "no xml at all",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        writeFile(_legacy, text);
        EXPECT_EQ(_ud->getIntegerForKey("level", 0), 3);
        _ud->setIntegerForKey("level", 3);
        // Neither the getter nor the setter has touched the file, although the setter normally
        // removes the element.
        EXPECT_EQ(userDefaultReadFile(_legacy), text);
    }
}

TEST_F(UserDefaultTest, LegacyValueStaysWhenTheStoreCannotBeWritten)
{
    installLegacyFixture();
    // A folder in the store file's place makes every write fail.
    DefaultsStore::destroyInstance();
    ASSERT_EQ(mkdir(_storePath.c_str(), 0755), 0);
    // The value is served although the move failed, and the element stays because it is the only
    // lasting copy.
    EXPECT_EQ(_ud->getIntegerForKey("level", 0), 12);
    EXPECT_TRUE(legacyHas("level"));
    // Done while the folder is still in the way. A store destroyed after the rmdir could write its
    // pending value, and the next read would no longer have to come from the legacy file.
    DefaultsStore::destroyInstance();

    ASSERT_EQ(rmdir(_storePath.c_str()), 0);
    EXPECT_EQ(_ud->getIntegerForKey("level", 0), 12);
    EXPECT_FALSE(legacyHas("level"));
    EXPECT_TRUE(onDisk()->hasKey("level"));
}
