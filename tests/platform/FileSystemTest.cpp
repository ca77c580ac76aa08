// The file-system calls: what a path names with and without following links,
// the two ways a file is opened for writing and what each refuses, a tree's
// removal, which never follows a link out of it, and two folders exchanged.

#include "kite/platform/FileSystem.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

using kite::FileSystem;
using EntryType = kite::FileSystem::EntryType;

namespace {

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = testing::TempDir() + "kite-filesystem-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        _dir = tmpl + "/";
    }

    // Cleans up with the removal that is itself under test, so tests can leave links, FIFOs and
    // nested folders behind without listing them.
    void TearDown() override { FileSystem::removeTree(_dir); }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(_dir + name, std::ios::binary) << text;
    }

    std::string _dir;
};

TEST_F(FileSystemTest, CanonicalPathsResolveDotsAndLinks)
{
    write("file", "abc");
    ASSERT_EQ(0, mkdir((_dir + "folder").c_str(), 0755));
    ASSERT_EQ(0, symlink((_dir + "file").c_str(), (_dir + "folder/linkToFile").c_str()));
    ASSERT_EQ(0, symlink((_dir + "nowhere").c_str(), (_dir + "danglingLink").c_str()));
    // The temporary folder may itself be reached through links or doubled slashes, so the expected
    // paths are built on its canonical form. That form has no trailing slash, which is why the
    // cases add "/file".
    std::string top;
    ASSERT_TRUE(FileSystem::canonicalPath(_dir, &top));
    ASSERT_EQ(std::string::npos, top.find("//"));

    struct Case
    {
        const char* name;
        bool found;
        std::string canonical;
    };
    // Every part of a path has to exist, even one that a later ".." steps back over:
    // "missing/../file" fails although dropping the pair as text would leave a file that is there.
    const Case cases[] = {
        {"file", true, top + "/file"},
        {"folder/", true, top + "/folder"},
        {"./folder/../folder/./../file", true, top + "/file"},
        {"folder/linkToFile", true, top + "/file"},
        {"danglingLink", false, ""},
        {"missing/../file", false, ""},
    };
    for (const Case& c : cases) {
        // On failure the output string must keep its old value, so it starts with a marker.
        std::string canonical = "untouched";
        EXPECT_EQ(c.found, FileSystem::canonicalPath(_dir + c.name, &canonical)) << c.name;
        EXPECT_EQ(c.found ? c.canonical : std::string("untouched"), canonical) << c.name;
    }
}

TEST_F(FileSystemTest, TypesWithAndWithoutFollowingLinks)
{
    write("file", "abc");
    ASSERT_EQ(0, mkdir((_dir + "folder").c_str(), 0755));
    ASSERT_EQ(0, symlink((_dir + "folder").c_str(), (_dir + "linkToFolder").c_str()));
    ASSERT_EQ(0, symlink((_dir + "nowhere").c_str(), (_dir + "danglingLink").c_str()));
    // Opening a FIFO to read normally waits for a writer. None ever comes here, so openRegularFile
    // has to refuse it below without blocking, or the test hangs.
    ASSERT_EQ(0, mkfifo((_dir + "fifo").c_str(), 0644));

    struct Case
    {
        const char* name;
        EntryType followed;
        EntryType itself;
    };
    // The two answers differ only for links: a link to a folder is FOLDER when followed and LINK
    // by itself, and a dangling one is MISSING when followed. A path that goes through a regular
    // file, "file/child", counts as missing too.
    const Case cases[] = {
        {"file", EntryType::REGULAR, EntryType::REGULAR},
        {"folder", EntryType::FOLDER, EntryType::FOLDER},
        {"linkToFolder", EntryType::FOLDER, EntryType::LINK},
        {"danglingLink", EntryType::MISSING, EntryType::LINK},
        {"fifo", EntryType::OTHER, EntryType::OTHER},
        {"missing", EntryType::MISSING, EntryType::MISSING},
        {"file/child", EntryType::MISSING, EntryType::MISSING},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.followed, FileSystem::typeOf(_dir + c.name)) << c.name;
        EXPECT_EQ(c.itself, FileSystem::typeOfEntry(_dir + c.name)) << c.name;
    }
    EXPECT_EQ(3, FileSystem::sizeOf(_dir + "file"));
    EXPECT_EQ(-1, FileSystem::sizeOf(_dir + "missing"));

    int64_t size = 0;
    FILE* stream = FileSystem::openRegularFile(_dir + "file", "rb", &size);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(3, size);
    fclose(stream);
    for (const char* refused : {"folder", "fifo", "missing"})
        EXPECT_EQ(nullptr, FileSystem::openRegularFile(_dir + refused, "rb", &size)) << refused;
}

TEST_F(FileSystemTest, OutputFilesRefuseLinksAndOtherNames)
{
    write("old", "old contents");
    write("shared", "shared");
    // A hard link gives one file two names. Emptying it through either name would destroy what the
    // other shows, so openEmptied refuses it even though it is a regular file.
    ASSERT_EQ(0, link((_dir + "shared").c_str(), (_dir + "sharedToo").c_str()));
    ASSERT_EQ(0, symlink((_dir + "old").c_str(), (_dir + "link").c_str()));
    ASSERT_EQ(0, mkdir((_dir + "folder").c_str(), 0755));

    struct Case
    {
        const char* name;
        bool created; // create: only where nothing is
        bool emptied; // openEmptied: a regular file with one name, or nothing
    };
    const Case cases[] = {
        {"new", true, true},
        {"old", false, true},
        {"link", false, false},
        {"sharedToo", false, false},
        {"folder", false, false},
    };
    // Both calls run on the same name in turn, so openEmptied sees what create left: "new" is
    // already a file by then. For "old" create must fail without touching the file, and
    // openEmptied then cuts its 12 bytes down to nothing.
    for (const Case& c : cases) {
        FileSystem::OutputFile created;
        EXPECT_EQ(c.created, created.create(_dir + c.name)) << c.name;
        // Closed before the second open so that only one handle is on the file. The result is not
        // checked, because in most cases nothing was opened.
        created.close();
        FileSystem::OutputFile emptied;
        EXPECT_EQ(c.emptied, emptied.openEmptied(_dir + c.name)) << c.name;
        EXPECT_EQ(c.emptied, emptied.isOpen()) << c.name;
        if (c.emptied) {
            EXPECT_TRUE(emptied.write("xy", 2)) << c.name;
            EXPECT_TRUE(emptied.sync()) << c.name;
            EXPECT_TRUE(emptied.close()) << c.name;
            // An exact match shows that no tail of the old contents is left behind the two new
            // bytes.
            EXPECT_EQ("xy", kite::test::readFile(_dir + c.name)) << c.name;
        }
    }
    // A refusal must also leave things as they were: the link is not replaced by a file, and the
    // shared contents survive.
    EXPECT_EQ(EntryType::LINK, FileSystem::typeOfEntry(_dir + "link"));
    EXPECT_EQ("shared", kite::test::readFile(_dir + "shared"));
}

TEST_F(FileSystemTest, RemoveTreeNeverFollowsALinkOut)
{
    ASSERT_EQ(0, mkdir((_dir + "outside").c_str(), 0755));
    write("outside/kept", "kept");
    ASSERT_TRUE(FileSystem::makeFolder(_dir + "tree", 0755));
    EXPECT_FALSE(FileSystem::makeFolder(_dir + "tree", 0755));
    // errno is read straight after the failed call, before another call can change it. An existing
    // folder is an error here, not a success.
    EXPECT_EQ(EEXIST, errno);
    ASSERT_TRUE(FileSystem::makeFolder(_dir + "tree/sub", 0755));
    write("tree/sub/file", "x");
    ASSERT_EQ(0, symlink((_dir + "outside").c_str(), (_dir + "tree/out").c_str()));

    std::vector<std::string> names;
    ASSERT_TRUE(FileSystem::listFolder(_dir + "tree", &names));
    // Folders are read in no fixed order, so the names are sorted before they are compared. The
    // list holds the link under its own name and leaves out "." and "..".
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string> {"out", "sub"}), names);
    EXPECT_FALSE(FileSystem::listFolder(_dir + "missing", &names));

    // Static storage lets the lambda reach the list without a capture. It also outlives the test,
    // so it is cleared first in case the test is repeated in one process.
    static std::vector<std::string> s_fileSystemTestFailures;
    s_fileSystemTestFailures.clear();
    auto record = [](const char* path) { s_fileSystemTestFailures.push_back(path); };
    EXPECT_TRUE(FileSystem::removeTree(_dir + "tree", record));
    EXPECT_TRUE(s_fileSystemTestFailures.empty());
    EXPECT_EQ(EntryType::MISSING, FileSystem::typeOfEntry(_dir + "tree"));
    // The link "tree/out" was removed as an entry of the tree; had it been followed, this file
    // would be gone.
    EXPECT_EQ("kept", kite::test::readFile(_dir + "outside/kept"));
    // Removing a tree that is no longer there is reported as a failure.
    EXPECT_FALSE(FileSystem::removeTree(_dir + "tree", record));
}

TEST_F(FileSystemTest, ExchangeSwapsTwoFolders)
{
    ASSERT_TRUE(FileSystem::makeFolder(_dir + "a", 0755));
    ASSERT_TRUE(FileSystem::makeFolder(_dir + "b", 0755));
    // Each folder carries its original name inside, so reading the marker afterwards tells which
    // folder a path now leads to.
    write("a/which", "a");
    write("b/which", "b");
    ASSERT_TRUE(FileSystem::exchange(_dir + "a", _dir + "b"));
    EXPECT_EQ("b", kite::test::readFile(_dir + "a/which"));
    EXPECT_EQ("a", kite::test::readFile(_dir + "b/which"));
    EXPECT_TRUE(FileSystem::syncFolder(_dir));
    // Both sides have to exist: a missing one makes the exchange fail and does not turn it into a
    // plain rename.
    EXPECT_FALSE(FileSystem::exchange(_dir + "a", _dir + "missing"));
}

TEST_F(FileSystemTest, RegularFileSizeFollowsLinksAndRefusesTheRest)
{
    write("file", "12345");
    write("empty", "");
    ASSERT_EQ(0, mkdir((_dir + "folder").c_str(), 0755));
    ASSERT_EQ(0, symlink((_dir + "file").c_str(), (_dir + "link").c_str()));
    struct Case
    {
        const char* name;
        int64_t size;
    };
    const Case cases[] = {{"file", 5}, {"empty", 0}, {"link", 5}, {"folder", -1}, {"missing", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.size, FileSystem::regularFileSize(_dir + c.name)) << c.name;
    EXPECT_EQ(-1, FileSystem::regularFileSize("/dev/null"));
}

TEST_F(FileSystemTest, AnEmptiedAppendStreamWritesFromTheStart)
{
    write("file", "old part");
    // In append mode each write goes to the current end of the file, so after the emptying the
    // next write lands at offset 0. Text still buffered at that moment must be dropped as well.
    FILE* file = fopen((_dir + "file").c_str(), "ab");
    ASSERT_NE(nullptr, file);
    fputs("buffered", file);
    ASSERT_TRUE(FileSystem::emptyStream(file));
    fputs("new", file);
    fclose(file);
    std::ifstream in(_dir + "file", std::ios::binary);
    EXPECT_EQ("new", std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(FileSystemTest, OwnerOnlyFiles)
{
    write("file", "secret");
    ASSERT_EQ(0, chmod((_dir + "file").c_str(), 0644));
    ASSERT_TRUE(FileSystem::makeOwnerOnly(_dir + "file"));
    struct stat info
    {};
    ASSERT_EQ(0, stat((_dir + "file").c_str(), &info));
    // The mask keeps only the permission bits, since st_mode also holds the file type.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_FALSE(FileSystem::makeOwnerOnly(_dir + "missing"));
}

} // namespace
