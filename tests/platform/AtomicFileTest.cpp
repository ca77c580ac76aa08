// Atomic file writes: the target is replaced whole with mode 0644, and a
// failing step is reported with its errno while the old file stays as it was
// and no temporary file is left behind. (A write cut short is covered by the
// image-saving tests.)

#include "kite/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kite::AtomicWriteError;
using kite::AtomicWriteStep;
using kite::writeFileAtomically;

namespace {

// Gives each test a new, empty folder, so that entries() can be compared with an exact list and a
// leftover temporary file shows up as an extra name.
class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = testing::TempDir() + "kite-atomicfile-XXXXXX";
        // mkdtemp writes the chosen name over the X characters in place, so tmpl holds the real
        // folder name afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        _dir = tmpl + "/";
    }

    void TearDown() override
    {
        for (const std::string& name : entries()) {
            const std::string path = _dir + name;
            // rmdir fails on anything that is not a folder, and unlink then removes files, FIFOs,
            // device nodes and links (the link itself, not its target). Subfolders must be empty
            // by now, or they and the test folder stay behind.
            if (rmdir(path.c_str()) != 0)
                unlink(path.c_str());
        }
        rmdir(_dir.c_str());
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(_dir.c_str())) {
            while (dirent* e = readdir(dir))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            closedir(dir);
        }
        // readdir returns names in no fixed order; the sort lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A missing file reads as an empty string, just like an empty one, so a test that expects ""
    // also has to check that the name exists.
    static std::string readText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    static bool write(const std::string& path, const std::string& text, AtomicWriteError* error = nullptr)
    {
        return writeFileAtomically(path, text.data(), text.size(), error);
    }

    std::string _dir;
};

} // namespace

TEST_F(AtomicFileTest, ReplacesTheTargetWithMode0644WhateverTheUmask)
{
    const std::string path = _dir + "file.txt";
    // A umask of 0 masks nothing and 077 strips group and other, which would turn a file created
    // with 0644 into 0600. The mode checked below must come out as 0644 in spite of that.
    const mode_t previous = umask(0);
    const bool created = write(path, "first");
    umask(077);
    const bool replaced = write(path, "second, longer");
    const bool emptied = write(_dir + "empty", "");
    // The umask belongs to the whole process, so it is put back before the assertions, which may
    // leave the test early.
    umask(previous);
    ASSERT_TRUE(created);
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(emptied);

    EXPECT_EQ("second, longer", readText(path));
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 0777u);
    EXPECT_EQ("", readText(_dir + "empty"));
    EXPECT_EQ((std::vector<std::string> {"empty", "file.txt"}), entries());
}

TEST_F(AtomicFileTest, FailuresNameTheStepAndLeaveTheFolderAsItWas)
{
    const std::string path = _dir + "file.txt";
    ASSERT_TRUE(write(path, "old"));
    ASSERT_EQ(0, mkdir((_dir + "folder").c_str(), 0755));

    struct Case
    {
        std::string path;
        AtomicWriteStep step;
        int code;
    };
    // The step tells where the write stopped: an empty path or a missing parent fails while
    // creating the temporary file, an existing folder fails at the check of the target.
    const Case cases[] = {
        {"", AtomicWriteStep::CREATE, EINVAL},
        {_dir + "missing/file.txt", AtomicWriteStep::CREATE, ENOENT},
        {_dir + "folder", AtomicWriteStep::TARGET, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AtomicWriteError error;
        // Cleared so that a code left by an earlier call cannot pass for the one expected here.
        errno = 0;
        EXPECT_FALSE(write(c.path, "new", &error));
        EXPECT_EQ(c.code, errno);
        EXPECT_EQ(c.step, error.step);
        EXPECT_EQ(c.code, error.code);
    }

    EXPECT_EQ("old", readText(path));
    EXPECT_EQ((std::vector<std::string> {"file.txt", "folder"}), entries());
}

TEST_F(AtomicFileTest, RefusesTargetsThatAreNotRegularFiles)
{
    ASSERT_TRUE(write(_dir + "file.txt", "old"));
    ASSERT_EQ(0, mkfifo((_dir + "fifo").c_str(), 0644));
    // The link leads to an ordinary file that could be written, so the refusal has to come from
    // looking at the link itself.
    ASSERT_EQ(0, symlink("file.txt", (_dir + "link").c_str()));
    ASSERT_EQ(0, mkdir((_dir + "folder").c_str(), 0755));
    // A node like /dev/null needs root; the case is left out without it.
    const bool haveDevice = mknod((_dir + "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case
    {
        const char* name;
        mode_t type;
        int code;
        const char* kind;
    };
    const Case cases[] = {
        {"fifo", S_IFIFO, EINVAL, "a FIFO"},
        {"link", S_IFLNK, ELOOP, "a symbolic link"},
        {"folder", S_IFDIR, EISDIR, "a folder"},
        {"null", S_IFCHR, EINVAL, "a character device"},
    };
    for (const Case& c : cases) {
        if (c.type == S_IFCHR && !haveDevice)
            continue;
        SCOPED_TRACE(c.name);
        const std::string path = _dir + c.name;
        AtomicWriteError error;
        errno = 0;
        EXPECT_FALSE(write(path, "new", &error));
        EXPECT_EQ(c.code, errno);
        EXPECT_EQ(AtomicWriteStep::TARGET, error.step);
        EXPECT_EQ(c.code, error.code);
        // targetMode carries the file type bits without the permissions, so it compares equal to
        // the bare S_IF constant.
        EXPECT_EQ(c.type, error.targetMode);
        const std::string line = kite::describeAtomicWriteError(path, error);
        EXPECT_NE(std::string::npos, line.find('"' + path + '"')) << line;
        EXPECT_NE(std::string::npos, line.find(c.kind)) << line;

        // The node is still what it was.
        struct stat info;
        // lstat does not follow links; stat would report the regular file behind "link".
        ASSERT_EQ(0, lstat(path.c_str(), &info));
        EXPECT_EQ(c.type, info.st_mode & S_IFMT);
    }

    // The link still points at the untouched file, and no temporary file was made.
    char target[64] = {0};
    // readlink adds no terminator. The zeroed buffer and the byte held back from the size supply
    // it.
    ASSERT_GT(readlink((_dir + "link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ("file.txt", target);
    EXPECT_EQ("old", readText(_dir + "file.txt"));
    std::vector<std::string> expected = {"fifo", "file.txt", "folder", "link"};
    // "null" sorts after "link", so appending it keeps the list in the order that entries()
    // returns.
    if (haveDevice)
        expected.push_back("null");
    EXPECT_EQ(expected, entries());
}
