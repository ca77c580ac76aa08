/*
 * Checks how a file name becomes a full path and what is then done with that path. A requested
 * name goes through the lookup dictionary, then through each search path combined with each
 * resolution order, and a hit is cached under the requested name; tests watch these steps through
 * a subclass that exposes the cache and hooks every probe. Each test gets its own temporary bundle
 * root, which is state shared by the whole class and has to be set before the object is made and
 * reset afterwards. The rest covers reading, sizes, zip entries, folders, the environment's
 * default paths and the singleton, including use from several threads.
 */
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kite/platform/FileUtils.h"
#include "kite/platform/linux/FileUtilsLinux.h"

using kite::Data;
using kite::FileUtils;
using kite::FileUtilsLinux;
using kite::Value;
using kite::ValueMap;

namespace {

// Opens the protected parts for the tests, can record every candidate the
// resolution asks the platform about, and can act once in the middle of a
// search (duringProbe).
class TestFileUtils : public FileUtilsLinux
{
public:
    // Tests build this object directly and not through getInstance, so it runs init itself before
    // it is used.
    TestFileUtils() { init(); }

    const std::unordered_map<std::string, std::string>& cache() const { return _fullPathCache; }
    const ValueMap& lookupDictionary() const { return _filenameLookupDict; }
    std::string search(const std::string& name) const { return searchFullPathForFilename(name); }

    // Each candidate of a search passes through here. The hooks run first and the real lookup
    // follows, so recording changes no answer.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override
    {
        if (recording)
            probes.push_back(directory + "|" + filename);
        if (duringProbe) {
            // The action is moved out before it runs. It therefore fires only once, and a search
            // started from inside it would not set it off again.
            std::function<void()> act;
            act.swap(duringProbe);
            act();
        }
        return FileUtilsLinux::getFullPathForDirectoryAndFilename(directory, filename);
    }

    bool recording = false;
    // Mutable because the probe is a const method. Neither hook is locked, so the test with
    // threads leaves both unset and its readers only look at them.
    mutable std::vector<std::string> probes;
    mutable std::function<void()> duringProbe;
};

// remove deletes both files and empty folders. A non-zero result is passed on to nftw, which then
// stops the walk.
int fileUtilsRemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

void fileUtilsRemoveTree(const std::string& path)
{
    // FTW_DEPTH visits a folder after its contents, so it is empty when its turn comes. FTW_PHYS
    // reports links themselves, so nothing outside the tree is deleted.
    nftw(path.c_str(), fileUtilsRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool exists(const std::string& path)
{
    // lstat looks at the entry itself, so a dangling link counts as existing.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void makeDirs(const std::string& path)
{
    // The search starts at 1 to skip the leading slash. For "/t/a/b" the loop makes "/t" and
    // "/t/a", and the call after it makes the whole path. Failures are ignored because the upper
    // folders usually exist already; a real one shows up when the file is written.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0777);
    mkdir(path.c_str(), 0777);
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    size_t slash = path.find_last_of('/');
    // The path needs a slash: without one, find_last_of gives npos and the whole name would be
    // made as a folder.
    makeDirs(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary);
    // Writes by count, so zero bytes in the contents are kept.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets or clears environment variables for one test and restores them after.
class EnvGuard
{
public:
    void set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive the change. The flag keeps a variable that was unset apart from one that was set
        // but empty.
        _saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        // Undone newest first. When one test sets a variable twice, as with XDG_DATA_HOME, the
        // second entry holds the first test value and the first entry holds the original, so the
        // original has to be written last.
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved
    {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> _saved;
};

class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = testing::TempDir() + "kite-fileutils-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        _root = tmpl + "/";
        _bundle = _root + "bundle/";
        makeDirs(_bundle);
        // The root is set before the object exists, so no test object starts out with the root of
        // an earlier test.
        FileUtilsLinux::setBundleRoot(_bundle);
        _fu = std::make_unique<TestFileUtils>();
    }

    void TearDown() override
    {
        // The object goes first, then the root goes back to its default, and only then is the
        // folder deleted, so nothing still points into it.
        _fu.reset();
        FileUtilsLinux::setBundleRoot("");
        fileUtilsRemoveTree(_root);
    }

    // A file under the bundle root.
    std::string bundleFile(const std::string& rel, const std::string& bytes = "x")
    {
        writeBytes(_bundle + rel, bytes);
        return _bundle + rel;
    }

    std::string _root;
    std::string _bundle;
    std::unique_ptr<TestFileUtils> _fu;
};

using Strings = std::vector<std::string>;

TEST_F(FileUtilsTest, SearchPathAndResolutionListRules)
{
    struct Case
    {
        std::string root;
        Strings input;
        Strings expected;
    };
    // Each entry gets a trailing slash, and a relative one is put behind the root. If no entry
    // came out as the bare root, the root is added at the end: {"a"} under "root/" gives "root/a/"
    // and then "root/". Absolute entries stay free of the root, and duplicates are kept.
    const Case pathCases[] = {
        {"", {"res"}, {"res/", ""}},
        {"", {"", "a"}, {"", "a/"}},
        {"", {}, {""}},
        {"", {"/abs"}, {"/abs/", ""}},
        {"", {"a/", "a"}, {"a/", "a/", ""}},
        {"root/", {"a"}, {"root/a/", "root/"}},
        {"root/", {"/abs", ""}, {"/abs/", "root/"}},
        // A root given without its slash gets one, so it joins entries as a folder.
        {"root", {"a"}, {"root/a/", "root/"}},
    };
    for (const auto& c : pathCases) {
        TestFileUtils fu;
        fu.setDefaultResourceRootPath(c.root);
        fu.setSearchPaths(c.input);
        EXPECT_EQ(fu.getSearchPaths(), c.expected) << "root '" << c.root << "'";
    }

    // Orders follow the same pattern without a root: a slash is added where it is missing, and the
    // plain entry goes last unless the list already holds it, in which case it keeps its place.
    const std::pair<Strings, Strings> orderCases[] = {
        {{"hd"}, {"hd/", ""}},
        {{}, {""}},
        {{"", "sd/"}, {"", "sd/"}},
        {{"hd", "", "sd"}, {"hd/", "", "sd/"}},
    };
    for (const auto& c : orderCases) {
        TestFileUtils fu;
        fu.setSearchResolutionsOrder(c.first);
        EXPECT_EQ(fu.getSearchResolutionsOrder(), c.second);
    }

    TestFileUtils fu;
    EXPECT_EQ(fu.getSearchPaths(), Strings {""});
    EXPECT_EQ(fu.getSearchResolutionsOrder(), Strings {""});
    fu.addSearchPath("b");
    fu.addSearchPath("/abs", true);
    fu.addSearchPath("b");
    // Added paths go behind the default entry that a fresh object starts with, or to the very
    // front when the flag is true. Adding "b" twice keeps both.
    EXPECT_EQ(fu.getSearchPaths(), (Strings {"/abs/", "", "b/", "b/"}));
    fu.addSearchResolutionsOrder("hd", true);
    fu.addSearchResolutionsOrder("sd/");
    EXPECT_EQ(fu.getSearchResolutionsOrder(), (Strings {"hd/", "", "sd/"}));
}

TEST_F(FileUtilsTest, CandidatesAreTriedSearchPathFirstThenResolutionOrder)
{
    _fu->setSearchPaths({"a", ""});
    _fu->setSearchResolutionsOrder({"hd", ""});
    _fu->recording = true;
    EXPECT_EQ(_fu->fullPathForFilename("x/y.png"), "");
    // The name is split into folder "x/" and file "y.png", and a candidate folder is search path +
    // name's folder + order. The search path is the outer loop, so both orders are tried under
    // "a/" before the next path gets a turn. Nothing exists, so the whole sequence is recorded.
    EXPECT_EQ(_fu->probes, (Strings {"a/x/hd/|y.png", "a/x/|y.png", "x/hd/|y.png", "x/|y.png"}));
}

TEST_F(FileUtilsTest, ResolutionTable)
{
    const std::string outside = _root + "outside/";
    bundleFile("res/ui/hd/btn.png");
    bundleFile("res/ui/btn.png");
    bundleFile("ui/btn.png");
    bundleFile("top.png");
    writeBytes(outside + "only.png", "o");
    writeBytes(outside + "hd/only.png", "o");

    struct Case
    {
        Strings paths, orders;
        std::string name, expected;
    };
    // With orders sd and hd, the sd candidate misses and hd is found. "top.png" is not under res,
    // so it is reached through the default entry added behind "res/". Under the outside folder
    // both versions exist, and the order in front of the plain one decides.
    const Case cases[] = {
        {{}, {}, "ui/btn.png", _bundle + "ui/btn.png"},
        {{"res"}, {}, "ui/btn.png", _bundle + "res/ui/btn.png"},
        {{"res"}, {"hd"}, "ui/btn.png", _bundle + "res/ui/hd/btn.png"},
        {{"res"}, {"sd", "hd"}, "ui/btn.png", _bundle + "res/ui/hd/btn.png"},
        {{"res"}, {"hd"}, "top.png", _bundle + "top.png"},
        {{outside}, {}, "only.png", outside + "only.png"},
        {{outside}, {"hd"}, "only.png", outside + "hd/only.png"},
        {{"res", outside}, {"hd"}, "only.png", outside + "hd/only.png"},
        {{"res"}, {"hd"}, "missing.png", ""},
        {{}, {}, "", ""},
        // An absolute name comes back as it is, found or not.
        {{}, {}, "/no/such/file.png", "/no/such/file.png"},
    };
    for (const auto& c : cases) {
        // Setting the paths also empties the cache. Without that, "ui/btn.png" would keep the
        // answer of the first case in the later ones.
        _fu->setSearchPaths(c.paths);
        _fu->setSearchResolutionsOrder(c.orders);
        EXPECT_EQ(_fu->fullPathForFilename(c.name), c.expected) << c.name;
    }
    // Absolute names never enter the cache.
    EXPECT_EQ(_fu->cache().count("/no/such/file.png"), 0u);
}

TEST_F(FileUtilsTest, CacheKeepsAnswersUntilEmptied)
{
    // Two files share one name, so the path that comes back tells which list, or which cached
    // answer, was used.
    const std::string plain = bundleFile("pic.png");
    const std::string hd = bundleFile("hd/pic.png");
    EXPECT_EQ(_fu->fullPathForFilename("pic.png"), plain);
    EXPECT_EQ(_fu->cache().at("pic.png"), plain);

    // Adding a search path or an order in front keeps the cached answer.
    _fu->addSearchPath("hd", true);
    EXPECT_EQ(_fu->fullPathForFilename("pic.png"), plain);
    _fu->purgeCachedEntries();
    EXPECT_EQ(_fu->fullPathForFilename("pic.png"), hd);

    // setSearchPaths with the same list empties the cache.
    _fu->setSearchPaths({""});
    EXPECT_TRUE(_fu->cache().empty());
    EXPECT_EQ(_fu->fullPathForFilename("pic.png"), plain);
    _fu->addSearchResolutionsOrder("hd", true);
    EXPECT_EQ(_fu->fullPathForFilename("pic.png"), plain);
    _fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(_fu->fullPathForFilename("pic.png"), hd);

    // Misses are not cached: a file made later is found.
    EXPECT_EQ(_fu->fullPathForFilename("late.png"), "");
    EXPECT_EQ(_fu->cache().count("late.png"), 0u);
    const std::string late = bundleFile("late.png");
    EXPECT_EQ(_fu->fullPathForFilename("late.png"), late);

    // Moving the bundle empties the singleton's cache.
    FileUtils* shared = FileUtils::getInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->fullPathForFilename("pic.png"), plain);
    writeBytes(_root + "bundle2/pic.png", "y");
    // The new root is given without its slash and gets one. The singleton had cached the path in
    // the first bundle, so a stale cache would still return that file here.
    FileUtilsLinux::setBundleRoot(_root + "bundle2");
    EXPECT_EQ(FileUtilsLinux::getBundleRoot(), _root + "bundle2/");
    EXPECT_EQ(shared->fullPathForFilename("pic.png"), _root + "bundle2/pic.png");
    FileUtils::destroyInstance();
}

TEST_F(FileUtilsTest, ASearchThatOutlivesAChangeOfItsListsAnswersButIsNotCached)
{
    const std::string a = bundleFile("a/x.png");
    const std::string b = bundleFile("b/x.png");
    // Another thread replaces the lists, or empties the cache, while a search runs.
    const std::vector<std::function<void()>> changes = {
        [&] { _fu->setSearchPaths({"b"}); },
        [&] { _fu->setFilenameLookupDictionary({}); },
        [&] { _fu->purgeCachedEntries(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Puts back the list that the first change replaced and empties the cache, so every round
        // starts with a search that really probes.
        _fu->setSearchPaths({"a"});
        _fu->duringProbe = changes[i];
        // The running search finishes on the lists it began with and finds a/x.png, but that
        // answer may already be out of date, so it is not stored. The next call searches afresh:
        // it finds b/x.png after the first change, whose list is now "b", and a/x.png after the
        // others. Nothing interferes that time, so the answer is cached.
        EXPECT_EQ(_fu->fullPathForFilename("x.png"), a) << i;
        EXPECT_EQ(_fu->cache().count("x.png"), 0u) << i;
        EXPECT_EQ(_fu->fullPathForFilename("x.png"), i == 0 ? b : a) << i;
        EXPECT_EQ(_fu->cache().count("x.png"), 1u) << i;
    }
}

// Threads resolve and read files (as the Lua workers do) while the main
// thread changes the lists, the dictionary, the cache and the paths: every
// answer stays right.
TEST_F(FileUtilsTest, ThreadsResolveAndReadWhileTheListsAndTheCacheChange)
{
    const std::string x = bundleFile("data/x.png", "x");
    bundleFile("data/dir/keep", "");
    const std::string writable = _root + "writable/";
    // There is no y.png on disk, so that name resolves only through the dictionary. A reader that
    // saw the dictionary missing for a moment would count as wrong.
    const ValueMap lookup = {{"y.png", Value("x.png")}};
    _fu->setSearchPaths({"data"});
    _fu->setFilenameLookupDictionary(lookup);
    _fu->setWritablePath(writable);

    // Threads asking for the singleton at once get one.
    FileUtils::destroyInstance();
    std::atomic<int> done {0};
    std::atomic<int> wrong {0};
    std::atomic<FileUtils*> seen[3] = {};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            seen[t] = FileUtils::getInstance();
            for (int i = 0; i < 300; ++i) {
                // These answers hold for every list the main thread can install: "data" is in all
                // of them, the "extra" folders and the hd and sd ones don't exist, and the
                // dictionary, writable path and bundle root are only ever set to the same values
                // again.
                const bool right = _fu->fullPathForFilename("x.png") == x && _fu->fullPathForFilename("y.png") == x
                    && _fu->getStringFromFile("y.png") == "x" && _fu->isFileExist("x.png")
                    && _fu->isDirectoryExist("dir") && !_fu->getSearchPaths().empty()
                    && !_fu->getSearchResolutionsOrder().empty() && _fu->getWritablePath() == writable
                    && FileUtilsLinux::getBundleRoot() == _bundle;
                // The value doesn't matter; the read is there to run alongside the main thread's
                // setPopupNotify.
                _fu->isPopupNotify();
                if (!right)
                    ++wrong;
            }
            ++done;
        });
    }
    // The changes go on until all three readers have finished, so no reader runs its last rounds
    // undisturbed.
    for (int change = 0; done.load() < 3; ++change) {
        _fu->addSearchPath("extra" + std::to_string(change % 4), change % 2 == 0);
        _fu->addSearchResolutionsOrder("hd", change % 2 == 1);
        _fu->purgeCachedEntries();
        // Every eighth round sets the lists anew, which keeps them from growing without end and
        // mixes whole replacements in with the additions.
        if (change % 8 == 7) {
            _fu->setSearchPaths({"data"});
            _fu->setSearchResolutionsOrder({"sd", ""});
            _fu->setFilenameLookupDictionary(lookup);
        }
        _fu->setWritablePath(writable);
        _fu->setPopupNotify(true);
        FileUtilsLinux::setBundleRoot(_bundle);
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_NE(seen[0].load(), nullptr);
    // All threads must have received the same object, even though they asked for it while it did
    // not exist.
    EXPECT_EQ(seen[1].load(), seen[0].load());
    EXPECT_EQ(seen[2].load(), seen[0].load());
    FileUtils::destroyInstance();
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesAndKeysCacheByRequestedName)
{
    const std::string b = bundleFile("b.png");
    bundleFile("a.png");
    _fu->setFilenameLookupDictionary({{"a.png", Value("b.png")}});
    EXPECT_EQ(_fu->fullPathForFilename("a.png"), b);
    // The entry is stored under the name asked for, with the path of the renamed file as its
    // value; the name after renaming gets no entry of its own.
    EXPECT_EQ(_fu->cache().at("a.png"), b);
    EXPECT_EQ(_fu->cache().count("b.png"), 0u);
    // The folder of the second argument is put in front of the looked-up name, and neither path
    // has to exist. "sheet.plist" has no folder part, so "c.png" comes back as it is.
    EXPECT_EQ(_fu->fullPathFromRelativeFile("a.png", "/x/y/sheet.plist"), "/x/y/b.png");
    EXPECT_EQ(_fu->fullPathFromRelativeFile("c.png", "sheet.plist"), "c.png");

    // Installing a dictionary empties the cache.
    _fu->setFilenameLookupDictionary({});
    EXPECT_TRUE(_fu->cache().empty());
    EXPECT_EQ(_fu->fullPathForFilename("a.png"), _bundle + "a.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFiles)
{
    const std::string b = bundleFile("b.png");
    bundleFile("a.png");
    auto lookupFile = [](const char* metadata, const char* filenames) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>") + metadata + filenames + "</dict></plist>\n";
    };
    const char* mapping = "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>";
    struct Case
    {
        const char* label;
        std::string text;
        bool installs;
        size_t entries;
    };
    // Only version 1 installs anything. A version 1 file without names still counts as valid and
    // replaces the old dictionary with an empty one, while a refused file leaves the old one in
    // place.
    const Case cases[] = {
        {"version 1", lookupFile("<key>metadata</key><dict><key>version</key><integer>1</integer></dict>", mapping),
         true, 1},
        {"version 2", lookupFile("<key>metadata</key><dict><key>version</key><integer>2</integer></dict>", mapping),
         false, 0},
        {"no metadata", lookupFile("", mapping), false, 0},
        {"metadata not a map", lookupFile("<key>metadata</key><integer>1</integer>", mapping), false, 0},
        {"version 1 without filenames",
         lookupFile("<key>metadata</key><dict><key>version</key><integer>1</integer></dict>", ""), true, 0},
    };
    for (const auto& c : cases) {
        TestFileUtils fu;
        // Starts from a known dictionary and then caches one path, in that order, because
        // installing a dictionary empties the cache. Both then show whether the load replaced
        // anything.
        fu.setFilenameLookupDictionary({{"old.png", Value("a.png")}});
        EXPECT_EQ(fu.fullPathForFilename("a.png"), _bundle + "a.png");
        bundleFile("lookup.plist", c.text);
        fu.loadFilenameLookupDictionaryFromFile("lookup.plist");
        if (c.installs) {
            EXPECT_EQ(fu.lookupDictionary().size(), c.entries) << c.label;
            EXPECT_EQ(fu.lookupDictionary().count("old.png"), 0u) << c.label;
            // Looks for this one entry and does not expect an empty cache, since finding the
            // lookup file by its relative name can leave an entry too.
            EXPECT_EQ(fu.cache().count("a.png"), 0u) << c.label;
        } else {
            // A refused file must leave both the old dictionary and the cache alone; emptying only
            // the cache would be caught by the last of these checks.
            EXPECT_EQ(fu.lookupDictionary().size(), 1u) << c.label;
            EXPECT_EQ(fu.lookupDictionary().count("old.png"), 1u) << c.label;
            EXPECT_EQ(fu.cache().count("a.png"), 1u) << c.label;
        }
    }
    TestFileUtils fu;
    bundleFile("lookup.plist", cases[0].text);
    fu.loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(fu.fullPathForFilename("a.png"), b);
    // A missing lookup file changes nothing.
    fu.loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(fu.lookupDictionary().size(), 1u);
}

TEST_F(FileUtilsTest, ExistenceTestsAndDirectoryCache)
{
    const std::string file = bundleFile("assets/a.txt");
    EXPECT_TRUE(_fu->isFileExist("assets/a.txt"));
    EXPECT_TRUE(_fu->isFileExist(file));
    EXPECT_FALSE(_fu->isFileExist("assets/none.txt"));
    // Calls the search directly, so the answer comes from the folders and not from the cache.
    EXPECT_EQ(_fu->search("assets/none.txt"), "");
    EXPECT_FALSE(_fu->isFileExist(_bundle + "none.txt"));
    EXPECT_FALSE(_fu->isFileExist(""));
    EXPECT_TRUE(_fu->isAbsolutePath("/a"));
    EXPECT_FALSE(_fu->isAbsolutePath("a/b"));
    EXPECT_FALSE(_fu->isAbsolutePath(""));

    // Directory lookups: the order follows the folder name.
    bundleFile("levels/hd/1.txt");
    _fu->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(_fu->isDirectoryExist("levels/"));
    // A folder found by a relative name is cached as a relative path, without the bundle root,
    // unlike a file, whose full path is stored.
    EXPECT_EQ(_fu->cache().at("levels/"), "levels/hd/");
    EXPECT_TRUE(_fu->isDirectoryExist(_bundle + "levels"));
    EXPECT_FALSE(_fu->isDirectoryExist(_bundle + "nothing"));
    EXPECT_FALSE(_fu->isDirectoryExist("nothing"));

    // A folder found by isDirectoryExist answers fullPathForFilename of the
    // same name from the cache.
    EXPECT_EQ(_fu->fullPathForFilename("levels/"), "levels/hd/");

    // A name cached as a file makes isDirectoryExist false without a search,
    // though the search (search path + name + order, with no separator
    // added) would find the folder thinghd/.
    bundleFile("thing");
    bundleFile("thinghd/inside.txt");
    EXPECT_EQ(_fu->fullPathForFilename("thing"), _bundle + "thing");
    EXPECT_FALSE(_fu->isDirectoryExist("thing"));
    // Once the cached file answer is gone, the search runs and the folder is found.
    _fu->purgeCachedEntries();
    EXPECT_TRUE(_fu->isDirectoryExist("thing"));
    EXPECT_EQ(_fu->cache().at("thing"), "thinghd/");
}

TEST_F(FileUtilsTest, ReadingStringsAndData)
{
    // The explicit length keeps the zero byte and what follows; built from the literal alone, the
    // string would end after "ab".
    bundleFile("zero.bin", std::string("ab\0cd", 5));
    bundleFile("empty.txt", "");
    bundleFile("text.txt", "line one\nline two\n");

    // As a string, the contents end at the first zero byte, while Data keeps all 5 bytes. Code
    // that reads binary files has to use Data.
    EXPECT_EQ(_fu->getStringFromFile("zero.bin"), "ab");
    Data data = _fu->getDataFromFile("zero.bin");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(memcmp(data.getBytes(), "ab\0cd", 5), 0);

    // An empty file and a missing one both give null Data, so this call can't tell them apart.
    EXPECT_TRUE(_fu->getDataFromFile("empty.txt").isNull());
    EXPECT_EQ(_fu->getStringFromFile("empty.txt"), "");
    EXPECT_TRUE(_fu->getDataFromFile("missing").isNull());
    EXPECT_EQ(_fu->getStringFromFile("missing"), "");
    EXPECT_TRUE(_fu->getDataFromFile("").isNull());
    // A folder is no file.
    EXPECT_TRUE(_fu->getDataFromFile(_bundle).isNull());

    EXPECT_EQ(_fu->getStringFromFile("text.txt"), "line one\nline two\n");

    // Starts at a value no result here has, so the checks show that the call really sets the size,
    // to 0 when it fails.
    ssize_t size = 99;
    unsigned char* bytes = _fu->getFileData("zero.bin", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(memcmp(bytes, "ab\0cd", 5), 0);
    // The caller owns the buffer and releases it with free, not delete[].
    free(bytes);

    size = 99;
    EXPECT_EQ(_fu->getFileData("missing", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    size = 99;
    EXPECT_EQ(_fu->getFileData(_bundle, "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, FileSizes)
{
    const std::string file = bundleFile("sized.bin", std::string(1234, 'z'));
    EXPECT_EQ(_fu->getFileSize("sized.bin"), 1234);
    EXPECT_EQ(_fu->getFileSize(file), 1234);
    // The two failures differ: a relative name that can't be found gives 0, the same as an empty
    // file, and an absolute path that isn't there gives -1. Callers must not test for only one of
    // them.
    EXPECT_EQ(_fu->getFileSize("missing.bin"), 0);
    EXPECT_EQ(_fu->getFileSize(_bundle + "missing.bin"), -1);
}

TEST_F(FileUtilsTest, ZipEntries)
{
    const std::string zip = std::string(KITE_TEST_DATA_DIR) + "/platform/two_entries.zip";
    ssize_t size = 99;
    unsigned char* bytes = _fu->getFileDataFromZip(zip, "hello.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), "hello zip\n");
    free(bytes);

    bytes = _fu->getFileDataFromZip(zip, "dir/Data.bin", &size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, 1024);
    // Index 300 lies past the first 256 bytes, where the expected value wraps round to 44.
    EXPECT_EQ(bytes[300], 300 % 256);
    free(bytes);

    const std::string notZip = bundleFile("fake.zip", "PK this is no archive");
    struct Case
    {
        std::string archive, entry;
    };
    const Case misses[] = {
        {zip, "dir/data.bin"}, // names compare case-sensitively
        {zip, "absent"},
        {"", "hello.txt"},
        {_bundle + "missing.zip", "hello.txt"},
        {notZip, "hello.txt"},
        // The archive path is not searched.
        {"fake.zip", "hello.txt"},
    };
    for (const auto& c : misses) {
        // Reset for each miss, so that a 0 left by the case before can't pass for this one's.
        size = 99;
        EXPECT_EQ(_fu->getFileDataFromZip(c.archive, c.entry, &size), nullptr) << c.archive << " " << c.entry;
        EXPECT_EQ(size, 0);
    }
}

TEST_F(FileUtilsTest, CreateAndRemoveDirectories)
{
    const std::string deep = _root + "made/one/two";
    EXPECT_TRUE(_fu->createDirectory(deep));
    EXPECT_TRUE(_fu->isDirectoryExist(deep));
    // A folder that already exists counts as success, a trailing slash is accepted, and a doubled
    // slash is taken as one.
    EXPECT_TRUE(_fu->createDirectory(deep + "/"));
    EXPECT_TRUE(_fu->createDirectory(_root + "made//three"));
    EXPECT_TRUE(_fu->isDirectoryExist(_root + "made/three"));

    // A name without any separator is made too (in the working directory).
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory belongs to the whole process, so it is changed only around this one
    // call and put back before anything else runs. The new folder lands under the test's root,
    // where the teardown removes it.
    ASSERT_EQ(chdir(_root.c_str()), 0);
    EXPECT_TRUE(_fu->createDirectory("single"));
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(_fu->isDirectoryExist(_root + "single"));

    // A file in the way is a failure, at the end and in the middle.
    writeBytes(_root + "plain", "p");
    EXPECT_FALSE(_fu->createDirectory(_root + "plain"));
    EXPECT_FALSE(_fu->createDirectory(_root + "plain/sub"));

    writeBytes(deep + "/file.txt", "f");
    writeBytes(_root + "made/one/other.txt", "o");
    // Without the trailing slash nothing is removed.
    EXPECT_FALSE(_fu->removeDirectory(_root + "made"));
    // Checks a file deep in the tree, so a removal that failed only at the top folder would be
    // noticed.
    EXPECT_TRUE(exists(deep + "/file.txt"));

    // Symbolic links are removed, not followed.
    writeBytes(_root + "keep/kept.txt", "k");
    ASSERT_EQ(symlink((_root + "keep").c_str(), (_root + "made/one/link").c_str()), 0);

    EXPECT_TRUE(_fu->removeDirectory(_root + "made/"));
    EXPECT_FALSE(exists(_root + "made"));
    // The link inside the tree led here, so this file would be gone had the removal gone through
    // it.
    EXPECT_TRUE(exists(_root + "keep/kept.txt"));
    EXPECT_FALSE(_fu->removeDirectory(_root + "made/"));
}

TEST_F(FileUtilsTest, RenameAndRemoveFiles)
{
    // Kept without a slash on purpose: "d/a" and "da" are two different files, which shows how
    // renameFile joins its folder and names.
    const std::string d = _root + "d";
    writeBytes(d + "/a", "A");
    writeBytes(d + "a", "DA");
    EXPECT_TRUE(_fu->renameFile(d + "/", "a", "b"));
    EXPECT_FALSE(exists(d + "/a"));
    EXPECT_EQ(_fu->getStringFromFile(d + "/b"), "A");

    // The folder is put in front of the names as it is, with no slash added: "d" and "a" give
    // "da", so the file next to the folder is renamed and the one inside stays.
    EXPECT_TRUE(_fu->renameFile(d, "a", "b"));
    EXPECT_FALSE(exists(d + "a"));
    EXPECT_EQ(_fu->getStringFromFile(d + "b"), "DA");
    EXPECT_FALSE(_fu->renameFile(d + "/", "missing", "c"));

    EXPECT_TRUE(_fu->removeFile(d + "b"));
    EXPECT_FALSE(exists(d + "b"));
    EXPECT_FALSE(_fu->removeFile(d + "b"));
}

TEST_F(FileUtilsTest, WritableAndCachesFolders)
{
    EnvGuard env;
    // These two win over the XDG variables, so they are cleared first; otherwise a value from the
    // machine running the test would decide the result.
    env.set("KITE_WRITABLE_DIR", nullptr);
    env.set("KITE_CACHES_DIR", nullptr);
    env.set("XDG_DATA_HOME", (_root + "xdgdata").c_str());
    env.set("XDG_CACHE_HOME", (_root + "xdgcache").c_str());
    env.set("HOME", (_root + "home").c_str());

    EXPECT_EQ(_fu->getWritablePath(), _root + "xdgdata/kite/");
    // Asking for the path also makes the folder, along with any missing folders above it.
    EXPECT_TRUE(_fu->isDirectoryExist(_root + "xdgdata/kite/"));
    EXPECT_EQ(FileUtilsLinux::getCachesPath(), _root + "xdgcache/kite/");
    EXPECT_TRUE(_fu->isDirectoryExist(_root + "xdgcache/kite/"));

    // Relative XDG values are ignored, so the home folder's defaults apply.
    env.set("XDG_DATA_HOME", "relative");
    env.set("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(_fu->getWritablePath(), _root + "home/.local/share/kite/");
    EXPECT_EQ(FileUtilsLinux::getCachesPath(), _root + "home/.cache/kite/");

    // A folder named this way is used as it stands, with no "kite" part added, and gets a trailing
    // slash only if it lacks one.
    env.set("KITE_WRITABLE_DIR", (_root + "w").c_str());
    env.set("KITE_CACHES_DIR", (_root + "c/").c_str());
    EXPECT_EQ(_fu->getWritablePath(), _root + "w/");
    EXPECT_EQ(FileUtilsLinux::getCachesPath(), _root + "c/");

    // A path set in code wins over the environment, which still holds KITE_WRITABLE_DIR here. It
    // gets its slash, and its folder is made as well.
    _fu->setWritablePath(_root + "override");
    EXPECT_EQ(_fu->getWritablePath(), _root + "override/");
    EXPECT_TRUE(_fu->isDirectoryExist(_root + "override"));
}

TEST_F(FileUtilsTest, BundleRootDefaultsToEnvironmentThenWorkingDirectory)
{
    // The guard ends with the test body, before TearDown, so the root is reset there with the
    // original environment back in place.
    EnvGuard env;
    env.set("KITE_BUNDLE_DIR", (_root + "envbundle").c_str());
    // Gives up the root chosen by SetUp, so that the default applies and the variable just set is
    // looked at.
    FileUtilsLinux::setBundleRoot("");
    EXPECT_EQ(FileUtilsLinux::getBundleRoot(), _root + "envbundle/");

    env.set("KITE_BUNDLE_DIR", nullptr);
    FileUtilsLinux::setBundleRoot("");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(FileUtilsLinux::getBundleRoot(), std::string(cwd) + "/");

    // A relative root is taken from the working directory.
    FileUtilsLinux::setBundleRoot("rel/res");
    EXPECT_EQ(FileUtilsLinux::getBundleRoot(), std::string(cwd) + "/rel/res/");
}

TEST_F(FileUtilsTest, SingletonLifecycle)
{
    FileUtils* first = FileUtils::getInstance();
    ASSERT_NE(first, nullptr);
    // The base class hands out the platform's own subclass, so code on Linux can cast to reach its
    // extra calls.
    EXPECT_NE(dynamic_cast<FileUtilsLinux*>(first), nullptr);
    EXPECT_EQ(FileUtils::getInstance(), first);
    first->setSearchPaths({"res"});
    first->setPopupNotify(false);
    EXPECT_FALSE(first->isPopupNotify());
    first->setPopupNotify(true);

    FileUtils::destroyInstance();
    // The new object is recognised by its default lists and not by its address, because the
    // allocator may give the same address again.
    FileUtils* second = FileUtils::getInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getSearchPaths(), Strings {""});
    EXPECT_EQ(second->getSearchResolutionsOrder(), Strings {""});
    FileUtils::destroyInstance();
}

} // namespace
