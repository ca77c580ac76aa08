// The small file-system calls: the size of a regular file only, a stream
// opened to append that is emptied writes from the start, and owner-only
// files.

#include "kite/platform/FileAccess.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class FileAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/kite-fileaccess-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        _dir = folder;
    }
    void TearDown() override
    {
        // Each test makes only some of these entries, so failed removals are ignored. The final
        // rmdir works only on an empty folder: a test that makes an entry under a new name must
        // add it here.
        for (const char* name : {"file", "link", "empty"})
            unlink((_dir + "/" + name).c_str());
        rmdir((_dir + "/folder").c_str());
        rmdir(_dir.c_str());
    }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(_dir + "/" + name, std::ios::binary) << bytes;
    }

    std::string read(const std::string& name)
    {
        std::ifstream in(_dir + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string _dir;
};

} // namespace

TEST_F(FileAccessTest, RegularFileSizeFollowsLinksAndRefusesTheRest)
{
    write("file", "12345");
    write("empty", "");
    ASSERT_EQ(0, mkdir((_dir + "/folder").c_str(), 0755));
    ASSERT_EQ(0, symlink((_dir + "/file").c_str(), (_dir + "/link").c_str()));
    struct Case
    {
        const char* name;
        long long size;
    };
    // An empty file gives 0 and a refused path -1, so callers can tell the two apart. The link
    // reports the 5 bytes of its target, not the length of the path it holds.
    const Case cases[] = {{"file", 5}, {"empty", 0}, {"link", 5}, {"folder", -1}, {"missing", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.size, kite::regularFileSize(_dir + "/" + c.name)) << c.name;
    EXPECT_EQ(-1, kite::regularFileSize("/dev/null"));
}

TEST_F(FileAccessTest, AnEmptiedAppendStreamWritesFromTheStart)
{
    write("file", "old part");
    std::FILE* file = std::fopen((_dir + "/file").c_str(), "ab");
    ASSERT_NE(nullptr, file);
    // These bytes still sit in the stdio buffer when the file is emptied; if they outlived that
    // call, the file would end as "bufferednew".
    std::fputs("buffered", file);
    ASSERT_TRUE(kite::emptyOpenFile(file));
    std::fputs("new", file);
    std::fclose(file);
    EXPECT_EQ("new", read("file"));
}

TEST_F(FileAccessTest, OwnerOnlyFiles)
{
    write("file", "secret");
    // Sets the mode explicitly, so the starting permissions don't depend on the umask.
    ASSERT_EQ(0, chmod((_dir + "/file").c_str(), 0644));
    ASSERT_TRUE(kite::makeOwnerOnly(_dir + "/file"));
    struct stat info
    {};
    ASSERT_EQ(0, stat((_dir + "/file").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_FALSE(kite::makeOwnerOnly(_dir + "/missing"));
}
